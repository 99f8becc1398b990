# What the SDK tests share (CMake scripts run on the build host): steps that end the test
# with what they printed, Windows' names of host paths, and the zip this build tree
# packs, unpacked where nothing refers to the build tree.
#   include(sdk_steps.cmake) after setting `work`, the test's own scratch folder.

# Runs one step with output to a file (a Wine process's helpers cannot hold a pipe open);
# a non-zero exit or a time-out ends the test. The output is left in `out`.
function(step label)
  cmake_parse_arguments(S "" "DIR;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT S_DIR)
    set(S_DIR ${work})
  endif()
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 120)
  endif()
  set(log ${work}/step.log)
  execute_process(COMMAND ${S_COMMAND} WORKING_DIRECTORY ${S_DIR} TIMEOUT ${S_TIMEOUT}
                  OUTPUT_FILE ${log} ERROR_FILE ${log}.err RESULT_VARIABLE rc)
  file(READ ${log} text)
  file(READ ${log}.err errors)
  string(APPEND text "${errors}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label} failed (${rc}):\n${text}")
  endif()
  message(STATUS "${label}: ok")
  set(out "${text}" PARENT_SCOPE)
endfunction()

# Windows' name of a host path (Wine's Z: drive is the host's root).
function(windows_path var path)
  string(REPLACE "/" "\\" path "${path}")
  set(${var} "Z:${path}" PARENT_SCOPE)
endfunction()

# Packs the zip with CPack into ${work}/package and removes CPack's staging folder, so
# that nothing can refer to it; sets `zip` to the zip's path.
function(pack_sdk_zip name)
  step("cpack" COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${work}/package)
  if(NOT EXISTS ${work}/package/${name}.zip)
    message(FATAL_ERROR "CPack did not write ${name}.zip:\n${out}")
  endif()
  file(REMOVE_RECURSE ${work}/package/_CPack_Packages)
  set(zip ${work}/package/${name}.zip PARENT_SCOPE)
endfunction()

# The lines of the README section "## <title>" of the Markdown text `readme`.
function(readme_section var readme title)
  string(FIND "${readme}" "\n## ${title}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "The SDK's README.md has no section \"${title}\"")
  endif()
  string(SUBSTRING "${readme}" ${start} -1 section)
  string(SUBSTRING "${section}" 1 -1 section)
  string(FIND "${section}" "\n## " end)
  string(SUBSTRING "${section}" 0 ${end} section)
  set(${var} "${section}" PARENT_SCOPE)
endfunction()

# phoneapi_markdown_block(<out> <file> <intro> <language>)
# Sets <out> to the first ```<language> block of the Markdown file <file> that follows the
# words <intro>, and has CMake configure again when the file changes: the examples built
# and shipped are the very code the texts show. Fails the configuration when the words or
# the block are missing.
function(phoneapi_markdown_block out file intro language)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} markdown)
  string(FIND "${markdown}" "${intro}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file}: no \"${intro}\", after which an example is shown")
  endif()
  string(SUBSTRING "${markdown}" ${at} -1 markdown)
  string(FIND "${markdown}" "```${language}\n" open)
  if(open EQUAL -1)
    message(FATAL_ERROR "${file}: no ```${language} block after \"${intro}\"")
  endif()
  string(LENGTH "```${language}\n" fence)
  math(EXPR open "${open} + ${fence}")
  string(SUBSTRING "${markdown}" ${open} -1 markdown)
  string(FIND "${markdown}" "```" close)
  string(SUBSTRING "${markdown}" 0 ${close} block)
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

# The hardening check against modules that each lack one item of the hardening: it must
# refuse each, naming what is missing, and pass the module that has it all.
# -DCHECK=<check_module_hardening.cmake> -DREADOBJ=... -DPDBUTIL=... -DFOLDER=<variants>
cmake_minimum_required(VERSION 3.20)
set(cases
  "complete|"
  "no_cfg_link|no GUARD_CF"
  "no_cfg_compile|compilands without Control Flow Guard"
  "no_stack_protector|compilands without the stack protector"
  "no_cet|not marked CET compatible"
  "no_pdb|no CodeView entry in the debug directory"
  "dwarf|DWARF sections .debug_"
  "no_version|no version resource")
set(failures "")
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 variant)
  list(GET case 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DREADOBJ=${READOBJ} -DPDBUTIL=${PDBUTIL}
                          -DMODULES=${FOLDER}/${variant}/hardening_variant.dll -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0 OR NOT out MATCHES "hardened, 1 modules")
      list(APPEND failures "${variant}: refused though complete:\n${out}${err}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failures "${variant}: passed without its hardening:\n${out}")
  else()
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND failures "${variant}: refused without saying \"${expected}\":\n${err}")
    else()
      # Only the item the variant lacks.
      string(REGEX MATCH "hardening_variant.dll: ([^\n]*)" _ "${err}")
      message(STATUS "${variant}: ${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()

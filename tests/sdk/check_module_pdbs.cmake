# The PDBs of the SDK's modules, read as a Windows debugger uses them: each module's PDB is
# the one its debug directory names, beside it, of the same build (GUID and age); its
# public symbols name every export at the export's address (an export the
# module-definition file makes an alias of another export is named by that one's symbol,
# the one function both are); and every export (a program's main function, for a program
# that exports nothing) resolves to a source file and line through the PDB found beside
# the module (llvm-symbolizer looks it up as a debugger does). Fails naming each module
# and what is wrong; else lists what each module's PDB holds.
#   cmake -DREADOBJ=<llvm-readobj> -DPDBUTIL=<llvm-pdbutil> -DSYMBOLIZER=<llvm-symbolizer>
#         -DMODULES=<module|module|...> [-DBASE=<folder the listing names them from>]
#         -P check_module_pdbs.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/module_pdb.cmake)
string(REPLACE "|" ";" MODULES "${MODULES}")

# The relative virtual address of a public symbol whose dump line says "addr = S:OFFSET",
# from the module's section table; "" when the section is not the module's.
function(public_rva var section offset sectionText)
  set(rva "")
  math(EXPR section "${section}")
  if(sectionText MATCHES "Number: ${section}\n[^}]*VirtualAddress: (0x[0-9A-F]+)")
    math(EXPR rva "${CMAKE_MATCH_1} + ${offset}" OUTPUT_FORMAT HEXADECIMAL)
  endif()
  set(${var} ${rva} PARENT_SCOPE)
endfunction()

# The name of a public symbol at the relative virtual address `rva`, "" when none is.
function(public_at var rva sectionText publics)
  set(found "")
  string(REGEX MATCHALL "Number: [0-9]+\n[^}]*VirtualSize: 0x[0-9A-F]+\n *VirtualAddress: 0x[0-9A-F]+" sections
         "${sectionText}")
  foreach(section IN LISTS sections)
    string(REGEX MATCH "Number: ([0-9]+)\n[^}]*VirtualSize: (0x[0-9A-F]+)\n *VirtualAddress: (0x[0-9A-F]+)" _
           "${section}")
    set(number ${CMAKE_MATCH_1})
    math(EXPR offset "${rva} - ${CMAKE_MATCH_3}")
    if(offset GREATER_EQUAL 0 AND offset LESS ${CMAKE_MATCH_2})
      # llvm-pdbutil pads both numbers with zeros.
      if(publics MATCHES "`([^`\n]+)`\n[^\n]*addr = 0*${number}:0*${offset}\n")
        set(found ${CMAKE_MATCH_1})
      endif()
      break()
    endif()
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

set(failures "")
set(listing "")
foreach(module ${MODULES})
  set(name ${module})
  if(BASE)
    file(RELATIVE_PATH name ${BASE} ${module})
  endif()
  set(problems "")
  module_pdb(${module} ${READOBJ} ${PDBUTIL} problems pdb)
  if(NOT pdb)
    list(JOIN problems "; " text)
    list(APPEND failures "${name}: ${text}")
    continue()
  endif()
  get_filename_component(pdbName ${pdb} NAME)

  execute_process(COMMAND ${READOBJ} --file-headers --sections --coff-exports ${module} OUTPUT_VARIABLE tables)
  string(REGEX MATCH "ImageBase: (0x[0-9A-F]+)" _ "${tables}")
  set(imageBase ${CMAKE_MATCH_1})
  execute_process(COMMAND ${PDBUTIL} dump --publics ${pdb} OUTPUT_VARIABLE publics)

  # The named exports and their addresses (the ordinal table's gaps have neither).
  string(REGEX MATCHALL "Name: [A-Za-z_][A-Za-z0-9_@?$]*\n *RVA: 0x[0-9A-F]+" exports "${tables}")
  set(exportNames "")
  foreach(export IN LISTS exports)
    string(REGEX MATCH "Name: ([^\n]+)\n *RVA: (0x[0-9A-F]+)" _ "${export}")
    list(APPEND exportNames ${CMAKE_MATCH_1})
    math(EXPR rva "${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
    set(exportRva_${CMAKE_MATCH_1} ${rva})
  endforeach()

  # Each export's public symbol, at its address. An export that the module-definition file
  # makes an alias of a function of another name is named by that function's symbol.
  set(aliases "")
  foreach(export IN LISTS exportNames)
    set(rva ${exportRva_${export}})
    if(publics MATCHES "`${export}`\n[^\n]*addr = ([0-9]+):([0-9]+)")
      public_rva(publicRva ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} "${tables}")
      if(NOT publicRva STREQUAL rva)
        list(APPEND problems "the public symbol ${export} is at ${publicRva}, the export at ${rva}")
      endif()
    else()
      public_at(function ${rva} "${tables}" "${publics}")
      if(function)
        list(APPEND aliases "${export} as ${function}")
      else()
        list(APPEND problems "no public symbol names the export ${export} (${rva})")
      endif()
    endif()
  endforeach()

  # The addresses that must have source lines: the exports, or a program's main function.
  set(lineNames ${exportNames})
  if(NOT exportNames)
    if(publics MATCHES "`(w?main|w?WinMain)`\n[^\n]*addr = ([0-9]+):([0-9]+)")
      set(entry ${CMAKE_MATCH_1})
      public_rva(rva ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} "${tables}")
      set(exportRva_${entry} ${rva})
      set(lineNames ${entry})
    else()
      list(APPEND problems "neither exports nor a public main function")
    endif()
  endif()
  set(addresses "")
  foreach(function IN LISTS lineNames)
    math(EXPR address "${imageBase} + ${exportRva_${function}}" OUTPUT_FORMAT HEXADECIMAL)
    list(APPEND addresses ${address})
  endforeach()
  set(lines "")
  if(addresses)
    execute_process(COMMAND ${SYMBOLIZER} --output-style=JSON --no-inlines --obj=${module} ${addresses}
                    OUTPUT_VARIABLE symbolized RESULT_VARIABLE rc)
    set(index 0)
    foreach(function IN LISTS lineNames)
      string(JSON file ERROR_VARIABLE jsonError GET "${symbolized}" ${index} Symbol 0 FileName)
      string(JSON line ERROR_VARIABLE jsonError GET "${symbolized}" ${index} Symbol 0 Line)
      if(jsonError OR NOT line GREATER 0 OR file STREQUAL "")
        list(APPEND problems "no source line for ${function}")
      elseif(index EQUAL 0)
        get_filename_component(file ${file} NAME)
        set(lines "${function} at ${file}:${line}")
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
  endif()

  if(problems)
    list(JOIN problems "; " text)
    list(APPEND failures "${name}: ${text}")
    continue()
  endif()
  list(LENGTH exportNames exportCount)
  set(aliasText "")
  if(aliases)
    list(JOIN aliases ", " aliasText)
    set(aliasText " (${aliasText})")
  endif()
  if(exportCount GREATER 0)
    set(what "public symbols for its ${exportCount} exports${aliasText}, source lines for each (${lines}, ...)")
  else()
    set(what "source lines for ${lines}")
  endif()
  string(APPEND listing "  ${name}: ${pdbName} of the same build; ${what}\n")
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Modules whose PDB a debugger could not use:\n  ${text}\n")
endif()
list(LENGTH MODULES count)
message(STATUS "PDBs, ${count} modules:\n${listing}")

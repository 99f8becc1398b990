# The check of the SDK's PDBs (check_module_pdbs.cmake) against a module in each of the
# states a debugger meets: its own PDB with lines (the alias export named by the function
# it stands for), a PDB without line tables, the PDB of another build under its name, and
# no PDB at all. It must pass the first and refuse each other, saying why.
# -DCHECK=<check_module_pdbs.cmake> -DREADOBJ=... -DPDBUTIL=... -DSYMBOLIZER=...
# -DPROBES=<folder with lines/ and no_lines/> -DWORK=<scratch folder>
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/foreign ${WORK}/missing)
file(COPY ${PROBES}/lines/pdb_probe.dll DESTINATION ${WORK}/foreign)
file(COPY ${PROBES}/no_lines/pdb_probe.pdb DESTINATION ${WORK}/foreign)
file(COPY ${PROBES}/lines/pdb_probe.dll DESTINATION ${WORK}/missing)

set(cases
  "${PROBES}/lines|ProbeAlias as ProbeAnswer"
  "${PROBES}/no_lines|no source line for ProbeAnswer"
  "${WORK}/foreign|pdb_probe.pdb is not the PDB of this build"
  "${WORK}/missing|no pdb_probe.pdb beside it")
set(failures "")
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 folder)
  list(GET case 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DREADOBJ=${READOBJ} -DPDBUTIL=${PDBUTIL} -DSYMBOLIZER=${SYMBOLIZER}
                          -DMODULES=${folder}/pdb_probe.dll -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  get_filename_component(variant ${folder} NAME)
  string(FIND "${out}${err}" "${expected}" at)
  if(variant STREQUAL "lines" AND NOT rc EQUAL 0)
    list(APPEND failures "${variant}: refused:\n${out}${err}")
  elseif(NOT variant STREQUAL "lines" AND rc EQUAL 0)
    list(APPEND failures "${variant}: passed:\n${out}")
  elseif(at EQUAL -1)
    list(APPEND failures "${variant}: did not say \"${expected}\":\n${out}${err}")
  else()
    message(STATUS "${variant}: ${expected}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()

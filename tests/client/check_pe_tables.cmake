# Checks the built library's export and import tables with llvm-readobj, run on the
# build host: every export at its ordinal, the four version names at one address, no
# other export, and imports from system libraries only.
# -DREADOBJ=<llvm-readobj> -DDLL=<PhoneAPI64.dll>
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${READOBJ} --coff-exports ${DLL} OUTPUT_VARIABLE exports RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "llvm-readobj failed on ${DLL}")
endif()

set(expected
  10 DIAPI_Initialize 11 DIAPI_Terminate 12 DIAPI_GetAPIVersion 13 DIAPI_OpenHandle
  14 DIAPI_CloseHandle 15 DIAPI_GetDeviceInfo 16 DIAPI_FreeDeviceInfo 17 DIAPI_GetPlatformInfo
  18 DIAPI_FreePlatformInfo 19 DIAPI_GetBatteryInfo 20 DIAPI_GetNetworkLevel
  21 DIAPI_GetOperatorInfo 22 DIAPI_FreeOperatorInfo 23 DIAPI_RegisterNotifyIF
  24 DllRegisterServer 25 DllUnregisterServer
  50 DCAPI_Initialize 51 DCAPI_Terminate 52 DCAPI_GetAPIVersion 53 DCAPI_OpenHandle
  54 DCAPI_CloseHandle 55 DCAPI_SetWallpaper 56 DCAPI_SetRingingtone
  80 CCAPI_Initialize 81 CCAPI_Terminate 82 CCAPI_GetAPIVersion 83 CCAPI_OpenHandle
  84 CCAPI_CloseHandle 85 CCAPI_CreateCall 86 CCAPI_AnswerCall 87 CCAPI_ReleaseCall
  88 CCAPI_ControlCall 89 CCAPI_GetCallStatus 90 CCAPI_FreeCallInfoStruct 91 CCAPI_RegisterNotifyIF
  110 ELOGAPI_Initialize 111 ELOGAPI_Terminate 112 ELOGAPI_GetAPIVersion 113 ELOGAPI_OpenHandle
  114 ELOGAPI_CloseHandle 115 ELOGAPI_ReadBegin 116 ELOGAPI_ReadNext 117 ELOGAPI_ReadEnd
  118 ELOGAPI_FreeLogItem 119 ELOGAPI_RegisterNotifyIF)

# Each export block lists "Ordinal: N", "Name: X", "RVA: 0x..." on separate lines;
# blocks without a name are unused ordinals of the table and must have RVA 0.
string(REPLACE "\n" ";" lines "${exports}")
set(found "")
set(versionRvas "")
set(ordinal "")
set(name "")
foreach(line IN LISTS lines)
  if(line MATCHES "Ordinal: ([0-9]+)")
    set(ordinal ${CMAKE_MATCH_1})
    set(name "")
  elseif(line MATCHES "Name: ([A-Za-z_]+)")
    set(name ${CMAKE_MATCH_1})
  elseif(line MATCHES "RVA: (0x[0-9A-Fa-f]+)")
    set(rva ${CMAKE_MATCH_1})
    if(name STREQUAL "")
      if(NOT rva STREQUAL "0x0")
        message(FATAL_ERROR "ordinal ${ordinal} has code at ${rva} but no name")
      endif()
    else()
      list(APPEND found ${ordinal} ${name})
      if(name MATCHES "_GetAPIVersion$")
        list(APPEND versionRvas ${rva})
      endif()
    endif()
  endif()
endforeach()
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "export table differs.\n expected: ${expected}\n found:    ${found}")
endif()
list(REMOVE_DUPLICATES versionRvas)
list(LENGTH versionRvas versionAddresses)
if(NOT versionAddresses EQUAL 1)
  message(FATAL_ERROR "the GetAPIVersion names are at several addresses: ${versionRvas}")
endif()

execute_process(COMMAND ${READOBJ} --coff-imports ${DLL} OUTPUT_VARIABLE imports)
string(REGEX MATCHALL "Name: [^\n]+\\.dll" importNames "${imports}")
set(allowed kernel32.dll advapi32.dll ole32.dll oleaut32.dll msvcrt.dll)
foreach(entry ${importNames})
  string(REPLACE "Name: " "" dll "${entry}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST allowed)
    message(FATAL_ERROR "imports ${dll}, which is not a system library of the allowed set")
  endif()
endforeach()
message(STATUS "exports: 45 names at their ordinals; imports: ${importNames}")

# phoneapi_add_subfolders()
# Adds every subfolder of the current source folder that holds a CMakeLists.txt, in name
# order, so that a new test area, tool or benchmark needs no edit of its parent.
function(phoneapi_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry ${entries})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

# Every header of a folder compiles on its own (and twice in one unit): one small unit per
# header, built with everything else, so that a header that leans on what its includer happened
# to include first breaks the build. Makes the OBJECT library `target` of those units; the caller
# gives it what the headers need (include folders, libraries, definitions).
function(miro_add_header_check target folder)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.h)
  set(units)
  foreach(header IN LISTS headers)
    string(MAKE_C_IDENTIFIER "${header}" unit)
    set(unit_file ${CMAKE_CURRENT_BINARY_DIR}/header_check/${unit}.cpp)
    file(CONFIGURE OUTPUT ${unit_file} CONTENT "#include \"${header}\"\n#include \"${header}\"\n")
    list(APPEND units ${unit_file})
  endforeach()
  add_library(${target} OBJECT ${units})
endfunction()

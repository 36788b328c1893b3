# Every header of a folder compiles on its own, so that a header that leans on what its includer
# happened to include first breaks the build. A header whose own source (Name.h beside
# Name.cpp) includes it first is compiled alone there already; every other header gets a small
# unit of its own that includes it twice. With PRECOMPILED (the folder's sources are built with
# a precompiled header, which comes before their first include) or in a unity build (a source
# follows others in its batch) every header gets its unit, and the units are never batched.
# Every header must begin with #pragma once (checked here, at configure time). Makes the OBJECT
# library `target` of those units; the caller gives it what the headers need (include folders,
# libraries, definitions).
function(miro_add_header_check target folder)
  cmake_parse_arguments(PARSE_ARGV 2 CHECK "PRECOMPILED" "" "")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.h)
  set(units)
  foreach(header IN LISTS headers)
    file(STRINGS ${folder}/${header} directives REGEX "^#")
    list(GET directives 0 first)
    if(NOT first STREQUAL "#pragma once")
      message(FATAL_ERROR "${folder}/${header}: a header begins with #pragma once")
    endif()
    string(REGEX REPLACE "\\.h$" ".cpp" source ${header})
    if(NOT CHECK_PRECOMPILED AND NOT CMAKE_UNITY_BUILD AND EXISTS ${folder}/${source})
      file(STRINGS ${folder}/${source} includes REGEX "^#include" LIMIT_COUNT 1)
      if(includes STREQUAL "#include \"${header}\"")
        continue()  # its source compiles it alone
      endif()
    endif()
    string(MAKE_C_IDENTIFIER "${header}" unit)
    set(unit_file ${CMAKE_CURRENT_BINARY_DIR}/header_check/${unit}.cpp)
    file(CONFIGURE OUTPUT ${unit_file} CONTENT "#include \"${header}\"\n#include \"${header}\"\n")
    list(APPEND units ${unit_file})
  endforeach()
  add_library(${target} OBJECT ${units})
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
endfunction()

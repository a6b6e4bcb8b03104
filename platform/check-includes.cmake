# kavro_check_includes(LAYER ALLOWED FILE ...): stops with an error when one
# of the files includes a platform header of a layer that is not in ALLOWED.
# Included by platform/CMakeLists.txt; also runs as a script for its test:
#   cmake -DLAYER=controls -DALLOWED=controls,graphics,core -DFILES=a.cpp -P check-includes.cmake
cmake_policy(SET CMP0057 NEW) # if(... IN_LIST ...), also in script mode
function(kavro_check_includes layer allowed)
  foreach(file IN LISTS ARGN)
    file(STRINGS ${file} lines REGEX "^#include \"platform/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^#include \"platform/([a-z]+)/.*" "\\1" target_layer "${line}")
      if(NOT target_layer IN_LIST allowed)
        message(FATAL_ERROR "${file}: the ${layer} layer may not include ${line}: "
                            "it may use only ${allowed}")
      endif()
    endforeach()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED LAYER)
  # On the command line the allowed layers are separated by commas.
  string(REPLACE "," ";" allowed_layers "${ALLOWED}")
  kavro_check_includes(${LAYER} "${allowed_layers}" ${FILES})
endif()

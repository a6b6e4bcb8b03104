# The layer check: which platform headers each layer and each module may include, and
# the functions that hold the sources to that. It runs three ways:
#  - when CMake configures (included by platform/CMakeLists.txt);
#  - on every build whose platform sources changed, and on every test run, as a script
#    over the whole tree, so an include added to an existing file is caught too:
#      cmake -DTREE=path/to/platform -P check-includes.cmake
#  - on a few named files, for the check's own tests:
#      cmake -DLAYER=controls -DALLOWED=controls,graphics,core -DFILES=a.cpp -P check-includes.cmake
#      cmake -DMODULE=gst -DHEADERS=platform/media/mediatypes.h -DFILES=a.cpp -P check-includes.cmake
# Both include forms count: #include "platform/..." and #include <platform/...>.
cmake_policy(SET CMP0057 NEW) # if(... IN_LIST ...), also in script mode
cmake_policy(SET CMP0007 NEW) # list() keeps empty items, also in script mode

# The layers from the bottom up, each with the layers below it that it may use.
set(KAVRO_LAYERS core graphics controls media web desktop app)
set(KAVRO_LAYER_BELOW_core)
set(KAVRO_LAYER_BELOW_graphics core)
set(KAVRO_LAYER_BELOW_controls core graphics)
set(KAVRO_LAYER_BELOW_media core graphics controls)
set(KAVRO_LAYER_BELOW_web core graphics controls)
set(KAVRO_LAYER_BELOW_desktop core graphics controls media)
set(KAVRO_LAYER_BELOW_app core graphics controls media web desktop)

# The loadable modules: their folder below platform/ and the only program headers
# they may include besides their own folder's (the plain interfaces between the
# program and the module, which themselves include only each other).
set(KAVRO_MODULES gst engine)
set(KAVRO_MODULE_DIR_gst media/gst)
set(KAVRO_MODULE_HEADERS_gst platform/media/mediaengine.h platform/media/mediatypes.h)
set(KAVRO_MODULE_DIR_engine web/engine)
set(KAVRO_MODULE_HEADERS_engine)

set(KAVRO_INCLUDE_LINE "^[ \t]*#[ \t]*include[ \t]*[<\"]")

# kavro_platform_includes(FILE VAR): the platform headers FILE includes, as written
# (platform/layer/name.h), in VAR. An include that climbs out of its folder ("../")
# stops the check: it would get round the rules below.
function(kavro_platform_includes file var)
  file(STRINGS ${file} lines REGEX "${KAVRO_INCLUDE_LINE}")
  set(headers)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "${KAVRO_INCLUDE_LINE}([^>\"]*)[>\"].*" "\\1" header "${line}")
    if(header MATCHES "\\.\\./")
      message(FATAL_ERROR "${file}: ${line}: a platform source names headers from platform/, not by a relative path")
    endif()
    if(header MATCHES "^platform/")
      list(APPEND headers ${header})
    endif()
  endforeach()
  set(${var} ${headers} PARENT_SCOPE)
endfunction()

# kavro_check_includes(LAYER ALLOWED FILE ...): stops with an error when one of the
# files includes a platform header of a layer that is not in ALLOWED.
function(kavro_check_includes layer allowed)
  foreach(file IN LISTS ARGN)
    kavro_platform_includes(${file} headers)
    foreach(header IN LISTS headers)
      string(REGEX REPLACE "^platform/([a-z]+)/.*" "\\1" target_layer "${header}")
      if(NOT target_layer IN_LIST allowed)
        list(REMOVE_ITEM allowed "")
        list(JOIN allowed ", " allowed_text)
        message(FATAL_ERROR "${file}: the ${layer} layer may not include ${header}: "
                            "it may use only ${allowed_text}")
      endif()
    endforeach()
  endforeach()
endfunction()

# kavro_check_module_includes(MODULE DIR HEADERS FILE ...): stops with an error when one
# of the files includes a platform header that is neither in the module's own folder
# DIR (platform/media/gst) nor one of its interface HEADERS.
function(kavro_check_module_includes module dir headers)
  foreach(file IN LISTS ARGN)
    kavro_platform_includes(${file} included)
    foreach(header IN LISTS included)
      string(FIND "${header}" "${dir}/" at)
      if(NOT at EQUAL 0 AND NOT header IN_LIST headers)
        list(JOIN headers ", " headers_text)
        if(NOT headers_text)
          set(headers_text "none of the program's")
        endif()
        message(FATAL_ERROR "${file}: the ${module} module may not include ${header}: "
                            "it may use only its own headers and ${headers_text}")
      endif()
    endforeach()
  endforeach()
endfunction()

# kavro_check_tree(PLATFORM_DIR): checks every source and header under PLATFORM_DIR
# (the folder platform/): each layer's, each module's, and stops at any source that is
# in neither, so that a new folder cannot go unchecked.
function(kavro_check_tree root)
  set(covered)
  foreach(layer IN LISTS KAVRO_LAYERS)
    file(GLOB files ${root}/${layer}/*.cpp ${root}/${layer}/*.h)
    kavro_check_includes(${layer} "${layer};${KAVRO_LAYER_BELOW_${layer}}" ${files})
    list(APPEND covered ${files})
  endforeach()
  foreach(module IN LISTS KAVRO_MODULES)
    set(dir ${KAVRO_MODULE_DIR_${module}})
    file(GLOB files ${root}/${dir}/*.cpp ${root}/${dir}/*.h)
    if(NOT files)
      message(FATAL_ERROR "${root}/${dir}: the ${module} module has no sources there")
    endif()
    # The interface headers are checked with the module's rule too: they are part of
    # the module's build, so what they include the module includes.
    set(interfaces)
    foreach(header IN LISTS KAVRO_MODULE_HEADERS_${module})
      string(REGEX REPLACE "^platform/" "${root}/" path "${header}")
      list(APPEND interfaces ${path})
    endforeach()
    kavro_check_module_includes(${module} platform/${dir} "${KAVRO_MODULE_HEADERS_${module}}"
                                ${files} ${interfaces})
    list(APPEND covered ${files})
  endforeach()
  file(GLOB_RECURSE all ${root}/*.cpp ${root}/*.h)
  foreach(file IN LISTS all)
    if(NOT file IN_LIST covered)
      message(FATAL_ERROR "${file}: in no layer or module folder the layer check knows")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED TREE)
    kavro_check_tree(${TREE})
    if(DEFINED STAMP)
      file(TOUCH ${STAMP})
    endif()
  elseif(DEFINED MODULE)
    string(REPLACE "," ";" module_headers "${HEADERS}")
    kavro_check_module_includes(${MODULE} platform/${KAVRO_MODULE_DIR_${MODULE}} "${module_headers}" ${FILES})
  elseif(DEFINED LAYER)
    # On the command line the allowed layers are separated by commas.
    string(REPLACE "," ";" allowed_layers "${ALLOWED}")
    kavro_check_includes(${LAYER} "${allowed_layers}" ${FILES})
  endif()
endif()

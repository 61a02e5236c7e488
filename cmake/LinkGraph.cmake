# Checks of the library graph, run once every library is defined: no cycle between the engine's
# libraries, and neither the scripting runtime (velto_mono) nor the managed runtime under it
# (velto_managed) in the link closure of a library below them.

# The render stack and the foundations under it; the scripting runtime sits above them all.
set(VELTO_BELOW_MONO
    velto_foundation velto_files velto_objectcore velto_serialize velto_baseclasses
    velto_gfxdevice velto_glcontext velto_gles velto_gfxmetal velto_metal velto_shaders velto_gfxthreaded velto_graphics velto_filters
    velto_lighting velto_netkit)

# The engine libraries <target> links directly.
function(_velto_direct_links target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  set(result "")
  if(links)
    foreach(link ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "^velto_" AND TARGET ${link} AND NOT link STREQUAL "velto_options")
        list(APPEND result ${link})
      endif()
    endforeach()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Depth-first walk from <target>; <path> is the chain that led here, so meeting one of its members
# again is a cycle. Appends every library reached to the global property VELTO_CLOSURE_<root>.
function(_velto_walk root target path)
  if(target IN_LIST path)
    list(APPEND path ${target})
    string(REPLACE ";" " -> " chain "${path}")
    message(FATAL_ERROR "Library cycle: ${chain}")
  endif()
  get_property(seen GLOBAL PROPERTY VELTO_CLOSURE_${root})
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY VELTO_CLOSURE_${root} ${target})
  list(APPEND path ${target})
  _velto_direct_links(${target} links)
  foreach(link ${links})
    _velto_walk(${root} ${link} "${path}")
  endforeach()
endfunction()

# Every directory of the build below <dir>, <dir> first.
function(_velto_directories dir out)
  set(result ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    _velto_directories(${subdir} below)
    list(APPEND result ${below})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(velto_check_link_graph)
  _velto_directories(${PROJECT_SOURCE_DIR} dirs)
  set(libraries "")
  foreach(dir ${dirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(target MATCHES "^velto_" AND type MATCHES "LIBRARY$")
        list(APPEND libraries ${target})
      endif()
    endforeach()
  endforeach()
  foreach(library ${libraries})
    _velto_walk(${library} ${library} "")
  endforeach()
  foreach(library ${VELTO_BELOW_MONO})
    if(NOT TARGET ${library})
      message(FATAL_ERROR "VELTO_BELOW_MONO names ${library}, which is no library")
    endif()
    get_property(closure GLOBAL PROPERTY VELTO_CLOSURE_${library})
    foreach(runtime velto_mono velto_managed)
      if(runtime IN_LIST closure)
        message(FATAL_ERROR "${library} links ${runtime}; the render stack and the foundations "
                            "must not depend on the scripting runtime")
      endif()
    endforeach()
  endforeach()
endfunction()

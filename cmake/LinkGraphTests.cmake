# Script-mode tests of the library graph's checks, one per VELTO_TEST:
#   IncludeFixture  the include check on a fake layer: the scripting runtime including a module's
#                   header by its old path fails the check, naming the file and the include
#   FolderBan       a banned folder's include of another folder of its library fails the check, by
#                   either path form, and the other direction passes
#   IncludeTree     the include check passes on the source tree (VELTO_GRAPH from the configure)
#   LayerTable      the layer table of docs/ARCHITECTURE.md lists every library with its direct links
# cmake -DVELTO_TEST=<name> -DVELTO_SOURCE_DIR=<tree> -DVELTO_GRAPH=<graph.cmake> -DVELTO_WORK=<dir>
#       -P cmake/LinkGraphTests.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/LinkGraph.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TestFixtures.cmake)

function(_velto_expect_equal what actual expected)
  if(NOT actual STREQUAL expected)
    string(REPLACE ";" "\n  " actual "${actual}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "${what}:\n got\n  ${actual}\n expected\n  ${expected}")
  endif()
endfunction()

# The rows of the "Layers" section of <doc>: `library` | what it is | `link`, `link` (or "-").
# Sets VELTO_LAYER_<library> to the listed links and <out> to the libraries with a row.
function(velto_read_layer_table doc out)
  file(READ ${doc} text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(inside FALSE)
  set(libraries "")
  foreach(line ${lines})
    if(line MATCHES "^## ")
      set(inside FALSE)
      if(line STREQUAL "## Layers")
        set(inside TRUE)
      endif()
    elseif(inside AND line MATCHES "^\\| `(velto_[a-z0-9_]+)` \\|[^|]*\\|([^|]*)\\|$")
      set(library ${CMAKE_MATCH_1})
      string(REGEX MATCHALL "velto_[a-z0-9_]+" links "${CMAKE_MATCH_2}")
      list(APPEND libraries ${library})
      set(VELTO_LAYER_${library} ${links} PARENT_SCOPE)
    endif()
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# The fake layer: modules under mono under audio, and the audio kit in a folder inside audio's
# (a header there is the kit's, by the longest folder prefix).
macro(_velto_fixture_layer root)
  set(VELTO_FOLDER_velto_modules Runtime/Modules)
  set(VELTO_FOLDER_velto_mono Runtime/Mono)
  set(VELTO_FOLDER_velto_audio Runtime/Audio)
  set(VELTO_FOLDER_velto_audiokit Runtime/Audio/Kit)
  set(VELTO_CLOSURE_velto_modules velto_modules)
  set(VELTO_CLOSURE_velto_mono velto_mono velto_modules)
  set(VELTO_CLOSURE_velto_audio velto_audio velto_audiokit velto_mono velto_modules)
  set(VELTO_CLOSURE_velto_audiokit velto_audiokit)
  set(VELTO_FILES_velto_modules Runtime/Modules/IAudio.h)
  set(VELTO_FILES_velto_mono Runtime/Mono/MonoBehaviour.cpp Runtime/Mono/MonoBehaviour.h Runtime/Mono/Wrapper.cpp)
  set(VELTO_FILES_velto_audio Runtime/Audio/AudioSource.cpp Runtime/Audio/AudioSource.h)
  set(VELTO_FILES_velto_audiokit Runtime/Audio/Kit/Kit.cpp Runtime/Audio/Kit/Kit.h)
  set(fixture_libraries velto_modules velto_mono velto_audio velto_audiokit)
  # The old path of the module's header is gone, as after its move: the include still names audio.
  velto_write_fixture_files(${root}
      "Runtime/Modules/IAudio.h|#pragma once"
      "Runtime/Mono/MonoBehaviour.h|#pragma once"
      "Runtime/Mono/MonoBehaviour.cpp|#include \"Runtime/Mono/MonoBehaviour.h\"\n#include \"Runtime/Modules/IAudio.h\"\n#include \"Runtime/Audio/IAudio.h\""
      "Runtime/Mono/Wrapper.cpp|#include <vector>\n  #  include \"../Audio/Kit/Kit.h\" // a; b\n#include \"rapidjson/document.h\""
      "Runtime/Audio/AudioSource.h|#pragma once\n#include \"Runtime/Mono/MonoBehaviour.h\""
      "Runtime/Audio/AudioSource.cpp|#include \"AudioSource.h\"\n#include \"Runtime/Audio/Kit/Kit.h\"\n#include \"Runtime/Modules/IAudio.h\""
      "Runtime/Audio/Kit/Kit.h|#pragma once"
      "Runtime/Audio/Kit/Kit.cpp|#include \"Kit.h\"\n#include \"Runtime/Audio/AudioSource.h\"")
endmacro()

if(VELTO_TEST STREQUAL "IncludeFixture")
  set(root ${VELTO_WORK}/include-fixture)
  file(REMOVE_RECURSE ${root})
  _velto_fixture_layer(${root})
  _velto_include_violations(${root} violations ${fixture_libraries})
  _velto_expect_equal("violations on the fake layer" "${violations}"
    "Runtime/Mono/MonoBehaviour.cpp includes \"Runtime/Audio/IAudio.h\" of velto_audio, outside the link closure of velto_mono;Runtime/Mono/Wrapper.cpp includes \"../Audio/Kit/Kit.h\" of velto_audiokit, outside the link closure of velto_mono;Runtime/Audio/Kit/Kit.cpp includes \"Runtime/Audio/AudioSource.h\" of velto_audio, outside the link closure of velto_audiokit")
  # The configure's form of the check stops with them.
  execute_process(COMMAND ${CMAKE_COMMAND} -DVELTO_TEST=IncludeFixtureConfigure -DVELTO_WORK=${VELTO_WORK}
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result ERROR_VARIABLE output)
  if(result EQUAL 0 OR NOT output MATCHES "Upward includes.*Runtime/Mono/MonoBehaviour.cpp includes \"Runtime/Audio/IAudio.h\" of velto_audio")
    message(FATAL_ERROR "the check passed the fake layer or named another fault (exit ${result}):\n${output}")
  endif()
elseif(VELTO_TEST STREQUAL "IncludeFixtureConfigure")
  set(root ${VELTO_WORK}/include-fixture)
  _velto_fixture_layer(${root})
  velto_check_includes(${root} ${fixture_libraries})
elseif(VELTO_TEST STREQUAL "FolderBan")
  set(root ${VELTO_WORK}/folder-ban)
  file(REMOVE_RECURSE ${root})
  set(VELTO_FOLDER_BANS "Game/Gameplay>Game/Screens")
  set(VELTO_FOLDER_velto_game Game)
  set(VELTO_CLOSURE_velto_game velto_game)
  set(VELTO_FILES_velto_game Game/Gameplay/Round.cpp Game/Gameplay/Round.h Game/Screens/Menu.cpp Game/Screens/Menu.h Game/Shared.h)
  velto_write_fixture_files(${root}
      "Game/Gameplay/Round.h|#pragma once\n#include \"Game/Shared.h\""
      "Game/Gameplay/Round.cpp|#include \"Round.h\"\n#include \"../Screens/Menu.h\"\n#include \"Game/Screens/Gone.h\""
      "Game/Screens/Menu.h|#pragma once\n#include \"Game/Gameplay/Round.h\""
      "Game/Screens/Menu.cpp|#include \"Menu.h\"\n#include \"../Gameplay/Round.h\""
      "Game/Shared.h|#pragma once")
  _velto_include_violations(${root} violations velto_game)
  _velto_expect_equal("violations of the folder ban" "${violations}"
    "Game/Gameplay/Round.cpp includes \"../Screens/Menu.h\" of Game/Screens, which Game/Gameplay must not include;Game/Gameplay/Round.cpp includes \"Game/Screens/Gone.h\" of Game/Screens, which Game/Gameplay must not include")
elseif(VELTO_TEST STREQUAL "IncludeTree")
  include(${VELTO_GRAPH})
  _velto_include_violations(${VELTO_SOURCE_DIR} violations ${VELTO_LIBRARIES})
  _velto_expect_equal("upward includes in the tree" "${violations}" "")
elseif(VELTO_TEST STREQUAL "LayerTable")
  include(${VELTO_GRAPH})
  velto_read_layer_table(${VELTO_SOURCE_DIR}/docs/ARCHITECTURE.md table_libraries)
  set(faults "")
  foreach(library ${VELTO_LIBRARIES})
    if(NOT library IN_LIST table_libraries)
      list(APPEND faults "${library} has no row")
      continue()
    endif()
    set(links ${VELTO_DIRECT_${library}})
    set(listed ${VELTO_LAYER_${library}})
    list(SORT links)
    list(SORT listed)
    if(NOT "${links}" STREQUAL "${listed}")
      string(REPLACE ";" " " links "${links}")
      string(REPLACE ";" " " listed "${listed}")
      list(APPEND faults "${library} may include '${listed}' by the table, but links '${links}'")
    endif()
  endforeach()
  foreach(library ${table_libraries})
    if(NOT library IN_LIST VELTO_LIBRARIES)
      list(APPEND faults "the row of ${library} names no library of the build")
    endif()
  endforeach()
  _velto_expect_equal("the layer table of docs/ARCHITECTURE.md against the link graph" "${faults}" "")
else()
  message(FATAL_ERROR "VELTO_TEST names no test: '${VELTO_TEST}'")
endif()

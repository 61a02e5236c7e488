# Script-mode test of velto_includes_coroutine on a fixture tree: a coroutine in the source's own
# text, in a header two includes down (the second by a path relative to its includer), in a header
# of an include cycle whichever side is asked first; none for a mention in a comment or a longer
# name holding a keyword.
# cmake -DVELTO_WORK=<dir> -P cmake/CoroutineSourcesTests.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CoroutineSources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TestFixtures.cmake)

set(PROJECT_SOURCE_DIR ${VELTO_WORK}/coroutine-sources)
file(REMOVE_RECURSE ${PROJECT_SOURCE_DIR})
velto_write_fixture_files(${PROJECT_SOURCE_DIR}
    "Own.cpp|void f()\n{\n    co_yield nullptr;\n}"
    "Deep.cpp|#include \"Lib/Middle.h\""
    "Lib/Middle.h|#pragma once\n#include \"Inner/Body.h\""
    "Lib/Inner/Body.h|#pragma once\ninline Task g() { co_return; }"
    "Comment.cpp|#include \"Lib/Mention.h\"\nint my_co_yield_count = 0;"
    "Lib/Mention.h|#pragma once\n// each co_yield is one step\n   * co_await in a block comment"
    "CycleFirst.cpp|#include \"Lib/CycleA.h\""
    "CycleSecond.cpp|#include \"Lib/CycleB.h\""
    "Lib/CycleA.h|#pragma once\n#include \"Lib/CycleB.h\"\nTask h() { co_await x; }"
    "Lib/CycleB.h|#pragma once\n#include \"Lib/CycleA.h\"")

set(faults "")
foreach(expected "Own.cpp|ON" "Deep.cpp|ON" "Comment.cpp|OFF" "CycleFirst.cpp|ON" "CycleSecond.cpp|ON")
  string(REPLACE "|" ";" expected ${expected})
  list(GET expected 0 source)
  list(GET expected 1 answer)
  velto_includes_coroutine(${PROJECT_SOURCE_DIR}/${source} got)
  if(NOT got STREQUAL answer)
    list(APPEND faults "${source}: ${got}, expected ${answer}")
  endif()
endforeach()
if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "coroutine sources:\n  ${faults}")
endif()

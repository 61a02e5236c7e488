# Shared build rules: warnings, sanitizers and the one-library-per-directory helper.

add_library(velto_options INTERFACE)
target_compile_options(velto_options INTERFACE -Wall -Wextra)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # Double-width compare-and-swap for the lock-free stacks and queues.
  target_compile_options(velto_options INTERFACE -mcx16)
endif()
target_include_directories(velto_options INTERFACE ${PROJECT_SOURCE_DIR})

if(VELTO_SANITIZE STREQUAL "address")
  target_compile_options(velto_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(velto_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(velto_options INTERFACE VELTO_SANITIZER_BUILD=1)
elseif(VELTO_SANITIZE STREQUAL "thread")
  target_compile_options(velto_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(velto_options INTERFACE -fsanitize=thread)
  target_compile_definitions(velto_options INTERFACE VELTO_SANITIZER_BUILD=1)
elseif(NOT VELTO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VELTO_SANITIZE must be empty, address or thread")
endif()

# velto_library(<name> [DEPS libs...] [TEST_DEPS libs...])
# Builds every .cpp below the current directory into one static library, and every
# *Tests.cpp into one test executable <name>_tests registered with CTest.
function(velto_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # A subfolder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(nested ${nested_lists})
    get_filename_component(nested_dir ${nested} DIRECTORY)
    list(FILTER all_sources EXCLUDE REGEX "^${nested_dir}/")
  endforeach()
  set(sources ${all_sources})
  set(tests ${all_sources})
  list(FILTER sources EXCLUDE REGEX "(Tests|TestMain)\\.cpp$")
  list(FILTER tests INCLUDE REGEX "(Tests|TestMain)\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC velto_options ${ARG_DEPS})
  else()
    # A library whose first sources have not landed yet.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE velto_options ${ARG_DEPS})
  endif()
  if(BUILD_TESTING AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock)
    # A library may bring its own TestMain.cpp (to start the engine runtime first).
    list(FILTER tests INCLUDE REGEX "TestMain\\.cpp$")
    if(NOT tests)
      target_link_libraries(${name}_tests PRIVATE GTest::gtest_main)
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${name})
  endif()
endfunction()

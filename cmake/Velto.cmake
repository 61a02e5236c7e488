# Shared build rules: warnings, sanitizers, the one-library-per-directory helper and fuzz targets.

add_library(velto_options INTERFACE)
target_compile_options(velto_options INTERFACE -Wall -Wextra)
# Only our own targets link velto_options, and the outside libraries' headers come in as system
# headers, whose warnings the compilers do not report: a warning that fails here is ours.
if(VELTO_WERROR)
  target_compile_options(velto_options INTERFACE -Werror)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # Double-width compare-and-swap for the lock-free stacks and queues.
  target_compile_options(velto_options INTERFACE -mcx16)
endif()
target_include_directories(velto_options INTERFACE ${PROJECT_SOURCE_DIR})

if(VELTO_FUZZ)
  # libFuzzer's coverage everywhere; the fuzz programs alone link its main.
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELTO_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(NOT VELTO_SANITIZE STREQUAL "" AND NOT VELTO_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "VELTO_FUZZ runs under address and undefined; leave VELTO_SANITIZE empty")
  endif()
  # Undefined behaviour stops the run, so the fuzzer keeps the input as a crash.
  target_compile_options(velto_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(velto_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(velto_options INTERFACE VELTO_SANITIZER_BUILD=1 VELTO_FUZZ_BUILD=1)
elseif(VELTO_SANITIZE STREQUAL "address")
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
# g++'s flow-sensitive warnings read the optimiser's value ranges, which the sanitizers' checks
# change: under them it reports paths that cannot run (a loop counter from 0 to 3 seen reaching
# INT_MIN, uninitialised members in libstdc++'s own std::function and vector code), and its manual
# advises against -Werror with sanitizers. The plain g++ and clang builds check the same code with
# these warnings on; the sanitizer builds leave only them out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT VELTO_SANITIZE STREQUAL "")
  target_compile_options(velto_options INTERFACE -Wno-maybe-uninitialized -Wno-stringop-overflow
                         -Wno-format-truncation)
endif()

# velto_library(<name> [DEPS libs...] [TEST_DEPS libs...] [TEST_SUPPORT sources...] [TEST_COST n])
# Builds every .cpp below the current directory into one static library, and every
# *Tests.cpp into one test executable <name>_tests registered with CTest. Test-only sources
# (every *TestSupport.cpp, and the TEST_SUPPORT ones, named from the current directory) stay out
# of the library: they become <name>_test_support, which the test executable links and fuzz
# targets may link, so that no program links a test stand-in in place of the real definition.
function(velto_library name)
  cmake_parse_arguments(ARG "" "TEST_COST" "DEPS;TEST_DEPS;TEST_SUPPORT" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # A subfolder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(nested ${nested_lists})
    get_filename_component(nested_dir ${nested} DIRECTORY)
    list(FILTER all_sources EXCLUDE REGEX "^${nested_dir}/")
  endforeach()
  set(support ${all_sources})
  list(FILTER support INCLUDE REGEX "TestSupport\\.cpp$")
  foreach(named ${ARG_TEST_SUPPORT})
    get_filename_component(named ${named} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT named IN_LIST all_sources)
      message(FATAL_ERROR "velto_library(${name}): test support source ${named} is not one of its sources")
    endif()
    list(APPEND support ${named})
  endforeach()
  set(sources ${all_sources})
  set(tests ${all_sources})
  list(FILTER sources EXCLUDE REGEX "(Tests|TestMain)\\.cpp$")
  if(support)
    list(REMOVE_ITEM sources ${support})
  endif()
  list(FILTER tests INCLUDE REGEX "(Tests|TestMain)\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC velto_options ${ARG_DEPS})
  else()
    # A library whose first sources have not landed yet.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE velto_options ${ARG_DEPS})
  endif()
  if(support)
    add_library(${name}_test_support STATIC ${support})
    target_link_libraries(${name}_test_support PUBLIC ${name})
  endif()
  if(BUILD_TESTING AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock)
    if(support)
      target_link_libraries(${name}_tests PRIVATE ${name}_test_support)
    endif()
    # A library may bring its own TestMain.cpp (to start the engine runtime first).
    list(FILTER tests INCLUDE REGEX "TestMain\\.cpp$")
    if(NOT tests)
      target_link_libraries(${name}_tests PRIVATE GTest::gtest_main)
    endif()
    # TEST_COST: a library of long tests (whole played rounds) has them start first, so that a
    # parallel run does not end waiting on one of them alone.
    set(cost 0)
    if(ARG_TEST_COST)
      set(cost ${ARG_TEST_COST})
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${name} COST ${cost})
  endif()
endfunction()

# velto_fuzz_target(<name> <source> LIBS libs... [CORPUS <dir>] [CRASHES <dir>])
# One LLVMFuzzerTestOneInput in <source> becomes fuzz_<name>. With VELTO_FUZZ it is a libFuzzer
# program; otherwise it links the replay main. Either way the test Fuzz.<name> runs the seed
# corpus (default corpus/<name>) and every input that once crashed it (default crashes/<name>).
add_custom_target(fuzz_targets)
if(NOT VELTO_FUZZ AND NOT TARGET velto_fuzz_replay)
  # The player's fatal-signal report (of the foundations): a replay that crashes names the signal
  # and the stack.
  add_library(velto_fuzz_replay STATIC ${CMAKE_CURRENT_LIST_DIR}/FuzzReplayMain.cpp)
  target_link_libraries(velto_fuzz_replay PUBLIC velto_options velto_foundation)
endif()
file(WRITE ${PROJECT_BINARY_DIR}/fuzz/targets.txt "")
function(velto_fuzz_target name source)
  cmake_parse_arguments(ARG "" "CORPUS;CRASHES" "LIBS" ${ARGN})
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS corpus/${name})
  endif()
  if(NOT ARG_CRASHES)
    set(ARG_CRASHES crashes/${name})
  endif()
  get_filename_component(corpus ${ARG_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(crashes ${ARG_CRASHES} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzz target ${name}: seed corpus ${corpus} is missing")
  endif()
  set(target fuzz_${name})
  add_executable(${target} ${source})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz ENABLE_EXPORTS ON)
  target_link_libraries(${target} PRIVATE velto_options ${ARG_LIBS})
  add_dependencies(fuzz_targets ${target})
  if(VELTO_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    # -runs=0 executes the corpora once and mutates nothing; libFuzzer refuses missing folders.
    set(inputs -runs=0 ${corpus})
    if(IS_DIRECTORY ${crashes})
      list(APPEND inputs ${crashes})
    endif()
  else()
    target_link_libraries(${target} PRIVATE velto_fuzz_replay)
    set(inputs ${corpus} ${crashes})
  endif()
  # scripts/fuzz.sh reads this list: name, program, seed corpus, crash folder.
  file(APPEND ${PROJECT_BINARY_DIR}/fuzz/targets.txt
       "${name} ${PROJECT_BINARY_DIR}/fuzz/${target} ${corpus} ${crashes}\n")
  if(BUILD_TESTING)
    add_test(NAME Fuzz.${name} COMMAND ${target} ${inputs})
    # A reader that hangs on an input fails here instead of stalling the suite.
    # The second label names the program, for a suite that builds the replays a few at a time.
    set_tests_properties(Fuzz.${name} PROPERTIES LABELS "fuzz;${target}" TIMEOUT 60)
  endif()
endfunction()

# velto_reference_table(<target> <function> <entry prefix> <suffix to strip> <sources...>)
# Adds to <target> a generated source that defines void <function>(), which references
# void <entry prefix><name>() of every listed source (<name>: its file name without extension
# and without the suffix). A program that references <function> links every such unit of the
# static library; a unit without its entry fails the link, naming the entry.
function(velto_reference_table target function prefix strip)
  set(declarations "")
  set(entries "")
  foreach(source ${ARGN})
    get_filename_component(name ${source} NAME_WE)
    if(strip)
      string(REGEX REPLACE "${strip}$" "" name ${name})
    endif()
    string(APPEND declarations "void ${prefix}${name}();\n")
    string(APPEND entries "    &${prefix}${name},\n")
  endforeach()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated/${function}.cpp)
  file(CONFIGURE OUTPUT ${generated} @ONLY CONTENT
"// Generated by the build (velto_reference_table in cmake/Velto.cmake); do not edit.
@declarations@
namespace
{
typedef void (*Entry)();
// Kept in a volatile table so that no optimisation drops the references.
Entry volatile g_Entries[] = {
@entries@    nullptr,
};
}

void @function@()
{
    for (Entry entry : g_Entries)
        (void)entry;
}
")
  target_sources(${target} PRIVATE ${generated})
endfunction()

# velto_build_targets(<out>)
# Sets <out> to every target defined in the source tree's directories.
function(velto_build_targets out)
  set(pending ${PROJECT_SOURCE_DIR})
  set(all "")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# velto_write_static_library_list(<file>)
# Writes the path of every velto_* static library of the build to <file>, one a line, at
# generate time; scripts/check-duplicate-symbols.sh reads it, so a library that left the build
# but whose archive is still in the build folder is not checked. Test-support libraries are left
# out: their stand-ins are other bodies of real functions, for test programs only.
function(velto_write_static_library_list file)
  velto_build_targets(targets)
  set(paths "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^velto_" AND NOT target MATCHES "_test_support$" AND type STREQUAL "STATIC_LIBRARY")
      string(APPEND paths "$<TARGET_FILE:${target}>\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${paths}")
endfunction()

# velto_write_object_list(<file>)
# Writes the path of every object file the build compiles for its libraries (test support too)
# and programs (test programs, tools, seed writers), one a line, at generate time;
# scripts/check-duplicate-classes.sh reads it. Targets left out of "all" are left out here too.
function(velto_write_object_list file)
  velto_build_targets(targets)
  set(paths "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      string(APPEND paths "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:${target},EXCLUDE_FROM_ALL>>>:$<JOIN:$<TARGET_OBJECTS:${target}>,\n>\n>")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${paths}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/CoroutineSources.cmake)

# velto_exempt_coroutines_from_function_check(<targets...>)
# For the fuzz build. clang 14 cannot emit a coroutine under both libFuzzer's coverage and the
# function-type check of the undefined-behaviour sanitizer (-fsanitize=function, which stores by
# each function's entry the distance to its type's information): it stops with "Cannot represent a
# difference across sections". Every source of the targets that compiles a coroutine's body, in
# its own text or in a header it includes, leaves out that one check; the rest of the undefined
# behaviour checks and the address checks stay.
function(velto_exempt_coroutines_from_function_check)
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc|c)$" OR source MATCHES "\\$<")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      if(NOT EXISTS ${path})
        continue()
      endif()
      velto_includes_coroutine(${path} coroutine)
      if(coroutine)
        set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
                     -fno-sanitize=function)
      endif()
    endforeach()
  endforeach()
endfunction()

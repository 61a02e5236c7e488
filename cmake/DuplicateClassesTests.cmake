# Script-mode test of scripts/check-duplicate-classes.sh on objects compiled from a fixture tree:
# - two classes of one name from two headers, and a class beside a class template of its name,
#   fail the check, each named with both headers;
# - one class seen through one header in two objects (one compiled by absolute paths, one by
#   relative ones), a template's different instantiations, an explicit instantiation in a source
#   beside its header (placed at the source by clang), a nested class defined outside its
#   class, classes of one name in two namespaces, in anonymous namespaces and inside functions
#   do not;
# - objects without duplicates pass, and objects without type information are reported as
#   unchecked (exit 77).
# cmake -DVELTO_WORK=<dir> -DVELTO_CXX=<compiler> -DVELTO_SCRIPT=<check script> -P cmake/DuplicateClassesTests.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/TestFixtures.cmake)

set(work ${VELTO_WORK}/duplicate-classes)
file(REMOVE_RECURSE ${work})
velto_write_fixture_files(${work}
    "src/Common.h|#pragma once\nstruct Shared\n{\n    virtual ~Shared() {}\n    int value = 0;\n};\ntemplate<class T> struct Box\n{\n    T item;\n};\nnamespace Outer\n{\nstruct Holder\n{\n    struct Nested;\n};\nstruct Holder::Nested\n{\n    int n;\n};\n}"
    "src/PlantedA.h|#pragma once\nstruct Planted\n{\n    int a;\n};\nnamespace one\n{\nstruct Same\n{\n    int x;\n};\n}\nstruct Key\n{\n    int id;\n};"
    "src/PlantedB.h|#pragma once\nstruct Planted\n{\n    float b;\n};\nnamespace two\n{\nstruct Same\n{\n    int y;\n};\n}\ntemplate<int N> struct Key\n{\n    char bytes[N];\n};"
    "src/One.cpp|#include \"Common.h\"\n#include \"PlantedA.h\"\nnamespace\n{\nstruct Local\n{\n    int a;\n};\n}\nShared g_Shared;\nBox<int> g_Box;\nOuter::Holder::Nested g_Nested;\nPlanted g_Planted;\none::Same g_Same;\nKey g_Key;\nLocal g_Local;\nint UseOne(int v)\n{\n    struct Step\n    {\n        int s;\n    };\n    static Step step;\n    step.s += v;\n    return step.s + g_Local.a;\n}"
    "src/Two.cpp|#include \"Common.h\"\n#include \"PlantedB.h\"\nnamespace\n{\nstruct Local\n{\n    double d;\n};\n}\nShared g_SharedTwo;\nBox<float> g_BoxTwo;\nOuter::Holder::Nested g_NestedTwo;\nPlanted g_PlantedTwo;\ntwo::Same g_SameTwo;\nKey<4> g_KeyTwo;\nLocal g_LocalTwo;\nint UseTwo(int v)\n{\n    struct Step\n    {\n        float f;\n    };\n    static Step step;\n    step.f += float(v);\n    return int(step.f + float(g_LocalTwo.d));\n}"
    "src/Curve.h|#pragma once\ntemplate<class T> struct Curve\n{\n    T at(T t) const;\n    T scale = T(1);\n};"
    "src/Curve.cpp|#include \"Curve.h\"\ntemplate<class T> T Curve<T>::at(T t) const\n{\n    return t * scale;\n}\ntemplate struct Curve<int>;"
    "src/UseCurve.cpp|#include \"Curve.h\"\nint UseCurve(int v)\n{\n    return Curve<int>().at(v);\n}"
    "src/Three.cpp|#include \"Common.h\"\n#include \"PlantedA.h\"\nShared g_SharedThree;\nBox<char> g_BoxThree;\nPlanted g_PlantedThree;")

# One.cpp by absolute paths, the others relative to the folder the check takes for the build's.
function(compile source object)
  execute_process(COMMAND ${VELTO_CXX} -std=c++20 -O2 ${ARGN} -c ${source} -o ${object}
                  WORKING_DIRECTORY ${work} RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "compiling ${source}: ${error}")
  endif()
endfunction()
compile(${work}/src/One.cpp One.o -g -gz -I${work}/src)
compile(src/Two.cpp Two.o -g -Isrc)
compile(src/Three.cpp Three.o -g -Isrc)
compile(src/Three.cpp LinesOnly.o -g1 -Isrc)
compile(src/Curve.cpp Curve.o -g -Isrc)
compile(src/UseCurve.cpp UseCurve.o -g -Isrc)

# Runs the check on the objects; sets code and output in the caller.
function(check)
  list(TRANSFORM ARGV PREPEND ${work}/ OUTPUT_VARIABLE objects)
  string(REPLACE ";" "\n" objects "${objects}")
  file(WRITE ${work}/object-files.txt "${objects}\n")
  execute_process(COMMAND ${VELTO_SCRIPT} ${work} RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(code ${result} PARENT_SCOPE)
  set(output "${text}" PARENT_SCOPE)
endfunction()

set(faults "")
check(One.o Two.o Three.o)
if(NOT code EQUAL 1)
  list(APPEND faults "duplicates: exit ${code}, expected 1")
endif()
string(REGEX MATCHALL "\n  [^:\n]+:" named "${output}")
string(REPLACE "\n  " "" named "${named}")
if(NOT named STREQUAL "Key:;Planted:")
  list(APPEND faults "duplicates: named ${named}, expected Key and Planted")
endif()
foreach(name Key Planted)
  if(NOT output MATCHES "\n  ${name}: [^\n]*/src/PlantedA\\.h [^\n]*/src/PlantedB\\.h ")
    list(APPEND faults "duplicates: ${name} is not shown with both headers")
  endif()
endforeach()

check(One.o Three.o Curve.o UseCurve.o)
if(NOT code EQUAL 0)
  list(APPEND faults "no duplicates: exit ${code}, expected 0:\n${output}")
endif()

check(LinesOnly.o)
if(NOT code EQUAL 77)
  list(APPEND faults "line tables only: exit ${code}, expected 77:\n${output}")
endif()

if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "duplicate class check:\n  ${faults}\nlast output:\n${output}")
endif()

# Helpers shared by every folder's CMakeLists.txt.

# Adds each named folder that has a CMakeLists.txt (folders land one by one).
function(qvr_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Every .cpp below the given folders (relative to the calling CMakeLists.txt).
function(qvr_glob_sources out)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Batches an engine library's or program's sources into a few translation
# units when QVR_UNITY_BUILD is on.
function(qvr_unity_build target)
  if(QVR_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QVR_UNITY_BATCH_SIZE})
  endif()
endfunction()

# The same for a test program or the tests' support, by QVR_UNITY_BUILD_TESTS.
function(qvr_unity_build_tests target)
  if(QVR_UNITY_BUILD_TESTS)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QVR_UNITY_BATCH_SIZE})
  endif()
endfunction()

# qvr_add_library(NAME DIRS dir... [EXCLUDE dir...] [DEPS target...])
# A static library of every .cpp below the given folders (relative to the
# calling CMakeLists.txt), less those below the EXCLUDE folders (which build
# something else). The repository root is the include root, so headers are
# included as "core/shared_buffer.h".
function(qvr_add_library name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
  qvr_glob_sources(sources ${A_DIRS})
  foreach(dir IN LISTS A_EXCLUDE)
    # Globbing "." gives paths through "/./".
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/(\\./)?${dir}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    if(name MATCHES "^qvr_test")
      qvr_unity_build_tests(${name})
    else()
      qvr_unity_build(${name})
    endif()
    if(QVR_FUZZ_TARGETS AND NOT name MATCHES "^qvr_test")
      # libFuzzer's coverage hooks; programs linked without libFuzzer get the
      # sanitizer runtime's empty ones.
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  else()
    # A folder whose first sources have not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  if(NOT name MATCHES "^qvr_test")
    set_property(GLOBAL APPEND PROPERTY QVR_ENGINE_LIBS ${name})
  endif()
endfunction()

# Every engine library built so far, for programs that may touch any of them
# (benchmarks, fuzz targets, the executable).
function(qvr_engine_libs out)
  get_property(libs GLOBAL PROPERTY QVR_ENGINE_LIBS)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# The compile settings of every test program, and of the precompiled header
# they share (which only a program compiled alike may use).
function(qvr_test_compile_settings target)
  target_link_libraries(${target} PRIVATE ${ARGN} qvr_test_support qvr_test_main GTest::gmock)
  # Golden files and the source checks are found from the repository root;
  # __FILE__ may be relative to the build folder (compiler caches rewrite it).
  target_compile_definitions(${target} PRIVATE QVR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Test files are a large part of a build with tests and do little work
  # when run; compiling them unoptimised saves a third of their time. The
  # engine code they exercise keeps its own optimisation.
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# qvr_add_test_suite(NAME DIRS dir... DEPS target...)
# One GoogleTest executable for a folder of tests, run by CTest in
# QVR_TEST_SHARDS slices. A process per test case would pay the sanitizers'
# start-up and leak scan hundreds of times; slices keep that cost small while
# still spreading a folder's tests over the cores. A slice whose only
# failures were the machine's exits with QVR_ENVIRONMENT_FAILURE_EXIT, which
# CTest shows as a skip, and knows its own name to say so
# (tests/support/environment_failure.h). One case alone:
#   build/<dir>/tests/qvr_<folder>_tests --gtest_filter='Suite.Case'
function(qvr_add_test_suite name)
  cmake_parse_arguments(A "" "" "DIRS;DEPS" ${ARGN})
  qvr_glob_sources(sources ${A_DIRS})
  add_executable(${name} ${sources})
  qvr_test_compile_settings(${name} ${A_DEPS})
  # Parsing GoogleTest's header is a good part of compiling each test file;
  # one precompiled copy serves every test program of the build. It holds
  # that header alone, and a test source compiled on its own takes it only
  # when the source includes the header itself: then the copy changes no
  # more than the header's place, ahead of the source's own includes, and
  # never supplies a name the source does not include. (A batch includes its
  # sources' headers for each other anyway.)
  if(NOT TARGET qvr_test_pch)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/tests/test_pch.cpp CONTENT "")
    add_library(qvr_test_pch OBJECT ${PROJECT_BINARY_DIR}/tests/test_pch.cpp)
    qvr_test_compile_settings(qvr_test_pch ${A_DEPS})
    target_precompile_headers(qvr_test_pch PRIVATE <gtest/gtest.h>)
  endif()
  target_precompile_headers(${name} REUSE_FROM qvr_test_pch)
  if(NOT QVR_UNITY_BUILD_TESTS)
    foreach(src IN LISTS sources)
      file(STRINGS ${src} includes_gtest LIMIT_COUNT 1 REGEX "^#include <gtest/gtest\\.h>")
      if(NOT includes_gtest)
        set_source_files_properties(${src} TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endif()
  qvr_unity_build_tests(${name})
  set(shards ${QVR_TEST_SHARDS})
  if(NOT shards GREATER 0)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}.${index} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}.${index} PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE ${QVR_ENVIRONMENT_FAILURE_EXIT}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};QVR_TEST_SLICE=${name}.${index}")
  endforeach()
endfunction()

# qvr_add_platform_library(NAME DIRS dir... [DEPS target...])
# A library of the platform layer (qvr_pf_<part>).
function(qvr_add_platform_library name)
  qvr_add_library(${name} ${ARGN})
endfunction()

# qvr_add_link_probes(LIBRARY...)
# A static library has no link line of its own in build.ninja; its links
# show on the lines of the programs that link it. For each library a
# program that links it alone (qvr_link_probe_<library>, never built) puts
# what linking it brings on a line of its own, whichever way it was linked
# (a target, a file path, -l, a link option, a generator expression), for
# the link check (tests/source/layer_faults.h).
function(qvr_add_link_probes)
  set(main ${PROJECT_BINARY_DIR}/link_probe_main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  foreach(library IN LISTS ARGN)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      add_executable(qvr_link_probe_${library} EXCLUDE_FROM_ALL ${main})
      target_link_libraries(qvr_link_probe_${library} PRIVATE ${library})
    endif()
  endforeach()
endfunction()

# qvr_add_link_probes_everywhere()
# A link probe for every static library the project has made by the time it
# is called, in every folder (the end of the top-level CMakeLists.txt): a
# library of its own in any folder is seen by the link check without being
# named anywhere, and one without a probe is a fault of the check.
function(qvr_add_link_probes_everywhere)
  set(libraries)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND libraries ${target})
      endif()
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
  endwhile()
  qvr_add_link_probes(${libraries})
endfunction()

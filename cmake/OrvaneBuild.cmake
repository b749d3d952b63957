# Build settings shared by every target of the project.

add_compile_options(-Wall -Wextra -Wpedantic)
if(ORVANE_WERROR)
  add_compile_options(-Werror)
endif()

if(ORVANE_SANITIZE)
  # -O1 keeps the checked code fast enough to test while compiling in half the time
  # -O2 takes with the sanitizers.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

# Test code itself is compiled for build speed: each test's assertions expand to much
# code that optimising only slows down, while the code under test keeps the build's level.
set(ORVANE_TEST_CODE_OPTIONS -O0)

# Where tests find their fixtures and the shared corpus of real messages
# (the corpus may be absent; tests that read it skip then).
set(ORVANE_TEST_DATA_DIR "${PROJECT_SOURCE_DIR}/tests/data")
get_filename_component(ORVANE_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/corpus" ABSOLUTE)

# The product builds without GoogleTest; only the tests need it.
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Each test case its own ctest test (a failure names the case and runs alone with -R), or
# each test program one ctest test: under the sanitizers a process takes a tenth of a
# second to start and end, longer than most cases take to run, so the checked build runs
# every program once.
if(ORVANE_SANITIZE)
  set(orvane_test_each_case_default OFF)
else()
  set(orvane_test_each_case_default ON)
endif()
option(ORVANE_TEST_EACH_CASE "Register every GoogleTest case as a ctest test of its own"
       ${orvane_test_each_case_default})

# orvane_add_gtest(<name> SOURCES ... LIBS ... [ENV VAR=value ...])
# One GoogleTest executable, registered as its cases or as a whole (ORVANE_TEST_EACH_CASE).
function(orvane_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${ORVANE_TEST_CODE_OPTIONS})
  if(TARGET orvane_gtest_pch)
    target_precompile_headers(${name} REUSE_FROM orvane_gtest_pch)
  endif()
  target_compile_definitions(${name} PRIVATE
    ORVANE_TEST_DATA_DIR="${ORVANE_TEST_DATA_DIR}"
    ORVANE_CORPUS_DIR="${ORVANE_CORPUS_DIR}"
    ORVANE_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  set(env TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 ORVANE_ANSI_CODE_PAGE= ${T_ENV})
  if(ORVANE_TEST_EACH_CASE)
    # The property list passes through gtest_discover_tests, its generated script and
    # set_tests_properties, each removing a level of escapes: seven backslashes before
    # each separator keep ENVIRONMENT one list with every entry (CMake 3.25).
    string(REPLACE ";" [[\\\\\\\;]] env "${env}")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
  endif()
endfunction()

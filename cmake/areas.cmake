# One static library per area of src/: every .cpp below src/<area>/ belongs to it.
# An area links only the areas below it (runtime <- board <- graphics <- vendorkit <- ui <- features,
# the features layered too, navdata lowest).
#   DEBUG_O0  compiled without optimisation in the sanitizer builds like the tests (see below)
# In the sanitizer builds (AddressSanitizer's and ThreadSanitizer's) the product's areas are
# compiled with -O1 and the tests' own files without optimisation: the tests spend most of their time in the product, which runs about twice as fast
# optimised (a third less CPU for CTest), while GoogleTest's templates take three times as long to
# compile optimised. The Qt engine keeps -O0 too: its templates cost the same, and its tests
# would not win it back.
function(torvex_area name)
  cmake_parse_arguments(A "DEBUG_O0" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/src/${name}/*.cpp" "${CMAKE_SOURCE_DIR}/src/${name}/*.c")
  # The process entry is the executable's, not the library's.
  list(FILTER srcs EXCLUDE REGEX "/src/app/main\\.cpp$")
  if(NOT srcs)
    # An area with no code yet still takes part in the link order.
    set(srcs "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(torvex_${name} STATIC ${srcs})
  torvex_fuzz_instrumented(torvex_${name})
  if((TORVEX_SANITIZE OR TORVEX_TSAN) AND CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT A_DEBUG_O0)
    target_compile_options(torvex_${name} PRIVATE -O1)
  endif()
  target_include_directories(torvex_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CMAKE_BINARY_DIR}/generated")
  foreach(dep IN LISTS A_DEPS)
    target_link_libraries(torvex_${name} PUBLIC torvex_${dep})
  endforeach()
  target_link_libraries(torvex_${name} PUBLIC ${A_LIBS} Threads::Threads)
endfunction()

# A tool of the build or of the tests that links none of the unit's code (the picture
# tool, the tide writer): optimised and never instrumented in any build. It is not part
# of the unit, and under the sanitizers its runs took a good part of each build and test run.
# The program that a build step runs for a tool target, in <var>: the tool this
# build made or, in a cross build (TORVEX_HOST_TOOLS, a native build tree), the
# native build's copy at the same place, which runs on the build machine.
set(TORVEX_HOST_TOOLS "" CACHE PATH "Cross builds: the native build tree whose tools the build steps run")
macro(torvex_tool_command var target)
  if(TORVEX_HOST_TOOLS)
    file(RELATIVE_PATH torvex_tool_dir "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    set(${var} "${TORVEX_HOST_TOOLS}/${torvex_tool_dir}/${target}")
  else()
    set(${var} "$<TARGET_FILE:${target}>")
  endif()
endmacro()

function(torvex_build_tool target)
  foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(opts ${target} ${prop})
    if(opts)
      list(FILTER opts EXCLUDE REGEX "^-f(no-)?sanitize|^-O[0-3s]$")
      set_target_properties(${target} PROPERTIES ${prop} "${opts}")
    endif()
  endforeach()
  target_compile_options(${target} PRIVATE -O2)
endfunction()

# One GoogleTest program per area: every .cpp of tests/<area>/.
#   REALTIME_ALL        every test of the program runs in real time (the end-to-end tests)
#   NO_PCH              the program does not reuse the shared precompiled header (one
#                       compiled with other code-generation flags, such as Qt's -fPIC)
#   REALTIME Suite ...  the suites whose tests run in real time: peers on pseudo-terminals,
#                       gpsd, lrzsz, the key reader, the window under Xvfb, card hot-plug
# A test in real time carries the label "realtime", takes one of CTest's job slots
# (it waits on the unit or a peer most of its time) and holds one of
# TORVEX_REALTIME_AT_ONCE resource locks ("torvex_realtime_<n>", dealt out in turn:
# torvex_realtime_locks below), so a parallel run never has more of them at once
# than that: scripts/build.sh sets half the job count, the other half computes.
set(TORVEX_REALTIME_AT_ONCE 1 CACHE STRING "Tests in real time that CTest runs at once")

# The test files of an area are compiled a batch at a time, each batch one unit that
# includes its files (the parsing of the shared headers and the templates they
# instantiate is paid once per batch, not once per file). The batch files are
# written here rather than by CMake's UNITY_BUILD, whose units include their files
# by absolute path: these name them from the checkout's root, so that the compiler
# cache serves a fresh clone in another folder. A file-local name must therefore be
# unique among the files of its area. TORVEX_TEST_UNITY_BATCH=1 compiles each file alone.
set(TORVEX_TEST_UNITY_BATCH 8 CACHE STRING "Test files of an area compiled together as one unit")
function(torvex_test_unity_sources name out_var)
  set(srcs ${${out_var}})
  if(TORVEX_TEST_UNITY_BATCH LESS_EQUAL 1)
    return()
  endif()
  list(SORT srcs)
  list(LENGTH srcs count)
  # Batches of even size: 9 files in batches of 8 become 5 and 4, not 8 and 1.
  math(EXPR batches "(${count} + ${TORVEX_TEST_UNITY_BATCH} - 1) / ${TORVEX_TEST_UNITY_BATCH}")
  set(units)
  set(index 0)
  foreach(batch RANGE 1 ${batches})
    math(EXPR end "(${count} * ${batch}) / ${batches}")
    set(content "// Generated by cmake/areas.cmake: one compilation unit of ${name}_tests.\n")
    while(index LESS end)
      list(GET srcs ${index} src)
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${src}")
      string(APPEND content "#include \"${rel}\"\n")
      math(EXPR index "${index} + 1")
    endwhile()
    set(unit "${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_tests_${batch}.cpp")
    file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}" @ONLY)
    list(APPEND units "${unit}")
  endforeach()
  # Only the units are the target's sources: a test file that another program
  # compiles as well (target_sources in tests/CMakeLists.txt) stays a source there.
  set(${out_var} ${units} PARENT_SCOPE)
endfunction()
# In the sanitizer build the tests' own files leave their globals without red zones:
# every test runs in a process of its own, and AddressSanitizer's registration of
# the globals at each start was half of a test's CPU time. A test file's globals are
# mostly UndefinedBehaviorSanitizer's records of its checks (some 520,000 in the
# engine's test program, against 220,000 in the product it links). Every access of
# the tests is still checked, and the product's globals keep their red zones.
function(torvex_test_globals_unprotected target)
  if(TORVEX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE --param=asan-globals=0)
  elseif(TORVEX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-mllvm -asan-globals=0")
  endif()
endfunction()
function(torvex_test_area name)
  cmake_parse_arguments(A "REALTIME_ALL;NO_PCH" "" "LIBS;REALTIME" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  torvex_test_unity_sources(${name} srcs)
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE torvex_test_support ${A_LIBS} GTest::gtest GTest::gmock)
  # The batch units name their files from the checkout's root. gcc warns of a test
  # class derived from a fixture in an anonymous namespace of a file it includes
  # (of a header, that is a fault); in a batch unit every test file is included.
  target_include_directories(${name}_tests PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_options(${name}_tests PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  torvex_test_globals_unprotected(${name}_tests)
  if(NOT A_NO_PCH)
    target_precompile_headers(${name}_tests REUSE_FROM torvex_test_support)
  endif()
  # Every test carries one label that begins with its area's name ("nmea", or
  # "nmea-realtime"): ctest -L '^nmea' runs the area alone, ctest -L realtime the
  # tests in real time. (One label: the discovery cannot pass a list.)
  # CTest lists each program's tests before it runs any (PRE_TEST). On a loaded
  # machine a sanitized program with Qt's start-up takes longer to list than
  # the 5 s default, and one late listing stops the whole CTest run: allow the
  # listing as long as a test.
  # A parameterised test is named by its instance and index alone (NO_PRETTY_VALUES):
  # a value printed as its bytes (padding, addresses) would name it differently in
  # each build, and CTest could not find its time of the last run.
  # Tests in real time are the longest: a high cost starts them first when CTest has
  # no timings of an earlier run, so that a run does not end on them alone.
  set(realtime_properties LABELS "${name}-realtime" COST 20000)
  if(A_REALTIME_ALL)
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 NO_PRETTY_VALUES TEST_LIST ${name}_realtime_TESTS
      PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 300 ${realtime_properties})
  elseif(A_REALTIME)
    # A suite's tests, and those of its parameterised instances (Prefix/Suite.Test/N).
    set(patterns)
    foreach(suite IN LISTS A_REALTIME)
      list(APPEND patterns "${suite}.*" "*/${suite}.*")
    endforeach()
    list(JOIN patterns ":" filter)
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 NO_PRETTY_VALUES TEST_FILTER "${filter}"
      TEST_LIST ${name}_realtime_TESTS
      PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 300 ${realtime_properties})
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 NO_PRETTY_VALUES TEST_FILTER "-${filter}"
      PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 300 LABELS ${name})
  else()
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 NO_PRETTY_VALUES
      PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 300 LABELS ${name})
  endif()
  if(A_REALTIME_ALL OR A_REALTIME)
    set_property(GLOBAL APPEND PROPERTY TORVEX_REALTIME_AREAS ${name})
  endif()
endfunction()

# Deals the resource locks of the tests in real time out in turn: first to the given
# tests named at configure time (the whole programs that hold tests in real time),
# then, as CTest reads the test lists, to the tests each area's discovery found
# (their names are known only then). Called once, after every area.
function(torvex_realtime_locks)
  set(slot 0)
  foreach(test IN LISTS ARGN)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "torvex_realtime_${slot}")
    math(EXPR slot "(${slot} + 1) % ${TORVEX_REALTIME_AT_ONCE}")
  endforeach()
  get_property(areas GLOBAL PROPERTY TORVEX_REALTIME_AREAS)
  set(script "set(slot ${slot})\n")
  foreach(area IN LISTS areas)
    string(APPEND script "foreach(test IN LISTS ${area}_realtime_TESTS)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK \"torvex_realtime_\${slot}\")\n"
      "  math(EXPR slot \"(\${slot} + 1) % ${TORVEX_REALTIME_AT_ONCE}\")\n"
      "endforeach()\n")
  endforeach()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/realtime_locks.cmake")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${script}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# One static library per area of src/: every .cpp below src/<area>/ belongs to it.
# An area links only the areas below it (runtime <- board <- graphics <- vendorkit <- ui <- features,
# the features layered too, navdata lowest).
function(torvex_area name)
  cmake_parse_arguments(A "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/src/${name}/*.cpp" "${CMAKE_SOURCE_DIR}/src/${name}/*.c")
  # The process entry is the executable's, not the library's.
  list(FILTER srcs EXCLUDE REGEX "/src/app/main\\.cpp$")
  if(NOT srcs)
    # An area with no code yet still takes part in the link order.
    set(srcs "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(torvex_${name} STATIC ${srcs})
  target_include_directories(torvex_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CMAKE_BINARY_DIR}/generated")
  foreach(dep IN LISTS A_DEPS)
    target_link_libraries(torvex_${name} PUBLIC torvex_${dep})
  endforeach()
  target_link_libraries(torvex_${name} PUBLIC ${A_LIBS} Threads::Threads)
endfunction()

# One GoogleTest program per area: every .cpp of tests/<area>/.
#   REALTIME_ALL        every test of the program runs in real time (the end-to-end tests)
#   REALTIME Suite ...  the suites whose tests run in real time: peers on pseudo-terminals,
#                       gpsd, lrzsz, the key reader, the window under Xvfb, card hot-plug
# A test in real time carries the label "realtime" and takes TORVEX_REALTIME_SLOTS of
# CTest's job slots (PROCESSORS), so a parallel run never starts more of them than the
# machine serves beside the rest; every other test takes one slot.
set(TORVEX_REALTIME_SLOTS 2 CACHE STRING "CTest job slots each test in real time takes")
function(torvex_test_area name)
  cmake_parse_arguments(A "REALTIME_ALL" "" "LIBS;REALTIME" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE torvex_test_support ${A_LIBS} GTest::gtest GTest::gmock)
  if(NOT TORVEX_TSAN)
    target_precompile_headers(${name}_tests REUSE_FROM torvex_test_support)
  endif()
  # Every test carries one label that begins with its area's name ("nmea", or
  # "nmea-realtime"): ctest -L '^nmea' runs the area alone, ctest -L realtime the
  # tests in real time. (One label: the discovery cannot pass a list.)
  set(realtime_properties LABELS "${name}-realtime" PROCESSORS ${TORVEX_REALTIME_SLOTS})
  if(A_REALTIME_ALL)
    # Each runs the unit for seconds to minutes: a high cost starts them before
    # the short tests when CTest has no timings of an earlier run.
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 300 COST 100 ${realtime_properties})
  elseif(A_REALTIME)
    # A suite's tests, and those of its parameterised instances (Prefix/Suite.Test/N).
    set(patterns)
    foreach(suite IN LISTS A_REALTIME)
      list(APPEND patterns "${suite}.*" "*/${suite}.*")
    endforeach()
    list(JOIN patterns ":" filter)
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST TEST_FILTER "${filter}"
      PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 300 ${realtime_properties})
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST TEST_FILTER "-${filter}"
      PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 300 LABELS ${name})
  else()
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 300 LABELS ${name})
  endif()
  if(A_REALTIME_ALL OR A_REALTIME)
    set_property(GLOBAL APPEND PROPERTY TORVEX_REALTIME_AREAS ${name})
  endif()
endfunction()

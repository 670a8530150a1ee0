# One static library per area of src/: every .cpp below src/<area>/ belongs to it.
# An area links only the areas below it (runtime <- board <- graphics <- ui <- features,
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
function(torvex_test_area name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE torvex_test_support ${A_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 300)
endfunction()

# tidegen (tools/tidegen): the tide chain's writer for the chart engine's
# tests. With libtcd and libnova (libtcd-dev, libnova-dev) it also reads
# xtide-data's harmonic constants (--xtide); without them, or when their
# source does not compile against the installed headers (said at configure
# time), it writes its own stations only.
find_package(ZLIB REQUIRED)
add_executable(tidegen "${CMAKE_SOURCE_DIR}/tools/tidegen/tidegen.cpp"
                       "${CMAKE_SOURCE_DIR}/tools/tidegen/builtin_source.cpp"
                       "${CMAKE_SOURCE_DIR}/tools/tidegen/xtide_source.cpp")
target_link_libraries(tidegen PRIVATE ZLIB::ZLIB)
# The build runs it for the engine's tide tests (tidegen_out/, tests/CMakeLists.txt),
# and the interface tides' suite runs it once a process.
torvex_build_tool(tidegen)
find_path(TIDEGEN_TCD_INCLUDE tcd.h)
find_library(TIDEGEN_TCD_LIBRARY tcd)
find_path(TIDEGEN_NOVA_INCLUDE libnova/libnova.h)
find_library(TIDEGEN_NOVA_LIBRARY nova)
# With the libraries present the xtide source must compile: a silent fallback
# would skip the round trip over xtide-data's stations for good.
set(TIDEGEN_XTIDE OFF)
if(TIDEGEN_TCD_INCLUDE AND TIDEGEN_TCD_LIBRARY AND TIDEGEN_NOVA_INCLUDE AND TIDEGEN_NOVA_LIBRARY)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  try_compile(tidegen_xtide_compiles "${CMAKE_BINARY_DIR}/tidegen_xtide_check"
              SOURCES "${CMAKE_SOURCE_DIR}/tools/tidegen/xtide_stations.cpp"
              COMPILE_DEFINITIONS -DTIDEGEN_WITH_XTIDE
              CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${TIDEGEN_TCD_INCLUDE};${TIDEGEN_NOVA_INCLUDE};${CMAKE_SOURCE_DIR}/tools/tidegen"
              CXX_STANDARD 20
              OUTPUT_VARIABLE tidegen_xtide_log)
  unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
  if(NOT tidegen_xtide_compiles)
    message(FATAL_ERROR "tidegen: tools/tidegen/xtide_stations.cpp does not compile against the installed libtcd and libnova:\n${tidegen_xtide_log}")
  endif()
  set(TIDEGEN_XTIDE ON)
else()
  message(STATUS "tidegen: no libtcd and libnova (scripts/deps.sh installs them); its own stations only")
endif()
if(TIDEGEN_XTIDE)
  target_sources(tidegen PRIVATE "${CMAKE_SOURCE_DIR}/tools/tidegen/xtide_stations.cpp")
  target_compile_definitions(tidegen PRIVATE TIDEGEN_WITH_XTIDE)
  target_include_directories(tidegen PRIVATE "${TIDEGEN_TCD_INCLUDE}" "${TIDEGEN_NOVA_INCLUDE}")
  target_link_libraries(tidegen PRIVATE "${TIDEGEN_TCD_LIBRARY}" "${TIDEGEN_NOVA_LIBRARY}")
endif()

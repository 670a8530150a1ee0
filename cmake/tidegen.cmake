# tidegen (tools/tidegen): the tide chain's writer for the chart engine's
# tests. With libtcd and libnova (libtcd-dev, libnova-dev) it also reads
# xtide-data's harmonic constants; without them it writes its own stations.
find_package(ZLIB REQUIRED)
add_executable(tidegen "${CMAKE_SOURCE_DIR}/tools/tidegen/tidegen.cpp"
                       "${CMAKE_SOURCE_DIR}/tools/tidegen/builtin_source.cpp"
                       "${CMAKE_SOURCE_DIR}/tools/tidegen/xtide_source.cpp")
target_link_libraries(tidegen PRIVATE ZLIB::ZLIB)
find_path(TIDEGEN_TCD_INCLUDE tcd.h)
find_library(TIDEGEN_TCD_LIBRARY tcd)
find_path(TIDEGEN_NOVA_INCLUDE libnova/libnova.h)
find_library(TIDEGEN_NOVA_LIBRARY nova)
if(TIDEGEN_TCD_INCLUDE AND TIDEGEN_TCD_LIBRARY AND TIDEGEN_NOVA_INCLUDE AND TIDEGEN_NOVA_LIBRARY)
  target_sources(tidegen PRIVATE "${CMAKE_SOURCE_DIR}/tools/tidegen/xtide_stations.cpp")
  target_compile_definitions(tidegen PRIVATE TIDEGEN_WITH_XTIDE)
  target_include_directories(tidegen PRIVATE "${TIDEGEN_TCD_INCLUDE}" "${TIDEGEN_NOVA_INCLUDE}")
  target_link_libraries(tidegen PRIVATE "${TIDEGEN_TCD_LIBRARY}" "${TIDEGEN_NOVA_LIBRARY}")
endif()

# The store demo's photos: drawn at build time into the flash folder of the
# run root ("/usr/torvex/posphoto/480_800" under build/<tree>/root), never
# committed.
set(POSPHOTO_DIR "${CMAKE_BINARY_DIR}/root/usr/torvex/posphoto/480_800")
add_executable(make_posphoto "${CMAKE_SOURCE_DIR}/tools/posphoto/make_posphoto.cpp")
target_link_libraries(make_posphoto PRIVATE ZLIB::ZLIB)
set(POSPHOTO_FILES "${POSPHOTO_DIR}/PHOTO1.PNG" "${POSPHOTO_DIR}/PHOTO2.PNG" "${POSPHOTO_DIR}/PHOTO3.PNG"
    "${POSPHOTO_DIR}/PHOTO4.PNG")
torvex_tool_command(make_posphoto_command make_posphoto)
# Made through the asset cache (cmake/assets.cmake), which makes their folder.
torvex_cached_command(
  OUTPUT ${POSPHOTO_FILES}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 "${make_posphoto_command}" "${POSPHOTO_DIR}"
  TOOLS make_posphoto
  PACKAGES zlib1g
  COMMENT "Store demo photos")
add_custom_target(posphoto_photos ALL DEPENDS ${POSPHOTO_FILES})
add_dependencies(torvex posphoto_photos)

# The sonar simulation recordings: written at build time from the synthetic
# scene into the install folder of the run root ("/usr/torvex/SONARSIM" under
# build/<tree>/root), never committed.
set(SONARSIM_DIR "${CMAKE_BINARY_DIR}/root/usr/torvex/SONARSIM")
add_executable(make_sonarsim "${CMAKE_SOURCE_DIR}/tools/sonarsim/make_sonarsim.cpp")
target_link_libraries(make_sonarsim PRIVATE torvex_sonar)
set(SONARSIM_FILES "${SONARSIM_DIR}/200_83.SON" "${SONARSIM_DIR}/200_83.IDX" "${SONARSIM_DIR}/2D_ICE.SON"
    "${SONARSIM_DIR}/2D_ICE.IDX")
torvex_tool_command(make_sonarsim_command make_sonarsim)
add_custom_command(
  OUTPUT ${SONARSIM_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${SONARSIM_DIR}"
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 "${make_sonarsim_command}" "${SONARSIM_DIR}"
  DEPENDS make_sonarsim
  COMMENT "Sonar simulation recordings")
add_custom_target(sonarsim_recordings ALL DEPENDS ${SONARSIM_FILES})
add_dependencies(torvex sonarsim_recordings)

# Renders a lake-chart card's view into a PNG through the library's public
# calls (tools/lakerender): a test tool, built with the tests.
add_executable(lakerender "${CMAKE_SOURCE_DIR}/tools/lakerender/lakerender.cpp")
target_link_libraries(lakerender PRIVATE torvex_lakechart torvex_board)

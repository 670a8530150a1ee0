# Test charts of our own chart writer (tools/duzgen), written at build time
# into the build tree; nothing binary is committed.
#   ${TORVEX_DUZ_FIXTURES}/<name>/            the chart of tools/duzgen/descriptions/<name>.json
#   ${TORVEX_DUZ_FIXTURES}/<name>@<variant>/  its damaged variants
# The fuzz build also writes the small ones (at most 8,192 bytes) as seeds
# into ${CMAKE_BINARY_DIR}/corpus/duz_file/, where scripts/fuzz.sh keeps the
# working corpus of a duz_file fuzz target.
set(TORVEX_DUZ_FIXTURES "${CMAKE_BINARY_DIR}/duz")
set(DUZGEN_DIR "${CMAKE_SOURCE_DIR}/tools/duzgen")
file(GLOB DUZGEN_SOURCES CONFIGURE_DEPENDS "${DUZGEN_DIR}/*.py" "${DUZGEN_DIR}/descriptions/*.json")
list(FILTER DUZGEN_SOURCES EXCLUDE REGEX "test_duzgen\\.py$")

add_custom_command(
  OUTPUT "${TORVEX_DUZ_FIXTURES}/.stamp"
  COMMAND /usr/bin/python3 "${DUZGEN_DIR}/duzgen.py" --fixtures "${DUZGEN_DIR}/descriptions" "${TORVEX_DUZ_FIXTURES}"
  COMMAND ${CMAKE_COMMAND} -E touch "${TORVEX_DUZ_FIXTURES}/.stamp"
  DEPENDS ${DUZGEN_SOURCES}
  COMMENT "Test charts (tools/duzgen)")
add_custom_target(duz_fixtures ALL DEPENDS "${TORVEX_DUZ_FIXTURES}/.stamp")

if(TORVEX_FUZZ)
  set(DUZ_SEEDS "${CMAKE_BINARY_DIR}/corpus/duz_file")
  add_custom_command(
    OUTPUT "${DUZ_SEEDS}/.stamp"
    COMMAND /usr/bin/python3 "${DUZGEN_DIR}/duzgen.py" --seeds "${DUZGEN_DIR}/descriptions" "${DUZ_SEEDS}"
    COMMAND ${CMAKE_COMMAND} -E touch "${DUZ_SEEDS}/.stamp"
    DEPENDS ${DUZGEN_SOURCES}
    COMMENT "Chart seeds of the fuzz targets (tools/duzgen)")
  add_custom_target(duz_seeds ALL DEPENDS "${DUZ_SEEDS}/.stamp")
endif()

# Build-time assets: the three compiled-in faces, the code-page table, the
# phrase tables and the pictures. Everything is written to
# ${CMAKE_BINARY_DIR}/generated (on every area's include path), nothing is
# committed. Build steps that need Debian's Python modules (fontTools) run
# /usr/bin/python3, which sees them whatever python3 comes first on PATH.
set(TORVEX_PYTHON /usr/bin/python3)
set(GEN "${CMAKE_BINARY_DIR}/generated")
file(MAKE_DIRECTORY "${GEN}/fonts" "${GEN}/text" "${GEN}/assets" "${GEN}/assets/work")

set(CODE_PAGES "${CMAKE_SOURCE_DIR}/assets/fonts/code_pages.txt")
set(FONT_TOOLS "${CMAKE_SOURCE_DIR}/tools/fonts/code_pages.py")

# ---- Code pages -> C++ header ----
add_custom_command(
  OUTPUT "${GEN}/fonts/code_pages.h"
  COMMAND ${TORVEX_PYTHON} "${CMAKE_SOURCE_DIR}/tools/fonts/make_code_page_header.py" "${CODE_PAGES}"
          "${GEN}/fonts/code_pages.h"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/fonts/make_code_page_header.py" ${FONT_TOOLS} "${CODE_PAGES}"
  COMMENT "Code-page table")

# ---- Phrase tables (runtime) ----
file(GLOB PHRASE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/text/*.txt")
add_custom_command(
  OUTPUT "${GEN}/text/phrases.h" "${GEN}/text/phrases.cpp"
  COMMAND ${TORVEX_PYTHON} "${CMAKE_SOURCE_DIR}/tools/text/make_phrases.py" "${CODE_PAGES}"
          "${GEN}/text/phrases.h" "${GEN}/text/phrases.cpp" ${PHRASE_FILES}
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/text/make_phrases.py" ${FONT_TOOLS} "${CODE_PAGES}" ${PHRASE_FILES}
  COMMENT "Phrase tables")
target_sources(torvex_runtime PRIVATE "${GEN}/text/phrases.cpp" "${GEN}/text/phrases.h")

# ---- Faces (graphics) ----
# Face 0 Latin bold and face 1 Latin regular: DejaVu Sans, cut to the code
# pages, Latin, Greek, Cyrillic and the common punctuation and symbols.
# Face 2 the Unicode face: WenQuanYi Micro Hei (face 0 of its collection), cut
# to the same plus the CJK punctuation, kana, Hangul (compatibility jamo and
# all 11,172 syllables), full-width forms and the common ideographs: all of
# GB 2312 (6,763 simplified), the first level of Big5 (5,401 frequent
# traditional) and all of JIS X 0208 (6,355 kanji), 10,363 ideographs together.
set(FACE_COMMON_KEEP --keep 0020-024F --keep 0370-03FF --keep 0400-04FF --keep 2000-206F --keep 20A0-20CF
    --keep 2100-215F --keep 2190-21FF --keep 2460-24FF --keep 25A0-25FF)
set(FACE_SOURCES
  "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc")
set(FACE_EXTRA_0 "")
set(FACE_EXTRA_1 "")
set(FACE_EXTRA_2 --keep 3000-30FF --keep 3130-318F --keep AC00-D7A3 --keep FF00-FFEF
    --keep-charset gb2312:B0-F7 --keep-charset big5:A4-C6 --keep-charset euc_jp:B0-F4)
set(FACE_FILES "")
foreach(i 0 1 2)
  list(GET FACE_SOURCES ${i} src)
  if(NOT EXISTS "${src}")
    message(FATAL_ERROR "Font ${src} missing: run scripts/deps.sh (fonts-dejavu-core, fonts-wqy-microhei)")
  endif()
  torvex_cached_command(
    OUTPUT "${GEN}/fonts/face${i}.ttf"
    COMMAND ${TORVEX_PYTHON} "${CMAKE_SOURCE_DIR}/tools/fonts/build_face.py" --code-pages "${CODE_PAGES}"
            --in "${src}" --out "${GEN}/fonts/face${i}.ttf" ${FACE_COMMON_KEEP} ${FACE_EXTRA_${i}}
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/fonts/build_face.py" ${FONT_TOOLS} "${CODE_PAGES}" "${src}"
    PACKAGES python3-fonttools
    COMMENT "Face ${i} from ${src}")
  list(APPEND FACE_FILES "${GEN}/fonts/face${i}.ttf")
endforeach()
# The faces are linked in as they are (the assembler's .incbin), not as C arrays.
configure_file("${CMAKE_SOURCE_DIR}/tools/fonts/faces.cpp.in" "${GEN}/fonts/faces.cpp" @ONLY)
set_source_files_properties("${GEN}/fonts/faces.cpp" PROPERTIES OBJECT_DEPENDS "${FACE_FILES}")
target_sources(torvex_graphics PRIVATE "${GEN}/fonts/faces.cpp" "${GEN}/fonts/code_pages.h" ${FACE_FILES})

# ---- Pictures (graphics) ----
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(asset_raster "${CMAKE_SOURCE_DIR}/tools/images/asset_raster.cpp")
target_link_libraries(asset_raster PRIVATE Qt6::Gui Qt6::Svg)
set(IMAGE_MANIFEST "${CMAKE_SOURCE_DIR}/assets/images/images.txt")
file(GLOB IMAGE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/images/*.svg"
     "${CMAKE_SOURCE_DIR}/assets/images/*.png")
torvex_tool_command(asset_raster_command asset_raster)
torvex_cached_command(
  OUTPUT "${GEN}/assets/images.h" "${GEN}/assets/images.cpp"
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          ${TORVEX_PYTHON} "${CMAKE_SOURCE_DIR}/tools/images/make_images.py" "${IMAGE_MANIFEST}"
          "${asset_raster_command}" "${GEN}/assets/work" "${GEN}/assets/images.h" "${GEN}/assets/images.cpp"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/images/make_images.py" "${IMAGE_MANIFEST}" ${IMAGE_FILES}
  TOOLS asset_raster
  PACKAGES libqt6core6 libqt6gui6 libqt6svg6
  COMMENT "Pictures of assets/images")
target_sources(torvex_graphics PRIVATE "${GEN}/assets/images.cpp" "${GEN}/assets/images.h")

# ---- The chart kit's six bitmap fonts (vendorkit) ----
# Glyphs drawn from DejaVu Sans at each font's cell size (needs Debian's PIL).
torvex_cached_command(
  OUTPUT "${GEN}/fonts/kit_fonts.cpp"
  COMMAND ${TORVEX_PYTHON} "${CMAKE_SOURCE_DIR}/tools/fonts/make_kit_fonts.py"
          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" "${GEN}/fonts/kit_fonts.cpp"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/fonts/make_kit_fonts.py" "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  PACKAGES python3-pil libfreetype6
  COMMENT "Kit fonts from DejaVu Sans")
target_sources(torvex_vendorkit PRIVATE "${GEN}/fonts/kit_fonts.cpp")

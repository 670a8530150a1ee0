// Our chart files through the kit's chart reader: the directory, every map's
// layers, features and vectors, one layer step drawn, the languages and
// texts. The input is the file, served through the kit's read hook as the
// chart-file cache serves it: a read beyond the end jumps back out, as a read
// error does in the unit. Every call must end in success, the walk's end or
// an error code, never a read out of bounds or a crash.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ch2_block_reader.h"
#include "fuzz_env.h"
#include "vendorkit/pltr_draw.h"

namespace {

using ch2_block_reader::read_block;
using ch2_block_reader::s_back;
using ch2_block_reader::s_data;
using ch2_block_reader::s_size;

bool result_ok(ERRORCODE code) { return code == VENDOR_OK || code == VENDOR_END || (code & 0xF0000000u) == 0; }

// The fuzz run's state outside the frames a read jumps over.
MAPHEADER2 s_headers[CH2_MAX_MAPS];
MAPCONTEXT2 s_map;
RESOURCECONTEXT2 s_res;
MAPDATA2 s_data2;
COLOR s_pixels[256 * 192];
COLOR s_palette[GR_PALETTE_ENTRIES];
GR_CONTEXT s_gc;
PLTK_WINDOWINFO s_win;

void walk() {
  SINT count = 0;
  ERRORCODE code = ch2_GetMapDirectoryCount(0, &count);
  FUZZ_CHECK(result_ok(code));
  if (code != VENDOR_OK) return;
  FUZZ_CHECK(count >= 1 && count <= CH2_MAX_MAPS);
  MAPDIRECTORY2 dir{0, CH2_MAX_MAPS, s_headers};
  code = ch2_LoadMapDirectory(0, &dir, 0);
  FUZZ_CHECK(result_ok(code));
  if (code != VENDOR_OK) return;
  FUZZ_CHECK(dir.iNumOfMaps == count);
  for (SINT i = 0; i < dir.iNumOfMaps; ++i) {
    ch2_ClearMapHeader(&s_map);
    FUZZ_CHECK(ch2_SetMapHeader(&s_map, &s_headers[i]) == VENDOR_OK);
    // The whole map in a 256 x 192 view.
    SINT zoom = 0;
    while (zoom < 30 && ((S64{256} << zoom) < s_headers[i].slResolutionX || (S64{192} << zoom) < s_headers[i].slResolutionY)) ++zoom;
    code = ch2_CalcMapZoom(&s_map, zoom, 256, 192);
    FUZZ_CHECK(result_ok(code));
    if (code != VENDOR_OK) continue;
    s_map.sMapView.sPointLeftBottom = POINT{0, 0};
    FUZZ_CHECK(ch2_CalcChartView(&s_map) == VENDOR_OK);
    code = ch2_CountLayers(&s_map);
    FUZZ_CHECK(result_ok(code));
    if (code != VENDOR_OK) continue;
    for (SINT first = TRUE;; first = FALSE) {
      code = ch2_GetLayer(&s_map, first);
      FUZZ_CHECK(result_ok(code));
      if (code != VENDOR_OK) break;
      while ((code = ch2_GetFeature(&s_map, 0)) == VENDOR_OK) {
        while ((s_map.sLayer.usLayerCode & 3) != 0 && code == VENDOR_OK &&
               s_map.sLayer.iState != LAYERSTATE_ENDOF_RECORD2) {
          code = ch2_GetVector(&s_map, &s_data2);
          FUZZ_CHECK(s_data2.iNoOfValues >= 2 && s_data2.iNoOfValues <= CH2_MAPDATA_VALUES);
        }
        if (code != VENDOR_OK) break;
      }
      FUZZ_CHECK(result_ok(code));
      if (code != VENDOR_END) break;
    }
    // Drawn: every layer once.
    const POINT centre{128, 96};
    FUZZ_CHECK(pltr_InitWL(&s_win, &s_gc, nullptr, &centre, &centre) == VENDOR_OK);
    ch2_SetAllLayersOn(&s_map);
    code = pltr_DrawLayer(&s_win, &s_map, nullptr, nullptr, TRUE, nullptr);
    for (int n = 0; code == VENDOR_OK && n < CH2_MAX_LAYERS; ++n) code = pltr_DrawLayer(&s_win, &s_map, nullptr, nullptr, FALSE, nullptr);
    FUZZ_CHECK(result_ok(code) && code != VENDOR_OK);
  }
  code = ch2_LoadLanguageDirectory(0, &s_res, nullptr);
  FUZZ_CHECK(result_ok(code));
  if (code != VENDOR_OK) return;
  const char language[3] = {s_res.acCodes[0][0], s_res.acCodes[0][1], 0};
  FUZZ_CHECK(ch2_SetLanguage(&s_res, language) == VENDOR_OK);
  code = ch2_LoadTextResourceTable(&s_res);
  FUZZ_CHECK(result_ok(code));
  if (code != VENDOR_OK) return;
  char text[64];
  for (SINT t = 0; t < s_res.iNoOfTexts; ++t) {
    FUZZ_CHECK(ch2_GetResourceText(t, &s_res, text, sizeof text) == VENDOR_OK);
    FUZZ_CHECK(std::strlen(text) < sizeof text);
  }
}

VENDORKIT_HOOKS s_hooks;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  s_hooks = VENDORKIT_defaultHooks();
  s_hooks.ch2_ReadBlock = read_block;
  VENDORKIT_vSetHooks(&s_hooks);
  for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) s_palette[i] = static_cast<COLOR>(i);
  gr_SetColorPalette(s_palette);
  gr_InitGC(&s_gc, 256, 192, s_pixels);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_data = data;
  s_size = size;
  if (setjmp(s_back) == 0) walk();
  return 0;
}

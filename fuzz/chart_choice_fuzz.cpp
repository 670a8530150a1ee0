// A card chart file as the chart loading reads it: the map directory through
// the kit, each map's best scale from its header as the loading computes it,
// and the chart choice of every view step 8 to 25 (plain and with old eyes)
// at the middle and the corners of every map. The input is the file, served
// through the kit's read hook as the chart-file cache serves it: a read
// beyond the end jumps back out, as a read error does in the unit. A valid
// map whose fMinField is tiny or huge gets a best scale far from every view
// step; the choice must skip it or answer with an error code, never shift
// or overflow.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "chart/t_chart_cards.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic.h"
#include "ch2_block_reader.h"
#include "fuzz_env.h"
#include "runtime/h_database.h"
#include "vendorkit/ch2_chart.h"
#include "vendorkit/vendorkit_hooks.h"

namespace {

using ch2_block_reader::read_block;
using ch2_block_reader::s_back;
using ch2_block_reader::s_data;
using ch2_block_reader::s_size;

bool result_ok(ERRORCODE code) { return code == VENDOR_OK || code == 0x10008108u || (code & 0xF0000000u) == 0; }

// The fuzz run's state outside the frames a read jumps over.
MAPHEADER2 s_headers[CH2_MAX_MAPS];
MAPDIRECTORY2 s_directory;
S32 s_scales[CH2_MAX_MAPS];
MAPCONTEXT2 s_map;

void choose_around(const MAPHEADER2& h) {
  const S64 left = h.slLeftInMercatorMeters, right = h.slRightInMercatorMeters;
  const S64 bottom = h.slBottomInMercatorMeters, top = h.slTopInMercatorMeters;
  const POINT points[] = {
      {static_cast<S32>((left + right) / 2), static_cast<S32>((bottom + top) / 2)},
      {static_cast<S32>(left), static_cast<S32>(bottom)},
      {static_cast<S32>(right), static_cast<S32>(top)},
  };
  for (const POINT& p : points) {
    for (S32 scale = CHART_SCALE_FINEST; scale <= CHART_SCALE_COARSEST; ++scale) {
      for (const BOOLEAN oldEyes : {FALSE, TRUE}) {
        s_map = MAPCONTEXT2{};
        POINT centre = p, rel{};
        S32 suitability = 0;
        BOOLEAN covered = FALSE;
        // No chart file is open in the cache here: the chart's file type
        // reads as unknown, and the choice is asked for that type.
        const ERRORCODE code = T_CHART_eChooseView(CHART_FILETYPE_UNKNOWN, scale, &centre, &s_map, &rel, 24,
                                                   &suitability, &covered, oldEyes);
        FUZZ_CHECK(result_ok(code));
        if (code == VENDOR_OK) {
          FUZZ_CHECK(s_map.sMapZoom.iScaling >= CH2_MIN_ZOOM && s_map.sMapZoom.iScaling <= CH2_MAX_ZOOM);
          FUZZ_CHECK(covered == TRUE || covered == FALSE);
        }
      }
    }
  }
}

void walk() {
  SINT count = 0;
  if (ch2_GetMapDirectoryCount(0, &count) != VENDOR_OK) return;
  s_directory = MAPDIRECTORY2{0, CH2_MAX_MAPS, s_headers};
  if (ch2_LoadMapDirectory(0, &s_directory, 0) != VENDOR_OK) return;
  FUZZ_CHECK(s_directory.iNumOfMaps >= 0 && s_directory.iNumOfMaps <= CH2_MAX_MAPS);
  for (SINT i = 0; i < s_directory.iNumOfMaps; ++i) s_scales[i] = T_CHART_s32BestChartScale(s_headers[i]);
  t_chart::s_MapDirectory[0] = &s_directory;
  t_chart::s_nBestChartScale[0] = s_scales;
  t_chart::s_nNumCharts = 1;
  for (SINT i = 0; i < s_directory.iNumOfMaps; ++i) choose_around(s_headers[i]);
}

VENDORKIT_HOOKS s_hooks;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  U_CHART_GENERIC_vSetChartSourceMode(CSM_NORMAL);
  t_chart::s_nBorderPixelsLeft = 400;
  t_chart::s_nBorderPixelsRight = 400;
  t_chart::s_nBorderPixelsBottom = 240;
  t_chart::s_nBorderPixelsTop = 240;
  s_hooks = VENDORKIT_defaultHooks();
  s_hooks.ch2_ReadBlock = read_block;
  VENDORKIT_vSetHooks(&s_hooks);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_data = data;
  s_size = size;
  if (setjmp(s_back) == 0) walk();
  t_chart::s_nNumCharts = 0;
  t_chart::s_MapDirectory[0] = nullptr;
  t_chart::s_nBestChartScale[0] = nullptr;
  return 0;
}

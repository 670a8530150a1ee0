// Speed of the readout column: five digits boxes drawn on a full page per
// frame, each turning a database item into its texts and drawing bar, value,
// tenths, units and title (compare with the page memcpy of this program).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "unit/t_info.h"
#include "unit/t_info_layers.h"
#include "unit/unit_hooks.h"
#include "../support/services.h"

namespace {

// The service tables, the database with five live items and their units,
// the conversion tables and the text engine, once. No service thread runs.
void start() {
  static const bool started = [] {
    bench_support::start_services();
    const auto put = [](FOURCHARID id, float v, DATA_TYPE type) {
      H_DATABASE_bUpdateEverythingFloat(id, v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
    };
    H_DATABASE_bUpdateValueU32(FOURCC("SUDP"), U_FEET, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SUTE"), U_FAHRENHEIT, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SUSP"), U_KNOTS, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), U_NAUT_MILES_FT, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SFMT"), SMALL_TENTHS, P_NORMAL);
    put(FOURCC("IDEP"), 12.34f, D_DEPTH);
    put(FOURCC("ITMP"), 18.5f, D_TEMPERATURE);
    put(FOURCC("ISPD"), 3.2f, D_SPEED);
    put(FOURCC("IDST"), 2400.0f, D_DISTANCE);
    put(FOURCC("IVLT"), 12.6f, D_VOLTAGE);
    return G_TRUETYPE_bInit() == TRUE;
  }();
  if (!started) std::abort();
}

// The readout column: five boxes 162 wide, 96 high, one above the other.
void BM_ReadoutColumnFrame(benchmark::State& state) {
  start();
  const FOURCHARID items[5] = {FOURCC("IDEP"), FOURCC("ITMP"), FOURCC("ISPD"), FOURCC("IDST"), FOURCC("IVLT")};
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
  for (auto _ : state) {
    G_BMP_vSet(screen, 0x2104);
    for (int i = 0; i < 5; ++i) {
      T_INFO_nDrawDigitsInfoBox(screen, 158, 92, 0, 384 - 96 * i, items[i], T_INFO_pFont(62), T_INFO_pFont(14),
                                T_INFO_pFont(32), DONT_FORCE, IBS_GRAY_ROUNDED_BORDER, INSTRUMENTATION_JUSTIFY_RIGHT,
                                0);
    }
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(screen);
}
BENCHMARK(BM_ReadoutColumnFrame);

// The texts alone: the five items' value and units texts with their widths.
void BM_ReadoutTexts(benchmark::State& state) {
  start();
  const FOURCHARID items[5] = {FOURCC("IDEP"), FOURCC("ITMP"), FOURCC("ISPD"), FOURCC("IDST"), FOURCC("IVLT")};
  char value[T_INFO_VALUE_TEXT_BYTES];
  for (auto _ : state) {
    for (FOURCHARID id : items) {
      const char* units = nullptr;
      benchmark::DoNotOptimize(T_INFO_nInfoStrings(value, &units, nullptr, 0, id, T_INFO_pFont(62), T_INFO_pFont(14),
                                                   T_INFO_pFont(32), SMALL_TENTHS, 0, 40, nullptr, nullptr));
    }
  }
}
BENCHMARK(BM_ReadoutTexts);

// One redraw of the sonar view layer in the System Status view (always the
// readout column): five boxes chosen through their slots, the separators and
// the right edge, and the cursor bar of a sonar cursor pane with its four
// columns and the cursor.
void BM_SonarViewLayerFrame(benchmark::State& state) {
  start();
  const char* slots[5] = {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5"};
  const char* descriptors[5] = {"BDEP", "BTMP", "BSPD", "BDST", "BVLT"};
  const FOURCHARID items[5] = {FOURCC("IDEP"), FOURCC("ITMP"), FOURCC("ISPD"), FOURCC("IDST"), FOURCC("IVLT")};
  const auto id = [](const char* s) { return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]); };
  for (int i = 0; i < 5; ++i) {
    H_DATABASE_bUpdateEverythingU32(id(descriptors[i]), items[i], P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(id(slots[i]), id(descriptors[i]), P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVEW"), 151, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  for (const char* flag : {"ICAC", "ICLV"}) {
    H_DATABASE_bUpdateEverythingU32(id(flag), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICPX"), 400, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICPY"), 200, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICBH"), 45.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICBD"), 300.0f, P_NORMAL, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICDP"), 12.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICCD"), 8.5f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  static UNIT_HOOKS hooks = UNIT_defaultHooks();
  hooks.T_N_HISTORY_bIsMyCursorView = [](LAYER_ID) { return static_cast<BOOLEAN>(TRUE); };
  UNIT_vSetHooks(&hooks);
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = static_cast<LAYER_ID>(151);
  ws.u32User = 0xC0;
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
  for (auto _ : state) {
    G_BMP_vSet(screen, 0x2104);
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(screen, &ws);
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(screen);
  UNIT_vSetHooks(nullptr);
}
BENCHMARK(BM_SonarViewLayerFrame);

}  // namespace

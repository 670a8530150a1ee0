// One refresh with the main menu open over a full-screen layer (the layer
// copied into the page, then the main-menu layer drawn with its tabs, seven
// lines and the slider under the cursor), the menu layer alone, and a memcpy
// of one 768,000-byte page for scale. The view task's refresh limit is
// 100 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "assets/images.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/u_wstring.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"

namespace {

constexpr size_t kPageBytes = 768000;

#define PHRASE(name, text)                                                                \
  const ARRAY_OF_STRING_PTRS name = {                                                     \
      text, text, text, text, text, text, text, text, text, text, text, text, text, text, \
      text, text, text, text, text, text, text, text, text, text, text, text, text}
PHRASE(kSetup, "Setup");
PHRASE(kSonar, "Sonar");
PHRASE(kChart, "Chart");
PHRASE(kNav, "Navigation");
PHRASE(kAlarms, "Alarms");
PHRASE(kBacklight, "Backlight");
PHRASE(kBeeps, "Key Beeps");
PHRASE(kGrid, "Show Grid");
PHRASE(kUnits, "Units");
PHRASE(kLanguage, "Language");
PHRASE(kRestore, "Restore Defaults");
PHRASE(kSimulator, "Simulator");
PHRASE(kLow, "Low");
PHRASE(kHigh, "High");

void nothing() {}

void pump() {
  while (MSGHEADER* m = L_MBOX_Receive(M_MENU)) {
    T_MENU_bHandleRegistration(reinterpret_cast<GENERIC_MESSAGE*>(m));
    H_MEMORY_vDumpMail(m);
  }
}

// The menu task's state with the main menu open on the set-up tab.
void open_main_menu() {
  static bool done = false;
  if (done) return;
  done = true;
  TASK_Init();
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);
  U_WSTRING_vUpdateCurrentLanguage();
  G_TRUETYPE_bInit();
  COLOR_vResetForTests();
  T_MENU_vResetState();
  // No view or keyboard task runs here: the menu's calls to them do nothing.
  static MENU_PEERS peers = T_MENU_defaultPeers();
  peers.vRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID) {};
  peers.vUnRegisterLayer = [](LAYER_ID) {};
  peers.vRegisterKeys = [](U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {};
  peers.vUnregisterKeys = [](U32) {};
  peers.vRegisterCursorKey = [](BOOLEAN) {};
  T_MENU_vSetPeers(&peers);
  H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("CUSR"), M_BASIC, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverything(FOURCC("SBRT"), DB_FLOAT(6.5f), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SBEP"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_MENU_bRegisterTab(&kAlarms, ALARM_TAB_PRIORITY, &Alarm_icon, M_BASIC);
  U_MENU_bRegisterTab(&kSonar, SONAR_TAB_PRIORITY, &SonarTab_icon, M_BASIC);
  U_MENU_bRegisterTab(&kNav, NAV_TAB_PRIORITY, &Navtab_icon, M_BASIC);
  U_MENU_bRegisterTab(&kChart, CHART_TAB_PRIORITY, &ChartTab_icon, M_BASIC);
  U_MENU_bRegisterTab(&kSetup, SETUP_TAB_PRIORITY, &Setup_icon, M_BASIC);
  pump();
  static const MENU_LIMITS limits[] = {{U_NONE, 0.0f, 10.0f, 0.5f}};
  static const MENU_TITLE choices[2] = {&kLow, &kHigh};
  static const U32 values[2] = {0, 1};
  U_MENU_bRegisterMainSliderMenu(&kBacklight, &kSetup, MENU_PRIORITY(100), FOURCC("SBRT"), limits, nullptr, nullptr,
                                 nullptr, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(&kBeeps, &kSetup, MENU_PRIORITY(101), FOURCC("SBEP"), 2, choices, values, M_BASIC);
  U_MENU_bRegisterMainMenuCheckMarkMenu(&kGrid, &kSetup, MENU_PRIORITY(102), FOURCC("SBEP"), M_BASIC);
  U_MENU_bRegisterMainActionMenu(&kUnits, &kSetup, MENU_PRIORITY(103), nothing, FALSE, M_BASIC);
  U_MENU_bRegisterMainActionMenu(&kLanguage, &kSetup, MENU_PRIORITY(104), nothing, FALSE, M_BASIC);
  U_MENU_bRegisterMainActionMenu(&kSimulator, &kSetup, MENU_PRIORITY(105), nothing, FALSE, M_BASIC);
  U_MENU_bRegisterMainActionMenu(&kRestore, &kSetup, MENU_PRIORITY(106), nothing, TRUE, M_BASIC);
  pump();
  g_menu.activeTab = SETUP_TAB_PRIORITY;
  T_MENU_vActivateMainMenu();
  g_menu.bMenuItemActive = TRUE;
  g_menu.activeMenuItemIndex = 0;
  T_MENU_vUpdateActiveMenuList();
}

// The full-screen layer (a prepared picture copied into the page) and the
// main menu over it: what one refresh of the view task does with the menu open.
void BM_RefreshWithMainMenu(benchmark::State& state) {
  open_main_menu();
  BITMAP* layer = G_BUFFERS_pCreateFullScreenBitmap();
  for (S32 y = 0; y < 480; ++y) {
    const COLOR c = COLOR_colorFromRgb(0, static_cast<U32>(40 + y / 6), static_cast<U32>(90 + y / 4));
    for (S32 x = 0; x < 800; ++x) G_PIXEL_vPut(layer, x, y, c);
  }
  BITMAP* page = G_BUFFERS_pCreateFullScreenBitmap();
  for (auto _ : state) {
    std::memcpy(page->pBuffer, layer->pBuffer, kPageBytes);
    T_MENU_vDrawMainMenuLayer(page, nullptr);
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(page);
  G_BUFFERS_vFreeFullScreenBitmap(layer);
}
BENCHMARK(BM_RefreshWithMainMenu)->Unit(benchmark::kMicrosecond);

void BM_MainMenuLayerAlone(benchmark::State& state) {
  open_main_menu();
  BITMAP* page = G_BUFFERS_pCreateFullScreenBitmap();
  for (auto _ : state) {
    T_MENU_vDrawMainMenuLayer(page, nullptr);
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(page);
}
BENCHMARK(BM_MainMenuLayerAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

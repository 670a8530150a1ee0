// The downrigger marks of the 2D sonar view fed by the downrigger control
// profile through the unit's wiring, in one process: a test owner pairs the
// profile with a scripted master, which challenges it, names the labels and
// sends the depths and connections of two downriggers; the view then keeps
// its 69-pixel strip and marks both weights at their depths, and forgets
// them when the link is lost.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "accessory/u_bluetooth_json.h"
#include "accessory/u_zenlith_control_profile.h"
#include "app/wiring.h"
#include "assets/images.h"
#include "board/board_hooks.h"
#include "card/card_hooks.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_icon.h"
#include "navdata/navdata_hooks.h"
#include "nmea/nmea_hooks.h"
#include "runtime/runtime_hooks.h"
#include "sonar/sonar_hooks.h"
#include "sonarview/history_env.h"
#include "sonarview/t_n_history_view.h"
#include "ui/ui_hooks.h"
#include "unit/unit_hooks.h"

namespace {

constexpr COLOR kPage = 0x7BEF;
constexpr COLOR kHistory = 0x4321;
const BD_ADDR_t kMaster = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
const BD_ADDR_t kHead = {0x0A, 0x00, 0x00, 0x00, 0x00, 0x30};

std::deque<ZenlithEvent>& queue() {
  static std::deque<ZenlithEvent> q;
  return q;
}

class DownriggerView : public history_test::HistoryEnv {
 protected:
  void SetUp() override {
    HistoryEnv::SetUp();
    // The unit's wiring gives the three queries; every other table goes back
    // to its defaults and the sonar view's double takes the three.
    WIRING_vInstall();
    const SONARVIEW_HOOKS wired = SONARVIEW_hooks();
    restore_tables();
    hooks.table.controlProfileDeviceId = wired.controlProfileDeviceId;
    hooks.table.controlProfileDeviceConnected = wired.controlProfileDeviceConnected;
    hooks.table.controlProfileMappedItem = wired.controlProfileMappedItem;
    hooks.table.selectPingMode = [] {};
    hooks.install();
    U_BLUETOOTH_JSON_vReset();
    U_ZENLITH_CONTROL_PROFILE_vReset();
    queue().clear();
    page = G_BUFFERS_pCreateBitmap(800, 480, &pageHeader, pageBuffer.data());
    T_N_HISTORY_vResetViewForTests();
  }
  void TearDown() override {
    U_ZENLITH_CONTROL_PROFILE_vReset();
    U_BLUETOOTH_JSON_vReset();
    queue().clear();
    T_N_HISTORY_vResetViewForTests();
    T_N_HISTORY_vResetDromelsForTests();
    HistoryEnv::TearDown();
  }
  static void restore_tables() {
    RUNTIME_vSetHooks(nullptr);
    BOARD_vSetHooks(nullptr);
    UI_vSetHooks(nullptr);
    SONAR_vSetHooks(nullptr);
    UNIT_vSetHooks(nullptr);
    NMEA_vSetHooks(nullptr);
    NAVDATA_vSetHooks(nullptr);
    SONARVIEW_vSetHooks(nullptr);
    CARD_vSetHooks(nullptr);
  }

  // ---- The owner ----
  static void on_event(ZenlithEvent e, ZenlithEventParams) { queue().push_back(e); }
  static void drain() {
    while (!queue().empty()) {
      const ZenlithEvent e = queue().front();
      queue().pop_front();
      U_ZENLITH_CONTROL_PROFILE_vHandleEvent(e, ZenlithNoParams());
    }
  }
  static void event(ZenlithEvent e, ZenlithEventParams p = ZenlithNoParams()) {
    U_ZENLITH_CONTROL_PROFILE_vHandleEvent(e, p);
    drain();
  }
  // The master's text arriving on the link.
  static void master(const std::string& text) {
    ZenlithEventDataParams d{reinterpret_cast<const U8*>(text.data()), static_cast<S32>(text.size())};
    ZenlithEventParams p;
    p.pDataParams = &d;
    event(ZenlithEventData, p);
  }

  // ---- The page ----
  void show_2d() {
    CurrentView = NO_VIEW_PRIORITY;
    vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
    SONAR_WINDOW& w = SonarViewInfo.Window[0];
    G_BMP_vSet(w.ScreenHistory.pBmp, kHistory);
    w.ScreenHistory.u16NextFreeColumn = 0;
    w.u32UpperDigits = 0;
    w.u32LowerDigits = 20;
    w.fUpperDisplayedMetres = 0.0f;
    w.fLowerDisplayedMetres = 20.0f;
    SonarViewInfo.u32DepthLines = 0;
    SonarViewInfo.RTSBeam = BEAM_200KHZ;
    s_fRtsWidthMultiplier = 1.0f;
  }
  void draw() {
    WINDOW_SPECIFICATION window{};
    window.currentLayer = SONAR_VIEW_PRIORITY;
    window.drawWindow = {0, 479, 799, 0};
    T_N_HISTORY_vDrawFullScreenSonar(page, &window);
  }
  COLOR at(S32 x, S32 y) const { return reinterpret_cast<const COLOR*>(page->pBuffer)[(479 - y) * 800 + x]; }
  S32 last_history(S32 y) const {
    S32 b = 0;
    while (b + 1 < 800 && at(b + 1, y) == kHistory) ++b;
    return at(0, y) == kHistory ? b : -1;
  }
  // The icon put at (x, y) on an empty page matches the page where drawn.
  bool icon_at(const ICON* icon, S32 x, S32 y) const {
    BITMAP refHeader{};
    std::vector<U32> ref(800 * 480 / 2);
    BITMAP* r = G_BUFFERS_pCreateBitmap(800, 480, &refHeader, ref.data());
    G_BMP_vSet(r, kPage);
    const POINT p{x, y};
    G_ICON_vPut(r, icon, &p);
    const auto* want = reinterpret_cast<const COLOR*>(r->pBuffer);
    const auto* got = reinterpret_cast<const COLOR*>(page->pBuffer);
    int drawn = 0;
    for (size_t i = 0; i < 800 * 480; ++i) {
      if (want[i] == kPage) continue;
      ++drawn;
      if (got[i] != want[i]) return false;
    }
    return drawn > 50;
  }
  bool page_empty() const {
    const auto* got = reinterpret_cast<const COLOR*>(page->pBuffer);
    for (size_t i = 0; i < 800 * 480; ++i)
      if (got[i] != kPage) return false;
    return true;
  }

  std::vector<U32> pageBuffer = std::vector<U32>(800 * 480 / 2);
  BITMAP pageHeader{};
  BITMAP* page = nullptr;
};

TEST_F(DownriggerView, TwoConnectedDownriggersAreMarkedAtTheirDepthsUntilTheLinkIsLost) {
  history_test::set_u32("SCW0", 1);
  // Before the profile starts: nothing connected.
  DROMEL_DISPLAY d{};
  T_N_HISTORY_vScanDromels(&d, FOURCC("SCW0"), FOURCC("SCH0"));
  EXPECT_EQ(d.u32Number, 0u);

  // The owner starts the profile and pairs with the master.
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nInit(&kHead, "head unit", "HU1", 12, on_event), 0);
  drain();
  U_ZENLITH_CONTROL_PROFILE_vScan();
  drain();
  ZenlithEventScanFoundParams found{kMaster};
  ZenlithEventParams p;
  p.pScanFoundParams = &found;
  event(ZenlithEventScanFound, p);
  U_ZENLITH_CONTROL_PROFILE_vConnect();
  drain();
  event(ZenlithEventConnected);
  // The master's challenge, answered: Authorized; the subscriptions follow
  // (notifyDbItems 1001, notifyDeviceInfo 1002).
  master("{\"apiver\":3,\"id\":7,\"type\":\"command\",\"method\":\"authChallenge\",\"params\":"
         "{\"version\":3,\"authKey\":2,\"deviceId\":\"downrigger1\",\"authData\":99}}");
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetControlState(), ZenlithControlStateAuthorized);
  U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();
  // Labels: downrigger 2 is shown as '1', downrigger 4 as '2'; depths 6.0 m
  // (0x40C00000) and 9.0 m (0x41100000).
  master("{\"apiver\":3,\"id\":1001,\"type\":\"response\",\"method\":\"notifyDbItems\",\"result\":\"ok\","
         "\"params\":{\"dbItemArray\":[{\"deviceId\":\"downriggerAll\",\"fcid\":\"SBL2\",\"value\":49},"
         "{\"deviceId\":\"downriggerAll\",\"fcid\":\"SBL4\",\"value\":50},"
         "{\"deviceId\":\"downrigger2\",\"fcid\":\"RDLC\",\"value\":1086324736},"
         "{\"deviceId\":\"downrigger4\",\"fcid\":\"RDLC\",\"value\":1091567616}]}}");
  master("{\"apiver\":3,\"id\":1002,\"type\":\"notify\",\"method\":\"notifyDeviceInfo\",\"params\":"
         "{\"deviceId\":\"downrigger2\",\"address\":\"10:00:00:00:00:02\",\"name\":\"port\",\"serial\":\"P2\","
         "\"version\":5,\"connected\":true}}"
         "{\"apiver\":3,\"id\":1002,\"type\":\"notify\",\"method\":\"notifyDeviceInfo\",\"params\":"
         "{\"deviceId\":\"downrigger4\",\"address\":\"10:00:00:00:00:04\",\"name\":\"stern\",\"serial\":\"P4\","
         "\"version\":5,\"connected\":true}}");

  T_N_HISTORY_vScanDromels(&d, FOURCC("SCW0"), FOURCC("SCH0"));
  EXPECT_EQ(d.u32Number, 2u);
  EXPECT_TRUE(d.bConnected[0]);
  EXPECT_TRUE(d.bConnected[1]);
  EXPECT_FALSE(d.bConnected[2]);
  EXPECT_FLOAT_EQ(d.fDepth[0], 6.0f);
  EXPECT_FLOAT_EQ(d.fDepth[1], 9.0f);

  // View 21 on a page: the history ends where the 69-wide strip begins.
  show_2d();
  G_BMP_vSet(page, kPage);
  draw();
  EXPECT_EQ(last_history(300), 727);
  // The two marks, right - 33 and right - 66, on the rows of 6 m and 9 m:
  // y = 480 (1 - d / 20) - 11.
  G_BMP_vSet(page, kPage);
  T_N_HISTORY_vResetDromelsForTests();
  vDrawDromelWeight(page, &d, 797, 0.0f, 20.0f);
  EXPECT_TRUE(icon_at(&WSVGA_Dromel_Depth_Indicator_1, 764, 325));
  EXPECT_TRUE(icon_at(&WSVGA_Dromel_Depth_Indicator_2, 731, 253));

  // The link is lost: no downrigger, no mark, the ordinary strip.
  event(ZenlithEventDisconnected);
  T_N_HISTORY_vScanDromels(&d, FOURCC("SCW0"), FOURCC("SCH0"));
  EXPECT_EQ(d.u32Number, 0u);
  G_BMP_vSet(page, kPage);
  vDrawDromelWeight(page, &d, 797, 0.0f, 20.0f);
  EXPECT_TRUE(page_empty());
  show_2d();
  draw();
  EXPECT_NE(last_history(300), 727);
}

}  // namespace

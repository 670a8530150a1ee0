// Busy notices and the snapshot preview; export, delete-all and the format
// question.
#include "board/dd_lcd.h"
#include "board/fb_device.h"
#include "board/h_display.h"
#include "board/sim_fb.h"
#include "nav_env.h"
#include "navdata/t_nav_wpt.h"

namespace nav_test {
namespace {

// Calls the busy, snapshot, export and delete functions as the menu would, and judges them by
// their traces: layers registered (+) or removed (-) by number, the good or bad key click,
// questions waiting in the message box and mail for the card task. Actions that need consent come
// in two steps, one function that only asks and a "Do" function that acts; the tests call the
// second directly in place of a yes.
class NavBusy : public NavTest {};

// Returns the text of the question at the front of the message-box queue, or an empty string if
// the copy writes nothing, since the buffer starts zeroed.
std::string head_statement() {
  char head[256] = {};
  T_MESSAGEBOX_vCopyHeadStatement(head, sizeof head);
  return head;
}

// The notice is a flag plus a layer. T_NAV_vStartBusy and T_NAV_vStopBusy change both,
// T_NAV_vSetBusyNotice only the flag, and the format notice has a layer of its own, 309 instead of
// 319.
TEST_F(NavBusy, BusyNoticeRegistersItsLayerAndWaitsASecond) {
  EXPECT_EQ(drive([] { T_NAV_vStartBusy(); }), 1000u);
  EXPECT_TRUE(T_NAV_bIsBusyNotice());
  EXPECT_EQ(layers(), "+319");
  T_NAV_vStopBusy();
  EXPECT_FALSE(T_NAV_bIsBusyNotice());
  EXPECT_EQ(layers(), "-319");
  T_NAV_vSetBusyNotice(TRUE);
  EXPECT_TRUE(T_NAV_bIsBusyNotice());
  EXPECT_EQ(layers(), "") << "the flag alone";
  EXPECT_EQ(drive([] { T_NAV_vStartFormatBusy(); }), 1000u);
  EXPECT_EQ(layers(), "+309");
}

// The hook lambdas capture nothing, so what they share with the test has to live in statics.
struct Preview {
  static inline BOOLEAN wrongSize = FALSE;
  static inline int requests = 0;
};

// The display's pages that are free: each taken, counted and given back.
int free_display_pages() {
  // The pages have to be held until the display runs out; giving each back at once would hand out
  // the same page forever.
  std::vector<U32*> taken;
  while (U32* page = H_DISPLAY_pu32GetDisplayBuffer()) taken.push_back(page);
  for (U32* page : taken) H_DISPLAY_vFreeDisplayBuffer(page);
  return static_cast<int>(taken.size());
}

// An open preview owns two things: a bitmap header from the memory pool and a page of the display.
// Closing it must return both, so free blocks and free pages are compared with their counts from
// before.
TEST_F(NavBusy, SnapshotPreviewOpensOnlyForARightSizedThumbnail) {
  // The simulated display's pages: the preview's image is one of them.
  const char* headless = std::getenv("TORVEX_HEADLESS");
  // Copied into a string because the setenv below may invalidate the pointer getenv returned.
  // Later that pointer is only compared with null, to choose between restoring and unsetting.
  const std::string savedHeadless = headless != nullptr ? headless : "";
  setenv("TORVEX_HEADLESS", "1", 1);
  FB_DEVICE_vUse(&g_fbDeviceSimulated);
  SIM_FB_vResetForTests();
  DD_LCD_vInit();
  const int pages = free_display_pages();
  ASSERT_GT(pages, 0);
  // The thumbnail is reported as found even when its size is wrong. The refusal therefore has to
  // come from the separate flag, not from the return value.
  hooks_.table.findThumbnail = [](U16, char* name, U32 room, BOOLEAN* wrong) -> BOOLEAN {
    std::snprintf(name, room, "SNAP0001");
    *wrong = Preview::wrongSize;
    return TRUE;
  };
  hooks_.table.requestSnapshotImage = [](const char* name) -> BITMAP* {
    ++Preview::requests;
    if (std::string(name) != "SNAP0001") return nullptr;
    auto* bmp = static_cast<BITMAP*>(H_MEMORY_pvMalloc(sizeof(BITMAP)));
    std::memset(bmp, 0, sizeof *bmp);
    // The image is a page of the display.
    bmp->pBuffer = H_DISPLAY_pu32GetDisplayBuffer();
    return bmp;
  };
  Preview::requests = 0;
  Preview::wrongSize = TRUE;
  T_NAV_vViewSnapshot();
  EXPECT_EQ(Preview::requests, 0) << "a wrong-size thumbnail never asks for the image";
  EXPECT_FALSE(T_NAV_bSnapshotPreviewShown());
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(layers(), "");

  // Taken after the refused attempt and before the preview opens, so it measures just the open and
  // close.
  const S32 before = free_blocks();
  Preview::wrongSize = FALSE;
  T_NAV_vViewSnapshot();
  EXPECT_EQ(Preview::requests, 1);
  EXPECT_TRUE(T_NAV_bSnapshotPreviewShown());
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(layers(), "+315");
  // Every key but EXIT clicks bad and does nothing else.
  for (U32 bit : {KEY_BIT_MENU, KEY_BIT_CURSOR, KEY_BIT_GOTO, KEY_BIT_MARK, KEY_BIT_INFO, KEY_BIT_VIEW}) {
    SCOPED_TRACE(bit);
    MSG_KEY_CHANGE k{};
    k.key = bit;
    T_NAV_vHandleKeys(&k);
    EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD));
    EXPECT_FALSE(took_signal(SEMA_KEYCLICK_GOOD));
    EXPECT_TRUE(T_NAV_bSnapshotPreviewShown());
  }
  EXPECT_TRUE(calls().empty()) << "no key reached the chart";
  MSG_KEY_CHANGE exitKey{};
  exitKey.key = KEY_BIT_EXIT;
  T_NAV_vHandleKeys(&exitKey);
  EXPECT_FALSE(T_NAV_bSnapshotPreviewShown());
  EXPECT_EQ(layers(), "-315");
  EXPECT_EQ(free_blocks(), before) << "the image's header is freed";
  EXPECT_EQ(free_display_pages(), pages) << "the image's page is given back to the display";
  T_NAV_vUnRegisterSnapshotPreviewLayer();
  EXPECT_EQ(layers(), "") << "closing twice does nothing";
  // The simulated device and the environment variable are process-wide and would otherwise leak
  // into later tests.
  FB_DEVICE_vUse(nullptr);
  if (headless != nullptr) {
    setenv("TORVEX_HEADLESS", savedHeadless.c_str(), 1);
  } else {
    unsetenv("TORVEX_HEADLESS");
  }
}

TEST_F(NavBusy, ExportAsksThenSendsToTheCardTask) {
  T_NAV_vExportAllNavData();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  ASSERT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  EXPECT_EQ(head_statement(),
            "Save tracks, waypoints and routes to MMC/SD, overwriting ALL tracks, waypoints and routes on the MMC/SD "
            "card.");
  T_NAV_vDoExportAllNavData();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u) << "the question is removed";
  std::vector<Posted> sent = drain(M_MMC);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].cmd, CMD_ID_EXPORT_NAV_DATA);
  EXPECT_EQ(sent[0].priority, 3u);
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  // The selected export is posted straight away, with its own command.
  T_NAV_vExportSelectNavData();
  sent = drain(M_MMC);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].cmd, CMD_ID_EXPORT_SELECTED_NAV_DATA);
}

// With no mailbox to be found, the request must vanish without leaving an allocated message
// behind, hence the block count. The key still clicks good.
TEST_F(NavBusy, ExportWithoutTheCardTaskIsDropped) {
  H_DATABASE_vInit();  // no "TMMC"
  language_env::set_language(LANGUAGE_ENGLISH);
  const S32 before = free_blocks();
  T_NAV_vDoExportAllNavData();
  EXPECT_TRUE(drain(M_MMC).empty());
  EXPECT_EQ(free_blocks(), before);
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
}

// The counters are set to 9 so that a reset is visible. They are reset before the refusal, SWID to
// 0 and the other three to 1, and no question is queued.
TEST_F(NavBusy, DeleteAllWhileNavigatingIsRefusedButResetsTheCounters) {
  set_s32("SGID", 9);
  set_s32("SWCN", 9);
  set_s32("SRCN", 9);
  set_s32("SWID", 9);
  set_u32("INIP", 1);
  T_NAV_vDeleteAllNavData();
  EXPECT_EQ(get_s32("SGID"), 1);
  EXPECT_EQ(get_s32("SWCN"), 1);
  EXPECT_EQ(get_s32("SRCN"), 1);
  EXPECT_EQ(get_s32("SWID"), 0);
  const std::vector<Alarm> a = alarms();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].text,
            "Some navigation data is being used for navigation and cannot be deleted.  Delete all has been canceled.");
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
}

TEST_F(NavBusy, DeleteAllAsksThenDeletesUnderTheBusyNotice) {
  start();
  set_u32("INIP", 0);
  WAYPOINT w{};
  WAYPOINT_vSetStatus(w, NAV_SLOT_WAYPOINT);
  // Six bytes: the five characters and the terminator.
  std::memcpy(w.sName, "WP001", 6);
  const U16 index = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  ASSERT_LT(index, NAV_WAYPOINT_SLOTS);
  T_NAV_vDeleteAllNavData();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  ASSERT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  EXPECT_EQ(head_statement(), "Delete All Saved Tracks and Waypoints");
  // Drops the registrations made so far, so the later check sees only those of the delete itself.
  layers();
  set_s32("SWID", 9);
  EXPECT_EQ(drive([] { T_NAV_vDoDeleteAllNavData(); }), 1000u);
  EXPECT_EQ(get_s32("SWID"), 0);
  // The notice opens and closes within the one call, and its flag is down again when the call
  // returns.
  EXPECT_EQ(layers(), "+319-319");
  EXPECT_FALSE(T_NAV_bIsBusyNotice());
  EXPECT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[index]), NAV_SLOT_FREE);
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
}

// No answer is given, so the test covers the question alone and no format is run.
TEST_F(NavBusy, FormatAsksFirst) {
  T_NAV_vWipeNav();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  ASSERT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  EXPECT_EQ(head_statement(), "Continue Format Nav Directories");
}

}  // namespace
}  // namespace nav_test

// The ui area's hooks and the menu calls of the view task under concurrency:
// nothing the view task reads is written field by field while it reads, so a
// ThreadSanitizer build reports nothing here, and every read is coherent.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/lsvc_gen.h"
#include "support/hook_double.h"
#include "text/phrases.h"
#include "ui/t_view.h"
#include "ui/u_menu_msg.h"
#include "ui/u_menu_view.h"
#include "ui/ui_hooks.h"
#include "ui_env.h"

namespace {

void draw_nothing(BITMAP*, WINDOW_SPECIFICATION*) {}

BOOLEAN insert_pane(LAYER_ID layer, SPLIT_WINDOW_TYPE pane) {
  MSG_REGISTER_LAYER msg{};
  msg.layer = layer;
  msg.where_used = USED_BY_NONE;
  msg.pDrawFunction = draw_nothing;
  msg.bDisplay = TRUE;
  msg.eLocation = pane;
  msg.fcidSplitControl = FOURCC("SSPL");
  return T_VIEW_bInsertLayer(&msg);
}

// Two complete tables that answer differently in every entry the test reads.
U32 origin_a() { return 160; }
U32 origin_b() { return 0; }
BOOLEAN instrument_a(LAYER_ID) { return TRUE; }
BOOLEAN instrument_b(LAYER_ID) { return FALSE; }
U32 percent_a() { return 42; }
U32 percent_b() { return 7; }

class HooksRace : public ui_test::UiTest {
 protected:
  void TearDown() override {
    while (MSGHEADER* m = ui_test::take(M_MENU)) H_MEMORY_vDumpMail(m);
    UiTest::TearDown();
  }
};

// The menu task starts (where it once wrote the view task's hook entries)
// while the view task registers a split view, whose express-menu lines go to
// the menu task, and asks which express menu is shown.
TEST_F(HooksRace, MenuTaskStartAgainstTheViewTaskMenuCalls) {
  constexpr int kRounds = 200;
  std::atomic<bool> go{false};
  std::vector<U32> shownViews;
  std::thread view([&] {
    while (!go.load()) std::this_thread::yield();
    EXPECT_EQ(TRUE, insert_pane(SONAR_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
    EXPECT_EQ(TRUE, insert_pane(SONAR_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
    for (int i = 0; i < kRounds; ++i) {
      shownViews.push_back(U_MENU_u32GetHotMenuView());
      U_MENU_bRegisterActivePaneSelector(SONAR_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, FALSE);
      EXPECT_EQ(0u, UI_hooks().T_INFO_u32XOrigin());
    }
  });
  std::thread menu([&] {
    while (!go.load()) std::this_thread::yield();
    ui_test::run_menu_task_start();
  });
  go.store(true);
  view.join();
  menu.join();

  // No express menu was open at any time.
  ASSERT_EQ(shownViews.size(), static_cast<size_t>(kRounds));
  for (U32 v : shownViews) EXPECT_EQ(v, 0u);
  // Every selector that reached the menu task (those sent once its mailbox
  // was published) is whole.
  int selectors = 0;
  while (MSGHEADER* m = ui_test::take(M_MENU)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* item = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(m);
      if (item->descriptor.pMenuName == &UI_Active_Pane) {
        ++selectors;
        EXPECT_EQ(item->view, SONAR_VIEW_PRIORITY);
        EXPECT_EQ(item->descriptor.control, M_SELECTION_BOX);
        EXPECT_EQ(item->descriptor.parameters.selector.FourCharId, FOURCC("CVAS"));
        EXPECT_EQ(item->descriptor.parameters.selector.numberSelections, 2u);
      }
    }
    H_MEMORY_vDumpMail(m);
  }
  U32 published = 0;
  ASSERT_EQ(TRUE, H_DATABASE_bFetchU32(FOURCC("TMNU"), &published, nullptr, nullptr));
  EXPECT_EQ(published, static_cast<U32>(M_MENU));
  EXPECT_LE(selectors, kRounds + 2);
}

// A table is installed while the view task reads: each read sees one whole
// table, never entries of both.
TEST_F(HooksRace, InstallingATableWhileTheViewTaskReadsIt) {
  static UI_HOOKS a = UI_defaultHooks();
  static UI_HOOKS b = UI_defaultHooks();
  a.T_INFO_u32XOrigin = origin_a;
  a.T_NAV_bIsMyInstrumentView = instrument_a;
  a.U_CHART_GENERIC_u32GetUpdateMapdataPercent = percent_a;
  b.T_INFO_u32XOrigin = origin_b;
  b.T_NAV_bIsMyInstrumentView = instrument_b;
  b.U_CHART_GENERIC_u32GetUpdateMapdataPercent = percent_b;
  UI_vSetHooks(&a);

  // The installs go on until the reader has read this many times; they
  // start once it reads.
  constexpr int kReads = 5000;
  std::atomic<bool> done{false};
  std::atomic<int> seenA{0};
  std::atomic<int> seenB{0};
  std::atomic<int> mixed{0};
  std::thread reader([&] {
    while (!done.load()) {
      const UI_HOOKS& h = UI_hooks();
      const U32 origin = h.T_INFO_u32XOrigin();
      const BOOLEAN instrument = h.T_NAV_bIsMyInstrumentView(SONAR_VIEW_PRIORITY);
      const U32 percent = h.U_CHART_GENERIC_u32GetUpdateMapdataPercent();
      if (origin == 160 && instrument == TRUE && percent == 42) {
        ++seenA;
      } else if (origin == 0 && instrument == FALSE && percent == 7) {
        ++seenB;
      } else {
        ++mixed;
      }
    }
  });
  while (seenA.load() + seenB.load() + mixed.load() == 0) std::this_thread::yield();
  for (int i = 0; seenA.load() + seenB.load() + mixed.load() < kReads; ++i) UI_vSetHooks((i & 1) != 0 ? &a : &b);
  done.store(true);
  reader.join();

  EXPECT_EQ(mixed.load(), 0);
  EXPECT_GE(seenA.load() + seenB.load(), kReads);
  // Null puts the defaults back.
  UI_vSetHooks(nullptr);
  EXPECT_EQ(UI_hooks().T_INFO_u32XOrigin, UI_defaultHooks().T_INFO_u32XOrigin);
  EXPECT_EQ(UI_hooks().T_INFO_u32XOrigin(), 0u);
  EXPECT_EQ(UI_hooks().U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 0u);
}

}  // namespace

// The view task: the layer list and its panes, composition into a display
// page, pane geometry and the divider, refresh scheduling on the virtual
// clock, cancellation of a running refresh, the frozen display, and the
// change notices it follows.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "support/hook_double.h"
#include "support/svc_fixture.h"
#include "ui/t_view.h"
#include "ui/t_view_state.h"
#include "ui/ui_hooks.h"
#include "ui_env.h"

namespace {

using ui_test::shown;

struct Call {
  LAYER_ID layer;
  SPLIT_WINDOW_TYPE pane;
  WINDOW_LOCATION rect;
  U32 user;
  BOOLEAN expedited;
};
std::mutex s_callsMutex;
std::vector<Call> s_calls;  // guarded by s_callsMutex

// Records the call and fills the pane with the colour in the user word.
void fill_pane(BITMAP* page, WINDOW_SPECIFICATION* window) {
  {
    std::lock_guard<std::mutex> lock(s_callsMutex);
    s_calls.push_back(
        Call{window->currentLayer, window->drawWindowType, window->drawWindow, window->u32User, window->bExpedited});
  }
  const WINDOW_LOCATION& w = window->drawWindow;
  const POINT at{w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilled(page, static_cast<COLOR>(window->u32User), &at,
                    static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                    static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}

// An overlay's 10 x 10 box sits at (box_x(colour), 10).
S32 box_x(U32 colour) { return 100 + static_cast<S32>(colour % 7) * 20; }

// An overlay: a small box in the user word's colour.
void small_box(BITMAP* page, WINDOW_SPECIFICATION* window) {
  {
    std::lock_guard<std::mutex> lock(s_callsMutex);
    s_calls.push_back(
        Call{window->currentLayer, window->drawWindowType, window->drawWindow, window->u32User, window->bExpedited});
  }
  const POINT at{box_x(window->u32User), 10};
  G_BOX_vDrawFilled(page, static_cast<COLOR>(window->u32User), &at, 10, 10);
}

BOOLEAN reg(LAYER_ID layer, LAYER_ID where, U32 user, DRAW_FUNCTION* fn = fill_pane,
            SPLIT_WINDOW_TYPE pane = SPLIT_FULL_WINDOW, FOURCHARID split = 0, BOOLEAN horizontal = FALSE,
            FOURCHARID display = 0) {
  MSG_REGISTER_LAYER msg{};
  msg.layer = layer;
  msg.where_used = where;
  msg.pDrawFunction = fn;
  msg.fcidDisplayFlag = display;
  msg.bDisplay = TRUE;
  msg.user = user;
  msg.eLocation = pane;
  msg.fcidSplitControl = split;
  msg.bHorizontalSplit = horizontal;
  return T_VIEW_bInsertLayer(&msg);
}

std::vector<Call> calls() {
  std::lock_guard<std::mutex> lock(s_callsMutex);
  return s_calls;
}
void clear_calls() {
  std::lock_guard<std::mutex> lock(s_callsMutex);
  s_calls.clear();
}

std::vector<LAYER_ID> list_ids() {
  std::vector<LAYER_ID> ids;
  for (const LAYER_ITEM* m = T_VIEW_pHead(); m != nullptr; m = m->next) ids.push_back(m->layer);
  return ids;
}

constexpr COLOR kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF, kYellow = 0xFFE0;

class ViewTask : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    clear_calls();
    T_VIEW_vInit();
    ui_test::drain_commands(M_VIEW);
  }
  // Shows `layer` and serves the expedited refresh it asks for.
  void show(LAYER_ID layer) {
    T_VIEW_vSetBackgroundLayer(layer);
    ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
    ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);  // the echo of the own write of "CVEW"
  }
};

TEST_F(ViewTask, StartPublishesTheMailboxAndCreatesItsItems) {
  U32 mbox = 0;
  ASSERT_EQ(TRUE, H_DATABASE_bFetchU32(FOURCC("TVUE"), &mbox, nullptr, nullptr));
  EXPECT_EQ(static_cast<U32>(M_VIEW), mbox);
  EXPECT_EQ(NO_VIEW_PRIORITY, U_VIEW_eCurrentView());
  EXPECT_EQ(SPLIT_RIGHT_WINDOW, U_VIEW_eCurrentSplit());
}

TEST_F(ViewTask, RightPaneBeforeLeftIsDrawnInChainOrder) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("SSPL"), 50, P_NORMAL, D_PERCENT, nullptr, DB_NEVER_EXPIRES);
  ASSERT_EQ(TRUE, reg(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, kRed, fill_pane, SPLIT_RIGHT_WINDOW, FOURCC("SSPL")));
  ASSERT_EQ(TRUE, reg(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, kGreen, fill_pane, SPLIT_LEFT_WINDOW, FOURCC("SSPL")));
  // The right pane is the list member, the left one hangs from it.
  const LAYER_ITEM* member = T_VIEW_pHead();
  ASSERT_NE(nullptr, member);
  EXPECT_EQ(SPLIT_RIGHT_WINDOW, member->eSplit);
  ASSERT_NE(nullptr, member->pSplit);
  EXPECT_EQ(SPLIT_LEFT_WINDOW, member->pSplit->eSplit);
  EXPECT_EQ(50, member->pSplit->s32SplitPercentage);

  // Refused, list unchanged: the same location again, a full window, another split item.
  EXPECT_EQ(FALSE,
            reg(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, kBlue, fill_pane, SPLIT_RIGHT_WINDOW, FOURCC("SSPL")));
  EXPECT_EQ(FALSE, reg(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, kBlue, fill_pane, SPLIT_FULL_WINDOW, 0));
  EXPECT_EQ(FALSE,
            reg(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, kBlue, fill_pane, SPLIT_QUICK_WINDOW, FOURCC("SOTH")));
  EXPECT_EQ(nullptr, member->pSplit->pSplit);

  show(CHART_PLUS_2D_VIEW_PRIORITY);
  const auto c = calls();
  ASSERT_EQ(2u, c.size());
  EXPECT_EQ(SPLIT_RIGHT_WINDOW, c[0].pane);
  EXPECT_EQ(SPLIT_LEFT_WINDOW, c[1].pane);
  EXPECT_EQ(kRed, shown(600, 200));
  EXPECT_EQ(kGreen, shown(200, 200));
}

TEST_F(ViewTask, VerticalSplitAtFiftyPercentAndItsDivider) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("SSPL"), 50, P_NORMAL, D_PERCENT, nullptr, DB_NEVER_EXPIRES);
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kRed, fill_pane, SPLIT_LEFT_WINDOW, FOURCC("SSPL"));
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kBlue, fill_pane, SPLIT_RIGHT_WINDOW, FOURCC("SSPL"));
  show(SONAR_VIEW_PRIORITY);
  const auto c = calls();
  ASSERT_EQ(2u, c.size());
  EXPECT_EQ(0, c[0].rect.s32ClipLeft);
  EXPECT_EQ(397, c[0].rect.s32ClipRight);
  EXPECT_EQ(403, c[1].rect.s32ClipLeft);
  EXPECT_EQ(799, c[1].rect.s32ClipRight);
  EXPECT_EQ(0, c[1].rect.s32ClipBottom);
  EXPECT_EQ(479, c[1].rect.s32ClipTop);
  const U32 entries[5] = {128, 131, 131, 131, 128};
  for (S32 k = 0; k < 5; ++k) {
    for (S32 y : {0, 240, 479}) EXPECT_EQ(gCOLOR_pcolColorTable[entries[k]], shown(398 + k, y)) << 398 + k;
  }
  EXPECT_EQ(kRed, shown(397, 100));
  EXPECT_EQ(kBlue, shown(403, 100));
  // The marker of the active (right) pane: 14 right of its left edge, its
  // bottom 66 below the pane's top.
  const S32 markerX = 403 + 14, markerY = 479 - 66;
  EXPECT_NE(kBlue, shown(markerX + 8, markerY + 16));
  EXPECT_EQ(kBlue, shown(markerX - 2, markerY + 16));
  EXPECT_EQ(kBlue, shown(markerX + 8, markerY - 2));
  // The helpers for renderers use the same position.
  EXPECT_EQ(398, T_VIEW_s32SplitViewLeftWidth(800, 50));
  EXPECT_EQ(397, T_VIEW_s32SplitViewRightWidth(800, 50));
  EXPECT_EQ(403, T_VIEW_s32SplitViewClipLeft(800, 50, SPLIT_RIGHT_WINDOW));
  EXPECT_EQ(0, T_VIEW_s32SplitViewClipLeft(800, 50, SPLIT_LEFT_WINDOW));
  EXPECT_EQ(397, T_VIEW_s32SplitViewClipRight(800, 50, SPLIT_LEFT_WINDOW));
  EXPECT_EQ(799, T_VIEW_s32SplitViewClipRight(800, 50, SPLIT_RIGHT_WINDOW));
}

TEST_F(ViewTask, DataBoxesOnMoveTheSplitRightOfTheReadouts) {
  test_support::ui_hooks().table.T_INFO_u32XOrigin = [] { return 160u; };
  // Off: the split counts from the left edge.
  EXPECT_EQ(403, T_VIEW_s32SplitViewClipLeft(800, 50, SPLIT_RIGHT_WINDOW));
  H_DATABASE_bUpdateEverythingU32(FOURCC("SDBO"), DATA_BOXES_ON, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  // On: s = 160 + 50 x (800 - 160) / 100 = 480.
  EXPECT_EQ(483, T_VIEW_s32SplitViewClipLeft(800, 50, SPLIT_RIGHT_WINDOW));
  EXPECT_EQ(160, T_VIEW_s32SplitViewClipLeft(800, 50, SPLIT_LEFT_WINDOW));
  EXPECT_EQ(477, T_VIEW_s32SplitViewClipRight(800, 50, SPLIT_LEFT_WINDOW));
  EXPECT_EQ(478, T_VIEW_s32SplitViewLeftWidth(800, 50));
  EXPECT_EQ(317, T_VIEW_s32SplitViewRightWidth(800, 50));
}

TEST_F(ViewTask, HorizontalSplitFollowsItsPositionItem) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("SHSP"), 50, P_NORMAL, D_PERCENT, nullptr, DB_NEVER_EXPIRES);
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kRed, fill_pane, SPLIT_LEFT_WINDOW, FOURCC("SHSP"), TRUE);
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kBlue, fill_pane, SPLIT_RIGHT_WINDOW, FOURCC("SHSP"), TRUE);
  show(SONAR_VIEW_PRIORITY);
  auto c = calls();
  ASSERT_EQ(2u, c.size());
  EXPECT_EQ(243, c[0].rect.s32ClipBottom);  // upper pane
  EXPECT_EQ(479, c[0].rect.s32ClipTop);
  EXPECT_EQ(237, c[1].rect.s32ClipTop);  // lower pane
  EXPECT_EQ(gCOLOR_pcolColorTable[128], shown(400, 238));
  EXPECT_EQ(gCOLOR_pcolColorTable[131], shown(400, 240));
  EXPECT_EQ(gCOLOR_pcolColorTable[128], shown(400, 242));

  // A new position arrives as a change notice: t = 480 * (100 - 20) / 100 = 384.
  H_DATABASE_bUpdateValueS32(FOURCC("SHSP"), 20, P_NORMAL);
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  clear_calls();
  svc_clock::advance_ms(200);
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  c = calls();
  ASSERT_EQ(2u, c.size());
  EXPECT_EQ(387, c[0].rect.s32ClipBottom);
  EXPECT_EQ(381, c[1].rect.s32ClipTop);
}

TEST_F(ViewTask, OverlaysFollowTheirViewInIdOrder) {
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kRed);
  reg(CHART_VIEW_PRIORITY, USED_BY_NONE, kBlue);
  reg(ALARM_LAYER, USED_BY_ALL, kWhite, small_box);
  reg(INFO_SONAR_VIEW_LAYER, SONAR_VIEW_PRIORITY, kGreen, small_box);
  reg(INFO_CHART_LAYER, CHART_VIEW_PRIORITY, kYellow, small_box);
  // An overlay whose id is below its view's comes before it and is never drawn.
  reg(STARTUP_V360_UPDATE, SONAR_VIEW_PRIORITY, kYellow, small_box);
  EXPECT_EQ((std::vector<LAYER_ID>{STARTUP_V360_UPDATE, SONAR_VIEW_PRIORITY, CHART_VIEW_PRIORITY, INFO_SONAR_VIEW_LAYER,
                                   INFO_CHART_LAYER, ALARM_LAYER}),
            list_ids());
  show(SONAR_VIEW_PRIORITY);
  std::vector<U32> users;
  for (const Call& c : calls()) users.push_back(c.user);
  EXPECT_EQ((std::vector<U32>{kRed, kGreen, kWhite}), users);
  for (const Call& c : calls()) EXPECT_EQ(SONAR_VIEW_PRIORITY, c.layer);
}

TEST_F(ViewTask, TenUpdatesWithinFiftyMillisecondsGiveOneRefreshAHundredLater) {
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kRed);
  show(SONAR_VIEW_PRIORITY);
  T_VIEW_s32RefreshesSinceLastRequest();  // count from here
  const U64 start = svc_clock::mono_ms();
  for (int i = 0; i < 10; ++i) {
    ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
    svc_clock::advance_ms(5);
  }
  EXPECT_EQ(0, T_VIEW_s32RefreshesSinceLastRequest());
  svc_clock::advance_ms(40);  // 90 ms after the refresh: not yet
  test_support::settle();
  EXPECT_FALSE(ui_test::signalled(SEMA_TIMER_VIEW_UPDATE));
  svc_clock::advance_ms(10);
  ASSERT_TRUE(ui_test::take_signal(SEMA_TIMER_VIEW_UPDATE));
  EXPECT_EQ(100u, svc_clock::mono_ms() - start);
  ui_test::serve(T_VIEW_vHandle, SEMA_TIMER_VIEW_UPDATE);
  EXPECT_EQ(1, T_VIEW_s32RefreshesSinceLastRequest());
  // A request 100 ms or more after the last refresh is served at once.
  svc_clock::advance_ms(150);
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(1, T_VIEW_s32RefreshesSinceLastRequest());
}

std::atomic<bool> s_renderStarted{false};
std::atomic<bool> s_renderGaveUp{false};

// A long renderer: works until the view task cancels the refresh.
void long_render(BITMAP* page, WINDOW_SPECIFICATION* window) {
  fill_pane(page, window);
  s_renderStarted.store(true);
  for (int i = 0; i < 5000 && T_VIEW_bViewUpdateCancelled() == FALSE; ++i) test_support::settle(1);
  s_renderGaveUp.store(T_VIEW_bViewUpdateCancelled() == TRUE);
}

TEST_F(ViewTask, ViewChangeDuringALongRenderDiscardsThatPage) {
  // A repeated run starts from a render not yet begun.
  s_renderStarted.store(false);
  s_renderGaveUp.store(false);
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kGreen);
  reg(CHART_VIEW_PRIORITY, USED_BY_NONE, kRed, long_render);
  show(SONAR_VIEW_PRIORITY);
  ASSERT_EQ(kGreen, shown(10, 10));
  svc_clock::advance_ms(200);
  // The chart view is drawn by the view task (here a thread of the test)...
  T_VIEWKEY_vSetBackgroundLayer(CHART_VIEW_PRIORITY);
  const U32 pansBefore = ui_test::pans();
  std::thread viewTask([] { T_VIEW_vHandle(SEMA_VIEW_UPDATE); });  // cancelled: shows nothing
  ASSERT_TRUE(test_support::eventually([] { return s_renderStarted.load(); }));
  // ...while another task changes the view.
  T_VIEW_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
  viewTask.join();
  EXPECT_TRUE(s_renderGaveUp.load());
  EXPECT_EQ(pansBefore, ui_test::pans());  // not shown
  EXPECT_EQ(kGreen, shown(10, 10));
  // The new view comes with the next (expedited) refresh.
  clear_calls();
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  ASSERT_EQ(1u, calls().size());
  EXPECT_EQ(SONAR_VIEW_PRIORITY, calls()[0].layer);
  EXPECT_EQ(TRUE, calls()[0].expedited);
  EXPECT_EQ(pansBefore + 1, ui_test::pans());
  EXPECT_EQ(kGreen, shown(10, 10));
}

// Another task changes the view while the view task is already starting the
// refresh that change asked for: that refresh draws the new view and shows
// it; the change cancels only a refresh that was running before it. The view
// task starts the moment the request is made; the changing task, when the
// test catches it at the database (its cursor-key claim for the capture
// review), is held there until that refresh has begun. The window is narrow,
// so it is tried forty times.
TEST_F(ViewTask, TheRefreshAViewChangeAsksForIsShownEvenWhenItStartsAtOnce) {
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kGreen);
  reg(CAPTURE_REVIEW_VIEW_PRIORITY, USED_BY_NONE, kBlue);
  using t_view::s_eExpeditedViewUpdateState;
  using test_support::spin_until;
  for (int round = 0; round < 40; ++round) {
    show(SONAR_VIEW_PRIORITY);
    ASSERT_EQ(kGreen, shown(10, 10)) << round;
    ASSERT_EQ(t_view::EXPEDITE_IDLE, s_eExpeditedViewUpdateState.load());
    const U32 pansBefore = ui_test::pans();
    std::atomic<bool> changed{false};
    std::thread viewTask([] {
      ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE,
                     [] { return s_eExpeditedViewUpdateState.load() == t_view::EXPEDITE_REQUESTED; });
    });
    test_support::settle(5);  // the view task waiting
    std::thread changer([&] {
      T_VIEW_vSetBackgroundLayer(CAPTURE_REVIEW_VIEW_PRIORITY);
      changed.store(true);
    });
    spin_until([&] { return changed.load() || T_VIEW_eCurrentLayer() == CAPTURE_REVIEW_VIEW_PRIORITY; });
    if (!changed.load()) {
      MutexGuard database(RES_DATABASE);
      spin_until([] { return T_VIEW_bViewUpdateCancelled() == FALSE; });
    }
    changer.join();
    viewTask.join();
    EXPECT_EQ(pansBefore + 1, ui_test::pans()) << "the new view's refresh shown, round " << round;
    EXPECT_EQ(kBlue, shown(10, 10)) << round;
    ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);  // the echo of the own write of "CVEW"
  }
}

TEST_F(ViewTask, FrozenDisplayStillShowsTheAlarmWithinHalfASecond) {
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kGreen);
  reg(CHART_VIEW_PRIORITY, USED_BY_NONE, kBlue);
  show(SONAR_VIEW_PRIORITY);
  T_VIEW_vToggleDisplayUpdateFreeze();
  // A new alarm and a view change while the screenshot is saved.
  reg(ALARM_LAYER, USED_BY_ALL, kRed, small_box);
  T_VIEW_vSetBackgroundLayer(CHART_VIEW_PRIORITY);
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);  // ignored while frozen
  EXPECT_EQ(kGreen, shown(300, 300));
  svc_clock::advance_ms(T_VIEW_FROZEN_REFRESH_MS);
  ASSERT_TRUE(ui_test::take_signal(SEMA_TIMER_VIEW_UPDATE));
  ui_test::serve(T_VIEW_vHandle, SEMA_TIMER_VIEW_UPDATE);
  EXPECT_EQ(kRed, shown(box_x(kRed) + 5, 15));  // the alarm over the frozen picture
  EXPECT_EQ(kGreen, shown(300, 300));           // the view change is not shown yet
  // The release ends the freeze; the next request draws normally.
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_RELEASE_BITMAP);
  svc_clock::advance_ms(600);
  test_support::settle();
  EXPECT_FALSE(ui_test::signalled(SEMA_TIMER_VIEW_UPDATE));
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(kBlue, shown(300, 300));
  EXPECT_EQ(kRed, shown(box_x(kRed) + 5, 15));
}

TEST_F(ViewTask, WithoutViewsOneRequestShowsTheBlankPageOnce) {
  reg(ALARM_LAYER, USED_BY_ALL, kRed, small_box);
  const U32 pansBefore = ui_test::pans();
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(pansBefore + 1, ui_test::pans());
  EXPECT_EQ(gCOLOR_pcolColorTable[T_VIEW_NO_VIEW_COLOR], shown(400, 300));
  EXPECT_EQ(kRed, shown(box_x(kRed) + 5, 15));  // overlays for every view still drawn
  // No further refresh is asked for: the page is not cancelled in a loop.
  EXPECT_FALSE(ui_test::signalled(SEMA_VIEW_UPDATE));
  EXPECT_EQ(NO_VIEW_PRIORITY, T_VIEW_eCurrentLayer());
}

TEST_F(ViewTask, HiddenCurrentViewMovesToTheNextVisibleOne) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SV21"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kGreen, fill_pane, SPLIT_FULL_WINDOW, 0, FALSE, FOURCC("SV21"));
  reg(CHART_VIEW_PRIORITY, USED_BY_NONE, kBlue);
  show(SONAR_VIEW_PRIORITY);
  EXPECT_EQ(kGreen, shown(300, 300));
  // Hidden through its item: the notice changes the flag, nothing is redrawn yet.
  H_DATABASE_bUpdateValueBoolean(FOURCC("SV21"), FALSE, P_NORMAL);
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  EXPECT_EQ(FALSE, T_VIEW_pHead()->bCurrentDisplayMode);
  svc_clock::advance_ms(200);
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);  // finds the view hidden, moves on, discards
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);  // the expedited refresh of the next view
  EXPECT_EQ(kBlue, shown(300, 300));
  S32 view = 0;
  H_DATABASE_bFetchS32(FOURCC("CVEW"), &view, nullptr, nullptr);
  EXPECT_EQ(CHART_VIEW_PRIORITY, view);
}

// While the unit starts, a view not registered (the defaults restored under
// the splash) gives way to the start-up screen. Once it runs, the saved view
// is restored before its owner registers it while the start-up screen is
// still in the list: a refresh in between keeps the restored view and waits,
// going neither back to the start-up screen nor on to the capture review,
// and moves on once a view it may show registers.
TEST_F(ViewTask, ARestoredViewNotYetRegisteredIsWaitedForOnceTheUnitRuns) {
  const auto current = [] {
    S32 view = 0;
    H_DATABASE_bFetchS32(FOURCC("CVEW"), &view, nullptr, nullptr);
    return view;
  };
  const auto set_state = [](U32 state) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), state, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  reg(STARTUP_SPLASH_VIEW_PRIORITY, USED_BY_NONE, kRed);
  reg(CAPTURE_REVIEW_VIEW_PRIORITY, USED_BY_NONE, kYellow);
  set_state(STATE_STARTUP);
  show(STARTUP_SPLASH_VIEW_PRIORITY);
  ASSERT_EQ(kRed, shown(300, 300));
  show(CHART_PLUS_2D_VIEW_PRIORITY);
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);  // the expedited refresh of the splash
  EXPECT_EQ(STARTUP_SPLASH_VIEW_PRIORITY, current()) << "back to the splash while starting";
  EXPECT_EQ(kRed, shown(300, 300));

  set_state(STATE_NORMAL_RUN);
  const COLOR blank = gCOLOR_pcolColorTable[T_VIEW_NO_VIEW_COLOR];
  show(CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, current()) << "not back to the start-up screen";
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, T_VIEW_eCurrentLayer());
  EXPECT_EQ(blank, shown(300, 300));
  // The start-up screen goes; the review alone is no view to move to.
  EXPECT_EQ(TRUE, T_VIEW_bRemoveLayer(STARTUP_SPLASH_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  T_VIEW_vRequestExpeditedViewUpdate();
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, current()) << "not on to the capture review";
  EXPECT_EQ(blank, shown(300, 300));
  // The 2D view registers: the next refresh moves to it and shows it.
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kGreen);
  T_VIEW_vRequestExpeditedViewUpdate();
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, current());
  EXPECT_EQ(kGreen, shown(300, 300));
}

// Once the unit runs, a saved view restored before its owner registers it
// gives way to a view that is registered, and is shown again as soon as it
// registers. A view the user hid is not come back to.
TEST_F(ViewTask, ARestoredViewIsShownOnceItRegistersAfterAMoveOff) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kGreen);
  show(VEXA_DIGIT_VIEW_PRIORITY);
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);  // the refresh of the view it moved to
  EXPECT_EQ(SONAR_VIEW_PRIORITY, U_VIEW_eCurrentView());
  EXPECT_EQ(kGreen, shown(300, 300));
  reg(VEXA_DIGIT_VIEW_PRIORITY, USED_BY_NONE, kBlue);
  EXPECT_EQ(VEXA_DIGIT_VIEW_PRIORITY, U_VIEW_eCurrentView());
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(kBlue, shown(300, 300));

  // Hidden by its item: the unit moves on and stays there when it is shown.
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SV22"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  reg(CHART_VIEW_PRIORITY, USED_BY_NONE, kRed, fill_pane, SPLIT_FULL_WINDOW, 0, FALSE, FOURCC("SV22"));
  show(CHART_VIEW_PRIORITY);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SV22"), FALSE, P_NORMAL);
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  svc_clock::advance_ms(200);
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, U_VIEW_eCurrentView());
  EXPECT_EQ(NO_VIEW_PRIORITY, T_VIEW_eWantedView());
}

// The receiver's first detection registers the GPS diagnostic view (its own
// view, in the rotation while "SVGD" is on) and only then signals the
// navigation task, which registers the chart views, the restored 52 among
// them. Whether the view task refreshes between the two registrations or not,
// the unit goes through the same views: to the diagnostic view when it may be
// shown, then back to the restored view.
struct DetectionCase {
  BOOLEAN diagnosticShown;
  bool refreshBetween;
  LAYER_ID afterDiagnostic;
};

class ViewTaskDetection : public ViewTask, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(ViewTaskDetection, TheViewsOfTheReceiversDetectionComeInTheOrderTheyRegister) {
  const DetectionCase& c = GetParam();
  H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SVGD"), c.diagnosticShown, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
  // No view to show but the capture review, which is never moved to by itself.
  reg(CAPTURE_REVIEW_VIEW_PRIORITY, USED_BY_NONE, kYellow);
  show(CHART_PLUS_2D_VIEW_PRIORITY);
  ASSERT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, T_VIEW_eCurrentLayer()) << "the restored view is waited for";

  ASSERT_EQ(TRUE, reg(DIAGNOSTIC_GPS_CARTOGRAPHY, USED_BY_NONE, kBlue, fill_pane, SPLIT_FULL_WINDOW, 0, FALSE,
                      FOURCC("SVGD")));
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  EXPECT_EQ(c.afterDiagnostic, T_VIEW_eCurrentLayer());
  EXPECT_EQ(c.afterDiagnostic, U_VIEW_eCurrentView());
  if (c.refreshBetween) {
    T_VIEW_vRequestExpeditedViewUpdate();
    ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
    ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
    EXPECT_EQ(c.afterDiagnostic, T_VIEW_eCurrentLayer()) << "a refresh changes nothing more";
    if (c.afterDiagnostic == DIAGNOSTIC_GPS_CARTOGRAPHY) {
      ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
      EXPECT_EQ(kBlue, shown(300, 300));
    }
  }

  ASSERT_EQ(TRUE, reg(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, kGreen));
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, T_VIEW_eCurrentLayer());
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, U_VIEW_eCurrentView());
  EXPECT_EQ(NO_VIEW_PRIORITY, T_VIEW_eWantedView());
  T_VIEW_vRequestExpeditedViewUpdate();
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(kGreen, shown(300, 300));
}

INSTANTIATE_TEST_SUITE_P(ReceiverDetection, ViewTaskDetection,
                         ::testing::Values(DetectionCase{TRUE, false, DIAGNOSTIC_GPS_CARTOGRAPHY},
                                           DetectionCase{TRUE, true, DIAGNOSTIC_GPS_CARTOGRAPHY},
                                           DetectionCase{FALSE, false, CHART_PLUS_2D_VIEW_PRIORITY},
                                           DetectionCase{FALSE, true, CHART_PLUS_2D_VIEW_PRIORITY}));

TEST_F(ViewTask, UnregistrationOfViewsAndPanes) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("SSPL"), 50, P_NORMAL, D_PERCENT, nullptr, DB_NEVER_EXPIRES);
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kGreen);
  reg(CHART_VIEW_PRIORITY, USED_BY_NONE, kBlue, fill_pane, SPLIT_LEFT_WINDOW, FOURCC("SSPL"));
  reg(CHART_VIEW_PRIORITY, USED_BY_NONE, kRed, fill_pane, SPLIT_RIGHT_WINDOW, FOURCC("SSPL"));
  reg(ALARM_LAYER, USED_BY_ALL, kRed, small_box);
  show(CHART_VIEW_PRIORITY);
  // A view of panes only is not removed as a whole.
  EXPECT_EQ(FALSE, T_VIEW_bRemoveLayer(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  EXPECT_EQ(FALSE, T_VIEW_bRemoveLayer(NORMAL_VIEW_PRIORITIES, SPLIT_FULL_WINDOW));
  // The left pane goes: the right one takes its place in the list.
  EXPECT_EQ(TRUE, T_VIEW_bRemoveLayer(CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_EQ((std::vector<LAYER_ID>{SONAR_VIEW_PRIORITY, CHART_VIEW_PRIORITY, ALARM_LAYER}), list_ids());
  EXPECT_EQ(SPLIT_RIGHT_WINDOW, T_VIEW_pHead()->next->eSplit);
  EXPECT_EQ(ALARM_LAYER, T_VIEW_pHead()->next->next->layer);
  // The current view's removal moves to the next visible view first.
  EXPECT_EQ(TRUE, T_VIEW_bRemoveLayer(CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
  EXPECT_EQ(SONAR_VIEW_PRIORITY, U_VIEW_eCurrentView());
  EXPECT_EQ((std::vector<LAYER_ID>{SONAR_VIEW_PRIORITY, ALARM_LAYER}), list_ids());
  EXPECT_EQ(TRUE, T_VIEW_bIsLayerActive(ALARM_LAYER));
  EXPECT_EQ(FALSE, T_VIEW_bIsLayerActive(CHART_VIEW_PRIORITY));
}

TEST_F(ViewTask, ExpressMenuDimsTheInactivePaneAndFramesTheActiveOne) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("SSPL"), 50, P_NORMAL, D_PERCENT, nullptr, DB_NEVER_EXPIRES);
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kWhite, fill_pane, SPLIT_LEFT_WINDOW, FOURCC("SSPL"));
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kWhite, fill_pane, SPLIT_RIGHT_WINDOW, FOURCC("SSPL"));
  H_DATABASE_bUpdateEverythingU32(FOURCC("CMNU"), EXPRESS_MENU, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  show(SONAR_VIEW_PRIORITY);                               // the active pane is the right one ("CVAS" 3)
  EXPECT_NE(kWhite, shown(200, 200));                      // dimmed
  EXPECT_EQ(gCOLOR_pcolColorTable[240], shown(403, 240));  // the frame's outer line
  EXPECT_EQ(gCOLOR_pcolColorTable[241], shown(405, 240));
  EXPECT_EQ(kWhite, shown(600, 200));
  // With the view-select menu open only the marker shows: no dimming, no frame.
  ui_test::show_express_menu_of(static_cast<U32>(VIRTUAL_DISPLAY_VIEW_LAYER));
  svc_clock::advance_ms(200);
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(kWhite, shown(200, 200));
  EXPECT_EQ(kWhite, shown(403, 240));
}

TEST_F(ViewTask, OwnWriteOfTheSameViewDoesNotHideTheNextChange) {
  reg(SONAR_VIEW_PRIORITY, USED_BY_NONE, kGreen);
  reg(CHART_VIEW_PRIORITY, USED_BY_NONE, kBlue);
  show(SONAR_VIEW_PRIORITY);
  // The same view selected again: no echo comes back...
  T_VIEW_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  // ...so a change by another writer is still followed.
  H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  EXPECT_EQ(CHART_VIEW_PRIORITY, T_VIEW_eCurrentLayer());
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(kBlue, shown(300, 300));
}

TEST_F(ViewTask, MessagesRegisterSetAndRemove) {
  ASSERT_EQ(TRUE, U_VIEW_bRegisterLayer(fill_pane, SONAR_VIEW_PRIORITY, USED_BY_NONE, kGreen, 0, TRUE, nullptr, nullptr,
                                        nullptr));
  ASSERT_EQ(TRUE, U_VIEW_bRegisterLayer(fill_pane, CHART_VIEW_PRIORITY, USED_BY_NONE, kBlue, 0, TRUE, nullptr, nullptr,
                                        nullptr));
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  EXPECT_EQ((std::vector<LAYER_ID>{SONAR_VIEW_PRIORITY, CHART_VIEW_PRIORITY}), list_ids());
  auto* set = static_cast<MSG_LAYER_FROM_HOT*>(H_MEMORY_pvMalloc(sizeof(MSG_LAYER_FROM_HOT)));
  *set = MSG_LAYER_FROM_HOT{};
  set->header.Cmd = CMD_ID_SET_VIEW;
  set->layer = CHART_VIEW_PRIORITY;
  ASSERT_EQ(0, L_MBOX_Send(M_VIEW, &set->header.msghdr, NORMAL_PRIORITY, 0));
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  EXPECT_EQ(CHART_VIEW_PRIORITY, U_VIEW_eCurrentView());
  ui_test::serve(T_VIEW_vHandle, SEMA_VIEW_UPDATE);
  EXPECT_EQ(kBlue, shown(300, 300));
  ASSERT_EQ(TRUE, U_VIEW_bUnRegisterLayer(SONAR_VIEW_PRIORITY));
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  EXPECT_EQ((std::vector<LAYER_ID>{CHART_VIEW_PRIORITY}), list_ids());
}

}  // namespace

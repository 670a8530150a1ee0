// The transducer event table, the enable dispatcher and the sonar views: a
// double of the menu and view tasks records every registration and removal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "menu_recorder.h"
#include "runtime/system_states.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_enable.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/s_transducer_phrases.h"
#include "sonar/s_transducer_views.h"
#include "sonar/sonar_hooks.h"

namespace {

using namespace menu_rec;
using namespace sonar_text;

// Each test sets database items, calls the enable function or one handler, and reads back what was
// recorded: take() for menu records, take_views() for layers. Reading empties the record, so a
// test that first has to enable something calls both and drops the result before the step it
// checks. The stub drawing functions differ only by address, which is enough to tell which history
// drawing a layer was given. The enabled transducer is remembered between calls, so the order of
// the enables within a test matters.
void draw_full(BITMAP*, WINDOW_SPECIFICATION*) {}
void draw_zoom(BITMAP*, WINDOW_SPECIFICATION*) {}
void draw_other(BITMAP*, WINDOW_SPECIFICATION*) {}
void draw_flasher(BITMAP*, WINDOW_SPECIFICATION*) {}
void draw_readouts(BITMAP*, WINDOW_SPECIFICATION*) {}
void action() {}

// A view handler registers no layer when it gets no drawing function, so every request is answered
// here, with draw_other for the kinds that no test tells apart. Return a new stub for a kind
// before comparing its draw pointer in a test.
DRAW_FUNCTION* history_draw(SONAR_HISTORY_DRAW e) {
  switch (e) {
    case HISTORY_DRAW_FULL_SCREEN_SONAR:
      return draw_full;
    case HISTORY_DRAW_ZOOM_SONAR:
      return draw_zoom;
    case HISTORY_DRAW_CIRCULAR_FLASHER:
      return draw_flasher;
    default:
      return draw_other;
  }
}
// One action serves every request. It must not be null, because the "Ice Fishing" line is only
// registered when there is an action behind it.
MENU_FUNCTION_PTR history_action(SONAR_HISTORY_ACTION) { return action; }
DRAW_FUNCTION* readouts() { return draw_readouts; }

class SonarEnable : public MenuRecorderTest {
 protected:
  // Starts from the default hook table and replaces three entries, so the remaining hooks keep
  // their default behaviour. The state is set to normal run because the demonstration check and
  // the selector list both depend on it; tests that need another state write "CCST" again.
  void SetUp() override {
    MenuRecorderTest::SetUp();
    hooks_ = SONAR_defaultHooks();
    hooks_.historyDrawFunction = history_draw;
    hooks_.historyMenuAction = history_action;
    hooks_.sonarViewReadouts = readouts;
    SONAR_vSetHooks(&hooks_);
    db.set(FOURCC("CCST"), STATE_NORMAL_RUN);
  }
  // Null puts the default table back in force, and this happens before the fixture and its hooks_
  // member are destroyed.
  void TearDown() override {
    SONAR_vSetHooks(nullptr);
    MenuRecorderTest::TearDown();
  }
  SONAR_HOOKS hooks_{};
};

size_t count_kind(const std::vector<Rec>& recs, KIND kind) {
  size_t n = 0;
  for (const Rec& r : recs) n += r.kind == kind ? 1 : 0;
  return n;
}

// Pins the table by position: rows 0 to 29 are common to all transducers, and a few later rows are
// checked by index. A row inserted among them moves the ones behind it, so these numbers must be
// updated together with the table.
TEST_F(SonarEnable, EventTableRows) {
  for (U32 i = 0; i < 30; ++i) EXPECT_EQ(TransducerDataBase[i].u8TransducerId, ALL_TRANSDUCERS) << i;
  EXPECT_EQ(TransducerDataBase[0].pvfEnableDisable, &vView2D);
  EXPECT_EQ(TransducerDataBase[29].pvfEnableDisable, &vMenuDebugDepthLine);
  EXPECT_EQ(TransducerDataBase[33].pvfEnableDisable, &vViewDualBeamScreen);
  EXPECT_EQ(TransducerDataBase[105].u8TransducerId, 3);
  EXPECT_EQ(TransducerDataBase[137].u8TransducerId, 33);
  EXPECT_EQ(TransducerDataBase[137].pvfEnableDisable, &vMenuNoiseFilter);
  struct Case {
    U8 id;
    int rows;
  } cases[] = {{1, 9}, {27, 7}, {7, 3}, {4, 7}, {3, 2}, {15, 5}, {26, 0}, {38, 0}, {0, 0}};
  // Counts over the whole table instead of stopping at the end of a run, because the rows of 27 do
  // not all lie together. The ids 26, 38 and 0 are listed with no rows, so adding one for them
  // fails here.
  for (const Case& c : cases) {
    int n = 0;
    for (const TRANSDUCER_EVENT& row : TransducerDataBase) n += row.u8TransducerId == c.id ? 1 : 0;
    EXPECT_EQ(n, c.rows) << int(c.id);
  }
  // Rows of one id are consecutive.
  std::set<U8> closed;
  // An id enters the set when the row after it has another id, so the set holds the ids whose run
  // has ended at least once. Starting at 31 makes row 30, the first after the common block, the
  // first one used as prev.
  for (U32 i = 31; i < NUMBER_OF_TRANSDUCER_EVENTS; ++i) {
    const U8 id = TransducerDataBase[i].u8TransducerId;
    const U8 prev = TransducerDataBase[i - 1].u8TransducerId;
    if (id != prev) closed.insert(prev);
  }
  EXPECT_EQ(closed.count(27), 1u);  // 27 and 1 interleave: 44-47, 48-49, 50-52
}

TEST_F(SonarEnable, FromNoneToTheIceTransducer) {
  // Ice mode is set before the enable because the handlers read it while they register; setting it
  // afterwards would leave the open-water panes in place.
  set_ice(true);
  db.set(FOURCC("SSTS"), 27);
  S_TRANSDUCER_vEnable(27);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 27);
  EXPECT_EQ(S_TRANSDUCER_bSonarTabOn(), TRUE);
  auto recs = take();
  // One tab, one selector line and 20 hot-menu panes make 22 records. The assertion stops the test
  // before the fixed indices below could run past the end.
  ASSERT_GE(recs.size(), 22u);
  EXPECT_EQ(recs[0].kind, ADD_TAB);
  EXPECT_EQ(recs[0].title, &Sonar_Tab);
  EXPECT_EQ(count_kind(recs, ADD_TAB), 1u);
  EXPECT_EQ(recs[1].title, &Connected_Transducer);
  ASSERT_EQ(recs[1].count, 2u);
  EXPECT_EQ(recs[1].values[0], 27u);
  EXPECT_EQ(recs[1].values[1], 1u);
  EXPECT_EQ(recs[1].item, FOURCC("SSTS"));
  for (U32 i = 0; i < NUMBER_OF_2D_VIEWS; ++i) {
    EXPECT_EQ(recs[2 + i].kind, ADD_HOT_MENU);
    EXPECT_EQ(recs[2 + i].view, All2DViews[i].eView);
    EXPECT_EQ(recs[2 + i].split, All2DViews[i].eSplit);
  }
  EXPECT_EQ(count_kind(recs, ADD_HOT_MENU), 20u);
  // Each of 27's groups is removed once before it is registered.
  for (MENU_TITLE t : {&Noise_Filter, &Max_Depth}) {
    auto rem = with(recs, REMOVE_ITEM, t);
    auto add = with(recs, ADD_ITEM, t);
    ASSERT_EQ(rem.size(), 1u);
    ASSERT_EQ(add.size(), 1u);
  }
  // Lower_Range can be recorded several times, so the last removal is compared with the first
  // registration. That order matters because a removal that came later would take away a line just
  // registered.
  size_t lastRemoveLower = 0, firstAddLower = recs.size();
  for (size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].title != &Lower_Range) continue;
    if (recs[i].kind == REMOVE_ITEM) lastRemoveLower = i;
    if (recs[i].kind == ADD_ITEM && i < firstAddLower) firstAddLower = i;
  }
  EXPECT_LT(lastRemoveLower, firstAddLower);
  EXPECT_EQ(with(recs, ADD_ITEM, &Declutter).size(), 9u);  // 27's own ice row
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 625.0f);
  // The ice view layers.
  bool iceView = false;
  for (const Rec& r : take_views()) iceView = iceView || (r.kind == ADD_LAYER && r.view == SONAR_ICE_VIEW_PRIORITY);
  EXPECT_TRUE(iceView);
}

// The second request names the transducer already enabled and must return before any menu, layer
// or database work. The writes of "SCFT" are compared before and after, not with zero, since the
// first enable may have written the item.
TEST_F(SonarEnable, TheCurrentTransducerAgainChangesNothing) {
  db.set(FOURCC("SSTS"), 1);
  S_TRANSDUCER_vEnable(1);
  take();
  take_views();
  const size_t writes = db.writes_of(FOURCC("SCFT")).size();
  S_TRANSDUCER_vEnable(1);
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(take_views().empty());
  EXPECT_EQ(db.writes_of(FOURCC("SCFT")).size(), writes);
}

TEST_F(SonarEnable, DemonstrationModeWithoutADetectedTransducerChangesNothing) {
  db.set(FOURCC("SDEN"), 1);
  // Both 0 and 0xFFFFFFFF count as no transducer detected. The request is dropped whole: the
  // current number stays 0 and no menu record appears.
  for (U32 detected : {0u, 0xFFFFFFFFu}) {
    db.set(FOURCC("ITXD"), detected);
    S_TRANSDUCER_vEnable(1);
    EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 0);
    EXPECT_TRUE(take().empty());
  }
  // The value 1 would be accepted, so here the cleared valid flag alone is what blocks the
  // request.
  db.set(FOURCC("ITXD"), 1);
  db.set_valid(FOURCC("ITXD"), false);
  S_TRANSDUCER_vEnable(1);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 0);
  // A detected transducer lets the request through; so does another state.
  db.set(FOURCC("ITXD"), 1);
  // This passes because set() also makes the item valid again after set_valid() had cleared the
  // flag.
  S_TRANSDUCER_vEnable(1);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 1);
  // The detected value goes back to 0, which blocked the request above. Only the state differs
  // now, so the switch from 1 to 4 shows that the check applies to the normal run state and not to
  // simulation.
  db.set(FOURCC("ITXD"), 0);
  db.set(FOURCC("CCST"), STATE_SIMULATION);
  S_TRANSDUCER_vEnable(4);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 4);
}

TEST_F(SonarEnable, FromOneToNoneRemovesEverythingAndTheTab) {
  db.set(FOURCC("SSTS"), 1);
  S_TRANSDUCER_vEnable(1);
  take();
  take_views();
  // Transducer 0 stands for none and has no rows of its own, so this call only takes things away:
  // the rows of 1, the common groups, the layers and finally the need for a tab.
  S_TRANSDUCER_vEnable(0);
  auto recs = take();
  EXPECT_EQ(count_kind(recs, ADD_ITEM), 0u);
  EXPECT_EQ(count_kind(recs, ADD_TAB), 0u);
  EXPECT_EQ(count_kind(recs, REMOVE_TAB), 1u);
  EXPECT_EQ(with(recs, REMOVE_ITEM, &Noise_Filter).size(), 1u);          // 1's own row
  EXPECT_EQ(with(recs, REMOVE_ITEM, &Display_Frequency_2D).size(), 2u);  // its row and the beam rebuild
  EXPECT_EQ(count_kind(take_views(), ADD_LAYER), 0u);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 0);
  EXPECT_EQ(S_TRANSDUCER_bSonarTabOn(), FALSE);
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 100.0f);
}

TEST_F(SonarEnable, MaximumRangeFollowsTheTransducerClass) {
  // Before the first enable the maximum is 200 m, while an explicit enable of 0 gives 100 m at the
  // end. The start value and "none" are therefore different states, and the first check must stay
  // ahead of any enable.
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 200.0f);
  S_TRANSDUCER_vEnable(1);
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 625.0f);
  S_TRANSDUCER_vEnable(29);
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 330.0f);
  S_TRANSDUCER_vEnable(11);
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 75.0f);
  S_TRANSDUCER_vEnable(0);
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 100.0f);
}

TEST_F(SonarEnable, ATransducerWithoutRowsGetsOnlyTheCommonGroups) {
  S_TRANSDUCER_vEnable(26);
  auto recs = take();
  EXPECT_TRUE(with(recs, ADD_ITEM, &Noise_Filter).empty());
  EXPECT_TRUE(with(recs, ADD_ITEM, &Lower_Range).empty());
  EXPECT_FALSE(with(recs, ADD_ITEM, &Chart_Speed).empty());
  // The 30 rows are the common ones, 0 to 29, plus none for 26. This ties the missing Noise_Filter
  // and Lower_Range to the table: both come only from rows that name a transducer, while
  // Chart_Speed is common.
  int rows = 0;
  for (const TRANSDUCER_EVENT& row : TransducerDataBase)
    rows += (row.u8TransducerId == 26 || row.u8TransducerId == ALL_TRANSDUCERS) ? 1 : 0;
  EXPECT_EQ(rows, 30);
}

TEST_F(SonarEnable, SwitchingKeepsTheTabAndRebuildsTheSelector) {
  S_TRANSDUCER_vEnable(1);
  take();
  // Neither 1 nor 4 is "none", so the tab survives the switch and is neither removed nor added
  // again.
  S_TRANSDUCER_vEnable(4);
  auto recs = take();
  EXPECT_EQ(count_kind(recs, ADD_TAB), 0u);
  EXPECT_EQ(count_kind(recs, REMOVE_TAB), 0u);
  auto sel = with(recs, ADD_ITEM, &Display_Frequency_2D);
  ASSERT_FALSE(sel.empty());
  // The selector may be registered more than once during a switch, and the last registration is
  // what the user is left with, so only that one is checked.
  EXPECT_EQ(sel.back().texts[0], &kHz50);
}

TEST_F(SonarEnable, TransducerSelectorLists) {
  db.set(FOURCC("CCST"), STATE_SIMULATION);
  vTransducerSelectMenu(TRUE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 1u);
  ASSERT_EQ(recs[0].count, 8u);
  const U32 standard[] = {1, 29, 4, 19, 20, 21, 22, 24};
  for (U32 i = 0; i < 8; ++i) EXPECT_EQ(recs[0].values[i], standard[i]);
  // Texts and values run in parallel: position 2 holds the id 4 and also its name.
  EXPECT_EQ(recs[0].texts[2], S_TRANSDUCER_pasGetTransducerName(4));
  // A 360 module paired: the four combinations, bound to "SSCS".
  db.set(FOURCC("CCST"), STATE_NORMAL_RUN);
  db.set(FOURCC("SSMS"), 38);
  db.set(FOURCC("SSPM"), 1);
  vTransducerSelectMenu(TRUE);
  recs = take();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].item, FOURCC("SSCS"));
  ASSERT_EQ(recs[0].count, 4u);
  EXPECT_EQ(recs[0].values[3], 4u);
  // Unlike the other menu handlers, this one records nothing for FALSE, not even a removal.
  vTransducerSelectMenu(FALSE);
  EXPECT_TRUE(take().empty());
}

// Two layers are expected in a fixed order: the sonar picture first, then the readouts, which name
// the picture's layer in whereUsed and so belong to the ice view only.
TEST_F(SonarEnable, TwoDimensionalViewInIceMode) {
  set_ice(true);
  vView2D(TRUE);
  auto views = take_views();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].view, SONAR_ICE_VIEW_PRIORITY);
  EXPECT_EQ(views[0].draw, &draw_full);
  EXPECT_EQ(views[0].displayFlag, FOURCC("SV14"));
  EXPECT_EQ(views[1].view, INFO_SONAR_VIEW_LAYER);
  EXPECT_EQ(views[1].whereUsed, SONAR_ICE_VIEW_PRIORITY);
  EXPECT_EQ(views[1].draw, &draw_readouts);
  EXPECT_EQ(views[1].user, 0x333333u);
}

TEST_F(SonarEnable, NoLayerWithoutTheHistoryDrawing) {
  SONAR_vSetHooks(nullptr);  // the defaults: no history, no readouts
  vView2D(TRUE);
  vViewCircularFlasher(TRUE);
  EXPECT_TRUE(take_views().empty());
  EXPECT_EQ(count_kind(take(), ADD_ITEM), 0u);  // no "Ice Fishing" line without its action
}

TEST_F(SonarEnable, CircularFlasherByMode) {
  vViewCircularFlasher(TRUE);  // open water
  auto recs = take();
  EXPECT_EQ(count_kind(recs, ADD_ITEM), 1u);
  EXPECT_EQ(with(recs, ADD_ITEM, &Ice_Fishing).size(), 1u);
  EXPECT_EQ(with(recs, ADD_ITEM, &Ice_Fishing)[0].action, &action);
  EXPECT_TRUE(take_views().empty());
  // State and mode both change, so this half covers ice fishing at a point of sale. Neither line
  // for switching the mode is offered there, yet the flasher layers and their style lines are
  // registered as usual.
  db.set(FOURCC("CCST"), STATE_POINT_OF_SALE);
  set_ice(true);
  vViewCircularFlasher(TRUE);
  recs = take();
  EXPECT_TRUE(with(recs, ADD_ITEM, &Ice_Fishing).empty());
  EXPECT_TRUE(with(recs, ADD_ITEM, &Open_Water).empty());
  EXPECT_EQ(with(recs, ADD_ITEM, &Flasher_Style).size(), 4u);
  auto views = take_views();
  EXPECT_TRUE(has_pane(views, SONAR_FLASHER_ICE_PRIORITY, SPLIT_FULL_WINDOW));
  EXPECT_TRUE(has_pane(views, SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_TRUE(has_pane(views, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW));
  EXPECT_TRUE(has_pane(views, INFO_FLASHER_SONAR_ZOOM_LAYER, SPLIT_FULL_WINDOW));
}

// Removal does not look at the mode. It takes the open-water and the ice layer alike, so a mode
// changed since the registration leaves no layer behind.
TEST_F(SonarEnable, ZoomRemovalTakesBothLayers) {
  vView2DZoom(FALSE);
  auto views = take_views();
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].view, INFO_SONAR_ZOOM_VIEW_LAYER);
  EXPECT_EQ(views[1].view, SONAR_ZOOM_VIEW_PRIORITY);
  EXPECT_EQ(views[2].view, SONAR_ZOOM_ICE_VIEW_PRIORITY);
  for (const Rec& r : views) EXPECT_EQ(r.kind, REMOVE_LAYER);
  EXPECT_EQ(with(take(), REMOVE_ITEM, &Reset_Bottom_Zoom).size(), 2u);
}

// The ping task and the history task both enable the transducer. When the
// history task takes the sonar away while the ping task enables it and gives
// it back later, its call waits for the ping task's to end: the removals and
// registrations of the two never interleave (interleaved, a removal could
// land after the other's registration and leave the unit without its sonar
// views), and the transducer ends enabled with its 2D view registered,
// whatever moment the history task chose.
TEST_F(SonarEnable, TwoTasksEnablingAtOnceLeaveTheViewsRegistered) {
  for (int round = 0; round < 200; ++round) {
    // Clears the remembered transducer. Without this, the ping task's enable of 1 would count as a
    // repeat from the second round on and record nothing.
    S_TRANSDUCER_vResetMenuState();
    take();
    take_views();
    std::atomic<bool> pingDone{false};
    std::thread ping([&pingDone] {
      S_TRANSDUCER_vEnable(1);
      pingDone.store(true);
    });
    // Each round a little later after the ping task began.
    std::thread history([round, &pingDone] {
      while (S_TRANSDUCER_u8CurrentTransducer() != 1) std::this_thread::yield();
      // The delay grows by 50 microseconds a round, from 0 to 4950, and then starts over: rounds
      // 37 and 137 both wait 1850. Each delay is thus tried twice.
      std::this_thread::sleep_for(std::chrono::microseconds(50 * (round % 100)));
      S_TRANSDUCER_vEnable(0);
      while (!pingDone.load()) std::this_thread::yield();
      // By now the history task's own enable of 0 has ended, so 1 is not the current transducer
      // and the call does the full work instead of returning as a repeat.
      S_TRANSDUCER_vEnable(1);
    });
    ping.join();
    history.join();
    ASSERT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 1) << "round " << round;
    std::set<std::pair<LAYER_ID, int>> registered;
    std::string full;  // the 2D view's removals (R) and registrations (A)
    // Replays the records in their order, inserting on a registration and erasing on a removal, so
    // the set ends up with the panes still registered when both tasks are done.
    for (const Rec& r : take_views()) {
      if (r.view == SONAR_VIEW_PRIORITY) full += r.kind == ADD_LAYER ? "A" : "R";
      if (r.kind == ADD_LAYER) registered.insert({r.view, static_cast<int>(r.split)});
      if (r.kind == REMOVE_LAYER) registered.erase({r.view, static_cast<int>(r.split)});
    }
    // The ping task's removal and registration, the history task's removal,
    // then its own removal and registration.
    ASSERT_EQ(full, "RARRA") << "round " << round;
    ASSERT_EQ(registered.count({SONAR_VIEW_PRIORITY, static_cast<int>(SPLIT_FULL_WINDOW)}), 1u) << "round " << round;
  }
}

}  // namespace

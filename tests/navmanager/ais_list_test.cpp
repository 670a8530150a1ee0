// The AIS target list: opening (AIS off, empty pool), the keys and their
// scrolling, the choice moving the chart cursor onto the target (and the
// refusals, with the pool let go on every path), the selection following its
// target as the NMEA task adds and drops targets, the frame, scroll mark,
// selected row and ship icons drawn, and the list drawn from the view thread
// while the NMEA task drops targets, keys move the selection and another
// task closes the list.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/images.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "ais_dialogs_env.h"
#include "manager_env.h"
#include "navdata/nv_math.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_priv.h"
#include "nmea/ais/ais_exe.h"
#include "nmea/ais/t_nmea_ais.h"
#include "nmea/nmea_hooks.h"
#include "runtime/l_mutex.h"
#include "support/svc_fixture.h"
#include "unit/t_info.h"

namespace ais_list_test {
namespace {

using manager_env::ManagerTest;
using namespace ais_dialogs_env;
using NmeaHookDouble = test_support::HookDouble<NMEA_HOOKS, NMEA_defaultHooks, NMEA_vSetHooks>;

// The clock of these tests: SetUp stores it in IDTM and the targets are heard at this second, so a
// target can be made old by dating it back from here.
constexpr U32 kNow = 1767225600u;
// The pool is kept in MMSI order, so with steps of 10 target i stands at index i, and a smaller
// number goes in front of them all.
constexpr ULONG kFirstMMSI = 366000100u;

// Puts targets into the AIS pool and drives the list through the dispatcher. Two tasks meet here:
// the NMEA side changes the pool under RES_AIS_DATA, and the list holds a selection into it, as an
// index, a first visible row and an MMSI. The helpers take the mutex as those tasks do.
class AisList : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    T_NMEA_vAisResetForTest();
    // The pool reports a dropped target through this hook. Without it the tracked MMSI would not
    // move on when the selected target times out.
    nmea_.table.deleteTargetListIndex = T_NAV_vDeleteTargetListIndex;
    nmea_.install();
    H_DATABASE_bUpdateValueBoolean(FOURCC("SAIS"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("IDTM"), kNow, P_NORMAL);
    clicks();
  }
  void TearDown() override {
    // The list closes before the pool behind it is emptied, and the hooks come out after that.
    T_NAV_EDIT_vResetState();
    T_NMEA_vAisResetForTest();
    nmea_.uninstall();
    ManagerTest::TearDown();
  }
  // Targets with MMSIs kFirstMMSI, +10, +20 ... heard now, with a position.
  static void targets(U32 n) {
    for (U32 i = 0; i < n; ++i) insert(kFirstMMSI + 10 * i, 70);
  }
  // The latitude follows the last three digits of the MMSI, so 366000110 lies at 30.11 and targets
  // can be told apart by position. The validity flag is needed: without it the choice of the
  // target is refused.
  static void insert(ULONG mmsi, U8 shipType, U32 now = kNow) {
    aisTargetINFO t{};
    t.validTarget = TRUE;
    t.MMSI = mmsi;
    t.ShipType = shipType;
    t.Latitude = 30.0 + (mmsi % 1000) * 0.001;
    t.Longitude = -80.0;
    t.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
    // Insertion moves pool entries, so the pool is held across it; the guard lets go at the end of
    // the function.
    MutexGuard ais(RES_AIS_DATA);
    ais_InsertTarget(T_NMEA_pAisPool(), &t, now);
  }
  static U32 count() { return T_NMEA_u32GetAisNumOfTargets(); }
  // Gives 0 for an index without a target, the same value nMMSI has when nothing is tracked.
  static ULONG mmsi(S32 i) {
    ais_DeviceInfo* t = nullptr;
    return T_NMEA_bScanAisPoints(i, &t) != FALSE ? t->aisInfo.MMSI : 0;
  }
  // Goes through the dispatcher, so FALSE after closing means that no dialog took the key.
  static BOOLEAN press(U32 bit, CURSOR_POSITION c = CURSOR_UP, U32 count = 1) {
    MSG_KEY_CHANGE m = key(bit, c, count);
    return T_NAV_EDIT_bHandleKeys(&m);
  }
  static void open() {
    ASSERT_EQ(T_NAV_vAisTargetListSetup(), TRUE);
    clicks();
  }
  // The list drawn on a page: the selection follows the pool first.
  static std::vector<COLOR> draw() {
    std::vector<COLOR> px(static_cast<size_t>(kW * kH), 0x1234);
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(px.data()));
    // Calls the list's renderer directly. It also brings nSelIndex and nStartIndex into line with
    // the pool, so several tests draw for that effect and ignore the pixels.
    T_NAV_vAisRenderTargetList(&b, nullptr);
    return px;
  }
  // The target at the index silent since the time-out ago, dropped as the
  // navigation task's tick does.
  static BOOLEAN time_out(U32 index) {
    MutexGuard ais(RES_AIS_DATA);
    ais_DeviceInfo* t = nullptr;
    if (T_NMEA_bScanAisPoints(static_cast<S32>(index), &t) == FALSE) return FALSE;
    // Exactly on the limit: the last reception lies AIS_TARGET_TIMEOUT_S before the clock, and
    // that already counts as timed out.
    t->ReceiveLastTime = static_cast<UT_TIMEOFS>(kNow - AIS_TARGET_TIMEOUT_S);
    return T_NMEA_bAisCheckTimeout(t, index);
  }
  // Owner 0 means nobody holds the pool. Asked after refusals as well as successes, since a path
  // that returned with the mutex held would block the NMEA task.
  static bool ais_free() { return L_MUTEX_GetOwnerTaskID(RES_AIS_DATA) == 0; }

  NmeaHookDouble nmea_;
};

// Two refusals, each with the other condition met: first targets but AIS off, then AIS on but an
// empty pool. Neither may open a dialog or keep the pool.
TEST_F(AisList, OpensOnlyWithAisOnAndATarget) {
  targets(3);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SAIS"), FALSE, P_NORMAL);
  EXPECT_EQ(T_NAV_vAisTargetListSetup(), FALSE);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SAIS"), TRUE, P_NORMAL);
  T_NMEA_vAisResetForTest();
  EXPECT_EQ(T_NAV_vAisTargetListSetup(), FALSE);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_TRUE(ais_free());
  targets(3);
  drain(M_VIEW);
  // A selection left over from an earlier opening, set by hand; opening has to return to the first
  // target.
  s_AisList.nSelIndex = 2;
  s_AisList.nStartIndex = 1;
  EXPECT_EQ(T_NAV_vAisTargetListSetup(), TRUE);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_AIS_LIST);
  EXPECT_EQ(s_AisList.nSelIndex, 0);
  EXPECT_EQ(s_AisList.nStartIndex, 0);
  EXPECT_EQ(s_AisList.nMMSI, kFirstMMSI);
  EXPECT_TRUE(ais_free());
  const std::vector<manager_env::Posted> layers = drain(M_VIEW);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].layer, static_cast<U32>(NAV_EDIT_LAYER));
}

// Eight rows are visible, nStartIndex to nStartIndex + 7. The window moves only when the selection
// would leave it, and then by one row.
TEST_F(AisList, UpAndDownScrollEightRows) {
  targets(10);
  open();
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_NORTH), TRUE);
  EXPECT_EQ(clicks(), "B");
  EXPECT_EQ(s_AisList.nSelIndex, 0);
  for (S32 i = 1; i <= 7; ++i) {
    press(KEY_BIT_CURSOR, CURSOR_SOUTH);
    EXPECT_EQ(s_AisList.nSelIndex, i);
    EXPECT_EQ(s_AisList.nStartIndex, 0);
    EXPECT_EQ(s_AisList.nMMSI, mmsi(i));
    EXPECT_EQ(clicks(), "G");
  }
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);  // the ninth row scrolls one
  // Index 8 lies beyond 0 + 7, so the first row becomes 1.
  EXPECT_EQ(s_AisList.nSelIndex, 8);
  EXPECT_EQ(s_AisList.nStartIndex, 1);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(s_AisList.nSelIndex, 9);
  EXPECT_EQ(s_AisList.nStartIndex, 2);
  clicks();
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);  // the last
  EXPECT_EQ(clicks(), "B");
  EXPECT_EQ(s_AisList.nSelIndex, 9);
  // Seven presses up, from 9 to 2. The window 2 to 9 still holds the selection, so it does not
  // move; the next press to 1 pulls it along.
  for (S32 i = 8; i >= 2; --i) press(KEY_BIT_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(s_AisList.nSelIndex, 2);
  EXPECT_EQ(s_AisList.nStartIndex, 2);
  press(KEY_BIT_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(s_AisList.nSelIndex, 1);
  EXPECT_EQ(s_AisList.nStartIndex, 1);
  EXPECT_EQ(s_AisList.nMMSI, mmsi(1));
  EXPECT_TRUE(ais_free());
}

// Unlike the limits editor, the list hands no key back while it is open: what it cannot use it
// takes with a bad click. Only after closing does the dispatcher answer FALSE.
TEST_F(AisList, TakesEveryKey) {
  targets(2);
  open();
  for (U32 bit : {KEY_BIT_MENU, KEY_BIT_VIEW, KEY_BIT_POWER, KEY_BIT_ZOOM_IN, KEY_BIT_ZOOM_OUT, KEY_BIT_MARK,
                  KEY_BIT_GOTO, KEY_BIT_INFO}) {
    EXPECT_EQ(press(bit), TRUE) << bit;
    EXPECT_EQ(clicks(), "B") << bit;
  }
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_WEST), TRUE);
  EXPECT_EQ(clicks(), "B");
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_AIS_LIST);
  EXPECT_EQ(press(KEY_BIT_EXIT), TRUE);
  EXPECT_EQ(clicks(), "G");
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(press(KEY_BIT_EXIT), FALSE);
}

// Supplies what a choice needs, the boat's position and a heading, and gives the chart cursor a
// known starting place.
class AisCursor : public AisList {
 protected:
  void SetUp() override {
    AisList::SetUp();
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), 3000000, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), -8000000, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                    DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateValueFloat(FOURCC("IHDG"), 45.0f, P_NORMAL);
    // 7 is a mark: a refused choice must leave both cursor values at it.
    H_DATABASE_bUpdateEverythingS32(FOURCC("ICLT"), 7, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ICLN"), 7, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  }
  // The array reference lets only four-character ids compile. -999 stays in v if the fetch does
  // not write it.
  static float f(const char (&id)[5]) {
    float v = -999.0f;
    H_DATABASE_bFetchFloat(FOURCC(id), &v, nullptr, nullptr);
    return v;
  }
};

TEST_F(AisCursor, RightMovesTheCursorOntoTheTarget) {
  targets(3);
  open();
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  clicks();
  ais_DeviceInfo* t = nullptr;
  // Index 1 is the selected target after one press down; its position is read from the pool before
  // the choice closes the list.
  ASSERT_TRUE(T_NMEA_bScanAisPoints(1, &t));
  const POSITION pos{t->aisInfo.Latitude, t->aisInfo.Longitude};
  POINT want{};
  // The expected place comes from the same conversion the chart uses, with y as the latitude side
  // and x as the longitude side.
  nv_DegrToMeter(&pos, &want);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), TRUE);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(s32("ICLT"), want.y);
  EXPECT_EQ(s32("ICLN"), want.x);
  EXPECT_FLOAT_EQ(f("ICHD"), 45.0f);
  // Stored as floats, whose steps near 80 are about 0.000008, so the degrees are compared within a
  // tolerance and not for equality.
  EXPECT_NEAR(f("ICTD"), pos.lat, 1e-4);
  EXPECT_NEAR(f("ICND"), pos.lon, 1e-4);
  BOOLEAN active = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &active, nullptr, nullptr);
  EXPECT_EQ(active, TRUE);
  EXPECT_EQ(clicks(), "G");
  EXPECT_TRUE(ais_free());
}

// The fixture has already stored 45 in IHDG. With IHDC present as well, the choice must take 270
// from it.
TEST_F(AisCursor, TheCompassHeadingWins) {
  targets(1);
  H_DATABASE_bUpdateValueFloat(FOURCC("IHDC"), 270.0f, P_NORMAL);
  open();
  press(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_FLOAT_EQ(f("ICHD"), 270.0f);
  EXPECT_TRUE(ais_free());
}

// A refusal closes the list just as a success does; the difference is the bad click and the cursor
// left at 7.
TEST_F(AisCursor, RefusedWithoutAPositionAndThePoolLetGo) {
  targets(2);
  {
    MutexGuard ais(RES_AIS_DATA);
    // Index 0 is the target selected on opening. The block ends before open() so that the pool is
    // free again by then.
    T_NMEA_pAisPool()->TargetStruct[0].aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = FALSE;
  }
  open();
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), TRUE);
  EXPECT_EQ(clicks(), "B");
  EXPECT_EQ(s32("ICLT"), 7);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_TRUE(ais_free());

  // A null target is refused the same way.
  L_MUTEX_LockWait(RES_AIS_DATA);
  // Called with the pool held, and it lets the pool go itself. That is why a plain lock is taken
  // above: a MutexGuard would release it a second time.
  T_NAV_vCursorToAisPoint(nullptr);
  EXPECT_EQ(clicks(), "B");
  EXPECT_TRUE(ais_free());
}

// Built on the plain list fixture because the other one stores a boat position. The heading is
// given, so the missing position is the sole reason for the refusal.
TEST_F(AisList, RefusedWithoutTheBoatPosition) {
  targets(1);
  ASSERT_EQ(s32("ILAT"), -999);  // never written
  H_DATABASE_bUpdateValueFloat(FOURCC("IHDG"), 45.0f, P_NORMAL);
  open();
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), TRUE);
  EXPECT_EQ(clicks(), "B");
  EXPECT_EQ(s32("ICLT"), -999);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_TRUE(ais_free());
}

// Dropping the selected second target moves the selection to the first, and dropping that one
// leaves nothing tracked. The choice then closes with a good click, since nothing was refused, and
// the cursor stays.
TEST_F(AisCursor, ATargetGoneBeforeTheChoiceOnlyCloses) {
  targets(2);
  open();
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  ASSERT_TRUE(time_out(1));
  ASSERT_TRUE(time_out(0));
  clicks();
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), TRUE);
  EXPECT_EQ(clicks(), "G");
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(s32("ICLT"), 7);
  EXPECT_TRUE(ais_free());
}

// With nothing after the dropped target the selection falls back by one, and the window with it:
// row 8 - 1 = 7 before, 7 - 0 = 7 after.
TEST_F(AisList, TheSelectedLastTargetTimedOutMovesTheSelectionToTheNewLast) {
  targets(9);
  open();
  for (int i = 0; i < 8; ++i) press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  ASSERT_EQ(s_AisList.nSelIndex, 8);
  ASSERT_EQ(s_AisList.nStartIndex, 1);
  ASSERT_TRUE(time_out(8));
  EXPECT_EQ(count(), 8u);
  // The MMSI changes at once, through the hook; the two indexes follow at the next draw.
  EXPECT_EQ(s_AisList.nMMSI, mmsi(7));
  draw();
  EXPECT_EQ(s_AisList.nSelIndex, 7);
  EXPECT_EQ(s_AisList.nStartIndex, 0);  // the same screen row
  EXPECT_TRUE(ais_free());
}

TEST_F(AisList, ATimedOutSelectionInTheMiddleMovesToTheTargetInItsPlace) {
  targets(5);
  open();
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  // Read before the drop, because afterwards this target stands at index 2 and index 3 belongs to
  // another.
  const ULONG next = mmsi(3);
  ASSERT_TRUE(time_out(2));
  EXPECT_EQ(s_AisList.nMMSI, next);
  draw();
  EXPECT_EQ(s_AisList.nSelIndex, 2);
  EXPECT_EQ(mmsi(s_AisList.nSelIndex), next);
}

// With no target before it to fall back on, the selection keeps the row but tracks no MMSI. The
// next key works from row 0, selects row 1 and tracks again.
TEST_F(AisList, TheFirstTargetTimedOutKeepsRowZeroUntracked) {
  targets(3);
  open();
  ASSERT_TRUE(time_out(0));
  EXPECT_EQ(s_AisList.nMMSI, 0u);
  draw();
  EXPECT_EQ(s_AisList.nSelIndex, 0);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(s_AisList.nMMSI, mmsi(1));
}

TEST_F(AisList, OtherTargetsDroppedLeaveTheSelectionOnItsTarget) {
  targets(6);
  open();
  for (int i = 0; i < 4; ++i) press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  const ULONG selected = mmsi(4);
  // The selected target slides from index 4 to 3 but keeps its MMSI, which is why the list follows
  // the number and not the index.
  ASSERT_TRUE(time_out(1));  // below the selection: the pool shifts
  EXPECT_EQ(s_AisList.nMMSI, selected);
  draw();
  EXPECT_EQ(s_AisList.nSelIndex, 3);
  EXPECT_EQ(mmsi(s_AisList.nSelIndex), selected);
  // The list closed: a time-out leaves its state alone.
  T_NAV_EDIT_vResetState();
  // Five targets are left, so index 4 is the last. Its number is put into the closed list by hand;
  // an open list would move on when it times out.
  const ULONG last = mmsi(4);
  s_AisList.nMMSI = last;
  ASSERT_TRUE(time_out(4));
  EXPECT_EQ(s_AisList.nMMSI, last);
}

// An insertion in front shifts the pool up by one. The selection and the first row both move by
// one, so the highlighted line stays where it was on the screen.
TEST_F(AisList, ANewLowerMMSIKeepsTheSelectionOnItsRow) {
  targets(4);
  open();
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  const ULONG selected = mmsi(2);
  insert(kFirstMMSI - 50, 70);  // sorts first
  draw();
  EXPECT_EQ(s_AisList.nSelIndex, 3);
  EXPECT_EQ(s_AisList.nStartIndex, 1);
  EXPECT_EQ(mmsi(3), selected);
  // Keys read the pool as it stands too: up from the selected target (now
  // at 4) selects the target just before it.
  insert(kFirstMMSI - 60, 70);
  ASSERT_EQ(mmsi(4), selected);
  // No draw has come between, so nSelIndex still says 3 while the target is at 4. The key must
  // look the target up first: 4 - 1 = 3, which is +10. Working from the old index would give 2.
  press(KEY_BIT_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(s_AisList.nSelIndex, 3);
  // The pool now reads -60, -50, +0, +10, +20 relative to kFirstMMSI.
  EXPECT_EQ(s_AisList.nMMSI, kFirstMMSI + 10);
}

// Same page size and named palette as for the limits editor, so pixels can be compared with
// palette entries and with icons drawn separately.
class AisListDrawing : public AisList {
 protected:
  void SetUp() override {
    AisList::SetUp();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    ASSERT_EQ(T_INFO_u32XOrigin(), 0u);
    palette_ = std::make_unique<ais_dialogs_env::NamedPalette>();
  }
  void TearDown() override {
    palette_.reset();
    AisList::TearDown();
  }
  // The icon alone on the list's fill, where the list puts it.
  static std::vector<COLOR> alone(const ICON* icon, S32 x, S32 y) {
    std::vector<COLOR> px(static_cast<size_t>(kW * kH), entry(237));
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(px.data()));
    const POINT a{x, y};
    G_ICON_vPut(&b, icon, &a);
    return px;
  }
  std::unique_ptr<ais_dialogs_env::NamedPalette> palette_;
};

// The panel is 640 wide on a page of 800, which leaves 80 on either side.
constexpr S32 kX0 = 80;  // (160 - 0) / 2

// Rows are given as kH minus a count from the top: kH - 1 is the top line and kH - 456 the frame's
// lowest. One line further, and one column outside either edge, the page must be untouched.
TEST_F(AisListDrawing, EightTargetsFitTheShortFrame) {
  targets(8);
  open();
  const std::vector<COLOR> px = draw();
  EXPECT_EQ(at(px, 200, kH - 456), entry(32));
  EXPECT_EQ(at(px, kX0, kH - 300), entry(32));
  EXPECT_EQ(at(px, 200, kH - 457), 0x1234);
  EXPECT_EQ(at(px, 200, kH - 455), entry(237));  // no scroll mark
  EXPECT_EQ(at(px, kX0 - 1, kH - 300), 0x1234);
  EXPECT_EQ(at(px, kX0 + 640, kH - 300), 0x1234);
  EXPECT_EQ(at(px, 200, kH - 1), entry(32));  // header
}

// A ninth target makes the frame reach the bottom of the page, 24 lines lower, and the scroll mark
// goes into the added strip.
TEST_F(AisListDrawing, NineTargetsGrowTheFrameAndShowTheScrollMark) {
  targets(9);
  open();
  const std::vector<COLOR> top = draw();
  EXPECT_EQ(at(top, 200, kH - 480), entry(32));
  EXPECT_EQ(at(top, 200, kH - 455), entry(236));
  const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(&QV_Druve_Footer_Down));
  const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(&QV_Druve_Footer_Down));
  const S32 ix = kX0 + 11 + (618 - iw) / 2;
  // The mark's top line lies directly below the separator at kH - 455.
  const S32 iy = kH - 455 - ih;
  EXPECT_EQ(region(top, ix, iy, iw, ih), region(alone(&QV_Druve_Footer_Down, ix, iy), ix, iy, iw, ih));
  // Selection 4 of 9 with the window still at 0: the mark shows both directions, so it follows the
  // selection and not the scrolling.
  for (int i = 0; i < 4; ++i) press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  const std::vector<COLOR> middle = draw();
  EXPECT_EQ(region(middle, ix, iy, iw, ih), region(alone(&QV_Druve_Footer_Both, ix, iy), ix, iy, iw, ih));
  for (int i = 0; i < 4; ++i) press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  const std::vector<COLOR> last = draw();
  EXPECT_EQ(region(last, ix, iy, iw, ih), region(alone(&QV_Druve_Footer_Up, ix, iy), ix, iy, iw, ih));
  // The selected row (the eighth on the screen) is framed.
  EXPECT_EQ(at(last, kX0 + 300, kH - 126 - 47 * 7), entry(241));
  // The first visible row, not selected, keeps a plain separator. The selected one is seven rows
  // of 47 lower, at 480 - 126 - 329 = 25.
  EXPECT_EQ(at(last, kX0 + 300, kH - 126), entry(236));
}

// Each type is drawn in the list and compared with its icon drawn alone at the same place.
TEST_F(AisListDrawing, ShipIconsByType) {
  struct Case {
    U8 type;
    const ICON* icon;
  };
  // The cases sit on the edges where the icon changes: 19 is unknown and 20 a dredger, 29 a
  // dredger and 30 a passenger boat, 89 cargo and 90 unknown. 51 is unknown although 50 and 52 are
  // tugs.
  const Case cases[] = {
      {36, &sail_boat_0},  {99, &unknown_boat_0},  {0, &unknown_boat_0},   {20, &dredge_boat_0},
      {29, &dredge_boat_0}, {33, &dredge_boat_0},  {59, &dredge_boat_0},   {40, &cargo_boat_0},
      {53, &cargo_boat_0},  {89, &cargo_boat_0},   {90, &unknown_boat_0},  {30, &passenger_boat_0},
      {37, &passenger_boat_0}, {69, &passenger_boat_0}, {50, &tug_boat_0}, {52, &tug_boat_0},
      {51, &unknown_boat_0}, {35, &law_boat_0},    {31, &tow_boat_0},      {32, &tow_boat_0},
      {19, &unknown_boat_0},
  };
  for (const Case& c : cases) {
    // Emptied in each round, so the pool holds just the two targets below.
    T_NMEA_vAisResetForTest();
    // Takes the selection, whose frame would otherwise be drawn around the row being compared.
    insert(kFirstMMSI, 70);
    insert(kFirstMMSI + 1, c.type);  // the second row: not selected
    open();
    const std::vector<COLOR> px = draw();
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(c.icon));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(c.icon));
    const S32 bottom = kH - 126 - 47;
    // Centred in the row of 47, rounding down: an icon 28 high starts 9 lines above the row's
    // bottom.
    const S32 y = bottom + (47 - ih) / 2;
    EXPECT_EQ(region(px, kX0 + 1, y, iw, ih), region(alone(c.icon, kX0 + 1, y), kX0 + 1, y, iw, ih))
        << static_cast<int>(c.type);
  }
  // The icons differ from one another, so the comparison tells them apart.
  EXPECT_NE(region(alone(&sail_boat_0, 0, 0), 0, 0, 16, 28), region(alone(&unknown_boat_0, 0, 0), 0, 0, 16, 28));
}

// The view thread draws the list over and over while the NMEA task drops and
// adds targets (holding the pool as its time-out and insertion do), the
// navigation task moves the selection, and another task closes the list.
TEST_F(AisList, DrawnWhileTargetsComeAndGoAndKeysMove) {
  targets(12);
  open();
  std::atomic<bool> stop{false};
  // Draws without a pause into one page of its own; the picture is not examined, only the state
  // left behind.
  std::thread view([&] {
    std::vector<COLOR> px(static_cast<size_t>(kW * kH), 0);
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(px.data()));
    while (!stop.load()) T_NAV_vAisRenderTargetList(&b, nullptr);
  });
  std::thread nmea([&] {
    for (U32 round = 0; round < 200; ++round) {
      const U32 n = count();
      // Only this thread adds or drops targets, so n still holds when the index is used. The test
      // for zero also keeps the remainder from dividing by zero.
      if (n > 0) time_out(round % n);
      // 7 and 300 share no factor, so the 200 rounds give 200 different numbers, which land
      // before, between and behind the targets already there.
      insert(kFirstMMSI + 1 + (round * 7) % 300, 70);
    }
  });
  for (int i = 0; i < 300; ++i) {
    // Five presses down, then five up, so the selection keeps crossing rows that are being
    // shifted.
    MSG_KEY_CHANGE m = key(KEY_BIT_CURSOR, (i / 5) % 2 == 0 ? CURSOR_SOUTH : CURSOR_NORTH);
    T_NAV_EDIT_bHandleKeys(&m);
  }
  nmea.join();
  {
    // The view thread is still drawing and may update the selection, so the pool is held while the
    // MMSI is read and looked up.
    MutexGuard ais(RES_AIS_DATA);
    // The tracked target, when there is one, is in the pool.
    if (s_AisList.nMMSI != 0) {
      EXPECT_GE(T_NMEA_s32GetAisIndex(s_AisList.nMMSI), 0);
    }
  }
  // Closed from a third thread while drawing goes on; the stop flag is set only afterwards, so the
  // renderer can also meet a closed list.
  std::thread other([] { T_NAV_EDIT_vResetState(); });
  other.join();
  stop.store(true);
  view.join();
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_TRUE(ais_free());
  // With the threads joined, neither the pool's mutex nor the dialog's may still have an owner.
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_NAV_EDIT), 0);
}

}  // namespace
}  // namespace ais_list_test

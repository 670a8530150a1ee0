// The navigation task: start-up, the wait loop, the mailbox, run-system and
// the position reset.
#include "nav/t_nav.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "vendorkit/vendor_kit.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_marks.h"
#include "nav/t_nav_setup.h"
#include "nav/t_nav_sim.h"
#include "nav/t_nav_tick.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_store.h"
#include "navdata/u_nav_track.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_nav";
constexpr const char* kMain = "T_NAV_vMain";
// Ticks from the start of the hide-status timer to its first expiry, and then between expiries.
constexpr TICKS kHideStatusFirst = 500;
constexpr TICKS kHideStatusEvery = 5000;

// The task's own records; the overlays read them under RES_NAV_DATA.
TRACK s_CurrentTrack;
ROUTE s_CurrentRoute;
// A request for the visible-group check, raised by T_NAV_vActivateUpdateHideStatus and taken down
// at the next expiry of the hide-status timer. Several requests between two expiries become one
// check. It starts TRUE so that the first expiry does the check.
std::atomic<BOOLEAN> s_bUpdateHideStatus{TRUE};
TIMER_INFO* s_pUpdateHideStatusTimer = nullptr;
std::atomic<U32> s_u32CurrentLanguage{0};
std::atomic<BOOLEAN> s_bInIceMode{FALSE};
std::atomic<U32> s_eCurrentMenu{0};
std::atomic<BOOLEAN> s_bLastWaypointMenuCreated{FALSE};
std::atomic<BOOLEAN> s_bCursorToWaypointMenuCreated{FALSE};
std::atomic<BOOLEAN> s_bLastRouteMenuCreated{FALSE};
// Set through T_NAV_vSetCurrentActiveRouteMenuCreated and cleared when the "Reverse" entry is
// taken off the panes, so the two have to be kept in step by the code that registers the entry.
std::atomic<BOOLEAN> s_bCurrentActiveRouteMenuCreated{FALSE};
std::atomic<U32> s_u32CurrentDepthUnit{0};
S32 s_eSlotType[2] = {0, 0};
U32 s_u32ChartSourceSelection = 0;

// The live-map display settings the task keeps; transparencies are kept as
// 100 - setting. The task writes them and the view thread's chart overlay
// reads them: each value is one atomic word (the union's bits). Until the
// task has fetched an item (its start, or a notice), a reader gets the
// item's factory value: the view thread may draw before this task starts, and
// an item another task created first sends this task no notice.
struct CACHED {
  FOURCHARID id;
  // False for SACM alone: T_NAV_vInit reads it once but asks for no notices of it.
  bool subscribe;
  // True where 100 - setting is kept, so a setting of 30 is held as 70. The subtraction is
  // unsigned, so such a setting must not exceed 100.
  bool inverted;
  std::atomic<U64> value{0};
  // Tells a real value from the initial 0, which could also be a valid setting.
  std::atomic<bool> fetched{false};
};

// Takes the raw database value and does the inversion itself, so callers must not invert first.
// The value is stored before the flag, and the flag with release order: a reader that sees the
// flag also sees the value. The other way round, a reader could take the initial 0 for the
// setting.
void keep(CACHED& c, DB_DATA_TYPE v) {
  if (c.inverted) v.u32Val = 100 - v.u32Val;
  c.value.store(v.u64Bits);
  c.fetched.store(true, std::memory_order_release);
}

// Searched from the front by id, stopping at the first match, so an id may stand here once. The
// order has no other meaning. An item added here is fetched and, if marked so, subscribed by the
// loop in T_NAV_vInit.
CACHED s_liveMap[] = {
    {FOURCC("SACM"), false, false}, {FOURCC("SACN"), true, false}, {FOURCC("SACX"), true, false},
    {FOURCC("SACL"), true, false},  {FOURCC("SARE"), true, false}, {FOURCC("SACE"), true, false},
    {FOURCC("SARL"), true, false},  {FOURCC("SACT"), true, true},  {FOURCC("SART"), true, true},
    {FOURCC("SACH"), true, false},  {FOURCC("SARO"), true, false}, {FOURCC("SACB"), true, false},
    {FOURCC("SARA"), true, false},  {FOURCC("SACI"), true, false}, {FOURCC("SARI"), true, false},
    {FOURCC("SCCI"), true, false},  {FOURCC("SAC1"), true, false}, {FOURCC("SAC2"), true, false},
    {FOURCC("SAC3"), true, false},  {FOURCC("SAC4"), true, false}, {FOURCC("SARC"), true, false},
    {FOURCC("SACD"), true, false},  {FOURCC("SARD"), true, false}, {FOURCC("SACR"), true, false},
    {FOURCC("SABT"), true, false},  {FOURCC("SABL"), true, false}, {FOURCC("SABR"), true, false},
    {FOURCC("SAHL"), true, true},   {FOURCC("SARH"), true, true},  {FOURCC("SABI"), true, false},
    {FOURCC("SABA"), true, false},  {FOURCC("SABC"), true, false}, {FOURCC("SAVL"), true, true},
    {FOURCC("SARV"), true, true},   {FOURCC("SAVI"), true, false}, {FOURCC("SAVA"), true, false},
    {FOURCC("SAVC"), true, false},  {FOURCC("SACG"), true, false}, {FOURCC("SCDC"), true, false},
};

// Subscriptions of the task's mailbox: on change always, on every update
// unless `changeOnly`, never on invalidation.
void subscribe(FOURCHARID id, bool changeOnly = false) {
  H_DATABASE_bRegisterForDataWithConditions(id, M_NAV, TRUE, FALSE, changeOnly ? FALSE : TRUE);
}
// Each string must have at least four characters, as the first four are read without a length
// check.
void subscribe_all(const char* const* ids, size_t n, bool changeOnly) {
  for (size_t i = 0; i < n; ++i) subscribe(MAKE_FOURCHARID(ids[i][0], ids[i][1], ids[i][2], ids[i][3]), changeOnly);
}
// When the fetch fails the target keeps what it had, so its initial value serves as the default.
// The array type of the parameter lets the compiler refuse a literal that is not exactly four
// characters long.
template <class T>
void fetch_into(const char (&id)[5], std::atomic<T>& into) {
  U32 v = 0;
  if (H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr) != FALSE) into.store(static_cast<T>(v));
}
void put(FOURCHARID id, BOOLEAN value) {
  H_DATABASE_bUpdateEverythingBoolean(id, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Pixels of the kit's drawing resources (4-bit pixels, rows padded to whole
// bytes): the track point, the saved-track point, the boat, the stationary
// boat, the port, tide and current symbols; and three 8 x 8 fill patterns.
struct KIT_BITMAP {
  U32 id, width, height;
};
constexpr KIT_BITMAP kBitmaps[] = {{4, 3, 3},   {5, 3, 3},   {8, 21, 21}, {9, 16, 16},
                                   {10, 25, 25}, {11, 20, 20}, {12, 20, 20}};
constexpr U8 kPatterns[24] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0x88, 0x44, 0x22, 0x11,
                              0x88, 0x44, 0x22, 0x11, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
// Sized for the largest symbol: 25 pixels of 4 bits are 100 bits, padded to 13 bytes, times 25
// rows. A larger entry in kBitmaps needs a larger buffer.
U8 s_bitmapPixels[13 * 25];

void register_kit_resources() {
  // The first failure ends the whole registration: without the patterns no symbol is registered,
  // and a symbol that fails keeps those after it from being tried.
  if (gr_InitPattern(49, 8, 8, 8, kPatterns, sizeof kPatterns) != VENDOR_OK) return;
  for (const KIT_BITMAP& b : kBitmaps) {
    // Rounded up to whole bytes: 3 pixels are 12 bits and take 2 bytes, 21 pixels are 84 bits and
    // take 11.
    const U32 row = (b.width * 4 + 7) / 8;
    // A filled disc of colour 1 in a transparent square.
    std::memset(s_bitmapPixels, 0, sizeof s_bitmapPixels);
    for (U32 y = 0; y < b.height; ++y) {
      for (U32 x = 0; x < b.width; ++x) {
        // The offset from the centre is counted in half pixels, which keeps it whole for odd and
        // even widths alike: width 3 gives -2, 0, 2, and width 16 gives -15 to 15 in steps of 2.
        const S32 dx = static_cast<S32>(2 * x + 1) - static_cast<S32>(b.width);
        const S32 dy = static_cast<S32>(2 * y + 1) - static_cast<S32>(b.height);
        // In half pixels the radius equals the width, so for these square symbols the product is
        // the radius squared. At 3 x 3 the corner gives 4 + 4 = 8 against 9 and is filled; at 16 x
        // 16 it gives 225 + 225 = 450 against 256 and stays transparent.
        if (dx * dx + dy * dy > static_cast<S32>(b.width * b.height)) continue;
        // Two pixels share a byte, the even x in the high half. The OR keeps the neighbour already
        // drawn: x = 0 and x = 1 together make 0x11.
        s_bitmapPixels[y * row + x / 2] |= static_cast<U8>(x % 2 == 0 ? 0x10 : 0x01);
      }
    }
    if (gr_InitBitmap(b.id, b.width, b.height, s_bitmapPixels) != VENDOR_OK) return;
  }
}

// The menu actions of route travel and go-to, which are served through the
// hooks until those parts are here.
template <NAV_MENU_ACTION A, U32 Slot = NAV_NO_ROUTE_SLOT>
void action() {
  // Menu functions take no arguments, so the action and the slot are fixed at compile time. The
  // table is looked up at each press, so hooks installed after the menus were registered are still
  // the ones called.
  NAV_hooks().menuAction(A, Slot);
}

// Registers route slot N twice in the go-to menu: under its plain name with all four choices, and
// under its navigation name with the first two. Both registrations share the database item and the
// priority. N must be 0 to 4, since the name tables have five entries and N becomes the last
// character of the item id.
template <U32 N>
void register_route_slot() {
  static const MENU_TITLE kChoices[] = {&Forward_from_Point, &Reverse_from_Point, &Travel_Forward, &Travel_Reverse};
  static const MENU_FUNCTION kActions[] = {action<NAV_FORWARD_FROM_POINT, N>, action<NAV_REVERSE_FROM_POINT, N>,
                                           action<NAV_TRAVEL_FORWARD, N>, action<NAV_TRAVEL_REVERSE, N>};
  static const BOOLEAN bConfirm[] = {FALSE, FALSE, FALSE, FALSE};
  static const BOOLEAN bConfirmNav[] = {FALSE, FALSE};
  const FOURCHARID id = MAKE_FOURCHARID('I', 'R', 'T', static_cast<char>('0' + N));
  // Slot 3, for example, gets the item IRT3 and the priority MENU_GOTO_ROUTE0 + 3, so the
  // enumeration must keep five values in a row from there.
  const auto priority = static_cast<MENU_PRIORITY>(MENU_GOTO_ROUTE0 + N);
  static const MENU_TITLE kNames[] = {&Route0, &Route1, &Route2, &Route3, &Route4};
  static const MENU_TITLE kNavNames[] = {&Route0_Nav, &Route1_Nav, &Route2_Nav, &Route3_Nav, &Route4_Nav};
  U_MENU_bRegisterInfoActionListMenu(kNames[N], &GoTo_Menu, priority, kChoices, kActions, 4, M_BASIC, id,
                                     bConfirm);
  // The count of 2 cuts the shared tables after the two "from point" choices. Reordering kChoices
  // or kActions would therefore change this menu too, and the two tables must stay in the same
  // order.
  U_MENU_bRegisterInfoActionListMenu(kNavNames[N], &GoTo_Menu, priority, kChoices, kActions, 2, M_BASIC, id,
                                     bConfirmNav);
}

// Most entries reach their work through the menuAction hook; cancel, skip and the cross-track
// reset call active navigation directly. The single forward, reverse and travel entries stand for
// slot 0, while the route lists carry their own slot.
void register_goto_menu() {
  U_MENU_bRegisterInfoActionMenu(&GoTo_Position, &GoTo_Menu, MENU_GO_TO_WAYPOINT, action<NAV_GOTO_POSITION>, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&Forward_from_Point, &GoTo_Menu, MENU_FORWARD_FROM_POINT,
                                 action<NAV_FORWARD_FROM_POINT, 0>, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&Reverse_from_Point, &GoTo_Menu, MENU_REVERSE_FROM_POINT,
                                 action<NAV_REVERSE_FROM_POINT, 0>, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&Travel_Forward, &GoTo_Menu, MENU_TRAVEL_FORWARD, action<NAV_TRAVEL_FORWARD, 0>,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&Travel_Reverse, &GoTo_Menu, MENU_TRAVEL_REVERSE, action<NAV_TRAVEL_REVERSE, 0>,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&Nav_Data, &GoTo_Menu, MENU_GOTO_NAV, action<NAV_GOTO_NAV_DATA>, FALSE, M_BASIC);
  register_route_slot<0>();
  register_route_slot<1>();
  register_route_slot<2>();
  register_route_slot<3>();
  register_route_slot<4>();
  U_MENU_bRegisterInfoActionMenu(&Cancel_Navigation, &GoTo_Menu, MENU_GOTO_CANCEL_NAV, T_NAV_vCancelNavigation, TRUE,
                                 M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&Skip_Next_Waypoint, &GoTo_Menu, MENU_GOTO_SKIP_NEXT_WPT, T_NAV_vSkipNextWaypoint,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&Reset_XTE, &GoTo_Menu, MENU_GOTO_RESET_XTE, T_NAV_vResetXTE, FALSE, M_BASIC);
}

// Restores the factory settings in every system state, but goes on to clear the track and set up
// the tracks, waypoints and routes again only in simulation or point of sale. In other states, or
// when CCST cannot be read, the user's navigation data is left alone here.
void handle_reset_pos() {
  const NAV_HOOKS& hooks = NAV_hooks();
  hooks.setDefaultSettings(TRUE);
  U32 state = 0;
  if (H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) == FALSE) return;
  if (state != STATE_SIMULATION && state != STATE_POINT_OF_SALE) return;
  {
    // The block ends before the simulator hooks run, so they are not called with the lock held and
    // may take it themselves.
    MutexGuard lock(RES_NAV_DATA);
    U_NAV_vClearTrack(&s_CurrentTrack.header);
    T_NAV_vInitTracksWaypointsRoutes();
  }
  hooks.initSimulation();
  hooks.restartSimulatorPattern();
}

}  // namespace

// The wait gets no count, so the closing 0 marks the end and is part of the 8. A semaphore added
// here also needs a case in T_NAV_vHandle, or it wakes the task for nothing.
const SEMA g_T_NAV_waitList[8] = {SEMA_MBOX_NAV,     SEMA_TIMER_NAV,     SEMA_TIMER_WAYPOINT_TIMER,
                                  SEMA_KEYBOARD_LONG_GOTO, SEMA_GPS_DETECTED, SEMA_NAVI_AUTOZOOM_RESTORE,
                                  SEMA_CURSOR_STOP,  0};

// Allocated in T_NAV_vInit. While it is null, the auto-zoom restore semaphore has no effect.
TIMER_INFO* g_T_NAV_clkAutoZoom = nullptr;

// First half of the start-up, run once on the task's own thread before it waits for anything. It
// sets the start values, subscribes the mailbox and fills the cached settings. Notices that arrive
// meanwhile stay in the mailbox until the wait loop begins. Menus, the simulator and the stored
// data follow in T_NAV_vHandleRunSystem, when the run-system message comes.
void T_NAV_vInit() {
  const NAV_HOOKS& hooks = NAV_hooks();
  // 1.
  g_T_NAV_clkAutoZoom = L_TIMER_Allocate();
  // 2.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TNAV"), static_cast<U32>(M_NAV), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    // A result other than FALSE is taken to mean that TNAV was there already. Two tasks cannot
    // both own the navigation mailbox, so the unit is reset.
    ERROR_error(kSource, __LINE__, "Somebody else registered the Nav Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // 3.
  T_NAV_vResetDistanceRun();
  T_NAV_vSetNavStartTime(0);
  s_bUpdateHideStatus.store(TRUE);
  // 4.
  s_pUpdateHideStatusTimer = L_TIMER_Allocate();
  // Without this timer nothing would trigger the visible-group check, so a failed allocation is
  // treated as fatal.
  if (s_pUpdateHideStatusTimer == nullptr) {
    ERROR_error(kSource, __LINE__, "Could allocate waypoint management hide status timer");
    U_RESET_vReset(FALSE, FALSE);
  }
  // 5.
  fetch_into("SLNG", s_u32CurrentLanguage);
  subscribe(FOURCC("SLNG"));
  // 6.
  hooks.setDefaultSettings(FALSE);
  T_NAV_ALARM_vInit();
  // 7.
  static const char* const kViewItems[] = {"CVEW", "CNDA", "CVAS", "SCCP", "CCST", "IPEN", "IPPB", "SPCO"};
  subscribe_all(kViewItems, std::size(kViewItems), true);
  // A pilot book the page task loaded before this subscription told nobody
  // (the item notifies on a change only), and its chart and page view would
  // never be offered: it is taken as that change now. A change between the
  // subscription and this look comes as a notice too; the view list refuses
  // the second registration of the same panes.
  {
    BOOLEAN loaded = FALSE;
    if (H_DATABASE_bFetchBoolean(FOURCC("IPPB"), &loaded, nullptr, nullptr) != FALSE && loaded != FALSE) {
      // Built on the stack and passed straight to the handler, not through the mailbox. The
      // handler must neither keep the pointer nor release it as mail.
      MESSAGE_NEW_DATA notice{};
      notice.FourCharId = FOURCC("IPPB");
      notice.dbValue.u32Val = TRUE;
      notice.bValid = TRUE;
      hooks.handleNewData(&notice);
    }
  }
  // 8.
  put(FOURCC("CCNC"), FALSE);
  put(FOURCC("SCTV"), TRUE);
  put(FOURCC("IARO"), FALSE);
  put(FOURCC("IARA"), TRUE);
  put(FOURCC("IAZR"), TRUE);
  H_DATABASE_bUpdateValueBoolean(FOURCC("KZHD"), FALSE, P_NORMAL);
  // 9.
  subscribe(FOURCC("SNHL"), true);
  fetch_into("SICE", s_bInIceMode);
  subscribe(FOURCC("SICE"), true);
  // 10.
  {
    MutexGuard lock(RES_NAV_DATA);
    U_NAV_vClearTrack(&s_CurrentTrack.header);
    std::memset(&s_CurrentRoute, 0, sizeof s_CurrentRoute);
    // Must follow the memset, which would wipe the bit. The word also holds other bits, hence the
    // OR.
    s_CurrentRoute.u32CountBits |= ROUTE_NOT_SHARED_BIT;
    T_NAV_vInitTracksWaypointsRoutes();
  }
  // 11.
  s_bLastWaypointMenuCreated.store(FALSE);
  s_bCursorToWaypointMenuCreated.store(FALSE);
  s_bLastRouteMenuCreated.store(FALSE);
  s_bCurrentActiveRouteMenuCreated.store(FALSE);
  subscribe(FOURCC("CLWC"));
  subscribe(FOURCC("CLRT"));
  // Written before the subscription below, so the task gets no notice of its own start value. CSLR
  // is treated the same way further down.
  H_DATABASE_bUpdateEverythingS32(FOURCC("CCRT"), -1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  static const char* const kRouteItems[] = {"CCRT", "IRT0", "IRT1", "IRT2", "IRT3", "IRT4", "CSD0", "CSD1"};
  subscribe_all(kRouteItems, std::size(kRouteItems), false);
  // 12.
  subscribe(FOURCC("CMNU"));
  fetch_into("CMNU", s_eCurrentMenu);
  hooks.clearSocialData();
  // 13.-14.
  for (CACHED& c : s_liveMap) {
    // Subscribing comes before fetching: a change between the two then arrives as a notice, while
    // the reverse order could miss it. If the fetch fails, the entry stays unfetched and readers
    // get the factory value.
    if (c.subscribe) subscribe(c.id);
    DB_DATA_TYPE v{};
    if (H_DATABASE_bFetch(c.id, &v, nullptr, nullptr) != FALSE) keep(c, v);
  }
  // 15.
  static const char* const kChartItems[] = {"SCOC", "SCHD", "SCOD", "SCHZ", "SCRZ", "SCLO", "SACS",
                                            "SDH0", "SHP0", "SWH0", "SH10", "SX10", "SM10"};
  subscribe_all(kChartItems, std::size(kChartItems), false);
  subscribe(FOURCC("SCHR"), true);
  // 16.
  subscribe(FOURCC("SUDP"), true);
  fetch_into("SUDP", s_u32CurrentDepthUnit);
  const U32 unit = s_u32CurrentDepthUnit.load();
  // Translates the depth unit into the library's numbering: 11 becomes 0 (feet), 12 becomes 2
  // (fathoms) and anything else 1 (metres). If SUDP could not be fetched at first start, the unit
  // is still 0 and metres is used.
  hooks.clSetUnitType(unit == 11 ? 0 : unit == 12 ? 2 : 1);
  T_NAV_vFetchContourIntervals();
  // 17.
  subscribe(FOURCC("SACC"), true);
  H_DATABASE_bUpdateEverythingS32(FOURCC("CSLR"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  subscribe(FOURCC("CSLR"), true);
  subscribe(FOURCC("CSL0"));
  subscribe(FOURCC("CSL1"));
  H_DATABASE_bFetchS32(FOURCC("CSL0"), &s_eSlotType[0], nullptr, nullptr);
  H_DATABASE_bFetchS32(FOURCC("CSL1"), &s_eSlotType[1], nullptr, nullptr);
  subscribe(FOURCC("SCB1"), true);
  subscribe(FOURCC("SCSL"), true);
  H_DATABASE_bFetchU32(FOURCC("SCSL"), &s_u32ChartSourceSelection, nullptr, nullptr);
  // 18.
  register_kit_resources();
}

void T_NAV_vHandleShutdown() { NAV_hooks().groupShutdown(); }

// Second half of the start-up, run on the run-system message. The stored track and the stored
// records are read before the hide-status timer starts, so the first visible-group check finds
// them scanned. The notice for cards already present comes last, because its handler needs the
// menus registered here.
void T_NAV_vHandleRunSystem() {
  const NAV_HOOKS& hooks = NAV_hooks();
  // 1.-2. The info menus.
  U_MENU_bRegisterInfoActionMenu(&Chart_Info, &Waypoint_Info, MENU_CHART_INFO, T_NAV_vHandleInfo, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&View_Snapshot, &Waypoint_Info, MENU_SNAPSHOT_INFO, T_NAV_vViewSnapshot, FALSE,
                                 M_BASIC);
  register_goto_menu();
  // 3.
  U32 state = 0;
  // The same two states as in handle_reset_pos. If CCST cannot be read, no simulator is started.
  if (H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE &&
      (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE)) {
    hooks.initSimulation();
  }
  // 4.
  {
    MutexGuard lock(RES_NAV_DATA);
    T_NAV_NVRAM_vScanCurrentTrack(&s_CurrentTrack);
  }
  // 5.
  T_NAV_TWR_vInitialScan();
  // 6.
  L_TIMER_Start(s_pUpdateHideStatusTimer, kHideStatusFirst, kHideStatusEvery, SEMA_TIMER_WAYPOINT_TIMER);
  // 7.
  U_MENU_bRegisterMainActionMenu(&Format_Nav, &UI_Setup, MENU_WIPE_NAV_ALL, T_NAV_vWipeNav, FALSE, M_ADVANCED);
  // A card the card task took into use before this task subscribed to the
  // card slots told nobody (the items notify on a change only): a
  // fishing-data card in at power-on would never be looked at, nor a
  // live-map card offered as a save location. It is taken as that change
  // now, with the menus in place.
  for (const FOURCHARID slot : {FOURCC("CSD0"), FOURCC("CSD1")}) {
    BOOLEAN present = FALSE;
    // With a card in the second slot alone, CSD0 is passed over and the notice names CSD1. With
    // both present, CSD0 alone is announced.
    if (H_DATABASE_bFetchBoolean(slot, &present, nullptr, nullptr) == FALSE || present == FALSE) continue;
    MESSAGE_NEW_DATA notice{};
    notice.FourCharId = slot;
    notice.dbValue.u32Val = TRUE;
    notice.bValid = TRUE;
    hooks.handleNewData(&notice);
    break;  // the handler looks at both slots
  }
}

// Takes over the message and gives it back to the mail memory at the end, for unknown commands
// too. Handlers therefore must not keep the pointer, and a case that returned early would leak the
// message. The message must not be null, as the command is read at once.
void T_NAV_vHandleMessage(MSGHEADER* pMsg) {
  const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (generic->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_NAV_vHandleShutdown();
      break;
    case CMD_ID_NEW_DATA:
      NAV_hooks().handleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      handle_reset_pos();
      break;
    case CMD_ID_KEY_CHANGE:
      T_NAV_vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      U_KEYBOARD_vLogHandled(M_NAV, reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_RUN_SYSTEM:
      T_NAV_vHandleRunSystem();
      break;
    case CMD_ID_NAV_WIPE_FLASH:
      T_NAV_bWipeFlash();
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMsg);
}

// Serves one fired semaphore from g_T_NAV_waitList. Everything here runs on the navigation task's
// thread, so a slow handler delays all the others.
void T_NAV_vHandle(SEMA fired) {
  const NAV_HOOKS& hooks = NAV_hooks();
  switch (fired) {
    case SEMA_GPS_DETECTED:
      hooks.handleGPSDetected();
      break;
    case SEMA_TIMER_NAV:
      hooks.handleUpdateNAVUITimer();
      T_NAV_vHandleUpdateTimer();
      break;
    case SEMA_TIMER_WAYPOINT_TIMER:
      // The exchange reads and clears the flag in one step, before the check. A request raised by
      // another thread during the check then survives for the next expiry; clearing the flag
      // afterwards would lose it.
      if (s_bUpdateHideStatus.exchange(FALSE) != FALSE) hooks.checkWaypointInVisibleGroup();
      break;
    case SEMA_KEYBOARD_LONG_GOTO:
      // 0xFFFF means that no man-overboard waypoint is set. Once one is set, another long press
      // changes nothing here.
      if (T_NAV_u16MOBWaypoint() == 0xFFFF) {
        // The press held for man overboard opened a go-to menu first: "Go
        // To", or "GoTo Menu" with the cursor on a waypoint of saved routes.
        // It is not what the press was for, and it goes.
        MENU_TITLE shown = nullptr;
        {
          // The lock covers just the reading of the title. It is released before the menus are
          // cleared, and the title is then compared by address, so its contents are not touched
          // outside the lock.
          MutexGuard lock(RES_MENU);
          shown = T_MENU_aGetActiveMenuTitle();
        }
        if (T_NAV_bGoToMenu() != FALSE || shown == &GoTo_ || shown == &GoTo_Menu) {
          T_NAV_vClearGoToMenu();
          U_MENU_vClearMenus();
        }
        T_NAV_vStartMOB();
      }
      break;
    case SEMA_NAVI_AUTOZOOM_RESTORE:
      if (g_T_NAV_clkAutoZoom != nullptr) put(FOURCC("IAZR"), TRUE);
      break;
    case SEMA_CURSOR_STOP:
      hooks.cursorStop();
      break;
    // Empties the mailbox at each wake-up, so messages that came in together do not have to wait
    // for a further signal.
    case SEMA_MBOX_NAV:
      while (MSGHEADER* msg = L_MBOX_Receive(M_NAV)) T_NAV_vHandleMessage(msg);
      break;
    default:
      break;
  }
}

// Body of the task's thread; it does not return. Initialisation finishes before the first wait, so
// no message is handled with the subscriptions or records half set up.
void T_NAV_vMain() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, kMain, static_cast<long>(syscall(SYS_gettid)));
  T_NAV_vInit();
  for (;;) T_NAV_vHandle(L_SEMA_WaitMultiple(g_T_NAV_waitList));
}

// Offers the key to one taker after another: the track-room warning, the snapshot preview, the
// confirmation queue and last the hook. The first that uses it ends the chain, so the order
// decides who wins when several are showing.
void T_NAV_vHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return;
  // Any key takes the track-room warning down, and does nothing else.
  if (T_NAV_bRemoveTrackMemoryWarning() != FALSE) return;
  if (T_NAV_bSnapshotPreviewShown() != FALSE) {
    // While the preview is up it swallows each key. Exit closes it; any other key gets the bad
    // click and does not reach the queue or the hook.
    if (pMsg->key == KEY_BIT_EXIT) {
      T_NAV_vUnRegisterSnapshotPreviewLayer();
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    } else {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    }
    return;
  }
  if (T_NAV_CONF_bHandleKeys(pMsg) != FALSE) return;
  NAV_hooks().handleKeys(pMsg);
}

void T_NAV_vUnregister_Current_Traveling_Route_Menu() {
  // Goes through all the navigation panes, not just the visible one, so no entry is left behind in
  // a view the user opens later.
  for (const NAV_PANE& p : g_T_NAV_aNavViews) U_MENU_bUnregisterHotMenuItem(&Reverse, p.view, p.split);
  s_bCurrentActiveRouteMenuCreated.store(FALSE);
}

// Entry point for change notices. The value is the raw setting, because keep() does the inversion;
// an id outside the table is ignored.
void T_NAV_vCacheLiveMapSetting(FOURCHARID id, DB_DATA_TYPE value) {
  for (CACHED& c : s_liveMap) {
    if (c.id != id) continue;
    keep(c, value);
    return;
  }
}

// Returns TRUE for any id in the table, fetched or not, and FALSE for others, leaving the output
// alone. A null pointer just asks whether the id is known. Transparencies come back inverted, so
// callers must not subtract from 100 again.
BOOLEAN T_NAV_bLiveMapSetting(FOURCHARID id, DB_DATA_TYPE* pValue) {
  for (const CACHED& c : s_liveMap) {
    if (c.id != id) continue;
    if (pValue == nullptr) return TRUE;
    // The acquire pairs with the release in keep(), which guarantees that the value read next is a
    // stored one.
    if (c.fetched.load(std::memory_order_acquire)) {
      pValue->u64Bits = c.value.load();
      return TRUE;
    }
    // Zeroed first, because the result of the factory lookup is not looked at.
    DB_DATA_TYPE v{};
    (void)T_NAV_bLiveMapFactoryValue(id, &v);
    // The factory value is a raw setting and needs the same inversion as in keep(): a factory
    // transparency of 20 is returned as 80. It is not put into the cache, so the entry still
    // counts as unfetched.
    if (c.inverted) v.u32Val = 100 - v.u32Val;
    *pValue = v;
    return TRUE;
  }
  return FALSE;
}

BOOLEAN T_NAV_bCurrentActiveRouteMenuCreated() { return s_bCurrentActiveRouteMenuCreated.load(); }
void T_NAV_vSetCurrentActiveRouteMenuCreated() { s_bCurrentActiveRouteMenuCreated.store(TRUE); }

// Hands out the live record, not a copy. Code on other threads has to hold RES_NAV_DATA for as
// long as it uses the pointer; the same goes for the current route.
TRACK* T_NAV_pGetCurrentTrackPtr() { return &s_CurrentTrack; }
BOOLEAN T_NAV_bInIceMode() { return s_bInIceMode.load(); }
ROUTE* T_NAV_pGetCurrentRoute() { return &s_CurrentRoute; }
void T_NAV_vActivateUpdateHideStatus() { s_bUpdateHideStatus.store(TRUE); }
BOOLEAN T_NAV_bUpdateHideStatusPending() { return s_bUpdateHideStatus.load(); }
// False when the timer is missing or idle, and the output is then left as it was. The pointer may
// be null when only the running state matters.
bool T_NAV_bHideStatusTimerRemaining(TICKS* pRemaining) {
  if (s_pUpdateHideStatusTimer == nullptr || s_pUpdateHideStatusTimer->u8TimerState.load() == TMRST_IDLE) return false;
  if (pRemaining != nullptr) *pRemaining = L_TIMER_GetRemaining(s_pUpdateHideStatusTimer);
  return true;
}

void T_NAV_vResetMainForTests();
// Releases the timers before dropping the pointers, so a later T_NAV_vInit can allocate new ones
// without leaking these. With the fetched flags down, readers of the live-map settings get factory
// values again.
void T_NAV_vResetMainForTests() {
  if (s_pUpdateHideStatusTimer != nullptr) L_TIMER_Release(s_pUpdateHideStatusTimer);
  if (g_T_NAV_clkAutoZoom != nullptr) L_TIMER_Release(g_T_NAV_clkAutoZoom);
  s_pUpdateHideStatusTimer = nullptr;
  g_T_NAV_clkAutoZoom = nullptr;
  s_bUpdateHideStatus.store(TRUE);
  std::memset(&s_CurrentRoute, 0, sizeof s_CurrentRoute);
  U_NAV_vClearTrack(&s_CurrentTrack.header);
  for (CACHED& c : s_liveMap) {
    c.fetched.store(false);
    c.value.store(0);
  }
}

void T_NAV_vResetBusyForTests();
void T_NAV_vResetChartViewsForTests();
void T_NAV_vResetNewDataForTests();
void T_NAV_vResetGPSSetupForTests();

void T_NAV_vResetSetupForTests() {
  T_NAV_vResetChartViewsForTests();
  T_NAV_vResetNewDataForTests();
  T_NAV_vResetGPSSetupForTests();
}

void T_NAV_vResetForTests() {
  T_NAV_vResetSetupForTests();
  T_NAV_vResetMainForTests();
  T_NAV_vResetTickForTests();
  T_NAV_vResetBusyForTests();
  T_NAV_ALARM_vResetForTests();
  T_NAV_CONF_vReset();
  // Back to "no man-overboard waypoint", the value the long-press case tests for. Otherwise a
  // press in the next test would be ignored.
  T_NAV_vSetMOBWaypoint(0xFFFF);
  T_NAV_vResetKeysForTests();
  T_NAV_vResetMarksForTests();
  T_NAV_vResetSimulatorForTests();
  T_NAV_vResetActiveForTests();
}

// The navigation task's reactions to the database items it subscribed to:
// views and panes (chart keys, cursor, zoom notices, the water-level
// warning), the drift anchor, the sonar combinations, the route and waypoint
// hot menus, the system state (simulator, playback), the chart-card choice,
// the chart settings and live-map menus, the contour intervals and ice mode.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "assets/images.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_hot_menus.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_setup.h"
#include "nav/t_nav_small.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_track.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/t_messagebox.h"
#include "ui/u_active_menu.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "ui/u_view.h"
#include "unit/t_info_layers.h"

namespace {

constexpr const char* kSource = "T_NAV_vHandleNewData";
// The union of the three groups that chart_keys registers one by one, so a single call gives them
// all back. A key added there must be added here too.
constexpr U32 kChartKeys = KEY_BIT_ZOOM_IN | KEY_BIT_ZOOM_OUT | KEY_BIT_INFO | KEY_BIT_CURSOR;
constexpr U32 kSettingsSave = 102;

// Whether this task holds the chart keys at the moment. chart_keys swaps it, so repeated view
// messages neither register nor unregister twice.
std::atomic<BOOLEAN> s_bKeysRegistered{FALSE};
// Keeps the cursor alive while the pilot book is being opened. handle_view uses it up with an
// exchange; the pane message "CVAS" only looks at it.
std::atomic<BOOLEAN> s_bOpenPilotBook{FALSE};
// Set once the water-level offset has been looked at, after which water_level_warning returns at
// once.
std::atomic<BOOLEAN> bWaterOfsetCheck{FALSE};
std::atomic<BOOLEAN> s_bHeadingLine{FALSE};
// The system state of the previous "CCST" message, needed to tell entering and leaving playback
// from staying in it.
std::atomic<U32> eLastState{0};
// Follows "SDH0" and T_NAV_vSetDepthHighLightOn. While it is FALSE, handle_pattern ignores changes
// to the "SHP" items and to highlight range 1.
std::atomic<BOOLEAN> s_bDepthHighLightOn{FALSE};
std::atomic<U32> s_u32Language{0};
// The depth unit from "SUDP", kept here so that the interval readers need no database fetch. Feet
// until the item has been seen.
std::atomic<U32> s_u32DepthUnit{U_FEET};
std::atomic<U32> s_eCurrentMenu{NO_MENU};
std::atomic<BOOLEAN> s_bIceMode{FALSE};

// Contour intervals by the setting's index.
constexpr float kLiveMapFt[9] = {1, 2, 3, 6, 10, 15, 30, 50, 60};
// One index names a row across the three live-map tables: index 3 is 6 ft, 1 fathom or 2 m.
constexpr float kLiveMapFa[9] = {0.2f, 0.25f, 0.5f, 1, 2, 3, 5, 8, 10};
constexpr float kLiveMapM[9] = {0.25f, 0.5f, 1, 2, 3, 5, 10, 15, 20};
// Each unit has its own round steps, not conversions of one another: index 4 is 6 ft, 1.5 fathoms
// or 1.5 m, so the real interval shifts with the unit.
constexpr float s_fContourIntervalsFt[14] = {0.5f, 1, 2, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 60};
constexpr float s_fContourIntervalsFa[14] = {0.1f, 0.2f, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 7.5f, 10};
constexpr float s_fContourIntervalsM[14] = {0.15f, 0.25f, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 5, 10, 15, 20};

// The interval tables of one kind of chart, one entry per index.
struct INTERVAL_TABLE {
  // The three arrays share one index range given by count, which is taken from the feet array.
  const float* feet;
  const float* fathoms;
  const float* metres;
  U32 count;
};
constexpr INTERVAL_TABLE kLakeTable{s_fContourIntervalsFt, s_fContourIntervalsFa, s_fContourIntervalsM,
                                    static_cast<U32>(std::size(s_fContourIntervalsFt))};
constexpr INTERVAL_TABLE kLiveTable{kLiveMapFt, kLiveMapFa, kLiveMapM, static_cast<U32>(std::size(kLiveMapFt))};
// An index is checked against the feet count only; a shorter table for another unit would be read
// past its end.
static_assert(std::size(s_fContourIntervalsFa) == std::size(s_fContourIntervalsFt) &&
              std::size(s_fContourIntervalsM) == std::size(s_fContourIntervalsFt));
static_assert(std::size(kLiveMapFa) == std::size(kLiveMapFt) && std::size(kLiveMapM) == std::size(kLiveMapFt));

// Entry `n` of a table for a depth unit: feet and fathoms made internal,
// metres as they are.
float interval_of(const INTERVAL_TABLE& t, U32 n, U32 unit) {
  // Does no range check, so callers compare n with the count first. A unit other than feet or
  // fathoms is answered from the metre table.
  if (unit == U_FEET) return static_cast<float>(dConvertToInternal(t.feet[n], D_DEPTH, U_FEET));
  if (unit == U_FATHOMS) return static_cast<float>(dConvertToInternal(t.fathoms[n], D_DEPTH, U_FATHOMS));
  return t.metres[n];
}

// A contour interval the task keeps from its item's index. Until the task
// took an index (its start, a notice, the menus' refresh), a reader gets the
// interval of the item's factory index in the depth unit in force: the view
// thread may draw before this task starts.
struct INTERVAL {
  FOURCHARID id;
  const INTERVAL_TABLE* table;
  // The last index accepted. T_NAV_u32LiveMapContourIntervalIndex returns it, and it is 0 until
  // one was taken.
  std::atomic<U32> index{0};
  std::atomic<float> value{0.0f};
  // Says that value may be used. It is written after value with release order and read with
  // acquire order, so a reader that sees TRUE also sees the interval belonging to it.
  std::atomic<bool> taken{false};
};
INTERVAL s_lakeInterval{FOURCC("SCCI"), &kLakeTable};
INTERVAL s_liveInterval{FOURCC("SACI"), &kLiveTable};
INTERVAL s_liveRightInterval{FOURCC("SARI"), &kLiveTable};

// The interval of index `n` from the table of the depth unit; an index
// outside the table (a settings file of another version) leaves the cached
// interval as it was.
void cache_interval(INTERVAL& into, U32 n, U32 unit = s_u32DepthUnit.load()) {
  // For example, the live-map tables have 9 rows, so index 9 is logged and dropped while the
  // interval of the last good index stays in use. The default unit is read afresh at each call.
  if (n >= into.table->count) {
    log_me("[%d]%s: contour interval index %u outside its %u entries, kept", __LINE__, kSource,
           static_cast<unsigned>(n), static_cast<unsigned>(into.table->count));
    return;
  }
  into.index.store(n);
  into.value.store(interval_of(*into.table, n, unit));
  // Must stay the last store: set earlier, it could let the drawing side pick up an interval that
  // is not yet written.
  into.taken.store(true, std::memory_order_release);
}

float interval_in_force(const INTERVAL& i) {
  if (i.taken.load(std::memory_order_acquire)) return i.value.load();
  DB_DATA_TYPE factory{};
  (void)T_NAV_bLiveMapFactoryValue(i.id, &factory);
  // The factory index is checked as well; outside the table the answer is 0, which callers must be
  // ready to receive.
  return factory.u32Val < i.table->count ? interval_of(*i.table, factory.u32Val, s_u32DepthUnit.load()) : 0.0f;
}

void put_s32(const char (&id)[5], S32 v) { H_DATABASE_bUpdateValueS32(FOURCC(id), v, P_NORMAL); }
void put_f(const char (&id)[5], float v) { H_DATABASE_bUpdateValueFloat(FOURCC(id), v, P_NORMAL); }
U32 fetch_u32(const char (&id)[5], U32 absent) {
  // The result of the fetch is not looked at; the caller's substitute is simply the starting
  // value.
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}
BOOLEAN fetch_bool(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC(id), &b, nullptr, nullptr);
  return b;
}

// Follows view and pane changes: the keys are taken on arriving in one of this task's chart panes
// and given back on leaving.
void chart_keys(LAYER_ID view, SPLIT_WINDOW_TYPE pane) {
  if (T_NAV_bIsMyView(view, pane) != FALSE) {
    if (s_bKeysRegistered.exchange(TRUE) != FALSE) return;
    // Three calls, because zoom, info and cursor keys are each taken with their own event kind and
    // flags.
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_ZOOM_IN | KEY_BIT_ZOOM_OUT, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_INFO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
  } else if (s_bKeysRegistered.exchange(FALSE) != FALSE) {
    U_KEYBOARD_bUnregisterKeys(M_NAV, kChartKeys);
  }
}

// Ends cursor mode completely: the active flag, the exit key that belongs to it, and the waypoint
// under the cursor, where 0xFFFF means none.
void cursor_inactive() {
  H_DATABASE_bUpdateValueBoolean(FOURCC("ICAC"), FALSE, P_NORMAL);
  U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_BIT_EXIT);
  T_NAV_vUpdateCursorWaypoint(0xFFFF);
}

const char* depth_unit_text(U32 unit) {
  switch (unit) {
    case U_FEET:
      return "ft";
    case U_FATHOMS:
      return "fa";
    default:
      return "m";
  }
}

void water_level_warning(LAYER_ID view) {
  if (bWaterOfsetCheck.load() != FALSE) return;
  // Returns without setting the flag, so the check is made again when a later view does show a
  // chart.
  if (T_NAV_bIsMyView(view, SPLIT_RIGHT_WINDOW) == FALSE && T_NAV_bIsMyView(view, SPLIT_LEFT_WINDOW) == FALSE) return;
  // Panes that hold a chart in a split pane only: the full-screen views pass
  // in any pane, so they are told apart by their whole-window match.
  if (T_NAV_bIsMyView(view, SPLIT_FULL_WINDOW) != FALSE && view != CHART_PLUS_CHART_VIEW_PRIORITY &&
      view != CHART_PLUS_CHART_ICE_VIEW_PRIORITY && view != CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY &&
      view != CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY) {
    return;
  }
  // Set before the offset is read, so a missing or zero offset also ends the checks; a later
  // change of the offset brings up no warning.
  bWaterOfsetCheck.store(TRUE);
  float offset = 0.0f;
  if (H_DATABASE_bFetchFloat(FOURCC("SCLO"), &offset, nullptr, nullptr) == FALSE) return;
  const U32 unit = s_u32DepthUnit.load();
  const double shown = dConvertFromInternal(offset, D_DEPTH, static_cast<UNIT_TYPE>(unit));
  // No message when there is no offset to warn about.
  if (shown == 0.0) return;
  const char* text = Water_Offset_Warning[s_u32Language.load() % LANGUAGE_COUNT];
  const char* brace = std::strchr(text, '{');
  // The phrase is used up to its opening brace, and the value with its unit takes the place of the
  // rest. An offset of 3 in feet appends "3ft"; a phrase without a brace is used whole.
  std::string message(text, brace != nullptr ? static_cast<size_t>(brace - text) : std::strlen(text));
  char value[48];
  std::snprintf(value, sizeof value, "%.0f%s", shown, depth_unit_text(unit));
  message += value;
  T_MESSAGEBOX_vSetupBasicMessage(message.c_str(), 10);
}

void handle_view(LAYER_ID view) {
  // 1.
  chart_keys(view, U_VIEW_eCurrentSplit());
  // 2.
  if (s_bOpenPilotBook.exchange(FALSE) == FALSE) cursor_inactive();
  // 3.
  put_s32("KZMC", 0);
  put_s32("KZLC", 0);
  put_f("KSMC", 0.0f);
  put_f("KSLC", 0.0f);
  put_s32("KTMC", 0);
  put_s32("KTLC", 0);
  // 4.
  NAV_hooks().liveMapRegenerate(TRUE);
  // 5.
  put_f("OMLC", -380.0f);
  put_f("OLLC", -380.0f);
  put_f("OLPC", 0.0f);
  put_f("OMPC", 0.0f);
  put_s32("OMCC", 0);
  put_s32("OLCC", 0);
  // 6.
  water_level_warning(view);
}

// Puts the drift anchor at the boat. Both coordinates must be present and valid before either is
// written, so the anchor cannot end up with one new and one old coordinate.
void handle_drift_anchor() {
  S32 lat = 0;
  S32 lon = 0;
  BOOLEAN latValid = FALSE;
  BOOLEAN lonValid = FALSE;
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &lat, &latValid, nullptr) == FALSE || latValid == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("ILON"), &lon, &lonValid, nullptr) == FALSE || lonValid == FALSE) {
    T_NAV_vSetNavUIError(&Fix_Required);
    return;
  }
  H_DATABASE_bUpdateValueS32(FOURCC("IDLT"), lat, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("IDLN"), lon, P_NORMAL);
}

void sonar_displays() {
  const U32 ssts = fetch_u32("SSTS", 0);
  const BOOLEAN on = fetch_bool("SSEN");
  // Needs the enable switch and a non-zero "SSTS" together, while the status itself is passed on
  // in either case. Also run after each system state change.
  T_NAV_vEnableSonarDisplays(on != FALSE && ssts != 0 ? TRUE : FALSE, ssts);
}

void refresh_routes_under_cursor() {
  const NAV_HOOKS& hooks = NAV_hooks();
  const LAYER_ID view = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE pane = U_VIEW_eCurrentSplit();
  const S32* routes = T_NAV_ps32RoutesUnderCursor();
  for (U32 i = 0; i < NAV_ROUTES_UNDER_CURSOR; ++i) {
    // Each slot is cleared before it is filled again, so an entry from the former route does not
    // remain. A negative number marks an empty slot and leaves it cleared.
    hooks.unregisterRoutesUnderCursorMenu(static_cast<U32>(view), static_cast<U32>(pane), static_cast<S32>(i));
    if (routes[i] >= 0) {
      hooks.registerRoutesUnderCursorMenu(static_cast<U32>(view), static_cast<U32>(pane), i,
                                          static_cast<U32>(routes[i]));
    }
  }
}

void handle_state() {
  const U32 state = fetch_u32("CCST", 0);
  // Runs on each message that reports simulation or point of sale, not only on the change into
  // them.
  if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) NAV_hooks().initSimulation();
  // Read before the new state is stored at the end; the playback tests below compare the two.
  const U32 last = eLastState.load();
  if (state == STATE_PLAYBACK) {
    T_NAV_vStopNavigating(TRUE, nullptr);
    H_DATABASE_bUpdateEverythingU32(FOURCC("IPFI"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // Navigation is stopped on every playback message, but the track is cleared only on entry, so
    // a repeated message does not wipe what playback has drawn.
    if (last != STATE_PLAYBACK) {
      MutexGuard lock(RES_NAV_DATA);
      U_NAV_vClearTrack(&T_NAV_pGetCurrentTrackPtr()->header);
    }
  } else if (last == STATE_PLAYBACK) {
    // Leaving playback reads the boat's own track back in place of the played one, under the lock
    // that guards the current track.
    MutexGuard lock(RES_NAV_DATA);
    T_NAV_NVRAM_vScanCurrentTrack(T_NAV_pGetCurrentTrackPtr());
  }
  eLastState.store(state);
  sonar_displays();
}

void handle_card_choice(BOOLEAN requested) {
  const NAV_HOOKS& hooks = NAV_hooks();
  // A picker that is still up is closed first, also when the message carries no request.
  if (hooks.chartSelectUp() != FALSE) {
    U_KEYBOARD_bUnregisterKeys(M_CHART_SELECT, 0x1FFFE);
    U_VIEW_bUnRegisterLayer(NAV_CHART_SELECT_LAYER);
    hooks.chartSelectCleanUp();
  }
  S32 type[2] = {0, 0};
  H_DATABASE_bFetchS32(FOURCC("CSL0"), &type[0], nullptr, nullptr);
  H_DATABASE_bFetchS32(FOURCC("CSL1"), &type[1], nullptr, nullptr);
  // The "CSLR" write of 0 further down ends a request; a message with that value closes an open
  // picker at most and stops here.
  if (requested == FALSE) return;
  U32 card[2] = {fetch_u32("CSD0", 0), fetch_u32("CSD1", 0)};
  BOOLEAN chosen[2] = {FALSE, FALSE};
  BOOLEAN cfs[2] = {FALSE, FALSE};
  // A slot is offered only with card state 1 and a chart type of -1 or 3.
  auto eligible = [&](int i) { return card[i] == 1 && (type[i] == -1 || type[i] == 3) ? TRUE : FALSE; };
  hooks.setupMapPicker(eligible(0), eligible(1), &chosen[0], &chosen[1], &cfs[0], &cfs[1]);
  for (int i = 0; i < 2; ++i) {
    if (chosen[i] == FALSE) continue;
    // The local copy is updated along with the database, because the loop and the test below work
    // from it.
    type[i] = 3;
    H_DATABASE_bUpdateValueS32(i == 0 ? FOURCC("CSL0") : FOURCC("CSL1"), 3, P_NORMAL);
    log_me(i == 0 ? "[%d]%s: update CSL0 %d" : "[%d]%s: update CSL1 %d", __LINE__, kSource, 3);
  }
  if (cfs[0] != FALSE || cfs[1] != FALSE) {
    // One bit per slot: slot 0 alone gives 1, slot 1 alone 2, both 3.
    hooks.chartSettings(NAV_CS_LOAD_CFS_LAKELIST, (cfs[0] != FALSE ? 1 : 0) | (cfs[1] != FALSE ? 2 : 0));
  }
  for (U32 i = 0; i < 2; ++i) {
    // Type 3 is left out here, as are slots without a positive type.
    if (type[i] > 0 && type[i] != 3) hooks.addChartCard(type[i], i);
  }
  H_DATABASE_bUpdateValueS32(FOURCC("CSLR"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FOURCC("CLMR"), TRUE, P_NORMAL);
  log_me("[%d]%s: CSLR to 0, CLMR to 1", __LINE__, kSource);
  // With no chart type in either slot the layer indices are reset; otherwise the grouping is
  // worked out from the index in "CLMB".
  if (type[0] <= 0 && type[1] <= 0) {
    hooks.resetLayerIndices();
  } else {
    H_DATABASE_bUpdateValueU32(FOURCC("CLGB"), hooks.groupingFromIndex(fetch_u32("CLMB", 0)), P_NORMAL);
  }
}

void handle_card_slots() {
  const NAV_HOOKS& hooks = NAV_hooks();
  T_MENU_vRemoveMenus();
  const U32 card[2] = {fetch_u32("CSD0", 0), fetch_u32("CSD1", 0)};
  S32 liveMap = 0;
  bool cfs[2] = {false, false};
  for (U32 i = 0; i < 2; ++i) {
    if (card[i] != 1) continue;
    // Collects the live-map cards as bits, slot 0 as 1 and slot 1 as 2. The result goes out even
    // when it is 0.
    if (T_NAV_bLiveMapCard(i) != FALSE) liveMap |= 1 << i;
    cfs[i] = hooks.isCatchSignalCard(i) != FALSE;
  }
  hooks.chartSettings(NAV_CS_MWL_SAVE_LOCATIONS, liveMap);
  // Two-byte languages stop here and get no catch-signal handling.
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) return;
  if (cfs[0] || cfs[1]) {
    // Read before the flag is set, to tell a newly inserted card from one already in use.
    const bool was = T_NAV_bCatchSignalCardInUse() != FALSE;
    T_NAV_vSetCatchSignalCardInUse(TRUE);
    // The argument names the slots: 2 for both, 0 for the first alone, 1 for the second alone.
    hooks.loadCatchSignalLakeList(cfs[0] && cfs[1] ? 2 : cfs[0] ? 0 : 1);
    // The layer, its keys and its state are torn down when the cards first come into use, and each
    // time both slots hold one; a single card already in use keeps its view.
    if ((cfs[0] && cfs[1]) || !was) {
      U_VIEW_bUnRegisterLayer(NAV_CATCH_SIGNAL_LAYER);
      U_KEYBOARD_bUnregisterKeys(M_CATCH_SIGNAL, 0x1FFFE);
      hooks.catchSignalReset(TRUE);
    }
  } else if (fetch_u32("CMNU", NO_MENU) != INFO_MENU) {
    T_NAV_vSetCatchSignalCardInUse(FALSE);
    hooks.catchSignalReset(FALSE);
  }
}

// The vector chart's own menus apply with the in-house source, or the
// default source with an own vector card present.
bool own_vector_chart() {
  const U32 source = fetch_u32("SCSL", 0);
  return (source == 0 && NAV_hooks().qvVectorCardAvailable() != FALSE) || source == NAV_VECTOR_CHART_SOURCE;
}

// The n of an item "XYZn" / the k of "SHkn", "SMkn", "SXkn".
U32 digit(FOURCHARID id, int at) {
  // Reads the id as its four bytes in memory, so position 0 is the first letter. "SHP2" at 3 gives
  // 2; a byte that is not a digit gives 255, which fails each range test in handle_pattern.
  const char c = reinterpret_cast<const char*>(&id)[at];
  return c >= '0' && c <= '9' ? static_cast<U32>(c - '0') : 0xFFu;
}
// Compares the first n bytes only, since an id has no terminator.
bool is(FOURCHARID id, const char* prefix, size_t n) { return std::memcmp(&id, prefix, n) == 0; }

// Hands the hook the partner item that must give way. a to d spell its id, bMax says whether that
// partner is the maximum, and other is the value just set.
void adjust(bool bMax, char a, char b, char c, char d, float other) {
  NAV_hooks().adjustRange(bMax ? TRUE : FALSE, MAKE_FOURCHARID(a, b, c, d), other);
}

// The defaults are set first and the waypoint icon after them, so the icon written here is the
// last word; the save is signalled once both are done. Marks made later pick the icon up through
// "SWDI".
void handle_ice_mode(BOOLEAN on) {
  s_bIceMode.store(on);
  T_NAV_vSetDefaultSettings(TRUE);
  H_DATABASE_bUpdateValueU32(FOURCC("SWDI"), on != FALSE ? NAV_FIRST_ICE_ICON : 0, P_NORMAL);
  L_SEMA_Signal(static_cast<SEMA>(kSettingsSave));
  log_me("[%d]%s: ice mode change done", __LINE__, kSource);
}

// The switch between raw and map data, the live map's own sub-menu action.
void raw_or_map() { NAV_hooks().chartSettings(NAV_CS_RAW_OR_MAP_DATA, 0); }
void live_map_shown(BOOLEAN shown) { T_NAV_vLiveMapShownEntries(shown); }

// The settings-dependent cases that are named by a pattern (per preset or
// per highlight range).
bool handle_pattern(FOURCHARID id, const DB_DATA_TYPE& v) {
  // Returns true for an id it recognises, even when a switch being off means nothing is done. The
  // last character of these ids is the preset, 0 to 2, except in the "SWH" group, where 0 is
  // handled by the main switch.
  const NAV_HOOKS& hooks = NAV_hooks();
  const char* s = reinterpret_cast<const char*>(&id);
  if (is(id, "SHP", 3) && digit(id, 3) <= 2) {
    // The change counts as handled; the map is not rebuilt for a highlight that is not shown.
    if (s_bDepthHighLightOn.load() == FALSE) return true;
    hooks.liveMapRegenerate(FALSE);
    if (own_vector_chart()) {
      // Range 0: the shallow-water highlight of the depth-highlight menus.
      hooks.chartSettings(v.u32Val != 0 ? NAV_CS_SHOW_DEPTH_HIGHLIGHT_MENUS : NAV_CS_HIDE_DEPTH_HIGHLIGHT_MENUS, 0);
    } else {
      hooks.chartSettings(NAV_CS_CHART_TAB_SAFETY_DEPTH, v.u32Val != 0 ? 1 : 0);
    }
    return true;
  }
  // The third character is the range and the fourth the preset: "SH21" is range 2 of preset 1.
  if (s[0] == 'S' && s[1] == 'H' && digit(id, 2) >= 1 && digit(id, 2) <= 4 && digit(id, 3) <= 2) {
    const U32 k = digit(id, 2);
    // Only range 1 depends on the depth-highlight switch and redraws the live map; ranges 2 to 4
    // go straight to the hooks.
    if (k == 1) {
      if (s_bDepthHighLightOn.load() == FALSE) return true;
      hooks.liveMapRegenerate(FALSE);
    }
    hooks.setDepthHighlight(k, v.u32Val != 0 ? TRUE : FALSE);
    // Without the vector chart's own menus, range 1 drives the sliders of the chart tab instead.
    if (k == 1 && !own_vector_chart()) {
      hooks.chartSettings(NAV_CS_CHART_TAB_HIGHLIGHT_SLIDERS, v.u32Val != 0 ? 1 : 0);
      return true;
    }
    hooks.chartSettings(v.u32Val != 0 ? NAV_CS_SHOW_DEPTH_HIGHLIGHT_MENUS : NAV_CS_HIDE_DEPTH_HIGHLIGHT_MENUS,
                        static_cast<S32>(k));
    return true;
  }
  // The two limits of a range differ in one letter: a new "SM20" moves "SX20" when needed, and a
  // new "SX20" moves "SM20".
  if ((s[1] == 'M' || s[1] == 'X') && s[0] == 'S' && digit(id, 2) >= 1 && digit(id, 2) <= 4 && digit(id, 3) <= 2) {
    if (s[2] == '1' && s[3] == '0') hooks.liveMapRegenerate(FALSE);
    // A minimum keeps its maximum one step above it, a maximum its minimum
    // one step below.
    adjust(s[1] == 'M', 'S', s[1] == 'M' ? 'X' : 'M', s[2], s[3], v.fVal);
    return true;
  }
  // The third letter chooses the setting and is case-sensitive: X and W form one pair of limits, x
  // and w another.
  if (is(id, "SD", 2) && digit(id, 3) <= 2) {
    switch (s[2]) {
      case 'S':
        hooks.chartSettings(NAV_CS_SHOW_DEPTH_PALETTE_MENUS, v.u32Val != 0 ? 1 : 0);
        // Hiding the menus is not enough, as the palette also has a hot entry in each navigation
        // pane.
        if (v.u32Val == 0) {
          for (const NAV_PANE& p : g_T_NAV_aNavViews) {
            U_MENU_bUnregisterHotMenuItem(&Depth_Color_Palette, p.view, p.split);
          }
        }
        return true;
      case 'L':
        hooks.chartSettings(NAV_CS_SHOW_CONTOUR_LINES_MENUS, v.u32Val != 0 ? 1 : 0);
        return true;
      case 'X':
        adjust(false, 'S', 'D', 'W', s[3], v.fVal);
        return true;
      case 'W':
        // W is the lower limit and X the upper: a new "SDW1" adjusts "SDX1" as the maximum, and
        // the X case does the reverse.
        adjust(true, 'S', 'D', 'X', s[3], v.fVal);
        return true;
      case 'x':
        adjust(false, 'S', 'D', 'w', s[3], v.fVal);
        return true;
      case 'w':
        adjust(true, 'S', 'D', 'x', s[3], v.fVal);
        return true;
      case 'U':
        // Copied into the item that is in force; the "SARO" message then shows or hides the
        // slider. The z case feeds "SACH" in the same way.
        H_DATABASE_bUpdateValueBoolean(FOURCC("SARO"), v.u32Val != 0 ? TRUE : FALSE, P_NORMAL);
        return true;
      case 'z':
        H_DATABASE_bUpdateValueBoolean(FOURCC("SACH"), v.u32Val != 0 ? TRUE : FALSE, P_NORMAL);
        return true;
      case 't':
        // Off and on again, so that the entries are built anew with the changed setting.
        hooks.chartSettings(NAV_CS_SHOW_CONTOUR_LINES_MENUS, 0);
        hooks.chartSettings(NAV_CS_SHOW_CONTOUR_LINES_MENUS, 1);
        return true;
      case 'Y':
        // Palettes below 4 have no blue shades.
        hooks.chartSettings(NAV_CS_BLUE_PALETTE, v.u32Val < 4 ? 0 : 1);
        return true;
      default:
        return false;
    }
  }
  if (s[0] == 'S' && s[1] == 'Y' && (s[2] == 'A' || s[2] == 'G' || s[2] == 'M' || s[2] == 'W') && digit(id, 3) <= 2) {
    // The family letter sits in the low byte and 256 is added for "on": A is 65 when off and 321
    // when on.
    hooks.chartSettings(NAV_CS_CHART_OBJECT_FAMILY, s[2] + (v.u32Val != 0 ? 256 : 0));
    return true;
  }
  if (is(id, "SWH", 3) && (s[3] == '1' || s[3] == '2')) {
    // While "SSDS" is on, this depth is carried over to "SRDS"; the "SRDS" case carries the other
    // way, into the item of the chosen preset.
    if (fetch_bool("SSDS") != FALSE) H_DATABASE_bUpdateEverythingFloat(FOURCC("SRDS"), v.fVal, P_NORMAL, D_DEPTH,
                                                                        nullptr, DB_NEVER_EXPIRES);
    return true;
  }
  return false;
}

}  // namespace

// Entry point for each subscribed item. Fixed ids are handled in the switch; whatever has no case
// there goes to handle_pattern, whose result is not used, so an unknown id is silently ignored.
void T_NAV_vHandleNewData(const MESSAGE_NEW_DATA* pMessage) {
  if (pMessage == nullptr) return;
  const NAV_HOOKS& hooks = NAV_hooks();
  const FOURCHARID id = pMessage->FourCharId;
  const DB_DATA_TYPE& v = pMessage->dbValue;
  // Comes before the dispatch, so the cached live-map setting is current when a case below has the
  // map regenerated.
  T_NAV_vCacheLiveMapSetting(id, v);
  switch (id) {
    case FOURCC("SLNG"):
      if (v.u32Val != s_u32Language.load()) s_u32Language.store(v.u32Val);
      return;
    case FOURCC("SNHL"):
      s_bHeadingLine.store(v.u32Val != 0 ? TRUE : FALSE);
      return;
    case FOURCC("CVEW"):
      handle_view(static_cast<LAYER_ID>(v.s32Val));
      return;
    case FOURCC("CNDA"):
      handle_drift_anchor();
      return;
    case FOURCC("CVAS"):
      chart_keys(U_VIEW_eCurrentView(), static_cast<SPLIT_WINDOW_TYPE>(v.s32Val));
      // Only a look at the flag: using it up here would make the view message that follows
      // deactivate the cursor.
      if (s_bOpenPilotBook.load() == FALSE) cursor_inactive();
      return;
    case FOURCC("SSEN"):
      sonar_displays();
      return;
    case FOURCC("SSTS"):
      T_NAV_vEnableSonarDisplays(v.u32Val != 0 ? TRUE : FALSE, v.u32Val);
      return;
    case FOURCC("CCRT"): {
      if (T_NAV_bCurrentActiveRouteMenuCreated() != FALSE) return;
      S32 route = -1;
      // A negative route means none is being travelled. The menu then stays uncreated and the next
      // message tries again; once created, later messages return at the first test.
      if (H_DATABASE_bFetchS32(FOURCC("CCRT"), &route, nullptr, nullptr) == FALSE || route < 0) return;
      T_NAV_vRegister_Current_Traveling_Route_Menu();
      T_NAV_vSetCurrentActiveRouteMenuCreated();
      refresh_routes_under_cursor();
      return;
    }
    case FOURCC("CLRT"):
      if (T_NAV_bLastRouteMenuCreated() != FALSE) return;
      T_NAV_vRegister_Last_Saved_Route_Menu();
      log_me("[%d]%s: index last saved route = %d\n", __LINE__, kSource, v.s32Val);
      refresh_routes_under_cursor();
      return;
    case FOURCC("CLWC"):
      T_NAV_vUpdateCursorToWaypointMenuRegistration();
      hooks.groupHandleNewData();
      if (T_NAV_bLastWaypointMenuCreated() == FALSE) T_NAV_vRegister_Last_Waypoint_Menu();
      return;
    case FOURCC("CCST"):
      handle_state();
      return;
    case FOURCC("IPEN"):
    case FOURCC("SPCO"): {
      // Fetched for both ids, since the slider below depends on the two items together: "IPEN" on
      // and "SPCO" not 0.
      const BOOLEAN ext = fetch_bool("IPEN");
      if (id == FOURCC("IPEN")) {
        if (ext != FALSE) {
          // Label and value correspond by position. The arrays are static, so the pointers given
          // to the menu stay valid after this call.
          static const MENU_TITLE k3[] = {&Nav_Off, &Overlay_Photo, &Overlay_Full};
          static const U32 k3v[] = {0, 1, 2};
          static const MENU_TITLE k2[] = {&Nav_Off, &Nav_On};
          static const U32 k2v[] = {0, 1};
          U_MENU_bRegisterTab(&Dirarova, DIRAROVA_TAB_PRIORITY, &PlatTab_icon, M_BASIC);
          U_MENU_bRegisterMainSelectorMenu(&Aerial_Overlay_2D, &Dirarova, MENU_DIRAROVA_2D_AERIAL_OVERLAY,
                                           FOURCC("SPCO"), 3, k3, k3v, M_BASIC);
          U_MENU_bRegisterMainSelectorMenu(&Enabled_3D, &Dirarova, MENU_DIRAROVA_3D_ENABLED, FOURCC("SP3E"), 2, k2,
                                           k2v, M_BASIC);
          U_MENU_bRegisterMainSelectorMenu(&Aerial_Overlay_3D, &Dirarova, MENU_DIRAROVA_3D_AERIAL_OVERLAY,
                                           FOURCC("SP3O"), 2, k2, k2v, M_BASIC);
        } else {
          U_MENU_bUnregisterTab(&Dirarova);
        }
      }
      static constexpr MENU_LIMITS kTransparency[] = {{U_NONE, 0, 100, 10}};
      const bool slider = ext != FALSE && fetch_u32("SPCO", 0) != 0;
      for (const NAV_PANE& p : g_T_NAV_aNavViews) {
        if (slider) {
          U_MENU_bRegisterHotSliderMenu(&Overlay_Transparency, nullptr, MENU_DIRAROVA_OVERLAY_TRANSPARENCY,
                                        FOURCC("SPOT"), kTransparency, nullptr, nullptr, nullptr, M_BASIC, p.view,
                                        p.split);
        } else {
          U_MENU_bUnregisterHotMenuItem(&Overlay_Transparency, p.view, p.split);
        }
      }
      return;
    }
    case FOURCC("IPPB"): {
      DRAW_FUNCTION* chart = hooks.drawFunction(NAV_DRAW_CHART);
      DRAW_FUNCTION* book = hooks.drawFunction(NAV_DRAW_PILOT_BOOK);
      // Both panes need a draw function. If one is missing the view is not registered, and nothing
      // is taken down either.
      if (v.u32Val != 0 && chart != nullptr && book != nullptr) {
        U_VIEW_bRegisterLayerSplit(chart, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, USED_BY_NONE, 0, FOURCC("SVCH"), FALSE,
                                   &Nav_Playback, &Nav_Simulation, &Nav_Simulation, SPLIT_LEFT_WINDOW, FOURCC("SZCH"));
        U_VIEW_bRegisterLayerSplit(book, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, USED_BY_NONE, 0, FOURCC("SVCH"), FALSE,
                                   &Nav_Playback, &Nav_Simulation, &Nav_Simulation, SPLIT_RIGHT_WINDOW, FOURCC("SZCH"));
        // The view's data boxes, as over the other split chart views; the page
        // is drawn by its pane alone.
        U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, INFO_CHART_PILOT_BOOK_LAYER,
                              CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, 0x333333, 0, TRUE, nullptr, nullptr, nullptr);
      } else if (v.u32Val == 0) {
        // Switches to the plain chart before the layers go, so the screen is not left on a view
        // without layers.
        if (U_VIEW_eCurrentView() == CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY) put_s32("CVEW", CHART_VIEW_PRIORITY);
        U_VIEW_bUnRegisterLayer(INFO_CHART_PILOT_BOOK_LAYER);
        U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
        U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
      }
      return;
    }
    case FOURCC("CSLR"):
      handle_card_choice(v.u32Val == 1 ? TRUE : FALSE);
      return;
    case FOURCC("CSD0"):
    case FOURCC("CSD1"):
      handle_card_slots();
      return;
    case FOURCC("CMNU"):
      s_eCurrentMenu.store(v.u32Val);
      // An open menu gets the cursor keys; with none open they go back to the view.
      H_KEYBOARD_vSetCursorKeyMode(v.u32Val != NO_MENU ? HKEY_MENU : HKEY_VIEW);
      return;
    case FOURCC("SCB1"):
      // The reset entry is only added, here for a value of 0 or more; a negative value does not
      // remove it.
      if (v.s32Val >= 0) {
        U_MENU_bRegisterMainActionMenu(&Reset_Base_Overlay, &Chart, MENU_BASE_OVERLAY_RESET_MENU,
                                       T_NAV_vResetBaseOverlay, FALSE, M_BASIC);
      }
      return;
    case FOURCC("SCCI"):
      cache_interval(s_lakeInterval, v.u32Val);
      return;
    case FOURCC("SCSL"):
      // The chart views and menus are the navigation side's, which a unit
      // has only once a receiver was found (its set-up builds them then).
      if (T_NAV_bGPSDetected() == FALSE) return;
      T_NAV_vRefreshBirdsEyeViews();
      hooks.chartSettings(NAV_CS_UPDATE_CHART_MENU, 0);
      return;
    case FOURCC("CSL0"):
    case FOURCC("CSL1"): {
      S32 t[2] = {0, 0};
      H_DATABASE_bFetchS32(FOURCC("CSL0"), &t[0], nullptr, nullptr);
      H_DATABASE_bFetchS32(FOURCC("CSL1"), &t[1], nullptr, nullptr);
      // One slot with chart type 2 is enough for the shoreline choice to be offered.
      if (t[0] == 2 || t[1] == 2) {
        static const MENU_TITLE kChoices[] = {&Nav_Off, &Shoreline_Auto, &Shoreline_Manual};
        static const U32 kValues[] = {0, 1, 2};
        U_MENU_bRegisterSubMenuSelectorMenu(&Shoreline_Reference, &MapWeaver_Options, nullptr,
                                            MENU_MAPWEAVER_SHORELINE_REFERENCE, FOURCC("SACR"), 3, kChoices, kValues,
                                            M_BASIC);
        // 2 is the manual choice in the table above, the only one that shows the edge-mark menus.
        hooks.chartSettings(NAV_CS_EDGE_MARK_SOURCE_MENUS, fetch_u32("SACR", 0) == 2 ? 1 : 0);
      } else {
        U_MENU_bUnregisterSubMenuItem(&MapWeaver_Options, &Shoreline_Reference);
        hooks.chartSettings(NAV_CS_EDGE_MARK_SOURCE_MENUS, 0);
      }
      // The chart menus (and with them the bird's-eye views) only once a
      // receiver was found, as for the chart source above.
      if (T_NAV_bGPSDetected() != FALSE) hooks.chartSettings(NAV_CS_UPDATE_CHART_MENU, 0);
      return;
    }
    case FOURCC("SCDC"):
    case FOURCC("SCHR"):
    case FOURCC("SCHZ"):
    case FOURCC("SWH0"):
      hooks.liveMapRegenerate(FALSE);
      return;
    case FOURCC("SACH"):
      live_map_shown(v.u32Val != 0 ? TRUE : FALSE);
      hooks.liveMapRegenerate(FALSE);
      return;
    case FOURCC("SARO"):
      hooks.chartSettings(NAV_CS_RIGHT_TRANSPARENCY_SLIDER, v.u32Val != 0 ? 1 : 0);
      return;
    case FOURCC("SCHD"):
      hooks.chartSettings(NAV_CS_HIGHLIGHT_RANGE_SLIDERS, v.u32Val != 0 ? 1 : 0);
      return;
    case FOURCC("SCRZ"):
      hooks.chartSettings(NAV_CS_SAFETY_DEPTH_SLIDER, v.u32Val != 0 ? 1 : 0);
      return;
    case FOURCC("SACT"):
    case FOURCC("SACL"):
    case FOURCC("SACE"):
    case FOURCC("SAC1"):
    case FOURCC("SAC2"):
    case FOURCC("SAC3"):
    case FOURCC("SAC4"):
    case FOURCC("SACD"):
    case FOURCC("SABI"):
    case FOURCC("SABA"):
    case FOURCC("SABC"):
    case FOURCC("SAHL"):
    case FOURCC("SAVI"):
    case FOURCC("SAVA"):
    case FOURCC("SAVC"):
    case FOURCC("SAVL"):
    case FOURCC("SACG"):
      hooks.liveMapRegenerate(FALSE);
      return;
    case FOURCC("SACN"):
    case FOURCC("SACX"): {
      const bool min = id == FOURCC("SACN");
      // A new minimum adjusts "SACX" as the maximum, a new maximum adjusts "SACN", and the map is
      // regenerated after that.
      adjust(min, 'S', 'A', 'C', min ? 'X' : 'N', v.fVal);
      hooks.liveMapRegenerate(FALSE);
      log_me(min ? "[%d]%s: MWL min range = %f\n" : "[%d]%s: MWL max range = %f\n", __LINE__, kSource,
             static_cast<double>(v.fVal));
      return;
    }
    case FOURCC("SACI"):
      cache_interval(s_liveInterval, v.u32Val);
      hooks.liveMapRegenerate(FALSE);
      return;
    case FOURCC("SARI"):
      cache_interval(s_liveRightInterval, v.u32Val);
      return;
    case FOURCC("SACR"):
      hooks.liveMapRegenerate(FALSE);
      hooks.chartSettings(NAV_CS_EDGE_MARK_SOURCE_MENUS, v.u32Val == 2 ? 1 : 0);
      return;
    case FOURCC("SABL"):
    case FOURCC("SABR"):
    case FOURCC("SABT"):
      hooks.chartSettings(NAV_CS_MWL_BOTTOM_OPTIONS_MENU, 0);
      hooks.liveMapRegenerate(FALSE);
      hooks.chartSettings(NAV_CS_BOTTOM_TYPE_MENUS, static_cast<S32>(fetch_u32("SABT", 1)));
      return;
    case FOURCC("SCCS"): {
      hooks.chartSettings(NAV_CS_CHART_STYLE_MENUS, 0);
      const U32 preset = v.u32Val;
      // The preset becomes the last character of an id, so it must be a single digit that exists:
      // preset 1 reads "SDU1".
      if (preset <= 2) {
        BOOLEAN b = FALSE;
        H_DATABASE_bFetchBoolean(MAKE_FOURCHARID('S', 'D', 'U', static_cast<char>('0' + preset)), &b, nullptr,
                                 nullptr);
        H_DATABASE_bUpdateValueBoolean(FOURCC("SARO"), b, P_NORMAL);
      }
      return;
    }
    case FOURCC("SCCR"): {
      const U32 preset = fetch_u32("SCCS", 0);
      // Same limit as in the preset case above; beyond it "SACH" keeps its value.
      if (preset > 2) return;
      BOOLEAN b = FALSE;
      H_DATABASE_bFetchBoolean(MAKE_FOURCHARID('S', 'D', 'z', static_cast<char>('0' + preset)), &b, nullptr, nullptr);
      H_DATABASE_bUpdateValueBoolean(FOURCC("SACH"), b, P_NORMAL);
      return;
    }
    case FOURCC("SDH0"):
      // Stored first, because the handlers of the highlight items test this flag.
      s_bDepthHighLightOn.store(v.u32Val != 0 ? TRUE : FALSE);
      hooks.chartSettings(NAV_CS_SETUP_DEPTH_HIGHLIGHT_MENUS, 0);
      if (own_vector_chart()) hooks.chartSettings(NAV_CS_SETUP_DEPTH_HIGHLIGHT_MENUS, 1);
      hooks.liveMapRegenerate(FALSE);
      return;
    case FOURCC("SRDS"):
      if (fetch_bool("SSDS") != FALSE) {
        const U32 preset = fetch_u32("SCCS", 0);
        // The remainder keeps the built id within "SWH0" to "SWH2"; a preset of 4 would write
        // "SWH1".
        H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID('S', 'W', 'H', static_cast<char>('0' + (preset % 3))),
                                          v.fVal, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
      }
      return;
    case FOURCC("SUDP"): {
      // Stored before the menus are rebuilt, so an interval cached from here on uses the new unit.
      s_u32DepthUnit.store(v.u32Val);
      // The hook has its own numbering: 0 for feet, 1 for metres, 2 for fathoms. An unknown unit
      // is passed on as metres.
      hooks.clSetUnitType(v.u32Val == U_FEET ? 0 : v.u32Val == U_FATHOMS ? 2 : 1);
      hooks.chartSettings(NAV_CS_MWL_CONTOUR_INTERVALS_MENU, 0);
      const U32 preset = fetch_u32("SCCS", 0) % 3;
      BOOLEAN lines = FALSE;
      H_DATABASE_bFetchBoolean(MAKE_FOURCHARID('S', 'C', 'L', static_cast<char>('0' + preset)), &lines, nullptr,
                               nullptr);
      // The contour-line menus show depths in the unit, so they are built again, but only if the
      // chosen preset has the lines on.
      if (lines != FALSE) {
        hooks.chartSettings(NAV_CS_SHOW_CONTOUR_LINES_MENUS, 0);
        hooks.chartSettings(NAV_CS_SHOW_CONTOUR_LINES_MENUS, 1);
      }
      return;
    }
    case FOURCC("SICE"):
      handle_ice_mode(v.u32Val != 0 ? TRUE : FALSE);
      return;
    default:
      handle_pattern(id, v);
      return;
  }
}

float T_NAV_fLakeChartContourInterval() { return interval_in_force(s_lakeInterval); }
float T_NAV_fLiveMapContourInterval() { return interval_in_force(s_liveInterval); }
float T_NAV_fLiveMapRightContourInterval() { return interval_in_force(s_liveRightInterval); }

void T_NAV_vFetchContourIntervals() {
  U32 unit = U_FEET;
  // The unit must come first, as the intervals below are converted with it. An interval whose item
  // is missing stays untaken and keeps answering with the factory index.
  if (H_DATABASE_bFetchU32(FOURCC("SUDP"), &unit, nullptr, nullptr) != FALSE) s_u32DepthUnit.store(unit);
  for (INTERVAL* i : {&s_lakeInterval, &s_liveInterval, &s_liveRightInterval}) {
    U32 index = 0;
    if (H_DATABASE_bFetchU32(i->id, &index, nullptr, nullptr) != FALSE) cache_interval(*i, index);
  }
}

// The live map's own entries of the MapWeaver sub-menu while its data is
// shown: the transparency and the switch between raw and map data.
void T_NAV_vLiveMapShownEntries(BOOLEAN shown) {
  static constexpr MENU_LIMITS kTransparency[] = {{U_NONE, 0, 100, 10}};
  // Only 0 in "SACM" means raw data; an absent item counts as map data.
  const bool raw = fetch_u32("SACM", 1) == 0;
  if (shown != FALSE) {
    U_MENU_bRegisterSubMenuSliderMenu(&Transparency, &MapWeaver, nullptr, MENU_MAPWEAVER_TRANSPARENCY, FOURCC("SACT"),
                                      kTransparency, nullptr, nullptr, nullptr, M_BASIC);
    // The entry offers the opposite of what is shown now, so label and priority both depend on the
    // present state.
    U_MENU_bRegisterSubMenuActionMenu(raw ? &Show_Map_Data : &Show_Raw_Data, &MapWeaver, nullptr,
                                      raw ? MENU_MAPWEAVER_SHOW_MAP_DATA : MENU_MAPWEAVER_SHOW_RAW_DATA, raw_or_map,
                                      FALSE, M_BASIC);
    return;
  }
  // Map data comes back before the entries go.
  if (raw) raw_or_map();
  // Either switch entry may have been registered, depending on the data shown at that time, so
  // both are removed.
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, &Transparency);
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, &Show_Raw_Data);
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, &Show_Map_Data);
}

void T_NAV_vRefreshLiveMapContourInterval(U32 u32Index, U32 u32DepthUnit) {
  // The unit comes from the caller, not from the cached "SUDP" value, so a refresh can run before
  // that is updated. An index outside the table changes nothing.
  cache_interval(s_liveInterval, u32Index, u32DepthUnit);
}
U32 T_NAV_u32LiveMapContourIntervalIndex() { return s_liveInterval.index.load(); }
void T_NAV_vSetDepthHighLightOn(BOOLEAN bOn) { s_bDepthHighLightOn.store(bOn != FALSE ? TRUE : FALSE); }
BOOLEAN T_NAV_bDepthHighLightOn() { return s_bDepthHighLightOn.load(); }
BOOLEAN T_NAV_bChartKeysRegistered() { return s_bKeysRegistered.load(); }
void T_NAV_vSetOpenPilotBook(BOOLEAN bOpen) { s_bOpenPilotBook.store(bOpen); }
BOOLEAN T_NAV_bOpenPilotBook() { return s_bOpenPilotBook.load(); }
void T_NAV_vResetBaseOverlay() { NAV_hooks().chartSettings(NAV_CS_RESET_BASE_OVERLAY, 0); }

void T_NAV_vResetNewDataForTests();
void T_NAV_vResetNewDataForTests() {
  s_bKeysRegistered.store(FALSE);
  s_bOpenPilotBook.store(FALSE);
  bWaterOfsetCheck.store(FALSE);
  eLastState.store(0);
  s_bDepthHighLightOn.store(FALSE);
  s_u32DepthUnit.store(U_FEET);
  for (INTERVAL* i : {&s_lakeInterval, &s_liveInterval, &s_liveRightInterval}) {
    i->index.store(0);
    i->value.store(0.0f);
    // From here the readers use the factory index again, whatever index and value hold.
    i->taken.store(false);
  }
}

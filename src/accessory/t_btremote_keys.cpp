// The wireless remote's button assignments: the action tables, the check-box
// map of the set-up menus, the settings ('SK..') with their factory values,
// the per-view assignment table and the four set-up menus.
#include <cstring>
#include <new>

#include "accessory/accessory_hooks.h"
#include "accessory/t_btremote.h"
#include "accessory/t_btremote_state.h"
#include "runtime/l_utils.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/s_transducer_phrases.h"
#include "text/phrases.h"
#include "ui/t_view_capture.h"
#include "ui/u_menu.h"

using namespace btremote;
namespace st = sonar_text;

namespace {

// Priorities passed to write_u32. User choices, corrected values and factory resets are written
// with kStrong; defaults seeded without a factory reset go in with kWeak.
constexpr U32 kStrong = 2;
constexpr U32 kWeak = 15;

// An entry that refers to a setting by its ID and has no function. The array reference of size 5
// accepts only four-character literals, so an ID of the wrong length does not compile.
constexpr REMOTE_KEY_ACTION item(MENU_TITLE label, const char (&id)[5], VISUAL_CONFIRMATION_TYPE conf,
                                 MENU_TITLE location = nullptr, U32 add = 0) {
  return {FALSE, nullptr, FOURCC(id), conf, label, location, add};
}
// An entry that runs a function: its ID is 0 and it asks for no visual confirmation. Entries that
// need both a function and a confirmation are written out in full.
constexpr REMOTE_KEY_ACTION action(MENU_TITLE label, REMOTE_ACTION_FUNCTION f, MENU_TITLE location = nullptr) {
  return {TRUE, f, 0, VISUAL_CONF_NONE, label, location, 0};
}

}  // namespace

namespace btremote {

// The index of an entry is the value stored in the setting, here SK12. Reordering a table changes
// what stored values mean, and a change of length must be matched in kSettings and in the row
// ranges of the set-up menus.
REMOTE_KEY_ACTION s_KeyActionSonar2D_PlusMinus[5] = {
    item(&BTR_Sensitivity, "SSS2", VISUAL_CONF_MENU),
    item(&st::Chart_Speed, "SSSP", VISUAL_CONF_MENU, nullptr, 14),
    item(&st::Surface_Clutter, "SSCL", VISUAL_CONF_MENU),
    item(&st::Lower_Range, "SSMD", VISUAL_CONF_MENU),
    item(&st::Noise_Filter, "SSNF", VISUAL_CONF_MENU, &Sonar_Tab, 8),
};
// Stays zeroed until reset_action_tables fills it, so its labels are null before reset_state has
// run.
REMOTE_KEY_ACTION s_KeyActionSonar2D_Menu[7] = {};
// Entries 2 to 4 are the ones the chart menu can hide, by the fixed rows 21 to 23. Moving them
// means changing that filter too.
REMOTE_KEY_ACTION s_KeyActionChartQor_PlusMinus[5] = {
    action(&BTR_Zoom, T_BTREMOTE_vChartZoom, &BTR_Chart),
    item(&BTR_Casting_Rings, "SNCR", VISUAL_CONF_MENU, &UI_Nav),
    item(&BTR_Depth_Colors, "SCDC", VISUAL_CONF_MENU, &BTR_QV_Chart),
    item(&BTR_Shallow_Water_Highlight, "SCHZ", VISUAL_CONF_MENU, &BTR_QV_Chart),
    item(&BTR_Depth_Highlight, "SCHD", VISUAL_CONF_MENU, &BTR_QV_Chart),
};
// Serves both SK53 and SK54, so the key's press and hold settings offer the same choices while
// each keeps its own value.
REMOTE_KEY_ACTION s_KeyActionChartQor_Menu[5] = {
    item(&BTR_Vessel_Offset, "SVOS", VISUAL_CONF_MESSAGEBOX, &BTR_Chart, 1),
    item(&BTR_Chart_Orientation, "SCOR", VISUAL_CONF_MESSAGEBOX, &BTR_Chart),
    item(&BTR_Waypoint_Proximity_Flags, "SNWP", VISUAL_CONF_MESSAGEBOX, &UI_Nav, 9),
    item(&BTR_MapWeaver, "SACH", VISUAL_CONF_MESSAGEBOX, &BTR_QV_Chart, 9),
    item(&BTR_MapWeaver_Record, "DUDI", VISUAL_CONF_MESSAGEBOX, &BTR_QV_Chart, 1),
};
REMOTE_KEY_ACTION s_KeyActionChartNav_PlusMinus[3] = {
    action(&BTR_Zoom, T_BTREMOTE_vChartZoom, &BTR_Chart),
    item(&BTR_Casting_Rings, "SNCR", VISUAL_CONF_MENU, &UI_Nav),
    item(&BTR_Shaded_Depth, "SCSD", VISUAL_CONF_MENU, &BTR_Chart),
};
// Index 3, the aerial overlay, is tested by number in T_BTREMOTE_vSetupChartVendorMenu and has to
// stay there.
REMOTE_KEY_ACTION s_KeyActionChartNav_Menu[7] = {
    item(&BTR_Chart_Detail_Level, "SCDL", VISUAL_CONF_MESSAGEBOX, &BTR_Chart),
    {TRUE, ACCESSORY_vChartDeclutter, 0, VISUAL_CONF_MESSAGEBOX, &BTR_Chart_Declutter, nullptr, 0},
    item(&BTR_Chart_Orientation, "SCOR", VISUAL_CONF_MESSAGEBOX, &BTR_Chart),
    item(&BTR_Chart_Aerial_Overlay, "SPCO", VISUAL_CONF_MESSAGEBOX, &BTR_Dirarova, 3),
    item(&BTR_Waypoint_Proximity_Flags, "SNWP", VISUAL_CONF_MESSAGEBOX, &UI_Nav, 9),
    item(&BTR_MapWeaver, "SACH", VISUAL_CONF_MESSAGEBOX, &BTR_QV_Chart, 9),
    item(&BTR_MapWeaver_Record, "DUDI", VISUAL_CONF_MESSAGEBOX, &BTR_QV_Chart, 1),
};
REMOTE_KEY_ACTION s_KeyAction_MarkHold[3] = {
    action(&BTR_Power_Off, T_BTREMOTE_vPowerOff),
    action(&BTR_MOB, T_BTREMOTE_vMOB),
    item(&BTR_Sonar, "SSEN", VISUAL_CONF_MESSAGEBOX, nullptr, 1),
};
REMOTE_KEY_ACTION s_KeyActionICE_Flasher_PlusMinus[5] = {
    item(&st::Gain, "SSS2", VISUAL_CONF_MENU),
    item(&st::Chart_Speed, "SSSP", VISUAL_CONF_MENU, nullptr, 14),
    item(&st::Surface_Clutter, "SSCL", VISUAL_CONF_MENU),
    item(&st::Lower_Range, "SSMD", VISUAL_CONF_MENU),
    item(&st::Noise_Filter, "SSNF", VISUAL_CONF_MENU, &Sonar_Tab, 8),
};
// Shared by SK83 and SK84, which start on different entries: defaults 1 and 2.
REMOTE_KEY_ACTION s_KeyActionICE_Flasher_Menu[7] = {};
REMOTE_KEY_ACTION s_KeyActionICE_Sonar2D_PlusMinus[5] = {
    item(&st::Gain, "SSS2", VISUAL_CONF_MENU),
    item(&st::Chart_Speed, "SSSP", VISUAL_CONF_MENU, nullptr, 14),
    item(&st::Surface_Clutter, "SSCL", VISUAL_CONF_MENU),
    item(&st::Lower_Range, "SSMD", VISUAL_CONF_MENU),
    item(&st::Noise_Filter, "SSNF", VISUAL_CONF_MENU, &Sonar_Tab, 8),
};
REMOTE_KEY_ACTION s_KeyActionICE_Sonar2D_Menu[10] = {};
REMOTE_KEY_ACTION s_KeyActionICE_Mark[2] = {
    action(&BTR_Waypoint, T_BTREMOTE_vWaypoint),
    action(&BTR_MapWeaver_Live, T_BTREMOTE_vMapWeaver_Live),
};
// Here the default is index 2, not 0, both in kSettings and in T_BTREMOTE_vSetDefaults.
REMOTE_KEY_ACTION s_KeyActionICE_MarkHold[3] = {
    action(&BTR_Power_Off, T_BTREMOTE_vPowerOff),
    action(&BTR_Waypoint, T_BTREMOTE_vWaypoint),
    action(&BTR_MapWeaver_Live, T_BTREMOTE_vMapWeaver_Live),
};

// Restores the three tables that apply_sonar_conditions edits in place, so changes made for an
// earlier transducer or CHIRP state do not outlive a reset.
void reset_action_tables() {
  // Written out because it carries both a function and an ID, which neither helper produces.
  const REMOTE_KEY_ACTION recording = {TRUE,     T_VIEW_vToggleRecordingState, FOURCC("CSRE"), VISUAL_CONF_MESSAGEBOX,
                                       &BTR_Sonar_Recording, nullptr, 1};
  const REMOTE_KEY_ACTION frequency = item(&st::Display_Frequency_2D, "SSSV", VISUAL_CONF_MESSAGEBOX, &Sonar_Tab);
  const REMOTE_KEY_ACTION chirpIr = item(&st::CHIRP_IR, "SICR", VISUAL_CONF_MESSAGEBOX);
  const REMOTE_KEY_ACTION cone = item(&st::Cone_Angle, "SICA", VISUAL_CONF_MESSAGEBOX);
  const REMOTE_KEY_ACTION style = item(&st::Flasher_Style, "SSRF", VISUAL_CONF_MESSAGEBOX);
  const REMOTE_KEY_ACTION rts = item(&st::RTS_Window, "SSRW", VISUAL_CONF_MESSAGEBOX, &Sonar_Tab);
  const REMOTE_KEY_ACTION twin = item(&st::TwinBlazer_2D, "STVG", VISUAL_CONF_MESSAGEBOX, &Sonar_Tab);
  const REMOTE_KEY_ACTION colors = item(&st::Sonar_Colors, "SSPL", VISUAL_CONF_MESSAGEBOX);
  const REMOTE_KEY_ACTION fish = item(&st::Fish_Detect_Plus, "SSFI", VISUAL_CONF_MESSAGEBOX, &Sonar_Tab);
  const REMOTE_KEY_ACTION sonar = item(&BTR_Sonar, "SSEN", VISUAL_CONF_MESSAGEBOX, nullptr, 1);
  const REMOTE_KEY_ACTION declutter = item(&st::Declutter, "SICS", VISUAL_CONF_MESSAGEBOX);
  // The frequency entry has to be at index 0 in each of these arrays, and chirpIr and cone at 1
  // and 2 in the two ice tables, because apply_sonar_conditions addresses them by number.
  const REMOTE_KEY_ACTION normal[7] = {frequency, recording, rts, twin, sonar, colors, fish};
  const REMOTE_KEY_ACTION flasher[7] = {frequency, chirpIr, cone, style, recording, twin, colors};
  const REMOTE_KEY_ACTION ice[10] = {frequency, chirpIr, cone, style, declutter, recording, rts, twin, colors, fish};
  // The sizes are those of the local arrays, so a local array and its destination must keep the
  // same number of entries.
  std::memcpy(s_KeyActionSonar2D_Menu, normal, sizeof normal);
  std::memcpy(s_KeyActionICE_Flasher_Menu, flasher, sizeof flasher);
  std::memcpy(s_KeyActionICE_Sonar2D_Menu, ice, sizeof ice);
}

// One row per check box. The row number is the context given to the menu callbacks, and the rows
// of a setting are consecutive, so first row plus value finds a choice: SK93 starts at 78, and its
// value 3 is row 81.
REMOTE_MENU_MAP s_RemoteMenuMap[REMOTE_MENU_MAP_ROWS] = {};

namespace {
// In the order the settings are loaded at start.
const SETTING_ROWS kSettings[] = {
    {FOURCC("SK01"), 51, 3, s_KeyAction_MarkHold, 0},
    {FOURCC("SK82"), 54, 5, s_KeyActionICE_Flasher_PlusMinus, 0},
    {FOURCC("SK83"), 59, 7, s_KeyActionICE_Flasher_Menu, 1},
    {FOURCC("SK84"), 66, 7, s_KeyActionICE_Flasher_Menu, 2},
    {FOURCC("SK92"), 73, 5, s_KeyActionICE_Sonar2D_PlusMinus, 0},
    {FOURCC("SK93"), 78, 10, s_KeyActionICE_Sonar2D_Menu, 1},
    {FOURCC("SK94"), 88, 10, s_KeyActionICE_Sonar2D_Menu, 2},
    {FOURCC("SK02"), 98, 2, s_KeyActionICE_Mark, 0},
    {FOURCC("SK03"), 100, 3, s_KeyActionICE_MarkHold, 2},
    {FOURCC("SK12"), 0, 5, s_KeyActionSonar2D_PlusMinus, 0},
    {FOURCC("SK13"), 5, 7, s_KeyActionSonar2D_Menu, 0},
    {FOURCC("SK14"), 12, 7, s_KeyActionSonar2D_Menu, 0},
    {FOURCC("SK52"), 19, 5, s_KeyActionChartQor_PlusMinus, 0},
    {FOURCC("SK53"), 24, 5, s_KeyActionChartQor_Menu, 0},
    {FOURCC("SK54"), 29, 5, s_KeyActionChartQor_Menu, 0},
    {FOURCC("SK62"), 34, 3, s_KeyActionChartNav_PlusMinus, 0},
    {FOURCC("SK63"), 37, 7, s_KeyActionChartNav_Menu, 0},
    {FOURCC("SK64"), 44, 7, s_KeyActionChartNav_Menu, 0},
};
}  // namespace

// Returns a pointer into the static table, or nullptr for a setting that has no check boxes, such
// as SK22 or SK05. Callers that take arbitrary IDs have to test for it.
const SETTING_ROWS* setting_rows(FOURCHARID fcid) {
  for (const SETTING_ROWS& r : kSettings) {
    if (r.fcid == fcid) return &r;
  }
  return nullptr;
}

// Maps the third character of a setting ID to a view. 1 and 9 give the same row, so the normal and
// ice 2D settings share it. 0 and anything above 9 give -1, which also catches a non-digit whose
// subtraction of '0' wrapped.
S32 view_row_of_digit(U32 u32Digit) {
  static const S32 rows[10] = {-1,
                               REMOTE_VIEW_SONAR_2D,
                               REMOTE_VIEW_SONAR_DI,
                               REMOTE_VIEW_SONAR_SI,
                               REMOTE_VIEW_SONAR_360,
                               REMOTE_VIEW_CHART_QOR,
                               REMOTE_VIEW_CHART_NAV,
                               REMOTE_VIEW_RADAR,
                               REMOTE_VIEW_FLASHER,
                               REMOTE_VIEW_SONAR_2D};
  return u32Digit < 10 ? rows[u32Digit] : -1;
}

// Rebuilds the state in place, so references to it keep the same address. Nothing else may use the
// state meanwhile. The marks end up cleared; T_BTREMOTE_vSetDefaults sets them and therefore has
// to run afterwards.
void reset_state() {
  TASK_STATE& s = state();
  s.~TASK_STATE();
  new (&s) TASK_STATE();
  for (const SETTING_ROWS& r : kSettings) {
    // The position restarts at 0 for each setting: for SK14, which starts at row 12, i = 1 fills
    // row 13 with position 1.
    for (U32 i = 0; i < r.u32Count; ++i) s_RemoteMenuMap[r.u32FirstRow + i] = {i, r.fcid, FALSE};
  }
  reset_action_tables();
}

}  // namespace btremote

namespace {

// Selects row `row` of its setting in the marks only.
void mark_row(U32 row) {
  // Gives the check boxes radio-button behaviour: rows with the same setting ID are cleared before
  // one is set. The row is not checked here, so callers must pass one below REMOTE_MENU_MAP_ROWS.
  const FOURCHARID fcid = s_RemoteMenuMap[row].fcid;
  for (REMOTE_MENU_MAP& m : s_RemoteMenuMap) {
    if (m.fcid == fcid) m.bIsSelected = FALSE;
  }
  s_RemoteMenuMap[row].bIsSelected = TRUE;
}

// Returns a character code, not a number. Character 0 is in the lowest byte, so for SK13 index 2
// gives '1' and index 3 gives '3'.
U32 digit(FOURCHARID fcid, int i) { return static_cast<U32>((fcid >> (8 * i)) & 0xFF); }

// A setting of the current mode that shares row 0 or word 7 with the other mode.
void apply_mode_rows() {
  // Settings of both modes are loaded one after the other and the last write to a shared word
  // wins. SK12 is loaded after SK92, and SK03 after SK01, so without this pass ice mode would keep
  // the normal 2D keys and normal mode the ice hold action.
  const BOOLEAN ice = state().s_bInIceMode;
  const char* const ids[4][2] = {{"SK12", "SK92"}, {"SK13", "SK93"}, {"SK14", "SK94"}, {"SK01", "SK03"}};
  for (const auto& pair : ids) {
    const char* id = pair[ice != FALSE ? 1 : 0];
    const FOURCHARID f = MAKE_FOURCHARID(id[0], id[1], id[2], id[3]);
    const SETTING_ROWS* r = setting_rows(f);
    T_BTREMOTE_vSetSelected(f, fetch_u32(f, r->u32Default));
  }
}

}  // namespace

BOOLEAN T_BTREMOTE_bIsSelected(U32 u32Context) {
  // The context comes from the menu, so it is checked before it is used as an index.
  if (u32Context >= REMOTE_MENU_MAP_ROWS) return FALSE;
  return s_RemoteMenuMap[u32Context].bIsSelected;
}

// Updates the three places that hold a choice: the marks, the stored setting and the view table.
// Row 81 marks position 3, writes 3 to SK93 and puts 3 in word 3 of the 2D view.
BOOLEAN T_BTREMOTE_bSelect(U32 u32Context) {
  // Reports TRUE here as well, although nothing was changed.
  if (u32Context >= REMOTE_MENU_MAP_ROWS) return TRUE;
  mark_row(u32Context);
  const REMOTE_MENU_MAP& m = s_RemoteMenuMap[u32Context];
  write_u32(m.fcid, m.u32MenuPosition, kStrong);
  T_BTREMOTE_vSetSelected(m.fcid, m.u32MenuPosition);
  return TRUE;
}

// Copies a setting's value into the per-view table. For a value in range it touches neither the
// marks nor the stored setting, so the caller has to keep those in step. IDs that do not begin
// with SK are ignored.
void T_BTREMOTE_vSetSelected(FOURCHARID fcid, U32 u32Value) {
  if (digit(fcid, 0) != 'S' || digit(fcid, 1) != 'K') return;
  const SETTING_ROWS* r = setting_rows(fcid);
  // Settings without rows, such as SK22, have no count to check against and pass through
  // unchanged.
  if (r != nullptr && u32Value >= r->u32Count) {
    // A value from the settings file or the PC link beyond the setting's
    // rows would reach another setting's rows and past the action table.
    log_me("remote: setting %c%c%c%c holds %u, beyond its %u choices: its default %u is used", 'S', 'K',
           static_cast<char>(digit(fcid, 2)), static_cast<char>(digit(fcid, 3)), static_cast<unsigned>(u32Value),
           static_cast<unsigned>(r->u32Count), static_cast<unsigned>(r->u32Default));
    u32Value = r->u32Default;
    // The corrected value is also stored and marked, so the setting, the menu and the view table
    // agree again.
    write_u32(fcid, u32Value, kStrong);
    mark_row(r->u32FirstRow + u32Value);
  }
  TASK_STATE& s = state();
  // The hold action of the mark key does not depend on the view, so it goes into word 7 of each
  // view's row. The two modes use separate settings for that same word.
  if (fcid == FOURCC("SK01") || fcid == FOURCC("SK03")) {
    for (auto& row : s.s_u32ViewKeyDefs) row[7] = u32Value;
    return;
  }
  if (fcid == FOURCC("SK02")) {
    for (auto& row : s.s_u32ViewKeyDefs) row[0] = u32Value;
    return;
  }
  // A character below '0' wraps to a large unsigned number, which view_row_of_digit rejects.
  const U32 d = digit(fcid, 2) - '0';
  const U32 k = digit(fcid, 3) - '0';
  const S32 row = view_row_of_digit(d);
  if (row < 0) return;
  switch (k) {
    // Plus and minus are two words but one choice, so both get the same value.
    case 2: s.s_u32ViewKeyDefs[row][1] = s.s_u32ViewKeyDefs[row][2] = u32Value; break;
    case 3: s.s_u32ViewKeyDefs[row][3] = u32Value; break;
    case 4: s.s_u32ViewKeyDefs[row][10] = u32Value; break;
    default: break;
  }
}

// Also loads the settings, not just the defaults: it seeds them, then reads each one back, limits
// it, marks it and passes it on to the view table. It needs the rows filled by reset_state, since
// mark_row reads setting IDs from them.
void T_BTREMOTE_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  TASK_STATE& s = state();
  const U32 priority = bSetFactoryDefaults != FALSE ? kStrong : kWeak;
  write_u32(FOURCC("SK01"), 0, priority);
  // Covers the third characters 1 to 7, although only 1, 5 and 6 have rows in kSettings. The 3 and
  // 4 settings start at 1 for digit 2 and at 0 for the others.
  for (char d = '1'; d <= '7'; ++d) {
    write_u32(MAKE_FOURCHARID('S', 'K', d, '2'), 0, priority);
    write_u32(MAKE_FOURCHARID('S', 'K', d, '3'), d == '2' ? 1 : 0, priority);
    write_u32(MAKE_FOURCHARID('S', 'K', d, '4'), d == '2' ? 1 : 0, priority);
  }
  write_u32(FOURCC("SK05"), 0, priority);
  const char* const ice[] = {"SK82", "SK83", "SK84", "SK92", "SK93", "SK94"};
  // i % 3 gives 0, 1, 2 for the plus/minus, menu and menu-hold settings of each group. These
  // numbers have to match the defaults in kSettings.
  for (int i = 0; i < 6; ++i) write_u32(MAKE_FOURCHARID(ice[i][0], ice[i][1], ice[i][2], ice[i][3]), i % 3, priority);
  write_u32(FOURCC("SK02"), 0, priority);
  write_u32(FOURCC("SK03"), 2, priority);
  for (const SETTING_ROWS& r : kSettings) {
    U32 v = fetch_u32(r.fcid, r.u32Default);
    // Limited before mark_row, because a value past the count lands in another setting's rows:
    // SK01 starts at 51 with three choices, so a value of 5 would mark row 56, which belongs to
    // SK82.
    if (v >= r.u32Count) v = r.u32Default;
    mark_row(r.u32FirstRow + v);
    write_u32(r.fcid, v, kStrong);
    T_BTREMOTE_vSetSelected(r.fcid, v);
  }
  // Has to follow the loop, which has just written the settings of both modes to the shared words.
  apply_mode_rows();
  // These copies are what the menu code consults: the transducer and CHIRP flags choose the sonar
  // entries, and the card flag decides on the aerial overlay. They must be loaded before the menus
  // are set up.
  s.s_u32ChartSource = fetch_u32(FOURCC("SCPI"), 0);
  s.s_u32Deployed = fetch_u32(FOURCC("YMSS"), 0);
  s.s_u32UnitFeatures = fetch_u32(FOURCC("SIUF"), 0);
  s.s_u32InternetEnabled = fetch_u32(FOURCC("IPNE"), 0);
  s.s_bDirarovaCardEnabled = fetch_u32(FOURCC("IPEN"), 0) != 0 ? TRUE : FALSE;
  s.s_u32Current2DTransducer = fetch_u32(FOURCC("YST1"), 0);
  s.s_bChirpOn = fetch_u32(FOURCC("YCFE"), 0) != 0 ? TRUE : FALSE;
  s.s_bRemoteConnected = FALSE;
  write_u32(FOURCC("IBTR"), 0, priority);
  write_u32(FOURCC("IBTD"), 0, priority);
}

// ---- Set-up menus ----

namespace {

// u32First and u32Last are both inclusive row numbers in s_RemoteMenuMap, unlike kSettings, which
// holds a first row and a count.
struct SUB_MENU_ROWS {
  MENU_TITLE pName;
  U32 u32Priority;
  U32 u32First;
  U32 u32Last;
};

// Registers (or removes) one sub-menu of check boxes; `offered` says which
// rows are shown.
template <class OFFERED>
void check_boxes(MENU_TITLE pMenu, const SUB_MENU_ROWS& sub, BOOLEAN bEnable, OFFERED offered) {
  TASK_STATE& s = state();
  if (bEnable == FALSE) {
    // Removal goes by the labels remembered at registration, not by the action tables, since
    // apply_sonar_conditions may have put a different label there in the meantime. The filter is
    // not asked.
    for (U32 row = sub.u32First; row <= sub.u32Last; ++row) {
      // A null label means the row was filtered out or has already been removed, so removing twice
      // does not unregister it twice.
      if (s.apRegisteredLabel[row] == nullptr) continue;
      U_MENU_bUnregisterSubMenuItem(sub.pName, s.apRegisteredLabel[row]);
      s.apRegisteredLabel[row] = nullptr;
    }
    return;
  }
  // A line of one choice opens the sub-menu of its own name.
  U_MENU_bRegisterSubMenuSubMenu(sub.pName, pMenu, nullptr, static_cast<MENU_PRIORITY>(sub.u32Priority), &sub.pName,
                                 &sub.pName, nullptr, 1, M_BASIC);
  for (U32 row = sub.u32First; row <= sub.u32Last; ++row) {
    if (!offered(row)) continue;
    // The result is used without a null test: reset_state took the row's ID from kSettings, so the
    // lookup finds it.
    const SETTING_ROWS* r = setting_rows(s_RemoteMenuMap[row].fcid);
    MENU_TITLE label = r->pTable[s_RemoteMenuMap[row].u32MenuPosition].pString;
    s.apRegisteredLabel[row] = label;
    // The row number travels as the context and comes back to T_BTREMOTE_bIsSelected and
    // T_BTREMOTE_bSelect. The priority is the position plus 2, so the lines are numbered in table
    // order.
    U_MENU_bRegisterSubMenuCheckBoxMenu(label, sub.pName, nullptr,
                                        static_cast<MENU_PRIORITY>(s_RemoteMenuMap[row].u32MenuPosition + 2), row,
                                        T_BTREMOTE_bIsSelected, T_BTREMOTE_bSelect, M_BASIC);
  }
}

// Takes the menu apart from the inside out: check boxes first, then the sub-menus that held them,
// then the menu's own line under the remote menu.
void remove_menu(MENU_TITLE pMenu, const SUB_MENU_ROWS* subs, U32 count) {
  for (U32 i = 0; i < count; ++i) check_boxes(pMenu, subs[i], FALSE, [](U32) { return true; });
  for (U32 i = 0; i < count; ++i) U_MENU_bUnregisterSubMenuItem(pMenu, subs[i].pName);
  U_MENU_bUnregisterSubMenuItem(&BTR_Wireless_Remote, pMenu);
}

// The menus under "Wireless Remote": each line opens the sub-menu of its
// own name (the menu task keeps the pointers).
const MENU_TITLE kMenuNames[] = {&BTR_Sonar_2D_Menu, &BTR_Flasher_Menu, &BTR_Chart_Qor_Menu, &BTR_Chart_Vendor_Menu,
                                 &BTR_Options};

void add_menu(MENU_TITLE pMenu, U32 u32Priority) {
  // Looks up the address of the static kMenuNames element. The address of pMenu itself would
  // dangle once this function returns. A menu missing from that list is registered with no names
  // and a count of 0.
  const MENU_TITLE* name = nullptr;
  for (const MENU_TITLE& n : kMenuNames) {
    if (n == pMenu) name = &n;
  }
  U_MENU_bRegisterSubMenuSubMenu(pMenu, &BTR_Wireless_Remote, nullptr, static_cast<MENU_PRIORITY>(u32Priority), name,
                                 name, nullptr, name != nullptr ? 1 : 0, M_BASIC);
}

// Row 0 of the 2D menu tables by the transducer and the CHIRP display.
void apply_sonar_conditions() {
  // Edits the action tables in place, so it must run before check_boxes reads their labels.
  TASK_STATE& s = state();
  const REMOTE_KEY_ACTION frequency = s.s_bChirpOn != FALSE
                                          ? item(&st::CHIRP_Display_Frequency_2D, "YCFT", VISUAL_CONF_MESSAGEBOX,
                                                 &Sonar_Tab)
                                          : item(&st::Display_Frequency_2D, "SSSV", VISUAL_CONF_MESSAGEBOX, &Sonar_Tab);
  // Normal mode has only the frequency entry to adjust, and the ice tables are left alone.
  if (s.s_bInIceMode == FALSE) {
    s_KeyActionSonar2D_Menu[0] = frequency;
    return;
  }
  for (REMOTE_KEY_ACTION* t : {s_KeyActionICE_Flasher_Menu, s_KeyActionICE_Sonar2D_Menu}) {
    // With the ice transducer, entry 0 loses its ID and entries 1 and 2 get theirs; with another
    // transducer it is the reverse. Entries 1 and 2 keep their labels throughout, as only their
    // IDs are changed.
    if (s.s_u32Current2DTransducer == ICE_TRANSDUCER) {
      t[0].fcid = 0;
      t[1].fcid = FOURCC("SICR");
      t[2].fcid = FOURCC("SICA");
    } else {
      t[0] = frequency;
      t[1].fcid = 0;
      t[2].fcid = 0;
    }
  }
}

// Writes a setting's new value as its check box would.
void force_row(U32 row) { T_BTREMOTE_bSelect(row); }

// The menu ranges start at 6 and 13, one past the first rows 5 and 12 of SK13 and SK14, so the
// frequency entry, value 0, is not offered in normal mode.
const SUB_MENU_ROWS kSonarNormal[3] = {{&BTR_Sonar_2D_PlusMinus, 2, 0, 4},
                                       {&BTR_Sonar_2D_Menu_Key, 3, 6, 11},
                                       {&BTR_Sonar_2D_Menu_Hold, 4, 13, 18}};
// In ice mode the ranges cover the full settings, frequency entry included.
const SUB_MENU_ROWS kSonarIce[3] = {{&BTR_Sonar_2D_PlusMinus, 2, 73, 77},
                                    {&BTR_Sonar_2D_Menu_Key, 3, 78, 87},
                                    {&BTR_Sonar_2D_Menu_Hold, 4, 88, 97}};
const SUB_MENU_ROWS kFlasher[3] = {{&BTR_Flasher_PlusMinus, 2, 54, 58},
                                   {&BTR_Flasher_Menu_Key, 3, 59, 65},
                                   {&BTR_Flasher_Menu_Hold, 4, 66, 72}};
const SUB_MENU_ROWS kQor[3] = {{&BTR_Chart_Qor_PlusMinus, 2, 19, 23},
                               {&BTR_Chart_Qor_Menu_Key, 3, 24, 28},
                               {&BTR_Chart_Qor_Menu_Hold, 4, 29, 33}};
const SUB_MENU_ROWS kVendor[3] = {{&BTR_Chart_Vendor_PlusMinus, 2, 34, 36},
                                  {&BTR_Chart_Vendor_Menu_Key, 3, 37, 43},
                                  {&BTR_Chart_Vendor_Menu_Hold, 4, 44, 50}};
const SUB_MENU_ROWS kOptionsNormal[1] = {{&BTR_Mark_Hold, 2, 51, 53}};
// Ice mode adds a sub-menu for the plain mark key, and its hold choices are rows 100 to 102 of
// SK03 instead of 51 to 53 of SK01.
const SUB_MENU_ROWS kOptionsIce[2] = {{&BTR_Mark, 2, 98, 99}, {&BTR_Mark_Hold, 3, 100, 102}};

auto all_rows = [](U32) { return true; };

}  // namespace

void T_BTREMOTE_vSetupSonar2DMenu(BOOLEAN bEnable) {
  // The mode picks the rows for removal too, so the menu has to be removed before the mode flag
  // changes; otherwise the other mode's rows would be searched and the registered ones left
  // behind.
  const BOOLEAN ice = state().s_bInIceMode;
  const SUB_MENU_ROWS* sonar = ice != FALSE ? kSonarIce : kSonarNormal;
  if (bEnable == FALSE) {
    remove_menu(&BTR_Sonar_2D_Menu, sonar, 3);
    if (ice != FALSE) remove_menu(&BTR_Flasher_Menu, kFlasher, 3);
    return;
  }
  apply_sonar_conditions();
  if (ice == FALSE) {
    // Value 0 has no check box in normal mode, so it is moved to the first one offered: row 6 is 5
    // + 1, which stores value 1 in SK13. Row 13 does the same for SK14.
    if (fetch_u32(FOURCC("SK13"), 0) == 0) force_row(6);
    if (fetch_u32(FOURCC("SK14"), 0) == 0) force_row(13);
  }
  if (ice != FALSE) {
    add_menu(&BTR_Flasher_Menu, 2);
    for (const SUB_MENU_ROWS& sub : kFlasher) check_boxes(&BTR_Flasher_Menu, sub, TRUE, all_rows);
  }
  add_menu(&BTR_Sonar_2D_Menu, 2);
  for (U32 i = 0; i < 3; ++i) check_boxes(&BTR_Sonar_2D_Menu, sonar[i], TRUE, all_rows);
}

void T_BTREMOTE_vSetupChartQuorvellinMenu(BOOLEAN bEnable) {
  if (bEnable == FALSE) {
    remove_menu(&BTR_Chart_Qor_Menu, kQor, 3);
    return;
  }
  // False only when the Tovrine test holds and the Shoalcraft test does not.
  const bool highlights = ACCESSORY_bIsChartShoalcraft() != FALSE || ACCESSORY_bIsChartTovrine() == FALSE;
  // Values 2 to 4 belong to the rows about to be hidden. Resetting to row 19, the zoom, keeps the
  // stored choice among those shown; 0 and 1 are left as they are.
  if (!highlights && fetch_u32(FOURCC("SK52"), 0) > 1) force_row(19);
  add_menu(&BTR_Chart_Qor_Menu, 6);
  for (const SUB_MENU_ROWS& sub : kQor) {
    // The filter is also run for the two menu-key ranges, whose rows start at 24, so its upper
    // bound keeps them visible.
    check_boxes(&BTR_Chart_Qor_Menu, sub, TRUE, [highlights](U32 row) { return highlights || row < 21 || row > 23; });
  }
}

void T_BTREMOTE_vSetupChartVendorMenu(BOOLEAN bEnable) {
  if (bEnable == FALSE) {
    remove_menu(&BTR_Chart_Vendor_Menu, kVendor, 3);
    return;
  }
  const bool aerial = state().s_bDirarovaCardEnabled != FALSE;
  // Without the card the overlay choice is hidden. A setting that holds it, value 3, goes back to
  // value 0 before the boxes are registered.
  if (!aerial) {
    if (fetch_u32(FOURCC("SK63"), 0) == 3) force_row(37);
    if (fetch_u32(FOURCC("SK64"), 0) == 3) force_row(44);
  }
  add_menu(&BTR_Chart_Vendor_Menu, 7);
  for (const SUB_MENU_ROWS& sub : kVendor) {
    // Rows 40 and 47 are the overlay in the two settings: 37 + 3 and 44 + 3.
    check_boxes(&BTR_Chart_Vendor_Menu, sub, TRUE, [aerial](U32 row) { return aerial || (row != 40 && row != 47); });
  }
}

void T_BTREMOTE_vSetupOptionsMenu(BOOLEAN bEnable) {
  // As with the sonar menu, removal has to see the same mode as registration did.
  const BOOLEAN ice = state().s_bInIceMode;
  const SUB_MENU_ROWS* subs = ice != FALSE ? kOptionsIce : kOptionsNormal;
  const U32 count = ice != FALSE ? 2 : 1;
  if (bEnable == FALSE) {
    // The sync line is an action and not a check box, so remove_menu does not cover it and it is
    // unregistered separately, before its parent menu goes.
    U_MENU_bUnregisterSubMenuItem(&BTR_Options, &BTR_Sync_New_Remote);
    remove_menu(&BTR_Options, subs, count);
    return;
  }
  add_menu(&BTR_Options, 9);
  for (U32 i = 0; i < count; ++i) check_boxes(&BTR_Options, subs[i], TRUE, all_rows);
  // The sync line takes the number after the last sub-menu: 3 after the single one of normal mode,
  // 4 after the two of ice mode.
  U_MENU_bRegisterSubMenuActionMenu(&BTR_Sync_New_Remote, &BTR_Options, nullptr,
                                    static_cast<MENU_PRIORITY>(ice != FALSE ? 4 : 3), T_BTREMOTE_vSyncNewRemote, FALSE,
                                    M_BASIC);
}

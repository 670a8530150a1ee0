// The waypoint settings and the icon pickers of MARK: the default icon of a
// new waypoint ("SWDI") and whether MARK first asks for the icon ("STOS"),
// the "Waypoint Settings" edit window that changes both, the two pickers the
// navigation task opens instead of marking at once, and the icon category
// lists every icon choice of the manager offers.
//
// The windows are edit windows opened from outside the manager: they
// register their own keys and a layer that draws only the pop-ups. All entries
// run in the navigation task; the layer function runs in the view task.
#include <array>
#include <cstring>

#include "nav/t_nav.h"
#include "nav/t_nav_marks.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_dialogs_priv.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "text/phrases.h"
#include "unit/t_info.h"

namespace t_nav_group {
namespace {

// Position and icon number agree in this table, so choosing an entry needs no translation; only
// the slot of the icon not offered differs. That slot is refilled rather than dropped, since
// removing it would shift each later icon down by one.
constexpr std::array<U16, 83> make_all() {
  std::array<U16, 83> a{};
  for (U16 i = 0; i < a.size(); ++i) a[i] = i;
  // The position-hold point icon is not offered.
  a[IHELMO_HOLDFAST_ICON] = WAYPOINT1_ICON;
  return a;
}

constexpr std::array<U16, 83> ICONCATEGORY_DEFAULT_ARRAY = make_all();
// This list and the ones below set the order in which a category offers its icons. A row's value
// byte is a position in the current list, but what gets stored is the icon number found there, so
// reordering a list leaves saved settings intact. An icon may stand in several lists, as
// ROCKS1_ICON does here and under alerts.
constexpr std::array<U16, 16> ICONCATEGORY_ENVIRONMENT_ARRAY = {
    DUCK1_ICON,    TIMBER_ICON, WEED1_ICON,  WRECK1_ICON, STUMP_ICON,  DROP_OFF_ICON, REEF_ICON_ICON, GOOD_CATCH_ICON,
    SAND_BAR_ICON, ROCKS1_ICON, GRAVEL_ICON, SAND_ICON,   TURKEY_ICON, GROUSE_ICON,   MUD_ICON,       GRASS_ICON};
constexpr std::array<U16, 9> ICONCATEGORY_FISH_ARRAY = {FISH1_ICON,    BASS_ICON,     PANFISH_ICON,
                                                        TROUT_ICON,    STRIPER_ICON,  REDFISH_ICON,
                                                        SAILFISH_ICON, MACKERAL_ICON, LOBSTER_ICON};
constexpr std::array<U16, 7> ICONCATEGORY_RECREATION_ARRAY = {CAMP1_ICON,     RESTAURANT1_ICON, PLAYGROUND_ICON,
                                                              BEACH_ICON,     WATER_SKI_ICON,   SWIM_AREA_ICON,
                                                              PICNIC_ICON};
constexpr std::array<U16, 17> ICONCATEGORY_NAVIGATION_ARRAY = {
    ANCHOR1_ICON,     AIRPORT1_ICON, BOATRAMP1_ICON, BRIDGE_ICON_ICON, BUOY1_ICON,  HOME1_ICON,
    MOOR1_ICON,       PIER1_ICON,    SLIP1_ICON,     COAST_GUARD_ICON, CAR_ICON,    DAM_ICON,
    INFORMATION_ICON, BEACON_ICON,   WAYPOINT_SNAPSHOT_ICON, WAYPOINT_RECORDING_ICON, WAYPOINT1_ICON};
constexpr std::array<U16, 5> ICONCATEGORY_SUPPLIES_ARRAY = {BEVERAGE1_ICON, GAS1_ICON, PHONE1_ICON, SHOWER_ICON,
                                                            WATER_ICON};
constexpr std::array<U16, 6> ICONCATEGORY_ALERTS_ARRAY = {DANGER1_ICON, ROCKS1_ICON, NO_ANCHOR_ICON,
                                                          NO_HORN_ICON, MOB_ICON,    RESTRICTED_AREA_ICON};
constexpr std::array<U16, 7> ICONCATEGORY_GEOMETRY_ARRAY = {WAYPOINT1_ICON, CIRCLE_ICON, CROSS1_ICON, FINE_CROSS_ICON,
                                                            DIAMOND_ICON,   FLAG_ICON,   PATTERN_ICON};
constexpr std::array<U16, 16> ICONCATEGORY_ICE_ARRAY = {
    WAYPOINT_ICE_ICON,  BAD_ICE_HOLE_ICON, CRACK_IN_ICE_ICON, ICE_ICON,         THIN_ICE_ICON,    ATV_ICON,
    SNOWMOBILE_ICON,    SNOWFLAKE_ICON,    ICE_SHACK_ICON,    GOOD_ICE_HOLE_ICON, ICE_TROUT_ICON, ICE_CRAPPIE_ICON,
    ICE_PERCH_ICON,     ICE_PIKE_ICON,     ICE_WALLEYE_ICON,  ICE_FISHING_ICON};
// Stops the build when the icon numbers drift from the table: 82 is the last of the 83 positions
// and has to be the ice waypoint, so an icon inserted before it must be accompanied by a longer
// table.
static_assert(ICONCATEGORY_DEFAULT_ARRAY[70] == 70 && ICONCATEGORY_DEFAULT_ARRAY[71] == WAYPOINT1_ICON &&
              ICONCATEGORY_DEFAULT_ARRAY[82] == WAYPOINT_ICE_ICON);

constexpr FOURCHARID kSWDI = MAKE_FOURCHARID('S', 'W', 'D', 'I');
constexpr FOURCHARID kSTOS = MAKE_FOURCHARID('S', 'T', 'O', 'S');
constexpr FOURCHARID kSICE = MAKE_FOURCHARID('S', 'I', 'C', 'E');

// EDIT_FIELD has one list pointer, typed for strings. Icon rows store a U16 array behind it, which
// u8IconAt casts back, so such a list may be read only as U16.
const void* const* as_list(const U16* p) { return reinterpret_cast<const void* const*>(p); }

void good() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }

// ---- The windows' records ----
struct WAYPOINT_SETTINGS {
  // Working copy behind the settings window: the update function fills it from the rows, and only
  // the save function carries it into the globals and the database.
  U8 u8DefaultWaypointIcon;
  BOOLEAN s_bTurnOnSelection;
};

// The order is the meaning: position 0 stands for FALSE and position 1 for TRUE in
// s_bTurnOnSelection.
const void* const s_StringListDefaultSelect[] = {&Icon_Choice_Default, &Icon_Choice_Select};

WAYPOINT_SETTINGS s_WaypointSettings{};
// Each picker has its own result byte, handed to the window as pData; this lets both share one
// update and one save function.
U8 s_u8MarkIcon = 0;
U8 s_u8VesselMarkIcon = 0;
POINT posSavedBeforeMark{};

// One byte per list row: the index of the chosen entry.
char s_SettingsCategory = 0, s_SettingsIcon = 0, s_SettingsSelect = 0;
char s_MarkCategory = 0, s_MarkIcon = 0;
char s_VesselCategory = 0, s_VesselIcon = 0;

// The last element of each array is an empty field whose null name ends the walk over the rows, so
// a new row needs a larger array. Static storage keeps rows and windows alive after the opening
// function has returned.
std::array<EDIT_FIELD, 5> s_SettingsFields{};
std::array<EDIT_FIELD, 4> s_MarkFields{};
std::array<EDIT_FIELD, 4> s_VesselFields{};
POPUP_EDIT_WINDOW EditWinNewWaypoint{};
POPUP_EDIT_WINDOW EditWinWaypointIcon{};
POPUP_EDIT_WINDOW EditWinVesselWaypointIcon{};

// Does the part common to the three windows. The caller still has to set the update, save and key
// functions and then put the window into s_pPopupWindow.
void fill_window(POPUP_EDIT_WINDOW& w, const ARRAY_OF_STRING_PTRS* title, S32 height, EDIT_FIELD* fields,
                 void* pData, BOOLEAN bOutside) {
  vOpenEditWindow(w, title, 410, height, fields, pData, kNone);
  w.parent.pDestoryFunc = T_NAV_GROUP_vExitDialog;
  w.bOutside = bOutside;
}

// The default icon from "SWDI"; a missing or invalid item is replaced by the
// fall-back and written back. FALSE when it was replaced.
BOOLEAN read_default_icon(U8 u8Fallback, U8* pIcon) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  // Success of the fetch alone is not enough; the item must also be flagged valid. Only the low
  // byte of the stored number is used.
  if (H_DATABASE_bFetchU32(kSWDI, &value, &valid, nullptr) != FALSE && valid != FALSE) {
    *pIcon = static_cast<U8>(value & 0xFF);
    return TRUE;
  }
  *pIcon = u8Fallback;
  // Writing the fall-back at once means later readers of the item find the same icon that this
  // caller was given.
  H_DATABASE_bUpdateValueU32(kSWDI, u8Fallback, 2);
  return FALSE;
}

// Common path of both pickers. The position is taken before the window opens, so the mark belongs
// to the moment of the key press and not to the moment the icon is saved. When no position can be
// had, nothing is registered and no window appears.
void open_picker(BOOLEAN bVessel) {
  posSavedBeforeMark = POINT{};
  // On failure the navigation task has given its note and the bad click.
  if (T_NAV_vGetPosBeforeMark(&posSavedBeforeMark, bVessel) == FALSE) return;
  // Called before the lock below because it takes RES_NAV_DATA itself.
  vRegisterOutsideWindow();
  U8 icon = 0;
  // The result is ignored: a replaced icon is good enough here, while the settings window also
  // resets "STOS" in that case.
  read_default_icon(WAYPOINT1_ICON, &icon);
  // Held until the function returns, since the view task draws the pop-ups under the same mutex
  // and must not meet a half-filled window.
  MutexGuard lock(RES_NAV_DATA);
  s_u8WaypointIconUsed = icon;
  const bool vessel = bVessel != FALSE;
  char* category = vessel ? &s_VesselCategory : &s_MarkCategory;
  char* value = vessel ? &s_VesselIcon : &s_MarkIcon;
  auto& fields = vessel ? s_VesselFields : s_MarkFields;
  POPUP_EDIT_WINDOW& w = vessel ? EditWinVesselWaypointIcon : EditWinWaypointIcon;
  *category = 0;
  *value = cAllPosition(icon);
  // Category 0 is the full list, which vIconRow also starts with. The position from cAllPosition
  // is valid only for that list, so these starting values belong together.
  fields[0] = vCategoryRow(category, 60);
  fields[1] = vIconRow(&Icon, value, 60);
  fields[2] = vRow(&Save, EDIT_TYPE_SAVE, nullptr, nullptr, 60);
  fields[3] = EDIT_FIELD{};
  // Must point to a U8, because the update and save functions cast pData to that type without a
  // check.
  U8* pIcon = vessel ? &s_u8VesselMarkIcon : &s_u8MarkIcon;
  *pIcon = icon;
  fill_window(w, &New_Waypoint_Icon, 202, fields.data(), pIcon, FALSE);
  w.pUpdateDataFunc = T_NAV_GROUP_vUpdateEditWaypointIcon;
  w.pSaveFunc = T_NAV_GROUP_vSaveWaypointIcon;
  w.parent.pKeyHandleFunc = T_NAV_GROUP_bEditWindowHandleKeys;
  s_pPopupWindow = &w.parent;
  s_bMarkFlag = TRUE;
}

}  // namespace

U8 s_u8DefaultWaypointIcon = WAYPOINT1_ICON;
BOOLEAN s_bTurnOnSelectionForMark = FALSE;
U8 s_u8WaypointIconUsed = WAYPOINT1_ICON;

// Runs parallel to s_IconCategoryLists: the category row's value indexes both. Value 2, for
// example, shows the fish name here and selects the nine fish icons there. Add or move entries in
// both together.
const std::array<const void*, 9> s_StringListIconCategory = {
    &Icon_Category_All,      &Icon_Category_Environment, &Icon_Category_Fish,
    &Icon_Category_Recreation, &Icon_Category_Navigation, &Icon_Category_Supplies,
    &Icon_Category_Alerts,   &Icon_Category_Geometry,    &Icon_Category_Ice_Fishing};

const ICON_CATEGORY_LIST s_IconCategoryLists[9] = {
    {ICONCATEGORY_DEFAULT_ARRAY.data(), ICONCATEGORY_DEFAULT_ARRAY.size()},
    {ICONCATEGORY_ENVIRONMENT_ARRAY.data(), ICONCATEGORY_ENVIRONMENT_ARRAY.size()},
    {ICONCATEGORY_FISH_ARRAY.data(), ICONCATEGORY_FISH_ARRAY.size()},
    {ICONCATEGORY_RECREATION_ARRAY.data(), ICONCATEGORY_RECREATION_ARRAY.size()},
    {ICONCATEGORY_NAVIGATION_ARRAY.data(), ICONCATEGORY_NAVIGATION_ARRAY.size()},
    {ICONCATEGORY_SUPPLIES_ARRAY.data(), ICONCATEGORY_SUPPLIES_ARRAY.size()},
    {ICONCATEGORY_ALERTS_ARRAY.data(), ICONCATEGORY_ALERTS_ARRAY.size()},
    {ICONCATEGORY_GEOMETRY_ARRAY.data(), ICONCATEGORY_GEOMETRY_ARRAY.size()},
    {ICONCATEGORY_ICE_ARRAY.data(), ICONCATEGORY_ICE_ARRAY.size()},
};

// A zero point before the first picker and again after a save, which clears it.
POINT pGetPosSavedBeforeMark() { return posSavedBeforeMark; }

// Restores the settings and the saved position only; windows, rows and their value bytes keep
// their contents.
void vResetWaypointSettingsForTests() {
  s_u8DefaultWaypointIcon = WAYPOINT1_ICON;
  s_bTurnOnSelectionForMark = FALSE;
  s_u8WaypointIconUsed = WAYPOINT1_ICON;
  posSavedBeforeMark = POINT{};
  s_WaypointSettings = WAYPOINT_SETTINGS{};
}


// The value of a list row is a single byte holding an index, hence the length 1. A null mask gives
// length 0 and marks a row without a value, as the Save rows use it.
EDIT_FIELD vRow(const ARRAY_OF_STRING_PTRS* name, GROUP_MGR_EDIT_TYPE type, char* value, const char* mask,
                S16 leftPercent) {
  EDIT_FIELD f{};
  f.name = name;
  f.highlight = -1;
  f.type = type;
  f.string_len = mask != nullptr ? 1 : 0;
  f.value_string = value;
  f.candidate_mask = mask;
  f.left_part_percent = leftPercent;
  return f;
}

// The hook changes the row directly after this one, so an icon row has to follow at once.
EDIT_FIELD vCategoryRow(char* value, S16 leftPercent) {
  EDIT_FIELD f = vRow(&Icon_Category, EDIT_TYPE_STRING_LIST, value, "L", leftPercent);
  f.pHookDataFunc = T_NAV_GROUP_vEditIconCategoryChange;
  f.pDisplayList = s_StringListIconCategory.data();
  f.nDisplayList = static_cast<U16>(s_StringListIconCategory.size());
  return f;
}

EDIT_FIELD vIconRow(const ARRAY_OF_STRING_PTRS* name, char* value, S16 leftPercent) {
  EDIT_FIELD f = vRow(name, EDIT_TYPE_ICON_ARRAY, value, "A", leftPercent);
  f.pDisplayList = as_list(ICONCATEGORY_DEFAULT_ARRAY.data());
  f.nDisplayList = static_cast<U16>(ICONCATEGORY_DEFAULT_ARRAY.size());
  return f;
}

// Inverse of the full table, used to preselect an icon: WAYPOINT_ICE_ICON gives 82. Where an icon
// occurs twice the first position wins, and a number the table lacks gives 0, the first entry.
char cAllPosition(U8 u8Icon) {
  for (U32 i = 0; i < ICONCATEGORY_DEFAULT_ARRAY.size(); ++i)
    if (ICONCATEGORY_DEFAULT_ARRAY[i] == u8Icon) return static_cast<char>(i);
  return 0;
}

// Resolves the row's position through the list the row shows now, not through the full table: with
// the fish list and value 1 the result is BASS_ICON. A missing value or list, or a position past
// the end, gives icon number 0.
U8 u8IconAt(const EDIT_FIELD& f) {
  if (f.value_string == nullptr || f.pDisplayList == nullptr) return 0;
  // Made unsigned first, so that a byte above 127 fails the range test below instead of becoming a
  // negative index.
  const auto v = static_cast<unsigned char>(*f.value_string);
  if (v >= f.nDisplayList) return 0;
  return static_cast<U8>(reinterpret_cast<const U16*>(f.pDisplayList)[v]);
}

void vRegisterOutsideWindow() {
  U_KEYBOARD_bRegisterKeys(kMailbox, kKeysButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(kMailbox, kKeysCursor, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(T_NAV_GROUP_vWaypointSettingsRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
  {
    // Only the state change needs the lock; the scope ends before the key click is signalled.
    MutexGuard lock(RES_NAV_DATA);
    s_InputState = STATE_ITEM_LIST;
    s_GroupMgrMode = MODE_WAYPOINTSETTINGS;
  }
  good();
}

}  // namespace t_nav_group

using namespace t_nav_group;

// The second call builds and shows the window but registers nothing, so the first is what brings
// it keys and a layer.
void T_NAV_GROUP_vWaypointSettings_Setup() {
  vRegisterOutsideWindow();
  T_NAV_GROUP_vEditWaypointSettingsDiag();
}

// Reads and, where needed, repairs the database items before taking the lock, then builds the
// window under it. The rows and the working copy start from the same values, so saving without an
// edit stores what was loaded.
void T_NAV_GROUP_vEditWaypointSettingsDiag() {
  BOOLEAN ice = FALSE;
  H_DATABASE_bFetchBoolean(kSICE, &ice, nullptr, nullptr);
  U8 icon = 0;
  // The ice setting matters only when no valid default icon is stored; a valid one is kept in
  // either case.
  const BOOLEAN iconValid = read_default_icon(ice != FALSE ? WAYPOINT_ICE_ICON : WAYPOINT1_ICON, &icon);
  BOOLEAN select = FALSE;
  BOOLEAN selectValid = FALSE;
  const BOOLEAN read = H_DATABASE_bFetchBoolean(kSTOS, &select, &selectValid, nullptr);
  // The two items are repaired as a pair. If "SWDI" was missing, a stored "STOS" of TRUE is turned
  // to FALSE as well, so a replaced icon never comes with the selection switched on.
  if (read == FALSE || selectValid == FALSE || iconValid == FALSE) {
    select = FALSE;
    H_DATABASE_bUpdateValueBoolean(kSTOS, FALSE, 2);
  }
  MutexGuard lock(RES_NAV_DATA);
  s_u8DefaultWaypointIcon = icon;
  s_bTurnOnSelectionForMark = select != FALSE ? TRUE : FALSE;
  s_SettingsCategory = 0;
  s_SettingsIcon = cAllPosition(icon);
  s_SettingsSelect = s_bTurnOnSelectionForMark != FALSE ? 1 : 0;
  s_WaypointSettings = {icon, s_bTurnOnSelectionForMark};
  // Row order is relied on elsewhere: the update function reads row 1 as the icon and row 2 as the
  // selection.
  s_SettingsFields[0] = vCategoryRow(&s_SettingsCategory, -1);
  s_SettingsFields[1] = vIconRow(&Default_Waypoint_Icon, &s_SettingsIcon, -1);
  s_SettingsFields[2] = vRow(&New_Waypoint_Icon, EDIT_TYPE_STRING_LIST, &s_SettingsSelect, "L", -1);
  s_SettingsFields[2].pDisplayList = s_StringListDefaultSelect;
  s_SettingsFields[2].nDisplayList = 2;
  s_SettingsFields[3] = vRow(&Save, EDIT_TYPE_SAVE, nullptr, nullptr, -1);
  s_SettingsFields[4] = EDIT_FIELD{};
  fill_window(EditWinNewWaypoint, &Waypoint_Settings, 256, s_SettingsFields.data(), &s_WaypointSettings, TRUE);
  EditWinNewWaypoint.pUpdateDataFunc = T_NAV_GROUP_vUpdateEditWaypointSettings;
  EditWinNewWaypoint.pSaveFunc = T_NAV_GROUP_vSaveWaypointSettings;
  EditWinNewWaypoint.parent.pKeyHandleFunc = T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys;
  s_pPopupWindow = &EditWinNewWaypoint.parent;
}

// Answers TRUE whatever the general handler returned; the pickers install that handler directly
// and pass on its own answer.
BOOLEAN T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pMsg) {
  T_NAV_GROUP_bEditWindowHandleKeys(pWindow, pMsg);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_vUpdateEditWaypointSettings(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pData == nullptr) return TRUE;
  auto* s = static_cast<WAYPOINT_SETTINGS*>(pWindow->pData);
  s->u8DefaultWaypointIcon = u8IconAt(pWindow->pEditFields[1]);
  // Only the value 1 turns the selection on; a missing value or another index counts as off.
  const char* v = pWindow->pEditFields[2].value_string;
  s->s_bTurnOnSelection = v != nullptr && *v == 1 ? TRUE : FALSE;
  return TRUE;
}

// Takes over what the update function last put into the working copy, so that must have run after
// the final edit. Null data changes nothing and gives no click.
void T_NAV_GROUP_vSaveWaypointSettings(void* pData, U32) {
  if (pData == nullptr) return;
  const auto* s = static_cast<const WAYPOINT_SETTINGS*>(pData);
  s_u8DefaultWaypointIcon = s->u8DefaultWaypointIcon;
  s_bTurnOnSelectionForMark = s->s_bTurnOnSelection;
  H_DATABASE_bUpdateValueU32(kSWDI, s_u8DefaultWaypointIcon, 2);
  H_DATABASE_bUpdateValueBoolean(kSTOS, s_bTurnOnSelectionForMark, 2);
  T_NAV_vActivateUpdateHideStatus();
  good();
}

void T_NAV_GROUP_vSelectWaypointIconForMark() { open_picker(FALSE); }

void T_NAV_GROUP_vSelectWaypointIconForVesselMark() { open_picker(TRUE); }

// Serves both pickers: the icon is row 1 in each, and pData tells which result byte to write.
BOOLEAN T_NAV_GROUP_vUpdateEditWaypointIcon(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pData == nullptr) return TRUE;
  *static_cast<U8*>(pWindow->pData) = u8IconAt(pWindow->pEditFields[1]);
  return TRUE;
}

// Completes the mark that open_picker began, for either picker, with the chosen icon and the
// position kept since then. Without data the plain waypoint icon is used, so the mark is still
// made.
void T_NAV_GROUP_vSaveWaypointIcon(void* pData, U32) {
  const U8 icon = pData != nullptr ? *static_cast<const U8*>(pData) : static_cast<U8>(WAYPOINT1_ICON);
  // Enabled around this one mark only; an early return added between the two calls would leave it
  // switched on.
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  T_NAV_vHandleNamedMarkWithoutUpdatingPos(nullptr, icon, &posSavedBeforeMark, nullptr);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
  // Cleared only after the call above, which is given the address of this variable.
  posSavedBeforeMark = POINT{};
  good();
}

void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindow) {
  if (pBitmap == nullptr || psWindow == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  vDrawPopups(pBitmap);
}

// Finds the first string list directly followed by an icon row and gives that row the list of the
// chosen category. In the settings window rows 0 and 1 match, while row 2, also a string list, has
// the Save row behind it and would not.
void T_NAV_GROUP_vEditIconCategoryChange(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pEditFields == nullptr) return;
  for (EDIT_FIELD* f = pWindow->pEditFields; f->name != nullptr; ++f) {
    // Reading one row ahead stays inside the array, because the current row has a name and the
    // nameless end row comes later.
    EDIT_FIELD* next = f + 1;
    if (f->type != EDIT_TYPE_STRING_LIST || next->name == nullptr || next->type != EDIT_TYPE_ICON_ARRAY) continue;
    if (f->value_string == nullptr) return;
    const auto c = static_cast<unsigned char>(*f->value_string);
    if (c >= std::size(s_IconCategoryLists)) return;
    next->pDisplayList = as_list(s_IconCategoryLists[c].pIcons);
    next->nDisplayList = s_IconCategoryLists[c].nCount;
    // The old position belongs to the previous list and may lie past the new one, such as 70 from
    // the full list against nine fish icons. The first icon of the category becomes the choice.
    if (next->value_string != nullptr) *next->value_string = 0;
    return;
  }
}

// Switches row 3 by the style in row 2: styles 1 to 3 make it active, while 0, a higher number or
// a missing value makes it inactive.
void T_NAV_GROUP_vEditTrackStyleChange(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pEditFields == nullptr) return;
  EDIT_FIELD* f = pWindow->pEditFields;
  // Tested in ascending order, so a shorter window is left at its end row before anything behind
  // that row is read.
  for (U32 i = 0; i < 4; ++i)
    if (f[i].name == nullptr) return;
  const U8 style = f[2].value_string != nullptr ? static_cast<U8>(*f[2].value_string) : 0;
  // Breadcrumbs have no colour.
  f[3].bInactive = style >= 1 && style <= 3 ? FALSE : TRUE;
}

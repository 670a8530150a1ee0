// What the modules of the navigation manager window share: its modes, input
// states and pop-up records, the file-level state of the window, the sort
// records, and the functions the modules call across. Not for other areas
// (tests read it to check the state).
//
// The state is written by the navigation task and read by the view task's
// layer function; both hold RES_NAV_DATA while they do (the navigation task
// while it changes the list, the view task for the whole frame).
#pragma once

#include <array>
#include <atomic>

#include "graphics/g_bmp.h"
#include "graphics/g_font_def.h"
#include "graphics/g_icon.h"
#include "navdata/nav_group_records.h"
#include "navdata/nav_records.h"
#include "navmanager/t_nav_group.h"
#include "runtime/language.h"
#include "runtime/lsvc_gen.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

enum GROUP_MGR_MODE : U32 {
  MODE_INVALID = 0,
  MODE_BROWSE = 1,
  MODE_EDIT_GROUP = 2,
  MODE_EDIT_ROUTE = 3,
  MODE_MULTI_SELECT = 4,
  MODE_SEARCH = 5,
  MODE_PASTE = 6,
  MODE_WAYPOINTSETTINGS = 7,
  MODE_REORDER_WAYPOINT_IN_ROUTE = 8,
};

enum GROUP_MGR_INPUT_STATE : U32 {
  STATE_SLEEP = 0,
  STATE_ITEM_LIST = 1,
  STATE_OPTIONS_MENU = 2,
  STATE_SORTBY_MENU = 3,
};

enum GROUP_MGR_MULTI_SELECT_MODE : U32 {
  GROUP_MULTI_SELECT_INVALID = 0,
  GROUP_MULTI_SELECT_DELETE = 1,
  GROUP_MULTI_SELECT_EXPORT = 2,
  GROUP_MULTI_SELECT_DUPLICATE = 3,
  GROUP_MULTI_SELECT_MOVE = 4,
  GROUP_MULTI_SELECT_SHARE = 5,
  GROUP_MULTI_SELECT_LOCK = 6,
  GROUP_MULTI_SELECT_SHOW = 7,
  GROUP_MULTI_SELECT_HIDE = 8,
  GROUP_MULTI_SELECT_SETWAYPOINTICON = 9,
};

// What a change of everything in a group does.
enum CHANGE_ITEM_MODE : U32 {
  CHANGE_ITEM_TO_SHARE = 0,
  CHANGE_ITEM_TO_LOCK = 1,
  CHANGE_ITEM_TO_HIDE = 2,
  CHANGE_ITEM_TO_SHOW = 3,
};

// Applies one change to each item linked directly in the group (a group as a
// whole): 1, or -1 when a share or lock ran out of room.
S32 T_NAV_GROUP_s32ChangeAllItemShareOrHide(U16 indexGroup, CHANGE_ITEM_MODE changeMode);

enum SORTBY_ORDER : U32 {
  SORTBY_ATOZ = 0,
  SORTBY_ZTOA = 1,
  SORTBY_NEWEST = 2,
  SORTBY_OLDEST = 3,
  SORTBY_DISTANCE = 4,
  SORTBY_ICON = 5,
};

// The generic pop-up: the first member of every pop-up of the manager.
struct POPUP_WINDOW {
  const ARRAY_OF_STRING_PTRS* strTitle;
  BOOLEAN bActive;
  POINT ptAnchor;
  S32 nWidth;
  S32 nHeight;
  const char** ppStrFooter;
  void (*pDrawFunc)(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
  BOOLEAN (*pKeyHandleFunc)(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pMsg);
  // Called with RES_NAV_DATA held when the pop-up closes.
  void (*pDestoryFunc)(POPUP_WINDOW* pWindow);
  void* pData;
};

// The note pop-up.
struct POPUP_ALARMWINDOW {
  POPUP_WINDOW parent;
  const char* pStrMessage;   // narrow or wide by the current language; not owned
  U32 nUINoteCountdown;      // ticks of 1 s; 0 and above 0xFFFE: no count-down
  BOOLEAN (*pExitHandleFunc)();
};

// One sort record.
struct CMP_DATA {
  union {
    const char* pBuff;
    U8 u8Buff;
    U32 u32Buff;
    float fBuff;
  } puff;
  U16 u16ListIDs;
};

// One node of an option menu's tree.
enum GROUP_MGR_MENU_ITEM_STATE : U32 {
  GROUP_MGR_MENU_ITEM_STATE_IDLE = 0,
  GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED = 1,  // the item the cursor is on
  GROUP_MGR_MENU_ITEM_STATE_EXPANDED = 2,     // its sub-menu is open
};

struct GROUP_MGR_MENU_ITEM {
  GROUP_MGR_MENU_ITEM_STATE status;
  const ARRAY_OF_STRING_PTRS* strName;
  GROUP_MGR_MENU_ITEM* parent;       // null at the top level
  GROUP_MGR_MENU_ITEM* first_child;  // null for an action item
  void (*p2Function)(U32);           // the action, called with 0
  GROUP_MGR_MENU_ITEM* last;         // previous item of the level
  GROUP_MGR_MENU_ITEM* next;         // next item of the level
};

// A pop-up showing a menu tree from its first top-level item.
struct POPUP_MENU_WINDOW {
  POPUP_WINDOW parent;  // ptAnchor: where the top-left corner hangs
  GROUP_MGR_MENU_ITEM* pMenu;
  BOOLEAN bVeticalCentered;
  void* pData;
};

// ---- Edit windows: one table-driven pop-up for every item dialog ----

// Row kind and mask character in one: the enumerators are the characters.
enum GROUP_MGR_EDIT_TYPE : U8 {
  EDIT_TYPE_INVALID = 0,
  EDIT_TYPE_SAVE = 10,
  EDIT_TYPE_STATIC = ' ',
  EDIT_TYPE_00 = '0',
  EDIT_TYPE_01 = '1',
  EDIT_TYPE_03 = '3',
  EDIT_TYPE_05 = '5',
  EDIT_TYPE_07 = '7',
  EDIT_TYPE_09 = '9',
  EDIT_TYPE_CHAR = 'C',
  EDIT_TYPE_CHAR_U = 'U',
  EDIT_TYPE_MIXED_CHAR = 'M',
  EDIT_TYPE_NS = 'S',
  EDIT_TYPE_EW = 'W',
  EDIT_TYPE_YESNO = 'B',
  EDIT_TYPE_ICON = 'I',
  EDIT_TYPE_ICON_ARRAY = 'A',
  EDIT_TYPE_ICON_VAR = 'V',
  EDIT_TYPE_STRING_LIST = 'L',
  EDIT_TYPE_COLOR = 'O',
  EDIT_TYPE_TRACKSTYLE = 'T',
};

struct POPUP_EDIT_WINDOW;

// One row of an edit window; a list ends at the first row without a name.
struct EDIT_FIELD {
  const ARRAY_OF_STRING_PTRS* name;
  // -1 not focused, 0 focused, k > 0 focused with the cursor on character k-1.
  S16 highlight;
  GROUP_MGR_EDIT_TYPE type;
  U16 string_len;
  char* value_string;          // bytes, wide units, or one byte of a number
  const char* candidate_mask;  // one mask character per position
  S16 left_part_percent;       // 0 means 40
  BOOLEAN bInactive;           // hidden: not drawn, takes no row
  void (*pHookDataFunc)(POPUP_EDIT_WINDOW* pWindow);
  const void* const* pDisplayList;
  U16 nDisplayList;
  BOOLEAN bDisabled;  // drawn, never focused
};

struct POPUP_EDIT_WINDOW {
  POPUP_WINDOW parent;
  EDIT_FIELD* pEditFields;
  BOOLEAN bDirty;
  BOOLEAN (*pUpdateDataFunc)(POPUP_EDIT_WINDOW* pWindow);  // FALSE keeps the window open
  void (*pSaveFunc)(void* pData, U32 u32Index);
  void (*pCancelFunc)(U32 u32Index);
  void* pData;
  U16 u32Index;  // the item edited, 0xFFFF for a new one
  BOOLEAN bOutside;
};

enum SEARCHBY_MENU_MODE : U32 {
  SEARCHBY_NAME = 0,
  SEARCHBY_DATE = 1,
  SEARCHBY_DISTANCE = 2,
  SEARCHBY_ICON = 3,
  SEARCHBY_ICON_CATEGORY = 4,
};

void T_NAV_GROUP_vEditWindowDraw(POPUP_WINDOW* pWin, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_bEditWindowHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pMsg);
// The step of one value under one mask character; 255 for an unknown one.
// The list kinds read the focused row of the active window.
U16 T_NAV_GROUP_cEditWindowStepValue(U16 u16oldValue, GROUP_MGR_EDIT_TYPE type, BOOLEAN bForward);
// "Yes" and "No" of "Save Changes?" (run by the relay under RES_NAV_DATA).
void T_NAV_GROUP_vEditWindowSaveAndExit();
void T_NAV_GROUP_vEditWindowCancelAndExit();
// The waypoint settings' and pickers' windows, and the row hooks of icon
// categories and track styles.
void T_NAV_GROUP_vEditWaypointSettingsDiag();
BOOLEAN T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_GROUP_vUpdateEditWaypointSettings(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveWaypointSettings(void* pData, U32 u32Index);
BOOLEAN T_NAV_GROUP_vUpdateEditWaypointIcon(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveWaypointIcon(void* pData, U32 u32Index);
// Sets the icon row after the first list row to the chosen category's list.
void T_NAV_GROUP_vEditIconCategoryChange(POPUP_EDIT_WINDOW* pWindow);
// The fourth row ("Color") only for styles 1 to 3.
void T_NAV_GROUP_vEditTrackStyleChange(POPUP_EDIT_WINDOW* pWindow);
// The item dialogs' update functions (FALSE keeps the window open) and
// save functions (scratch record, item id or 0xFFFF for a new item).
BOOLEAN T_NAV_GROUP_bUpdateEditDataGroup(POPUP_EDIT_WINDOW* pWindow);
BOOLEAN T_NAV_GROUP_vUpdateEditDataWaypoint(POPUP_EDIT_WINDOW* pWindow);
BOOLEAN T_NAV_GROUP_bUpdateEditDataRoute(POPUP_EDIT_WINDOW* pWindow);
BOOLEAN T_NAV_GROUP_bUpdateEditDataTrack(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveGroupHeader(void* pData, U32 u32Index);
void T_NAV_GROUP_vSaveWaypoint(void* pData, U32 u32Index);
void T_NAV_GROUP_vSaveRouteHeader(void* pData, U32 u32Index);
void T_NAV_GROUP_vSaveTrack(void* pData, U32 u32Index);
// Save as: the updates and saves (scratch record, source item id).
BOOLEAN T_NAV_GROUP_vUpdateSaveAsDataWaypoint(POPUP_EDIT_WINDOW* pWindow);
BOOLEAN T_NAV_GROUP_bUpdateSaveAsDataRoute(POPUP_EDIT_WINDOW* pWindow);
BOOLEAN T_NAV_GROUP_bUpdateEditDataSaveAsTrack(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vWaypointSaveAs(void* pData, U32 u32Index);
void T_NAV_GROUP_vSaveAsRouteHeader(void* pData, U32 u32Index);
void T_NAV_GROUP_vDoSaveAsTrack(void* pData, U32 u32Index);

namespace t_nav_group {

inline constexpr U16 kNone = 0xFFFF;
inline constexpr U16 kListMax = 3100;
inline constexpr U16 kShowMax = 32;
inline constexpr U16 kPathRows = 16;
inline constexpr U16 kPathBytes = 20;
inline constexpr U32 kUndoMax = 3100;
// A walk up the parents gives up after this many steps (the table has 3000 slots).
inline constexpr U32 kParentSteps = 3000;
// A route with no waypoints sorts by distance as the Earth's circumference.
inline constexpr double kNoDistance = 40075004.0;
// Icon bytes of the other kinds in the icon order.
inline constexpr U8 kGroupIcon = 200;
inline constexpr U8 kRouteIcon = 201;
inline constexpr U8 kTrackIcon = 202;
inline constexpr MBOX kMailbox = M_NAV;
inline constexpr U32 kKeysButCursor = 0x1FFEF;
inline constexpr U32 kKeysCursor = 16;
inline constexpr U32 kKeysRelease = 0x1FFFE;

// ---- Modes and input ----
extern GROUP_MGR_INPUT_STATE s_InputState;
extern GROUP_MGR_MODE s_GroupMgrMode;
extern GROUP_MGR_MULTI_SELECT_MODE s_GroupMultiSelectMode;
extern void (*s_FuncPtr_MultiSelectDone)(U32);
extern void (*s_FuncPtr_NavConf_Yes)();
extern void (*s_FuncPtr_NavConf_No)();
extern POPUP_WINDOW* s_pPopupWindow;
extern POPUP_ALARMWINDOW* s_pPopupAlarmWindow;
extern POPUP_ALARMWINDOW s_AlarmWindow;      // the centred note
extern POPUP_ALARMWINDOW s_AlarmWindowLeft;  // the left-aligned note

// ---- The list ----
extern U16 s_u16CurrentGroupID;
extern U16 s_u16ParentGroupID;
extern U16 s_u16CurrentEditGroupID;
extern std::array<U16, kListMax> s_u16ListIDs;
extern U16 s_u16ListCount;
extern std::array<U16, kListMax> s_u16CurrentParentID;
extern std::array<U16, kListMax> s_u16CurrentGrandParentID;
extern U16 s_u16MaxShowItems;
extern U16 s_u16FirstShowItemIndexInList;
extern U16 s_u16ShowItemsCount;
extern std::array<U16, kShowMax> s_u16ShowItemIDs;
extern std::array<U16, kListMax> s_u16ShowCurrentParentID;
extern U16 s_u16HighlightIndex;
extern U16 s_u16CurrentGroupPathDepth;
extern char s_strGroupPath[kPathRows][kPathBytes];
extern char s_strInstructionText[256];
extern char s_strHighSelectionBarText[64];
extern char s_strLowSelectionBarText[64];
extern POINT s_PtItemListRightClickMenu;

// ---- Selection, clipboard and edit backups ----
extern std::array<U16, kListMax> s_u16SelectedIDs;
extern std::array<U16, kListMax> s_u16SelectedIDParents;
extern std::array<U16, kListMax> s_u16SelectedIDGrandparents;
extern U16 s_u16SelectedCount;
// The size of the selection the last confirmed export handed to the card
// task (the ids stay in s_u16SelectedIDs); cleared when the card task took it.
extern U16 s_u16SelectedForExportCount;
extern BOOLEAN s_bCutSelectedItems;
extern std::array<U32, kUndoMax> s_GroupEditUndoList;
extern U32 s_u32GroupEditUndoListCount;
extern U16 s_u16GroupIndexBackupForDelete;
extern U16 s_u16RouteIndexBackupForEdit;
extern ROUTE s_RouteBackupForEdit;
extern U16 s_u16RouteIndexBackupForDelete;
extern U16 s_u16NewAddedItemParentGroupID;
extern SORTBY_ORDER s_SortByOrder;
extern S16 s_s16SortByMenuSelection;
extern U16 s_u16NewMarkedWpUid;
extern U16 s_u16HighLightSearchResultListIndex;
extern U16 s_u16SearchResultListCount;
extern std::atomic<BOOLEAN> s_bWPMWindowUp;  // read by the readouts' task
extern U32 s_u32NavTimerCount;
extern std::array<BOOLEAN, NAV_ROUTE_POINTS> s_bSelectedWaypointInRoute;
extern std::array<CMP_DATA, kListMax> s_CmpDataList;
extern double s_u16GroupDistance;

// ---- The preview ----
extern U32 s_u32XOriginOffset;
extern std::array<U16, kListMax> s_u16ShowGroupListIDs;
extern U16 s_u16ShowGroupListCount;
extern std::array<U16, kListMax + 1> s_u16ItemsToDisplayOnChart;
extern POINT positionChartCenter;

// Marks of the slots one walk of the group tree has met: a walk takes a fresh
// serial, so that nothing needs clearing between walks.
class SlotMarks {
 public:
  U32 begin() {
    if (++m_serial == 0) {
      m_mark.fill(0);
      m_serial = 1;
    }
    return m_serial;
  }
  // False when the group slot of the id was met already in the walk `serial`.
  bool visit(U16 id, U32 serial) {
    const U16 slot = NAV_ITEM_u16GroupIndex(id);
    if (slot >= NAV_WAYPOINT_SLOTS || m_mark[slot] == serial) return false;
    m_mark[slot] = serial;
    return true;
  }

 private:
  std::array<U32, NAV_WAYPOINT_SLOTS> m_mark{};
  U32 m_serial = 0;
};

// Everything back to the values of a fresh start (tests).
void vResetForTests();

// ---- Item kinds, as the manager tests them ----
BOOLEAN bIsGroup(U16 id);
BOOLEAN bIsWaypoint(U16 id);
BOOLEAN bIsRoute(U16 id);
BOOLEAN bIsTrack(U16 id);
// The route index for the store: id AND 0x37FF for a route, else 0xFFFF.
U32 u32RouteIndex(U16 id);

// The group header of a group id, null when its slot holds none.
const GROUP_HEADER* pGroupHeader(U16 id);

// ---- Across the modules ----
// The visible rows from the first visible index.
void vRebuildShowItems();
// Places the child at its page and row when it is in the list.
void vPlaceHighlight(U16 u16Child);
// The title path from a group: at most 16 levels, those nearest to it.
void vRebuildPath(U16 u16GroupId);
// The rhumb-line distance in nautical miles from the boat ("ILAT", "ILON";
// the point (0, 0) without them) to the point.
double dBoatDistanceNm(POINT pt);
// Copies a name of at most `bytes` bytes into a zero-ended buffer of bytes + 2.
void vCopyName(char* pDest, const char* pName, U32 bytes);
void T_NAV_GROUP_vSortByOrder(SORTBY_ORDER order);
int T_NAV_GROUP_iCmpA2Z(const void* pX, const void* pY);
int T_NAV_GROUP_iiCmpZ2A(const void* pX, const void* pY);
int T_NAV_GROUP_iCmpNewest(const void* pX, const void* pY);
int T_NAV_GROUP_iCmpOldest(const void* pX, const void* pY);
int T_NAV_GROUP_iCmpDistance(const void* pX, const void* pY);
int T_NAV_GROUP_iCmpIcon(const void* pX, const void* pY);
// The phrase of a table in the current language.
const char* pcPhrase(const ARRAY_OF_STRING_PTRS* pTable);

// ---- Drawing ----
void T_NAV_GROUP_vDrawAlarmMessage(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
void T_NAV_GROUP_vDrawAlarmMessageLeft(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_vExitAlarmMessage();
void T_NAV_GROUP_vExitDialog(POPUP_WINDOW* pWindow);
void T_NAV_GROUP_vDrawMainFrame(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindow);
void T_NAV_GROUP_vDrawItemList(BITMAP* pBitmap, POINT* pptAnchor, U32 nWidth, U32 nHeight);
void T_NAV_GROUP_vShowGroupList(U16 indexGroup);
void T_NAV_GROUP_vComputeCenterPosition(POINT* pPosition, POINT* pPositionMin, POINT* pPositionMax);
// The waypoint icon categories: the category (1..8) of an icon, 0 "All".
U32 u32IconCategory(U8 u8Icon);
// In multi-select or paste mode: whether the id (a row of the current list)
// counts as selected, itself or through the current group or an ancestor.
bool bCountsAsSelected(U16 id);

// ---- Shared by the keys, menus and actions ----
// A box of the colour entry, filled or its outline; nothing when empty.
void vBox(BITMAP* pBitmap, U32 entry, S32 x, S32 y, S32 w, S32 h, bool filled);
// One-pixel lines, a text of the language's form (its anchor the baseline
// start) and its width, an icon by its lower-left corner.
void vHLine(BITMAP* pBitmap, U32 entry, S32 x0, S32 x1, S32 y);
void vVLine(BITMAP* pBitmap, U32 entry, S32 x, S32 y0, S32 y1);
void vText(BITMAP* pBitmap, S32 x, S32 y, const FONT_DEF* pFont, const char* pText, U32 entry);
U32 u32TextWidth(const FONT_DEF* pFont, const char* pText);
void vIcon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y);
// A text already in the language's form appended within `room` bytes.
void vAppendRawText(char* pDest, U32 room, const char* pText);
// A text in the language's form appended within `room` bytes (a text that
// does not fit is left out whole).
void vAppendText(char* pDest, U32 room, const char* pText);
// The item's name in the language's form (zero-ended), or empty.
void vItemName(U16 id, char* pDest, U32 room);
// The id of the highlighted row, 0xFFFF without one.
U16 u16HighlightedId();
// The current group or route listed again, the child highlighted.
void vReenterCurrent(U16 u16Child);
// A confirmation asked while RES_NAV_DATA is held (the low bar's done
// actions run under it): the message box takes its own lock first, so the
// key handler sets the box up once it has let the mutex go.
void vConfirmLater(const ARRAY_OF_STRING_PTRS* pText, void (*pNo)(), void (*pYes)());
void vPostPendingConfirm();
// The route edit's texts for the route: "Edit Route: <name>, then select
// Save" and on the low bar "Save <name>"; nothing for an id not a route.
void vRouteEditTexts(U16 u16Route);
// The same texts of any container under a title: "<title>: <name>, then
// select Save" and "Save <name>".
void vEditTexts(const ARRAY_OF_STRING_PTRS* pTitle, U16 id);

// ---- Multiple selection ----
// The busy notice of a long action: one level of RES_NAV_DATA is released
// while the notice starts (the view task draws it meanwhile) and taken back
// when this task had held it. T_NAV_vStopBusy ends the notice.
void vBusyBracketOn();
// The trees that no key opens: the shared-items option menu and the
// multi-select options menu.
extern GROUP_MGR_MENU_ITEM s_MenuNewShared, s_MenuMSODelete;
// The edit windows of "Set Icon" and "New Waypoint Icon".
extern POPUP_EDIT_WINDOW s_SetIconWindow;
extern POPUP_EDIT_WINDOW s_WaypointIconForMultiSelectWindow;

// ---- The option menus ----
extern GROUP_MGR_MENU_ITEM s_MenuNew, s_MenuNewGroup, s_MenuNewWaypoint, s_MenuNewRoute;
extern GROUP_MGR_MENU_ITEM s_MenuSelectMultipleItems, s_MenuSelectMultipleAndDelete, s_MenuSelectMultipleAndExport,
    s_MenuSelectMultipleAndDuplicate, s_MenuSelectMultipleAndMove, s_MenuSelectMultipleAndShow,
    s_MenuSelectMultipleAndHide, s_MenuSelectMultipleAndSetWaypointIcon;
extern GROUP_MGR_MENU_ITEM s_MenuSearchBy, s_MenuSearchByName, s_MenuSearchByDistance, s_MenuSearchByDate,
    s_MenuSearchByIcon, s_MenuSearchByIconCategory;
extern GROUP_MGR_MENU_ITEM s_MenuSelectAllAnd, s_MenuSelectAllAndDelete, s_MenuSelectAllAndExport,
    s_MenuSelectAllAndShow, s_MenuSelectAllAndHide, s_MenuSetAsDefault;
extern GROUP_MGR_MENU_ITEM s_GroupMenuOpen, s_GroupMenuAddRemove, s_GroupMenuEdit, s_GroupMenuDelete, s_GroupMenuMove;
extern GROUP_MGR_MENU_ITEM s_WaypointMenuEdit, s_WaypointMenuDelete, s_WaypointMenuSelected,
    s_WaypointMenuAllInstances, s_WaypointMenuDuplicate, s_WaypointMenuSaveAs, s_WaypointMenuMove,
    s_WaypointMenuCursorTo, s_WaypointMenuGoTo, s_WaypointMenuTarget, s_WaypointMenuGrid;
extern GROUP_MGR_MENU_ITEM s_WaypointMenuReorderInRoute, s_WaypointMenuEditInRoute, s_WaypointMenuDeleteInRoute,
    s_WaypointMenuSelectedInRoute, s_WaypointMenuAllInstancesInRoute, s_WaypointMenuDuplicateInRoute,
    s_WaypointMenuSaveAsInRoute, s_WaypointMenuMoveInRoute, s_WaypointMenuCursorToInRoute, s_WaypointMenuGoToInRoute,
    s_WaypointMenuTargetInRoute, s_WaypointMenuGridInRoute;
extern GROUP_MGR_MENU_ITEM s_RouteMenuOpen, s_RouteMenuTravel, s_RouteMenuTravelForward, s_RouteMenuTravelReverse,
    s_RouteMenuAddRemove, s_RouteMenuEdit, s_RouteMenuDelete, s_RouteMenuSelected, s_RouteMenuAllInstances,
    s_RouteMenuDuplicate, s_RouteMenuSaveAs, s_RouteMenuMove, s_RouteMenuInfo;
extern GROUP_MGR_MENU_ITEM s_TrackMenuEdit, s_TrackMenuDelete, s_TrackMenuSelected, s_TrackMenuAllInstances,
    s_TrackMenuDuplicate, s_TrackMenuSaveAs, s_TrackMenuMove;
extern GROUP_MGR_MENU_ITEM s_RouteEditMenuReorder, s_RouteEditMenuDelete;
extern GROUP_MGR_MENU_ITEM s_MenuMSBOpen, s_MenuMSBSelect, s_MenuMSBDeSelect, s_MenuMSBOpenForDuplicate,
    s_MenuMSBSelectForShareOrLock, s_MenuMSBDeselectForShareOrLock;
extern GROUP_MGR_MENU_ITEM s_GroupSearchJumpTo, s_GroupSearchDelete;
// The windows of the opening places.
extern POPUP_MENU_WINDOW s_OptionsMenuWindow;     // the low bar's main option menu
extern POPUP_MENU_WINDOW s_ItemMenuWindow;        // the item menus of the list
extern POPUP_MENU_WINDOW s_RouteEditMenuWindow;   // the edited route's waypoint menu

void T_NAV_GROUP_vMenuWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_bMenuDraw(BITMAP* pBitmap, GROUP_MGR_MENU_ITEM* pFirst, POINT ptAnchor);
BOOLEAN T_NAV_GROUP_bMenuWindowHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pMsg);
// Opens the window on the tree at the anchor, its first item highlighted,
// as the manager's pop-up.
void vOpenMenuWindow(POPUP_MENU_WINDOW* pWindow, GROUP_MGR_MENU_ITEM* pMenu, POINT ptAnchor, BOOLEAN bCentred);

// ---- Edit windows ----
extern BOOLEAN s_bEditMenuChange;  // the character editor is shown
extern BOOLEAN s_bMarkFlag;        // the window was opened by MARK
extern BOOLEAN s_bNewGroupCreated;
extern BOOLEAN s_bNewWaypointCreated;
extern BOOLEAN s_bNewRouteCreated;
extern S32 s_s32OldGroupCount2Name;
extern S32 s_s32OldWaypointCount2Name;
extern SEARCHBY_MENU_MODE s_SearchbyFlag;
extern S16 s_s16SearchByIconCategorySelection;
void vResetEditWindowForTests();
// Shared by the edit window's keys and drawing.
bool bWideLanguage();
EDIT_FIELD* pFocusedField(POPUP_EDIT_WINDOW* pWin);
// A text row shown in the character editor while its cursor is on it.
bool bEditorRow(const EDIT_FIELD& f);
// Character i of a row: a big-endian unit of an editor row in a wide
// language, else byte i.
U16 u16CharAt(const EDIT_FIELD& f, U32 i);
void vSetCharAt(EDIT_FIELD& f, U32 i, U16 c);
// Mask character i; a blank (fixed position) past the mask.
char cMaskAt(const EDIT_FIELD& f, U32 i);
// The English text of a table, by which titles and labels are told apart.
const char* pcEnglish(const ARRAY_OF_STRING_PTRS* pTable);

// ---- Waypoint settings and the icon pickers of MARK ----
struct ICON_CATEGORY_LIST {
  const U16* pIcons;
  U16 nCount;
};
// The category names and their icon lists, "All" (0) to "Ice Fishing" (8).
extern const std::array<const void*, 9> s_StringListIconCategory;
extern const ICON_CATEGORY_LIST s_IconCategoryLists[9];
extern U8 s_u8DefaultWaypointIcon;          // the copy of "SWDI"
extern BOOLEAN s_bTurnOnSelectionForMark;   // the copy of "STOS"
extern U8 s_u8WaypointIconUsed;             // the default icon when a picker opened
// The position a picker's mark will take.
POINT pGetPosSavedBeforeMark();
void vResetWaypointSettingsForTests();
// The note and the current pop-up, each when present and active.
void vDrawPopups(BITMAP* pBitmap);

// ---- The route information window ----
inline constexpr U32 kRouteInfoLegs = NAV_ROUTE_POINTS;
inline constexpr U32 kRouteInfoWidth = 410;
extern POPUP_EDIT_WINDOW RouteEditWin;
extern U16 s_u16CurrentGroupIDForRouteInfo;  // 0x8800 | route index, 0xFFFF before the first opening
extern U16 s_u16ListCountForRouteInfo;       // the route's points + 1
extern U16 s_u16ShowItemsCountForRouteInfo;  // rows shown, at most 6
extern U16 s_u16FirstShowItemIndexInListForRouteInfo;
extern U16 s_u16HighlightIndexForRouteInfo;  // row 0..5
// Leg k: from point k to point k + 1; bearing in degrees, distance in the
// internal unit.
extern std::array<double, kRouteInfoLegs> s_fBRGArray;
extern std::array<double, kRouteInfoLegs> s_fDTGArray;
extern U32 s_u32RouteInfoWidth;  // inner width as last drawn
extern POINT ptFooterSize;
void T_NAV_GROUP_vRouteInfoWindowDraw(POPUP_WINDOW* pWin, BITMAP* pBitmap);
// Takes every key while the window is open.
BOOLEAN T_NAV_GROUP_vRouteInfoHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pMsg);
// Back to the values of a fresh start (tests).
void vResetRouteInfoForTests();

// ---- The visible-waypoint table ----
inline constexpr U32 kScanSlots = 3050;
// Every entry FALSE, as before the first rebuild (tests).
void vClearVisibleTable();

}  // namespace t_nav_group

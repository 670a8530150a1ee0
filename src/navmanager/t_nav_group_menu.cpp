// The manager's option menus: the static trees of items, the pop-up window
// that shows one, its drawing (view task, RES_NAV_DATA held by the layer)
// and its keys (navigation task).
#include <algorithm>
#include <cstring>

#include "assets/images.h"
#include "graphics/g_color.h"
#include "graphics/g_font_def.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "navdata/t_nav_group_data.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_clipboard.h"
#include "navmanager/t_nav_group_priv.h"
#include "navmanager/t_nav_group_search.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"

namespace t_nav_group {

namespace {

using ITEM = GROUP_MGR_MENU_ITEM;
// Every item in the trees below starts idle. Opening a window highlights its first item, the keys
// then move that highlight, and closing puts the top level back to idle, so the static trees can
// be shown again and again.
constexpr GROUP_MGR_MENU_ITEM_STATE kIdle = GROUP_MGR_MENU_ITEM_STATE_IDLE;

}  // namespace

// The items of the trees that no key opens, for the links before their definitions.
extern ITEM s_MenuSharedNewGroup, s_MenuSharedNewWaypoint, s_MenuSharedNewRoute, s_MenuSharedSelectMultiple,
    s_MenuSharedSMDelete, s_MenuSharedSMExport, s_MenuSharedSMDuplicate, s_MenuSharedSMMove, s_MenuSharedSMShare,
    s_MenuSharedSMLock, s_MenuSharedSMShow, s_MenuSharedSMHide, s_MenuSharedSMSetWaypointIcon, s_MenuSharedSearchBy,
    s_MenuSharedSearchByName, s_MenuSharedSearchByDistance, s_MenuSharedSearchByDate, s_MenuSharedSearchByIcon,
    s_MenuSharedSearchByIconCategory, s_MenuSharedSelectAll, s_MenuSharedSADelete, s_MenuSharedSADeleteShared,
    s_MenuSharedSAExport, s_MenuSharedSAShare, s_MenuSharedSALock, s_MenuSharedSAShow, s_MenuSharedSAHide,
    s_MenuSharedSetAsDefault;
extern ITEM s_MenuMSOExport, s_MenuMSODuplicate, s_MenuMSOMove, s_MenuMSOShare, s_MenuMSOShareYes, s_MenuMSOShareNo,
    s_MenuMSOVisibility, s_MenuMSOHide, s_MenuMSOShow, s_MenuMSOSetIcon;

// Each item: status, text, parent, first child, action, last, next.

// ---- The main option menu ----
ITEM s_MenuNew = {kIdle, &Mgr_New, nullptr, &s_MenuNewGroup, nullptr, nullptr, &s_MenuSelectMultipleItems};
// The children of one item form a doubly linked level: each names the same parent, the first has a
// null last and the final one a null next. Drawing and SOUTH follow next, NORTH follows last, and
// WEST follows parent. A new item therefore needs both neighbours relinked. With next alone
// corrected it would be drawn, but NORTH would step over it.
ITEM s_MenuNewGroup = {kIdle, &Mgr_New_Group, &s_MenuNew, nullptr, T_NAV_GROUP_vNewGroup, nullptr, &s_MenuNewWaypoint};
ITEM s_MenuNewWaypoint = {kIdle, &Mgr_New_Waypoint, &s_MenuNew, nullptr, T_NAV_GROUP_vNewWaypoint, &s_MenuNewGroup, &s_MenuNewRoute};
ITEM s_MenuNewRoute = {kIdle, &Mgr_New_Route, &s_MenuNew, nullptr, T_NAV_GROUP_vNewRoute, &s_MenuNewWaypoint, nullptr};
// An item with a first child has no action of its own. EAST tests first_child before it looks at
// p2Function, so an action put here would not be called while the sub-menu exists.
ITEM s_MenuSelectMultipleItems = {kIdle,        &Mgr_Select_Multiple_And, nullptr, &s_MenuSelectMultipleAndDelete,
                                  nullptr,      &s_MenuNew,               &s_MenuSearchBy};
// The parent's first_child has to point at the head of the level, the item whose last is null.
// Drawing starts there and goes forward, so items placed before it would be missing from the
// sub-menu.
ITEM s_MenuSelectMultipleAndDelete = {kIdle,   &Delete,  &s_MenuSelectMultipleItems, nullptr,
                                      T_NAV_GROUP_vSelectMultipleAndDelete, nullptr, &s_MenuSelectMultipleAndExport};
ITEM s_MenuSelectMultipleAndExport = {kIdle,   &Mgr_Export,                    &s_MenuSelectMultipleItems, nullptr,
                                      T_NAV_GROUP_vSelectMultipleAndExport, &s_MenuSelectMultipleAndDelete, &s_MenuSelectMultipleAndDuplicate};
ITEM s_MenuSelectMultipleAndDuplicate = {kIdle,   &Mgr_Duplicate,                 &s_MenuSelectMultipleItems, nullptr,
                                         T_NAV_GROUP_vSelectMultipleAndDuplicate, &s_MenuSelectMultipleAndExport, &s_MenuSelectMultipleAndMove};
ITEM s_MenuSelectMultipleAndMove = {kIdle,   &Mgr_Move,                         &s_MenuSelectMultipleItems, nullptr,
                                    T_NAV_GROUP_vSelectMultipleAndMove, &s_MenuSelectMultipleAndDuplicate, &s_MenuSelectMultipleAndShow};
ITEM s_MenuSelectMultipleAndShow = {kIdle,   &Mgr_Show,                    &s_MenuSelectMultipleItems, nullptr,
                                    T_NAV_GROUP_vSelectMultipleAndShow, &s_MenuSelectMultipleAndMove, &s_MenuSelectMultipleAndHide};
ITEM s_MenuSelectMultipleAndHide = {kIdle,   &Mgr_Hide,                    &s_MenuSelectMultipleItems, nullptr,
                                    T_NAV_GROUP_vSelectMultipleAndHide, &s_MenuSelectMultipleAndShow, &s_MenuSelectMultipleAndSetWaypointIcon};
ITEM s_MenuSelectMultipleAndSetWaypointIcon = {kIdle,   &Mgr_Set_Waypoint_Icon,       &s_MenuSelectMultipleItems,
                                               nullptr, T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon, &s_MenuSelectMultipleAndHide,nullptr};
// A top-level item has a null parent. WEST takes that as the sign that there is no level to go
// back to, and closes the window instead.
ITEM s_MenuSearchBy = {kIdle, &Mgr_Search_By, nullptr, &s_MenuSearchByName, nullptr, &s_MenuSelectMultipleItems,
                       &s_MenuSelectAllAnd};
ITEM s_MenuSearchByName = {kIdle,   &Wpm_Name, &s_MenuSearchBy, nullptr, T_NAV_GROUP_vSearchByName,
                           nullptr, &s_MenuSearchByDistance};
ITEM s_MenuSearchByDistance = {kIdle,   &Distance,           &s_MenuSearchBy, nullptr,
                               T_NAV_GROUP_vSearchByDistance, &s_MenuSearchByName, &s_MenuSearchByDate};
ITEM s_MenuSearchByDate = {kIdle,   &Date, &s_MenuSearchBy, nullptr, T_NAV_GROUP_vSearchByDate, &s_MenuSearchByDistance,
                           &s_MenuSearchByIcon};
ITEM s_MenuSearchByIcon = {kIdle,   &Icon, &s_MenuSearchBy, nullptr, T_NAV_GROUP_vSearchByIcon, &s_MenuSearchByDate,
                           &s_MenuSearchByIconCategory};
ITEM s_MenuSearchByIconCategory = {kIdle,   &Wpm_Icon_Category,  &s_MenuSearchBy, nullptr,
                                   T_NAV_GROUP_vSearchByIconCategory, &s_MenuSearchByIcon, nullptr};
ITEM s_MenuSelectAllAnd = {kIdle, &Mgr_Select_All_And, nullptr, &s_MenuSelectAllAndDelete, nullptr, &s_MenuSearchBy,
                           &s_MenuSetAsDefault};
ITEM s_MenuSelectAllAndDelete = {kIdle,   &Delete, &s_MenuSelectAllAnd, nullptr,
                                 T_NAV_GROUP_vSelectAllAndDelete, nullptr, &s_MenuSelectAllAndExport};
ITEM s_MenuSelectAllAndExport = {kIdle,   &Mgr_Export,               &s_MenuSelectAllAnd, nullptr,
                                 T_NAV_GROUP_vSelectAllAndExport, &s_MenuSelectAllAndDelete, &s_MenuSelectAllAndShow};
ITEM s_MenuSelectAllAndShow = {kIdle,
                               &Mgr_Show,
                               &s_MenuSelectAllAnd,
                               nullptr,
                               T_NAV_GROUP_vSelectAllAndShow,
                               &s_MenuSelectAllAndExport,
                               &s_MenuSelectAllAndHide};
ITEM s_MenuSelectAllAndHide = {
    kIdle, &Mgr_Hide, &s_MenuSelectAllAnd, nullptr, T_NAV_GROUP_vSelectAllAndHide, &s_MenuSelectAllAndShow, nullptr};
// A leaf on the top level: with neither parent nor child, EAST closes the window and runs the
// action, and WEST just closes it. As the tail of the five top items, it is where NORTH lands from
// "New".
ITEM s_MenuSetAsDefault = {
    kIdle, &Mgr_Set_As_Default, nullptr, nullptr, T_NAV_GROUP_vSetAsDefaultGroup, &s_MenuSelectAllAnd, nullptr};

// ---- The shared-items option menu (no key opens it) ----
// An entry without its own action has the main option menu's.
ITEM s_MenuNewShared = {kIdle, &Mgr_New, nullptr, &s_MenuSharedNewGroup, nullptr, nullptr, &s_MenuSharedSelectMultiple};
// These items repeat actions of the main option menu but are separate objects. An item has one
// parent, one last and one next, and carries its own status, so it can't be a member of two trees
// at once.
ITEM s_MenuSharedNewGroup = {kIdle,   &Mgr_New_Group, &s_MenuNewShared, nullptr, T_NAV_GROUP_vNewGroup,
                             nullptr, &s_MenuSharedNewWaypoint};
ITEM s_MenuSharedNewWaypoint = {kIdle, &Mgr_New_Waypoint, &s_MenuNewShared, nullptr, T_NAV_GROUP_vNewWaypoint,
                                &s_MenuSharedNewGroup, &s_MenuSharedNewRoute};
ITEM s_MenuSharedNewRoute = {kIdle, &Mgr_New_Route, &s_MenuNewShared, nullptr, T_NAV_GROUP_vNewRoute,
                             &s_MenuSharedNewWaypoint, nullptr};
ITEM s_MenuSharedSelectMultiple = {kIdle,   &Mgr_Select_Multiple_And, nullptr, &s_MenuSharedSMDelete,
                                   nullptr, &s_MenuNewShared,         &s_MenuSharedSearchBy};
ITEM s_MenuSharedSMDelete = {kIdle,   &Delete, &s_MenuSharedSelectMultiple, nullptr, T_NAV_GROUP_vSelectMultipleAndDelete,
                             nullptr, &s_MenuSharedSMExport};
ITEM s_MenuSharedSMExport = {kIdle, &Mgr_Export, &s_MenuSharedSelectMultiple, nullptr,
                             T_NAV_GROUP_vSelectMultipleAndExport, &s_MenuSharedSMDelete, &s_MenuSharedSMDuplicate};
ITEM s_MenuSharedSMDuplicate = {kIdle, &Mgr_Duplicate, &s_MenuSharedSelectMultiple, nullptr,
                                T_NAV_GROUP_vSelectMultipleAndDuplicate, &s_MenuSharedSMExport, &s_MenuSharedSMMove};
ITEM s_MenuSharedSMMove = {kIdle, &Mgr_Move, &s_MenuSharedSelectMultiple, nullptr, T_NAV_GROUP_vSelectMultipleAndMove,
                           &s_MenuSharedSMDuplicate, &s_MenuSharedSMShare};
// Share and Lock are what this level has beyond its counterpart in the main option menu. It holds
// nine items against seven, which makes the sub-menu 9 * 39 = 351 pixels high instead of 273.
ITEM s_MenuSharedSMShare = {kIdle, &Mgr_Share, &s_MenuSharedSelectMultiple, nullptr, T_NAV_GROUP_vSelectMultipleAndShare,
                            &s_MenuSharedSMMove, &s_MenuSharedSMLock};
ITEM s_MenuSharedSMLock = {kIdle, &Mgr_Lock, &s_MenuSharedSelectMultiple, nullptr, T_NAV_GROUP_vSelectMultipleAndLock,
                           &s_MenuSharedSMShare, &s_MenuSharedSMShow};
ITEM s_MenuSharedSMShow = {kIdle, &Mgr_Show, &s_MenuSharedSelectMultiple, nullptr, T_NAV_GROUP_vSelectMultipleAndShow,
                           &s_MenuSharedSMLock, &s_MenuSharedSMHide};
ITEM s_MenuSharedSMHide = {kIdle, &Mgr_Hide, &s_MenuSharedSelectMultiple, nullptr, T_NAV_GROUP_vSelectMultipleAndHide,
                           &s_MenuSharedSMShow, &s_MenuSharedSMSetWaypointIcon};
ITEM s_MenuSharedSMSetWaypointIcon = {kIdle, &Mgr_Set_Waypoint_Icon, &s_MenuSharedSelectMultiple, nullptr,
                                      T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon, &s_MenuSharedSMHide, nullptr};
ITEM s_MenuSharedSearchBy = {kIdle,   &Mgr_Search_By, nullptr, &s_MenuSharedSearchByName, nullptr,
                             &s_MenuSharedSelectMultiple, &s_MenuSharedSelectAll};
ITEM s_MenuSharedSearchByName = {kIdle, &Wpm_Name, &s_MenuSharedSearchBy, nullptr, T_NAV_GROUP_vSearchByName, nullptr,
                                 &s_MenuSharedSearchByDistance};
ITEM s_MenuSharedSearchByDistance = {kIdle, &Distance, &s_MenuSharedSearchBy, nullptr, T_NAV_GROUP_vSearchByDistance,
                                     &s_MenuSharedSearchByName, &s_MenuSharedSearchByDate};
ITEM s_MenuSharedSearchByDate = {kIdle, &Date, &s_MenuSharedSearchBy, nullptr, T_NAV_GROUP_vSearchByDate,
                                 &s_MenuSharedSearchByDistance, &s_MenuSharedSearchByIcon};
ITEM s_MenuSharedSearchByIcon = {kIdle, &Icon, &s_MenuSharedSearchBy, nullptr, T_NAV_GROUP_vSearchByIcon,
                                 &s_MenuSharedSearchByDate, &s_MenuSharedSearchByIconCategory};
ITEM s_MenuSharedSearchByIconCategory = {kIdle, &Wpm_Icon_Category, &s_MenuSharedSearchBy, nullptr,
                                         T_NAV_GROUP_vSearchByIconCategory, &s_MenuSharedSearchByIcon, nullptr};
ITEM s_MenuSharedSelectAll = {kIdle, &Mgr_Select_All_And, nullptr, &s_MenuSharedSADelete, nullptr,
                              &s_MenuSharedSearchBy, &s_MenuSharedSetAsDefault};
ITEM s_MenuSharedSADelete = {kIdle,   &Delete, &s_MenuSharedSelectAll, nullptr, T_NAV_GROUP_vSelectAllAndDelete,
                             nullptr, &s_MenuSharedSADeleteShared};
// This level has seven items where the main option menu has four; the additions are this one,
// Share and Lock. Inserting them between Delete, Export and Show is why the neighbours' links
// differ from those in the main tree.
ITEM s_MenuSharedSADeleteShared = {kIdle, &Mgr_Delete_All_Shared_Data, &s_MenuSharedSelectAll, nullptr,
                                   T_NAV_GROUP_vSelectAllAndDeleteShared, &s_MenuSharedSADelete,
                                   &s_MenuSharedSAExport};
ITEM s_MenuSharedSAExport = {kIdle, &Mgr_Export, &s_MenuSharedSelectAll, nullptr, T_NAV_GROUP_vSelectAllAndExport,
                             &s_MenuSharedSADeleteShared, &s_MenuSharedSAShare};
ITEM s_MenuSharedSAShare = {kIdle, &Mgr_Share, &s_MenuSharedSelectAll, nullptr, T_NAV_GROUP_vSelectAllAndShare,
                            &s_MenuSharedSAExport, &s_MenuSharedSALock};
ITEM s_MenuSharedSALock = {kIdle, &Mgr_Lock, &s_MenuSharedSelectAll, nullptr, T_NAV_GROUP_vSelectAllAndLock,
                           &s_MenuSharedSAShare, &s_MenuSharedSAShow};
ITEM s_MenuSharedSAShow = {kIdle, &Mgr_Show, &s_MenuSharedSelectAll, nullptr, T_NAV_GROUP_vSelectAllAndShow,
                           &s_MenuSharedSALock, &s_MenuSharedSAHide};
ITEM s_MenuSharedSAHide = {kIdle, &Mgr_Hide, &s_MenuSharedSelectAll, nullptr, T_NAV_GROUP_vSelectAllAndHide,
                           &s_MenuSharedSAShow, nullptr};
ITEM s_MenuSharedSetAsDefault = {kIdle,   &Mgr_Set_As_Default,    nullptr, nullptr, T_NAV_GROUP_vSetAsDefaultGroup,
                                 &s_MenuSharedSelectAll, nullptr};

// ---- The multi-select options menu (no key opens it): on the selection at once ----
ITEM s_MenuMSODelete = {kIdle, &Delete, nullptr, nullptr, T_NAV_GROUP_vDeleteSelectedItems, nullptr, &s_MenuMSOExport};
ITEM s_MenuMSOExport = {kIdle, &Mgr_Export, nullptr, nullptr, T_NAV_GROUP_vExportSelectedItems, &s_MenuMSODelete,
                        &s_MenuMSODuplicate};
ITEM s_MenuMSODuplicate = {kIdle, &Mgr_Duplicate, nullptr, nullptr, T_NAV_GROUP_vCopySelectedItems, &s_MenuMSOExport,
                           &s_MenuMSOMove};
ITEM s_MenuMSOMove = {kIdle, &Mgr_Move, nullptr, nullptr, T_NAV_GROUP_vCutSelectedItems, &s_MenuMSODuplicate,
                      &s_MenuMSOShare};
// Sharing is a choice of two actions, so the item opens a sub-menu rather than running one. EAST
// highlights the first child, which makes Yes the answer that a second EAST takes.
ITEM s_MenuMSOShare = {kIdle, &Mgr_Share, nullptr, &s_MenuMSOShareYes, nullptr, &s_MenuMSOMove, &s_MenuMSOVisibility};
ITEM s_MenuMSOShareYes = {kIdle,   &Choice_Yes, &s_MenuMSOShare, nullptr, T_NAV_GROUP_vShareSelectedItems,
                          nullptr, &s_MenuMSOShareNo};
ITEM s_MenuMSOShareNo = {kIdle, &Choice_No, &s_MenuMSOShare, nullptr, T_NAV_GROUP_vNoShareSelectedItems,
                         &s_MenuMSOShareYes, nullptr};
// Hide and Show sit one level down, with Hide first and so highlighted when the sub-menu opens.
// Both actions are listed in kCollectAfter, so choosing either is followed by a scan of the group
// tree.
ITEM s_MenuMSOVisibility = {kIdle, &Wpm_Visibility, nullptr, &s_MenuMSOHide, nullptr, &s_MenuMSOShare,
                            &s_MenuMSOSetIcon};
ITEM s_MenuMSOHide = {kIdle, &Mgr_Hide, &s_MenuMSOVisibility, nullptr, T_NAV_GROUP_vHideSelectedItems, nullptr,
                      &s_MenuMSOShow};
ITEM s_MenuMSOShow = {kIdle, &Mgr_Show, &s_MenuMSOVisibility, nullptr, T_NAV_GROUP_vShowSelectedItems,
                      &s_MenuMSOHide, nullptr};
ITEM s_MenuMSOSetIcon = {kIdle, &Set_Icon, nullptr, nullptr, T_NAV_GROUP_vSetIconOfSelectedItems, &s_MenuMSOVisibility,
                         nullptr};

// ---- A group ----
ITEM s_GroupMenuOpen = {kIdle, &Mgr_Open, nullptr, nullptr, T_NAV_GROUP_vOpenDirectory, nullptr, &s_GroupMenuAddRemove};
ITEM s_GroupMenuAddRemove = {kIdle, &Mgr_Add_Remove, nullptr, nullptr, T_NAV_GROUP_vAddRemoveGroup, &s_GroupMenuOpen, &s_GroupMenuEdit};
ITEM s_GroupMenuEdit = {kIdle, &Edit, nullptr, nullptr, T_NAV_GROUP_vEditGroup, &s_GroupMenuAddRemove, &s_GroupMenuDelete};
// For a group, Delete is a leaf and runs its action at once. The waypoint, route and track menus
// open a sub-menu at this point to choose between the selected item and all its instances.
ITEM s_GroupMenuDelete = {kIdle, &Delete, nullptr, nullptr, T_NAV_GROUP_vDeleteGroupEX, &s_GroupMenuEdit, &s_GroupMenuMove};
ITEM s_GroupMenuMove = {kIdle, &Mgr_Move, nullptr, nullptr, T_NAV_GROUP_vMoveGroup, &s_GroupMenuDelete, nullptr};

// ---- A waypoint in a group ----
ITEM s_WaypointMenuEdit = {kIdle, &Edit, nullptr, nullptr, T_NAV_GROUP_vEditWaypoint, nullptr, &s_WaypointMenuDelete};
// Delete has no action here; the two children hold them. "Selected" comes first and is highlighted
// when the sub-menu opens, so two presses of EAST take it, and "All instances" needs a SOUTH in
// between.
ITEM s_WaypointMenuDelete = {kIdle,   &Delete, nullptr, &s_WaypointMenuSelected, nullptr, &s_WaypointMenuEdit,
                             &s_WaypointMenuDuplicate};
ITEM s_WaypointMenuSelected = {kIdle,   &Mgr_Selected, &s_WaypointMenuDelete, nullptr,
                               T_NAV_GROUP_vDeleteWaypointEX, nullptr,       &s_WaypointMenuAllInstances};
ITEM s_WaypointMenuAllInstances = {kIdle,   &Mgr_All_Instances,      &s_WaypointMenuDelete, nullptr,
                                   T_NAV_GROUP_vDeleteAllInstancesWaypoint, &s_WaypointMenuSelected, nullptr};
ITEM s_WaypointMenuDuplicate = {kIdle,   &Mgr_Duplicate,        nullptr, nullptr,
                                T_NAV_GROUP_vCopyHighlightedItem, &s_WaypointMenuDelete, &s_WaypointMenuSaveAs};
ITEM s_WaypointMenuSaveAs = {kIdle,   &Mgr_Save_As,             nullptr, nullptr,
                             T_NAV_GROUP_vSaveAsWaypoint, &s_WaypointMenuDuplicate, &s_WaypointMenuMove};
ITEM s_WaypointMenuMove = {kIdle, &Mgr_Move, nullptr, nullptr, T_NAV_GROUP_vCutHighlightedItem, &s_WaypointMenuSaveAs, &s_WaypointMenuCursorTo};
ITEM s_WaypointMenuCursorTo = {kIdle,
                               &Mgr_Cursor_To,
                               nullptr,
                               nullptr,
                               T_NAV_GROUP_vWaypointCursorTo,
                               &s_WaypointMenuMove,
                               &s_WaypointMenuGoTo};
ITEM s_WaypointMenuGoTo = {
    kIdle, &Go_To, nullptr, nullptr, T_NAV_GROUP_vWaypointGoTo, &s_WaypointMenuCursorTo, &s_WaypointMenuTarget};
ITEM s_WaypointMenuTarget = {
    kIdle, &Target, nullptr, nullptr, T_NAV_GROUP_vWaypointTarget, &s_WaypointMenuGoTo, &s_WaypointMenuGrid};
ITEM s_WaypointMenuGrid = {kIdle, &Grid, nullptr, nullptr, T_NAV_GROUP_vWaypointGrid, &s_WaypointMenuTarget, nullptr};

// ---- A waypoint in a route ----
ITEM s_WaypointMenuReorderInRoute = {kIdle, &Mgr_Reorder, nullptr, nullptr, T_NAV_GROUP_vRouteEditReorder, nullptr,
                                     &s_WaypointMenuEditInRoute};
// From here on the level matches the menu of a waypoint in a group, with the same actions in the
// same order; Reorder ahead of it is the difference. The items are copies because their last and
// next links, and the parents in the Delete sub-menu, must stay inside this tree.
ITEM s_WaypointMenuEditInRoute = {kIdle,   &Edit,    nullptr, nullptr, T_NAV_GROUP_vEditWaypoint, &s_WaypointMenuReorderInRoute,
                                  &s_WaypointMenuDeleteInRoute};
ITEM s_WaypointMenuDeleteInRoute = {kIdle,   &Delete,                    nullptr, &s_WaypointMenuSelectedInRoute,
                                    nullptr, &s_WaypointMenuEditInRoute, &s_WaypointMenuDuplicateInRoute};
ITEM s_WaypointMenuSelectedInRoute = {kIdle,   &Mgr_Selected, &s_WaypointMenuDeleteInRoute, nullptr,
                                      T_NAV_GROUP_vDeleteWaypointEX, nullptr,       &s_WaypointMenuAllInstancesInRoute};
ITEM s_WaypointMenuAllInstancesInRoute = {kIdle,   &Mgr_All_Instances,             &s_WaypointMenuDeleteInRoute, nullptr,
                                          T_NAV_GROUP_vDeleteAllInstancesWaypoint, &s_WaypointMenuSelectedInRoute, nullptr};
ITEM s_WaypointMenuDuplicateInRoute = {kIdle,   &Mgr_Duplicate,               nullptr, nullptr,
                                       T_NAV_GROUP_vCopyHighlightedItem, &s_WaypointMenuDeleteInRoute, &s_WaypointMenuSaveAsInRoute};
ITEM s_WaypointMenuSaveAsInRoute = {kIdle,   &Mgr_Save_As,                    nullptr, nullptr,
                                    T_NAV_GROUP_vSaveAsWaypoint, &s_WaypointMenuDuplicateInRoute, &s_WaypointMenuMoveInRoute};
ITEM s_WaypointMenuMoveInRoute = {kIdle,   &Mgr_Move,                    nullptr, nullptr,
                                  T_NAV_GROUP_vCutHighlightedItem, &s_WaypointMenuSaveAsInRoute, &s_WaypointMenuCursorToInRoute};
ITEM s_WaypointMenuCursorToInRoute = {kIdle,
                                      &Mgr_Cursor_To,
                                      nullptr,
                                      nullptr,
                                      T_NAV_GROUP_vWaypointCursorTo,
                                      &s_WaypointMenuMoveInRoute,
                                      &s_WaypointMenuGoToInRoute};
ITEM s_WaypointMenuGoToInRoute = {kIdle,
                                  &Go_To,
                                  nullptr,
                                  nullptr,
                                  T_NAV_GROUP_vWaypointGoTo,
                                  &s_WaypointMenuCursorToInRoute,
                                  &s_WaypointMenuTargetInRoute};
ITEM s_WaypointMenuTargetInRoute = {kIdle,
                                    &Target,
                                    nullptr,
                                    nullptr,
                                    T_NAV_GROUP_vWaypointTarget,
                                    &s_WaypointMenuGoToInRoute,
                                    &s_WaypointMenuGridInRoute};
// The tail of ten top-level items, which take 390 pixels. With an anchor whose y is below 392, the
// drawing shifts the whole menu to keep its frame at y = 1 or more.
ITEM s_WaypointMenuGridInRoute = {
    kIdle, &Grid, nullptr, nullptr, T_NAV_GROUP_vWaypointGrid, &s_WaypointMenuTargetInRoute, nullptr};

// ---- A route ----
ITEM s_RouteMenuOpen = {kIdle, &Mgr_Open, nullptr, nullptr, T_NAV_GROUP_vOpenDirectory, nullptr, &s_RouteMenuTravel};
// Travel needs a direction, so it has no action and leads to Forward and Reverse. Their parent
// link is what lets WEST return to this item without closing the window.
ITEM s_RouteMenuTravel = {kIdle,   &Mgr_Travel,      nullptr, &s_RouteMenuTravelForward,
                          nullptr, &s_RouteMenuOpen, &s_RouteMenuAddRemove};
ITEM s_RouteMenuTravelForward = {kIdle,   &Mgr_Forward, &s_RouteMenuTravel, nullptr, T_NAV_GROUP_vTravelRouteForward,
                                 nullptr, &s_RouteMenuTravelReverse};
ITEM s_RouteMenuTravelReverse = {kIdle,
                                 &Reverse,
                                 &s_RouteMenuTravel,
                                 nullptr,
                                 T_NAV_GROUP_vTravelRouteReverse,
                                 &s_RouteMenuTravelForward,
                                 nullptr};
ITEM s_RouteMenuAddRemove = {kIdle,   &Mgr_Add_Remove,    nullptr,         nullptr, T_NAV_GROUP_vAddRemoveRoute,
                             &s_RouteMenuTravel, &s_RouteMenuEdit};
ITEM s_RouteMenuEdit = {kIdle, &Edit, nullptr, nullptr, T_NAV_GROUP_vEditRoute, &s_RouteMenuAddRemove, &s_RouteMenuDelete};
// Same arrangement as for a waypoint: the choice between one instance and all of them is made in
// the sub-menu, and each child calls the function for routes.
ITEM s_RouteMenuDelete = {kIdle,   &Delete,          nullptr, &s_RouteMenuSelected,
                          nullptr, &s_RouteMenuEdit, &s_RouteMenuDuplicate};
ITEM s_RouteMenuSelected = {kIdle,   &Mgr_Selected, &s_RouteMenuDelete, nullptr,
                            T_NAV_GROUP_vDeleteRouteEX, nullptr,       &s_RouteMenuAllInstances};
ITEM s_RouteMenuAllInstances = {kIdle,   &Mgr_All_Instances,   &s_RouteMenuDelete, nullptr,
                                T_NAV_GROUP_vDeleteAllInstancesRoute, &s_RouteMenuSelected, nullptr};
ITEM s_RouteMenuDuplicate = {kIdle, &Mgr_Duplicate, nullptr, nullptr, T_NAV_GROUP_vDupicateRoute, &s_RouteMenuDelete, &s_RouteMenuSaveAs};
ITEM s_RouteMenuSaveAs = {kIdle, &Mgr_Save_As, nullptr, nullptr, T_NAV_GROUP_vSaveAsRoute, &s_RouteMenuDuplicate, &s_RouteMenuMove};
ITEM s_RouteMenuMove = {kIdle, &Mgr_Move, nullptr, nullptr, T_NAV_GROUP_vMoveRoute, &s_RouteMenuSaveAs, &s_RouteMenuInfo};
ITEM s_RouteMenuInfo = {kIdle, &Mgr_Info, nullptr, nullptr, T_NAV_GROUP_vRouteInfo, &s_RouteMenuMove, nullptr};

// ---- A track ----
ITEM s_TrackMenuEdit = {kIdle, &Edit, nullptr, nullptr, T_NAV_GROUP_vEditTrack, nullptr, &s_TrackMenuDelete};
ITEM s_TrackMenuDelete = {kIdle,   &Delete,          nullptr, &s_TrackMenuSelected,
                          nullptr, &s_TrackMenuEdit, &s_TrackMenuDuplicate};
ITEM s_TrackMenuSelected = {kIdle, &Mgr_Selected, &s_TrackMenuDelete, nullptr, T_NAV_GROUP_vDeleteTrackEX, nullptr,
                            &s_TrackMenuAllInstances};
// This action is also in kCollectAfter, which is matched by function address. If the function here
// is replaced by another, the list needs the same change or the scan no longer follows.
ITEM s_TrackMenuAllInstances = {kIdle,   &Mgr_All_Instances,   &s_TrackMenuDelete, nullptr,
                                T_NAV_GROUP_vDeleteAllInstancesTrack, &s_TrackMenuSelected, nullptr};
ITEM s_TrackMenuDuplicate = {kIdle, &Mgr_Duplicate, nullptr, nullptr, T_NAV_GROUP_vDupicateTrack, &s_TrackMenuDelete, &s_TrackMenuSaveAs};
ITEM s_TrackMenuSaveAs = {kIdle, &Mgr_Save_As, nullptr, nullptr, T_NAV_GROUP_vSaveAsTrack, &s_TrackMenuDuplicate, &s_TrackMenuMove};
ITEM s_TrackMenuMove = {kIdle, &Mgr_Move, nullptr, nullptr, T_NAV_GROUP_vMoveTrack, &s_TrackMenuSaveAs, nullptr};

// ---- The other modes ----
ITEM s_RouteEditMenuReorder = {
    kIdle, &Mgr_Reorder, nullptr, nullptr, T_NAV_GROUP_vRouteEditReorder, nullptr, &s_RouteEditMenuDelete};
// Its action is in kCollectAfter as well, so the group tree is scanned once the action has
// returned.
ITEM s_RouteEditMenuDelete = {
    kIdle, &Delete, nullptr, nullptr, T_NAV_GROUP_vRouteEditDelete, &s_RouteEditMenuReorder, nullptr};
// Its `next` is set by the opener to "Select" or "Deselect".
ITEM s_MenuMSBOpen = {kIdle, &Mgr_Open, nullptr, nullptr, T_NAV_GROUP_vOpenDirectory, nullptr, &s_MenuMSBSelect};
// Select and Deselect both have "Open" as their last and a null next, so either can be hung behind
// "Open" without touching its own links. They also share one action. The one that is not linked
// from "Open" is not reached by drawing, by SOUTH or by the reset on closing.
ITEM s_MenuMSBSelect = {kIdle, &Mgr_Select, nullptr, nullptr, T_NAV_GROUP_vSelectItem, &s_MenuMSBOpen, nullptr};
ITEM s_MenuMSBDeSelect = {kIdle, &Mgr_Deselect, nullptr, nullptr, T_NAV_GROUP_vSelectItem, &s_MenuMSBOpen, nullptr};
// A menu of one item. With last and next both null, NORTH and SOUTH have nowhere to go and give
// the bad key click, while EAST still runs the action.
ITEM s_MenuMSBOpenForDuplicate = {kIdle, &Mgr_Open, nullptr, nullptr, T_NAV_GROUP_vOpenDirectory, nullptr, nullptr};
ITEM s_MenuMSBSelectForShareOrLock = {kIdle, &Mgr_Select, nullptr, nullptr, T_NAV_GROUP_vSelectItem, nullptr, nullptr};
// Stands alone like its Select counterpart and calls the same action. The opener picks the wording
// by passing one item or the other as the menu.
ITEM s_MenuMSBDeselectForShareOrLock = {
    kIdle, &Mgr_Deselect, nullptr, nullptr, T_NAV_GROUP_vSelectItem, nullptr, nullptr};
ITEM s_GroupSearchJumpTo = {kIdle, &Mgr_Jump_To, nullptr, nullptr, T_NAV_GROUP_vSearchJumpTo, nullptr, &s_GroupSearchDelete};
ITEM s_GroupSearchDelete = {kIdle, &Delete, nullptr, nullptr, T_NAV_GROUP_vSearchDeleteEX, &s_GroupSearchJumpTo, nullptr};

// These windows need static storage, because s_pPopupWindow keeps a pointer to the opened one
// after vOpenMenuWindow returns. Each opening overwrites the whole structure, so nothing set in it
// earlier survives.
POPUP_MENU_WINDOW s_OptionsMenuWindow{};
POPUP_MENU_WINDOW s_ItemMenuWindow{};
POPUP_MENU_WINDOW s_RouteEditMenuWindow{};

namespace {

// Height of one row in pixels. Drawing derives the menu's height, each row's position and the
// sub-menu's anchor from it, so five items take 195 pixels. The text and arrow offsets inside a
// row are separate numbers and have to be adapted if this changes.
constexpr S32 kRow = 39;

// The actions after which the group tree is collected before the mutex is released.
constexpr void (*const kCollectAfter[])(U32) = {
    T_NAV_GROUP_vDeleteSelectedItems, T_NAV_GROUP_vShareSelectedItems, T_NAV_GROUP_vNoShareSelectedItems,
    T_NAV_GROUP_vHideSelectedItems,   T_NAV_GROUP_vShowSelectedItems,  T_NAV_GROUP_vSelectAllAndShare,
    T_NAV_GROUP_vSelectAllAndLock,    T_NAV_GROUP_vSelectAllAndShow,   T_NAV_GROUP_vSelectAllAndHide,
    T_NAV_GROUP_vRouteEditDelete,     T_NAV_GROUP_vDeleteAllInstancesTrack,
};

void signal(SEMA s) { L_SEMA_Signal(s); }

bool unicode() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
// Gives 0 while no colour table is set, so drawing does not go through a null pointer. The entry
// itself is not range checked; callers must pass an index that the table holds.
COLOR colour(U32 entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0; }

// The item's text in the language's form.
void item_text(const ITEM* pItem, char* pDest, U32 room) {
  // Clearing first leaves an empty string when the item has no phrase, so callers can measure and
  // draw the result without a test. Room must be at least 4: it is unsigned, and room - 4 would
  // otherwise wrap to a huge limit. The drawing passes 128, hence a limit of 124.
  std::memset(pDest, 0, room);
  if (pItem->strName != nullptr) U_WSTRING_vAscii2Unicode(pDest, pcPhrase(pItem->strName), room - 4, FALSE);
}

void outline(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h) { vBox(b, entry, x, y, w, h, false); }
void filled(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h) { vBox(b, entry, x, y, w, h, true); }
void run(BITMAP* b, U32 entry, S32 x, S32 y, S32 length) {
  // The end point is inclusive: x = 10 with length 5 covers columns 10 to 14. A length of zero or
  // less would put the end to the left of the start, so nothing is drawn.
  if (length <= 0) return;
  POINT a{x, y};
  POINT e{x + length - 1, y};
  G_LINE_vDraw(b, colour(entry), &a, &e);
}

// Finds the head of the item's level by following last. SOUTH uses it to wrap from the tail; for a
// level of one item it returns the item itself.
ITEM* level_first(ITEM* pItem) {
  // A level has at most as many items as the trees hold: the walk is bounded.
  for (U32 step = 0; pItem->last != nullptr && step < 64; ++step) pItem = pItem->last;
  return pItem;
}
// The counterpart for NORTH at the head of a level. The bound of 64 steps ends the walk even if
// the links were wired into a ring.
ITEM* level_last(ITEM* pItem) {
  for (U32 step = 0; pItem->next != nullptr && step < 64; ++step) pItem = pItem->next;
  return pItem;
}

// The highlighted item from the window's first: an expanded item leads into
// its sub-menu, an idle one to the next. Null when there is none.
ITEM* current_item(ITEM* pFirst) {
  // The statuses themselves are the cursor; no separate pointer to the current item is kept. With
  // "New" expanded and "New Waypoint" highlighted, the walk goes from New to its first child New
  // Group, which is idle, then to New Waypoint. A highlight left in a sub-menu whose parent is
  // idle is not found, because only expanded items are entered.
  ITEM* p = pFirst;
  for (U32 step = 0; p != nullptr && step < 256; ++step) {
    if (p->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) return p;
    p = p->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED ? p->first_child : p->next;
  }
  return nullptr;
}

void close_window(POPUP_MENU_WINDOW* pWindow) {
  // The key handler already holds RES_NAV_DATA when it gets here through menu_key, so this is a
  // nested lock by the same task. The mutex has to allow that.
  MutexGuard lock(RES_NAV_DATA);
  // Resets the top level and does not descend. An item in a sub-menu may stay highlighted, which
  // has no effect while its parent is idle; the next EAST into that sub-menu sets its statuses
  // afresh. The walk goes forward from pMenu, so pMenu must be the head of its level.
  for (ITEM* p = pWindow->pMenu; p != nullptr; p = p->next) p->status = kIdle;
  if (pWindow->parent.pDestoryFunc != nullptr) pWindow->parent.pDestoryFunc(&pWindow->parent);
  // Cleared after the destroy callback, which therefore still sees the window as active.
  // s_pPopupWindow is not changed here.
  pWindow->parent.bActive = FALSE;
}

// Moves the highlight in one step, so that one item on the path stays highlighted for current_item
// to find. When pTo is the parent, its status goes from expanded to highlighted, and that alone
// makes the sub-menu disappear, since the drawing opens sub-menus for expanded items. Both
// pointers must be non-null.
void move_to(ITEM* pFrom, ITEM* pTo) {
  pFrom->status = kIdle;
  pTo->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
  signal(SEMA_KEYCLICK_GOOD);
}

// Declared ahead because the handler above its definition calls it. The caller must hold
// RES_NAV_DATA. A false result means that no item is highlighted and the key was not used. On
// true, pTake tells whether a leaf was chosen, and pAction then holds its function, which may be
// null.
bool menu_key(POPUP_MENU_WINDOW* window, const MSG_KEY_CHANGE* pMsg, bool* pTake, void (**pAction)(U32));

}  // namespace

// Fills the window and makes it the current pop-up. pWindow and pMenu must be non-null, and pMenu
// should be the first item of a top level. Just that item's status is set, so the rest of the
// level must already be idle, as close_window leaves it; otherwise two items would be drawn as
// highlighted.
void vOpenMenuWindow(POPUP_MENU_WINDOW* pWindow, GROUP_MGR_MENU_ITEM* pMenu, POINT ptAnchor, BOOLEAN bCentred) {
  MutexGuard lock(RES_NAV_DATA);
  *pWindow = POPUP_MENU_WINDOW{};
  pWindow->parent.bActive = TRUE;
  pWindow->parent.ptAnchor = ptAnchor;
  pWindow->parent.pDrawFunc = T_NAV_GROUP_vMenuWindowDraw;
  pWindow->parent.pKeyHandleFunc = T_NAV_GROUP_bMenuWindowHandleKeys;
  pWindow->pMenu = pMenu;
  pWindow->bVeticalCentered = bCentred;
  pMenu->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
  // Set last and still under the mutex, so a task that takes RES_NAV_DATA before reading the
  // pointer finds the window completely filled in.
  s_pPopupWindow = &pWindow->parent;
}

void T_NAV_GROUP_vMenuWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap) {
  // The pointer handed around is the address of the parent member. Casting it back is valid only
  // as long as parent stays the first member of POPUP_MENU_WINDOW.
  auto* window = reinterpret_cast<POPUP_MENU_WINDOW*>(pWindow);
  if (window == nullptr || pBitmap == nullptr) return;
  T_NAV_GROUP_bMenuDraw(pBitmap, window->pMenu, window->parent.ptAnchor);
}

// Works in two passes: the first counts the items and finds the widest text, the second draws the
// rows in the box sized from that. The statuses are read as it goes, so they must not change
// during the call. An expanded item makes the function call itself for the sub-menu, with an
// anchor beside that item's row.
BOOLEAN T_NAV_GROUP_bMenuDraw(BITMAP* pBitmap, GROUP_MGR_MENU_ITEM* pFirst, POINT ptAnchor) {
  // A sub-menu chain is as deep as its tree: the recursion below is bounded
  // by the trees, which are static.
  if (pFirst == nullptr) return FALSE;
  const FONT_DEF* font = unicode() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  const FONT_DEF* tall = unicode() ? arialuni_size21_font_def_ptr : myriad_pro_bold_size21_font_def_ptr;
  // The taller font serves just for its height, which enters the padding below; the text is drawn
  // in the other font. A missing font counts as height 0.
  const S32 h = tall != nullptr ? static_cast<S32>(tall->u32Height) : 0;
  char text[128];
  S32 n = 0;
  S32 widest = 0;
  // The count stops at 64, and the drawing loop further down is limited by the same n, so the box
  // and its rows agree even if the links formed a ring.
  for (ITEM* p = pFirst; p != nullptr && n < 64; p = p->next, ++n) {
    item_text(p, text, sizeof text);
    widest = std::max(widest, static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text))));
  }
  char space[8] = {};
  U_WSTRING_vAscii2Unicode(space, " ", sizeof space - 2, FALSE);
  const S32 content = widest + h / 4 + 12 + static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(space)));
  // Widths below 178 get the fixed 208, others get 30 more than the content; both give 208 at 178,
  // so there is no jump. With a widest text of 150, a font height of 24 and a space of 6, content
  // is 150 + 6 + 12 + 6 = 174 and w is 208. A text of 180 gives 204 and w = 234.
  const S32 w = content < 178 ? 208 : content + 30;
  const S32 R = kRow * n;
  // The rows extend from the anchor towards smaller y. If they do not fit, everything is shifted
  // by dy: five rows give R = 195, so an anchor at y = 100 gets dy = 97 and the frame starts at
  // 100 - 195 + 97 - 1 = 1.
  const S32 dy = ptAnchor.y < R + 2 ? R + 2 - ptAnchor.y : 0;
  // Moved left so that the whole frame (two pixels wider than the inside,
  // from one right of the anchor) ends on the screen's last column.
  const S32 dx = ptAnchor.x + w + 2 >= 800 ? ptAnchor.x + w + 2 - 799 : 0;
  // Example for the shift: an anchor at x = 600 with w = 208 gives 810, so dx = 11 and x0 = 589.
  // The frame then starts at 590, is 210 wide and ends at column 799.
  const S32 x0 = ptAnchor.x - dx;
  outline(pBitmap, 32, ptAnchor.x + 1 - dx, ptAnchor.y - R + dy - 1, w + 2, R + 2);
  filled(pBitmap, 237, x0 + 2, ptAnchor.y - R + dy, w, R);
  run(pBitmap, 236, x0 + 2, ptAnchor.y + dy - 1, w);
  ITEM* expanded = nullptr;
  POINT subAnchor{};
  S32 i = 0;
  for (ITEM* p = pFirst; p != nullptr && i < n; p = p->next, ++i) {
    // The smallest y of row i. The first item lies next to the anchor and each later one 39 pixels
    // further on: with the anchor at 400 and no shift, rows start at 361, 322, 283.
    const S32 lower = ptAnchor.y + dy - kRow * (i + 1);
    if (p->status == kIdle) {
      // Idle rows are parted by a line with a margin of 10 pixels on both sides. The last row has
      // no neighbour to be parted from and gets a line across the box in another colour.
      if (p->next != nullptr) {
        run(pBitmap, 236, x0 + 10, lower, w - 20);
      } else {
        run(pBitmap, 239, x0 + 2, lower, w - 1);
      }
    } else {
      // Three nested one-pixel outlines make a border three pixels thick, with heights 39, 37 and
      // 35. The fill then covers the remaining 33 rows of pixels. Expanded items get this border
      // too, so the path to the open sub-menu stays visible.
      for (S32 k = 0; k < 3; ++k) outline(pBitmap, 241, x0 + 2 + k, lower + k, w - 2 * k, kRow - 2 * k);
      filled(pBitmap, 237, x0 + 5, lower + 3, w - 6, kRow - 6);
    }
    item_text(p, text, sizeof text);
    POINT at{x0 + 10, lower + 12 + (unicode() ? 2 : 0)};
    // Kept apart because G_STRING_vPut receives a pointer to at and could move it. The arrow is
    // placed from this value, so it does not depend on what the call leaves there.
    const S32 textY = at.y;
    G_STRING_vPut(pBitmap, colour(35), &at, font, reinterpret_cast<const BYTE*>(text));
    if (p->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) {
      const POINT arrow{ptAnchor.x - 31 + w - dx, textY - 9};
      G_ICON_vPut(pBitmap, &QV_Druve_Action_Arrow, &arrow);
    } else if (p->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED) {
      expanded = p;
      // The sub-menu's first row lines up with the expanded one: for i = 2 and an anchor at y =
      // 400 the sub-menu is anchored at 322, and its first row starts at 283, as row 2 does here.
      // In x its frame begins on this frame's last column. Near a screen edge the nested call
      // applies its own shifts.
      subAnchor = POINT{ptAnchor.x + 1 + w - dx, ptAnchor.y + dy - kRow * i};
    }
  }
  // Left until all rows are done, so that a sub-menu pushed left by the screen edge is painted
  // over this menu and not under its later rows.
  if (expanded != nullptr) T_NAV_GROUP_bMenuDraw(pBitmap, expanded->first_child, subAnchor);
  return TRUE;
}

// Returns FALSE for missing pointers or when no item is highlighted. Any other key counts as
// handled and gives TRUE, even one that was answered with the bad key click.
BOOLEAN T_NAV_GROUP_bMenuWindowHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pMsg) {
  auto* window = reinterpret_cast<POPUP_MENU_WINDOW*>(pWindow);
  if (window == nullptr || pMsg == nullptr || window->pMenu == nullptr) return FALSE;
  // The item states change under the mutex the drawing holds; an action is
  // called after it is released (below).
  void (*action)(U32) = nullptr;
  bool take = false;
  {
    // The inner block exists to end this guard before the action is called. What is needed
    // afterwards is copied to take and action, and the window is not touched again, so the action
    // is free to open another window.
    MutexGuard lock(RES_NAV_DATA);
    if (!menu_key(window, pMsg, &take, &action)) return FALSE;
  }
  if (!take) return TRUE;
  // The actions take RES_NAV_DATA for their own changes; holding it here
  // would put it before the menu task's lock, which that task takes first.
  if (action != nullptr) action(0);
  // A null action matches no entry, so a leaf without a function simply closes the menu. To have
  // the scan follow another action, add its function to kCollectAfter.
  if (std::find(std::begin(kCollectAfter), std::end(kCollectAfter), action) != std::end(kCollectAfter)) {
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  }
  return TRUE;
}

namespace {

bool menu_key(POPUP_MENU_WINDOW* window, const MSG_KEY_CHANGE* pMsg, bool* pTake, void (**pAction)(U32)) {
  // Works out the current item anew for each key from the statuses. If the walk finds none, the
  // key is refused before anything is changed.
  ITEM* item = current_item(window->pMenu);
  if (item == nullptr) return false;
  // The key is compared whole and not masked, so a message with several bits set matches neither
  // EXIT nor CURSOR and ends in the bad key click. EXIT closes the window from any depth, unlike
  // WEST, which goes back one level at a time.
  if (pMsg->key == KEY_BIT_EXIT) {
    close_window(window);
    signal(SEMA_KEYCLICK_GOOD);
    return true;
  }
  if (pMsg->key != KEY_BIT_CURSOR) {
    signal(SEMA_KEYCLICK_BAD);
    return true;
  }
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      // Movement wraps within one level and does not leave it. In the main option menu NORTH on
      // "New" goes to "Set as default", and SOUTH there returns to "New". An item with no
      // neighbour at all gives the bad key click.
      if (item->last != nullptr) {
        move_to(item, item->last);
      } else if (item->next != nullptr) {
        move_to(item, level_last(item));
      } else {
        signal(SEMA_KEYCLICK_BAD);
      }
      break;
    case CURSOR_SOUTH:
      if (item->next != nullptr) {
        move_to(item, item->next);
      } else if (item->last != nullptr) {
        move_to(item, level_first(item));
      } else {
        signal(SEMA_KEYCLICK_BAD);
      }
      break;
    case CURSOR_EAST:
      if (item->first_child != nullptr) {
        item->status = GROUP_MGR_MENU_ITEM_STATE_EXPANDED;
        item->first_child->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
        // An earlier visit may have left another child highlighted, because closing the window
        // resets the top level alone. After "New Route" was chosen, for instance, it is still
        // highlighted; without this loop it would be drawn highlighted together with "New Group".
        for (ITEM* c = item->first_child->next; c != nullptr; c = c->next) c->status = kIdle;
        signal(SEMA_KEYCLICK_GOOD);
      } else {
        // The window is closed before the action is handed back, so by the time the action runs
        // the menu is already inactive. Reading the item after the close is fine: it is static,
        // and the function pointer is not part of what is reset.
        close_window(window);
        signal(SEMA_KEYCLICK_GOOD);
        *pAction = item->p2Function;
        *pTake = true;
      }
      break;
    case CURSOR_WEST:
      // From a sub-menu the highlight returns to the expanded parent, which folds the sub-menu
      // away. On the top level there is no parent, so WEST acts as EXIT does and no action is run.
      if (item->parent != nullptr) {
        move_to(item, item->parent);
      } else {
        close_window(window);
        signal(SEMA_KEYCLICK_GOOD);
      }
      break;
    default:
      signal(SEMA_KEYCLICK_BAD);
      break;
  }
  return true;
}

}  // namespace
}  // namespace t_nav_group

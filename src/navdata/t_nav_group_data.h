// The group tree: every waypoint, route and track of the unit filed into
// nested groups, each group a chain of 28-byte group slots in the waypoint
// table beside the waypoints (navdata/nav_group_records.h). One root group
// ("Home") reaches everything; what it does not reach is deleted by the
// collection.
//
// The tree (root, default group, unit id, start-up, new, change and delete
// group, slot allocation and release, membership and search), the data
// spaces (a second set of tables in memory: the card export's selection and
// the card import's buffer), the links of groups and routes, and the
// collection, integrity check, linking of independent data and merge.
//
// Every public operation takes RES_NAV_DATA (recursive) itself, except the
// slot allocation and release, which expect the caller to hold it. A walk of
// a body chain never follows a body twice, so a damaged tree (loops, self
// links, dangling ids) cannot hang or overrun any of them.
#pragma once

#include "navdata/nav_group_records.h"
#include "navdata/nav_records.h"
#include "runtime/types.h"

// Database items of the tree.
inline constexpr FOURCHARID NAV_ITEM_DEFAULT_GROUP = FOURCC("SNDG");
inline constexpr FOURCHARID NAV_ITEM_UNIT_ID = FOURCC("SUID");
inline constexpr FOURCHARID NAV_ITEM_MODEL_NUMBER = FOURCC("SMDL");
inline constexpr FOURCHARID NAV_ITEM_SERIAL_NUMBER = FOURCC("SENU");
inline constexpr FOURCHARID NAV_ITEM_GROUPS_IN_USE = FOURCC("CGRP");

// The membership searches and the unit-id change give up after this many steps.
inline constexpr U32 NAV_GROUP_STEP_LIMIT = 99999;
// The traversal lists hold every slot of the table once.
inline constexpr U32 NAV_GROUP_TRAVERSAL_ENTRIES = NAV_WAYPOINT_SLOTS;
// The mark tables: 3000 slots, 50 routes, 50 tracks.
inline constexpr U32 NAV_GROUP_MARK_BYTES = NAV_WAYPOINT_SLOTS + NAV_ROUTES + NAV_TRACKS;

enum COMPARE_STYLE : U32 {
  FIND_GROUPHEADER_IN_GROUP = 0,
  FIND_WAYPOINT_IN_GROUP = 1,
  FIND_ROUTE_IN_GROUP = 2,
  FIND_TRACK_IN_GROUP = 3,
};

// ---- Queries and settings ----
U16 T_NAV_GROUP_DATA_nGetRootGroup();
U16 T_NAV_GROUP_DATA_vGetRootGroupIndex();
U16 T_NAV_GROUP_DATA_nGetDefaultGroup();
BOOLEAN T_NAV_GROUP_DATA_bSetDefaultGroup(U16 groupID);
U16 T_NAV_GROUP_DATA_u16Getu7UnitID();
BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitID(U16 u7UnitID);
BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(U16 uidGroup, U16 u7UnitID, U32* pu32InfiniteLoopDetectCnt);
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 indexWaypoint);
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 indexWaypoint);
BOOLEAN T_NAV_GROUP_DATA_bIsInGroup(U16 uidGroup, U16 uidItemToCheck, U32* pu32InfiniteLoopDetectCnt);
BOOLEAN T_NAV_GROUP_DATA_bIsInVisibleGroup(U16 uidGroup, U16 uidItemToCheck, U32* pu32InfiniteLoopDetectCnt);
// The first item of group `index` equal in content to the record, else 0xFFFF.
U16 T_NAV_u16FindInGroup(COMPARE_STYLE compareStyle, void* pDataInMMC, U32 index);
BOOLEAN T_NAV_bGroupCompare(GROUP_HEADER* pGroup1, GROUP_HEADER* pGroup2);
// Walks the group's chain and returns 0; the list is not written.
U16 T_NAV_GROUP_DATA_nGetGroupChildList(U16 indexGroup, U16 startChild, U16* pChildList, U32 lenList);

// ---- Group slot storage (the unit's tables) ----
U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared);
void T_NAV_vFreeGroupSlot(U16 slotIndex);
GROUP_SLOT* T_NAV_pGetGroupSlot(U16 slotIndex);
BOOLEAN T_NAV_bSetGroupSlot(U16 slotIndex, GROUP_SLOT* pGroupSlot);
BOOLEAN T_NAV_bIsNotSharedLink(U16 indexLinkToAdd);
void T_NAV_vDeleteGpWpSlot(U16 slotIndex);

// ---- Groups ----
U16 T_NAV_GROUP_DATA_nNewGroup(GROUP_HEADER* pNewGroup);
BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 indexGroup, GROUP_HEADER* pGroup);
BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 indexGroup);

// ---- Start-up and reload ----
void T_NAV_GROUP_DATA_vInitGroups();
BOOLEAN T_NAV_GROUP_DATA_bBuildRootGroup();
BOOLEAN T_NAV_GROUP_DATA_bAddShareLockBody(U16 indexGroup);
void T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup();
BOOLEAN T_NAV_GROUP_DATA_bCreateRootGroupForLoading();
BOOLEAN T_NAV_GROUP_DATA_bLoadRootGroup();
void T_NAV_GROUP_DATA_vReloadGroups();
// Tests only: the tree forgets its root, default group and unit id.
void T_NAV_GROUP_DATA_vResetForTests();

// ---- Data spaces ----
void T_NAV_vInitializeNavDataBuffer();
NAV_DATA_SPACE* T_NAV_nGetSelectNavDataSpace();
void T_NAV_vFreeNavDataBuffer();
void T_NAV_vInitializeImportingBuffer();
void T_NAV_vFreeImportingBuffer();

TRACK_HEADER* T_NAV_pGetTrackHeaderEX(NAV_DATA_SPACE* pData, U32 nIndex);
U16 T_NAV_nAddTrackEX(NAV_DATA_SPACE* pData, TRACK* pTrack, U32 u32DateTime, char* sName,
                      BOOLEAN bOverridePointOfSale, U16 u16TrackIndex);
void T_NAV_vDeleteTrackEX(NAV_DATA_SPACE* pData, U32 nIndex, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bGetTrackVisibilityEX(NAV_DATA_SPACE* pData, U32 nIndex);
TRACK_HEADER* T_NAV_pGetTrackHeaderFromMMC(U32 nIndex);
U16 T_NAV_nAddTrackFromMMC(TRACK* pTrack, U32 u32DateTime, char* sName, BOOLEAN bOverridePointOfSale);

WAYPOINT* T_NAV_pGetWaypointEX(NAV_DATA_SPACE* pData, U32 nIndex);
U16 T_NAV_u16WaypointAddEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_nAddWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport);
BOOLEAN T_NAV_bDeleteWaypointEX(NAV_DATA_SPACE* pData, U32 nIndex, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bWaypointsExistEX(NAV_DATA_SPACE* pData);
WAYPOINT* T_NAV_pGetWaypointFromMMC(U32 nIndex);
WAYPOINT* T_NAV_pGetWaypointDataSpaceOnMMC();
U16 T_NAV_u16WaypointAddFromMMC(WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_nAddWaypointFromMMC(WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_u16GroupAddFromMMC(WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_nAddGroupFromMMC(WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_u16ReplaceRootGroup(WAYPOINT* pGroup, BOOLEAN bImport);
U16 T_NAV_nReplaceRootGroup(WAYPOINT* pGroup, BOOLEAN bImport);

BOOLEAN T_NAV_bIsNotSharedLinkEX(NAV_DATA_SPACE* pData, U16 id);
U16 T_NAV_nAllocGroupSlotEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared);
void T_NAV_vFreeGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex);
GROUP_SLOT* T_NAV_pGetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex);
BOOLEAN T_NAV_bSetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex, GROUP_SLOT* pGroupSlot);
GROUP_SLOT* T_NAV_pGetGroupSlotFromMMC(U16 slotIndex);
GROUP_HEADER* T_NAV_pGetRootGroupSlotEX(NAV_DATA_SPACE* pData);
U16 T_NAV_vGetRootGroupIDEx(NAV_DATA_SPACE* pData);
GROUP_HEADER* T_NAV_pGetRootSlotFromMMC();
U16 T_NAV_GROUP_DATA_nNewGroupEX(NAV_DATA_SPACE* pData, GROUP_HEADER* pNewGroup);
BOOLEAN T_NAV_GROUP_DATA_bModifyGroupEX(NAV_DATA_SPACE* pData, U16 indexGroup, GROUP_HEADER* pGroup);
BOOLEAN T_NAV_GROUP_DATA_bDeleteGroupEX(NAV_DATA_SPACE* pData, U16 indexGroup);

// ---- Links ----
// TRUE when the item (or its copy on the group's side) is linked; FALSE when
// nothing was linked, also for an item the manager left on the other side.
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 indexGroup, U16 indexLinkToAdd);
// Links already present become 0xFFFF in the list.
BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 indexGroup, U16* pLinksToAdd, U32 nLinksToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 indexRoute, U16 indexWaypointToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkOnline(U16 indexRoute, U16 indexWaypointToAdd, U32 nCount, U32* pIndex,
                                             U16* pLastIndex);
BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 indexGroup, U16 indexLinkToRemove);
BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 indexRoute, U16 indexWaypointToRemove);
BOOLEAN T_NAV_GROUP_DATA_bReplaceLink(U16 indexGroup, U16 indexLinkToRemove, U16 indexLinkToAdd);
// Always FALSE; removes nothing.
BOOLEAN T_NAV_GROUP_DATA_bRemoveLinks(U16 indexGroup, U16* pLinksToRemove, U32 nLinksToRemove);
BOOLEAN T_NAV_GROUP_DATA_bAddLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkEX(NAV_DATA_SPACE* pData, U16 indexRoute, U16 indexWaypointToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRemoveLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToRemove);
BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLinkEX(NAV_DATA_SPACE* pData, U16 indexRoute, U16 indexWaypointToRemove);
BOOLEAN T_NAV_GROUP_DATA_bReplaceLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToRemove,
                                        U16 indexLinkToAdd);

// ---- Collection, integrity and merge ----
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 groupID);
// Always FALSE; bItemType TRUE for waypoints, FALSE for routes.
BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bNotShared, BOOLEAN bItemType, U16 originID,
                                                       U16 duplicateID);
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(NAV_DATA_SPACE* pData, U16 groupID);
BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 nItemUid);
BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(NAV_DATA_SPACE* pData, U16 groupBody);
BOOLEAN T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(NAV_DATA_SPACE* pData, U16 groupID);
void T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(U16 groupID, NAV_DATA_SPACE* pDataForAdd);
BOOLEAN T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pDataForMerge, GROUP_HEADER* pGroupHeader,
                                                     U16 u16ParentIndex);
BOOLEAN T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pDataForMerge, GROUP_HEADER* pGroupHeader,
                                                       U16 u16ParentIndex);

// The store statistics and the manager call this on a group data fault: one
// log line.
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pFile, int nLine);

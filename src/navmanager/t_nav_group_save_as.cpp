// "Save as": a copy of the highlighted waypoint, route or track under a new
// name, stored in the current group. Each is a one-row edit window (the name
// and "Save"); the update refuses the source's own name, the save stores the
// copy with everything else taken from the source item.
//
// The setups run in the navigation task; the edit window calls the updates
// and saves there with RES_NAV_DATA held.
#include <cstring>

#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_dialogs_priv.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "text/phrases.h"

namespace t_nav_group {
namespace {

// Left edge of the route and track rows; waypoint rows start at 0.
constexpr S16 kLongLeft = 21;

// One static dialog per kind, because the window is still in use after its setup has returned and
// works through pointers into these rows and scratch records.
ITEM_DIALOG s_SaveAsWaypoint{}, s_SaveAsRoute{}, s_SaveAsTrack{};

void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// The window for the source item, its name in the row.
void open(ITEM_DIALOG& d, NameKind kind, const ARRAY_OF_STRING_PTRS* title, S32 width, void* pData, U16 id,
          const char* pSourceName, BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*), void (*pSave)(void*, U32)) {
  std::memset(d.name, 0, sizeof d.name);
  // The whole fixed-width name field is copied, so pSourceName must point at a record's name field
  // and not at a shorter string. The clearing above leaves zeros in whatever the buffer has beyond
  // it.
  std::memcpy(d.name, pSourceName, u32NameBytes(kind));
  const S16 left = kind == NameKind::Waypoint ? 0 : kLongLeft;
  d.fields = {};
  d.fields[0] = vNameRow(kind, d.name, left);
  d.fields[1] = vRow(&Save, EDIT_TYPE_SAVE, nullptr, nullptr, left);
  // The scratch record goes in as pData and the item id as the index. The updates read that id
  // from u32Index to find the source again.
  vOpenEditWindow(d.window, title, width, 148, d.fields.data(), pData, id);
  d.window.pUpdateDataFunc = pUpdate;
  d.window.pSaveFunc = pSave;
  MutexGuard lock(RES_NAV_DATA);
  // Published last and under the lock, when rows and callbacks are complete, so a task that takes
  // the lock does not find a half-built window.
  s_pPopupWindow = &d.window.parent;
}

// The source's name as a zero-padded record name, for the comparison.
bool same_name(const char* pNew, const char* pSource, U32 bytes) {
  // Sized for a route name plus two zero bytes; no caller may pass more than NAV_ROUTE_NAME_BYTES.
  char source[NAV_ROUTE_NAME_BYTES + 2] = {};
  vCopyName(source, pSource, bytes);
  char copy[NAV_ROUTE_NAME_BYTES + 2] = {};
  vCopyName(copy, pNew, bytes);
  // The source is compared as the update would take it: trailing blanks off.
  EDIT_FIELD row{};
  // A temporary row lets vTakeName treat the source name exactly as it treats the typed one.
  row.value_string = source;
  char trimmed[NAV_ROUTE_NAME_BYTES + 2] = {};
  vTakeName(trimmed, bytes, row);
  // Either form counts as unchanged. A source stored as "DOCK  " is taken from the row as "DOCK",
  // which differs from the stored field but equals the trimmed copy. Without that comparison,
  // confirming the prefilled row would pass as a new name.
  return std::memcmp(copy, trimmed, bytes) == 0 || std::memcmp(copy, source, bytes) == 0;
}

BOOLEAN refuse_same_name() {
  T_NAV_vSetNavUIError(&Must_specify_new_name);
  return FALSE;
}

}  // namespace
}  // namespace t_nav_group

using namespace t_nav_group;

// ---- Waypoints ----

void T_NAV_GROUP_vSaveAsWaypoint(U32) {
  const U16 id = u16HighlightedLocked();
  const WAYPOINT* w = bIsWaypoint(id) != FALSE ? T_NAV_pGetWaypoint(id) : nullptr;
  // Only a persisted waypoint can be the source; otherwise there is a bad click and no window
  // opens.
  if (w == nullptr || NAV_SLOT_bIsPersistedWaypoint(w->u8StatusBits) == FALSE) {
    bad();
    return;
  }
  ITEM_DIALOG& d = s_SaveAsWaypoint;
  // The scratch is static, so this clears what an earlier opening left in it.
  d.waypoint = WAYPOINT{};
  open(d, NameKind::Waypoint, &Save_as_Waypoint, 410, &d.waypoint, id, w->sName, T_NAV_GROUP_vUpdateSaveAsDataWaypoint,
       T_NAV_GROUP_vWaypointSaveAs);
}

BOOLEAN T_NAV_GROUP_vUpdateSaveAsDataWaypoint(POPUP_EDIT_WINDOW* pWindow) {
  // The work below is done on the static dialog, so a different window is turned away before these
  // rows are read.
  if (pWindow != &s_SaveAsWaypoint.window) return FALSE;
  ITEM_DIALOG& d = s_SaveAsWaypoint;
  vTakeName(d.waypoint.sName, NAV_WAYPOINT_NAME_BYTES, d.fields[0]);
  // Looked up again by id, since the record may have gone while the window was open.
  const WAYPOINT* source = T_NAV_pGetWaypoint(pWindow->u32Index);
  if (source == nullptr) return FALSE;
  if (same_name(d.waypoint.sName, source->sName, NAV_WAYPOINT_NAME_BYTES)) return refuse_same_name();
  // The MOB status carries over to the copy and any other status becomes NAV_SLOT_WAYPOINT. The
  // hide and not-shared flags follow the source.
  const U8 status = WAYPOINT_u8Status(*source) == NAV_SLOT_MOB_WAYPOINT ? NAV_SLOT_MOB_WAYPOINT : NAV_SLOT_WAYPOINT;
  d.waypoint.u8StatusBits = NAV_SLOT_u8MakeByte0(status, WAYPOINT_bHide(*source), WAYPOINT_bWpNotShared(*source));
  d.waypoint.u8Icon = source->u8Icon;
  d.waypoint.u16Depth = source->u16Depth;
  d.waypoint.u32DateTime = source->u32DateTime;
  d.waypoint.pt = source->pt;
  return TRUE;
}

void T_NAV_GROUP_vWaypointSaveAs(void* pData, U32 u32Index) {
  if (pData == nullptr) return;
  const WAYPOINT* source = T_NAV_pGetWaypoint(u32Index);
  if (source == nullptr) return;
  // The copy starts from the source record as it is now; only the name comes from the scratch.
  WAYPOINT copy = *source;
  std::memcpy(copy.sName, static_cast<const WAYPOINT*>(pData)->sName, NAV_WAYPOINT_NAME_BYTES);
  const U16 id = T_NAV_nAddWaypoint(&copy, FALSE);
  // Without a slot nothing is linked, and the list and the input state stay as they are.
  if (id == kNone) return;
  T_NAV_GROUP_DATA_bAddLink(s_u16CurrentGroupID, id);
  vReenterContainer(id);
  s_InputState = STATE_ITEM_LIST;
}

// ---- Routes ----

void T_NAV_GROUP_vSaveAsRoute(U32) {
  const U16 id = u16HighlightedLocked();
  const ROUTE* r = bIsRoute(id) != FALSE ? T_NAV_pGetRoute(u32RouteIndex(id)) : nullptr;
  if (r == nullptr || ROUTE_bIsFree(*r) != FALSE) {
    bad();
    return;
  }
  ITEM_DIALOG& d = s_SaveAsRoute;
  d.route = ROUTE{};
  // The window carries the item id, not the route index, so the update and the save each convert
  // it with u32RouteIndex.
  open(d, NameKind::Route, &Save_as_Route, 420, &d.route, id, r->sName, T_NAV_GROUP_bUpdateSaveAsDataRoute,
       T_NAV_GROUP_vSaveAsRouteHeader);
}

BOOLEAN T_NAV_GROUP_bUpdateSaveAsDataRoute(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow != &s_SaveAsRoute.window) return FALSE;
  ITEM_DIALOG& d = s_SaveAsRoute;
  vTakeName(d.route.sName, NAV_ROUTE_NAME_BYTES, d.fields[0]);
  const ROUTE* source = T_NAV_pGetRoute(u32RouteIndex(pWindow->u32Index));
  if (source == nullptr) return TRUE;
  if (same_name(d.route.sName, source->sName, NAV_ROUTE_NAME_BYTES)) return refuse_same_name();
  d.route.u32CountBits = source->u32CountBits;
  d.route.u32DateTime = source->u32DateTime;
  // The full array is copied whatever the count says, so the places beyond the count match the
  // source too.
  std::memcpy(d.route.anWaypoint, source->anWaypoint, sizeof d.route.anWaypoint);
  return TRUE;
}

void T_NAV_GROUP_vSaveAsRouteHeader(void* pData, U32 u32Index) {
  if (pData == nullptr) return;
  const auto* scratch = static_cast<const ROUTE*>(pData);
  // u32Index still names the source here; the new route has no id until the add has returned its
  // slot.
  T_NAV_bStoreOldRoute(u32RouteIndex(static_cast<U16>(u32Index)));
  // The add works on its own copy, so the scratch stays as confirmed for the edit backup below.
  ROUTE r = *scratch;
  T_NAV_vActivateUpdateHideStatus();
  const U16 slot = T_NAV_nAddRoute(&r);
  if (slot == kNone) return;
  // The add returns a bare slot. Joined with the route base it is the item id used for the link
  // and the container, while T_NAV_bSaveRoute still takes the slot.
  const U16 id = static_cast<U16>(slot | NAV_ITEM_ROUTE_BASE);
  T_NAV_GROUP_DATA_bAddLink(s_u16CurrentGroupID, id);
  T_NAV_bSaveRoute(slot, &r, FALSE);
  // The edit backup now describes the new route. Record and id belong together and must change
  // together.
  s_RouteBackupForEdit = *scratch;
  s_u16RouteIndexBackupForEdit = id;
  vReenterContainer(id);
}

// ---- Tracks ----

void T_NAV_GROUP_vSaveAsTrack(U32) {
  const U16 id = u16HighlightedLocked();
  const TRACK_HEADER* h = bIsTrack(id) != FALSE ? T_NAV_pGetTrackHeader(NAV_ITEM_u16TrackIndex(id)) : nullptr;
  if (h == nullptr) {
    bad();
    return;
  }
  ITEM_DIALOG& d = s_SaveAsTrack;
  d.track = TRACK_SCRATCH{};
  // The header's name field starts as the source's name and later receives the new one, so the
  // update needs no second lookup.
  d.track.header = *h;
  open(d, NameKind::Track, &Save_as_Track, 420, &d.track.header, id, h->sName, T_NAV_GROUP_bUpdateEditDataSaveAsTrack,
       T_NAV_GROUP_vDoSaveAsTrack);
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataSaveAsTrack(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow != &s_SaveAsTrack.window) return FALSE;
  ITEM_DIALOG& d = s_SaveAsTrack;
  char source[NAV_TRACK_NAME_BYTES];
  // vTakeName overwrites this field, so the source's name is set aside first for the comparison.
  std::memcpy(source, d.track.header.sName, NAV_TRACK_NAME_BYTES);
  vTakeName(d.track.header.sName, NAV_TRACK_NAME_BYTES, d.fields[0]);
  if (same_name(d.track.header.sName, source, NAV_TRACK_NAME_BYTES)) {
    // Puts the source's name back, so the next attempt is compared with it and not with the
    // refused text.
    std::memcpy(d.track.header.sName, source, NAV_TRACK_NAME_BYTES);
    return refuse_same_name();
  }
  return TRUE;
}

void T_NAV_GROUP_vDoSaveAsTrack(void* pData, U32 u32Index) {
  if (pData == nullptr) return;
  const auto* scratch = static_cast<const TRACK_HEADER*>(pData);
  const U16 sourceId = static_cast<U16>(u32Index);
  const U32 sourceIndex = NAV_ITEM_u16TrackIndex(sourceId);
  // One whole track, for the length of the save only: freed on every path.
  struct Block {
    TRACK* p = static_cast<TRACK*>(H_MEMORY_pvMalloc(sizeof(TRACK)));
    ~Block() { H_MEMORY_vFree(p); }
  } block;
  // Declared after the block, so the lock is released before the memory is freed.
  MutexGuard lock(RES_NAV_DATA);
  // A track that cannot be read comes back empty.
  const TRACK* loaded = T_NAV_NVRAM_pLoadTrack(static_cast<S32>(sourceIndex));
  if (loaded == nullptr || loaded->header.u16Count == 0) {
    T_NAV_NVRAM_vReleaseTrack();
    return;
  }
  // Points and header are taken whole from the source; only the name is replaced below.
  std::memcpy(static_cast<void*>(block.p), loaded, sizeof(TRACK));
  std::memset(block.p->header.sName, 0, NAV_TRACK_NAME_BYTES);
  std::memcpy(block.p->header.sName, scratch->sName, NAV_TRACK_NAME_BYTES);
  char name[NAV_TRACK_NAME_BYTES + 2];
  vCopyName(name, scratch->sName, NAV_TRACK_NAME_BYTES);
  const U16 slot = T_NAV_nAddTrack(block.p, block.p->header.u32DateTime, name, FALSE);
  // The loaded track is held until the add is done. This release and the one on the empty-track
  // path both pair with the load above.
  T_NAV_NVRAM_vReleaseTrack();
  if (slot == kNone || slot >= NAV_TRACKS) return;
  // A track id carries this unit's id besides the base and the slot.
  const U16 id = static_cast<U16>(NAV_ITEM_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot);
  // Visibility, style and colour are reached by track index through their own functions, so each
  // is carried over separately. The slot check above must come first, as the slot is the index
  // here.
  T_NAV_vSetTrackVisibility(slot, T_NAV_bGetTrackVisibility(sourceIndex));
  T_NAV_bSetTrackStyle(slot, T_NAV_nGetTrackStyle(sourceIndex));
  T_NAV_bSetTrackColor(slot, T_NAV_nGetTrackColor(sourceIndex));
  T_NAV_GROUP_DATA_bAddLink(s_u16CurrentGroupID, id);
  vReenterContainer(u16HighlightedId());
}

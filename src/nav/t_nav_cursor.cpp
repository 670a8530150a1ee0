// The chart cursor: its step on the chart and bird's-eye panes, the snap onto
// waypoints, activation, the waypoint under it with its hot menu and
// thumbnail, the move onto a chosen waypoint, its distance and bearing from
// the boat, and the map offset taken from it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_keys_internal.h"
#include "nav/t_nav_patterns.h"
#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

// A scale of one pixel per Mercator metre ("ICPM", "IBPM").
constexpr S64 kScaleOne = 1048576;
// The least reduced repeat count at which a held key pulls the cursor off the waypoint it is
// snapped to; chart_step returns without moving for lower counts.
constexpr S32 kMaxSnapRepeats = 5;
// A waypoint found within this many pixels of the last snap does not catch the cursor again, so a
// held key can get away from it.
constexpr double kSnapLeaveDistancePx = 6.0;

// TRUE while a good click is still owed. It is set through T_NAV_vSetCursorKeyBeep and taken by
// the first step that succeeds.
std::atomic<BOOLEAN> s_bCursorKeyBeep{TRUE};
// Repeats already used up by snapping during the current hold. Zero means no snap since the hold
// began, so the next waypoint found catches the cursor at whatever distance it lies.
S32 s_nSnapCount = 0;
// Where the cursor last snapped. It has meaning only while s_nSnapCount is not zero.
POINT s_ptLastSnap{};
// The search for a waypoint runs in the KEY_UP pass, but looks along the direction of the last
// KEY_DOWN, which is kept here.
U16 s_lastKeyDownDirection = 0;
// Route numbers for the hot menu, with a negative entry for an empty slot.
// T_NAV_ps32RoutesUnderCursor hands out this very array, so its size and its -1 marker are part of
// that contract.
S32 s_aRoutesUnderCursor[NAV_ROUTES_UNDER_CURSOR] = {-1, -1, -1, -1, -1};

// The snapshot whose thumbnail belongs to the cursor waypoint; read by the
// view thread's thumbnail layer.
std::mutex s_thumbnailMutex;
struct THUMBNAIL {
  bool present;
  POINT ptWaypoint;  // the point it was taken at: the waypoint's
  char sName[256];
};
THUMBNAIL s_thumbnail{};  // guarded by s_thumbnailMutex
// A request, not a state: update_thumbnail raises it, and whoever calls
// T_NAV_bTakeRegisterThumbnailLayerPending lowers it and has the registration to do.
std::atomic<BOOLEAN> s_bRegisterThumbnailLayer{FALSE};

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The validity flag is not asked for here, so success means that the item could be fetched, not
// that its value is valid. T_NAV_vSetMapOffset needs both and therefore calls the database itself.
bool fetch_s32(FOURCHARID id, S32* v) { return H_DATABASE_bFetchS32(id, v, nullptr, nullptr) != FALSE; }
bool fetch_float(FOURCHARID id, float* v) { return H_DATABASE_bFetchFloat(id, v, nullptr, nullptr) != FALSE; }
void put_s32(FOURCHARID id, S32 v, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingS32(id, v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
void put_float(FOURCHARID id, float v, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingFloat(id, v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}

BOOLEAN cursor_active() {
  BOOLEAN active = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &active, nullptr, nullptr);
  return active != FALSE ? TRUE : FALSE;
}

// 0xFFFF stands for no waypoint, and a failed fetch gives the same answer, so callers test one
// value.
U32 cursor_waypoint() {
  U32 w = 0xFFFF;
  if (H_DATABASE_bFetchU32(FOURCC("ICWP"), &w, nullptr, nullptr) == FALSE) return 0xFFFF;
  return w;
}

// The cursor's stored point and heading; FALSE when any is missing.
bool cursor_point(POINT* pt, float* heading) {
  // The fetches stop at the first failure, so pt may come back half filled. Callers replace both
  // coordinates when this returns false.
  return fetch_s32(FOURCC("ICLT"), &pt->y) && fetch_s32(FOURCC("ICLN"), &pt->x) &&
         (heading == nullptr || fetch_float(FOURCC("ICHD"), heading));
}

// A point in range plus less than one whole turn, which is what pixel_offset leaves, comes back
// into range here. The sum must be formed in 64 bits by the caller, before the narrowing at the
// end.
S32 wrap_x(S64 x) {
  for (int i = 0; i < 2; ++i) {
    if (x > NV_X_LIMIT) x -= NV_X_WRAP;
    if (x < -NV_X_LIMIT) x += NV_X_WRAP;
  }
  return static_cast<S32>(x);
}

// Latitude stops at the limit where longitude wraps. The clamp comes before the cast, so a large
// step cannot overflow into the opposite hemisphere.
S32 clamp_y(S64 y) { return static_cast<S32>(std::clamp<S64>(y, -NV_Y_LIMIT, NV_Y_LIMIT)); }

// The cursor's position in degrees of the user's datum.
void publish_degrees(POINT pt) {
  // The conversion gives WGS84 degrees. They are shifted to the datum in SDTM when that can be
  // read, and published unshifted otherwise.
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &datum, nullptr, nullptr) != FALSE) {
    WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, static_cast<DATUM_PLANE>(datum));
  }
  put_float(FOURCC("ICTD"), static_cast<float>(pos.lat), D_POSITION_LAT);
  put_float(FOURCC("ICND"), static_cast<float>(pos.lon), D_POSITION_LON);
}

// Everything that follows a new cursor point on a chart pane.
void publish_cursor(POINT pt, POINT boat) {
  // The items are stored before the view is signalled, so the redraw finds the new point together
  // with its degrees, distance and bearing.
  put_s32(FOURCC("ICLT"), pt.y, D_POSITION_LAT_MM);
  put_s32(FOURCC("ICLN"), pt.x, D_POSITION_LON_MM);
  publish_degrees(pt);
  T_NAV_vUpdateCursorDistAndBearing(&boat, &pt);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// A good click is owed once per key action.
void owed_good_click() {
  // The exchange reads and clears in one step. Later repeats of a held key therefore stay silent
  // until T_NAV_vSetCursorKeyBeep arms the click again.
  if (s_bCursorKeyBeep.exchange(FALSE) != FALSE) click(true);
}

// Without a usable scale the cursor cannot move: a bad click for a key,
// nothing for the silent snap pass.
void no_scale(KEY_STATE eState) {
  log_me("cursor: no usable chart scale, the cursor stays");
  if (eState != KEY_UP) click(false);
}

// ---- The cursor waypoint's hot menu ----
template <NAV_MENU_ACTION A>
void action() {
  // The template turns each action code into a plain function without arguments, which is the form
  // the menu table takes.
  NAV_hooks().menuAction(A, NAV_NO_ROUTE_SLOT);
}
// They stand in the tables; their places are taken by Target and Grid.
void hold_fast() {}
void circle() {}

// This table and the two below are parallel: entry i of each describes the same menu item. A
// change of order has to be made in the three together, and in the copies made by
// T_NAV_vUpdateCursorWaypoint.
MENU_TITLE s_apWaypointChoices[7] = {&Edit, &Delete, &Go_To, &HoldFast, &Circle, &Target, &Grid};
MENU_FUNCTION s_apWaypointActions[7] = {action<NAV_EDIT_CURSOR_WAYPOINT>,
                                        action<NAV_DELETE_CURSOR_WAYPOINT>,
                                        T_NAV_vGoToCursorWaypoint,
                                        hold_fast,
                                        circle,
                                        T_NAV_vTargetCursorWaypoint,
                                        T_NAV_vGridCursorWaypoint};
// Delete is the one entry flagged for confirmation.
BOOLEAN s_abWaypointConfirm[7] = {FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE};

// The pane is worked out from the current view each time, for registering and for unregistering.
// The two chart views count as full window whatever split is stored in CVAS.
NAV_PANE hot_menu_pane() {
  S32 view = NO_VIEW_PRIORITY;
  S32 split = NO_SPLIT_WINDOW;
  fetch_s32(FOURCC("CVEW"), &view);
  fetch_s32(FOURCC("CVAS"), &split);
  if (view == CHART_VIEW_PRIORITY || view == CHART_ICE_VIEW_PRIORITY) split = SPLIT_FULL_WINDOW;
  return NAV_PANE{static_cast<LAYER_ID>(view), static_cast<SPLIT_WINDOW_TYPE>(split)};
}

// The snapshot is cleared under the lock, but the layer is unregistered after the lock is
// released, so the view code is not called with the mutex held.
void clear_thumbnail() {
  bool shown = false;
  {
    std::lock_guard<std::mutex> lock(s_thumbnailMutex);
    shown = s_thumbnail.present;
    s_thumbnail = THUMBNAIL{};
  }
  if (shown) U_VIEW_bUnRegisterLayer(SNAPSHOT_THUMBNAIL_LAYER);
}

// The thumbnail is matched by the waypoint's point and not by its index, so a waypoint that was
// moved gets a new lookup while repeated calls for an unmoved one cost nothing.
void update_thumbnail(U32 nIndex) {
  POINT pt{};
  T_NAV_vCopyWaypointPoint(nIndex, &pt);
  {
    std::lock_guard<std::mutex> lock(s_thumbnailMutex);
    if (s_thumbnail.present && s_thumbnail.ptWaypoint.x == pt.x && s_thumbnail.ptWaypoint.y == pt.y) return;
  }
  clear_thumbnail();
  THUMBNAIL found{};
  BOOLEAN wrongSize = FALSE;
  if (NAV_hooks().findThumbnail(static_cast<U16>(nIndex), found.sName, sizeof found.sName, &wrongSize) != FALSE) {
    // The name is terminated here, so later reads do not depend on how the hook ends a long one.
    found.sName[sizeof found.sName - 1] = 0;
    found.present = true;
    found.ptWaypoint = pt;
  }
  {
    // The lookup ran on a local copy without the lock; the lock covers just the assignment, so the
    // reading thread never sees a half-written name.
    std::lock_guard<std::mutex> lock(s_thumbnailMutex);
    s_thumbnail = found;
  }
  s_bRegisterThumbnailLayer.store(TRUE);
}

// The waypoint slot holds a waypoint.
bool is_waypoint(U32 nIndex) {
  // The range test has to come before the copy, which takes the index as a slot number.
  if (nIndex >= NAV_WAYPOINT_SLOTS) return false;
  WAYPOINT w{};
  T_NAV_vCopyWaypoint(nIndex, &w);
  return NAV_SLOT_bIsWaypoint(w.u8StatusBits) != FALSE;
}

// ---- The step on a bird's-eye pane ----
void birds_eye_step(CURSOR_POSITION eCursor, KEY_STATE eState, POINT boat, float boatHeading, BOOLEAN active) {
  // On this pane the north and south keys move the cursor along its heading, east and west turn it
  // by 3 degrees, and the diagonals do both.
  S32 scale = 0;
  if (!fetch_s32(FOURCC("IBPM"), &scale) || scale <= 0) {
    no_scale(eState);
    return;
  }
  POINT pt{};
  float heading = 0.0f;
  // An inactive cursor, or one whose point or heading cannot be read, starts from the boat with
  // the boat's heading.
  if (active == FALSE || !cursor_point(&pt, &heading)) {
    pt = boat;
    heading = boatHeading;
  }
  bool moved = false;
  // The range test relies on the eight directions standing together in the enumeration, from north
  // to north-west.
  if (eState == KEY_DOWN && eCursor >= CURSOR_NORTH && eCursor <= CURSOR_NORTH_WEST) {
    // Eight pixels in metres: 8388608 is 8 * kScaleOne, so a scale of 1048576 gives 8 and 2097152
    // gives 4. Beyond 8388608 the division gives 0, and the lower bound keeps the cursor moving by
    // a metre.
    const S64 step = std::clamp<S64>(8388608 / scale, 1, 32767);
    const S32 degrees = static_cast<S32>(std::lrint(heading));
    // The sine and cosine are scaled by 65536; adding 32768 before the shift rounds to the nearest
    // metre. At heading 90 a step of 8 gives dx 8 and dy 0.
    const S64 dx = (step * U_NAV_nIntSin(degrees) + 32768) >> 16;
    const S64 dy = (step * U_NAV_nIntCos(degrees) + 32768) >> 16;
    S64 sign = 0;
    // East and west leave the sign at 0, so they turn the cursor without moving it.
    if (eCursor == CURSOR_NORTH || eCursor == CURSOR_NORTH_EAST || eCursor == CURSOR_NORTH_WEST) sign = 1;
    if (eCursor == CURSOR_SOUTH || eCursor == CURSOR_SOUTH_EAST || eCursor == CURSOR_SOUTH_WEST) sign = -1;
    if (sign != 0) {
      pt.x = wrap_x(static_cast<S64>(pt.x) + sign * dx);
      pt.y = clamp_y(static_cast<S64>(pt.y) + sign * dy);
      moved = true;
    }
  }
  if (eCursor == CURSOR_NORTH_EAST || eCursor == CURSOR_EAST || eCursor == CURSOR_SOUTH_EAST) {
    // A turn to the right wraps at north: 359 becomes 2.
    heading = static_cast<float>(std::fmod(heading + 3.0, 360.0));
  } else if (eCursor == CURSOR_SOUTH_WEST || eCursor == CURSOR_WEST || eCursor == CURSOR_NORTH_WEST) {
    // Adding 357 in place of subtracting 3 keeps the operand positive, since fmod keeps the sign
    // of its first argument: 1 becomes 358 and not -2.
    heading = static_cast<float>(std::fmod(heading + 357.0, 360.0));
  }
  // A key that does not move an inactive cursor leaves it inactive, and the turned heading is
  // dropped.
  if (!moved && active == FALSE) return;
  T_NAV_vMakeCursorActive();
  put_s32(FOURCC("ICLT"), pt.y, D_POSITION_LAT_MM);
  put_s32(FOURCC("ICLN"), pt.x, D_POSITION_LON_MM);
  put_float(FOURCC("ICHD"), heading, D_HEADING);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  owed_good_click();
}

// The step in pixels for a repeat count: 1, then 6 more a repeat up to the
// tenth, then 2 more.
S64 step_pixels(S64 nCount) {
  // For example 1 gives 1, 2 gives 7, 10 gives 55 and 11 gives 57. The pieces join without a drop
  // at 10, so the speed never falls while the key is held.
  if (nCount <= 1) return 1;
  if (nCount <= 10) return 6 * nCount - 5;
  return 2 * nCount + 35;
}

// Degrees clockwise from north, as the waypoint search takes them. Other positions share the 0 of
// north.
U16 direction_degrees(CURSOR_POSITION eCursor) {
  switch (eCursor) {
    case CURSOR_NORTH_EAST:
      return 45;
    case CURSOR_EAST:
      return 90;
    case CURSOR_SOUTH_EAST:
      return 135;
    case CURSOR_SOUTH:
      return 180;
    case CURSOR_SOUTH_WEST:
      return 225;
    case CURSOR_WEST:
      return 270;
    case CURSOR_NORTH_WEST:
      return 315;
    default:
      return 0;
  }
}

// One key step in Mercator metres, pixel offsets of the direction turned by
// the cursor heading on a rotated chart. 64-bit throughout: a key held for
// minutes makes steps whose metres do not fit 32 bits.
void pixel_offset(CURSOR_POSITION eCursor, S64 step, bool rotated, float heading, S64 scale, S64* dx, S64* dy) {
  // Offsets are counted with x to the right and y up. A diagonal gets the full step on both axes.
  S64 px = 0;
  S64 py = 0;
  switch (eCursor) {
    case CURSOR_NORTH:
      py = step;
      break;
    case CURSOR_NORTH_EAST:
      px = step;
      py = step;
      break;
    case CURSOR_EAST:
      px = step;
      break;
    case CURSOR_SOUTH_EAST:
      px = step;
      py = -step;
      break;
    case CURSOR_SOUTH:
      py = -step;
      break;
    case CURSOR_SOUTH_WEST:
      px = -step;
      py = -step;
      break;
    case CURSOR_WEST:
      px = -step;
      break;
    case CURSOR_NORTH_WEST:
      px = -step;
      py = step;
      break;
    default:
      break;
  }
  // Metres are pixels * 1048576 / scale. The factor is applied as 1024 here and 1024 after the
  // rotation, so the rotation rounds to a 1024th of a pixel instead of a whole one.
  px *= 1024;
  py *= 1024;
  if (rotated) {
    // Up on a heading-up chart is the heading: screen (0, 1) turns to
    // (sin h, cos h) on the ground.
    const S32 degrees = static_cast<S32>(std::lrint(heading));
    const S64 s = U_NAV_nIntSin(degrees);
    const S64 c = U_NAV_nIntCos(degrees);
    // With heading 90 and the up key, px is 0 and py 1024: east becomes 1024 and north 0, so up on
    // the screen leads east. The shift by 16 takes out the scale of the sine table.
    const S64 east = (px * c + py * s + 32768) >> 16;
    const S64 north = (py * c - px * s + 32768) >> 16;
    px = east;
    py = north;
  }
  *dx = px * 1024 / scale;
  *dy = py * 1024 / scale;
  // Beyond a whole turn east-west, or twice the latitude range, a step says
  // no more than its remainder or the limit.
  *dx %= NV_X_WRAP;
  *dy = std::clamp<S64>(*dy, -2LL * NV_Y_LIMIT - 1, 2LL * NV_Y_LIMIT + 1);
}

// A KEY_DOWN call moves the cursor; a KEY_UP call looks for a waypoint to snap to and does not
// step. Both end by publishing the point, unless the scale is missing or the repeat is swallowed
// by a snap.
void chart_step(CURSOR_POSITION eCursor, S32 nCount, KEY_STATE eState, POINT boat, BOOLEAN active) {
  if (eCursor == CURSOR_ILLEGAL) return;
  S32 scale = 0;
  if (!fetch_s32(FOURCC("ICPM"), &scale) || scale <= 0) {
    no_scale(eState);
    return;
  }
  // 1.
  POINT pt{};
  float heading = 0.0f;
  if (active == FALSE || !cursor_point(&pt, &heading)) {
    // cursor_point may have failed after writing some of its outputs, so heading and point are
    // both set afresh. The cursor then starts at the boat, with the heading from ICHH stored as
    // its own.
    heading = 0.0f;
    fetch_float(FOURCC("ICHH"), &heading);
    T_NAV_vMakeCursorActive();
    pt = boat;
    put_float(FOURCC("ICHD"), heading, D_HEADING);
  }
  // 2.
  U32 rotation = 0;
  // Zero means an unrotated chart; other values make the step follow the cursor heading.
  H_DATABASE_bFetchU32(FOURCC("SCOR"), &rotation, nullptr, nullptr);
  // 3. While the cursor sits snapped on a waypoint the first repeats are
  // swallowed, and it leaves at the slowest speed.
  if (nCount < 1) nCount = 1;
  if (nCount == 1) {
    // A count of 1 starts a new key action, which forgets the snaps of the previous hold.
    s_nSnapCount = 0;
  } else {
    // Repeats are counted from the snap on. If the cursor snapped with s_nSnapCount at 10, counts
    // 11 to 14 reduce to 1 to 4 and are swallowed. Count 15 reduces to 5, so s_nSnapCount becomes
    // 14 and the step is that of count 1. Count 16 then reduces to 2 and the speed builds up
    // again.
    nCount -= s_nSnapCount;
    if (s_nSnapCount != 0 && cursor_waypoint() != 0xFFFF) {
      if (nCount < kMaxSnapRepeats) return;
      s_nSnapCount += nCount - 1;
      nCount = 1;
    }
    // The subtraction can leave zero or less when the caller's count is not above the repeats
    // already used up.
    if (nCount < 1) nCount = 1;
  }
  // 4.
  const U16 direction = direction_degrees(eCursor);
  if (eState == KEY_DOWN) s_lastKeyDownDirection = direction;
  // 5.
  U16 found = 0xFFFF;
  // While a key goes down, found stays 0xFFFF, so moving off a waypoint also clears it as the
  // cursor waypoint below.
  if (eState == KEY_UP) {
    // Ten pixels in metres, but at least 5: a scale of 1048576 gives 10, while 4194304 gives 2 and
    // is raised to 5.
    const S32 width = std::max<S32>(5, static_cast<S32>(10485760 / scale));
    const S32 length = width + nCount / scale;
    found = T_NAV_nFindNearbyWaypoint(pt, width, length, s_lastKeyDownDirection);
  }
  // 6.
  bool snapped = false;
  // Without an earlier snap in this hold, the waypoint found is taken at once. After one, it must
  // lie far enough from the last snap, or the cursor would be caught again by the waypoint it is
  // leaving.
  if (s_nSnapCount == 0) {
    T_NAV_vUpdateCursorWaypoint(found);
    snapped = found != 0xFFFF;
  } else if (found != 0xFFFF) {
    POINT at{};
    T_NAV_vCopyWaypointPoint(found, &at);
    // The distance is turned into pixels, so the threshold looks the same at each zoom: a distance
    // of 10 is 10 pixels at a scale of 1048576 and snaps, but 5 pixels at 524288 and does not.
    const double pixels = T_NAV_fDistanceBetweenPoints(&at, &s_ptLastSnap) * static_cast<double>(scale) / kScaleOne;
    snapped = pixels > kSnapLeaveDistancePx;
    T_NAV_vUpdateCursorWaypoint(snapped ? found : 0xFFFF);
  } else {
    T_NAV_vUpdateCursorWaypoint(0xFFFF);
  }
  bool good = true;
  if (snapped) {
    // Adding the current count makes the next repeats count from this snap.
    s_nSnapCount += nCount;
    // The cursor takes the waypoint's exact point, which also becomes the reference for the next
    // distance test.
    T_NAV_vCopyWaypointPoint(found, &pt);
    s_ptLastSnap = pt;
  } else if (eState == KEY_DOWN) {
    // 7.
    S64 step = step_pixels(nCount);
    // Above one pixel per metre, a single pixel would be cut to 0 metres and the cursor would
    // stick. At a scale of 2097152 the step is raised to 2 pixels, which is 1 metre on an
    // unrotated chart.
    if (scale > kScaleOne) step = std::max<S64>(step, (scale + kScaleOne - 1) / kScaleOne);
    S64 dx = 0;
    S64 dy = 0;
    pixel_offset(eCursor, step, rotation != 0, heading, scale, &dx, &dy);
    pt.x = wrap_x(static_cast<S64>(pt.x) + dx);
    const S64 y = static_cast<S64>(pt.y) + dy;
    // The test looks at the latitude before it is clamped. A step past the limit still moves the
    // cursor up to it, and along x, but is answered with a bad click.
    good = y >= -NV_Y_LIMIT && y <= NV_Y_LIMIT;
    pt.y = clamp_y(y);
  }
  // 8.-9.
  publish_cursor(pt, boat);
  if (!good) {
    click(false);
  } else {
    owed_good_click();
  }
}

}  // namespace

void T_NAV_vSetCursorKeyBeep(BOOLEAN bBeep) { s_bCursorKeyBeep.store(bBeep); }

// The boat's position and heading are needed even when the cursor is already active, because
// distance and bearing are taken from the boat. If one is missing, or the view is not a navigation
// view, the key gets a bad click and nothing moves.
void T_NAV_vHandleCursor(CURSOR_POSITION eCursor, S32 nCount, KEY_STATE eState) {
  POINT boat{};
  float heading = 0.0f;
  if (T_NAV_bIsMyView(UNKNOWN_VIEW, UNKNOWN_SPLIT) == FALSE || !fetch_s32(FOURCC("ILAT"), &boat.y) ||
      !fetch_s32(FOURCC("ILON"), &boat.x) || !fetch_float(FOURCC("IHDG"), &heading)) {
    click(false);
    return;
  }
  // IHDC is read into the same variable and so takes the place of IHDG; that it cannot be fetched
  // is not an error.
  fetch_float(FOURCC("IHDC"), &heading);
  const BOOLEAN active = cursor_active();
  if (T_NAV_bIsMyBirdsEyeCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE) {
    birds_eye_step(eCursor, eState, boat, heading, active);
  } else {
    chart_step(eCursor, nCount, eState, boat, active);
  }
}

// The early return makes repeated calls harmless: the exit key is registered once per activation,
// to be released by T_NAV_vMakeCursorInactive.
void T_NAV_vMakeCursorActive() {
  if (cursor_active() != FALSE) return;
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
}

void T_NAV_vMakeCursorInactive() {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("ICAC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_BIT_EXIT);
  // Clearing the cursor waypoint also takes down its thumbnail, hot menu and route entries.
  T_NAV_vUpdateCursorWaypoint(0xFFFF);
}

// The one place where ICWP changes, so that the hot menu, the route entries, the thumbnail and the
// snapshot waypoint stay in step with it. 0xFFFF takes them down.
void T_NAV_vUpdateCursorWaypoint(U32 nCursorWaypoint) {
  const NAV_HOOKS& hooks = NAV_hooks();
  H_DATABASE_bUpdateEverythingU32(FOURCC("ICWP"), nCursorWaypoint, P_NORMAL, D_WAYPOINT, nullptr, DB_NEVER_EXPIRES);
  const NAV_PANE pane = hot_menu_pane();
  const auto view = static_cast<U32>(pane.view);
  const auto split = static_cast<U32>(pane.split);
  if (nCursorWaypoint == 0xFFFF) {
    clear_thumbnail();
    U_MENU_bUnregisterHotMenuItem(&Waypoint, pane.view, pane.split);
    hooks.unregisterRoutesUnderCursorMenu(view, split, -1);
    T_NAV_vSetSnapshotWaypoint(0xFFFF);
    return;
  }
  // Entries of the previous waypoint go first, since the new one may be used by fewer routes and
  // would leave old entries standing.
  hooks.unregisterRoutesUnderCursorMenu(view, split, -1);
  // The menu reads Edit, Delete, Go To, Target, Grid.
  s_apWaypointChoices[3] = s_apWaypointChoices[5];
  // Entries 5 and 6 are copied down over 3 and 4. They are never changed themselves, so doing this
  // on each call gives the same five items.
  s_apWaypointChoices[4] = s_apWaypointChoices[6];
  s_apWaypointActions[3] = s_apWaypointActions[5];
  s_apWaypointActions[4] = s_apWaypointActions[6];
  s_abWaypointConfirm[3] = s_abWaypointConfirm[5];
  s_abWaypointConfirm[4] = s_abWaypointConfirm[6];
  U_MENU_bRegisterHotActionListMenu(&Waypoint, nullptr, MENU_MARK, s_apWaypointChoices, s_apWaypointActions, 5,
                                    M_BASIC, pane.view, pane.split, FOURCC("ICWP"), s_abWaypointConfirm);
  T_NAV_vGetRoutesUsingWaypoint(nCursorWaypoint, s_aRoutesUnderCursor);
  // Each used slot is registered with its route number; negative slots are skipped.
  for (U32 slot = 0; slot < NAV_ROUTES_UNDER_CURSOR; ++slot) {
    if (s_aRoutesUnderCursor[slot] >= 0) {
      hooks.registerRoutesUnderCursorMenu(view, split, slot, static_cast<U32>(s_aRoutesUnderCursor[slot]));
    }
  }
  update_thumbnail(nCursorWaypoint);
  T_NAV_vSetSnapshotWaypoint(static_cast<U16>(nCursorWaypoint));
}

void T_NAV_vCursorToWaypoint(U32 nIndex) {
  POINT boat{};
  float heading = 0.0f;
  if (!fetch_s32(FOURCC("ILAT"), &boat.y) || !fetch_s32(FOURCC("ILON"), &boat.x) ||
      !fetch_float(FOURCC("IHDG"), &heading)) {
    click(false);
    T_NAV_vUpdateCursorWaypoint(nIndex);
    return;
  }
  // The chosen slot must hold a waypoint: the cursor never jumps to the
  // point of an empty or foreign slot.
  if (!is_waypoint(nIndex)) {
    log_me("cursor to waypoint: slot %u holds no waypoint", nIndex);
    click(false);
    return;
  }
  fetch_float(FOURCC("IHDC"), &heading);
  // The old thumbnail goes before the cursor moves, so it is not shown beside the new point. The
  // final call of T_NAV_vUpdateCursorWaypoint looks up the new one.
  clear_thumbnail();
  T_NAV_vMakeCursorActive();
  POINT pt{};
  T_NAV_vCopyWaypointPoint(nIndex, &pt);
  put_s32(FOURCC("ICLT"), pt.y, D_POSITION_LAT_MM);
  put_s32(FOURCC("ICLN"), pt.x, D_POSITION_LON_MM);
  put_float(FOURCC("ICHD"), heading, D_HEADING);
  publish_degrees(pt);
  T_NAV_vUpdateCursorDistAndBearing(&boat, &pt);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  click(true);
  T_NAV_vUpdateCursorWaypoint(nIndex);
}

void T_NAV_vSelectWaypointToCursorTo() {
  // The selection is given T_NAV_vCursorToWaypoint as its callback. A FALSE answer is reported to
  // the user as having no saved waypoints.
  if (NAV_hooks().selectWaypointSetup(T_NAV_vCursorToWaypoint, &Select_Waypoint_To_Move_Cursor_To, TRUE) != FALSE) {
    click(true);
    return;
  }
  T_NAV_vSetNavUIError(&No_Saved_Waypoints);
  click(false);
}

void T_NAV_vGoToCursorWaypoint() {
  click(T_NAV_bWaypointToCurrentRoute(cursor_waypoint()) != FALSE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  click(true);
}

// The bearing is worked out first because nv_CalcDistance takes it as an input. The result is in
// the internal distance unit, converted from nautical miles; a null point gives 0.
float T_NAV_fDistanceBetweenPoints(const POINT* pptA, const POINT* pptB) {
  if (pptA == nullptr || pptB == nullptr) return 0.0f;
  double bearing = 0.0;
  nv_RouteAngle(pptA, pptB, &bearing);
  POSITION a{};
  POSITION b{};
  nv_MeterToDegr(pptA, &a);
  nv_MeterToDegr(pptB, &b);
  double nm = 0.0;
  nv_CalcDistance(&a, &b, bearing, &nm);
  return static_cast<float>(dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES));
}

// The bearing runs from the boat to the cursor, so the order of the arguments matters. With a null
// point the stored values stay as they are.
void T_NAV_vUpdateCursorDistAndBearing(const POINT* pptBoatMM, const POINT* pptCursorMM) {
  if (pptBoatMM == nullptr || pptCursorMM == nullptr) return;
  double bearing = 0.0;
  nv_RouteAngle(pptBoatMM, pptCursorMM, &bearing);
  put_float(FOURCC("ICBH"), static_cast<float>(bearing), D_HEADING);
  put_float(FOURCC("ICBD"), T_NAV_fDistanceBetweenPoints(pptBoatMM, pptCursorMM), D_DISTANCE);
}

// ---- Map offset ----

void T_NAV_vRegisterSetOrClearMapOffsetMenuItem() {
  S32 north = 0;
  S32 east = 0;
  fetch_s32(FOURCC("SCOT"), &north);
  fetch_s32(FOURCC("SCON"), &east);
  // One non-zero component is enough for an offset to exist. Set and Clear share one menu place,
  // so the other item is removed before this one is registered.
  if (north != 0 || east != 0) {
    U_MENU_bUnregisterMainMenuItem(&Set_Map_Offset, &Chart);
    U_MENU_bRegisterMainActionMenu(&Clear_Map_Offset, &Chart, MENU_MAP_OFFSET, T_NAV_vClearMapOffset, TRUE,
                                   M_ADVANCED);
  } else {
    U_MENU_bUnregisterMainMenuItem(&Clear_Map_Offset, &Chart);
    U_MENU_bRegisterMainActionMenu(&Set_Map_Offset, &Chart, MENU_MAP_OFFSET, T_NAV_vSetMapOffset, TRUE, M_ADVANCED);
  }
}

void T_NAV_vSetMapOffset() {
  POINT cursor{};
  bool known = false;
  if (cursor_active() != FALSE) {
    known = cursor_point(&cursor, nullptr);
    // The sonar cursor activates before it publishes a position: answered
    // as an inactive cursor.
    if (!known) log_me("map offset: cursor position unknown");
  }
  if (!known) {
    T_NAV_vSetNavUINote(&Position_Cursor_First_Map_Offset, nullptr, FALSE);
    click(false);
    return;
  }
  POINT boat{};
  BOOLEAN latValid = FALSE;
  BOOLEAN lonValid = FALSE;
  // The validity flags are checked as well, because an offset taken from an outdated fix would be
  // stored and shift the chart from then on.
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &boat.y, &latValid, nullptr) == FALSE || latValid == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("ILON"), &boat.x, &lonValid, nullptr) == FALSE || lonValid == FALSE) {
    T_NAV_vSetNavUIError(&Fix_Required);
    click(false);
    return;
  }
  // The difference is formed in 64 bits and wrapped, so a boat and a cursor on either side of the
  // date line give the short way round.
  S64 east = static_cast<S64>(cursor.x) - boat.x;
  if (east > NV_X_LIMIT) east -= NV_X_WRAP;
  if (east < -NV_X_LIMIT) east += NV_X_WRAP;
  const S64 north = static_cast<S64>(cursor.y) - boat.y;
  H_DATABASE_bUpdateValueS32(FOURCC("SCOT"), static_cast<S32>(north), P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("SCON"), static_cast<S32>(east), P_NORMAL);
  // The cursor has served its purpose and is put away. The menu call must follow the two updates
  // above, since it reads SCOT and SCON to choose its item.
  T_NAV_vMakeCursorInactive();
  T_NAV_vRegisterSetOrClearMapOffsetMenuItem();
  NAV_hooks().chartReRenderAll();
  click(true);
}

void T_NAV_vClearMapOffset() {
  H_DATABASE_bUpdateValueS32(FOURCC("SCOT"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("SCON"), 0, P_NORMAL);
  T_NAV_vRegisterSetOrClearMapOffsetMenuItem();
  NAV_hooks().chartReRenderAll();
  click(true);
}

// ---- Shared state ----

S32* T_NAV_ps32RoutesUnderCursor() { return s_aRoutesUnderCursor; }

// Tells whether there is a thumbnail and, if asked, copies its name. A null pName or zero room
// asks the question alone.
BOOLEAN T_NAV_bCursorSnapshot(char* pName, U32 u32Room) {
  std::lock_guard<std::mutex> lock(s_thumbnailMutex);
  if (!s_thumbnail.present) return FALSE;
  if (pName != nullptr && u32Room > 0) {
    // One byte is kept for the terminator: with room for 8, a name of 12 characters is cut to 7.
    const size_t n = std::min<size_t>(u32Room - 1, strnlen(s_thumbnail.sName, sizeof s_thumbnail.sName));
    std::memcpy(pName, s_thumbnail.sName, n);
    pName[n] = 0;
  }
  return TRUE;
}

// Looks at the request without taking it; the function below clears it in the same step.
BOOLEAN T_NAV_bRegisterThumbnailLayerPending() { return s_bRegisterThumbnailLayer.load(); }

BOOLEAN T_NAV_bTakeRegisterThumbnailLayerPending() { return s_bRegisterThumbnailLayer.exchange(FALSE); }

// Resets this module's own variables. Database items, menus, keys and registered layers are not
// touched.
void T_NAV_vResetCursorForTests() {
  s_bCursorKeyBeep.store(TRUE);
  s_nSnapCount = 0;
  s_ptLastSnap = POINT{};
  s_lastKeyDownDirection = 0;
  for (S32& r : s_aRoutesUnderCursor) r = -1;
  {
    std::lock_guard<std::mutex> lock(s_thumbnailMutex);
    s_thumbnail = THUMBNAIL{};
  }
  s_bRegisterThumbnailLayer.store(FALSE);
}

// The manager window's drawing (the layer function of NAV_GROUP_MAIN_LAYER,
// run by the view task with RES_NAV_DATA held for the frame) and what the
// chart preview shows: the items, the centre and the level "INCN".
#include <algorithm>
#include <cstring>

#include "assets/images.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "navdata/nav_icons.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav.h"
#include "navmanager/navmanager_hooks.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "unit/t_info.h"

namespace t_nav_group {

// Left inset of the window's contents: 2 when the window starts at x 0 and its edge lines lie
// inside it, else 0. T_NAV_GROUP_vDrawMainFrame sets it in each frame before
// T_NAV_GROUP_vDrawItemList reads it, so that order must stay.
U32 s_u32XOriginOffset = 0;
// The items behind the preview of a highlighted group or route. T_NAV_GROUP_vComputeChartScale
// clears and refills it; drawing just reads it, so the function has to run after the highlight
// moves and before the next frame. Entries from s_u16ShowGroupListCount on hold no item.
std::array<U16, kListMax> s_u16ShowGroupListIDs{};
U16 s_u16ShowGroupListCount = 0;
// One entry longer than the list, so that a full list still has room for the closing kNone.
std::array<U16, kListMax + 1> s_u16ItemsToDisplayOnChart{};
// Keeps its last value when the highlighted item yields no position, for example a group without
// waypoints; the preview then stays where it was.
POINT positionChartCenter{};

namespace {

constexpr U32 kRowHeight = 41;
constexpr U32 kNameCutWidth = 232;
constexpr U32 kNameCutChars = 9;

// The slots met by the preview's walk of a group tree.
SlotMarks s_previewGroups;
// Marks for the body chain of one group. Each group pushed takes its own serial, so the check for
// a looping chain is made per group, while s_previewGroups uses one serial for the whole tree.
SlotMarks s_previewBodies;

// One level of the preview walk: the body being taken and the next place.
struct Frame {
  // Id of the body slot whose items are being taken.
  U16 body;
  // Serial of this group's chain in s_previewBodies, kept here because nested groups begin newer
  // ones before this walk goes on.
  U32 serial;
  // Index of the next item to take; it is advanced before a nested group is pushed, so the walk
  // resumes behind that group.
  U8 item;
};
// Explicit stack of the walk, held statically so that deep nesting costs no task stack. A group
// slot is entered at most once per walk, which bounds the depth by the number of slots. Being
// shared, it needs RES_NAV_DATA held.
std::array<Frame, NAV_WAYPOINT_SLOTS + 1> s_frames;

std::array<U16, kListMax> s_u16ShowGroupTempListIDs{};

COLOR colour(U32 entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0; }

bool unicode() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const FONT_DEF* regular() { return unicode() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr; }
// The Unicode languages use the same font for bold and regular, so a width measured with one holds
// for the other there but not in the narrow languages.
const FONT_DEF* bold() { return unicode() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }

const BYTE* bytes(const char* p) { return reinterpret_cast<const BYTE*>(p); }

void hline(BITMAP* b, U32 entry, S32 x0, S32 x1, S32 y) {
  POINT a{x0, y};
  POINT e{x1, y};
  G_LINE_vDraw(b, colour(entry), &a, &e);
}
void vline(BITMAP* b, U32 entry, S32 x, S32 y0, S32 y1) {
  POINT a{x, y0};
  POINT e{x, y1};
  G_LINE_vDraw(b, colour(entry), &a, &e);
}
void box(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, bool filled) {
  // Must come before the casts below: a negative size would turn into a huge unsigned one. Nested
  // frames in a small area can shrink to this.
  if (w <= 0 || h <= 0) return;
  const POINT a{x, y};
  if (filled) {
    G_BOX_vDrawFilled(b, colour(entry), &a, static_cast<U32>(w), static_cast<U32>(h));
  } else {
    G_BOX_vDraw(b, colour(entry), &a, static_cast<U32>(w), static_cast<U32>(h));
  }
}
// Three nested accent frames, each one pixel further in.
void accent_frames(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
  for (S32 k = 0; k < 3; ++k) box(b, 241, x + k, y + k, w - 2 * k, h - 2 * k, false);
}
void text(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const char* s, U32 entry = 35) {
  POINT a{x, y};
  G_STRING_vPut(b, colour(entry), &a, f, bytes(s));
}
U32 width(const FONT_DEF* f, const char* s) { return G_STRING_u32GetWidth(f, bytes(s)); }
void icon(BITMAP* b, const ICON* i, S32 x, S32 y) {
  // Reached for icon numbers beyond the table, for which large_icon gives null.
  if (i == nullptr) return;
  const POINT a{x, y};
  G_ICON_vPut(b, i, &a);
}

// A text in the language's form, with ": " after it for a label.
void language_text(char* pDest, U32 room, const char* pText, bool label) {
  std::memset(pDest, 0, room);
  // The buffer was zeroed and four bytes are held back, so the text stays zero-ended in both the
  // narrow and the wide form. The subtraction is unsigned, so room must be at least 4.
  U_WSTRING_vAscii2Unicode(pDest, pText, room - 4, FALSE);
  if (label) {
    char sep[8] = {};
    U_WSTRING_vAscii2Unicode(sep, ": ", sizeof sep - 2, FALSE);
    U_WSTRING_vw_strncat(pDest, sep, 0, U_WSTRING_bIsUnicodeLanguage());
  }
}

// A name at least 232 pixels wide becomes its first 9 characters and "...".
void cut_name(char* pDest, U32 room, const char* pName, const FONT_DEF* f) {
  std::memset(pDest, 0, room);
  const bool w = unicode();
  const U32 len = U_WSTRING_u32w_strlen(pName, w ? TRUE : FALSE);
  std::memcpy(pDest, pName, std::min(len, room - 2));
  // A name 231 pixels wide stays whole, one of exactly 232 is cut. The width is measured on the
  // copy, in the font the caller will draw with.
  if (width(f, pDest) < kNameCutWidth) return;
  // Counted in bytes: 9 in a narrow language, 18 in a wide one, so a two-byte character is not
  // split.
  const U32 keep = kNameCutChars * (w ? 2 : 1);
  // Clears everything behind the kept characters, as the dots are appended at the first zero
  // character. With a room of 64 and a narrow name, bytes 9 to 63 become zero.
  std::memset(pDest + std::min(keep, room - 2), 0, room - std::min(keep, room - 2));
  char dots[16] = {};
  U_WSTRING_vAscii2Unicode(dots, "...", sizeof dots - 2, FALSE);
  U_WSTRING_vw_strncat(pDest, dots, 0, w ? TRUE : FALSE);
}

const ICON* large_icon(U8 u8Icon) {
  // A stored icon number beyond the table (cards, PC link) draws no icon.
  return u8Icon < NAV_ICON_COUNT ? g_NAV_Icons_Large[u8Icon] : nullptr;
}

// A name of the item (widened in the Unicode languages), empty when its record is missing.
bool row_record(U16 id, const ICON** ppIcon, char* pName, U32 room) {
  // Both outputs are reset first, so every return of false leaves an empty name and no icon. The
  // room must hold the longest name plus two bytes, because vCopyName is not told the room.
  std::memset(pName, 0, room);
  *ppIcon = nullptr;
  if (bIsWaypoint(id) != FALSE) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    // The id alone does not prove that the waypoint exists; its slot must also be marked as
    // holding one.
    if (w == nullptr || NAV_SLOT_bIsWaypoint(w->u8StatusBits) == FALSE) return false;
    *ppIcon = large_icon(w->u8Icon);
    vCopyName(pName, w->sName, NAV_WAYPOINT_NAME_BYTES);
    return true;
  }
  if (bIsGroup(id) != FALSE) {
    const GROUP_HEADER* h = pGroupHeader(id);
    if (h == nullptr) return false;
    *ppIcon = &wpt_mngmnt_group_icon;
    // Group and track names are stored narrow, so they are zero-ended here first and then brought
    // into the language's form. Waypoint and route names are copied as stored.
    char narrow[NAV_WAYPOINT_NAME_BYTES + 2];
    vCopyName(narrow, h->sName, NAV_WAYPOINT_NAME_BYTES);
    U_WSTRING_vAscii2Unicode(pName, narrow, room - 2, FALSE);
    return true;
  }
  if (bIsRoute(id) != FALSE) {
    const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(id));
    if (r == nullptr || ROUTE_bIsFree(*r) != FALSE) return false;
    *ppIcon = &wpt_mngmnt_route_icon;
    vCopyName(pName, r->sName, NAV_ROUTE_NAME_BYTES);
    return true;
  }
  if (bIsTrack(id) != FALSE) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_ITEM_u16TrackIndex(id));
    // A track header without points counts as an empty slot.
    if (t == nullptr || t->u16Count == 0) return false;
    *ppIcon = &wpt_mngmnt_track_icon;
    char narrow[NAV_TRACK_NAME_BYTES + 2];
    vCopyName(narrow, t->sName, NAV_TRACK_NAME_BYTES);
    U_WSTRING_vAscii2Unicode(pName, narrow, room - 2, FALSE);
    return true;
  }
  return false;
}

// Follows the group parents to the end of the chain; true when it ends at the root.
bool reaches_root(U16 id) {
  // Following parents is limited to kParentSteps, so two groups that name each other as parent end
  // in false after 3000 steps instead of hanging the frame.
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  U16 g = id;
  for (U32 step = 0; step < kParentSteps; ++step) {
    const GROUP_HEADER* h = pGroupHeader(g);
    if (h == nullptr) return false;
    // Having no parent is not enough: a group cut loose from the tree also ends here, and gives
    // false because it is not the root.
    if (h->u16ParentIndex == kNone) return g == root;
    g = h->u16ParentIndex;
  }
  return false;
}

}  // namespace

// These forward to the file's own helpers, so that the other modules draw with the same colour
// lookup and the same guards for empty boxes and null icons.
void vBox(BITMAP* pBitmap, U32 entry, S32 x, S32 y, S32 w, S32 h, bool filled) { box(pBitmap, entry, x, y, w, h, filled); }
void vHLine(BITMAP* pBitmap, U32 entry, S32 x0, S32 x1, S32 y) { hline(pBitmap, entry, x0, x1, y); }
void vVLine(BITMAP* pBitmap, U32 entry, S32 x, S32 y0, S32 y1) { vline(pBitmap, entry, x, y0, y1); }
void vText(BITMAP* pBitmap, S32 x, S32 y, const FONT_DEF* pFont, const char* pText, U32 entry) {
  text(pBitmap, x, y, pFont, pText, entry);
}
U32 u32TextWidth(const FONT_DEF* pFont, const char* pText) { return width(pFont, pText); }
void vIcon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y) { icon(pBitmap, pIcon, x, y); }

bool bCountsAsSelected(U16 id) {
  // Outside these two modes the selection arrays may hold old ids, which must not frame rows.
  if (s_GroupMgrMode != MODE_MULTI_SELECT && s_GroupMgrMode != MODE_PASTE) return false;
  for (U16 i = 0; i < s_u16SelectedCount; ++i) {
    const U16 e = s_u16SelectedIDs[i];
    if (e == kNone) continue;
    // Selecting a group takes in all it contains, so every row of the list counts once the group
    // listed is itself selected.
    if (e == s_u16CurrentGroupID) return true;
    U16 g = s_u16ParentGroupID;
    // The same rule for the groups above: the walk climbs from the parent of the current group
    // until it meets the selected id. The step limit ends a looping chain, and a missing header
    // ends the climb without ruling out the direct match below.
    for (U32 step = 0; g != kNone && step < kParentSteps; ++step) {
      if (g == e) return true;
      const GROUP_HEADER* h = pGroupHeader(g);
      if (h == nullptr) break;
      g = h->u16ParentIndex;
    }
    // An item can be linked in several groups, so its parent is compared too: a waypoint picked in
    // one group is not framed where it appears in another.
    if (e == id && s_u16SelectedIDParents[i] == s_u16CurrentGroupID) return true;
  }
  return false;
}

namespace {

void append_show(U16 id) {
  // Items beyond kListMax are dropped.
  if (s_u16ShowGroupListCount < kListMax) s_u16ShowGroupListIDs[s_u16ShowGroupListCount++] = id;
}

// Enters a body of the walk on top of the stack; false when the walk of its
// group ends there (missing slot, or a chain that loops back: cut and stored).
bool enter_body(Frame& f) {
  GROUP_SLOT* s = T_NAV_pGetGroupSlot(f.body);
  if (s == nullptr || NAV_SLOT_u8Kind(s->body.u8StatusBits) != NAV_SLOT_GROUP_BODY) return false;
  // The next body is marked on entering this one, so a loop shows up before it is followed. For
  // bodies A, B and back to A: A is marked by push_group, B on entering A, and on entering B its
  // link to A is refused. B is then stored without a successor and this walk skips B's items; the
  // next walk finds the chain ending at B.
  const U16 next = s->body.u16NextIndex;
  if (next != kNone && !s_previewBodies.visit(next, f.serial)) {
    // The slot is changed in a copy and written back through the store's setter, not through the
    // pointer. This makes the walk a writer of the navigation data, so RES_NAV_DATA must be held.
    GROUP_SLOT cut = *s;
    cut.body.u16NextIndex = kNone;
    T_NAV_bSetGroupSlot(f.body, &cut);
    return false;
  }
  f.item = 0;
  return true;
}

// Pushes a group's walk; false when the group is missing, empty or met already.
bool push_group(U16 group, U32 groupSerial, U32& depth) {
  // The group is marked before its header is looked at, so a group linked twice, or inside itself,
  // is walked once and later links to it are skipped.
  if (!s_previewGroups.visit(group, groupSerial)) return false;
  const GROUP_HEADER* h = pGroupHeader(group);
  if (h == nullptr || depth >= s_frames.size()) return false;
  Frame f{h->u16FirstBodyIndex, s_previewBodies.begin(), 0};
  // The header's own slot is marked as part of the chain, so a body link that leads back to the
  // header is cut like any other loop.
  s_previewBodies.visit(group, f.serial);
  if (f.body == kNone || !s_previewBodies.visit(f.body, f.serial)) return false;
  if (!enter_body(f)) return false;
  // The frame goes on the stack last, when its first body is known to be readable; after a false
  // return the depth is unchanged.
  s_frames[depth++] = f;
  return true;
}

void draw_label_value(BITMAP* b, S32 labelX, S32 rightX, S32 y, const ARRAY_OF_STRING_PTRS* pLabel,
                      const char* pValue) {
  // Either part may be null: the date row has no label, and the icon row has no text value. The
  // value must already be in the language's form and ends at rightX.
  if (pLabel != nullptr) {
    char label[128];
    language_text(label, sizeof label, pcPhrase(pLabel), true);
    text(b, labelX, y, regular(), label);
  }
  if (pValue != nullptr) {
    const S32 x = rightX - static_cast<S32>(width(regular(), pValue));
    text(b, x, y, regular(), pValue, 241);
  }
}

void draw_item_information(BITMAP* b, S32 R, S32 right) {
  // Rows are 27 pixels apart and counted from the bottom, as y grows upwards: the name at base +
  // 203 is the top row. Kinds with fewer facts leave the lower rows empty.
  const S32 base = 41;
  const S32 lx = R + 16;
  const U16 id = s_u16HighlightIndex < s_u16ShowItemsCount ? s_u16ShowItemIDs[s_u16HighlightIndex] : kNone;
  char time[64] = {};
  char date[64] = {};
  auto stamp = [&](U32 when) { T_INFO_vFormatTime(static_cast<time_t>(when), TRUE, TRUE, time, date, nullptr); };
  char shown[64];
  // The result points into the one buffer shown, so it has to be drawn before the next call.
  auto visibility = [&](BOOLEAN hide) {
    language_text(shown, sizeof shown, pcPhrase(hide != FALSE ? &Wpm_Hidden : &Wpm_Visible), false);
    return static_cast<const char*>(shown);
  };
  char name[64];
  if (bIsWaypoint(id) != FALSE) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    if (w == nullptr) return;
    stamp(w->u32DateTime);
    draw_label_value(b, lx, right, base + 14, nullptr, date);
    draw_label_value(b, lx, right, base + 41, &Wpm_Created, time);
    POSITION pos{};
    nv_MeterToDegr(&w->pt, &pos);
    // Preset because the result of the fetch is not tested.
    U32 format = F_DD_MM_MMM;
    H_DATABASE_bFetchU32(FOURCC("SIPF"), &format, nullptr, nullptr);
    char lon[U_NAV_POSITION_TEXT_BYTES] = {};
    char lat[U_NAV_POSITION_TEXT_BYTES] = {};
    U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, lon, static_cast<NAV_FORMAT_ENUM>(format), nCurrentLanguage(),
                          IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, lat, static_cast<NAV_FORMAT_ENUM>(format), nCurrentLanguage(),
                          IPS_SPACE);
    draw_label_value(b, lx, right, base + 68, &Wpm_Longitude, lon);
    draw_label_value(b, lx, right, base + 95, &Wpm_Latitude, lat);
    draw_label_value(b, lx, right, base + 122, &Wpm_Visibility, visibility(WAYPOINT_bHide(*w)));
    char category[64];
    // The category is 0 to 8, which matches the nine entries of the name table; an icon in no list
    // shows as "All".
    language_text(category, sizeof category, pcPhrase(static_cast<const ARRAY_OF_STRING_PTRS*>(s_StringListIconCategory[u32IconCategory(w->u8Icon)])), false);
    draw_label_value(b, lx, right, base + 149, &Wpm_Icon_Category, category);
    draw_label_value(b, lx, right, base + 176, &Icon, nullptr);
    const ICON* i = large_icon(w->u8Icon);
    if (i != nullptr) {
      const S32 h = static_cast<S32>(G_ICON_u32GetHeight(i));
      // Sets the icon a little below the baseline of its label: a 32 pixel high icon gets its
      // lower edge at 41 + 176 - 2 - 8 = 207.
      icon(b, i, right - static_cast<S32>(G_ICON_u32GetWidth(i)), base + 176 - 2 - h / 4);
    }
    vCopyName(name, w->sName, NAV_WAYPOINT_NAME_BYTES);
    draw_label_value(b, lx, right, base + 203, &Wpm_Name, name);
  } else if (bIsGroup(id) != FALSE) {
    const GROUP_HEADER* h = pGroupHeader(id);
    if (h == nullptr) return;
    stamp(h->u32DateTime);
    draw_label_value(b, lx, right, base + 122, nullptr, date);
    draw_label_value(b, lx, right, base + 149, &Wpm_Created, time);
    draw_label_value(b, lx, right, base + 176, &Wpm_Visibility, visibility(NAV_SLOT_bHide(h->u8StatusBits)));
    char narrow[NAV_WAYPOINT_NAME_BYTES + 2];
    vCopyName(narrow, h->sName, NAV_WAYPOINT_NAME_BYTES);
    U_WSTRING_vAscii2Unicode(name, narrow, sizeof name - 2, FALSE);
    draw_label_value(b, lx, right, base + 203, &Wpm_Name, name);
  } else if (bIsRoute(id) != FALSE) {
    const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(id));
    if (r == nullptr) return;
    stamp(r->u32DateTime);
    draw_label_value(b, lx, right, base + 122, nullptr, date);
    draw_label_value(b, lx, right, base + 149, &Wpm_Created, time);
    draw_label_value(b, lx, right, base + 176, &Wpm_Visibility, visibility(ROUTE_bHide(*r)));
    char full[NAV_ROUTE_NAME_BYTES + 2];
    vCopyName(full, r->sName, NAV_ROUTE_NAME_BYTES);
    cut_name(name, sizeof name, full, regular());
    draw_label_value(b, lx, right, base + 203, &Wpm_Name, name);
  } else if (bIsTrack(id) != FALSE) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_ITEM_u16TrackIndex(id));
    if (t == nullptr) return;
    stamp(t->u32DateTime);
    draw_label_value(b, lx, right, base + 149, nullptr, date);
    draw_label_value(b, lx, right, base + 176, &Wpm_Created, time);
    char narrow[NAV_TRACK_NAME_BYTES + 2];
    vCopyName(narrow, t->sName, NAV_TRACK_NAME_BYTES);
    // Twice the stored length, since widening the name doubles its bytes.
    char full[2 * NAV_TRACK_NAME_BYTES + 2];
    U_WSTRING_vAscii2Unicode(full, narrow, sizeof full - 2, FALSE);
    cut_name(name, sizeof name, full, regular());
    draw_label_value(b, lx, right, base + 203, &Wpm_Name, name);
  }
}

void draw_preview(BITMAP* b, WINDOW_SPECIFICATION* window, S32 x0, S32 W, S32 H2) {
  const U16 id = s_u16HighlightIndex < s_u16ShowItemsCount ? s_u16ShowItemIDs[s_u16HighlightIndex] : kNone;
  if (bIsWaypoint(id) != FALSE) T_NAV_vCopyWaypointPoint(id, &positionChartCenter);
  const S32 left = x0 + H2 + 21;
  const S32 right = x0 + W - 22;
  // Written into the caller's window as well, in the order left, top, right, bottom. With x0 = 0
  // and W = 800 the map spans x 421 to 778 and y 278 to 418. Only the copy gets the layer number.
  window->drawWindow = WINDOW_LOCATION{left, 418, right, 278};
  WINDOW_SPECIFICATION copy = *window;
  copy.currentLayer = NAV_GROUP_MAIN_LAYER;
  box(b, 32, x0 + H2 + 19, 276, W / 2 - 38, 145, false);
  box(b, 32, x0 + H2 + 20, 277, W / 2 - 40, 143, false);
  bool draw = true;
  U16 n = 0;
  // Without a highlighted row draw stays true: the chart is drawn with an empty item list around
  // the last centre.
  if (id == kNone) {
  } else if (bIsWaypoint(id) != FALSE || bIsRoute(id) != FALSE) {
    s_u16ItemsToDisplayOnChart[n++] = id;
    // The centre comes from the waypoints that T_NAV_GROUP_vComputeChartScale gathered for this
    // route, not from the route record.
    if (bIsRoute(id) != FALSE) T_NAV_GROUP_vComputeCenterPosition(&positionChartCenter, nullptr, nullptr);
  } else if (bIsGroup(id) != FALSE) {
    for (U16 i = 0; i < s_u16ShowGroupListCount; ++i) s_u16ItemsToDisplayOnChart[n++] = s_u16ShowGroupListIDs[i];
    T_NAV_GROUP_vComputeCenterPosition(&positionChartCenter, nullptr, nullptr);
  } else if (bIsTrack(id) != FALSE) {
    s_u16ItemsToDisplayOnChart[n++] = id;
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_ITEM_u16TrackIndex(id));
    // A track is centred on its first point; its extent is not looked at.
    if (t != nullptr) positionChartCenter = t->ptFirst;
  } else {
    draw = false;
  }
  // The list handed to the chart has no count, so this entry marks its end.
  s_u16ItemsToDisplayOnChart[n] = kNone;
  if (draw) {
    NAVMANAGER_hooks().T_CHART_vDrawChartInPopupWindow(b, &copy, &positionChartCenter,
                                                        s_u16ItemsToDisplayOnChart.data());
  }
  // A sunken bevel two pixels wide around the frame.
  for (S32 k = 0; k < 2; ++k) {
    hline(b, 239, left - 4, right + 4, 421 + k);
    vline(b, 239, left - 4 + k, 274, 422);
    hline(b, 236, left - 4, right + 4, 274 + k);
    vline(b, 236, right + 3 + k, 274, 422);
  }
}

}  // namespace

U32 u32IconCategory(U8 u8Icon) {
  // Starts at 1 because list 0 is "All"; an icon in several lists belongs to the first of them.
  for (U32 c = 1; c < std::size(s_IconCategoryLists); ++c) {
    for (U32 i = 0; i < s_IconCategoryLists[c].nCount; ++i)
      if (s_IconCategoryLists[c].pIcons[i] == u8Icon) return c;
  }
  return 0;
}

void vDrawPopups(BITMAP* pBitmap) {
  // The note is drawn first, so the other pop-up covers it where they overlap.
  if (s_pPopupAlarmWindow != nullptr && s_pPopupAlarmWindow->parent.bActive != FALSE &&
      s_pPopupAlarmWindow->parent.pDrawFunc != nullptr) {
    s_pPopupAlarmWindow->parent.pDrawFunc(&s_pPopupAlarmWindow->parent, pBitmap);
  }
  if (s_pPopupWindow != nullptr && s_pPopupWindow->bActive != FALSE && s_pPopupWindow->pDrawFunc != nullptr) {
    s_pPopupWindow->pDrawFunc(s_pPopupWindow, pBitmap);
  }
}

void T_NAV_GROUP_vShowGroupList(U16 indexGroup) {
  // T_NAV_GROUP_vComputeChartScale already holds this mutex when it calls, so the lock has to
  // nest.
  MutexGuard lock(RES_NAV_DATA);
  const U32 groupSerial = s_previewGroups.begin();
  U32 depth = 0;
  // Walks the tree depth first and appends to the list without clearing it, which is left to the
  // caller. A group holding W1, a group with W2, and W3 gives W1, W2, W3. If the group is missing
  // or empty the depth stays 0 and the loop does not start.
  push_group(indexGroup, groupSerial, depth);
  while (depth > 0 && s_u16ShowGroupListCount < kListMax) {
    Frame& f = s_frames[depth - 1];
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(f.body);
    if (s == nullptr || NAV_SLOT_u8Kind(s->body.u8StatusBits) != NAV_SLOT_GROUP_BODY) {
      --depth;
      continue;
    }
    if (f.item >= NAV_GROUP_BODY_ITEMS) {
      f.body = s->body.u16NextIndex;
      // The body is used up: the frame moves to the next one in place, and is popped when the
      // chain ends or enter_body refuses to go on.
      if (f.body == kNone || !enter_body(f)) --depth;
      continue;
    }
    const U16 item = s->body.u16Item[f.item++];
    if (bIsGroup(item) != FALSE) {
      // The result is not needed: a group that is missing, empty or already met adds no frame, and
      // the loop goes on with the next item.
      push_group(item, groupSerial, depth);
    } else if (bIsWaypoint(item) != FALSE || bIsRoute(item) != FALSE || bIsTrack(item) != FALSE) {
      append_show(item);
    }
  }
}

void T_NAV_GROUP_vComputeCenterPosition(POINT* pPosition, POINT* pPositionMin, POINT* pPositionMax) {
  // The outputs are left untouched here and when no waypoint is found, so callers must preset
  // them.
  if (s_u16ShowGroupListCount == 0) return;
  std::copy(s_u16ShowGroupListIDs.begin(), s_u16ShowGroupListIDs.end(), s_u16ShowGroupTempListIDs.begin());
  bool any = false;
  POINT lo{};
  POINT hi{};
  for (U16 i = 0; i < s_u16ShowGroupListCount; ++i) {
    const U16 id = s_u16ShowGroupTempListIDs[i];
    // Routes and tracks in a group do not count towards the extent.
    if (bIsWaypoint(id) == FALSE) continue;
    POINT p{};
    T_NAV_vCopyWaypointPoint(id, &p);
    if (!any) {
      // The first point sets both corners; starting from the zeroed ones would draw (0, 0) into
      // every extent.
      lo = hi = p;
      any = true;
      continue;
    }
    lo.x = std::min(lo.x, p.x);
    lo.y = std::min(lo.y, p.y);
    hi.x = std::max(hi.x, p.x);
    hi.y = std::max(hi.y, p.y);
  }
  if (!any) return;
  if (pPosition != nullptr) {
    // Added in 64 bits: 2000000000 + 2100000000 does not fit 32 signed bits, though the middle,
    // 2050000000, does.
    pPosition->x = static_cast<S32>((static_cast<S64>(lo.x) + hi.x) / 2);
    pPosition->y = static_cast<S32>((static_cast<S64>(hi.y) + lo.y) / 2);
  }
  if (pPositionMin != nullptr) *pPositionMin = lo;
  if (pPositionMax != nullptr) *pPositionMax = hi;
}

void T_NAV_GROUP_vDrawItemList(BITMAP* pBitmap, POINT* pptAnchor, U32 nWidth, U32) {
  BITMAP* b = pBitmap;
  const S32 x = pptAnchor->x;
  const S32 y = pptAnchor->y;
  const S32 w = static_cast<S32>(nWidth);
  const S32 off = static_cast<S32>(s_u32XOriginOffset);
  if (s_InputState != STATE_ITEM_LIST && s_u16ShowItemsCount == 0) {
    char empty[64];
    language_text(empty, sizeof empty, pcPhrase(bIsRoute(s_u16CurrentGroupID) != FALSE ? &Empty_Route : &Empty_Group),
                  false);
    text(b, x + (w - static_cast<S32>(width(regular(), empty))) / 2, y + 169, regular(), empty);
  }
  // Length of the scroll track: 6 * 41 + 3 = 249 pixels for six rows.
  const S32 T = static_cast<S32>(s_u16MaxShowItems) * static_cast<S32>(kRowHeight) + 3;
  const S32 trackX = x + w - off;
  box(b, 239, trackX, y + 41, 6, T, true);
  const S32 shown = s_u16ShowItemsCount;
  const S32 count = s_u16ListCount;
  if (shown > 0 && count > 0) {
    // The thumb takes the share of the list that is visible: 6 of 24 items give 249 * 6 / 24 = 62
    // pixels. At least 5 are kept so that it stays visible in long lists.
    const S32 h = std::max<S32>(5, T * shown / count);
    const S32 rest = std::max<S32>(0, count - s_u16FirstShowItemIndexInList - shown);
    // Placed by the items after the visible page, since y grows upwards. On the first page of
    // those 24 items 18 follow, so the bottom is y + 41 + 186 = y + 227 and the top reaches y +
    // 289, the end of the track.
    S32 bottom = y + 41 + T * rest / count;
    // Needed when the minimum height applies: on the first page of 3000 items the thumb would
    // start at y + 289 and stick out, so it is moved down to y + 284.
    if (bottom + h > y + 40 + T) bottom = y + 40 + T - h;
    box(b, 240, trackX, bottom, 6, h, false);
    box(b, 241, trackX + 1, bottom + 1, 4, h - 2, true);
    hline(b, 242, trackX + 1, trackX + 5, bottom);
    hline(b, 242, trackX + 1, trackX + 5, bottom + h - 1);
  }
  // Must agree with the row limit of the loop below and with the row positions, which are laid out
  // for six rows.
  s_u16MaxShowItems = 6;
  for (S32 i = 0; i < 6 && i < shown && s_u16ShowItemIDs[i] != kNone; ++i) {
    const U16 id = s_u16ShowItemIDs[i];
    const ICON* rowIcon = nullptr;
    char name[64];
    // Row i has its lower edge at y + 248 - 41 * i, so row 0 is at the top; the sixth row needs no
    // divider.
    if (i < 5) hline(b, 236, x + 10, x + w - 13, y + 248 - 41 * i);
    // A row whose record is gone stays blank and gets no frame, but keeps its place.
    if (!row_record(id, &rowIcon, name, sizeof name)) continue;
    icon(b, rowIcon, x, y + 247 - 41 * i);
    char shownName[64];
    cut_name(shownName, sizeof shownName, name, regular());
    text(b, x + 64, y + 262 - 41 * i, regular(), shownName);
    const bool highlighted = i == s_u16HighlightIndex;
    if (highlighted || bCountsAsSelected(id)) accent_frames(b, x, y + 248 - 41 * i, w - off, 41);
    if (highlighted) {
      icon(b, &QV_Druve_Action_Arrow, x - off + w - 33, y + 253 - 41 * i);
      // The item menu hangs at the top right corner of the highlighted row, so the anchor follows
      // the cursor with each frame.
      s_PtItemListRightClickMenu = POINT{x + w - 3, y + 289 - 41 * i};
    }
  }
  // The path bar.
  box(b, 238, x, y - 1, w + 8, 42, true);
  hline(b, 32, x - 1, x - off + w + 6, y + 42);
  hline(b, 236, x - 1, x - off + w + 6, y + 41);
  POINT pen{x + 10, y + 13};
  for (U16 i = 0; i < s_u16CurrentGroupPathDepth && i < kPathRows; ++i) {
    if (i > 0) {
      icon(b, &QV_Druve_Action_Arrow_Left, pen.x, y + 5);
      pen.x += 30;
    }
    char row[2 * kPathBytes + 2];
    char narrow[kPathBytes + 2];
    vCopyName(narrow, s_strGroupPath[i], kPathBytes - 2);
    U_WSTRING_vAscii2Unicode(row, narrow, sizeof row - 2, FALSE);
    // The pen itself is passed, not a copy as in text(): the loop adds just the 30 pixels of the
    // arrow and leaves the step past the name to this call.
    G_STRING_vPut(b, colour(35), &pen, bold(), bytes(row));
  }
  hline(b, 32, x - 1, 798, y - 3);
  hline(b, 239, x, 798, y - 2);
}

void T_NAV_GROUP_vDrawMainFrame(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindow) {
  BITMAP* b = pBitmap;
  // The window fills the screen from this x to 800, split into a list half and a preview half. All
  // y values count from the bottom, and each area's background is filled before its contents, so
  // the order of the blocks matters.
  const S32 x0 = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 W = 800 - x0;
  const S32 H2 = W / 2;
  box(b, 237, x0, 0, W, 480, true);
  // At the left screen edge there is no room outside the window, so its edge lines go inside and
  // the contents move right by 2. Otherwise the lines are drawn on the two columns left of the
  // window.
  if (x0 < 1) {
    vline(b, 32, x0, 0, 479);
    vline(b, 236, x0 + 1, 0, 479);
    s_u32XOriginOffset = 2;
  } else {
    vline(b, 236, x0 - 1, 0, 479);
    vline(b, 32, x0 - 2, 0, 479);
    s_u32XOriginOffset = 0;
  }
  const S32 off = static_cast<S32>(s_u32XOriginOffset);
  const S32 L = x0 + off;
  const S32 R = x0 + H2;
  // Title bar.
  box(b, 238, L, 439, W, 39, true);
  char title[128];
  language_text(title, sizeof title, pcPhrase(&Waypoints_Routes_Tracks), false);
  text(b, x0 + (W - static_cast<S32>(width(bold(), title))) / 2, 452, bold(), title);
  hline(b, 32, L, 799, 479);
  hline(b, 236, L, 799, 478);
  hline(b, 32, L, 799, 440);
  hline(b, 239, L, 799, 441);
  vline(b, 32, 799, 440, 479);
  vline(b, 239, 798, 440, 479);
  // High bar and its sort label.
  text(b, L + 9, 417, regular(), s_strHighSelectionBarText);
  hline(b, 236, L, L + H2 - 2, 439);
  static const ARRAY_OF_STRING_PTRS* const kSortLabels[] = {&A_To_Z, &Z_To_A, &Newest, &Oldest, &Distance, &Icon};
  // Keeps the index within the six labels whatever the menu selection holds.
  const S16 sel = std::clamp<S16>(s_s16SortByMenuSelection, 0, 5);
  char label[64];
  language_text(label, sizeof label, pcPhrase(kSortLabels[sel]), false);
  const S32 labelWidth = static_cast<S32>(width(bold(), label));
  if (s_InputState != STATE_SORTBY_MENU) {
    hline(b, 236, L + 10, L + H2 - 14, 385);
    text(b, L + H2 - 14 - labelWidth, 393, bold(), label);
  } else {
    accent_frames(b, L, 385, H2 - off - 1, 54);
    char reverse[64];
    language_text(reverse, sizeof reverse, pcPhrase(&Reverse), false);
    // The bar's text tells what the bar is being used for: when it reads "Reverse" there is no
    // sort order to choose, and an action arrow replaces the label.
    if (U_WSTRING_s32w_strncmp(s_strHighSelectionBarText, reverse, 0) == 0) {
      icon(b, &QV_Druve_Action_Arrow, L + H2 - 30, 392);
    } else {
      const S32 lx = L + (H2 - labelWidth) / 2;
      text(b, lx, 393, bold(), label);
      if (s_GroupMgrMode != MODE_SEARCH) {
        // An arrow appears for each direction in which another order exists: the first order has
        // just the right one, the last just the left one.
        if (sel <= 4) icon(b, &QV_Druve_Selection_Arrow_Right, lx + labelWidth + 13, 393 - 10);
        if (sel >= 1) icon(b, &QV_Druve_Selection_Arrow_Left, lx - 42, 393 - 10);
      }
    }
  }
  // Low bar.
  text(b, L + 10, 363, regular(), s_strLowSelectionBarText);
  if (s_InputState == STATE_OPTIONS_MENU) {
    accent_frames(b, L, 331, H2 - off - 1, 54);
    icon(b, &QV_Druve_Action_Arrow, L - off - 34 + H2, 332);
    s_PtItemListRightClickMenu.x = L + H2;
  } else {
    hline(b, 32, L, L + H2 - 2, 331);
  }
  // With the list at y 42 the top row ends at 42 + 289 = 331, the line under the low bar.
  POINT anchor{L, 42};
  T_NAV_GROUP_vDrawItemList(b, &anchor, static_cast<U32>(H2 - 7), 0);
  // Preview panel.
  box(b, 238, R, 0, x0 + W - R, 439, true);
  hline(b, 236, R, x0 + W - 1, 439);
  vline(b, 32, R + H2 - 1, 0, 439);
  vline(b, 239, R + H2 - 2, 0, 439);
  vline(b, 236, R, 82, 439);
  vline(b, 32, R - 1, 83, 439);
  draw_preview(b, psWindow, x0, W, H2);
  if (s_InputState == STATE_ITEM_LIST) {
    draw_item_information(b, R, x0 + W - 15);
  } else {
    char line[128];
    language_text(line, sizeof line, pcPhrase(&Select_Item_To), false);
    text(b, R + (H2 - static_cast<S32>(width(regular(), line))) / 2, 164, regular(), line);
    language_text(line, sizeof line, pcPhrase(&View_Info), false);
    text(b, R + (H2 - static_cast<S32>(width(regular(), line))) / 2, 120, regular(), line);
  }
  // Instruction bar.
  box(b, 238, L, 0, W, 39, true);
  text(b, L + 10, 13, bold(), s_strInstructionText);
  hline(b, 236, L, 799, 38);
  hline(b, 32, L, 799, 0);
  hline(b, 239, L, 799, 1);
  vline(b, 32, 799, 0, 38);
  vline(b, 239, 798, 0, 38);
}

}  // namespace t_nav_group

using namespace t_nav_group;

void T_NAV_GROUP_vComputeChartScale() {
  MutexGuard lock(RES_NAV_DATA);
  // Cleared before the early returns, so that no items of an earlier highlight remain for the
  // preview.
  s_u16ShowGroupListIDs.fill(kNone);
  s_u16ShowGroupListCount = 0;
  if (s_u16HighlightIndex >= s_u16ShowItemsCount || s_u16HighlightIndex >= kShowMax) return;
  const U16 id = s_u16ShowItemIDs[s_u16HighlightIndex];
  if (bIsWaypoint(id) != FALSE) {
    H_DATABASE_bUpdateValueS32(FOURCC("INCN"), 16, P_NORMAL);
    return;
  }
  if (bIsTrack(id) != FALSE) {
    H_DATABASE_bUpdateValueS32(FOURCC("INCN"), 15, P_NORMAL);
    return;
  }
  if (bIsRoute(id) != FALSE) {
    const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(id));
    const U32 n = r != nullptr ? ROUTE_nCount(*r) : 0;
    // A route with an impossible count adds nothing, and the level then stays as it was.
    if (n <= NAV_ROUTE_POINTS) {
      for (U32 i = 0; i < n; ++i)
        if (bIsWaypoint(r->anWaypoint[i]) != FALSE) append_show(r->anWaypoint[i]);
    }
  } else if (bIsGroup(id) != FALSE) {
    T_NAV_GROUP_vShowGroupList(id);
  } else {
    return;
  }
  // Nothing to fit, so "INCN" keeps its value.
  if (s_u16ShowGroupListCount == 0) return;
  POINT lo{};
  POINT hi{};
  T_NAV_GROUP_vComputeCenterPosition(nullptr, &lo, &hi);
  // Number of bits needed for v, 0 for 0: halving the value lowers it by one.
  auto bits = [](U32 v) {
    S32 n = 0;
    while (v != 0) {
      ++n;
      v >>= 1;
    }
    return n;
  };
  // Subtracted in 64 bits, since the two corners can lie further apart than a signed 32-bit value
  // can hold.
  U32 dx = static_cast<U32>(static_cast<S64>(hi.x) - lo.x);
  U32 dy = static_cast<U32>(static_cast<S64>(hi.y) - lo.y);
  // One waypoint, or several in a line, has no extent on an axis; 1 avoids the division by zero.
  if (dx == 0) dx = 1;
  if (dy == 0) dy = 1;
  // Doubling the extent raises the level by about one. For dx = dy = 10000: 326107136 / 10000 / 2
  // = 16305 and 192937984 / 10000 / 2 = 9646, both 14 bits, so the level is 32 - 14 = 18. The axis
  // needing the higher level decides; a single point gives 5, raised to 8.
  const S32 nx = bits((326107136u / dx) / 2);
  const S32 ny = bits((192937984u / dy) / 2);
  const S32 level = std::clamp(std::max(32 - nx, 32 - ny), 8, 25);
  H_DATABASE_bUpdateValueS32(FOURCC("INCN"), level, P_NORMAL);
}

void T_NAV_GROUP_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindow) {
  if (pBitmap == nullptr || psWindow == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  if (s_InputState == STATE_SLEEP) return;
  const U16 current = s_u16CurrentGroupID;
  // The listed group may have been deleted or cut off from the root since the last frame, so it is
  // checked before anything is drawn from it. A listed route is not checked here.
  if (bIsGroup(current) != FALSE && !reaches_root(current)) {
    const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
    if (bIsRoute(def) != FALSE) {
      // Fallbacks in order: the default when it is a route, the default group when it still hangs
      // on the root, and last the root itself.
      T_NAV_GROUP_bEnterRoute(def, kNone);
    } else if (bIsGroup(def) != FALSE && reaches_root(def)) {
      T_NAV_GROUP_bEnterGroup(def, kNone);
      vRebuildPath(def);
    } else {
      const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
      T_NAV_GROUP_bEnterGroup(root, kNone);
      vRebuildPath(root);
      // Stored as the default too, so the unusable one is not tried again.
      T_NAV_GROUP_DATA_bSetDefaultGroup(root);
    }
    // A highlighted row belongs to the item list state; in the menus and bars no row may be marked
    // after the list was entered anew.
    if (s_InputState != STATE_ITEM_LIST) s_u16HighlightIndex = kNone;
  }
  T_NAV_GROUP_vDrawMainFrame(pBitmap, psWindow);
  // Drawn last so that pop-ups lie over the finished frame.
  vDrawPopups(pBitmap);
}

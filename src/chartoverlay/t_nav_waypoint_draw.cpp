#include "chartoverlay/t_nav_waypoint_draw.h"

#include <cstring>

#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_proximity.h"
#include "chartoverlay/t_nav_route_draw.h"
#include "graphics/g_box.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "nav/t_nav.h"
#include "navdata/nav_icons.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/model.h"
#include "runtime/u_wstring.h"
#include "unit/t_info.h"

namespace {

// Colour-table entries: name outline and text, the cursor waypoint's box,
// the casting rings.
constexpr U32 kWaypointOutlineEntry = 32;
constexpr U32 kWaypointTextEntry = 35;
constexpr U32 kCursorBoxEntry = 238;
constexpr U32 kCastingRingEntry = 37;
// The proximity candidates' limits: chart scale and speed (m/s).
constexpr S32 kProximityCoarsestScale = 16;
constexpr float kProximityFastestSpeed = 15.0f;
// The casting rings are drawn at this chart scale and finer.
constexpr S32 kCastingRingsCoarsestScale = 12;
// A name as drawn: 10 bytes made wide (two bytes each), the ellipsis, the
// end, with room to spare.
constexpr size_t kWptNameBytes = 64;
// The ellipsis made wide: at most 16 bytes; appended with a limit of 18.
constexpr U32 kWptEllipsisWideBytes = 16;
constexpr U32 kWptEllipsisCatLimit = 18;
// Characters taken when shortening: all 12 bytes of a narrow name, six
// 16-bit units of a wide one.
constexpr U32 kWptNarrowChars = NAV_WAYPOINT_NAME_BYTES;
constexpr U32 kWptWideUnits = NAV_WAYPOINT_NAME_BYTES / 2;

struct WPT_PLACE {
  S32 px, py;  // the waypoint's pixel
};

// The waypoint's pixel when it is strictly within the clip extent of the
// pane centre (its x offset wrapped once around the world); false otherwise.
bool wpt_place(const WAYPOINT& w, const NAV_VIEW_INFO* pNVI, WPT_PLACE* pPlace) {
  const S32 L = T_NAV_s32ClipExtentMM(pNVI);
  if (L <= 0) return false;
  S64 dx = S64{w.pt.x} - pNVI->ptCenterMM.x;
  if (dx > NV_X_LIMIT) {
    dx -= NV_X_WRAP;
  } else if (dx < -NV_X_LIMIT) {
    dx += NV_X_WRAP;
  }
  const S64 dy = S64{w.pt.y} - pNVI->ptCenterMM.y;
  if (dx <= -L || dx >= L || dy <= -L || dy >= L) return false;
  POINT p{static_cast<S32>(dx), static_cast<S32>(dy)};
  U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  *pPlace = WPT_PLACE{p.x, p.y};
  return true;
}

bool wpt_drawn_status(const WAYPOINT& w) {
  const U8 s = WAYPOINT_u8Status(w);
  return s == NAV_SLOT_WAYPOINT || s == NAV_SLOT_TEMPORARY_WAYPOINT || s == NAV_SLOT_MOB_WAYPOINT;
}

const ICON* wpt_large_icon(U8 u8Icon) {
  const ICON* icon = u8Icon < NAV_ICON_COUNT ? g_NAV_Icons_Large[u8Icon] : nullptr;
  // An icon not drawn yet: the plain waypoint's.
  return icon != nullptr ? icon : g_NAV_Icons_Large[WAYPOINT1_ICON];
}

// The first 10 bytes of the stored name up to its end; the record is not
// changed. In a Unicode language a name the store has not widened yet is
// widened in the copy first, as the store would widen its field.
void wpt_limited_name(const WAYPOINT& w, char (&name)[kWptNameBytes]) {
  char field[NAV_WAYPOINT_NAME_BYTES];
  std::memcpy(field, w.sName, sizeof field);
  T_NAV_vWidenNameField(field, sizeof field);
  std::memset(name, 0, sizeof name);
  std::memcpy(name, field, T_NAV_WAYPOINT_NAME_DRAWN_BYTES);
}

U32 wpt_palette() {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FOURCC("SPAL"), &v, nullptr, nullptr) != FALSE ? v : 0;
}

const FONT_DEF* wpt_font14(bool wide) {
  return wide ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}
const FONT_DEF* wpt_font17(bool wide) {
  return wide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}

// The name through the edit dialogs' drawing, which may widen the text in
// place and moves the anchor: each copy gets its own.
void wpt_put_name(BITMAP* pBitmap, COLOR colour, POINT at, const FONT_DEF* font, const char* name) {
  char copy[kWptNameBytes * 2] = {};
  std::memcpy(copy, name, kWptNameBytes);
  CHARTOVERLAY_hooks().T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, colour, &at, font, reinterpret_cast<BYTE*>(copy));
}

// The shortened name: the characters that fit strictly below room A (pixels)
// followed by the ellipsis; the ellipsis alone when the first does not fit.
void wpt_shorten(const char* name, S32 A, const char* ellipsis, bool wide, const FONT_DEF* font,
                 char (&out)[kWptNameBytes]) {
  std::memset(out, 0, sizeof out);
  S32 used = 0;
  if (!wide) {
    size_t n = 0;
    while (n < kWptNarrowChars && name[n] != '\0') {
      const S32 cw = static_cast<S32>(G_FONTS_u32GetWidth(font, static_cast<BYTE>(name[n])));
      if (used + cw >= A) break;
      used += cw;
      out[n] = name[n];
      ++n;
    }
    U_WSTRING_vw_strncat(out, ellipsis, 0, FALSE);
    return;
  }
  // Big-endian 16-bit units, each measured by its low byte, except a first
  // unit that is a localised fixed name on the international models.
  const bool fixedFirst = MODEL_bInternationalModel4() != FALSE && nCurrentLanguage() != LANGUAGE_JAPANESE;
  for (U32 u = 0; u < kWptWideUnits; ++u) {
    const BYTE hi = static_cast<BYTE>(name[2 * u]);
    const BYTE lo = static_cast<BYTE>(name[2 * u + 1]);
    if (hi == 0 && lo == 0) break;
    const S32 cw = (u == 0 && fixedFirst) ? static_cast<S32>(CHARTOVERLAY_hooks().T_NAV_EDIT_u32GetWidthChineseWypt(
                                                font, static_cast<U16>((hi << 8) | lo)))
                                          : static_cast<S32>(G_FONTS_u32GetWidth(font, lo));
    if (used + cw >= A) break;
    used += cw;
    out[2 * u] = static_cast<char>(hi);
    out[2 * u + 1] = static_cast<char>(lo);
  }
  U_WSTRING_vw_strncat(out, ellipsis, kWptEllipsisCatLimit, TRUE);
}

// The text drawn beside the icon for the declutter value (R its room in
// pixels), or empty.
void wpt_name_text(const char* name, S32 s32Declutter, bool declutterOn, S32 iconW, const NAV_VIEW_INFO* pNVI,
                   char (&out)[kWptNameBytes]) {
  std::memset(out, 0, sizeof out);
  if (declutterOn && s32Declutter == T_NAV_DECLUTTERED) return;
  // The store's "no neighbour" is as unlimited as 0.
  POINT room{s32Declutter == NAV_DECLUTTER_NONE ? 0 : s32Declutter, 0};
  U_NAV_vConvertMMToPixelNoRotation(&room, POINT{0, 0}, pNVI->nPixelsPerMMM);
  const S32 R = room.x;
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const FONT_DEF* font = wpt_font14(wide);
  const CHARTOVERLAY_HOOKS& h = CHARTOVERLAY_hooks();
  if (declutterOn && R > 0 &&
      R < static_cast<S32>(h.T_NAV_EDIT_u32GetWidthWaypointName(font, reinterpret_cast<const BYTE*>(name))) + iconW) {
    char ellipsis[kWptEllipsisWideBytes + 2] = {};
    U_WSTRING_vAscii2Unicode(ellipsis, "...", kWptEllipsisWideBytes, FALSE);
    const S32 ellipsisW = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(ellipsis)));
    if (R <= ellipsisW + iconW) return;
    wpt_shorten(name, R - iconW - ellipsisW, ellipsis, wide, font, out);
    return;
  }
  U_WSTRING_vw_strncpy(out, name, 0, FALSE);
}

}  // namespace

T_NAV_WAYPOINT_FRAME T_NAV_tWaypointFrame(const NAV_VIEW_INFO* pNVI) {
  T_NAV_WAYPOINT_FRAME frame;
  frame.bDeclutterOn = T_INFO_bFCIDNonZero(FOURCC("SNWD")) != FALSE;
  BOOLEAN flags = FALSE;
  float speed = 0.0f;
  H_DATABASE_bFetchFloat(FOURCC("ISPD"), &speed, nullptr, nullptr);
  frame.bProximity = H_DATABASE_bFetchBoolean(FOURCC("SNWP"), &flags, nullptr, nullptr) != FALSE && flags != FALSE &&
                     pNVI != nullptr && pNVI->nChartScale <= kProximityCoarsestScale && speed <= kProximityFastestSpeed;
  frame.bDark = wpt_palette() == 1;
  return frame;
}

void T_NAV_vRenderWaypoint(S32 nIndex, WAYPOINT* pWaypoint, NAV_VIEW_INFO* pNVI, S32 s32DeclutterWaypoint,
                           BOOLEAN /*bRadar*/) {
  if (pWaypoint == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  T_NAV_vRenderWaypointInFrame(nIndex, pWaypoint, pNVI, s32DeclutterWaypoint, T_NAV_tWaypointFrame(pNVI));
}

void T_NAV_vRenderWaypointInFrame(S32 nIndex, WAYPOINT* pWaypoint, NAV_VIEW_INFO* pNVI, S32 s32DeclutterWaypoint,
                                  const T_NAV_WAYPOINT_FRAME& frame) {
  if (pWaypoint == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  const WAYPOINT& w = *pWaypoint;
  if (!wpt_drawn_status(w)) return;
  WPT_PLACE at{};
  if (!wpt_place(w, pNVI, &at)) return;
  BITMAP* bitmap = pNVI->pBitmap;

  // 1. The icon.
  const bool declutterOn = frame.bDeclutterOn;
  const ICON* icon = wpt_large_icon(w.u8Icon);
  if (declutterOn && w.u8Icon != MOB_ICON && s32DeclutterWaypoint == T_NAV_DECLUTTERED) icon = &Waypoint_dctr_icon;
  const ROUTE* current = T_NAV_pGetCurrentRoute();
  if (current != nullptr && ROUTE_nCount(*current) != 0 && nIndex == static_cast<S32>(current->anWaypoint[0])) {
    icon = &WaypointStart_icon;
  }
  // 2.
  const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
  const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(icon));
  const POINT lowerLeft{at.px + 1 - iw / 2, at.py - ih / 2};
  G_ICON_vPutKept(bitmap, icon, &lowerLeft);
  // 3.
  char name[kWptNameBytes];
  wpt_limited_name(w, name);
  // 4.
  if (s32DeclutterWaypoint != T_NAV_DECLUTTERED) {
    POINT centre{lowerLeft.x + iw / 2, lowerLeft.y + ih / 2};
    T_NAV_vDrawCastingRings(pNVI, &centre);
  }
  // 5. A proximity candidate.
  if (frame.bProximity && nIndex >= 0 && nIndex < static_cast<S32>(NAV_WAYPOINT_SLOTS)) {
    T_NAV_bAddProximityCandidate(static_cast<U16>(nIndex));
  }
  // 6. and 7. The text.
  char text[kWptNameBytes];
  wpt_name_text(name, s32DeclutterWaypoint, declutterOn, iw, pNVI, text);
  if (U_WSTRING_u32w_strlen(text, U_WSTRING_bIsUnicodeLanguage()) == 0) return;
  // 8. One-pixel outline, then the text.
  const bool dark = frame.bDark;
  const COLOR outline = gCOLOR_pcolColorTable[dark ? kWaypointTextEntry : kWaypointOutlineEntry];
  const COLOR fill = gCOLOR_pcolColorTable[dark ? kWaypointOutlineEntry : kWaypointTextEntry];
  const FONT_DEF* font = wpt_font14(U_WSTRING_bIsUnicodeLanguage() != FALSE);
  const POINT N{at.px + iw / 2 + 1, at.py - 9};
  // The four outline copies and the fill, blended in one pass.
  POINT copies[5] = {{N.x - 1, N.y - 1}, {N.x + 1, N.y + 1}, {N.x - 1, N.y + 1}, {N.x + 1, N.y - 1}, N};
  const COLOR colours[5] = {outline, outline, outline, outline, fill};
  char copy[kWptNameBytes * 2] = {};
  std::memcpy(copy, text, kWptNameBytes);
  const G_TRUETYPE_TEXT_BATCH together;
  CHARTOVERLAY_hooks().T_NAV_EDIT_vRenderWyptRteTrkNameCopies(bitmap, colours, copies, 5, font,
                                                              reinterpret_cast<const BYTE*>(copy), sizeof copy);
}

void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO* pNVI, BOOLEAN /*bRadar*/) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  S32 cursor = 0xFFFF;
  if (H_DATABASE_bFetchS32(FOURCC("ICWP"), &cursor, nullptr, nullptr) == FALSE || cursor == 0xFFFF) return;
  if (cursor < 0 || cursor >= static_cast<S32>(NAV_WAYPOINT_SLOTS)) return;
  const WAYPOINT* pw = T_NAV_pGetWaypoint(static_cast<U32>(cursor));
  if (pw == nullptr || !wpt_drawn_status(*pw)) return;
  WPT_PLACE at{};
  if (!wpt_place(*pw, pNVI, &at)) return;
  BITMAP* bitmap = pNVI->pBitmap;
  const ICON* icon = wpt_large_icon(pw->u8Icon);
  const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
  const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(icon));
  const POINT lowerLeft{at.px + 1 - iw / 2, at.py - ih / 2};
  G_ICON_vPutKept(bitmap, icon, &lowerLeft);
  char name[kWptNameBytes];
  wpt_limited_name(*pw, name);
  POINT centre{lowerLeft.x + iw / 2, lowerLeft.y + ih / 2};
  T_NAV_vDrawCastingRings(pNVI, &centre);

  const FONT_DEF* font = wpt_font17(U_WSTRING_bIsUnicodeLanguage() != FALSE);
  const U32 nameW = CHARTOVERLAY_hooks().T_NAV_EDIT_u32GetWidthWaypointName(font, reinterpret_cast<const BYTE*>(name));
  const POINT box{at.px + iw / 2 - 2, at.py - 12};
  G_BOX_vDrawFilled(bitmap, gCOLOR_pcolColorTable[kCursorBoxEntry], &box, nameW + 9, 23);
  wpt_put_name(bitmap, gCOLOR_pcolColorTable[kWaypointTextEntry], POINT{at.px + iw / 2 + 2, at.py - 11}, font, name);
}

void T_NAV_vDrawCastingRings(NAV_VIEW_INFO* pNVI, POINT* pt) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pt == nullptr) return;
  if (pNVI->nChartScale > kCastingRingsCoarsestScale) return;
  const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  if (row == nullptr || row->nMeters == 0) return;
  float radius = 0.0f;
  if (H_DATABASE_bFetchFloat(FOURCC("SNCR"), &radius, nullptr, nullptr) == FALSE) return;
  const U64 m = row->nMeters;
  const U64 k = U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y);
  // The ring's true metres as Mercator metres through the scale bar's round
  // length at the pane's latitude: 2 r pixels-per-Mercator-metre in single
  // precision, the rest in double.
  const float first = 2.0f * radius * static_cast<float>(pNVI->nPixelsPerMMM);
  const double d =
      static_cast<double>(first) * (1.0 / 1048576.0) * static_cast<double>((m * k) >> 10) / static_cast<double>(m) +
      0.5;
  if (!(d >= 1.0) || d > 0x7FFFFFFF) return;
  const U32 diameter = static_cast<U32>(static_cast<S32>(d));
  for (U32 i = 0; i < 4; ++i) {
    G_CIRCLE_vDraw(pNVI->pBitmap, gCOLOR_pcolColorTable[kCastingRingEntry], pt, diameter + i);
  }
}

// What the route editor's and the route information's files share: their
// boxes, the store's waypoints, and the form of the name being edited. In
// the five Unicode languages the name is 16-bit units (high byte
// first) and four of them are editable; in the others the store keeps names
// as bytes, and the name is edited byte by byte over the 19 characters of a
// route name row.
#pragma once

#include "graphics/g_box.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_edit_lists_priv.h"
#include "runtime/language.h"
#include "runtime/types.h"

namespace nav_edit_route {

// Rounded outlines and faces in a colour table entry.
inline void rounded(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 r) {
  const POINT a{x, y};
  G_BOX_vDrawRounded(b, t_nav_edit_lists::colour(entry), &a, static_cast<U32>(w), static_cast<U32>(h), r);
}
inline void rounded_fill(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 r) {
  const POINT a{x, y};
  G_BOX_vDrawRoundedFilled(b, t_nav_edit_lists::colour(entry), &a, static_cast<U32>(w), static_cast<U32>(h), r);
}

// A waypoint of the store, null when its slot holds none (under RES_NAV_DATA).
inline const WAYPOINT* waypoint(U16 u16Index) {
  const WAYPOINT* w = T_NAV_pGetWaypoint(u16Index);
  return (w != nullptr && NAV_SLOT_bIsWaypoint(w->u8StatusBits) != FALSE) ? w : nullptr;
}

struct NAME_FORM {
  bool bWide;
  S32 s32Step;  // bytes per character
  S32 s32Last;  // byte offset of the last editable character
};

inline NAME_FORM name_form(U32 nLang) {
  if (nLang >= LANGUAGE_JAPANESE && nLang < LANGUAGE_COUNT) return NAME_FORM{true, 2, 6};
  return NAME_FORM{false, 1, NAV_ROUTE_NAME_BYTES - 2};
}

// The character at byte offset p of the name; 0 past its field.
inline U16 name_char(const char* pName, S32 p, const NAME_FORM& f) {
  if (p < 0 || p + f.s32Step > static_cast<S32>(NAV_ROUTE_NAME_BYTES)) return 0;
  if (!f.bWide) return static_cast<U8>(pName[p]);
  return static_cast<U16>((static_cast<U8>(pName[p]) << 8) | static_cast<U8>(pName[p + 1]));
}

}  // namespace nav_edit_route

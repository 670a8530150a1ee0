// What the route editor's two files share: the form of the name being
// edited. In the five Unicode languages the name is 16-bit units (high byte
// first) and four of them are editable; in the others the store keeps names
// as bytes, and the name is edited byte by byte over the 19 characters of a
// route name row.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/language.h"
#include "runtime/types.h"

namespace nav_edit_route {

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

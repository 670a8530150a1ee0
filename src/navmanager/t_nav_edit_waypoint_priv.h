// What the waypoint editor's two files (its operations and its drawing)
// share: the form of its texts in the dialog's language and the reading of
// the edited name and position texts. Called with RES_NAV_EDIT held.
#pragma once

#include "navmanager/t_nav_edit_priv.h"
#include "runtime/language.h"
#include "runtime/types.h"

namespace nav_edit_waypoint {

// Bytes of the latitude and longitude texts.
inline constexpr S32 kTextBytes = static_cast<S32>(sizeof(NAV_EDIT_WPT_EDIT::sLat));
static_assert(sizeof(NAV_EDIT_WPT_EDIT::sLat) == sizeof(NAV_EDIT_WPT_EDIT::sLon));
// The last edit position of a name: five wide characters, or eleven bytes
// (the manager's waypoint name row) in the byte languages.
inline constexpr S32 kWideNameLast = 8;
inline constexpr S32 kByteNameLast = 10;

// Texts of the language are 16-bit units (the five Unicode languages).
bool wide(U32 nLang);
// Korean and the two Chinese: a wide name may begin with a fixed word's code.
bool fixed_word_language(U32 nLang);
// A blank: the space, or the ideographic space.
bool is_blank(U16 c);
// The edited name's characters: the step between positions (1 or 2 bytes),
// the character at a byte position (0 past the field) and the name's length
// in bytes within its field.
S32 name_step();
U16 name_at(S32 p);
S32 name_length();
// The character (a byte, or a big-endian unit when w) at byte position p
// of a text of room bytes; 0 outside it.
U16 char_at(const char* t, S32 p, S32 room, bool w);
// A character of a position text at byte position p (0 past the text).
U16 text_at(const char* t, S32 p, bool w);
// The first character of a phrase in the language (a unit when wide).
U16 first_of(const ARRAY_OF_STRING_PTRS& phrase, U32 nLang);

}  // namespace nav_edit_waypoint

// What the two AIS dialogs' files share: the text form of their language
// (wide in the five Unicode languages) and the manager's drawing helpers.
#pragma once

#include <cstring>

#include "graphics/g_font_def.h"
#include "graphics/g_fonts.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/language.h"
#include "runtime/types.h"

namespace nav_edit_ais {

using t_nav_group::u32TextWidth;
using t_nav_group::vBox;
using t_nav_group::vHLine;
using t_nav_group::vIcon;
using t_nav_group::vText;
using t_nav_group::vVLine;

inline S32 tw(const FONT_DEF* f, const char* s) { return static_cast<S32>(u32TextWidth(f, s)); }
// Texts of the language are 16-bit units.
inline bool wide(U32 lang) { return lang >= LANGUAGE_JAPANESE && lang < LANGUAGE_COUNT; }

// The bold 17 face of the text form.
inline const FONT_DEF* b17(bool w) { return w ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }

// An ASCII text in the text form, zero-filled over room bytes: as it stands,
// or widened to big-endian units; what does not fit with its zero is left out.
inline void vWidenAscii(char* pOut, U32 room, const char* pAscii, bool w) {
  std::memset(pOut, 0, room);
  const U32 unit = w ? 2 : 1;
  for (U32 i = 0; pAscii[i] != '\0' && unit * (i + 1) < room; ++i) pOut[unit * i + unit - 1] = pAscii[i];
}

}  // namespace nav_edit_ais

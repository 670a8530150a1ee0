// What the two AIS dialogs' files share: the text form of their language
// (wide in the five Unicode languages) and the manager's drawing helpers.
#pragma once

#include "graphics/g_font_def.h"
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

}  // namespace nav_edit_ais

// What the manager's item dialogs (new and edit, save-as) and the waypoint
// settings share: the record of one dialog with its rows, texts and scratch
// records, the name rows by language, and the window helpers.
#pragma once

#include <array>

#include "navdata/nav_group_records.h"
#include "navdata/nav_records.h"
#include "navdata/u_nav.h"
#include "navmanager/t_nav_group_priv.h"

namespace t_nav_group {

// The scratch record of a track dialog: the header, then the three values
// the save compares (visibility 0/1, style, colour).
struct TRACK_SCRATCH {
  TRACK_HEADER header;
  U8 u8Visible;
  U8 u8Style;
  U8 u8Color;
};

// One dialog: its rows, window, the bytes behind its rows, its footer and
// its scratch records. Every dialog is one static instance.
struct ITEM_DIALOG {
  std::array<EDIT_FIELD, 8> fields;
  POPUP_EDIT_WINDOW window;
  char name[NAV_ROUTE_NAME_BYTES + 2];
  char lat[U_NAV_POSITION_TEXT_BYTES];
  char lon[U_NAV_POSITION_TEXT_BYTES];
  // The position texts as the dialog opened (empty for a new waypoint): a
  // position left as it was is kept exactly, without a parse.
  char originLat[U_NAV_POSITION_TEXT_BYTES];
  char originLon[U_NAV_POSITION_TEXT_BYTES];
  char category, icon, visibility, style, colour;
  char created[160];
  char points[64];
  std::array<const char*, 3> footer;
  GROUP_HEADER group;
  WAYPOINT waypoint;
  ROUTE route;
  TRACK_SCRATCH track;
  U8 u8OpenedStyle;  // the style shown when the track dialog opened
};

enum class NameKind { Group, Waypoint, Route, Track };

// The record bytes of a name of the kind (12 or 20).
U32 u32NameBytes(NameKind kind);
// The name row of the kind: kind of row, mask and length by the language;
// its text lives in `buffer` (u32NameBytes + 2 bytes).
EDIT_FIELD vNameRow(NameKind kind, char* buffer, S16 leftPercent);
// A row of a list, an action or a value byte.
EDIT_FIELD vRow(const ARRAY_OF_STRING_PTRS* name, GROUP_MGR_EDIT_TYPE type, char* value, const char* mask,
                S16 leftPercent);
// The Visibility row over the byte (0 Hidden, 1 Visible).
EDIT_FIELD vVisibilityRow(char* value, S16 leftPercent);
// The category and icon rows of the waypoint pickers and dialogs.
EDIT_FIELD vCategoryRow(char* value, S16 leftPercent);
EDIT_FIELD vIconRow(const ARRAY_OF_STRING_PTRS* name, char* value, S16 leftPercent);
// The first position of the icon in the "All" list, 0 when it is not there.
char cAllPosition(U8 u8Icon);
// The icon a list row shows at its value; 0 when the row has no such entry.
U8 u8IconAt(const EDIT_FIELD& f);
// The record's name from a name row: the bytes (or wide units) copied into
// `bytes` zeroed bytes, then trailing blanks removed while two remain.
void vTakeName(char* pDest, U32 bytes, const EDIT_FIELD& row);
// A name that still ends in a blank after vTakeName: a name of blanks.
bool bNameIsBlank(const char* pName, U32 bytes);
// The name as a zero-ended text in the language's form (bytes + 2 room).
void vNameText(char* pDest, const char* pName, U32 bytes);
// The window centred over the view: first row focused, not changed, no
// footer and no callbacks but the drawing and keys. The caller makes it the
// manager's pop-up once it is complete.
void vOpenEditWindow(POPUP_EDIT_WINDOW& w, const ARRAY_OF_STRING_PTRS* title, S32 width, S32 height,
                     EDIT_FIELD* fields, void* pData, U16 u16Index);
// Keys, layer, input state and mode of a window opened without the manager,
// and the good click.
void vRegisterOutsideWindow();
// The highlighted row's id (0xFFFF without one), read under RES_NAV_DATA.
U16 u16HighlightedLocked();
// The re-entry of the current group or route with the child highlighted;
// nothing when the current container is neither.
void vReenterContainer(U16 u16Child);

}  // namespace t_nav_group

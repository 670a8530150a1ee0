// Drawing of the control part of a menu row: the action arrow, the fly-out
// lists of action lists and sub-menus, the numeric entry box, the slider and
// progress bar, the selection box, the check icon, the left/right action
// pair, the two combo boxes and plain triangle arrows.
//
// The functions keep no state, allocate nothing and draw straight into the
// bitmap they are given (y up; an anchor is the lower-left corner of what is
// drawn at it). Colours are colour-table entries; texts come from their
// 27-language tables at the current language, in the Unicode face of the
// same size in the wide-text languages. Arguments named here but not used
// are kept for the callers' shape.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"

// ---- Combo boxes (drawing only; not registered through descriptors) ----
struct COMBO_BOX_ACTION {
  const ICON* pIcon;
  const ICON* pActiveIcon;
  MENU_TITLE pText;
  MENU_FUNCTION fnSelected;
  MENU_FUNCTION fnRelease;
  BOOLEAN bContinuousAction;
};

struct M_COMBO_BOX_PARAMETERS {
  MENU_TITLE pTitle;
  COMBO_BOX_ACTION left;
  COMBO_BOX_ACTION right;
  COMBO_BOX_ACTION top;
  COMBO_BOX_ACTION lower;
  M_SLIDER_PARAMETERS center;
  const ICON* pIcon;
  BOOLEAN bDisplayNumeric;
  UNIT_TYPE eUnitType;
};

struct COMBO_BOX_4C {
  const ICON* pIcon;
  const ICON* pActiveIcon;
  BOOLEAN bActive;
};

struct M_COMBO_BOX_PARAMETERS4C {
  M_COMBO_BOX_PARAMETERS comboBox;
  COMBO_BOX_4C topLeft;
  COMBO_BOX_4C bottomLeft;
  COMBO_BOX_4C topRight;
  COMBO_BOX_4C bottomRight;
};

// Key codes carried in u32LastKeyPressed / u32LastKey besides the cursor
// directions CURSOR_WEST (7) and CURSOR_EAST (3).
inline constexpr U32 MENU_LAST_KEY_ZOOM_IN = 32;
inline constexpr U32 MENU_LAST_KEY_ZOOM_OUT = 64;

void U_MENU_vDrawControlAction(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32 u32subMenuHeight);
void U_MENU_vDrawControlTabMenu(BITMAP* pBitmap, POINT anchor, U32 u32value, const M_TAB_MENU_PARAMETERS* parameters,
                                U32 u32menuWidth, U32 u32tabMenuHeight);
// At most 11 rows; with more choices the 11 rows end at the selected one
// when it lies past the eleventh.
void U_MENU_vDrawControlActionList(BITMAP* pBitmap, POINT anchor, U32 u32value,
                                   const M_ACTION_LIST_PARAMETERS* parameters, U32 u32menuWidth,
                                   U32 u32actionListHeight);
void U_MENU_vDrawControlSubMenu(BITMAP* pBitmap, POINT anchor, U32 u32value, const M_SUB_MENU_PARAMETERS* parameters,
                                U32 u32menuWidth, U32 u32subMenuHeight);
void U_MENU_vDrawControlSubMenuWithNoArrow(BITMAP* pBitmap, POINT anchor, U32 u32value,
                                           const M_SUB_MENU_PARAMETERS* parameters, U32 u32menuWidth,
                                           U32 u32subMenuHeight);
void U_MENU_vDrawControlNumericEntry(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                     const M_NUMERIC_ENTRY_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                     U32 u32numboxWidth, U32 u32numboxHeight);
void U_MENU_vDrawControlSlider(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                               const M_SLIDER_PARAMETERS* parameters, DATA_FORMAT dataFormat, U32 u32sliderWidth,
                               U32 u32sliderHeight);
void U_MENU_vDrawControlProgressBar(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                    const M_PROGRESS_BAR_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                    U32 u32barWidth, U32 u32barHeight);
void U_MENU_vDrawControlSelectionBox(BITMAP* pBitmap, POINT anchor, U8 u8CurSel,
                                     const M_SELECTION_BOX_PARAMETERS* parameters, U32 u32selectorWidth,
                                     U32 u32selectorHeight, COLOR backgroundColor);
void U_MENU_vDrawControlCheckList(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32 u32subMenuHeight);
void U_MENU_vDrawControlCheckBox(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32 u32subMenuHeight);
void U_MENU_vDrawLeftRightAction(BITMAP* pBitmap, POINT anchor, const M_LEFT_RIGHT_ACTION_PARAMETERS* parameters,
                                 U32 u32controlWidth, U32 u32controlHeight, BOOLEAN bContinuousPress,
                                 U32 u32LastKeyPressed);
void U_MENU_vDrawControlComboBox(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                 const M_COMBO_BOX_PARAMETERS* parameters, DATA_FORMAT dataFormat, U32 u32BoxWidth,
                                 U32 u32BoxHeight, BOOLEAN bActive, U32 u32LastKey, BOOLEAN bDisabled);
void U_MENU_vDrawControlComboBox4C(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                   const M_COMBO_BOX_PARAMETERS4C* parameters, DATA_FORMAT dataFormat, U32 u32BoxWidth,
                                   U32 u32BoxHeight, BOOLEAN bActive, U32 u32LastKey, BOOLEAN bDisabled);
// Solid triangles: an even size is made odd by one less (h'); h'/2 + 1 lines.
void U_MENU_vDrawArrowLeft(BITMAP* pBitmap, POINT anchor, U32 arrowHeight, COLOR color);
void U_MENU_vDrawArrowRight(BITMAP* pBitmap, POINT anchor, U32 arrowHeight, COLOR color);
void U_MENU_vDrawArrowUp(BITMAP* pBitmap, POINT anchor, U32 arrowWidth, COLOR color);
void U_MENU_vDrawArrowDown(BITMAP* pBitmap, POINT anchor, U32 arrowWidth, COLOR color);

// Colour-scheme hooks: both return at once (there is one scheme).
using COLOR_PALETTE_ID = U32;
void U_PALETTE_vChangePalette(COLOR_PALETTE_ID palette);

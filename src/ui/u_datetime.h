// The date and time dialog: a modal overlay in which the user sets the unit's
// clock field by field (hours, minutes, seconds; month, day, year) and saves
// it. Its set-up registers the overlay layer DATETIME_MENU_LAYER (351) and
// claims the keys for mailbox 62 (M_SYSTIME_EDIT); whichever task serves that
// mailbox hands its key events to U_DATETIME_bHandleKeys. Closing gives the
// layer and the keys back.
//
// The fields are read as UTC (the unit's own zone; readouts add "SLTZ") and
// the clock is set through L_UTILS_vSetSysDate, which moves the application
// clock's offset, never the host's clock.
//
// State is owned by the thread that serves mailbox 62; the draw function runs
// in the view task's thread and reads the fields as they stand (a torn frame
// is redrawn at the next update).
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// The focused element.
enum DATE_TIME_MENU_STATE : U32 {
  EDIT_SAVE = 0,  // the Save row
  EDIT_DATE = 1,  // the Date row label
  EDIT_TIME = 2,  // the Time row label
  EDIT_HOURS = 3,
  EDIT_MINUTES = 4,
  EDIT_SECONDS = 5,
  EDIT_MONTH = 6,
  EDIT_DAY = 7,
  EDIT_YEAR = 8,
};

struct DATE_TIME_MENU_CTRL {
  DATE_TIME_MENU_STATE eMenuState;
  BOOLEAN bConfirm;          // the "Save Changes?" box is shown
  BOOLEAN bDateTimeChanged;  // a field changed since opening or the last save
};

// Opens the dialog at 00:00:00 with month, day and year 0, the Time row
// focused; bDateTimeChanged keeps its value.
void U_DATETIME_vDateTimeSetup();
// One key event of mailbox 62. Returns TRUE (the event was consumed).
BOOLEAN U_DATETIME_bHandleKeys(const MSG_KEY_CHANGE* pMsg);
// The layer's draw function: fixed screen positions; the window record is
// not read.
void U_DATETIME_vDrawDateTimeMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// ---- Looking in (tests, the drawing) ----
struct DATE_TIME_VALUES {
  U32 u32Hours;    // 0 .. 23
  U32 u32Minutes;  // 0 .. 59
  U32 u32Seconds;  // 0 .. 59
  U32 u32Month;    // 1 .. 12 (0 until changed)
  U32 u32Day;      // 1 .. 31 (0 until changed)
  U32 u32Year;     // 0 .. 38: the year minus 2000
};
DATE_TIME_MENU_CTRL U_DATETIME_sGetCtrl();
DATE_TIME_VALUES U_DATETIME_sGetValues();
// Where the dialog draws, from the widths of its texts in the current
// language's faces. x values of the columns count from the dialog's left
// edge.
struct DATE_TIME_LAYOUT {
  S32 s32X;          // the dialog's left edge
  S32 s32Width;      // body and title bar
  S32 s32LabelWidth;  // the row label boxes
  S32 s32DigitWidth;  // the digit boxes
  S32 s32Column[3];   // the digit boxes' left edges
};
DATE_TIME_LAYOUT U_DATETIME_sLayout();
// TRUE between the set-up and the close.
BOOLEAN U_DATETIME_bIsOpen();
// The UTC seconds since 1970 that the fields stand for, as the save hands
// them on (month − 1 and the day normalised by the calendar: month 0 is
// December of the year before, day 0 the last day of the month before).
S64 U_DATETIME_s64FieldsToUtc(const DATE_TIME_VALUES& values);
// Tests only: closed, the fields and flags as at start-up.
void U_DATETIME_vResetForTests();

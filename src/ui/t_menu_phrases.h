// The phrase tables the menu task names itself: texts it shows, and titles it
// recognises by address (lines of the views selector, the Dromel tabbed
// menu, the Hidden suffix). Until the language module supplies translations
// every language shows the English text.
#pragma once

#include "ui/u_menu_msg.h"

extern const ARRAY_OF_STRING_PTRS No_Menus_Available;
extern const ARRAY_OF_STRING_PTRS Hidden;
extern const ARRAY_OF_STRING_PTRS Freq_MHz;
extern const ARRAY_OF_STRING_PTRS Freq_kHz;
extern const ARRAY_OF_STRING_PTRS Dromel;
extern const ARRAY_OF_STRING_PTRS View_Sonar;
extern const ARRAY_OF_STRING_PTRS View_Chart;
extern const ARRAY_OF_STRING_PTRS View_Radar;
extern const ARRAY_OF_STRING_PTRS View_System;

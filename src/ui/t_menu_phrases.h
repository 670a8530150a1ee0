// The phrase tables the menu task names itself: texts it shows, and titles it
// recognises by address (lines of the views selector, the Dromel tabbed
// menu, the Hidden suffix). Until the language module supplies translations
// every language shows the English text.
#pragma once

#include "text/phrases.h"  // the shared texts (Confirm among them)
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
// Names the menu task recognises by address, and its own texts.
extern const ARRAY_OF_STRING_PTRS Accessories;
extern const ARRAY_OF_STRING_PTRS Auto_Up;
extern const ARRAY_OF_STRING_PTRS Goto_Depth_Presets;
extern const ARRAY_OF_STRING_PTRS Cycle_Mode;
extern const ARRAY_OF_STRING_PTRS Bottom_Tracking;
extern const ARRAY_OF_STRING_PTRS No;
extern const ARRAY_OF_STRING_PTRS Yes;
extern const ARRAY_OF_STRING_PTRS Quick_Setup;
extern const ARRAY_OF_STRING_PTRS Choose_Settings;
extern const ARRAY_OF_STRING_PTRS Views;
extern const ARRAY_OF_STRING_PTRS User_Mode;
extern const ARRAY_OF_STRING_PTRS Angler;
extern const ARRAY_OF_STRING_PTRS Custom;
extern const ARRAY_OF_STRING_PTRS Asian_Mode;
extern const ARRAY_OF_STRING_PTRS International_Mode;
extern const ARRAY_OF_STRING_PTRS Change_Language_Set_Warning;
extern const ARRAY_OF_STRING_PTRS GoTo_;
extern const ARRAY_OF_STRING_PTRS Copy_iWaker;
extern const ARRAY_OF_STRING_PTRS Move_iWaker;
extern const ARRAY_OF_STRING_PTRS Presentation;
extern const ARRAY_OF_STRING_PTRS Harbor;
extern const ARRAY_OF_STRING_PTRS Coastal;
extern const ARRAY_OF_STRING_PTRS Offshore;
extern const ARRAY_OF_STRING_PTRS Weather;
extern const ARRAY_OF_STRING_PTRS MapWeaver;
extern const ARRAY_OF_STRING_PTRS Overlay_Options;
extern const ARRAY_OF_STRING_PTRS MapWeaver_Options;
extern const ARRAY_OF_STRING_PTRS Hardness_Options;
extern const ARRAY_OF_STRING_PTRS Vegetation_Options;
extern const ARRAY_OF_STRING_PTRS CHIRP_Config;
extern const ARRAY_OF_STRING_PTRS Chirp_Frequencies;
extern const ARRAY_OF_STRING_PTRS CHIRP_Imaging_SI_Spectrum;
extern const ARRAY_OF_STRING_PTRS CHIRP_Imaging_DI_Spectrum;
extern const ARRAY_OF_STRING_PTRS CHIRP_Imaging_Spectrum;
extern const ARRAY_OF_STRING_PTRS Depth_Contours;
extern const ARRAY_OF_STRING_PTRS Depth_Highlights;
extern const ARRAY_OF_STRING_PTRS EdgeMark_Source;
extern const ARRAY_OF_STRING_PTRS Trigger_Delays;
extern const ARRAY_OF_STRING_PTRS Brask;
extern const ARRAY_OF_STRING_PTRS Molven;
extern const ARRAY_OF_STRING_PTRS Navigate_To_Start;
extern const ARRAY_OF_STRING_PTRS Navigate_To_End;
extern const ARRAY_OF_STRING_PTRS Select_Readouts;
extern const ARRAY_OF_STRING_PTRS Select_CNavigating_Readouts;

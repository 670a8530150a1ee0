/*
 * Defines each menu text as one table of 27 pointers, indexed by the current language. The macro
 * puts the same English literal in the first 22 entries and null in the last five. A reader that
 * meets a null entry has to fall back to entry 0, as copy_title does. Code also tells titles apart
 * by the address of their table, so each phrase needs exactly one definition. The header must come
 * first: its extern declarations give these const tables external linkage, which they would
 * otherwise lack.
 */
#include "ui/t_menu_phrases.h"

// The Unicode languages (22 to 26) have no text: the English one is shown,
// widened.
#define MENU_PHRASE(name, english)                                                                                    \
  const ARRAY_OF_STRING_PTRS name = {english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, nullptr, nullptr, nullptr, nullptr, nullptr}

// Measured by T_MENU_u32FindMinMenuWidths to size a menu that has no lines.
MENU_PHRASE(No_Menus_Available, "No Menus Available");
// Matters by its address: a slider whose suffix is this table gets its value text blanked in
// update_numeric.
MENU_PHRASE(Hidden, "");
// This unit and the kHz one below are appended by update_numeric after a number that already ends
// in a space.
MENU_PHRASE(Freq_MHz, "MHz");
MENU_PHRASE(Freq_kHz, "kHz");
MENU_PHRASE(Dromel, "Dromel");
MENU_PHRASE(View_Sonar, "Sonar");
MENU_PHRASE(View_Chart, "Chart");
MENU_PHRASE(View_Radar, "Radar");
MENU_PHRASE(View_System, "System");
MENU_PHRASE(Accessories, "Accessories");
MENU_PHRASE(Auto_Up, "Auto Up");
MENU_PHRASE(Goto_Depth_Presets, "Goto Depth Presets");
MENU_PHRASE(Cycle_Mode, "Cycle Mode");
MENU_PHRASE(Bottom_Tracking, "Bottom Tracking");
MENU_PHRASE(No, "No");
MENU_PHRASE(Yes, "Yes");
MENU_PHRASE(Quick_Setup, "Quick Setup");
MENU_PHRASE(Choose_Settings, "Choose your settings");
MENU_PHRASE(Views, "Views");
MENU_PHRASE(User_Mode, "User Mode");
MENU_PHRASE(Angler, "Angler");
MENU_PHRASE(Custom, "Custom");
MENU_PHRASE(Asian_Mode, "Asian Mode");
MENU_PHRASE(International_Mode, "International Mode");
// The two adjacent literals join into a single macro argument, since commas inside quotes do not
// separate arguments.
MENU_PHRASE(Change_Language_Set_Warning,
            "WARNING: Changing language mode will delete all waypoints, routes, and tracks, restore defaults, and "
            "restart the unit.  Do you want to continue?");
MENU_PHRASE(GoTo_, "GoTo");
MENU_PHRASE(Copy_iWaker, "Copy iWaker");
MENU_PHRASE(Move_iWaker, "Move iWaker");
MENU_PHRASE(Presentation, "Presentation");
MENU_PHRASE(Harbor, "Harbor");
MENU_PHRASE(Coastal, "Coastal");
MENU_PHRASE(Offshore, "Offshore");
MENU_PHRASE(Weather, "Weather");
MENU_PHRASE(MapWeaver, "MapWeaver");
MENU_PHRASE(Overlay_Options, "Overlay Options");
MENU_PHRASE(MapWeaver_Options, "MapWeaver Options");
MENU_PHRASE(Hardness_Options, "Hardness Options");
MENU_PHRASE(Vegetation_Options, "Vegetation Options");
MENU_PHRASE(CHIRP_Config, "CHIRP Configuration");
MENU_PHRASE(Chirp_Frequencies, "2D CHIRP Frequency Spectrum");
MENU_PHRASE(CHIRP_Imaging_SI_Spectrum, "SI CHIRP Frequency Spectrum");
MENU_PHRASE(CHIRP_Imaging_DI_Spectrum, "DI CHIRP Frequency Spectrum");
MENU_PHRASE(CHIRP_Imaging_Spectrum, "Imaging CHIRP Frequency Spectrum");
MENU_PHRASE(Depth_Contours, "Depth/Contours");
MENU_PHRASE(Depth_Highlights, "Depth Highlights");
MENU_PHRASE(EdgeMark_Source, "EdgeMark Source");
MENU_PHRASE(Trigger_Delays, "Trigger Delays");
MENU_PHRASE(Brask, "Brask");
MENU_PHRASE(Molven, "Molven");
MENU_PHRASE(Navigate_To_Start, "Navigate To Start");
MENU_PHRASE(Navigate_To_End, "Navigate To End");
MENU_PHRASE(Select_Readouts, "Select Readouts");
MENU_PHRASE(Select_CNavigating_Readouts, "Select Nav Readouts");

#include "ui/t_menu_phrases.h"

// The Unicode languages (22 to 26) have no text: the English one is shown,
// widened.
#define MENU_PHRASE(name, english)                                                                              \
  const ARRAY_OF_STRING_PTRS name = {english, english, english, english, english, english, english, english, \
                                     english, english, english, english, english, english, english, english, \
                                     english, english, english, english, english, english, nullptr, nullptr, \
                                     nullptr, nullptr, nullptr}

MENU_PHRASE(No_Menus_Available, "No Menus Available");
MENU_PHRASE(Hidden, "");
MENU_PHRASE(Freq_MHz, "MHz");
MENU_PHRASE(Freq_kHz, "kHz");
MENU_PHRASE(Dromel, "Dromel");
MENU_PHRASE(View_Sonar, "Sonar");
MENU_PHRASE(View_Chart, "Chart");
MENU_PHRASE(View_Radar, "Radar");
MENU_PHRASE(View_System, "System");

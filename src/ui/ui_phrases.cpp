/*
 * Defines the text arrays of the view and keyboard tasks, each filled by one macro that repeats
 * the English text for every language. The header has to be included here: its extern declarations
 * give these const arrays external linkage, which they would otherwise lack.
 */
#include "ui/ui_phrases.h"

// Every language shows the English text until the translations exist.
#define TORVEX_ALL_LANGUAGES(text) \
  {text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text}

// If NUM_LANGUAGES grows beyond the macro's list, the extra entries become null pointers without a
// compile error.
const char* const g_UI_phraseViews[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Views");
const char* const g_UI_phraseHidden[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Hidden");
const char* const g_UI_phraseVisible[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Visible");
const char* const g_UI_phraseActivePane[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Active Pane");
const char* const g_UI_phraseSplitPosition[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Split Position");
const char* const g_UI_phraseLeft[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Left");
const char* const g_UI_phraseRight[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Right");
const char* const g_UI_phraseUpper[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Upper");
const char* const g_UI_phraseLower[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Lower");
// The {#} marks the place of the seconds, so a translation has to keep it.
const char* const g_UI_phraseShutdownIn[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Shutdown in {#} seconds");
const char* const g_UI_phraseShuttingDown[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Shutting Down...");
const char* const g_UI_phraseRestoreFactoryDefaults[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Restore Factory Defaults");
const char* const g_UI_phraseSetup[NUM_LANGUAGES] = TORVEX_ALL_LANGUAGES("Setup");

#undef TORVEX_ALL_LANGUAGES

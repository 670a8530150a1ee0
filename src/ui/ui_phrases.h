// Texts of the view and keyboard tasks, one per language (27). Languages
// without a translation show the English text.
#pragma once

#include "runtime/h_database.h"
#include "ui/u_view.h"

extern const char* const g_UI_phraseViews[NUM_LANGUAGES];
extern const char* const g_UI_phraseHidden[NUM_LANGUAGES];
extern const char* const g_UI_phraseVisible[NUM_LANGUAGES];
extern const char* const g_UI_phraseActivePane[NUM_LANGUAGES];
extern const char* const g_UI_phraseSplitPosition[NUM_LANGUAGES];
extern const char* const g_UI_phraseLeft[NUM_LANGUAGES];
extern const char* const g_UI_phraseRight[NUM_LANGUAGES];
extern const char* const g_UI_phraseUpper[NUM_LANGUAGES];
extern const char* const g_UI_phraseLower[NUM_LANGUAGES];
extern const char* const g_UI_phraseShutdownIn[NUM_LANGUAGES];
extern const char* const g_UI_phraseShuttingDown[NUM_LANGUAGES];
extern const char* const g_UI_phraseRestoreFactoryDefaults[NUM_LANGUAGES];
extern const char* const g_UI_phraseSetup[NUM_LANGUAGES];

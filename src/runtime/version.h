// The software version: the record that the self-test view, the PC link,
// the factory test, the card profile file and the phone link show, and the
// start-up check whether the software stored in the settings ("SFVR")
// differs from the running one.
#pragma once

#include "runtime/types.h"

inline constexpr U32 VERSION_MAJOR = 2;
inline constexpr U32 VERSION_MINOR = 330;
// The number stored in "SFVR": major × 1000 + minor.
inline constexpr U32 VERSION_NUMBER = VERSION_MAJOR * 1000 + VERSION_MINOR;
inline constexpr const char* VERSION_BUILD_DATE = "Jul 27 2020";
inline constexpr U32 VERSION_CPU_MHZ = 800;

// Texts in the form of the current language: 8-bit text, or big-endian
// 16-bit units ending in a zero unit while the language is a Unicode one.
struct VERSION_INFO {
  char version[40];
  char date[40];
  char speed[20];
  char rev[20];
};

// Fills and returns the one static record (callers copy what they need).
const VERSION_INFO* VERSION_pversion_infoGetCurrentVersion();
// Run once at start-up: TRUE when "SFVR" differed and was replaced.
BOOLEAN VERSION_bDetectVersionChange();
BOOLEAN VERSION_bIsVersionChanged();
BOOLEAN VERSION_bIsUpgradingToGroupedWaypointManagement();

// Set by the text layer (U_WSTRING_bIsUnicodeLanguage): TRUE while texts
// are wide. Without one the texts are 8-bit.
void VERSION_vSetUnicodeLanguageQuery(BOOLEAN (*query)());

// Tests only: the two flags back to FALSE.
void VERSION_vResetForTests();

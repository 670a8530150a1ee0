// Setting profiles: three profiles of chart settings and three of sonar
// settings, each a list of (setting item, value) pairs, and a default
// template of each kind refreshed from the database.
//
// Switching writes to the database exactly the settings whose values differ
// between the old and the new profile; a setting changed through its menu
// is recorded in the current profile; the profiles live in persisted 'S'
// items of their own (so the NVRAM task saves them with every setting). The
// current profile numbers are "SUPC" (chart) and "SUPS" (sonar), 0 to 2.
// Every database write is made with owner priority 2.
#pragma once

#include "runtime/h_database.h"
#include "runtime/types.h"
#include "ui/u_menu_priority.h"

struct FCID_DB_PAIR {
  FOURCHARID fcid;
  DB_DATA_TYPE value;
};

inline constexpr U32 CHART_PROFILE_PAIRS = 20;
inline constexpr U32 SONAR_PROFILE_PAIRS = 37;
inline constexpr U32 PROFILE_COUNT = 3;

struct CHART_PROFILE_TYPE {
  FCID_DB_PAIR Settings[CHART_PROFILE_PAIRS];
};
struct SONAR_PROFILE_TYPE {
  FCID_DB_PAIR Settings[SONAR_PROFILE_PAIRS];
};

// A row of the menu translation tables.
struct FCID_MENU_PRIORITY_PAIR {
  FOURCHARID fcid;
  MENU_PRIORITY priority;
};

// The storage item of pair `u32Pair` of profile `u32Profile` (0 to 2, stored
// as "S1.." to "S3.."); 0 for a pair or profile out of range.
FOURCHARID H_PROFILE_fcidChartStorageItem(U32 u32Profile, U32 u32Pair);
FOURCHARID H_PROFILE_fcidSonarStorageItem(U32 u32Profile, U32 u32Pair);

// The setting item a menu priority changes (the first row with it), or 0.
FOURCHARID H_PROFILE_fcidTranslateChartMenuPriority(MENU_PRIORITY priority);
FOURCHARID H_PROFILE_fcidTranslateSonarMenuPriority(MENU_PRIORITY priority);

// Template refreshes from the database: chart pairs 2, 3, 9, 10, 11, 13, 14;
// 0, 1, 5 to 8, 12, 15 to 19; and 4; every sonar pair. An item that does not
// exist keeps its template value.
void H_PROFILE_vSetChartDefaultValue(void);
void H_PROFILE_vSetNavDefaultValue(void);
void H_PROFILE_vSetChartLayerDefaultValue(void);
void H_PROFILE_vSetSonarDefaultValue(void);

// The template into all three profiles, then each profile's stored values
// (an item never written leaves the template value); the profile numbered
// by "SUPC" / "SUPS" becomes current (0 when absent; a number outside 0 to
// 2 loads profile 0, logged). The argument is not used. TRUE.
BOOLEAN H_PROFILE_bLoadChartProfile(const void* pSrc);
BOOLEAN H_PROFILE_bLoadSonarProfile(const void* pSrc);
// Every value of every profile into its storage item. The argument is not
// used. TRUE.
BOOLEAN H_PROFILE_bSaveChartProfile(const void* pDest);
BOOLEAN H_PROFILE_bSaveSonarProfile(const void* pDest);

// Switches to profile nSelectProfile: writes each setting whose value
// differs from the current profile's; for charts then completes the chart
// layer items (T_CHART_LAYER_vSetupDatabaseItems, not forced). FALSE, with
// nothing written, while no profile is current or for a number outside 0
// to 2.
BOOLEAN H_PROFILE_bUpdateChartMenuSetting(U32 nSelectProfile);
BOOLEAN H_PROFILE_bUpdateSonarMenuSetting(U32 nSelectProfile);

// Records a menu change in the current profile: FALSE for a priority the
// table does not know, an item the profile does not hold, or while no
// profile is current.
BOOLEAN H_PROFILE_bSaveChartMenuSetting(MENU_PRIORITY priority, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bSaveSonarMenuSetting(MENU_PRIORITY priority, DB_DATA_TYPE value);

// Records a change of a setting without a menu priority ("SLAY" for charts;
// "SSMD", "SSWA", "SSSS", "SSSN", "SSSL", "SITM", "SDSS", "SDSN", "SDSL" and
// the first "SDSC" pair for sonar); other items are ignored. TRUE; FALSE
// while no profile is current.
BOOLEAN H_PROFILE_bSaveChartNonMenuSetting(FOURCHARID fcid, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bSaveSonarNonMenuSetting(FOURCHARID fcid, DB_DATA_TYPE value);

// Re-applies the current profile: writes each value that differs from the
// template's. TRUE; FALSE while no profile is current.
BOOLEAN H_PROFILE_bRestoreChartMenuSetting(void);
BOOLEAN H_PROFILE_bRestoreSonarMenuSetting(void);

// The template into all three profiles; the database and the storage items
// are not touched. TRUE.
BOOLEAN H_PROFILE_bResetChartMenuSetting(void);
BOOLEAN H_PROFILE_bResetSonarMenuSetting(void);

// Tests only: the state of a fresh process (templates at their built-in
// values, no profile current).
void H_PROFILE_vResetForTests();
// Tests only: a copy of profile u32Profile (0 to 2) or, for 3, of the
// template; the number of the current profile, or -1 while none is.
CHART_PROFILE_TYPE H_PROFILE_sChartProfile(U32 u32Profile);
SONAR_PROFILE_TYPE H_PROFILE_sSonarProfile(U32 u32Profile);
S32 H_PROFILE_s32CurrentChartProfile();
S32 H_PROFILE_s32CurrentSonarProfile();

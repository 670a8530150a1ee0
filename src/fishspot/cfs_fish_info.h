// A lake's species table and its file "fish.xml": for each species, season
// and time of day the regular conditions (which cells hold the fish) and the
// other conditions (weather or water conditions that shift the depth).
//
// The engine holds the table for the whole process and lends its scratch
// buffer for reading the file; CFishSpeciesFile works on both.
#pragma once

#include <libxml/tree.h>

#include <cstddef>

#include "runtime/types.h"

inline constexpr int CFS_MAX_SPECIES = 15;
inline constexpr int CFS_MAX_SEASONS = 20;
inline constexpr int CFS_MAX_TIMES_OF_DAY = 23;
inline constexpr int CFS_MAX_REGULAR_CONDITIONS = 8;
inline constexpr int CFS_MAX_OTHER_CONDITIONS = 16;
inline constexpr std::size_t CFS_SPECIES_NAME_MAX = 50;
inline constexpr std::size_t CFS_SEASON_NAME_MAX = 30;
inline constexpr std::size_t CFS_TIME_OF_DAY_NAME_MAX = 30;
inline constexpr std::size_t CFS_CONDITION_NAME_MAX = 40;
// The fields of one regular condition.
inline constexpr int CFS_CONDITION_FIELDS = 12;
// A larger "fish.xml" is not read (the size of the engine's scratch buffer).
inline constexpr std::size_t CFS_FISH_FILE_MAX_BYTES = 10485760;

struct FISH_INFO_SPECIES_SINGLE_SEARCH_INFO {
  S32 m_minDepth;
  S32 m_maxDepth;
  S32 m_minPlaniform;
  S32 m_maxPlaniform;
  S32 m_minProfile;
  S32 m_maxProfile;
  S32 m_minSlope;
  S32 m_maxSlope;
  S32 m_minProximityType;
  S32 m_maxProximityValue;
  S32 m_minRegion;
  S32 m_maxRegion;
};

struct FISH_INFO_SPECIES_SEARCH_INFO {
  S32 s32SearchInfo;  // regular conditions, 0 to 8
  FISH_INFO_SPECIES_SINGLE_SEARCH_INFO sSearchInfo[CFS_MAX_REGULAR_CONDITIONS];
  const char* cMsg;  // never set
};

struct FISH_INFO_SPECIES_SEARCH_INFO_OTHERS {
  char cSearchInfoName[CFS_CONDITION_NAME_MAX + 1];
  S32 s32ChangeInDepth;  // feet
  const char* cMsg;      // never set
};

struct FISH_INFO_SPECIES_CONDITION {
  FISH_INFO_SPECIES_SEARCH_INFO sFishSpeciesSearchInfo;
  S32 s32SearchInfoOthers;  // other conditions, 0 to 16
  FISH_INFO_SPECIES_SEARCH_INFO_OTHERS sOtherInfo[CFS_MAX_OTHER_CONDITIONS];
};

struct FISH_INFO_TIME_OF_DAY {
  char cFishInfoTimeofDay[CFS_TIME_OF_DAY_NAME_MAX + 1];
  FISH_INFO_SPECIES_CONDITION sSpeciesCondition;
};

struct FISH_INFO_SEASON {
  char cFishInfoSeasonName[CFS_SEASON_NAME_MAX + 1];
  S32 s32FishTimeofDay;  // 0 to 23
  FISH_INFO_TIME_OF_DAY sFishTimeofDay[CFS_MAX_TIMES_OF_DAY];
};

struct SINGLE_FISH_INFO {
  char cFishSpeciesName[CFS_SPECIES_NAME_MAX + 1];
  S32 s32FishSeason;  // 0 to 20
  FISH_INFO_SEASON sFishSeason[CFS_MAX_SEASONS];
};

struct CFS_FISH_SEARCH_INFO {
  S32 s32MaxFishInfo;  // 0 to 15
  SINGLE_FISH_INFO sFishInfo[CFS_MAX_SPECIES];
};

// The element and attribute names of "fish.xml" (compared exactly).
extern const char* const FISH_ELEMENT;                       // "fish"
extern const char* const SPECIES_ELEMENT;                    // "species"
extern const char* const SEASON_ELEMENT;                     // "season"
extern const char* const TIME_OF_DAY_ELEMENT;                // "time_of_day"
extern const char* const CONDITION_ELEMENT;                  // "condition"
extern const char* const STR_ELEMENT;                        // "str"
extern const char* const FISH_SPECIES_ATTR_NAME_STRING;      // "name"
extern const char* const FISH_SEASON_ATTR_NAME_STRING;       // "name"
extern const char* const FISH_TIME_OF_DAY_ATTR_NAME_STRING;  // "name"
extern const char* const FISH_CONDITION_ATTR_NAME_STRING;    // "name"
extern const char* const FISH_STR_ATTR_NAME_STRING;          // "name"
extern const char* const SEARCH_CONDITION_NONE_ELEMENT;      // "none": the regular conditions
extern const char* const SEARCH_CONDITION_MESSAGE;           // "message": ignored
extern const char* const SEARCH_CONDITION_CHANGEINDEPTH;     // "changeInDepth"

// The placeholder species "Walleye1" to "Walleye15": entries that are not real.
extern const char ccaWalleye1[], ccaWalleye2[], ccaWalleye3[], ccaWalleye4[], ccaWalleye5[], ccaWalleye6[],
    ccaWalleye7[], ccaWalleye8[], ccaWalleye9[], ccaWalleye10[], ccaWalleye11[], ccaWalleye12[], ccaWalleye13[],
    ccaWalleye14[], ccaWalleye15[];

class CFishSpeciesFile {
 public:
  // Reads into `table`, using `pu8Scratch` (at least CFS_FISH_FILE_MAX_BYTES
  // bytes for a file of that size) to hold the file.
  CFishSpeciesFile(CFS_FISH_SEARCH_INFO& table, U8* pu8Scratch, std::size_t scratchBytes);

  // Clears the whole table and reads the file at the unit path. Always TRUE:
  // a missing, oversized or malformed file leaves the table empty.
  BOOLEAN bParseXmlFile(char* pGpxFilename);
  // Reads the file at the unit path into the table.
  void vParseFishSearchInfo(char* docname);
  // The same on the file's bytes (the pure entry): a document of another
  // root, or one libxml2 refuses, adds nothing.
  void vParseFishSearchInfoMemory(const char* pcBytes, std::size_t len);

  // One level each: a species' seasons, a season's times of day, the regular
  // conditions and one other condition of a condition element.
  void vParseSpecies(xmlDocPtr doc, xmlNodePtr cur);
  void vParseTimeofDay(xmlDocPtr doc, xmlNodePtr cur);
  void vParseSearchCondition(xmlDocPtr doc, xmlNodePtr cur);
  void vParseSearchAdjustCondition(xmlDocPtr doc, xmlNodePtr cur, const char* conditionName);
  // The condition elements of a time of day.
  void vParseCondition(xmlDocPtr doc, xmlNodePtr cur);

  CFS_FISH_SEARCH_INFO* pGetSearchCondition() { return &m_sFishSearchInfo; }
  // TRUE for a placeholder name, ignoring case.
  static bool bCheckInvalidSpecies(const char* pFish);

  // Append to the last species, season or time of day within the limits;
  // the message arguments are ignored.
  void vAddSpeciesName(const char* name);
  void vAddSeasonName(const char* name);
  void vAddTimeofDayName(const char* name);
  void vAddRegularCondition(FISH_INFO_SPECIES_SINGLE_SEARCH_INFO condition);
  void vAddOtherConditionMsg(const char* conditionName, int s32ChangeinDepth, const char* msg);
  void vAddRegularConditionMsg(const char* msg);

  // The table as log lines.
  void vPrintSearchInfo();

 private:
  FISH_INFO_TIME_OF_DAY* last_time_of_day();

  CFS_FISH_SEARCH_INFO& m_sFishSearchInfo;
  U8* CfsResult;
  std::size_t m_scratchBytes;
};

/*
 * Chart and sonar settings are each held in memory as a set of profiles beside a template of
 * default values. The default-value calls copy live database items into the template; a load fills
 * the profiles from the template and then from their storage items; a save writes them back. In
 * between, setting changes are recorded into the current profile, and a switch writes the values
 * that differ to the live items. Both kinds share the same function templates and one mutex. Load
 * comes first: switching, recording and reapplying fail while there is no current profile.
 */
#include "unit/h_profile.h"

#include <cstring>
#include <iterator>
#include <mutex>

#include "runtime/l_utils.h"
#include "unit/unit_hooks.h"

namespace {

// The position in this list is the pair's identity: it fixes the storage item (position + 1) and
// is the index used by chart_template and the default-value calls. Reordering would attach stored
// values to other settings.
constexpr FOURCHARID kChartItems[CHART_PROFILE_PAIRS] = {
    FOURCC("SNWD"), FOURCC("SNCM"), FOURCC("SCLG"), FOURCC("SCSS"), FOURCC("SCTC"), FOURCC("SNUP"), FOURCC("SAZM"),
    FOURCC("SARS"), FOURCC("SLAY"), FOURCC("SCOR"), FOURCC("SUHD"), FOURCC("SDTM"), FOURCC("SCCP"), FOURCC("SCSN"),
    FOURCC("SCDL"), FOURCC("SCMB"), FOURCC("SVOS"), FOURCC("SNGA"), FOURCC("SCSD"), FOURCC("SNOS"),
};

// SDSC holds two pairs: the menu and the non-menu changes record into the first.
constexpr FOURCHARID kSonarItems[SONAR_PROFILE_PAIRS] = {
    FOURCC("STVG"), FOURCC("SSIN"), FOURCC("SSBL"), FOURCC("SSNF"), FOURCC("SSMD"), FOURCC("SSWA"), FOURCC("SRPS"),
    FOURCC("SSFI"), FOURCC("SSFS"), FOURCC("SUDP"), FOURCC("SSSP"), FOURCC("SSS2"), FOURCC("SSQL"), FOURCC("SSBV"),
    FOURCC("SSZW"), FOURCC("SSDL"), FOURCC("SSCL"), FOURCC("SSPL"), FOURCC("SSWV"), FOURCC("SSSS"), FOURCC("SSSN"),
    FOURCC("SSSL"), FOURCC("SITM"), FOURCC("SSSC"), FOURCC("SDSS"), FOURCC("SDSN"), FOURCC("SDSL"), FOURCC("SDSC"),
    FOURCC("SDSC"), FOURCC("SSS8"), FOURCC("SSS4"), FOURCC("SSRW"), FOURCC("SSSR"), FOURCC("SSLD"), FOURCC("SDPO"),
    FOURCC("SSUD"), FOURCC("SSBR"),
};

// The two digits of each sonar pair's storage item: 21 to 24, 58, 59, 25 to
// 45, 47, 49, 50 to 57 (46 and 48 are not used).
constexpr U8 kSonarStorage[SONAR_PROFILE_PAIRS] = {
    21, 22, 23, 24, 58, 59, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
    38, 39, 40, 41, 42, 43, 44, 45, 47, 49, 50, 51, 52, 53, 54, 55, 56, 57,
};

// Searched from the top, and the first row with the priority wins. One item may appear under
// several priorities, as SSSS does for its two sensitivity menus.
constexpr FCID_MENU_PRIORITY_PAIR kSonarMenu[] = {
    {FOURCC("STVG"), MENU_SONAR_TVG_SELECT},
    {FOURCC("SSBL"), MENU_SONAR_BOTTOM_LOCK_ZOOM},
    {FOURCC("SSNF"), MENU_NOISE_FILTER},
    {FOURCC("SRPS"), MENU_PING_RATE},
    {FOURCC("SSFI"), MENU_FISH_ID},
    {FOURCC("SSFS"), MENU_FISH_ID_SENSITIVITY},
    {FOURCC("SUDP"), MENU_UNITS_DEPTH},
    {FOURCC("SSSP"), MENU_SONAR_SPEED},
    {FOURCC("SSS2"), MENU_SENSITIVITY},
    {FOURCC("SSQL"), MENU_QUAD_LAYOUT},
    {FOURCC("SSBV"), MENU_BOTTOM_VIEW_XPRESS},
    {FOURCC("SSZW"), MENU_ZOOM_WIDTH_WINDOW},
    {FOURCC("SSDL"), MENU_DEPTH_LINES},
    {FOURCC("SSCL"), MENU_SURFACE_CLUTTER},
    {FOURCC("SSPL"), MENU_SONAR_COLORS},
    {FOURCC("SSSS"), MENU_SIDESCAN_SENSITIVITY},
    {FOURCC("SSSS"), MENU_SIDESCAN_SENSITIVITY_CHART_PLUS_SI_VIEW},
    {FOURCC("SSSC"), MENU_SIDE_VIEW_SONAR_COLORS},
    // Never reached: the row above has the same priority.
    {FOURCC("SDSC"), MENU_SIDE_VIEW_SONAR_COLORS},
    {FOURCC("SDSC"), MENU_SIDE_VIEW_SONAR_COLORS},
    {FOURCC("SSS8"), MENU_83KHZ_SENSITIVITY},
    {FOURCC("SSS4"), MENU_455KHZ_QB_SENSITIVITY},
    {FOURCC("SSRW"), MENU_RTS_WINDOW},
    {FOURCC("SSSR"), MENU_SIDEBEAM_RANGE},
    {FOURCC("SSLD"), MENU_LOWER_DEPTH},
    {FOURCC("SDPO"), MENU_DEPTH_OFFSET},
    {FOURCC("SSUD"), MENU_UPPER_DEPTH},
    {FOURCC("SSBR"), MENU_SONAR_ZOOM},
    {FOURCC("SSMD"), MENU_MAX_DEPTH_TO_PING},
    {FOURCC("SSWA"), MENU_WATER_TYPE},
};

// SLAY has no row because it is not recorded by menu priority; H_PROFILE_bSaveChartNonMenuSetting
// takes it by item instead.
constexpr FCID_MENU_PRIORITY_PAIR kChartMenu[] = {
    {FOURCC("SNWD"), MENU_WAYPOINT_DECLUTTERING},
    {FOURCC("SNCM"), MENU_CONT_NAV_MODE},
    {FOURCC("SCLG"), MENU_LAT_LON_GRID},
    {FOURCC("SCSS"), MENU_SPOT_SOUNDINGS},
    {FOURCC("SCOR"), MENU_CHART_ORIENTATION},
    {FOURCC("SUHD"), MENU_NORTH_REFERENCE},
    {FOURCC("SDTM"), MENU_MAP_DATUM},
    {FOURCC("SCCP"), MENU_COURSE_PROJECTION_LINE},
    {FOURCC("SCSN"), MENU_NAVAIDS_ON_BIRDS_EYE_VIEW},
    {FOURCC("SCDL"), MENU_CHART_DETAIL_LEVEL},
    {FOURCC("SCMB"), MENU_MAP_BORDERS},
    {FOURCC("SNGA"), MENU_GRID_ROTATION},
    {FOURCC("SCSD"), MENU_SHADED_DEPTH},
    {FOURCC("SNUP"), MENU_NORTH_UP_INDICATOR},
    {FOURCC("SAZM"), MENU_AUTO_ZOOM},
    {FOURCC("SARS"), MENU_AUTO_RANGE},
    {FOURCC("SVOS"), MENU_VESSEL_OFFSET},
    {FOURCC("SNOS"), MENU_OFFSET_SPEED},
};

// Items that H_PROFILE_bSaveSonarNonMenuSetting records. SSMD, SSWA and SSSS can also be recorded
// through their menu priorities.
constexpr FOURCHARID kSonarNonMenu[] = {
    FOURCC("SSMD"), FOURCC("SSWA"), FOURCC("SSSS"), FOURCC("SSSN"), FOURCC("SSSL"),
    FOURCC("SITM"), FOURCC("SDSS"), FOURCC("SDSN"), FOURCC("SDSL"), FOURCC("SDSC"),
};

// One kind of profile: its template, its three profiles and its current one.
template <class PROFILE, U32 PAIRS>
struct Kind {
  // The starting value for each profile, and what reapply compares against.
  PROFILE sDefault;
  PROFILE asProfiles[PROFILE_COUNT];
  // Null until a load, then points into asProfiles, so a Kind must not be copied: the copy's
  // pointer would still lead to the original's profiles.
  PROFILE* pCurrent = nullptr;
  // Set during a switch; equal to pCurrent once the switch is done.
  PROFILE* pNext = nullptr;
};

// Guards the templates, the profiles and the current and next pointers.
std::mutex s_lock;
Kind<CHART_PROFILE_TYPE, CHART_PROFILE_PAIRS> s_chart;
Kind<SONAR_PROFILE_TYPE, SONAR_PROFILE_PAIRS> s_sonar;

// The built-in templates: every value 0 but "SLAY" (all layers) and "SNOS" 2.
CHART_PROFILE_TYPE chart_template() {
  CHART_PROFILE_TYPE t{};
  for (U32 k = 0; k < CHART_PROFILE_PAIRS; ++k) {
    t.Settings[k].fcid = kChartItems[k];
    t.Settings[k].value = DB_U32(0);
  }
  // Indexes into kChartItems: 8 is SLAY, 19 is SNOS. As raw data, -1 has all 32 bits set.
  t.Settings[8].value = DB_S32(-1);
  t.Settings[19].value = DB_U32(2);
  return t;
}

SONAR_PROFILE_TYPE sonar_template() {
  SONAR_PROFILE_TYPE t{};
  for (U32 k = 0; k < SONAR_PROFILE_PAIRS; ++k) {
    t.Settings[k].fcid = kSonarItems[k];
    t.Settings[k].value = DB_U32(0);
  }
  return t;
}

// Builds 'S', the profile digit counted from 1, and two decimal digits: profile 2 with number 58
// gives "S358". Chart pairs use numbers 1 to 20 and sonar pairs start at 21, so the two kinds
// share the name space without overlapping.
FOURCHARID storage_item(U32 profile, U32 number) {
  return MAKE_FOURCHARID('S', static_cast<char>('1' + profile), static_cast<char>('0' + number / 10),
                         static_cast<char>('0' + number % 10));
}

// Only the 32 bits a setting item stores count.
bool same(const DB_DATA_TYPE& a, const DB_DATA_TYPE& b) { return a.RawData == b.RawData; }

// When the fetch fails the pair keeps the value it had. Load and the default-value calls rely on
// this to leave earlier defaults in place for absent items.
void fetch_into(FCID_DB_PAIR& pair, FOURCHARID item) {
  DB_DATA_TYPE v{};
  if (H_DATABASE_bFetch(item, &v, nullptr, nullptr)) pair.value = DB_U32(v.RawData);
}

// Sends the raw bits as a U32 whatever the setting's own type, so a signed -1 goes out as
// 0xFFFFFFFF.
void write(const FCID_DB_PAIR& pair) { H_DATABASE_bUpdateValue(pair.fcid, DB_U32(pair.value.RawData), P_NORMAL); }

template <class K>
void reset_profiles(K& kind) {
  // Copies the item codes along with the values. pCurrent is untouched, so the current profile
  // keeps its number but now holds the template's values.
  for (auto& p : kind.asProfiles) p = kind.sDefault;
}

// The current profile number from its item: 0 when absent, and 0 (logged)
// when out of range.
U32 current_number(FOURCHARID item) {
  U32 n = 0;
  if (!H_DATABASE_bFetchU32(item, &n, nullptr, nullptr)) return 0;
  if (n < PROFILE_COUNT) return n;
  char name[5] = {};
  // The fifth byte of name stays 0 and ends the text for the log.
  std::memcpy(name, &item, 4);
  log_me("profile: %s = %u is no profile; profile 0 loaded", name, n);
  return 0;
}

// Fills every profile, then selects the current one by number. The live setting items are not
// written here; that is left to switch_to and reapply.
template <class K, U32 PAIRS>
void load(K& kind, FOURCHARID (*storage)(U32, U32), FOURCHARID current_item) {
  // Must come before the fetches: a storage item that does not exist then leaves the template's
  // value, not one from an earlier load. For the same reason the template should be up to date
  // before loading.
  reset_profiles(kind);
  for (U32 p = 0; p < PROFILE_COUNT; ++p) {
    for (U32 k = 0; k < PAIRS; ++k) fetch_into(kind.asProfiles[p].Settings[k], storage(p, k));
  }
  kind.pCurrent = &kind.asProfiles[current_number(current_item)];
}

// Writes every profile, not just the current one. It does not ask for a current profile, so a save
// before any load would put template values over the stored ones.
template <class K, U32 PAIRS>
void save(const K& kind, FOURCHARID (*storage)(U32, U32)) {
  for (U32 p = 0; p < PROFILE_COUNT; ++p) {
    for (U32 k = 0; k < PAIRS; ++k) {
      H_DATABASE_bUpdateValue(storage(p, k), DB_U32(kind.asProfiles[p].Settings[k].value.RawData), P_NORMAL);
    }
  }
}

// Compares the new profile with the old one, not with the live items. If profile 0 has SCLG 1 and
// profile 1 has SCLG 0, switching from 0 to 1 writes 0; equal pairs cause no update. Choosing the
// current profile again writes nothing and still succeeds. The item that holds the profile number
// is not updated here.
template <class K, U32 PAIRS>
bool switch_to(K& kind, U32 number) {
  if (kind.pCurrent == nullptr) return false;
  if (number >= PROFILE_COUNT) {
    log_me("profile: no profile %u", number);
    return false;
  }
  kind.pNext = &kind.asProfiles[number];
  for (U32 k = 0; k < PAIRS; ++k) {
    if (!same(kind.pNext->Settings[k].value, kind.pCurrent->Settings[k].value)) write(kind.pNext->Settings[k]);
  }
  // Moved after the loop, because the comparison needs the old profile.
  kind.pCurrent = kind.pNext;
  return true;
}

// Changes the profile in memory; a save is needed to keep it. The search stops at the first pair
// with the item, and item 0, which translate returns for an unknown priority, is refused.
template <class K, U32 PAIRS>
bool record(K& kind, FOURCHARID item, DB_DATA_TYPE value) {
  if (kind.pCurrent == nullptr || item == 0) return false;
  for (U32 k = 0; k < PAIRS; ++k) {
    if (kind.pCurrent->Settings[k].fcid == item) {
      kind.pCurrent->Settings[k].value = DB_U32(value.RawData);
      return true;
    }
  }
  return false;
}

// Writes the current profile's values that differ from the template. With a template value of 2
// for SNOS, a profile value of 5 is written and a 2 is skipped. The live items match the whole
// profile afterwards only if they held the template's values before.
template <class K, U32 PAIRS>
bool reapply(K& kind) {
  if (kind.pCurrent == nullptr) return false;
  for (U32 k = 0; k < PAIRS; ++k) {
    if (!same(kind.pCurrent->Settings[k].value, kind.sDefault.Settings[k].value)) write(kind.pCurrent->Settings[k]);
  }
  return true;
}

FOURCHARID translate(const FCID_MENU_PRIORITY_PAIR* table, size_t rows, MENU_PRIORITY priority) {
  for (size_t i = 0; i < rows; ++i) {
    if (table[i].priority == priority) return table[i].fcid;
  }
  return 0;
}

// Takes the live values of the given pairs as the new defaults. Existing profiles do not change
// until the next reset or load. The indexes are not checked and must be below CHART_PROFILE_PAIRS.
void refresh_chart_template(std::initializer_list<U32> pairs) {
  std::lock_guard<std::mutex> lock(s_lock);
  for (U32 k : pairs) fetch_into(s_chart.sDefault.Settings[k], kChartItems[k]);
}

// The templates and profiles of a fresh process (defined after the kinds,
// so constructed after them).
struct Init {
  Init() {
    s_chart.sDefault = chart_template();
    s_sonar.sDefault = sonar_template();
    // Has to follow the template assignments, since it copies them.
    reset_profiles(s_chart);
    reset_profiles(s_sonar);
  }
} s_init;

}  // namespace

// Pair 0 of profile 0 is "S101" and pair 19 of profile 2 is "S320". An index out of range gives 0.
FOURCHARID H_PROFILE_fcidChartStorageItem(U32 u32Profile, U32 u32Pair) {
  if (u32Profile >= PROFILE_COUNT || u32Pair >= CHART_PROFILE_PAIRS) return 0;
  return storage_item(u32Profile, u32Pair + 1);
}

// The number comes from a table because it does not follow the pair order: pair 4 (SSMD) maps to
// 58, so in profile 0 it is "S158". The two SDSC pairs, 27 and 28, have separate numbers, 47 and
// 49.
FOURCHARID H_PROFILE_fcidSonarStorageItem(U32 u32Profile, U32 u32Pair) {
  if (u32Profile >= PROFILE_COUNT || u32Pair >= SONAR_PROFILE_PAIRS) return 0;
  return storage_item(u32Profile, kSonarStorage[u32Pair]);
}

FOURCHARID H_PROFILE_fcidTranslateChartMenuPriority(MENU_PRIORITY priority) {
  return translate(kChartMenu, std::size(kChartMenu), priority);
}

FOURCHARID H_PROFILE_fcidTranslateSonarMenuPriority(MENU_PRIORITY priority) {
  return translate(kSonarMenu, std::size(kSonarMenu), priority);
}

// This call and the next two divide the twenty chart pairs between them, each index in exactly one
// list. A pair added to kChartItems must join one of them to have its default refreshed.
void H_PROFILE_vSetChartDefaultValue(void) { refresh_chart_template({2, 3, 9, 10, 11, 13, 14}); }
// Pair 8, SLAY, is refreshed here; the chart-layer call below refreshes pair 4, SCTC.
void H_PROFILE_vSetNavDefaultValue(void) { refresh_chart_template({0, 1, 5, 6, 7, 8, 12, 15, 16, 17, 18, 19}); }
void H_PROFILE_vSetChartLayerDefaultValue(void) { refresh_chart_template({4}); }

// Both SDSC pairs read the same live item and so get the same default.
void H_PROFILE_vSetSonarDefaultValue(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  for (U32 k = 0; k < SONAR_PROFILE_PAIRS; ++k) fetch_into(s_sonar.sDefault.Settings[k], kSonarItems[k]);
}

// Takes the current profile number from SUPC; the sonar counterpart uses SUPS. The argument is
// ignored.
BOOLEAN H_PROFILE_bLoadChartProfile(const void*) {
  std::lock_guard<std::mutex> lock(s_lock);
  load<decltype(s_chart), CHART_PROFILE_PAIRS>(s_chart, H_PROFILE_fcidChartStorageItem, FOURCC("SUPC"));
  return TRUE;
}

BOOLEAN H_PROFILE_bLoadSonarProfile(const void*) {
  std::lock_guard<std::mutex> lock(s_lock);
  load<decltype(s_sonar), SONAR_PROFILE_PAIRS>(s_sonar, H_PROFILE_fcidSonarStorageItem, FOURCC("SUPS"));
  return TRUE;
}

BOOLEAN H_PROFILE_bSaveChartProfile(const void*) {
  std::lock_guard<std::mutex> lock(s_lock);
  save<decltype(s_chart), CHART_PROFILE_PAIRS>(s_chart, H_PROFILE_fcidChartStorageItem);
  return TRUE;
}

BOOLEAN H_PROFILE_bSaveSonarProfile(const void*) {
  std::lock_guard<std::mutex> lock(s_lock);
  save<decltype(s_sonar), SONAR_PROFILE_PAIRS>(s_sonar, H_PROFILE_fcidSonarStorageItem);
  return TRUE;
}

// The inner block releases the lock before the hook runs. A refused switch returns before the
// hook, while choosing the profile already in force still runs it.
BOOLEAN H_PROFILE_bUpdateChartMenuSetting(U32 nSelectProfile) {
  {
    std::lock_guard<std::mutex> lock(s_lock);
    if (!switch_to<decltype(s_chart), CHART_PROFILE_PAIRS>(s_chart, nSelectProfile)) return FALSE;
  }
  // Outside the lock: the chart task's set-up writes items of its own.
  UNIT_hooks().T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  return TRUE;
}

// The database updates happen with s_lock held, and that mutex is not recursive: code run by an
// update on this thread must not call back into a function here that locks it.
BOOLEAN H_PROFILE_bUpdateSonarMenuSetting(U32 nSelectProfile) {
  std::lock_guard<std::mutex> lock(s_lock);
  return switch_to<decltype(s_sonar), SONAR_PROFILE_PAIRS>(s_sonar, nSelectProfile) ? TRUE : FALSE;
}

BOOLEAN H_PROFILE_bSaveChartMenuSetting(MENU_PRIORITY priority, DB_DATA_TYPE value) {
  std::lock_guard<std::mutex> lock(s_lock);
  // Fine under the lock, because the translation reads a constant table and takes no lock itself.
  const FOURCHARID item = H_PROFILE_fcidTranslateChartMenuPriority(priority);
  return record<decltype(s_chart), CHART_PROFILE_PAIRS>(s_chart, item, value) ? TRUE : FALSE;
}

BOOLEAN H_PROFILE_bSaveSonarMenuSetting(MENU_PRIORITY priority, DB_DATA_TYPE value) {
  std::lock_guard<std::mutex> lock(s_lock);
  const FOURCHARID item = H_PROFILE_fcidTranslateSonarMenuPriority(priority);
  return record<decltype(s_sonar), SONAR_PROFILE_PAIRS>(s_sonar, item, value) ? TRUE : FALSE;
}

// TRUE means that a current profile exists, not that the value was recorded: an item other than
// SLAY is ignored and still gives TRUE.
BOOLEAN H_PROFILE_bSaveChartNonMenuSetting(FOURCHARID fcid, DB_DATA_TYPE value) {
  std::lock_guard<std::mutex> lock(s_lock);
  if (s_chart.pCurrent == nullptr) return FALSE;
  if (fcid == FOURCC("SLAY")) record<decltype(s_chart), CHART_PROFILE_PAIRS>(s_chart, fcid, value);
  return TRUE;
}

// As for the chart, an item missing from kSonarNonMenu is ignored with TRUE, and FALSE means no
// profile is loaded.
BOOLEAN H_PROFILE_bSaveSonarNonMenuSetting(FOURCHARID fcid, DB_DATA_TYPE value) {
  std::lock_guard<std::mutex> lock(s_lock);
  if (s_sonar.pCurrent == nullptr) return FALSE;
  for (FOURCHARID item : kSonarNonMenu) {
    if (item == fcid) record<decltype(s_sonar), SONAR_PROFILE_PAIRS>(s_sonar, fcid, value);
  }
  return TRUE;
}

BOOLEAN H_PROFILE_bRestoreChartMenuSetting(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  return reapply<decltype(s_chart), CHART_PROFILE_PAIRS>(s_chart) ? TRUE : FALSE;
}

BOOLEAN H_PROFILE_bRestoreSonarMenuSetting(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  return reapply<decltype(s_sonar), SONAR_PROFILE_PAIRS>(s_sonar) ? TRUE : FALSE;
}

// Works in memory: neither the live items nor the storage items change until a reapply, switch or
// save follows. The current profile stays selected.
BOOLEAN H_PROFILE_bResetChartMenuSetting(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  reset_profiles(s_chart);
  return TRUE;
}

BOOLEAN H_PROFILE_bResetSonarMenuSetting(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  reset_profiles(s_sonar);
  return TRUE;
}

// Goes further than the resets above: the templates return to their built-in values and no profile
// is current, so a test must load before it switches or records.
void H_PROFILE_vResetForTests() {
  std::lock_guard<std::mutex> lock(s_lock);
  s_chart.sDefault = chart_template();
  s_sonar.sDefault = sonar_template();
  reset_profiles(s_chart);
  reset_profiles(s_sonar);
  s_chart.pCurrent = s_chart.pNext = nullptr;
  s_sonar.pCurrent = s_sonar.pNext = nullptr;
}

// Returns a copy made under the lock, so later changes do not reach the caller. A number out of
// range returns the template, which is how the defaults can be read.
CHART_PROFILE_TYPE H_PROFILE_sChartProfile(U32 u32Profile) {
  std::lock_guard<std::mutex> lock(s_lock);
  return u32Profile < PROFILE_COUNT ? s_chart.asProfiles[u32Profile] : s_chart.sDefault;
}

SONAR_PROFILE_TYPE H_PROFILE_sSonarProfile(U32 u32Profile) {
  std::lock_guard<std::mutex> lock(s_lock);
  return u32Profile < PROFILE_COUNT ? s_sonar.asProfiles[u32Profile] : s_sonar.sDefault;
}

// The distance from the start of the array is the profile number, so a pointer to asProfiles[2]
// gives 2; -1 means nothing has been loaded.
S32 H_PROFILE_s32CurrentChartProfile() {
  std::lock_guard<std::mutex> lock(s_lock);
  return s_chart.pCurrent == nullptr ? -1 : static_cast<S32>(s_chart.pCurrent - s_chart.asProfiles);
}

S32 H_PROFILE_s32CurrentSonarProfile() {
  std::lock_guard<std::mutex> lock(s_lock);
  return s_sonar.pCurrent == nullptr ? -1 : static_cast<S32>(s_sonar.pCurrent - s_sonar.asProfiles);
}

/*
 * Reads the species file with libxml2 and fills a fixed-size table of species, seasons, times of
 * day and conditions. The parse methods walk the tree one level at a time, and at each level the
 * entry is appended first and its children then write into the last entry, so the counters in the
 * table act as the cursor. A species or season that turns out empty is taken back by lowering its
 * counter. Elements that are unknown, badly named or beyond a limit are skipped without stopping
 * the read. The table and the file buffer belong to the caller and must outlive the object.
 */
#include "fishspot/cfs_fish_info.h"

#include <libxml/parser.h>
#include <strings.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "runtime/l_utils.h"
#include "runtime/path_map.h"

const char* const FISH_ELEMENT = "fish";
const char* const SPECIES_ELEMENT = "species";
const char* const SEASON_ELEMENT = "season";
const char* const TIME_OF_DAY_ELEMENT = "time_of_day";
const char* const CONDITION_ELEMENT = "condition";
const char* const STR_ELEMENT = "str";
const char* const FISH_SPECIES_ATTR_NAME_STRING = "name";
const char* const FISH_SEASON_ATTR_NAME_STRING = "name";
const char* const FISH_TIME_OF_DAY_ATTR_NAME_STRING = "name";
const char* const FISH_CONDITION_ATTR_NAME_STRING = "name";
const char* const FISH_STR_ATTR_NAME_STRING = "name";
const char* const SEARCH_CONDITION_NONE_ELEMENT = "none";
const char* const SEARCH_CONDITION_MESSAGE = "message";
const char* const SEARCH_CONDITION_CHANGEINDEPTH = "changeInDepth";

const char ccaWalleye1[] = "Walleye1";
const char ccaWalleye2[] = "Walleye2";
const char ccaWalleye3[] = "Walleye3";
const char ccaWalleye4[] = "Walleye4";
const char ccaWalleye5[] = "Walleye5";
const char ccaWalleye6[] = "Walleye6";
const char ccaWalleye7[] = "Walleye7";
const char ccaWalleye8[] = "Walleye8";
const char ccaWalleye9[] = "Walleye9";
const char ccaWalleye10[] = "Walleye10";
const char ccaWalleye11[] = "Walleye11";
const char ccaWalleye12[] = "Walleye12";
const char ccaWalleye13[] = "Walleye13";
const char ccaWalleye14[] = "Walleye14";
const char ccaWalleye15[] = "Walleye15";

namespace {

// Must list every placeholder, as bCheckInvalidSpecies looks nowhere else.
constexpr std::array<const char*, 15> kPlaceholders = {
    ccaWalleye1,  ccaWalleye2,  ccaWalleye3,  ccaWalleye4,  ccaWalleye5,  ccaWalleye6,  ccaWalleye7, ccaWalleye8,
    ccaWalleye9,  ccaWalleye10, ccaWalleye11, ccaWalleye12, ccaWalleye13, ccaWalleye14, ccaWalleye15};

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

bool is_element(xmlNodePtr cur, const char* name) {
  // The type is tested first because the sibling list also holds text nodes, such as the white
  // space between elements, and comments.
  return cur->type == XML_ELEMENT_NODE && xmlStrcmp(cur->name, X(name)) == 0;
}

// An attribute or text content of libxml2's, freed when it goes.
class XmlText {
 public:
  // Takes ownership of the text. Null is allowed and stands for an absent attribute or an element
  // without content.
  explicit XmlText(xmlChar* text) : text_(text) {}
  ~XmlText() { xmlFree(text_); }
  // A copy would free the same text twice. name_of and text_of can still return by value, since
  // the object is built directly in the caller's variable.
  XmlText(const XmlText&) = delete;
  XmlText& operator=(const XmlText&) = delete;
  bool present() const { return text_ != nullptr; }
  // Gives an empty string for null, so size() and the sscanf calls need no null test of their own;
  // present() tells absent from empty.
  const char* c_str() const { return text_ == nullptr ? "" : reinterpret_cast<const char*>(text_); }
  std::size_t size() const { return std::strlen(c_str()); }

 private:
  xmlChar* text_;
};

XmlText name_of(xmlNodePtr cur, const char* attribute) { return XmlText(xmlGetProp(cur, X(attribute))); }
// The last argument 1 makes libxml2 put the content of entity references into the text instead of
// leaving them out. An element without children gives null.
XmlText text_of(xmlDocPtr doc, xmlNodePtr cur) { return XmlText(xmlNodeListGetString(doc, cur->xmlChildrenNode, 1)); }

// Counts bytes, not characters: a letter that takes two bytes in UTF-8 uses two of the 50 a
// species name may have. An empty name is refused.
bool name_fits(const XmlText& name, std::size_t max) { return name.size() >= 1 && name.size() <= max; }

// Copies a text that fits (checked by the caller) with its terminating zero.
template <std::size_t N>
void copy_name(char (&field)[N], const char* name) {
  // N - 1 leaves room for the zero: the species field has 51 bytes and takes up to 50.
  const std::size_t n = strnlen(name, N - 1);
  std::memcpy(field, name, n);
  field[n] = '\0';
}

bool declares_entities(xmlDocPtr doc) {
  // General and parameter entities sit in separate tables, and either subset may hold them, so all
  // four are looked at. Built-in references such as &amp; are not declared there and stay usable.
  for (xmlDtdPtr dtd : {doc->intSubset, doc->extSubset}) {
    if (dtd != nullptr && (dtd->entities != nullptr || dtd->pentities != nullptr)) return true;
  }
  return false;
}

void start_parser() {
  // Parser initialisation must not run twice at the same time; call_once makes a second thread
  // wait until the first has finished it.
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace

CFishSpeciesFile::CFishSpeciesFile(CFS_FISH_SEARCH_INFO& table, U8* pu8Scratch, std::size_t scratchBytes)
    : m_sFishSearchInfo(table), CfsResult(pu8Scratch), m_scratchBytes(scratchBytes) {}

BOOLEAN CFishSpeciesFile::bParseXmlFile(char* pGpxFilename) {
  // Cleared before the file is opened, so that each early return below leaves an empty table and
  // not the species of the previous lake.
  std::memset(&m_sFishSearchInfo, 0, sizeof m_sFishSearchInfo);
  vParseFishSearchInfo(pGpxFilename);
  return TRUE;
}

// Does not clear the table: called on its own, it appends to the species already there. The whole
// file is held in the scratch buffer until the parse is over, so the buffer must not be used for
// anything else meanwhile.
void CFishSpeciesFile::vParseFishSearchInfo(char* docname) {
  if (docname == nullptr || CfsResult == nullptr) return;
  std::FILE* f = std::fopen(path_map::map(docname).c_str(), "rb");
  if (f == nullptr) return;
  // The smaller of the buffer and the file limit, so a short scratch buffer lowers the size that
  // is accepted.
  const std::size_t limit = m_scratchBytes < CFS_FISH_FILE_MAX_BYTES ? m_scratchBytes : CFS_FISH_FILE_MAX_BYTES;
  // One byte more than the limit tells a file that does not fit.
  std::size_t n = 0;
  bool tooLarge = false;
  // fread may deliver less than asked, so it is repeated until it returns nothing or the limit is
  // reached.
  while (n < limit) {
    const std::size_t got = std::fread(CfsResult + n, 1, limit - n, f);
    if (got == 0) break;
    n += got;
  }
  // Needed only when the buffer is full. With the full 10485760 bytes, a file of exactly that size
  // meets the end here and is parsed, while one of 10485761 bytes yields another byte and is
  // refused.
  if (n == limit && std::fgetc(f) != EOF) tooLarge = true;
  std::fclose(f);
  if (tooLarge) return;
  vParseFishSearchInfoMemory(reinterpret_cast<const char*>(CfsResult), n);
}

void CFishSpeciesFile::vParseFishSearchInfoMemory(const char* pcBytes, std::size_t len) {
  // The upper limit also keeps the later cast of len to int within range.
  if (pcBytes == nullptr || len == 0 || len > CFS_FISH_FILE_MAX_BYTES) return;
  start_parser();
  // libxml2 refuses a document in memory past 10,000,000 bytes unless told
  // that it may be huge: the file is read up to the full buffer. Nothing is
  // fetched from the network, and the parser's messages stay out of the log.
  xmlDocPtr doc = xmlReadMemory(pcBytes, static_cast<int>(len), nullptr, nullptr,
                                XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  // A species file declares no entities: one that does is refused, so that no
  // text or name read below can expand into more than the file holds.
  if (declares_entities(doc) || root == nullptr || xmlStrcmp(root->name, X(FISH_ELEMENT)) != 0) {
    xmlFreeDoc(doc);
    return;
  }
  for (xmlNodePtr cur = root->xmlChildrenNode; cur != nullptr; cur = cur->next) {
    if (!is_element(cur, SPECIES_ELEMENT)) continue;
    const XmlText name = name_of(cur, FISH_SPECIES_ATTR_NAME_STRING);
    // Once 15 species are held, the remaining ones are skipped. These tests repeat the conditions
    // of vAddSpeciesName, so the append below cannot be refused and the last entry is the new one.
    if (!name.present() || !name_fits(name, CFS_SPECIES_NAME_MAX) || m_sFishSearchInfo.s32MaxFishInfo >= CFS_MAX_SPECIES) {
      continue;
    }
    // The name goes in before the children, because vParseSpecies works on the last entry of the
    // table.
    vAddSpeciesName(name.c_str());
    vParseSpecies(doc, cur);
    const SINGLE_FISH_INFO& added = m_sFishSearchInfo.sFishInfo[m_sFishSearchInfo.s32MaxFishInfo - 1];
    // Takes back a placeholder, or a species left without a season, by lowering the count. With
    // two real species held, "Walleye3" raises the count to 3 and it returns to 2, so the next
    // species uses the same slot and placeholders do not use up the 15 places.
    if (bCheckInvalidSpecies(name.c_str()) || added.s32FishSeason == 0) --m_sFishSearchInfo.s32MaxFishInfo;
  }
  xmlFreeDoc(doc);
}

// Fills the last species of the table from the season children of cur. The caller must have
// appended that species; with an empty table nothing is done.
void CFishSpeciesFile::vParseSpecies(xmlDocPtr doc, xmlNodePtr cur) {
  if (m_sFishSearchInfo.s32MaxFishInfo < 1) return;
  SINGLE_FISH_INFO& species = m_sFishSearchInfo.sFishInfo[m_sFishSearchInfo.s32MaxFishInfo - 1];
  for (xmlNodePtr child = cur->xmlChildrenNode; child != nullptr; child = child->next) {
    if (!is_element(child, SEASON_ELEMENT)) continue;
    const XmlText name = name_of(child, FISH_SEASON_ATTR_NAME_STRING);
    // Names are not compared with earlier ones: two season elements of the same name become two
    // entries.
    if (!name.present() || !name_fits(name, CFS_SEASON_NAME_MAX) || species.s32FishSeason >= CFS_MAX_SEASONS) continue;
    vAddSeasonName(name.c_str());
    vParseTimeofDay(doc, child);
    // A season without a time of day is taken back. If that happens to all seasons, the species is
    // left with none and vParseFishSearchInfoMemory drops it as well.
    if (species.sFishSeason[species.s32FishSeason - 1].s32FishTimeofDay == 0) --species.s32FishSeason;
  }
}

// Appends to the last season of the last species. A time of day is kept even when it has no
// conditions, so it is enough to keep its season and species in the table.
void CFishSpeciesFile::vParseTimeofDay(xmlDocPtr doc, xmlNodePtr cur) {
  if (m_sFishSearchInfo.s32MaxFishInfo < 1) return;
  SINGLE_FISH_INFO& species = m_sFishSearchInfo.sFishInfo[m_sFishSearchInfo.s32MaxFishInfo - 1];
  if (species.s32FishSeason < 1) return;
  FISH_INFO_SEASON& season = species.sFishSeason[species.s32FishSeason - 1];
  for (xmlNodePtr child = cur->xmlChildrenNode; child != nullptr; child = child->next) {
    if (!is_element(child, TIME_OF_DAY_ELEMENT)) continue;
    const XmlText name = name_of(child, FISH_TIME_OF_DAY_ATTR_NAME_STRING);
    if (!name.present() || !name_fits(name, CFS_TIME_OF_DAY_NAME_MAX) || season.s32FishTimeofDay >= CFS_MAX_TIMES_OF_DAY) {
      continue;
    }
    vAddTimeofDayName(name.c_str());
    vParseCondition(doc, child);
  }
}

// The condition's name decides how its children are read: "none" holds lists of twelve numbers,
// and every other name, such as a kind of weather, holds a depth change. A condition without a
// name is skipped.
void CFishSpeciesFile::vParseCondition(xmlDocPtr doc, xmlNodePtr cur) {
  for (xmlNodePtr child = cur->xmlChildrenNode; child != nullptr; child = child->next) {
    if (!is_element(child, CONDITION_ELEMENT)) continue;
    const XmlText name = name_of(child, FISH_CONDITION_ATTR_NAME_STRING);
    if (!name.present()) continue;
    if (std::strcmp(name.c_str(), SEARCH_CONDITION_NONE_ELEMENT) == 0) {
      vParseSearchCondition(doc, child);
    } else {
      vParseSearchAdjustCondition(doc, child, name.c_str());
    }
  }
}

void CFishSpeciesFile::vParseSearchCondition(xmlDocPtr doc, xmlNodePtr cur) {
  // Fields a text does not supply keep the previous text's values.
  FISH_INFO_SPECIES_SINGLE_SEARCH_INFO c{};
  for (xmlNodePtr child = cur->xmlChildrenNode; child != nullptr; child = child->next) {
    if (!is_element(child, STR_ELEMENT)) continue;
    const XmlText name = name_of(child, FISH_STR_ATTR_NAME_STRING);
    if (name.present() && std::strcmp(name.c_str(), SEARCH_CONDITION_MESSAGE) == 0) continue;
    const XmlText text = text_of(doc, child);
    // sscanf stops at the first value it cannot read and leaves the remaining fields as they were.
    // The order of the arguments is the order of the numbers in the file.
    std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &c.m_minDepth, &c.m_maxDepth, &c.m_minPlaniform,
                &c.m_maxPlaniform, &c.m_minProfile, &c.m_maxProfile, &c.m_minSlope, &c.m_maxSlope,
                &c.m_minProximityType, &c.m_maxProximityValue, &c.m_minRegion, &c.m_maxRegion);
    vAddRegularCondition(c);
  }
}

// Makes at most one entry per condition element, however many children it has; when several give a
// depth change, the last one counts.
void CFishSpeciesFile::vParseSearchAdjustCondition(xmlDocPtr doc, xmlNodePtr cur, const char* conditionName) {
  bool found = false;
  int change = 0;
  for (xmlNodePtr child = cur->xmlChildrenNode; child != nullptr; child = child->next) {
    if (!is_element(child, STR_ELEMENT)) continue;
    const XmlText name = name_of(child, FISH_STR_ATTR_NAME_STRING);
    if (!name.present() || std::strcmp(name.c_str(), SEARCH_CONDITION_CHANGEINDEPTH) != 0) continue;
    const XmlText text = text_of(doc, child);
    // Reset for each text, so one that holds no number gives 0 and not the number of the text
    // before it.
    change = 0;
    std::sscanf(text.c_str(), "%d", &change);
    found = true;
  }
  // Without a depth change there is no entry, so a condition with other children only leaves no
  // trace in the table.
  if (found) vAddOtherConditionMsg(conditionName, change, nullptr);
}

bool CFishSpeciesFile::bCheckInvalidSpecies(const char* pFish) {
  if (pFish == nullptr) return false;
  for (const char* placeholder : kPlaceholders) {
    // Compares the whole name: "WALLEYE3" is a placeholder, while "Walleye" and "Walleye16" are
    // real species.
    if (strcasecmp(pFish, placeholder) == 0) return true;
  }
  return false;
}

// Each append starts its entry empty: an entry dropped before leaves nothing
// behind in the slot it gives back.
void CFishSpeciesFile::vAddSpeciesName(const char* name) {
  S32& count = m_sFishSearchInfo.s32MaxFishInfo;
  if (name == nullptr || count < 0 || count >= CFS_MAX_SPECIES) return;
  SINGLE_FISH_INFO& species = m_sFishSearchInfo.sFishInfo[count];
  // Also sets the season count to 0, which the season append relies on as its first index.
  std::memset(&species, 0, sizeof species);
  copy_name(species.cFishSpeciesName, name);
  ++count;
}

// Appends to the last species. The count is checked against both ends before it serves as an
// index, so the twenty-first season is ignored.
void CFishSpeciesFile::vAddSeasonName(const char* name) {
  if (name == nullptr || m_sFishSearchInfo.s32MaxFishInfo < 1) return;
  SINGLE_FISH_INFO& species = m_sFishSearchInfo.sFishInfo[m_sFishSearchInfo.s32MaxFishInfo - 1];
  if (species.s32FishSeason < 0 || species.s32FishSeason >= CFS_MAX_SEASONS) return;
  FISH_INFO_SEASON& season = species.sFishSeason[species.s32FishSeason];
  std::memset(&season, 0, sizeof season);
  copy_name(season.cFishInfoSeasonName, name);
  ++species.s32FishSeason;
}

void CFishSpeciesFile::vAddTimeofDayName(const char* name) {
  if (name == nullptr || m_sFishSearchInfo.s32MaxFishInfo < 1) return;
  SINGLE_FISH_INFO& species = m_sFishSearchInfo.sFishInfo[m_sFishSearchInfo.s32MaxFishInfo - 1];
  // Here the season count picks an existing entry, so 1 to 20 is valid; for the time of day below
  // it picks a free one, so 0 to 22 is.
  if (species.s32FishSeason < 1 || species.s32FishSeason > CFS_MAX_SEASONS) return;
  FISH_INFO_SEASON& season = species.sFishSeason[species.s32FishSeason - 1];
  if (season.s32FishTimeofDay < 0 || season.s32FishTimeofDay >= CFS_MAX_TIMES_OF_DAY) return;
  FISH_INFO_TIME_OF_DAY& tod = season.sFishTimeofDay[season.s32FishTimeofDay];
  std::memset(&tod, 0, sizeof tod);
  copy_name(tod.cFishInfoTimeofDay, name);
  ++season.s32FishTimeofDay;
}

// Finds the entry that conditions are added to: the last time of day of the last season of the
// last species. Null when one of the three levels is empty or its count is out of range. The
// pointer leads into the table and may name another entry's data once the slot is reused.
FISH_INFO_TIME_OF_DAY* CFishSpeciesFile::last_time_of_day() {
  if (m_sFishSearchInfo.s32MaxFishInfo < 1 || m_sFishSearchInfo.s32MaxFishInfo > CFS_MAX_SPECIES) return nullptr;
  SINGLE_FISH_INFO& species = m_sFishSearchInfo.sFishInfo[m_sFishSearchInfo.s32MaxFishInfo - 1];
  if (species.s32FishSeason < 1 || species.s32FishSeason > CFS_MAX_SEASONS) return nullptr;
  FISH_INFO_SEASON& season = species.sFishSeason[species.s32FishSeason - 1];
  if (season.s32FishTimeofDay < 1 || season.s32FishTimeofDay > CFS_MAX_TIMES_OF_DAY) return nullptr;
  return &season.sFishTimeofDay[season.s32FishTimeofDay - 1];
}

void CFishSpeciesFile::vAddRegularCondition(FISH_INFO_SPECIES_SINGLE_SEARCH_INFO condition) {
  FISH_INFO_TIME_OF_DAY* tod = last_time_of_day();
  if (tod == nullptr) return;
  FISH_INFO_SPECIES_SEARCH_INFO& regular = tod->sSpeciesCondition.sFishSpeciesSearchInfo;
  // A ninth condition is ignored and the first eight stay.
  if (regular.s32SearchInfo < 0 || regular.s32SearchInfo >= CFS_MAX_REGULAR_CONDITIONS) return;
  regular.sSearchInfo[regular.s32SearchInfo++] = condition;
}

void CFishSpeciesFile::vAddOtherConditionMsg(const char* conditionName, int s32ChangeinDepth, const char* /*msg*/) {
  FISH_INFO_TIME_OF_DAY* tod = last_time_of_day();
  // A name of more than 40 bytes drops the whole entry, not just the end of the name. This is
  // tested before the count goes up, so a refused condition does not leave an empty entry.
  if (tod == nullptr || conditionName == nullptr || std::strlen(conditionName) > CFS_CONDITION_NAME_MAX) return;
  FISH_INFO_SPECIES_CONDITION& cond = tod->sSpeciesCondition;
  if (cond.s32SearchInfoOthers < 0 || cond.s32SearchInfoOthers >= CFS_MAX_OTHER_CONDITIONS) return;
  FISH_INFO_SPECIES_SEARCH_INFO_OTHERS& other = cond.sOtherInfo[cond.s32SearchInfoOthers++];
  std::memset(&other, 0, sizeof other);
  copy_name(other.cSearchInfoName, conditionName);
  other.s32ChangeInDepth = s32ChangeinDepth;
}

void CFishSpeciesFile::vAddRegularConditionMsg(const char* /*msg*/) {}

void CFishSpeciesFile::vPrintSearchInfo() {
  const CFS_FISH_SEARCH_INFO& t = m_sFishSearchInfo;
  // Each loop is bounded by the stored count and by the array size, so a wrong count cannot lead
  // the log past the table.
  for (int s = 0; s < t.s32MaxFishInfo && s < CFS_MAX_SPECIES; ++s) {
    const SINGLE_FISH_INFO& species = t.sFishInfo[s];
    log_me("SpeciesName %s", species.cFishSpeciesName);
    for (int n = 0; n < species.s32FishSeason && n < CFS_MAX_SEASONS; ++n) {
      const FISH_INFO_SEASON& season = species.sFishSeason[n];
      log_me("SeasonName %s", season.cFishInfoSeasonName);
      for (int d = 0; d < season.s32FishTimeofDay && d < CFS_MAX_TIMES_OF_DAY; ++d) {
        const FISH_INFO_TIME_OF_DAY& tod = season.sFishTimeofDay[d];
        log_me("TimeofDay %s", tod.cFishInfoTimeofDay);
        const FISH_INFO_SPECIES_CONDITION& cond = tod.sSpeciesCondition;
        const FISH_INFO_SPECIES_SEARCH_INFO& regular = cond.sFishSpeciesSearchInfo;
        for (int r = 0; r < regular.s32SearchInfo && r < CFS_MAX_REGULAR_CONDITIONS; ++r) {
          const FISH_INFO_SPECIES_SINGLE_SEARCH_INFO& c = regular.sSearchInfo[r];
          log_me("regural condition %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d", c.m_minDepth, c.m_maxDepth,
                 c.m_minPlaniform, c.m_maxPlaniform, c.m_minProfile, c.m_maxProfile, c.m_minSlope, c.m_maxSlope,
                 c.m_minProximityType, c.m_maxProximityValue, c.m_minRegion, c.m_maxRegion);
        }
        for (int o = 0; o < cond.s32SearchInfoOthers && o < CFS_MAX_OTHER_CONDITIONS; ++o) {
          log_me("other info name %s", cond.sOtherInfo[o].cSearchInfoName);
          log_me("other info adjust depth %d", cond.sOtherInfo[o].s32ChangeInDepth);
        }
      }
    }
  }
}

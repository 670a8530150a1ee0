// The species file: generated files read against an independent reader over
// python's xml.etree (the same table field for field), and the rules one by
// one: placeholders, limits at their bounds, short value lists, other
// conditions, the root, the file size.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fishspot/cfs_fish_info.h"
#include "fishspot_env.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace {

// Tests write the file through root_.host() but hand the parser this unmapped path, so both have
// to resolve to the same file under the temporary root.
constexpr const char* kXmlPath = "/usr/torvex/cgtest/Ada/fish.xml";

// ---- JSON descriptions for the generator ----
std::string js(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Only the quote and the backslash are escaped, so a"b becomes "a\"b". A line break or other
    // control character would pass through raw and make the JSON invalid, so keep them out of test
    // strings.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Gives the inside of an object without its braces, for the callers to extend. No name leaves the
// key out, while an empty string writes "name": "", so a missing attribute and an empty one can be
// tested apart.
std::string named(const std::optional<std::string>& name, const std::string& element) {
  std::string out = "\"element\": " + js(element);
  if (name) out += ", \"name\": " + js(*name);
  return out;
}

// Joins items that are already JSON and escapes nothing. One item may therefore carry a comma and
// a second object, which is how a foreign "note" element gets in beside Crappie.
std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out + "]";
}

// An unnamed entry carries a regular value list in its text; named entries carry other things,
// such as "changeInDepth" with a single number.
std::string str(const std::optional<std::string>& name, const std::string& text, const std::string& element = "str") {
  return "{" + named(name, element) + ", \"text\": " + js(text) + "}";
}
// The name "none" marks the condition whose entries are regular value lists. Any other name
// describes an other condition, which needs a "changeInDepth" entry to be stored.
std::string condition(const std::optional<std::string>& name, const std::vector<std::string>& strs,
                      const std::string& element = "condition") {
  return "{" + named(name, element) + ", \"strs\": " + list(strs) + "}";
}
std::string time_of_day(const std::optional<std::string>& name, const std::vector<std::string>& conditions,
                        const std::string& element = "time_of_day") {
  return "{" + named(name, element) + ", \"conditions\": " + list(conditions) + "}";
}
// The element argument allows a wrong tag with otherwise good content, as the "autumn" element
// under the species Other.
std::string season(const std::optional<std::string>& name, const std::vector<std::string>& times,
                   const std::string& element = "season") {
  return "{" + named(name, element) + ", \"times\": " + list(times) + "}";
}
std::string species(const std::optional<std::string>& name, const std::vector<std::string>& seasons,
                    const std::string& element = "species") {
  return "{" + named(name, element) + ", \"seasons\": " + list(seasons) + "}";
}
std::string document(const std::vector<std::string>& all, const std::string& root = "fish") {
  return "{\"root\": " + js(root) + ", \"species\": " + list(all) + "}";
}

// A species with one season and one time of day holding one condition.
std::string simple(const std::string& name) {
  // The smallest useful species: without a season that has a time of day a species is not kept.
  // Its list has three of the twelve values, which is enough for a regular condition.
  return species(name, {season("Spring", {time_of_day("Dawn", {condition("none", {str(std::nullopt, "1,2,3")})})})});
}

// ---- The table as the independent reader prints it ----
std::string dump(const CFS_FISH_SEARCH_INFO& t) {
  // The text has to match the independent reader's output byte for byte, so a change of wording,
  // order or line breaks here must be made there too.
  std::string out;
  for (int s = 0; s < t.s32MaxFishInfo; ++s) {
    const SINGLE_FISH_INFO& sp = t.sFishInfo[s];
    out += std::string("species ") + sp.cFishSpeciesName + "\n";
    for (int n = 0; n < sp.s32FishSeason; ++n) {
      const FISH_INFO_SEASON& se = sp.sFishSeason[n];
      out += std::string("season ") + se.cFishInfoSeasonName + "\n";
      for (int d = 0; d < se.s32FishTimeofDay; ++d) {
        const FISH_INFO_TIME_OF_DAY& td = se.sFishTimeofDay[d];
        out += std::string("time ") + td.cFishInfoTimeofDay + "\n";
        const FISH_INFO_SPECIES_SEARCH_INFO& r = td.sSpeciesCondition.sFishSpeciesSearchInfo;
        // Messages in the file are never stored. Checking it inside the dump covers each regular
        // block of each table compared with the oracle.
        EXPECT_EQ(nullptr, r.cMsg);
        for (int i = 0; i < r.s32SearchInfo; ++i) {
          const FISH_INFO_SPECIES_SINGLE_SEARCH_INFO& c = r.sSearchInfo[i];
          // The twelve fields in the order in which the file lists their values, so "1,2,3" fills
          // m_minDepth, m_maxDepth and m_minPlaniform.
          const S32 v[] = {c.m_minDepth, c.m_maxDepth,         c.m_minPlaniform,     c.m_maxPlaniform,
                           c.m_minProfile, c.m_maxProfile,     c.m_minSlope,         c.m_maxSlope,
                           c.m_minProximityType, c.m_maxProximityValue, c.m_minRegion, c.m_maxRegion};
          out += "regular ";
          for (int k = 0; k < 12; ++k) out += (k ? "," : "") + std::to_string(v[k]);
          out += "\n";
        }
        for (int o = 0; o < td.sSpeciesCondition.s32SearchInfoOthers; ++o) {
          const FISH_INFO_SPECIES_SEARCH_INFO_OTHERS& x = td.sSpeciesCondition.sOtherInfo[o];
          EXPECT_EQ(nullptr, x.cMsg);
          // The number stands before the name because names may contain blanks: "other -5 Cold
          // Front".
          out += "other " + std::to_string(x.s32ChangeInDepth) + " " + x.cSearchInfoName + "\n";
        }
      }
    }
  }
  return out;
}

// Holds one table and one scratch buffer for a whole test, while each read makes a new parser over
// them. What an earlier read left in the table is still there when the next begins, which lets
// tests show that a failed read empties it.
class CfsSpecies : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(std::filesystem::path(root_.host(kXmlPath)).parent_path());
  }
  // Generates the file and reads it; the table.
  const CFS_FISH_SEARCH_INFO& read_generated(const std::string& json) {
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(fishspot_test::generate("species", json, root_.host(kXmlPath)));
    return read_file();
  }
  const CFS_FISH_SEARCH_INFO& read_file() {
    CFishSpeciesFile file(*table_, scratch_.data(), scratch_.size());
    std::string path = kXmlPath;
    // The parser reports TRUE for missing, broken and oversized files as well. Whether anything
    // was read shows only in the table's species count.
    EXPECT_EQ(TRUE, file.bParseXmlFile(path.data()));
    return *table_;
  }
  // The generated file against the independent reader.
  void expect_oracle_agrees(const std::string& json) {
    const CFS_FISH_SEARCH_INFO& t = read_generated(json);
    const auto oracle = fishspot_test::read_species_oracle(root_.host(kXmlPath));
    // Stops only this helper when the oracle gives no result; the calling test goes on with its
    // next statement.
    ASSERT_TRUE(oracle.has_value());
    EXPECT_EQ(*oracle, dump(t));
  }

  test_support::TempRoot root_;
  // With 15 species of 20 seasons of 23 times of day there are 6900 time-of-day slots, each with
  // room for 8 regular and 16 other conditions, hence the heap. make_unique also value-initialises
  // the table.
  std::unique_ptr<CFS_FISH_SEARCH_INFO> table_ = std::make_unique<CFS_FISH_SEARCH_INFO>();
  // Parentheses are needed: they ask for that many zero bytes, whereas braces would make a vector
  // with the number as its one element. The size is the largest file the parser accepts.
  std::vector<U8> scratch_ = std::vector<U8>(CFS_FISH_FILE_MAX_BYTES);
};

TEST_F(CfsSpecies, GeneratedFilesAgreeWithTheIndependentReader) {
  const std::string n50(50, 'N');
  const std::string n30(30, 'S');
  const std::string n31(31, 'T');
  const std::string n40(40, 'C');
  std::vector<std::string> regular;
  // Ten plain lists, more than the eight slots, each with its own values: i = 4 gives "12,-4".
  for (int i = 0; i < 10; ++i) regular.push_back(str(std::nullopt, std::to_string(i * 3) + "," + std::to_string(-i)));
  // This entry and the next three go in after the first two lists. At the end they would lie
  // behind the eight slots already filled, and their handling would not show in the table.
  regular.insert(regular.begin() + 2, str(std::string("message"), "7,7,7"));
  regular.insert(regular.begin() + 3, str(std::string("other"), "1,2,3,4,5,6,7,8,9,10,11,12,13"));
  regular.insert(regular.begin() + 4, str(std::nullopt, " 5 ,6"));
  regular.insert(regular.begin() + 5, str(std::nullopt, "x"));
  std::vector<std::string> conditions = {condition("none", regular)};
  // Seventeen conditions for sixteen slots, with depth changes from -8 to 8 so that both signs and
  // zero are compared.
  for (int i = 0; i < 17; ++i) {
    conditions.push_back(condition("Wind" + std::to_string(i), {str(std::string("changeInDepth"), std::to_string(i - 8))}));
  }
  conditions.push_back(condition(std::nullopt, {str(std::string("changeInDepth"), "3")}));
  std::vector<std::string> busyTimes = {time_of_day("Busy", conditions)};
  std::vector<std::string> seasons22;
  for (int i = 0; i < 22; ++i) seasons22.push_back(season("Season" + std::to_string(i), {time_of_day("T", {})}));
  std::vector<std::string> times25;
  for (int i = 0; i < 25; ++i) times25.push_back(time_of_day("Hour" + std::to_string(i), {}));

  // Mixes species to keep with ones to drop: placeholders, empty, missing and overlong names, no
  // seasons, a wrong season tag. The order matters for the index checks below: two placeholders
  // follow Bass and take no slot, so Pike is stored at index 1. "Twice" has two depth changes, and
  // parser and oracle must settle on the same one.
  std::vector<std::string> all = {
      species("Bass", {season("Spring", busyTimes), season(n30, times25), season(n31, {time_of_day("T", {})}),
                       season(std::string(""), {time_of_day("T", {})}), season(std::nullopt, {time_of_day("T", {})}),
                       season("Summer", {time_of_day(n31, {}), time_of_day(n31, {})})}),
      species("walleye3", {season("Spring", {time_of_day("Dawn", {})})}),
      simple("WALLEYE15"),
      species("Pike", seasons22),
      species(std::string(""), {season("Spring", {time_of_day("Dawn", {})})}),
      species(n50 + "X", {season("Spring", {time_of_day("Dawn", {})})}),
      simple(n50),
      simple("X"),
      species("Empty", {}),
      species("Other", {season("Spring", {time_of_day("Dawn", {})}, "autumn")}),
      simple("Walleye16"),
      species(std::nullopt, {season("Spring", {time_of_day("Dawn", {})})}),
      simple("Crappie") + ", {\"element\": \"note\", \"name\": \"x\"}",
      species("Perch", {season("Fall", {time_of_day("Dusk", {condition("Cold Front", {str(std::string("changeInDepth"), "-5")}),
                                                              condition("Warm Front", {str(std::string("message"), "x")}),
                                                              condition(n40, {str(std::string("changeInDepth"), "4")}),
                                                              condition(n40 + "Y", {str(std::string("changeInDepth"), "4")}),
                                                              condition("Twice", {str(std::string("changeInDepth"), "1"),
                                                                                  str(std::string("changeInDepth"), "2")})})})}),
  };
  // Twelve more species carry the list past the fifteen slots, so parser and oracle also have to
  // stop at the same species.
  for (int i = 0; i < 12; ++i) all.push_back(simple("Fish" + std::to_string(i)));
  expect_oracle_agrees(document(all));
  EXPECT_EQ(15, table_->s32MaxFishInfo);
  EXPECT_EQ(20, table_->sFishInfo[1].s32FishSeason);  // Pike: 20 of 22
  // Index 1 is the season with the 30-character name, the longest allowed. It was given 25 times
  // of day and keeps 23.
  EXPECT_EQ(23, table_->sFishInfo[0].sFishSeason[1].s32FishTimeofDay);
  EXPECT_EQ(8, table_->sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition.sFishSpeciesSearchInfo.s32SearchInfo);
  EXPECT_EQ(16, table_->sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition.s32SearchInfoOthers);

  // Another root, and an empty table.
  expect_oracle_agrees(document(all, "fishes"));
  // The content is the same as before and only the root's name differs. The table held fifteen
  // species until now, so zero also proves that it was emptied.
  EXPECT_EQ(0, table_->s32MaxFishInfo);
  expect_oracle_agrees(document({}));
  EXPECT_EQ(0, table_->s32MaxFishInfo);
}

TEST_F(CfsSpecies, PlaceholderIsDroppedWithItsSeasonsInAnyCase) {
  for (const char* name : {"walleye3", "WALLEYE3", "Walleye1", "wAlLeYe15"}) {
    // The placeholder stands between two real species and has two seasons of its own, so a
    // leftover name or season would show up in Pike's slot.
    const CFS_FISH_SEARCH_INFO& t = read_generated(document(
        {simple("Bass"), species(name, {season("Spring", {time_of_day("Dawn", {})}), season("Fall", {time_of_day("Dusk", {})})}),
         species("Pike", {season("Winter", {time_of_day("Noon", {})})})}));
    ASSERT_EQ(2, t.s32MaxFishInfo) << name;
    EXPECT_STREQ("Bass", t.sFishInfo[0].cFishSpeciesName);
    EXPECT_STREQ("Pike", t.sFishInfo[1].cFishSpeciesName);
    // The slot the placeholder gave back holds nothing of it.
    ASSERT_EQ(1, t.sFishInfo[1].s32FishSeason) << name;
    EXPECT_STREQ("Winter", t.sFishInfo[1].sFishSeason[0].cFishInfoSeasonName);
  }
  EXPECT_TRUE(CFishSpeciesFile::bCheckInvalidSpecies("walleye10"));
  // The numbers end at 15, a bare "Walleye" is a real species, and the whole name must match, so a
  // trailing blank is enough to make it valid.
  EXPECT_FALSE(CFishSpeciesFile::bCheckInvalidSpecies("Walleye16"));
  EXPECT_FALSE(CFishSpeciesFile::bCheckInvalidSpecies("Walleye"));
  EXPECT_FALSE(CFishSpeciesFile::bCheckInvalidSpecies("Walleye1 "));
}

TEST_F(CfsSpecies, SixteenthSpeciesIsIgnoredAndTheFifteenthKeepsItsSeasons) {
  std::vector<std::string> all;
  // Fish0 to Fish13 take slots 0 to 13, "Last" takes slot 14, and "Sixteenth" finds none free.
  for (int i = 0; i < 14; ++i) all.push_back(simple("Fish" + std::to_string(i)));
  all.push_back(species("Last", {season("Spring", {time_of_day("Dawn", {})}), season("Fall", {time_of_day("Dusk", {})})}));
  all.push_back(simple("Sixteenth"));
  const CFS_FISH_SEARCH_INFO& t = read_generated(document(all));
  ASSERT_EQ(15, t.s32MaxFishInfo);
  EXPECT_STREQ("Last", t.sFishInfo[14].cFishSpeciesName);
  // Seasons are appended to the newest species. If only the name of "Sixteenth" were refused, its
  // Spring would land here and the count would be 3.
  ASSERT_EQ(2, t.sFishInfo[14].s32FishSeason);
  EXPECT_STREQ("Fall", t.sFishInfo[14].sFishSeason[1].cFishInfoSeasonName);
}

TEST_F(CfsSpecies, NamesAtTheirLimits) {
  // Each row moves one length to a bound while the others stay at 1. Species names may have 1 to
  // 50 characters, season and time names 1 to 30.
  const struct {
    std::size_t species, season, time;
    int count;  // species stored
  } cases[] = {{0, 1, 1, 0},  {1, 1, 1, 1},  {50, 1, 1, 1}, {51, 1, 1, 0},
               {1, 30, 1, 1}, {1, 31, 1, 0}, {1, 1, 30, 1}, {1, 1, 31, 0}, {1, 0, 1, 0}, {1, 1, 0, 0}};
  for (const auto& c : cases) {
    const CFS_FISH_SEARCH_INFO& t = read_generated(document(
        {species(std::string(c.species, 'a'), {season(std::string(c.season, 'b'), {time_of_day(std::string(c.time, 'c'), {})})})}));
    // A refused name works upwards: a time of day of 31 characters leaves its season empty, and
    // that in turn costs the species its place.
    ASSERT_EQ(c.count, t.s32MaxFishInfo) << c.species << " " << c.season << " " << c.time;
    if (c.count == 1) {
      // The stored array is read up to its terminator, so a name at full length without one would
      // fail the comparison.
      EXPECT_EQ(std::string(c.species, 'a'), t.sFishInfo[0].cFishSpeciesName);
      EXPECT_EQ(std::string(c.season, 'b'), t.sFishInfo[0].sFishSeason[0].cFishInfoSeasonName);
      EXPECT_EQ(std::string(c.time, 'c'), t.sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].cFishInfoTimeofDay);
    }
  }
}

TEST_F(CfsSpecies, ShortValueListsKeepThePreviousValues) {
  const CFS_FISH_SEARCH_INFO& t = read_generated(document({species(
      "Bass", {season("Spring", {time_of_day("Dawn", {condition("none", {str(std::nullopt, "10,20"),
                                                                          str(std::string("message"), "99,99"),
                                                                          str(std::nullopt, "1,2,3,4,5,6,7,8,9,10,11,12"),
                                                                          str(std::nullopt, "-1,-2")}),
                                                      condition("none", {str(std::nullopt, "5")})})})})}));
  ASSERT_EQ(1, t.s32MaxFishInfo);
  const FISH_INFO_SPECIES_SEARCH_INFO& r =
      t.sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition.sFishSpeciesSearchInfo;
  // Five entries are given and four stored, as the message takes no slot. Both "none" conditions
  // add to the same list.
  ASSERT_EQ(4, r.s32SearchInfo);
  // Row three shows the rule: "-1,-2" replaces the first two values, and 3 to 12 stay from the
  // list before. The message "99,99" between the first two lists leaves no trace.
  const FISH_INFO_SPECIES_SINGLE_SEARCH_INFO want[] = {
      {10, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
      {-1, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
      {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // a new condition element starts from zeros
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0, std::memcmp(&want[i], &r.sSearchInfo[i], sizeof want[i])) << i;
}

TEST_F(CfsSpecies, OtherConditionNeedsItsDepthChange) {
  // Only "Cold Front" qualifies. "Hot Day" has a message but no depth change, and "changeindepth"
  // fails because this name is matched with its case, unlike the placeholder names.
  const CFS_FISH_SEARCH_INFO& t = read_generated(document({species(
      "Bass", {season("Spring", {time_of_day("Dawn", {condition("Cold Front", {str(std::string("changeInDepth"), "-5")}),
                                                      condition("Hot Day", {str(std::string("message"), "-5")}),
                                                      condition("Rain", {str(std::string("changeindepth"), "-5")})})})})}));
  ASSERT_EQ(1, t.s32MaxFishInfo);
  const FISH_INFO_SPECIES_CONDITION& c = t.sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition;
  ASSERT_EQ(1, c.s32SearchInfoOthers);
  EXPECT_STREQ("Cold Front", c.sOtherInfo[0].cSearchInfoName);
  EXPECT_EQ(-5, c.sOtherInfo[0].s32ChangeInDepth);
}

TEST_F(CfsSpecies, FileSizeBoundAndBrokenFiles) {
  // A file of exactly the buffer's size is read; one byte more is not.
  const std::string head = "<?xml version=\"1.0\"?><fish><species name=\"Bass\"><season name=\"S\"><time_of_day name=\"T\"/>"
                           "</season></species></fish>";
  for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    // Comments of a kilobyte after the root element pad the file, blanks the rest.
    std::string text = head;
    // 4 + 1016 + 4 characters make exactly 1024 with the line break. XML allows comments and
    // blanks after the root element, so the padding leaves the document well formed.
    const std::string comment = "<!--" + std::string(1016, 'x') + "-->\n";
    while (text.size() + comment.size() <= CFS_FISH_FILE_MAX_BYTES) text += comment;
    // The loop stops at or below the limit, so the subtraction cannot wrap. At most 1023 blanks
    // are missing, plus the extra byte of the second pass.
    text += std::string(CFS_FISH_FILE_MAX_BYTES + extra - text.size(), ' ');
    ASSERT_EQ(CFS_FISH_FILE_MAX_BYTES + extra, text.size());
    fishspot_test::write_text(root_.host(kXmlPath), text);
    // The second pass starts with Bass still in the table from the first, so the zero also shows
    // that an oversized file clears it.
    EXPECT_EQ(extra == 0 ? 1 : 0, read_file().s32MaxFishInfo) << extra;
  }
  // Broken or missing files leave an empty table, also after a full one.
  const char* const broken[] = {
      "", "<fish><species name=\"Bass\">", "not xml at all", "<fish/>",
      // Entities declared: refused whole, used or not.
      "<!DOCTYPE fish [<!ENTITY a \"Bass\">]><fish><species name=\"&a;\"><season name=\"S\">"
      "<time_of_day name=\"T\"/></season></species></fish>",
      "<!DOCTYPE fish [<!ENTITY a \"x\">]><fish><species name=\"Bass\"><season name=\"S\">"
      "<time_of_day name=\"T\"/></season></species></fish>"};
  for (const char* raw : broken) {
    // Fills the table first; otherwise an empty result could simply be the state from before.
    read_generated(document({simple("Bass")}));
    ASSERT_EQ(1, table_->s32MaxFishInfo);
    // Passes the whole file text in place of a tree, so malformed XML can be written too.
    read_generated("{\"raw\": " + js(raw) + "}");
    EXPECT_EQ(0, table_->s32MaxFishInfo) << raw;
  }
  read_generated(document({simple("Bass")}));
  std::filesystem::remove(root_.host(kXmlPath));
  // Calls read_file, because read_generated would write the file again.
  EXPECT_EQ(0, read_file().s32MaxFishInfo);
  // A scratch buffer smaller than the file: not read.
  read_generated(document({simple("Bass")}));
  // The same file was just read with the full buffer, so the size of 16 alone makes the
  // difference. The call still returns TRUE and leaves the table empty.
  CFishSpeciesFile small(*table_, scratch_.data(), 16);
  std::string path = kXmlPath;
  EXPECT_EQ(TRUE, small.bParseXmlFile(path.data()));
  EXPECT_EQ(0, table_->s32MaxFishInfo);
}

TEST_F(CfsSpecies, AppendsKeepTheirLimitsAndPrintTheTable) {
  CFishSpeciesFile file(*table_, scratch_.data(), scratch_.size());
  // The appends below work directly on the table without a parse, so it is zeroed by hand to bring
  // all counts to 0.
  std::memset(table_.get(), 0, sizeof *table_);
  file.vAddSeasonName("Orphan");  // no species yet: nothing
  EXPECT_EQ(0, table_->s32MaxFishInfo);
  // Equal names are not merged: each call takes a slot until fifteen are used, and the sixteenth
  // does nothing.
  for (int i = 0; i < 16; ++i) file.vAddSpeciesName("Bass");
  EXPECT_EQ(15, table_->s32MaxFishInfo);
  // Each append goes to the newest entry one level up, so the season belongs to species 14 and the
  // time of day to that season.
  file.vAddSeasonName("Spring");
  file.vAddTimeofDayName("Dawn");
  // The first value numbers the calls. Slot 7 holding 7 shows that the ninth call was refused and
  // did not overwrite the last slot.
  for (int i = 0; i < 9; ++i) file.vAddRegularCondition({i, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  for (int i = 0; i < 17; ++i) file.vAddOtherConditionMsg("Wind", i, "ignored");
  file.vAddRegularConditionMsg("ignored");
  const FISH_INFO_SPECIES_CONDITION& c = table_->sFishInfo[14].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition;
  EXPECT_EQ(8, c.sFishSpeciesSearchInfo.s32SearchInfo);
  EXPECT_EQ(7, c.sFishSpeciesSearchInfo.sSearchInfo[7].m_minDepth);
  EXPECT_EQ(16, c.s32SearchInfoOthers);
  EXPECT_EQ(nullptr, c.sOtherInfo[15].cMsg);
  // The parser fills the caller's table and hands back that same address, not a copy.
  EXPECT_EQ(table_.get(), file.pGetSearchCondition());
  test_support::LogCapture log;
  file.vPrintSearchInfo();
  EXPECT_TRUE(log.contains("SpeciesName Bass"));
  EXPECT_TRUE(log.contains("SeasonName Spring"));
  EXPECT_TRUE(log.contains("TimeofDay Dawn"));
  // "regural" is the spelling in the log line itself and has to stay as it is for the match.
  EXPECT_TRUE(log.contains("regural condition 7, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12"));
  EXPECT_TRUE(log.contains("other info name Wind"));
  // The sixteen stored changes run from 0 to 15, so 15 shows that printing reaches the last slot.
  EXPECT_TRUE(log.contains("other info adjust depth 15"));
  // The last season the table holds takes its conditions; one more season
  // is not added.
  std::memset(table_.get(), 0, sizeof *table_);
  file.vAddSpeciesName("Pike");
  // The <= makes one round more than there are season slots.
  for (int i = 0; i <= CFS_MAX_SEASONS; ++i) {
    file.vAddSeasonName("S");
    file.vAddTimeofDayName("T");
    file.vAddRegularCondition({i, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    file.vAddOtherConditionMsg("Wind", i, "ignored");
  }
  const SINGLE_FISH_INFO& pike = table_->sFishInfo[0];
  EXPECT_EQ(CFS_MAX_SEASONS, pike.s32FishSeason);
  const FISH_INFO_SPECIES_CONDITION& last = pike.sFishSeason[CFS_MAX_SEASONS - 1].sFishTimeofDay[0].sSpeciesCondition;
  // Exactly one: a second would mean that the condition of the refused extra round had ended up in
  // this time of day.
  EXPECT_EQ(1, last.sFishSpeciesSearchInfo.s32SearchInfo);
  // The value comes from the round that added this season, numbered from 0, not from the extra one
  // after it.
  EXPECT_EQ(CFS_MAX_SEASONS - 1, last.sFishSpeciesSearchInfo.sSearchInfo[0].m_minDepth);
  EXPECT_EQ(1, last.s32SearchInfoOthers);
}

}  // namespace

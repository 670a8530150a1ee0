// The card slots' kinds, the set-up's wait, saved choice and source pick,
// the lake-chart layer set-up, and the card questions and getters.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cards_env.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_defaults.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "navdata/nv_math.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/test_paths.h"

namespace cards_test {
namespace {

// A setup file whose map prefix (bytes 8 and 9) is `prefix`.
std::vector<std::uint8_t> setup_file(const std::string& prefix = "AB") {
  // The vector starts as 24 zero bytes and memcpy takes exactly two bytes, so a prefix with a zero
  // byte such as "\0A" goes in whole. The string must hold at least two bytes.
  std::vector<std::uint8_t> b(24, 0);
  std::memcpy(b.data() + 8, prefix.data(), 2);
  return b;
}

// The start value -100 is none of the values the tests expect, so a fetch that leaves v alone
// fails the comparison instead of matching by chance. The array reference of five characters
// accepts only a four-character item name and its terminator.
S32 fetch_s32(const char (&id)[5]) {
  S32 v = -100;
  H_DATABASE_bFetchS32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}

using SlotKindsTest = CardsTest;

// Each row lays out a fresh card, runs the detection and compares the result. Several rows hold
// the marks of more than one kind, which fixes the order in which the marks are looked at as well
// as the marks themselves.
TEST_F(SlotKindsTest, KindFollowsTheCardFolders) {
  struct CASE {
    const char* what;
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, std::string>> files;  // path, contents
    // The kind expected for slot 0, both in the item 'CSL0' and in the task's own table.
    S32 kind;
    // Two bytes for the set-up file, or the word "short", which is a marker for the loop below and
    // asks for a file cut to 9 bytes.
    std::string prefix = "AB";
  };
  // Rows give this file empty contents because the loop builds its bytes from the prefix and
  // ignores the text.
  const std::string setup = "ScMaster/setup.bin";
  // The order shown by the rows: the vendor folder wins even without a set-up file; without
  // either, nothing else counts, so the grid definition and aerial folder alone give UNKNOWN. A
  // lake list ends the search before the grid definition: with scqvcg it is CATCHSIGNAL, without
  // it UNKNOWN, though mwgrddef.bin is there. The info file counts only under the prefix of the
  // set-up file, and its words only on their own line, 2 for Satview and 6 for the delta.
  const CASE cases[] = {
      {"vendor folder wins over a lake-chart set-up file", {"vendor/charts"}, {{setup, ""}}, VENDOR},
      {"vendor folder in upper case", {"VENDOR/CHARTS"}, {}, VENDOR},
      {"SATVIEW on info line 2", {}, {{setup, ""}, {"ScMaster/ABminfo.txt", "x\nSATVIEW 2\n"}}, SATVIEW},
      {"satview on info line 2", {}, {{setup, ""}, {"ScMaster/ABminfo.txt", "x\nsatview\n"}}, SATVIEW},
      {"Satview on info line 3", {}, {{setup, ""}, {"ScMaster/ABminfo.txt", "x\ny\nSatview\n"}}, UNKNOWN},
      {"delta on info line 6",
       {},
       {{setup, ""}, {"ScMaster/ABminfo.txt", "1\n2\n3\n4\n5\nLouisiana Delta 1 West\n"}},
       SATVIEW},
      {"delta on info line 5", {}, {{setup, ""}, {"ScMaster/ABminfo.txt", "1\n2\n3\n4\nLouisiana Delta 1\n"}}, UNKNOWN},
      {"info file of another prefix is not read",
       {},
       {{setup, ""}, {"ScMaster/CDminfo.txt", "x\nSatview\n"}, {"ScMaster/mwgrddef.bin", ""}},
       EDGEMARKS},
      {"lake list with scqvcg", {}, {{setup, ""}, {"lakes/lakelist.txt", ""}, {"lakes/scqvcg.bin", ""}}, CATCHSIGNAL},
      {"lake list alone", {}, {{setup, ""}, {"lakes/lakelist.txt", ""}, {"ScMaster/mwgrddef.bin", ""}}, UNKNOWN},
      {"grid definition", {}, {{setup, ""}, {"ScMaster/mwgrddef.bin", ""}}, EDGEMARKS},
      {"aerial folder", {"aer/Scmaster"}, {{setup, ""}}, SHOALCRAFT_PLUS},
      {"aerial folder in another case", {"AER/SCMASTER"}, {{setup, ""}}, SHOALCRAFT_PLUS},
      {"aerial file", {}, {{setup, ""}, {"aer/Scmaster", ""}}, SHOALCRAFT},
      {"set-up file alone", {}, {{setup, ""}}, SHOALCRAFT},
      {"set-up file in upper case", {}, {{"SCMASTER/SETUP.BIN", ""}}, SHOALCRAFT},
      {"no set-up file", {"aer/Scmaster"}, {{"ScMaster/mwgrddef.bin", ""}}, UNKNOWN},
      {"empty card", {}, {}, UNKNOWN},
      {"prefix with a zero byte names no info file",
       {},
       {{setup, ""}, {"lakes/lakelist.txt", ""}, {"lakes/scqvcg.bin", ""}},
       CATCHSIGNAL,
       std::string("\0A", 2)},
      {"short set-up file: no prefix", {}, {{setup, ""}, {"ScMaster/mwgrddef.bin", ""}}, EDGEMARKS, "short"},
  };
  for (const CASE& c : cases) {
    // The card is wiped before each row, since a file left by the row before, such as the vendor
    // folder, would decide the kind of the next.
    std::filesystem::remove_all(card(""));
    std::filesystem::create_directories(card(""));
    for (const std::string& f : c.folders) std::filesystem::create_directories(card(f));
    for (const auto& [path, text] : c.files) {
      // The path alone tells a set-up file from a text file, in either case of letters, so no
      // other file of a row may have "setup" in its path.
      if (path.find("setup") != std::string::npos || path.find("SETUP") != std::string::npos) {
        std::vector<std::uint8_t> bytes = setup_file(c.prefix == "short" ? "AB" : c.prefix);
        // Nine bytes end after byte 8, so the first prefix character is there and the second is
        // not.
        if (c.prefix == "short") bytes.resize(9);
        write_file(card(path), bytes);
      } else {
        write_file(card(path), std::vector<std::uint8_t>(text.begin(), text.end()));
      }
    }
    // The detection must run after all files of the row are written, as it looks at the card only
    // when called.
    T_CHART_vEstablishChartTypesInSlots(FALSE);
    EXPECT_EQ(fetch_s32("CSL0"), c.kind) << c.what;
    // The published item and the table in memory must agree, because the card questions tested
    // further down are set up through the table and not through the item.
    EXPECT_EQ(s_eSlotType[0], c.kind) << c.what;
    EXPECT_EQ(fetch_s32("CSL1"), UNKNOWN) << c.what;
  }
}

// Slot 1 gets a folder that would make it VENDOR if it were probed, and 'CSL1' and 'CLMR' start
// with values other than the expected ones. The checks therefore pass only if the detection writes
// both items itself.
TEST_F(SlotKindsTest, DetectionPublishesBothSlotsAndProbesSlot0Alone) {
  std::filesystem::create_directories(card1("vendor/charts"));
  H_DATABASE_bUpdateEverythingS32(FOURCC("CSL1"), MAPPICKER, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("CLMR"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  test_support::LogCapture log;
  T_CHART_vEstablishChartTypesInSlots(TRUE);
  EXPECT_EQ(fetch_s32("CSL0"), UNKNOWN);
  EXPECT_EQ(fetch_s32("CSL1"), UNKNOWN);
  EXPECT_EQ(fetch_s32("CSLR"), 1);
  // Starts as TRUE, the opposite of what is expected, so a fetch that wrote nothing could not pass
  // for a cleared flag.
  BOOLEAN ready = TRUE;
  ASSERT_NE(H_DATABASE_bFetchBoolean(FOURCC("CLMR"), &ready, nullptr, nullptr), FALSE);
  EXPECT_EQ(ready, FALSE);
  // The log line prints UNKNOWN as -1 for both slots.
  EXPECT_TRUE(log.contains("update CSL0 -1, CSL1 -1"));
}

TEST_F(SlotKindsTest, InHouseProbeAsksForTheSlotFolder) {
  write_file(card("ScMaster/setup.bin"), setup_file());
  // A basemap recorded for slot 1 alone, then for slot 0: only slot 0's
  // folder answers for slot 0.
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  // The kind given by the set-up file alone. Later steps compare with it to show that content on
  // slot 1 changes nothing for slot 0.
  const S32 plain = fetch_s32("CSL0");
  ASSERT_NE(plain, TOVRIEN_BASEMAP);
  ASSERT_NE(plain, TOVRIEN_MAP);
  char slot0[] = "/mnt/mmc0/";
  char slot1[] = "/mnt/mmc1/";
  const std::string basemap = std::string(TORVEX_BINARY_DIR) + "/duz/unified-basemap-r7/unified-basemap-r7.duz";
  std::filesystem::create_directories(card1(""));
  // The basemap comes from the build directory and has to be there before the test runs; copy_file
  // throws if the source is missing.
  std::filesystem::copy_file(basemap, card1("unified-basemap-r7.duz"));
  // The copy is first shown to count as a basemap on slot 1. Without this, an unchanged kind below
  // could just mean that the file was not recognised.
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot1), TRUE);
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  EXPECT_EQ(fetch_s32("CSL0"), plain);
  // Slot 0 now holds the set-up file and the basemap together, so the result also shows that the
  // basemap goes before the set-up file.
  std::filesystem::copy_file(basemap, card("unified-basemap-r7.duz"));
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot0), TRUE);
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  EXPECT_EQ(fetch_s32("CSL0"), TOVRIEN_BASEMAP);
  // A detail chart (assumed: the unit recognises none) on slot 1 alone, then
  // on slot 0, the basemap gone.
  std::filesystem::remove(card("unified-basemap-r7.duz"));
  // Confirms that the basemap no longer answers for slot 0, so the kinds below come from the
  // assumed detail chart or the set-up file.
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot0), FALSE);
  U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(1, TRUE);
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  EXPECT_EQ(fetch_s32("CSL0"), plain);
  // The assumption for slot 1 stays in force; what changes the result from the plain kind to
  // TOVRIEN_MAP is slot 0's own.
  U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(0, TRUE);
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  EXPECT_EQ(fetch_s32("CSL0"), TOVRIEN_MAP);
  // The vendor folder is looked at first.
  std::filesystem::create_directories(card("vendor/charts"));
  // By now slot 0 has a set-up file, an assumed detail chart and the vendor folder, and the vendor
  // folder still decides.
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  EXPECT_EQ(fetch_s32("CSL0"), VENDOR);
}

// The info text is taken in pieces that end at a line feed or after 255 characters, whichever
// comes first, and it is these pieces that are counted as lines. The rows put the key words just
// before and just after such a cut.
TEST(MinfoLines, ReadAtMost255CharactersAtATime) {
  struct CASE {
    std::string what;
    std::string text;
    S32 kind;
  };
  // Traced: 254 x and the line feed make one piece of 255, so Satview is piece 2. With 255 x the
  // piece is full, the line feed alone is piece 2 and Satview is piece 3, too late. With 300 y the
  // pieces are 255 y, 45 y with the line feed, "3", "4" and "5", which makes the delta line piece
  // 6 although it is the fifth line of the text.
  const CASE cases[] = {
      {"254 characters then Satview", std::string(254, 'x') + "\nSatview\n", SATVIEW},
      {"255 characters: the line feed is a line of its own", std::string(255, 'x') + "\nSatview\n", UNKNOWN},
      {"256 characters: the 256th begins line 2", std::string(255, 'x') + "Satview\n", SATVIEW},
      {"Satvie is too short", "x\nSatvie", UNKNOWN},
      {"Satview without line feed at the end", "x\nSATview", SATVIEW},
      {"delta in another case", "1\n2\n3\n4\n5\nlouisiana delta 1\n", UNKNOWN},
      {"delta after long lines", std::string(300, 'y') + "\n3\n4\n5\nLouisiana Delta 1", SATVIEW},
      {"empty", "", UNKNOWN},
      {"carriage returns", "x\r\nSatview\r\n", SATVIEW},
  };
  // The length is passed along with the text, so the rows without a final line feed and the empty
  // row end where the length says.
  for (const CASE& c : cases) EXPECT_EQ(T_CHART_eMinfoKind(c.text.data(), c.text.size()), c.kind) << c.what;
}

// The languages with rows of their own get their codes, and numbers that have none get the same
// answer as language 0: "EN", 1 and 0. That holds for 15, 25 and 26 as well as for 1000, far
// outside the list.
TEST(ChartLanguages, EachUiLanguageHasItsCodes) {
  struct CASE {
    U32 language;
    const char* text;
    SINT ports;
    SINT objects;
  };
  // The numbers are not contiguous, so the rows name each language number outright instead of
  // using their position.
  const CASE cases[] = {{0, "EN", 1, 0},  {1, "DA", 1, 5},  {4, "FR", 3, 1},   {5, "DE", 4, 3},  {6, "EL", 1, 10},
                        {8, "IT", 2, 4},  {12, "ES", 5, 2}, {13, "SV", 1, 9},  {14, "CS", 1, 0}, {15, "EN", 1, 0},
                        {25, "EN", 1, 0}, {26, "EN", 1, 0}, {1000, "EN", 1, 0}};
  for (const CASE& c : cases) {
    // The texts are compared by content and the two numbers by value, so a language that shares
    // only some of its codes with English, such as 14, is told apart from the fallback.
    const CHART_LANGUAGE_CODES& codes = T_CHART_rGetLanguageCodes(c.language);
    EXPECT_STREQ(codes.pcChartText, c.text) << c.language;
    EXPECT_EQ(codes.iPortPages, c.ports) << c.language;
    EXPECT_EQ(codes.iObjectTexts, c.objects) << c.language;
  }
}

// The log term of a map, as the loading computes it.
double log_term(float minField) {
  // The last factor is close to 1 / ln 2, which turns the natural logarithm into one of base 2: a
  // field twice as large adds about 1. The sum is done in double so that two neighbouring floats
  // still give different terms.
  return std::log(static_cast<double>(minField) * 0.00026993904776301513) * 1.4426950420544162;
}

// The best scale is over-zoom + 15 + the rounded log term. For k = 2 and over-zoom 8, the float
// just below 2.5 gives 8 + 15 + 2 = 25 and the next float gives 26.
TEST(BestScale, LogTermJustBelowAHalfRoundsDownJustAboveUp) {
  // The negative k tells rounding from cutting off: a term just below -2.5 must become -3, while
  // adding a half and cutting towards zero would give -2.
  for (const int k : {-3, 0, 2}) {
    for (const int overzoom : {0, 2, 8}) {
      // The two adjacent floats whose log terms straddle k + 0.5.
      float f = static_cast<float>(std::exp2(k + 0.5) / 0.00026993904776301513);
      while (log_term(f) >= k + 0.5) f = std::nextafter(f, 0.0f);
      while (log_term(std::nextafter(f, 1e30f)) < k + 0.5) f = std::nextafter(f, 1e30f);
      // The first loop steps down until the term is below the half and the second climbs to the
      // last float for which that still holds, so the very next float is the first at or above it.
      const float above = std::nextafter(f, 1e30f);
      ASSERT_LT(log_term(f), k + 0.5);
      // Strictly greater, which rules out a term of exactly k + 0.5; the result for a tie is not
      // fixed by this test.
      ASSERT_GT(log_term(above), k + 0.5);
      MAPHEADER2 h{};
      // With the header zeroed, the over-zoom and the field are the only inputs that differ from
      // 0.
      h.sEnvLim.iMaxOvz = overzoom;
      h.fMinField = f;
      EXPECT_EQ(T_CHART_s32BestChartScale(h), overzoom + 15 + k) << k << " " << overzoom;
      h.fMinField = above;
      EXPECT_EQ(T_CHART_s32BestChartScale(h), overzoom + 15 + k + 1) << k << " " << overzoom;
    }
  }
  // The generator's maps: exactly their step.
  for (const int step : {8, 16, 22, 25}) {
    // The last argument is the step asked for. The map carries it only through its field and its
    // over-zoom together, so both must be copied to get the step back.
    const vc2::Map m = vc2::map_at(0, 0, 4, 4, step);
    MAPHEADER2 h{};
    h.fMinField = m.minField;
    h.sEnvLim.iMaxOvz = m.maxOvz;
    EXPECT_EQ(T_CHART_s32BestChartScale(h), step);
  }
}

// No fix is reported only while the fix item itself is valid: then a fix of 0, or one missing
// position or heading value, is enough. An unset or expired fix item gives FALSE, even with the
// heading invalid as well.
TEST_F(CardsTest, GpsNoFixTable) {
  struct CASE {
    const char* what;
    int fix;  // -1 unset, -2 invalid
    bool lat, lon, heading;
    BOOLEAN noFix;
  };
  const CASE cases[] = {
      {"fix item unset", -1, true, true, true, FALSE},
      {"fix item invalid", -2, true, true, false, FALSE},
      {"fix 1, all valid", 1, true, true, true, FALSE},
      {"fix 2, all valid", 2, true, true, true, FALSE},
      {"fix 0", 0, true, true, true, TRUE},
      {"fix 1, no heading", 1, true, true, false, TRUE},
      {"fix 1, no latitude", 1, false, true, true, TRUE},
      {"fix 1, no longitude", 1, true, false, true, TRUE},
  };
  for (const CASE& c : cases) {
    // Each row starts from an initialised database, otherwise "fix item unset" would depend on the
    // row order.
    H_DATABASE_vInit();
    // An invalid item: written with a time-out of 1 s, which has passed.
    if (c.fix != -1) {
      // The expired item still carries a good fix of 1, so only its age sets it apart from the row
      // "fix 1, all valid".
      H_DATABASE_bUpdateEverythingU32(FOURCC("IPFI"), c.fix < 0 ? 1u : static_cast<U32>(c.fix), P_NORMAL, D_UNKNOWN,
                                      nullptr, c.fix == -2 ? 1 : DB_NEVER_EXPIRES);
    }
    // The value is 100 in either case; validity is expressed by the time-out alone, 1 s for an
    // invalid item and none for a valid one.
    const auto put = [](const char(&id)[5], bool valid) {
      H_DATABASE_bUpdateEverythingS32(FOURCC(id), 100, P_NORMAL, D_UNKNOWN, nullptr, valid ? DB_NEVER_EXPIRES : 1);
    };
    put("ILAT", c.lat);
    put("ILON", c.lon);
    put("IHDG", c.heading);
    // 2000 ms is past the 1 s time-out. The clock must move before the database is asked to go
    // through its invalid items, or none of them would have run out yet.
    svc_clock::advance_ms(2000);
    H_DATABASE_vSendAllInvalidData();
    EXPECT_EQ(T_CHART_bGPSNoFix(), c.noFix) << c.what;
  }
}

TEST_F(CardsTest, LegacyCardIsSlot0Kind2To6) {
  // The loop walks from UNKNOWN to TOVRIEN_MAP by adding 1, so the kinds must stay contiguous, and
  // EDGEMARKS to SHOALCRAFT_PLUS must remain one unbroken range within them.
  for (S32 kind = UNKNOWN; kind <= TOVRIEN_MAP; ++kind) {
    s_eSlotType[0] = static_cast<SC_MAP_CARD_TYPE>(kind);
    EXPECT_EQ(T_CHART_bQVLegacyCardAvailable(), kind >= EDGEMARKS && kind <= SHOALCRAFT_PLUS ? TRUE : FALSE) << kind;
  }
  // A lake-chart kind in slot 1 does not count while slot 0 has none.
  s_eSlotType[0] = UNKNOWN;
  s_eSlotType[1] = SHOALCRAFT;
  EXPECT_EQ(T_CHART_bQVLegacyCardAvailable(), FALSE);
}

TEST_F(CardsTest, VectorCardIsAskedOfBothSlotFolders) {
  EXPECT_EQ(T_CHART_bQVVectorCardAvailable(), FALSE);
  // A detail chart (assumed: the unit recognises none) on either slot.
  for (U32 slot : {0u, 1u}) {
    U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(slot, TRUE);
    EXPECT_EQ(T_CHART_bQVVectorCardAvailable(), TRUE) << slot;
    // The assumption is withdrawn before the next slot is tried, so slot 1's answer cannot come
    // from slot 0.
    U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(slot, FALSE);
  }
  EXPECT_EQ(T_CHART_bQVVectorCardAvailable(), FALSE);
}

TEST_F(CardsTest, InternalMapStringNamesTheFlashProduct) {
  // The string table is asked for again after each change of the flag, since the choice between
  // the two names is made in the call.
  s_bMovinandBathorix = FALSE;
  EXPECT_STREQ((*T_CHART_sGetInternalMapString())[0], "Korvel");
  s_bMovinandBathorix = TRUE;
  EXPECT_STREQ((*T_CHART_sGetInternalMapString())[0], "Bathorix");
  // An entry far from the first is read too, to show that the name is there for more than language
  // 0.
  EXPECT_STREQ((*T_CHART_sGetInternalMapString())[LANGUAGE_COUNT - 6], "Bathorix");
}

TEST_F(CardsTest, ChartsAreLoadedFollowsTheTaskFlag) {
  s_bChartsAvailable = FALSE;
  EXPECT_EQ(T_CHART_bChartsAreLoaded(), FALSE);
  s_bChartsAvailable = TRUE;
  EXPECT_EQ(T_CHART_bChartsAreLoaded(), TRUE);
}

TEST_F(CardsTest, RegisterMapPickerMenuItemIsForwarded) {
  T_CHART_vCallRegisterMapPickerMenuItem();
  EXPECT_TRUE(map_source_registered());
}

TEST_F(CardsTest, GettersOfTheChartTables) {
  RESOURCECONTEXT2 a{}, b{};
  a.iChartId = 7;
  b.iChartId = 9;
  // An empty position ahead of the charts: the search must step over it to reach the context with
  // id 7.
  s_pResourceContext[0] = nullptr;
  s_pResourceContext[1] = &a;
  s_pResourceContext[2] = &b;
  s_nNumCharts = 2;  // position 2 lies beyond the charts in use
  // Starts as a valid pointer, so finding nullptr after a refused id shows that the call clears
  // the result on failure.
  RESOURCECONTEXT2* found = &b;
  EXPECT_EQ(T_CHART_bGetResourceContext(nullptr, 7), FALSE);
  EXPECT_EQ(T_CHART_bGetResourceContext(&found, -1), FALSE);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(T_CHART_bGetResourceContext(&found, 7), TRUE);
  EXPECT_EQ(found, &a);
  // Id 9 sits at position 2 while the count is 2, so it is not found. Raising the count to 3 makes
  // the same entry visible without touching the table.
  EXPECT_EQ(T_CHART_bGetResourceContext(&found, 9), FALSE);
  EXPECT_EQ(found, nullptr);
  s_nNumCharts = 3;
  EXPECT_EQ(T_CHART_bGetResourceContext(&found, 9), TRUE);
  EXPECT_EQ(found, &b);

  // The directory table is indexed by the chart id itself and not searched. Index 5 is found
  // although the count of charts in use is 3 here.
  MAPDIRECTORY2 directory{};
  s_MapDirectory[5] = &directory;
  MAPDIRECTORY2* out = &directory;
  EXPECT_EQ(T_CHART_bGetMapDirectory(nullptr, 5), FALSE);
  EXPECT_EQ(T_CHART_bGetMapDirectory(&out, -1), FALSE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(T_CHART_bGetMapDirectory(&out, 5), TRUE);
  EXPECT_EQ(out, &directory);
  EXPECT_EQ(T_CHART_bGetMapDirectory(&out, 4), FALSE);
  // CHART_MAX_CHARTS is the first index past the last one allowed, so the upper bound is
  // exclusive.
  EXPECT_EQ(T_CHART_bGetMapDirectory(&out, static_cast<int>(CHART_MAX_CHARTS)), FALSE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(CardsTest, CurrentMapContextOfTheView) {
  // A chart of one map, 1000 native pixels square at the origin, with a
  // shoreline of one short line.
  vc2::Chart chart;
  // The last argument makes it a map of step 16.
  chart.maps.push_back(vc2::map_at(0, 0, 1000, 1000, 16));
  vc2::Layer shore;
  shore.code = 61;
  shore.colour = 27;
  vc2::Vector line;
  line.points = {{0, 0}, {1, 1}};
  shore.features.push_back(vc2::Feature{{line}});
  chart.maps.back().layers.push_back(shore);
  card_present(0);
  write_file(card("VENDOR/CHARTS/A.VC2"), vc2::write(chart));
  // Loading runs inside the chart task, and the tables it fills are read here once it has
  // returned.
  in_chart_task([] { T_CHART_vLoadCharts(0); });
  // These three checks stop the test before the tables are dereferenced below if the chart did not
  // load.
  ASSERT_EQ(s_nNumCharts, 1);
  ASSERT_NE(s_pResourceContext[0], nullptr);
  ASSERT_NE(s_nBestChartScale[0], nullptr);
  // The best step of the chart's map.
  const S32 best = s_nBestChartScale[0][0];
  // Keeps best - 7 at or above the finest step. Otherwise the FALSE expected of the vendor source
  // further down could come from the finest-step limit and not from the over-zoom limit.
  ASSERT_GE(best, CHART_SCALE_FINEST + 7);
  const POINT centre{100, 100};
  MAPCONTEXT2 map{};
  RESOURCECONTEXT2* out = nullptr;
  const auto context_at = [&](S32 scale) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("SNCS"), scale, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // Cleared before each question, so a context left over from the question before cannot satisfy
    // a check.
    out = nullptr;
    return T_CHART_bGetCurrentMapContext(CHART_FILETYPE_VC2, &centre, &map, &out);
  };
  // No scale yet; below the finest step nothing is chosen.
  EXPECT_EQ(T_CHART_bGetCurrentMapContext(CHART_FILETYPE_VC2, &centre, &map, &out), FALSE);
  EXPECT_EQ(context_at(CHART_SCALE_FINEST - 1), FALSE);
  // Another source than the vendor's allows 24 steps of over-zoom.
  source_mode(CSM_TOVRINEBASEMAP);
  // best - 24 may lie below the finest step, which is refused whatever the source, so the scale is
  // held at that step at the lowest.
  EXPECT_EQ(context_at(std::max(CHART_SCALE_FINEST, best - 24)), TRUE);
  EXPECT_EQ(out, s_pResourceContext[0]);
  EXPECT_EQ(map.sMapHeader.iChartId, s_pResourceContext[0]->iChartId);
  EXPECT_EQ(map.sVideoSize.iWidth, 1024);
  EXPECT_EQ(map.sVideoSize.iHeight, 768);
  // Accepted here under this source; the same step is refused once the source is the vendor's,
  // which ties the refusal to the source mode.
  EXPECT_EQ(context_at(best - 7), TRUE);
  // The vendor's own charts six: one step more finds no chart.
  source_mode(CSM_NORMAL);
  EXPECT_EQ(context_at(best - 6), TRUE);
  EXPECT_EQ(context_at(best - 7), FALSE);
  // A chart without a resource context of its own gives none.
  RESOURCECONTEXT2* kept = s_pResourceContext[0];
  s_pResourceContext[0] = nullptr;
  // The map is still found and the call still returns TRUE, with a null context. A caller must
  // therefore check the context as well as the result.
  EXPECT_EQ(context_at(best), TRUE);
  EXPECT_EQ(out, nullptr);
  // Put back so the table again holds the context that the loading created.
  s_pResourceContext[0] = kept;
}

// ---- Set-up ----

void put_index(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// The item holds an address and not text, so the callers pass static strings, which outlive the
// item, or null for a missing id.
void put_pointer(const char (&id)[5], const char* p) {
  H_DATABASE_bUpdateEverythingVoidPointer(FOURCC(id), const_cast<char*>(p), P_NORMAL, D_POINTER, nullptr,
                                          DB_NEVER_EXPIRES);
}

TEST_F(CardsTest, SavedBaseIndexIsRestoredOnlyInsideTheList) {
  // Three lakes of one layer each: cache ids 0AA, 0AB and 0AC.
  lakes("[" + chart_test::layer_json("A", "A", "2D", 1) + "," + chart_test::layer_json("B", "B", "2D", 1) + "," +
        chart_test::layer_json("C", "C", "2D", 1) + "]");
  // The limits in the rows rest on this count: with three entries, index 2 is the last one inside
  // and 3 the first outside.
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 3u);
  static const char kFirst[] = "0AA";
  static const char kSecond[] = "0AB";
  static const char kLast[] = "0AC";
  struct CASE {
    const char* what;
    S32 index;
    S32 kind;
    const char* saved;
    bool restored;
  };
  // A saved base is taken back only if three things hold together: the index lies from 0 to count
  // - 1, the kind is MAPPICKER, and the saved id equals that of the entry at the index. In the row
  // "other cache id", entry 1 is 0AB while 0AC was saved, so it is refused, as it would be after
  // the list had changed.
  const CASE cases[] = {
      {"index -1", -1, MAPPICKER, kFirst, false},
      {"index 0", 0, MAPPICKER, kFirst, true},
      {"last index", 2, MAPPICKER, kLast, true},
      {"index equal to the count", 3, MAPPICKER, kLast, false},
      {"other card kind", 1, SHOALCRAFT, kSecond, false},
      {"other cache id", 1, MAPPICKER, kLast, false},
      {"no cache id", 1, MAPPICKER, nullptr, false},
  };
  for (const CASE& c : cases) {
    reset_chart_state();
    s_MapPicker = CHART_SELECT_CHART;  // leaves the source alone
    put_index("SCB1", c.index);
    put_index("SCB2", c.kind);
    put_pointer("SCB3", c.saved);
    // The saved left overlay is good in every row, yet it is expected back only where the base is.
    // The overlay's return depends on the base having been accepted.
    put_index("SCO1", 2);
    put_index("SCO2", MAPPICKER);
    put_pointer("SCO3", kLast);
    put_index("SO1R", 3);  // outside: the right overlay stays -1
    put_index("SO2R", MAPPICKER);
    put_pointer("SO3R", kLast);
    // 99 and 77 lie outside the list of three, so an untouched index cannot be mistaken for a
    // restored 0, 1 or 2.
    s_u32BaseLayerIndex = 99;
    s_s32OverlayLayerIndex = 77;
    in_chart_task([] { T_CHART_vSetupCharts(0); });
    EXPECT_EQ(s_u32BaseLayerIndex, c.restored ? static_cast<U32>(c.index) : 99u) << c.what;
    // A restored base is given to the right side as well; without one the right index is 0, as
    // this test sets no marker for it.
    EXPECT_EQ(s_u32BaseLayerIndexR, c.restored ? static_cast<U32>(c.index) : 0u) << c.what;
    EXPECT_EQ(s_s32OverlayLayerIndex, c.restored ? 2 : 77) << c.what;
    EXPECT_EQ(s_s32OverlayLayerIndexR, -1) << c.what;
  }
}

// The saved kind and id are those that are accepted with a list of lakes. Here the list has no
// entries, so even index 0 is outside and the base keeps its 5.
TEST_F(CardsTest, EmptyLayerListRestoresNothing) {
  static const char kId[] = "0AA";
  put_index("SCB1", 0);
  put_index("SCB2", MAPPICKER);
  put_pointer("SCB3", kId);
  s_MapPicker = CHART_SELECT_CHART;
  s_u32BaseLayerIndex = 5;
  in_chart_task([] { T_CHART_vSetupCharts(0); });
  EXPECT_EQ(s_u32BaseLayerIndex, 5u);
}

TEST_F(CardsTest, SourceFollowsTheChoice) {
  struct CASE {
    const char* what;
    U32 choice;
    S32 slot0;
    // The three kinds of data a row can offer: an assumed detail chart on slot 0, a basemap in
    // flash, and a vendor chart file on the card.
    bool tovrineMap, tovrineData, vendorCard;
    // The source mode in force before the set-up. It matters to the result: with nothing to show,
    // Auto opens the vendor source, but leaves a lake-chart source that is already set as it is.
    U_CHART_GENERIC_CHART_SOURCE_MODE mode;
    const char* call;  // the source opened, "" none
    // What the set-up reports about an Auto choice: 4 for the in-house map, 5 for a lake-chart
    // card, 6 for a vendor card. It is 0 for the other Auto rows and for each choice made by hand.
    S32 autoSetting;
    U32 choiceAfter;  // the choice once the map-source check has run
  };
  // "tovrine": the in-house engine opened (it has data in every such row, so
  // that it asks for them); "vendor": the vendor source set. A choice whose
  // source is gone falls back to Auto before the source is opened.
  const CASE cases[] = {
      {"in-house vector", CHART_SELECT_QV_VX, UNKNOWN, true, true, false, CSM_NORMAL, "tovrine", 0,
       CHART_SELECT_QV_VX},
      {"in-house vector without a card", CHART_SELECT_QV_VX, UNKNOWN, false, true, false, CSM_NORMAL, "tovrine", 0,
       CHART_SELECT_AUTO},
      {"in-house basemap", CHART_SELECT_TOVRINE_BASEMAP, UNKNOWN, false, true, false, CSM_NORMAL, "tovrine", 0,
       CHART_SELECT_TOVRINE_BASEMAP},
      {"internal", CHART_SELECT_INTERNAL, UNKNOWN, true, true, false, CSM_TOVRINEBASEMAP, "vendor", 0,
       CHART_SELECT_INTERNAL},
      {"vendor", CHART_SELECT_VENDOR, UNKNOWN, false, false, true, CSM_TOVRINEBASEMAP, "vendor", 0,
       CHART_SELECT_VENDOR},
      {"vendor without a card", CHART_SELECT_VENDOR, UNKNOWN, false, false, false, CSM_SHOALCRAFT, "", 0,
       CHART_SELECT_AUTO},
      {"lake chart", CHART_SELECT_QV_LEGACY, SHOALCRAFT, false, false, false, CSM_NORMAL, "shoalcraft 4", 0,
       CHART_SELECT_QV_LEGACY},
      {"lake chart without card", CHART_SELECT_QV_LEGACY, UNKNOWN, false, false, false, CSM_NORMAL, "vendor", 0,
       CHART_SELECT_AUTO},
      {"card chart", CHART_SELECT_CHART, SHOALCRAFT, true, true, true, CSM_NORMAL, "", 0, CHART_SELECT_CHART},
      {"fishing chip", CHART_SELECT_FISHINGCHIP, SHOALCRAFT, true, true, true, CSM_NORMAL, "", 0,
       CHART_SELECT_FISHINGCHIP},
      {"auto: in-house map", CHART_SELECT_AUTO, SHOALCRAFT, true, true, true, CSM_NORMAL, "tovrine", 4,
       CHART_SELECT_AUTO},
      {"auto: lake-chart card", CHART_SELECT_AUTO, EDGEMARKS, false, true, true, CSM_NORMAL, "shoalcraft 4", 5,
       CHART_SELECT_AUTO},
      {"auto: satellite card", CHART_SELECT_AUTO, SATVIEW, false, false, false, CSM_TOVRINEBASEMAP, "vendor", 0,
       CHART_SELECT_AUTO},
      {"auto: vendor card", CHART_SELECT_AUTO, VENDOR, false, true, true, CSM_TOVRINEBASEMAP, "vendor", 6,
       CHART_SELECT_AUTO},
      {"auto: in-house data", CHART_SELECT_AUTO, UNKNOWN, false, true, false, CSM_NORMAL, "tovrine", 0,
       CHART_SELECT_AUTO},
      {"auto: lake chart already", CHART_SELECT_AUTO, UNKNOWN, false, false, false, CSM_SHOALCRAFT, "", 0,
       CHART_SELECT_AUTO},
      {"auto: nothing", CHART_SELECT_AUTO, UNKNOWN, false, false, false, CSM_TOVRINEBASEMAP, "vendor", 0,
       CHART_SELECT_AUTO},
  };
  // The base index 4 lies inside the layer list; its card is the builder's
  // lake card of slot 1 (slot 0 is emptied by each row).
  whole_cards({{SHOALCRAFT, 1}, {SHOALCRAFT, 1}, {SHOALCRAFT, 1}, {SHOALCRAFT, 1}, {SHOALCRAFT, 1}});
  // Auto goes through its sources in order, and the rows show it by offering several at once: the
  // in-house map goes before a lake-chart card and a vendor card, and the lake-chart card goes
  // before in-house flash data and a vendor card.
  for (const CASE& c : cases) {
    reset_chart_state();
    // Cleared so that the calls checked below belong to this row.
    calls() = CALLS{};
    U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(0, c.tovrineMap ? TRUE : FALSE);
    // The flash folder is removed and filled again only if the row has data. The engine is
    // released after that, so nothing opened for an earlier row carries over.
    std::filesystem::remove_all(flash("Tovrine"));
    if (c.tovrineData) flash_basemap(root_);
    release_engine();
    source_mode(c.mode);
    s_MapPicker = c.choice;
    // The choice is put into the item as well as the variable, so both tell the set-up the same
    // before it starts.
    H_DATABASE_bUpdateEverythingU32(FOURCC("SCSL"), c.choice, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s_eSlotType[0] = static_cast<SC_MAP_CARD_TYPE>(c.slot0);
    // Index 4 is the last of the five entries, and the "shoalcraft 4" of the rows means that the
    // lake chart was opened for this index.
    s_u32BaseLayerIndex = 4;
    std::filesystem::remove_all(card(""));
    // Presence and contents go together here: a row without a vendor card has neither the card nor
    // the chart file.
    card_present(0, c.vendorCard ? TRUE : FALSE);
    if (c.vendorCard) write_file(card("VENDOR/CHARTS/A.VC2"), chart_bytes(16));
    in_chart_task([] { T_CHART_vSetupCharts(0); });
    EXPECT_EQ(vendor_chosen(), std::string(c.call) == "vendor") << c.what;
    EXPECT_EQ(lake_open_on(4), std::string(c.call) == "shoalcraft 4") << c.what;
    // Without flash data the question to the engine is skipped, and the row must then expect
    // another source or none.
    EXPECT_EQ(c.tovrineData && engine_asked(), std::string(c.call) == "tovrine") << c.what;
    EXPECT_TRUE(map_source_registered()) << c.what;
    EXPECT_EQ(s_MapPicker, c.choiceAfter) << c.what;
    EXPECT_EQ(T_CHART_s32GetAutoSetting(), c.autoSetting) << c.what;
    // Closes the chart files this row opened before the next row removes the card folder beneath
    // them.
    U_CHART_CACHE_vCloseAllChartFiles();
  }
}

// The set-up runs in the chart task; the test moves the virtual clock while
// the task sleeps between its looks at 'CSLR'.
class SetupWaitTest : public CardsTest {
 protected:
  // Returns at once, with the set-up running in its own task; sleeping() or ended() must follow
  // before anything is checked.
  void start_setup() {
    start_in(CHARTTASK, [] { T_CHART_vSetupCharts(0); });
  }
  // Waits until the set-up sleeps towards a time after now (true) or has
  // ended (false).
  bool sleeping() {
    // A deadline counts only if it lies after the present time. Just after the clock is moved, the
    // old deadline may still be listed while the task has not yet woken, and it is then no longer
    // ahead of the clock. The wait also stops when the task ends, so done() is asked once more to
    // tell the two outcomes apart.
    U64 deadline = 0;
    return test_support::eventually([&] {
             return (svc_clock::next_sleep_deadline(&deadline) && deadline > svc_clock::mono_ns()) || done();
           }) &&
           !done();
  }
  // The set-up has ended when its task is no longer alive.
  bool done() { return !TASK_psBlock(CHARTTASK)->bAlive.load(); }
};

TEST_F(SetupWaitTest, UnansweredLayerListRequestEndsAfter10Seconds) {
  // The value 1 stands for a request still open; the set-up waits for as long as it reads this.
  H_DATABASE_bUpdateEverythingS32(FOURCC("CSLR"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  test_support::LogCapture log;
  // The virtual clock stands still unless the test moves it, so the times below can be compared
  // exactly and not within a tolerance.
  const U64 start = svc_clock::mono_ns();
  start_setup();
  ASSERT_TRUE(sleeping());
  // It looks every 2 ms: the look at 9,998 ms still waits, until 10,000 ms.
  svc_clock::advance_ms(9998);
  ASSERT_TRUE(sleeping()) << "the set-up gave up before 10 s";
  U64 deadline = 0;
  ASSERT_TRUE(svc_clock::next_sleep_deadline(&deadline));
  // The clock counts nanoseconds: 10,000 ms are 10,000,000,000 ns, which is more than 32 bits
  // hold, hence the U64 in the product.
  EXPECT_EQ(deadline, start + U64{10000} * 1000000u);
  EXPECT_FALSE(log.contains("no answer to CSLR"));
  svc_clock::advance_ms(2);
  ASSERT_TRUE(ended(CHARTTASK));
  EXPECT_EQ(svc_clock::mono_ns() - start, U64{10000} * 1000000u);
  EXPECT_TRUE(log.contains("no answer to CSLR in 10000 ms"));
  // Giving up on the answer does not abandon the set-up: the steps after the wait still run.
  EXPECT_TRUE(map_source_registered());
}

TEST_F(SetupWaitTest, AnsweredLayerListRequestGoesOnAtTheNextLook) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("CSLR"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  test_support::LogCapture log;
  start_setup();
  ASSERT_TRUE(sleeping());
  svc_clock::advance_ms(2);
  ASSERT_TRUE(sleeping());
  // The map source is registered only after the wait, so its absence shows that the set-up has not
  // gone past it.
  EXPECT_FALSE(map_source_registered());
  // 0 marks the request as answered. The sleeping task does not notice the change by itself, so
  // the clock must move on by another 2 ms.
  H_DATABASE_bUpdateEverythingS32(FOURCC("CSLR"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  svc_clock::advance_ms(2);
  ASSERT_TRUE(ended(CHARTTASK));
  EXPECT_FALSE(log.contains("no answer to CSLR"));
  EXPECT_TRUE(map_source_registered());
}

// ---- Lake-chart layer set-up ----

TEST_F(CardsTest, LakeChartSetupWithoutCardsDoesNothing) {
  // With no card kind in either slot, the call returns without resetting the layer choice, opening
  // a lake or changing the source mode from its start.
  T_CHART_vSetupLegacyCharts(FALSE, FALSE, FALSE);
  EXPECT_FALSE(reset_seen());
  EXPECT_TRUE(calls().log.empty());
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP);
}

TEST_F(CardsTest, AerialCardTakesBase1Overlay0) {
  // The aerial-plus card: its map 0 (0AA) and aerial layer 1 (0AB) in
  // grouping 0; then a lake-chart card in slot 1.
  whole_cards({{SHOALCRAFT_PLUS, 0}, {SHOALCRAFT, 1}});
  s_eSlotType[0] = SHOALCRAFT_PLUS;
  T_CHART_vSetupLegacyCharts(FALSE, FALSE, FALSE);
  EXPECT_TRUE(satellite_set(FALSE));
  // The satellite option is set for FALSE alone and stays 0 for TRUE, unlike with the map-picker
  // card further down, where both are set.
  EXPECT_EQ(T_CHART_u32SatelliteMapOption(TRUE), 0u);
  EXPECT_TRUE(lake_open_on(1));
  // The aerial layer becomes the base on both sides, and the map of the same card is laid over it
  // on the left.
  EXPECT_EQ(s_u32BaseLayerIndex, 1u);
  EXPECT_EQ(s_u32BaseLayerIndexR, 1u);
  EXPECT_EQ(s_s32OverlayLayerIndex, 0);
  EXPECT_STREQ(s_pBaseCacheID, "0AB");
  // Compares the addresses: both sides share one string, not two with equal text.
  EXPECT_EQ(s_pBaseCacheIDR, s_pBaseCacheID);
  EXPECT_STREQ(s_pOverlayCacheID, "0AA");
  // The first item of each pair is the entry in the list and the second its grouping. Entries 1
  // and 0 belong to one card, so both groupings are 0.
  EXPECT_EQ(fetch_s32("CLMB"), 1);
  EXPECT_EQ(fetch_s32("CLGB"), 0);
  EXPECT_EQ(fetch_s32("CLMO"), 0);
  EXPECT_EQ(fetch_s32("CLGO"), 0);
  // Auto-selected: the right overlay is written too (-1: none).
  EXPECT_EQ(fetch_s32("CLRO"), -1);
  EXPECT_EQ(fetch_s32("CLGR"), -1);
}

TEST_F(CardsTest, SavedIndicesOutsideTheListAreReset) {
  whole_cards({{SHOALCRAFT, 0}, {SHOALCRAFT, 0}});
  s_eSlotType[0] = SHOALCRAFT;
  // With two entries, index 1 is the last inside the list and 2 equals the count, so only the
  // second round may reset.
  for (const S32 base : {1, 2}) {
    // Cleared in each round, so that a reset logged in one round cannot count for the other.
    calls().log.clear();
    put_index("CLMB", base);
    T_CHART_vSetupLegacyCharts(TRUE, FALSE, FALSE);
    reset_seen();
    EXPECT_EQ(calls().has("reset"), base >= 2) << base;
  }
}

TEST_F(CardsTest, MapPickerCardTakesTheClosestLake) {
  // Lake A (grouping 0: entries 0 and 1) and lake B (grouping 1: its map 2,
  // its aerial layer 3); the boat lies at lake B.
  const std::string a = ", \"lat\": 44.0, \"lon\": -93.0";
  const std::string b = ", \"lat\": 46.0, \"lon\": -93.0";
  lakes("[" + chart_test::layer_json("A", "A/2D", "2D", 1, a) + "," + chart_test::layer_json("A", "A/SI", "SI", 4, a) +
        "," + chart_test::layer_json("B", "B/2D", "2D", 1, b) + "," +
        chart_test::layer_json("B", "B/AER", "AER", 5, b + ", \"display_type\": 2") + "]");
  // The boat is 0.1 degrees of latitude from lake B and 1.9 from lake A, on the same longitude, so
  // the choice of lake is clear.
  const POSITION boat{45.9, -93.0};
  POINT mercator{};
  // The position items hold Mercator metres and not degrees: y goes to 'ILAT' and x to 'ILON'.
  nv_DegrToMeter(&boat, &mercator);
  put_index("ILAT", mercator.y);
  put_index("ILON", mercator.x);
  s_eSlotType[0] = MAPPICKER;
  T_CHART_vSetupLegacyCharts(FALSE, FALSE, FALSE);
  EXPECT_TRUE(satellite_set(FALSE));
  EXPECT_TRUE(satellite_set(TRUE));
  // The aerial layer 3 of lake B is opened as the base, and the lake's map 2 becomes the right
  // overlay, with grouping 1.
  EXPECT_TRUE(lake_open_on(3));
  EXPECT_EQ(s_s32OverlayLayerIndexR, 2);
  EXPECT_EQ(fetch_s32("CLRO"), 2);
  EXPECT_EQ(fetch_s32("CLGR"), 1);
  // With an empty list no lake is chosen: the layer choice goes back to its
  // start and the first entry is asked for, which opens nothing.
  reset_chart_state();
  // Drops the boat position and the layer items of the first half, so the values read below were
  // written by the second call.
  H_DATABASE_vInit();
  U_CHART_GENERIC_vResetLayerListForTests();
  calls().log.clear();
  // The kind is set again after the reset of the chart state, so the call meets a map-picker card
  // and not an empty slot.
  s_eSlotType[0] = MAPPICKER;
  T_CHART_vSetupLegacyCharts(FALSE, FALSE, FALSE);
  EXPECT_EQ(fetch_s32("CLMB"), 0);
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  EXPECT_EQ(fetch_s32("CLMO"), -1);
}

TEST_F(CardsTest, BothSlotsTheLargerKindDecides) {
  // An edge-mark card (entry 0, grouping 0), a lake-chart card (1, grouping
  // 1), then the aerial-plus card: its map 2 and aerial layer 3 (grouping 2).
  whole_cards({{EDGEMARKS, 1}, {SHOALCRAFT, 1}, {SHOALCRAFT_PLUS, 0}});
  // The smaller kind is in slot 1, and its entries come first in the list. The base must still be
  // taken from the aerial-plus card, at entry 3.
  s_eSlotType = {SHOALCRAFT_PLUS, EDGEMARKS};
  test_support::LogCapture log;
  T_CHART_vSetupLegacyCharts(FALSE, FALSE, FALSE);
  // The layer choice first goes back to 0 and then to the aerial layer. The item ends at 3, so the
  // step in between is looked for in the log.
  EXPECT_TRUE(log.contains("CLMB to 0"));
  EXPECT_TRUE(satellite_set(FALSE));
  EXPECT_TRUE(lake_open_on(3));
  EXPECT_EQ(fetch_s32("CLMB"), 3);
  EXPECT_EQ(fetch_s32("CLMO"), 2);
  EXPECT_EQ(fetch_s32("CLGO"), 2);
}

}  // namespace
}  // namespace cards_test

namespace cards_test {
namespace {

// The chart hook the card set-up calls, at its default, and the in-house
// source's answers with no map data anywhere: the least each caller needs.
TEST_F(CardsTest, CardHookDefaults) {
  const CHART_HOOKS& d = CHART_defaultHooks();
  EXPECT_EQ(d.U_CFS_bIsCatchSignalCard(0), FALSE);
  char folder[] = "/mnt/mmc0/";
  // Slot 0's folder is asked about while no basemap or detail chart has been put there.
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineBasemap(folder), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(folder), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), FALSE);
  // The source switch and the view choice the set-up calls, before any card:
  // no name, the starting mode, no chart for a view.
  ASSERT_NE(U_CHART_GENERIC_pcChartCardName(0), nullptr);
  EXPECT_STREQ(U_CHART_GENERIC_pcChartCardName(0), "");
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP);
  MAPCONTEXT2 map{};
  POINT centre{0, 0}, relative{0, 0};
  EXPECT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, 12, &centre, &map, &relative, 6, nullptr, nullptr, FALSE),
            CHART_NO_VIEW);
  // The set-up file's prefix: bytes 8 and 9; a file too short or missing
  // has none.
  for (const std::size_t size : {std::size_t{9}, std::size_t{10}, std::size_t{24}}) {
    // 10 bytes is the least that holds bytes 8 and 9, and 9 is one too few. The rest is filled
    // with 'x', so a prefix read from any other place would not come out as "QZ".
    std::vector<std::uint8_t> bytes(size, 'x');
    if (size >= 10) std::memcpy(bytes.data() + 8, "QZ", 2);
    write_file(card("setup.bin"), bytes);
    std::string path = card("setup.bin");
    const char* prefix = U_CHART_GENERIC_pGetPrefix(path.data());
    if (size < 10) {
      EXPECT_EQ(prefix, nullptr) << size;
    } else {
      ASSERT_NE(prefix, nullptr) << size;
      // The prefix is two characters within the file's data, so the string is built with a length
      // and does not count on a terminator.
      EXPECT_EQ(std::string(prefix, 2), "QZ") << size;
    }
  }
  std::string missing = card("none.bin");
  EXPECT_EQ(U_CHART_GENERIC_pGetPrefix(missing.data()), nullptr);
  // A slot's card kind: 'CSL0' for slot 0, 'CSL1' for any other.
  struct CASE {
    S32 csl0, csl1;
    U32 device;
    BOOLEAN valid;
  };
  // A kind above 0 makes the card valid, while 0 and -1 do not. In the last row device 7 reads the
  // 0 in 'CSL1'; had it read 'CSL0', the 4 there would have made it valid.
  const CASE cases[] = {{1, 0, 0, TRUE},   {0, 1, 0, FALSE}, {-1, 6, 1, TRUE},
                        {4, -1, 1, FALSE}, {4, 8, 7, TRUE},  {4, 0, 7, FALSE}};
  for (const CASE& c : cases) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("CSL0"), c.csl0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("CSL1"), c.csl1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid(c.device), c.valid) << c.csl0 << " " << c.csl1 << " " << c.device;
  }
  // Initialising the database removes both kinds, and an item that was never written counts as no
  // valid card.
  H_DATABASE_vInit();
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid(0), FALSE);  // no kind yet
}

}  // namespace
}  // namespace cards_test

// The engine's flat interface: 'CSMR' after every load, search and clear and
// after nothing else, the advanced search's answer, the criteria's start
// values, the deepest point in each unit, the overlay's sequence test through
// a search and a clear, the test entry's two lakes and the status copy's bound.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "fishspot/Cfs.h"
#include "fishspot_env.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "support/fishspot_lake.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace cfs_interface_test {

// A lake whose first cell is maxDepth feet deep (the others 12).
std::string lake_json(const std::string& name, int rows, int cols, int cells, int maxDepth = 0) {
  std::ostringstream j;
  // The display name is the name with " shown" behind it, and card_lake() builds the same text for
  // the load, so change both together.
  j << R"({"name": ")" << name << R"(", "display": ")" << name << R"( shown", "rows": )" << rows << R"(, "cols": )"
    << cols << R"(, "cell_size": 30, "xll": 376015, "yll": 5210015, "zone": 15)";
  j << R"(, "cells": [)";
  // Cell i sits at position i, so a caller must keep `cells` within rows * cols; the largest lake
  // here, 250 by 280, is filled exactly by 70000. With maxDepth 0 the first cell is 12 like the
  // rest.
  for (int i = 0; i < cells; ++i)
    j << (i ? ", " : "") << R"({"pos": )" << i << R"(, "depth": )" << (i == 0 && maxDepth != 0 ? maxDepth : 12) << "}";
  j << "]}";
  return j.str();
}

class CfsInterface : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
  }
  void TearDown() override {
    // The engine is one instance shared by the tests, so it is reset before the next one. The
    // mailbox is emptied after that, so that any mail raised by the reset is freed too.
    fishspot_test::reset_engine(*CFishSearch::instance());
    notices();
    SvcFixture::TearDown();
  }
  // 'CSMR' notices (value TRUE) that reached the mailbox since the last look.
  int notices() {
    int n = 0;
    while (MSGHEADER* header = L_MBOX_Receive(M_CATCH_SIGNAL)) {
      const auto* msg = reinterpret_cast<const MESSAGE_NEW_DATA*>(header);
      // The command is tested first because FourCharId and the value behind it belong to new-data
      // messages only.
      if (msg->Header.Cmd == CMD_ID_NEW_DATA && msg->FourCharId == FOURCC("CSMR")) {
        EXPECT_EQ(msg->dbValue.u32Val, static_cast<U32>(TRUE));
        ++n;
      }
      // Outside the test above, so that mail of other kinds is freed as well, though not counted.
      H_MEMORY_vDumpMail(header);
    }
    return n;
  }
  // The package of a lake on card 0, and its installation through the interface.
 public:
  // Public because a lambda in the notice test calls it through a CfsInterface pointer; a test
  // class derived from the fixture could not reach a protected member that way.
  bool card_lake(const std::string& json, const std::string& name) {
    if (!fishspot_test::generate("package", json, root_.host("/mnt/mmc0/lakes"))) return false;
    char path[] = "/mnt/mmc0/lakes";
    std::string folder = name, shown = name + " shown";
    return Cfs_LoadLakeData(path, folder.data(), shown.data()) != FALSE;
  }

  test_support::TempRoot root_;
};

CAdvancedSearchData everything() {
  CAdvancedSearchData a{};
  Cfs_InitAdvanceSearch(&a);
  a.bEntireLake = 1;
  return a;
}

TEST_F(CfsInterface, CsmrFollowsLoadsSearchesAndClearsOnly) {
  // Without this registration no 'CSMR' reaches the mailbox and the steps would count 0.
  ASSERT_EQ(H_DATABASE_bRegisterForDataWithConditions(FOURCC("CSMR"), M_CATCH_SIGNAL, FALSE, FALSE, TRUE), TRUE);
  ASSERT_TRUE(fishspot_test::generate("testlakes", "{}", root_.host(pcLakeTestPathOnUnit)));
  FISH_INFO_SPECIES_SEARCH_INFO species{};
  species.s32SearchInfo = 1;
  species.sSearchInfo[0] = {0, 100, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15};
  // The steps share one engine and run in order: the searches work on the lake that the first step
  // loads. Cfs_LoadLakeData gives a notice even when it fails, as in the last row, while the
  // internal load and the test entry give none.
  const struct {
    const char* what;
    void (*call)(CfsInterface*, FISH_INFO_SPECIES_SEARCH_INFO*);
    int notices;
  } steps[] = {
      {"a load", [](CfsInterface* t, FISH_INFO_SPECIES_SEARCH_INFO*) { EXPECT_TRUE(t->card_lake(lake_json("Ovl", 4, 5, 6), "Ovl")); }, 1},
      {"a species search", [](CfsInterface*, FISH_INFO_SPECIES_SEARCH_INFO* s) { EXPECT_EQ(Cfs_SearchLakeBySpieces(s), TRUE); }, 1},
      {"an advanced search", [](CfsInterface*, FISH_INFO_SPECIES_SEARCH_INFO*) {
         CAdvancedSearchData a = everything();
         EXPECT_EQ(Cfs_SearchLakeAdvanceSearch(&a), TRUE);
       }, 1},
      {"a clear", [](CfsInterface*, FISH_INFO_SPECIES_SEARCH_INFO*) { Cfs_ClearSearchResult(); }, 1},
      {"the internal load", [](CfsInterface*, FISH_INFO_SPECIES_SEARCH_INFO*) { Cfs_LoadLakeDataFromInternal(); }, 0},
      {"the test entry", [](CfsInterface*, FISH_INFO_SPECIES_SEARCH_INFO*) { EXPECT_EQ(Cfs_LoadLake(), TRUE); }, 0},
      {"the queries", [](CfsInterface*, FISH_INFO_SPECIES_SEARCH_INFO*) {
         CAdvancedSearchData a{};
         Cfs_InitAdvanceSearch(&a);
         (void)Cfs_IsLakeLoaded();
         (void)Cfs_GetTotalPoints();
         (void)Cfs_GetMaxDepth(U_FEET);
         (void)Cfs_GetTotalSearchResultPoints();
         (void)Cfs_bRenderOverlay(0);
         (void)pGetSearchCondition();
         char name[CFS_STATUS_NAME_BYTES];
         vGetCfsStatus(name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
       }, 0},
      {"a failed load", [](CfsInterface*, FISH_INFO_SPECIES_SEARCH_INFO*) {
         char path[] = "/mnt/mmc1/lakes", lake[] = "None", name[] = "None";
         EXPECT_EQ(Cfs_LoadLakeData(path, lake, name), FALSE);
       }, 1},
  };
  for (const auto& s : steps) {
    s.call(this, &species);
    EXPECT_EQ(notices(), s.notices) << s.what;
  }
}

TEST_F(CfsInterface, AdvancedSearchIsTrueForAnyMatchCount) {
  CAdvancedSearchData a = everything();
  EXPECT_EQ(Cfs_SearchLakeAdvanceSearch(&a), FALSE) << "no lake: no match";
  EXPECT_EQ(Cfs_SearchLakeAdvanceSearch(nullptr), FALSE);
  // The second lake's 70000 lies above 65535: a total kept in 16 bits would come back as 4464.
  const struct {
    int rows, cols, cells;
  } lakes[] = {{2, 2, 1}, {250, 280, 70000}};
  for (const auto& l : lakes) {
    ASSERT_TRUE(card_lake(lake_json("Many", l.rows, l.cols, l.cells), "Many"));
    a = everything();
    EXPECT_EQ(Cfs_SearchLakeAdvanceSearch(&a), TRUE) << l.cells;
    EXPECT_EQ(Cfs_GetTotalSearchResultPoints(), l.cells);
    EXPECT_EQ(Cfs_GetTotalPoints(), l.cells);
  }
}

TEST_F(CfsInterface, InitialisedCriteriaAreZeroWithNoProximity) {
  Cfs_InitAdvanceSearch(nullptr);
  CAdvancedSearchData a;
  // A field that the call leaves alone keeps 0x5A5A5A5A and fails the check.
  std::memset(&a, 0x5A, sizeof a);
  Cfs_InitAdvanceSearch(&a);
  // Reading the structure as an array holds only while its members are S32 without padding; a
  // member of another type needs a check of its own.
  const S32* fields = reinterpret_cast<const S32*>(&a);
  for (std::size_t i = 0; i < sizeof a / sizeof(S32); ++i) {
    const bool proximity = &fields[i] == &a.s32ProximitySearchType;
    EXPECT_EQ(fields[i], proximity ? 99 : 0) << i;
  }
}

TEST_F(CfsInterface, MaxDepthConvertsOnlyToMetres) {
  ASSERT_TRUE(card_lake(lake_json("Deep", 4, 5, 3, 999), "Deep"));
  // The first cell's 999 is the lake's maximum. Feet and fathoms both return it unchanged; for
  // metres 999 * 0.3048 = 304.4952 comes back as the whole number 304.
  EXPECT_EQ(Cfs_GetMaxDepth(U_FEET), 999);
  EXPECT_EQ(Cfs_GetMaxDepth(U_FATHOMS), 999);
  EXPECT_EQ(Cfs_GetMaxDepth(U_METRES), 304);  // 304.4952
}

TEST_F(CfsInterface, TheOverlayWaitsForAFinishedSearchNewerThanItsImage) {
  EXPECT_EQ(Cfs_bRenderOverlay(0), FALSE) << "before any search";
  ASSERT_TRUE(card_lake(lake_json("Seq", 4, 5, 6), "Seq"));
  EXPECT_EQ(Cfs_bRenderOverlay(0), FALSE) << "loaded, not searched";
  CAdvancedSearchData a = everything();
  ASSERT_EQ(Cfs_SearchLakeAdvanceSearch(&a), TRUE);
  // The sequence number after the search just finished. The overlay is due while the image's
  // number is lower, so 0 and drawn - 1 give TRUE and drawn itself FALSE.
  const int drawn = CFishSearch::instance()->s32GetSequenceNo();
  EXPECT_EQ(Cfs_bRenderOverlay(0), TRUE);
  EXPECT_EQ(Cfs_bRenderOverlay(drawn - 1), TRUE);
  EXPECT_EQ(Cfs_bRenderOverlay(drawn), FALSE) << "the image has it";
  Cfs_ClearSearchResult();
  EXPECT_EQ(Cfs_bRenderOverlay(0), FALSE) << "after the clear";
  EXPECT_EQ(Cfs_bRenderOverlay(drawn), FALSE);
  a = everything();
  ASSERT_EQ(Cfs_SearchLakeAdvanceSearch(&a), TRUE);
  // The image still carries the old number, so TRUE here means that the clear did not set the
  // numbering back.
  EXPECT_EQ(Cfs_bRenderOverlay(drawn), TRUE) << "the next search";
}

TEST_F(CfsInterface, TheTestEntryAlternatesItsTwoLakes) {
  ASSERT_TRUE(fishspot_test::generate("testlakes", "{}", root_.host(pcLakeTestPathOnUnit)));
  std::string seen[3];
  for (std::string& name : seen) {
    EXPECT_EQ(Cfs_LoadLake(), TRUE);
    char buf[CFS_STATUS_NAME_BYTES] = {};
    BOOLEAN loaded = FALSE, finished = FALSE;
    vGetCfsStatus(buf, &loaded, nullptr, nullptr, &finished, nullptr, nullptr, nullptr);
    EXPECT_EQ(loaded, TRUE);
    EXPECT_EQ(finished, TRUE);
    name = buf;
  }
  // Compared as a set because either lake may come first; the third load must then give the first
  // one again.
  EXPECT_EQ((std::set<std::string>{seen[0], seen[1]}), (std::set<std::string>{"Ada (Cass) ", "Mille"}));
  EXPECT_EQ(seen[2], seen[0]);
}

TEST_F(CfsInterface, TheStatusCopiesAtMost127CharactersAndAZero) {
  CFishSearch& e = *CFishSearch::instance();
  // A name being rewritten may lack its zero for a moment.
  std::memset(e.m_pcCurrentLakeName, 'Q', sizeof e.m_pcCurrentLakeName);
  e.m_LoadingTimeinMs.store(1234);
  e.m_LoadingPercentage.store(56);
  e.m_SearchTimeinMs.store(78);
  e.m_SearchPercentage.store(90);
  e.m_s32MatchCount.store(321);
  char buf[200];
  std::memset(buf, 'Z', sizeof buf);
  // Both flags start TRUE, so the FALSE expected below must come from the call.
  BOOLEAN loaded = TRUE, finished = TRUE;
  U32 loadMs = 0, loadPct = 0, searchMs = 0, searchPct = 0;
  S32 total = 0;
  vGetCfsStatus(buf, &loaded, &loadMs, &loadPct, &finished, &searchMs, &searchPct, &total);
  // The string ends at the first zero, so 127 Q's place that zero at buf[127]; the Z at buf[128]
  // shows that the copy stopped there.
  EXPECT_EQ(std::string(buf), std::string(127, 'Q'));
  EXPECT_EQ(buf[128], 'Z');
  EXPECT_EQ(loaded, FALSE);
  EXPECT_EQ(finished, FALSE);
  EXPECT_EQ(loadMs, 1234u);
  EXPECT_EQ(loadPct, 56u);
  EXPECT_EQ(searchMs, 78u);
  EXPECT_EQ(searchPct, 90u);
  EXPECT_EQ(total, 321);
  // Gives the name its zero back before TearDown hands the engine to reset_engine().
  e.m_pcCurrentLakeName[0] = '\0';
}

}  // namespace cfs_interface_test

// The model table, its predicates, the version record and first-boot detection.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "runtime/h_database.h"
#include "runtime/model.h"
#include "runtime/version.h"
#include "support/database_env.h"
#include "support/svc_fixture.h"

namespace {

// Initialises the database before and after each test, so that a model or version stored by one
// test does not reach the next. The stored "SMDL" value chooses the row the predicates read, and
// set_model is how a test switches it.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    H_DATABASE_vInit();
    // The result of the last version check outlives a test, so it is reset along with the
    // database.
    VERSION_vResetForTests();
    VERSION_vSetUnicodeLanguageQuery(nullptr);
  }
  void TearDown() override {
    H_DATABASE_vInit();
    VERSION_vSetUnicodeLanguageQuery(nullptr);
  }
  static void set_model(U32 model) { H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), model, P_NORMAL); }
};

TEST(ModelTable, RowsHaveUniqueIdsAndTheBuiltModelRow) {
  std::set<U32> ids;
  for (const MODEL_FEATURES& row : s_modelFeatures) {
    // insert() reports false in second when the id is already present, which catches two rows with
    // one id.
    EXPECT_TRUE(ids.insert(row.eModel).second) << "id " << row.eModel << " twice";
    EXPECT_LT(static_cast<U32>(row.eModel), static_cast<U32>(NUM_MODELS));
    EXPECT_NE(nullptr, row.sModelText);
  }
  EXPECT_EQ(149u, ids.size());
  const S32 i = MODEL_s32FindModelIndex(MODEL_DEFAULT);
  ASSERT_GE(i, 0);
  // The lowest four bits are the international ones, and here they hold 1. That is why the built
  // model is not domestic in the next test.
  EXPECT_EQ(0x10280031ull, s_modelFeatures[i].support_flags);
  EXPECT_STREQ("DRUVE 5 CHIRP GPS G2", s_modelFeatures[i].sModelText);
}

TEST_F(ModelTest, AbsentModelIsTheBuiltOne) {
  EXPECT_EQ(MODEL_DEFAULT, MODEL_eCurrentModel());
  EXPECT_EQ(FALSE, MODEL_bDomesticModel());
  EXPECT_EQ(TRUE, MODEL_bIsColor());
  EXPECT_EQ(FALSE, MODEL_bIceModel());
  EXPECT_EQ(FALSE, MODEL_bSupportsCartography());
  EXPECT_EQ(TRUE, MODEL_bInternationalModel1());  // "SIMT" absent counts as 1
  EXPECT_EQ(FALSE, MODEL_bInternationalModel2());
  // The model stays the same; the stored "SIMT" value alone turns international 1 off and 2 on.
  H_DATABASE_bUpdateValueU32(FOURCC("SIMT"), 2, P_NORMAL);
  EXPECT_EQ(FALSE, MODEL_bInternationalModel1());
  EXPECT_EQ(TRUE, MODEL_bInternationalModel2());
  EXPECT_EQ(TRUE, MODEL_bRegisterModel(MODEL_DEFAULT));
  EXPECT_EQ(FALSE, MODEL_bRegisterModel(static_cast<MODEL_TYPE>(595)));
  EXPECT_EQ(-1, MODEL_s32GetNMEA2000ProductCode());  // "SMDL" absent: no default here
}

TEST_F(ModelTest, EveryPredicateReadsItsBitOfTheCurrentRow) {
  struct Predicate {
    BOOLEAN (*call)();
    U64 mask;
  };
  // International 1 and 2 are left out because they also depend on "SIMT" and not on a bit alone.
  const Predicate predicates[] = {
      {MODEL_bInternationalModel3, MODEL_FEATURE_INTERNATIONAL_3},
      {MODEL_bInternationalModel4, MODEL_FEATURE_INTERNATIONAL_4},
      {MODEL_bIceModel, MODEL_FEATURE_ICE},
      {MODEL_bFishFinderSeries, MODEL_FEATURE_FISH_FINDER_SERIES},
      {MODEL_bDisplay160x240, MODEL_FEATURE_DISPLAY_160X240},
      {MODEL_bDisplay240x240, MODEL_FEATURE_DISPLAY_240X240},
      {MODEL_bDisplay240x320, MODEL_FEATURE_DISPLAY_240X320},
      {MODEL_bIsDownImaging, MODEL_FEATURE_DOWN_IMAGING},
      {MODEL_bIsColor, MODEL_FEATURE_COLOR},
      {MODEL_bSupportsCartography, MODEL_FEATURE_CARTOGRAPHY},
  };
  constexpr U64 kInternational = 0xF;
  for (const MODEL_FEATURES& row : s_modelFeatures) {
    set_model(row.eModel);
    for (const Predicate& p : predicates) {
      // The masked bits are turned into TRUE or FALSE first. A bit such as 0x10 would otherwise
      // never equal the BOOLEAN a predicate returns.
      EXPECT_EQ((row.support_flags & p.mask) != 0 ? TRUE : FALSE, p.call())
          << "model " << row.eModel << " mask " << std::hex << p.mask;
    }
    // Domestic has no bit of its own: it means that none of the four international bits is set.
    EXPECT_EQ((row.support_flags & kInternational) == 0 ? TRUE : FALSE, MODEL_bDomesticModel());
  }
}

TEST_F(ModelTest, ModelWithoutARowHasNoFeaturesAndIsDomestic) {
  // No row has id 3, so the flags count as zero: every feature is off, and having no international
  // bit makes the model domestic.
  set_model(3);
  EXPECT_EQ(FALSE, MODEL_bIsColor());
  EXPECT_EQ(FALSE, MODEL_bInternationalModel1());
  EXPECT_EQ(TRUE, MODEL_bDomesticModel());
  // An unknown id gives five spaces and not null, so the text can be used without a check.
  EXPECT_STREQ("     ", MODEL_pcFetchModelText(static_cast<MODEL_TYPE>(3)));
  EXPECT_STREQ("     ", MODEL_pcFetchModelText(static_cast<MODEL_TYPE>(0)));
}

TEST_F(ModelTest, FirstRowIsLookedUpLikeAnyOther) {
  const MODEL_FEATURES& first = s_modelFeatures[0];
  // Index 0 is a valid hit and -1 is the miss, so callers must compare with >= 0 and not test for
  // non-zero.
  EXPECT_EQ(0, MODEL_s32FindModelIndex(first.eModel));
  EXPECT_STREQ(first.sModelText, MODEL_pcFetchModelText(first.eModel));
  EXPECT_EQ(static_cast<S32>(first.eModel), MODEL_s32FindModel(first.sModelText));
  set_model(first.eModel);
  EXPECT_EQ((first.support_flags & MODEL_FEATURE_COLOR) != 0 ? TRUE : FALSE, MODEL_bIsColor());
}

TEST_F(ModelTest, NameLookUpIsExactAndTheEarlierRowWins) {
  EXPECT_EQ(-1, MODEL_s32FindModel(nullptr));
  EXPECT_EQ(-1, MODEL_s32FindModel("NO SUCH UNIT"));
  // The same name in lower case is not found, as the comparison respects case.
  EXPECT_EQ(-1, MODEL_s32FindModel("druve 5 chirp gps g2"));
  EXPECT_EQ(594, MODEL_s32FindModel("DRUVE 5 CHIRP GPS G2"));
  // A name two rows share gives the id of the first of them.
  bool found_shared = false;
  for (int i = 0; i < MODEL_TABLE_ROWS && !found_shared; ++i) {
    for (int j = i + 1; j < MODEL_TABLE_ROWS; ++j) {
      if (std::strcmp(s_modelFeatures[i].sModelText, s_modelFeatures[j].sModelText) == 0) {
        // The outer loop goes upwards, so row i is the first to carry this name. Looking up the
        // text of row j must therefore return the id of row i.
        EXPECT_EQ(static_cast<S32>(s_modelFeatures[i].eModel), MODEL_s32FindModel(s_modelFeatures[j].sModelText));
        found_shared = true;
        break;
      }
    }
  }
  // Without this check a table of unique names would pass although the shared case was never
  // tried.
  EXPECT_TRUE(found_shared);
}

TEST_F(ModelTest, ProductCodesOfTheNewestModels) {
  set_model(MODEL_DEFAULT);
  // The built model has a row in the feature table but no product number, which also gives -1.
  EXPECT_EQ(-1, MODEL_s32GetNMEA2000ProductCode());
  for (const MODEL_PRODUCT_NUMBER& row : s_productNum) {
    set_model(row.eModel);
    EXPECT_EQ(row.s32ProductNum, MODEL_s32GetNMEA2000ProductCode());
  }
}

TEST_F(ModelTest, FirstBootWritesTheVersionAndTheNextStartSeesNoChange) {
  // Nothing is stored under "SFVR" yet, which counts as a change, and the check itself writes the
  // current number.
  EXPECT_EQ(TRUE, VERSION_bDetectVersionChange());
  EXPECT_EQ(TRUE, VERSION_bIsVersionChanged());
  EXPECT_EQ(TRUE, VERSION_bIsUpgradingToGroupedWaypointManagement());
  U32 stored = 0;
  ASSERT_EQ(TRUE, H_DATABASE_bFetchU32(FOURCC("SFVR"), &stored, nullptr, nullptr));
  EXPECT_EQ(2330u, stored);

  H_DATABASE_bUpdateValueU32(FOURCC("SAGS"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SAGE"), 3, P_NORMAL);
  // Calling the check again stands for the next start: 2330 is stored now, so nothing has changed.
  EXPECT_EQ(FALSE, VERSION_bDetectVersionChange());
  EXPECT_EQ(FALSE, VERSION_bIsVersionChanged());
  EXPECT_EQ(FALSE, VERSION_bIsUpgradingToGroupedWaypointManagement());
  // "SAGS" is 3 and "SAGE" now 4. The differing pair alone reports the waypoint upgrade, while the
  // version check still says FALSE.
  H_DATABASE_bUpdateValueU32(FOURCC("SAGE"), 4, P_NORMAL);
  EXPECT_EQ(FALSE, VERSION_bDetectVersionChange());
  EXPECT_EQ(TRUE, VERSION_bIsUpgradingToGroupedWaypointManagement());

  // One below the current number is enough to count as a change, and the stored value is brought
  // back to 2330.
  H_DATABASE_bUpdateValueU32(FOURCC("SFVR"), 2329, P_NORMAL);
  EXPECT_EQ(TRUE, VERSION_bDetectVersionChange());
  H_DATABASE_bFetchU32(FOURCC("SFVR"), &stored, nullptr, nullptr);
  EXPECT_EQ(2330u, stored);
}

TEST_F(ModelTest, VersionRecordTexts) {
  const VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
  EXPECT_STREQ("2.330", v->version);
  EXPECT_STREQ("Jul 27 2020", v->date);
  EXPECT_STREQ("800Mhz", v->speed);
  EXPECT_STREQ("---", v->rev);
  H_DATABASE_bUpdateValueU32(FOURCC("CREV"), 12, P_NORMAL);
  // The record is fetched again after the store, since the revision text is taken from "CREV" when
  // that exists and is "---" otherwise.
  EXPECT_STREQ("12", VERSION_pversion_infoGetCurrentVersion()->rev);
}

TEST_F(ModelTest, VersionRecordIsWideInAUnicodeLanguage) {
  VERSION_vSetUnicodeLanguageQuery([]() -> BOOLEAN { return TRUE; });
  const VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
  // Each character is two bytes with the zero byte first, so six characters and a two-byte end
  // make 14. The lengths are explicit because a C string would stop at the first zero. The
  // literals are split so that a digit does not join the \0 before it as one octal escape.
  EXPECT_EQ(std::string("\0"
                        "8\0"
                        "0\0"
                        "0\0"
                        "M\0"
                        "h\0"
                        "z\0\0",
                        14),
            std::string(v->speed, 14));
  EXPECT_EQ(std::string("\0"
                        "-\0"
                        "-\0"
                        "-\0\0",
                        8),
            std::string(v->rev, 8));
  // Compares only the first three characters, "2.3", which are six bytes.
  EXPECT_EQ(std::string("\0"
                        "2\0"
                        ".\0"
                        "3",
                        6),
            std::string(v->version, 6));
}

}  // namespace

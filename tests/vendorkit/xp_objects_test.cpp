// The object texts' set-up: what xp_Init accepts at the bounds of its
// language and depth unit, and that a refused call keeps the set-up in force.
#include <gtest/gtest.h>

#include "vendorkit/pltr_draw.h"
#include "vendorkit/xp_objects.h"

namespace {

// Calls go through xp_Init and results are read back through xp_GetSetup, because the set-up
// outlives the call that made it. The fixture clears that shared state around each test. Its three
// contexts stay zeroed and serve as distinct addresses: the tests compare pointers, not contents.
class XpObjects : public ::testing::Test {
 protected:
  void SetUp() override { xp_Reset(); }
  // The set-up may still point at this fixture's members, which die with it.
  void TearDown() override { xp_Reset(); }
  RESOURCECONTEXT2 chart_{};
  RESOURCECONTEXT2 guide_{};
  RESOURCECONTEXT2 photos_{};
};

TEST_F(XpObjects, NothingIsSetUpBeforeTheFirstCall) {
  const XP_SETUP s = xp_GetSetup();
  EXPECT_EQ(s.bReady, FALSE);
  EXPECT_EQ(s.pChart, nullptr);
}

TEST_F(XpObjects, LanguagesAndUnitsAreTakenWithinTheirBounds) {
  struct CASE {
    SINT language;
    SINT unit;
    bool chart;
    ERRORCODE result;
  };
  // Each refused row breaks one rule only, so a failure names its cause.
  const CASE cases[] = {
      {0, PL_METERS, true, VENDOR_OK},
      {XP_LANGUAGES - 1, PL_FATHOMS, true, VENDOR_OK},
      {-1, PL_METERS, true, VENDOR_ERR_ARGUMENT},
      {XP_LANGUAGES, PL_METERS, true, VENDOR_ERR_ARGUMENT},
      {3, PL_FEET, true, VENDOR_OK},
      {3, PL_METERS - 1, true, VENDOR_ERR_ARGUMENT},
      {3, PL_FATHOMS + 1, true, VENDOR_ERR_ARGUMENT},
      {3, PL_FEET, false, VENDOR_ERR_ARGUMENT},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << "language " << c.language << " unit " << c.unit << " chart " << c.chart);
    // A set-up in force before the call.
    ASSERT_EQ(xp_Init(7, &guide_, nullptr, nullptr, PL_METERS), VENDOR_OK);
    // The earlier call passed guide_ as the chart and no guide, so a refused call that stored
    // either pointer would show below.
    EXPECT_EQ(xp_Init(c.language, c.chart ? &chart_ : nullptr, &guide_, &photos_, c.unit), c.result);
    const XP_SETUP s = xp_GetSetup();
    // Holds on both paths, since the earlier call was accepted.
    EXPECT_EQ(s.bReady, TRUE);
    if (c.result == VENDOR_OK) {
      EXPECT_EQ(s.iLanguage, c.language);
      EXPECT_EQ(s.iDepthUnit, c.unit);
      EXPECT_EQ(s.pChart, &chart_);
      EXPECT_EQ(s.pGuide, &guide_);
      EXPECT_EQ(s.pPhotos, &photos_);
    } else {
      // Refused: the set-up in force stays.
      EXPECT_EQ(s.iLanguage, 7);
      EXPECT_EQ(s.pChart, &guide_);
      EXPECT_EQ(s.pGuide, nullptr);
    }
  }
}

TEST_F(XpObjects, CompanionsMayBeMissing) {
  // Unlike the chart, whose absence is refused above, guide and photos may be null.
  ASSERT_EQ(xp_Init(1, &chart_, nullptr, nullptr, PL_FEET), VENDOR_OK);
  const XP_SETUP s = xp_GetSetup();
  EXPECT_EQ(s.pGuide, nullptr);
  EXPECT_EQ(s.pPhotos, nullptr);
  EXPECT_EQ(s.iDepthUnit, PL_FEET);
}

}  // namespace

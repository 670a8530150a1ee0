// The transducer table and its capability queries.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_sonar_db.h"
#include "runtime/language.h"
#include "runtime/system_states.h"
#include "sonar/s_transducer.h"

namespace {

class TransducerTable : public ::testing::Test {
 protected:
  void SetUp() override { FakeSonarDb::instance().install(); }
  void TearDown() override { FakeSonarDb::instance().uninstall(); }
  FakeSonarDb& db = FakeSonarDb::instance();
};

TEST_F(TransducerTable, ThirtyNineRowsEachHoldingItsOwnId) {
  for (U8 id = 0; id < NUMBER_OF_TRANSDUCERS; ++id) {
    // The row number and the id must agree, because a row is found by using the id as an index.
    EXPECT_EQ(s_sTransducerSpecifics[id].u8TransducerID, id);
    ASSERT_NE(s_sTransducerSpecifics[id].pString, nullptr);
    ASSERT_NE(s_sTransducerSpecifics[id].pFrequencies, nullptr);
  }
  // These rows exist but name no transducer, so an id inside the table can still be Unknown.
  for (U8 id : {0, 12, 13, 14, 32}) {
    EXPECT_STREQ((*S_TRANSDUCER_pasGetTransducerName(id))[0], "Unknown") << int(id);
  }
  EXPECT_STREQ(s_sTransducerSpecifics[0].pFrequencies, "");
  EXPECT_STREQ(s_sTransducerSpecifics[26].pFrequencies, "200/83 455/800/1210");
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducer(38), 0x7066400u);
  // 38 is the last row; the id one past it has no beams.
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducer(39), 0u);
  EXPECT_STREQ((*S_TRANSDUCER_pasGetTransducerName(200))[LANGUAGE_TURKISH], "Unknown");
  // The wide-text languages hold no narrow text: menus widen the English one.
  for (U32 language = LANGUAGE_JAPANESE; language <= LANGUAGE_ENGLISH_UNICODE; ++language) {
    EXPECT_EQ((*S_TRANSDUCER_pasGetTransducerName(1))[language], nullptr) << language;
  }
}

TEST_F(TransducerTable, BeamsBySource) {
  // For id 26 the six masks share no bit, so each beam belongs to one source. Id 2 answers the
  // same 0x100 for side and down imaging, and for the 360 source the mask 0x163 by which the
  // capability query finds it. Id 40 is past the table and has no beams.
  struct Case {
    U8 id;
    U16 source;
    U32 mask;
  } cases[] = {
      {26, SONAR_SOURCE_SI, 0x2C00}, {26, SONAR_SOURCE_DI, 0x700000}, {26, SONAR_SOURCE_CHIRP_SI, 0xC004000},
      {26, SONAR_SOURCE_2D, 0x3},    {26, SONAR_SOURCE_CHIRP, 0x60},  {26, SONAR_SOURCE_CHIRP_DI, 0x60800000},
      {2, SONAR_SOURCE_SI, 0x100},   {2, SONAR_SOURCE_DI, 0x100},     {2, SONAR_SOURCE_360, 0x163},
      {15, GPS_SOURCE, 0x603000C9},  {40, SONAR_SOURCE_2D, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducerAndSource(c.id, c.source), c.mask)
        << "id " << int(c.id) << " source " << c.source;
  }
}

TEST_F(TransducerTable, ModelBeamsAndBeamsToDisplay) {
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsSupportedByModel(), 0x77u);
  db.set(FOURCC("SICE"), TRUE);  // default 27
  EXPECT_EQ(S_TRANSDUCER_u32GetLocalBeamsSupportedByModel(), 0x77u);
  // The answers hold only beams the model has, 0x77: of id 15's 0x603000C9 that leaves 0x41, and
  // id 38's 0x7066400 shares no bit with it.
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsToDisplay(15), 0x41u);
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsToDisplay(38), 0u);
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsToDisplay(39), 0u);
}

TEST_F(TransducerTable, TransducerByCapability) {
  // Masks must match as a whole: 0x163 contains all of 0x63, yet each finds its own id. A mask no
  // row has answers 0, while the mask 0 finds row 32.
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x41), 7);
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0), 32);
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x63), 1);
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x163), 2);
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x55), 4);
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x6CF06C41), 31);
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x12345), 0);
}

TEST_F(TransducerTable, DefaultTransducerFromIceModeStateAndModel) {
  EXPECT_EQ(S_TRANSDUCER_u32GetDefaultTransducer(), 1u);  // no ice item
  db.set(FOURCC("SICE"), FALSE);
  EXPECT_EQ(S_TRANSDUCER_u32GetDefaultTransducer(), 1u);
  db.set(FOURCC("SICE"), TRUE);
  // With the ice item TRUE, the state decides between 27 and 1.
  db.set(FOURCC("CCST"), STATE_NORMAL_RUN);
  EXPECT_EQ(S_TRANSDUCER_u32GetDefaultTransducer(), 27u);
  db.set(FOURCC("CCST"), STATE_POINT_OF_SALE);  // not an ice model
  EXPECT_EQ(S_TRANSDUCER_u32GetDefaultTransducer(), 1u);
}

TEST_F(TransducerTable, DefaultTest) {
  // A missing setting counts as the default. SSTD replaces the default of 1, so 4 is first not the
  // default and then is, with SSTS unchanged.
  EXPECT_TRUE(S_TRANSDUCER_bIsDefaultTransducer());  // no SSTS
  db.set(FOURCC("SSTS"), 1);
  EXPECT_TRUE(S_TRANSDUCER_bIsDefaultTransducer());
  db.set(FOURCC("SSTS"), 4);
  EXPECT_FALSE(S_TRANSDUCER_bIsDefaultTransducer());
  db.set(FOURCC("SSTD"), 4);
  EXPECT_TRUE(S_TRANSDUCER_bIsDefaultTransducer());
}

TEST_F(TransducerTable, SideAndDownImagingSets) {
  EXPECT_FALSE(S_TRANSDUCER_bIsSideImaging());
  EXPECT_FALSE(S_TRANSDUCER_bIsDownImaging());
  int side = 0, down = 0;
  for (U32 id = 0; id < NUMBER_OF_TRANSDUCERS; ++id) {
    db.set(FOURCC("SSTS"), id);
    // The queries answer 1 or 0, so the sums count ids; both totals agree with the lists in the
    // facts test.
    side += S_TRANSDUCER_bIsSideImaging();
    down += S_TRANSDUCER_bIsDownImaging();
  }
  EXPECT_EQ(side, 11);
  EXPECT_EQ(down, 11);
  db.set(FOURCC("SSTS"), 26);
  EXPECT_TRUE(S_TRANSDUCER_bIsSideImaging());
  EXPECT_TRUE(S_TRANSDUCER_bIsDownImaging());
  db.set(FOURCC("SSTS"), 34);
  EXPECT_TRUE(S_TRANSDUCER_bIsSideImaging());
  EXPECT_FALSE(S_TRANSDUCER_bIsDownImaging());
}

TEST_F(TransducerTable, SupportedTransducers) {
  // The supported ids are the model list and the default, 1. Having a row is not enough, as 26
  // shows.
  for (U8 id : {0, 1, 4, 19, 20, 21, 22, 24, 29}) EXPECT_TRUE(S_TRANSDUCER_bIsSupportedTransducer(id)) << int(id);
  for (U8 id : {2, 26, 27, 38}) EXPECT_FALSE(S_TRANSDUCER_bIsSupportedTransducer(id)) << int(id);
}

TEST_F(TransducerTable, SmallQueries) {
  db.set(FOURCC("CSFL"), 50);
  // CSFL is in kilohertz: 50 * 1000 = 50000.
  EXPECT_EQ(S_TRANSDUCER_u32LFBeamFrequencyHertz(), 50000u);
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 200.0f);
  EXPECT_FALSE(S_TRANSDUCER_bVexaImagingSupportedByModel());
  S_TRANSDUCER_vSet2DTransducer(22);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 22);
  // Put back to 0 so that 22 is not left for later tests.
  S_TRANSDUCER_vSet2DTransducer(0);
}

}  // namespace

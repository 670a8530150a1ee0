// Beam selection of the 2D sonar and the per-beam sensitivity offsets.
#include <gtest/gtest.h>

#include "menu_recorder.h"
#include "sonar/s_transducer_beams.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/s_transducer_phrases.h"

namespace {

using namespace menu_rec;
using namespace sonar_text;

// The tests set the database values, call a menu function and look at the records that take
// returns. Since take also empties the recorder, each look sees only the calls made since the one
// before.
class BeamMenus : public MenuRecorderTest {};

// With CHIRP off the band becomes 10. With it on, a stored 10 is first replaced by the saved band,
// and then a band that the transducer does not offer is replaced by its fallback. For transducer 1
// a stored 10 with 15 saved becomes 15, which is not in its list, and so ends as 13.
TEST_F(BeamMenus, ChirpBandIsCorrectedPerTransducer) {
  struct Case {
    U32 transducer;
    bool chirp;
    U32 stored;  // "SCFT" before
    U32 saved;   // "SCMS"
    U32 expected;
  } cases[] = {
      {1, true, 11, 16, 13},                           // not a choice of the medium/high list
      {1, true, 16, 11, 16},                           // a choice: kept
      {1, false, 16, 16, 10},                          // CHIRP off
      {26, false, 13, 13, 10}, {1, true, 10, 16, 16},  // restored from the saved band
      {1, true, 10, 15, 13},                           // restored, then not a choice
      {23, true, 13, 13, 12},                          // low/medium: 13 is not a choice, 23 falls back to 12
      {19, true, 16, 16, 11},  {20, true, 16, 16, 12},
      {33, true, 16, 16, 13},  {38, true, 16, 16, 16},  // left unchanged
  };
  for (const Case& c : cases) {
    // Clearing first keeps the band corrected in one case from becoming the start of the next.
    db.clear();
    db.set(FOURCC("SCFE"), c.chirp ? 1 : 0);
    db.set(FOURCC("SCFT"), c.stored);
    db.set(FOURCC("SCMS"), c.saved);
    S_TRANSDUCER_vUpdateBeamSelect(static_cast<U8>(c.transducer));
    EXPECT_EQ(db.get(FOURCC("SCFT")), c.expected) << c.transducer << " " << c.stored << " " << c.saved;
    // The menu calls do not matter here and are thrown away.
    take();
  }
}

TEST_F(BeamMenus, SelectorAndSensitivityByGroup) {
  db.set(FOURCC("SCFE"), 0);
  S_TRANSDUCER_vUpdateBeamSelect(4);
  auto recs = take();
  auto sens = with(recs, ADD_ITEM, &Sensitivity_50kHz);
  auto sel = with(recs, ADD_ITEM, &Display_Frequency_2D);
  ASSERT_EQ(sens.size(), 1u);
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_EQ(sel[0].item, FOURCC("SSSV"));
  EXPECT_EQ(sel[0].texts[0], &kHz50);
  EXPECT_EQ(sel[0].values[2], 5u);
  // The sensitivity comes just before the selector.
  size_t si = 0, ss = 0;
  for (size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].kind == ADD_ITEM && recs[i].title == &Sensitivity_50kHz) si = i;
    if (recs[i].kind == ADD_ITEM && recs[i].title == &Display_Frequency_2D) ss = i;
  }
  // Both positions start at 0, but the size checks above have already made sure that each record
  // exists, exactly once.
  EXPECT_EQ(si + 1, ss);
  // 19 with CHIRP on: no selector at all.
  db.set(FOURCC("SCFE"), 1);
  S_TRANSDUCER_vUpdateBeamSelect(19);
  recs = take();
  EXPECT_TRUE(with(recs, ADD_ITEM, &CHIRP_Display_Frequency_2D).empty());
  EXPECT_TRUE(with(recs, ADD_ITEM, &Display_Frequency_2D).empty());
  // The band is corrected even though no selector is shown for it.
  EXPECT_EQ(db.get(FOURCC("SCFT")), 11u);
  // 1 with CHIRP on: the CHIRP list bound to "SCFT".
  S_TRANSDUCER_vUpdateBeamSelect(1);
  sel = with(take(), ADD_ITEM, &CHIRP_Display_Frequency_2D);
  ASSERT_EQ(sel.size(), 1u);
  // With CHIRP off the selector was bound to another item, SSSV.
  EXPECT_EQ(sel[0].item, FOURCC("SCFT"));
  EXPECT_EQ(sel[0].values[2], 16u);
}

TEST_F(BeamMenus, IceTransducerGetsConeAngleAlwaysAndChirpIrWithChirp) {
  db.set(FOURCC("SCFE"), 0);
  S_TRANSDUCER_vUpdateBeamSelect(27);
  auto recs = take();
  EXPECT_EQ(with(recs, ADD_ITEM, &Cone_Angle).size(), 20u);
  EXPECT_TRUE(with(recs, ADD_ITEM, &CHIRP_IR).empty());
  // With CHIRP off the item is removed just as many times as it is added with CHIRP on, so none
  // stays behind after a switch.
  EXPECT_EQ(with(recs, REMOVE_ITEM, &CHIRP_IR).size(), 20u);
  db.set(FOURCC("SCFE"), 1);
  S_TRANSDUCER_vUpdateBeamSelect(27);
  recs = take();
  EXPECT_EQ(with(recs, ADD_ITEM, &Cone_Angle).size(), 20u);
  EXPECT_EQ(with(recs, ADD_ITEM, &CHIRP_IR).size(), 20u);
}

// Ice mode changes the wording from sensitivity to gain, and CHIRP turns the title into an offset
// and moves the priority. The bound item stays the same in all four cases.
TEST_F(BeamMenus, SensitivityTitlesByModes) {
  struct Case {
    bool ice, chirp;
    MENU_TITLE title;
    MENU_PRIORITY priority;
  } cases[] = {{false, false, &Sensitivity_50kHz, MENU_50KHZ_SENSITIVITY},
               {true, false, &Gain_50kHz, MENU_50KHZ_SENSITIVITY},
               {false, true, &Low_Sensitivity_Offset, MENU_LOW_SENSITIVITY},
               {true, true, &Low_Gain_Offset, MENU_LOW_SENSITIVITY}};
  for (const Case& c : cases) {
    set_ice(c.ice);
    db.set(FOURCC("SCFE"), c.chirp ? 1 : 0);
    vMenu50kHzSensitivity(TRUE);
    auto recs = take();
    ASSERT_EQ(recs.size(), 9u);  // eight removals, then the slider
    EXPECT_EQ(recs[8].title, c.title);
    EXPECT_EQ(recs[8].priority, c.priority);
    EXPECT_EQ(recs[8].item, FOURCC("SSS5"));
    EXPECT_FLOAT_EQ(recs[8].limits[0].fMinimum, -10.0f);
  }
  vMenu83kHzSensitivity(FALSE);
  // Switching off makes the same eight removals and adds no slider. They do not depend on the
  // modes, so a slider added under another title goes as well.
  EXPECT_EQ(take().size(), 8u);
}

TEST_F(BeamMenus, LowFrequencyBeamWrites) {
  vSetLFBeam50kHz(TRUE);
  EXPECT_EQ(db.get(FOURCC("CSFL")), 50u);
  vSetLFBeam83kHz(TRUE);
  EXPECT_EQ(db.get(FOURCC("CSFL")), 83u);
  // FALSE writes nothing, so the 83 from the call before is still there.
  vSetLFBeam50kHz(FALSE);
  EXPECT_EQ(db.get(FOURCC("CSFL")), 83u);
  // Set back to 50 first; otherwise the 83 expected below could be left over from before.
  db.set(FOURCC("CSFL"), 50);
  vSetLFBeamNone(TRUE);
  EXPECT_EQ(db.get(FOURCC("CSFL")), 83u);
}

TEST_F(BeamMenus, TwoHundredKilohertzSelectorOfTheDownImagingTransducers) {
  // The selector takes the transducer from the database, not from an argument, so it must be set
  // before the call.
  db.set(FOURCC("SSTS"), 17);
  vMenuBeam200kHzSelect(TRUE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].texts[0], &kHz83);
  EXPECT_EQ(recs[0].count, 2u);
  db.set(FOURCC("SSTS"), 15);  // the unit has no 455 kHz 2D beam
  vMenuBeam200kHzSelect(TRUE);
  EXPECT_TRUE(take().empty());
}

}  // namespace

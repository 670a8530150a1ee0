// CHIRP configuration: the factory bands, the configuration sub-menu and its
// band sliders, the imaging display-frequency selectors.
#include <gtest/gtest.h>

#include "menu_recorder.h"
#include "sonar/s_transducer_chirp.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/s_transducer_phrases.h"
#include "ui/t_menu_phrases.h"

namespace {

using namespace menu_rec;
using namespace sonar_text;

// The tests put the transducer and the CHIRP switches into the database, call a reset or menu
// function, and then check either the bands written back or the menu calls recorded. Those calls
// pile up until take empties the recorder.
class ChirpMenus : public MenuRecorderTest {
 protected:
  // Lists the sliders added to one sub-menu in the order of the calls, so comparing with an
  // expected list checks order and completeness at once. Other controls, such as a mode choice,
  // are left out.
  std::vector<FOURCHARID> slider_items(const std::vector<Rec>& recs, MENU_TITLE subMenu) {
    std::vector<FOURCHARID> out;
    for (const Rec& r : recs) {
      if (r.kind == ADD_ITEM && r.subMenu == subMenu && r.control == M_SLIDER) out.push_back(r.item);
    }
    return out;
  }
};

TEST_F(ChirpMenus, ResetOfTheIceTransducerWithRejectionUsesTheRejectionBand) {
  db.set(FOURCC("SSTS"), 27);
  // Setting 3 leads to the band 220 to 250 below. The cone angle has no say while rejection is on.
  db.set(FOURCC("SICR"), 3);
  S_TRANSDUCER_vChirpConfigReset();
  EXPECT_EQ(db.get(FOURCC("SCFE")), 1u);
  EXPECT_EQ(db.get(FOURCC("SCHL")), 220u);
  EXPECT_EQ(db.get(FOURCC("SCHU")), 250u);
  EXPECT_EQ(db.get(FOURCC("SCFT")), 13u);
  EXPECT_EQ(db.get(FOURCC("SCF3")), 140u);
  EXPECT_EQ(db.get(FOURCC("SCTL")), 410u);  // above 18
  // Without rejection the cone angle decides.
  db.set(FOURCC("SICR"), 0);
  // With rejection off, cone angle 1 gives the wider band 140 to 200 instead.
  db.set(FOURCC("SICA"), 1);
  S_TRANSDUCER_vChirpConfigReset();
  EXPECT_EQ(db.get(FOURCC("SCHL")), 140u);
  EXPECT_EQ(db.get(FOURCC("SCHU")), 200u);
}

// The cases 18 and 19 sit on either side of the limit for SCTL: 440 up to 18 and 410 above it.
TEST_F(ChirpMenus, ResetHighBandsByTransducer) {
  struct Case {
    U32 t;
    U32 lo, hi, tl;
  } cases[] = {{1, 175, 225, 440}, {4, 180, 220, 440}, {15, 185, 225, 440}, {18, 180, 220, 440}, {19, 175, 225, 410}};
  for (const Case& c : cases) {
    // Keys left from an earlier case would hide a value that the reset fails to write, and would
    // spoil the check that SCF1 is absent.
    db.clear();
    db.set(FOURCC("SSTS"), c.t);
    S_TRANSDUCER_vChirpConfigReset();
    EXPECT_EQ(db.get(FOURCC("SCHL")), c.lo) << c.t;
    EXPECT_EQ(db.get(FOURCC("SCHU")), c.hi) << c.t;
    EXPECT_EQ(db.get(FOURCC("SCTL")), c.tl) << c.t;
    EXPECT_FALSE(db.has(FOURCC("SCF1"))) << c.t;  // no ice bands
    EXPECT_EQ(db.item(FOURCC("SCHL")).type, static_cast<U32>(D_FREQUENCY));
    EXPECT_EQ(db.item(FOURCC("SCHL")).priority, 2u);
    EXPECT_EQ(db.get(FOURCC("SCJE")), 1u);
  }
  // The database still holds the result of the last case, transducer 19. Values of this band are
  // floats in MHz, unlike the whole kHz above.
  EXPECT_FLOAT_EQ(db.get_float(FOURCC("SC1L")), 1.15f);
  EXPECT_EQ(db.item(FOURCC("SC1L")).type, static_cast<U32>(D_FREQUENCY_MHZ));
}

TEST_F(ChirpMenus, ResetImagingBandsOfTheWideChirpModels) {
  db.set(FOURCC("SSTS"), 33);
  S_TRANSDUCER_vChirpConfigReset();
  EXPECT_EQ(db.get(FOURCC("SC4L")), 440u);
  EXPECT_EQ(db.get(FOURCC("SC8L")), 790u);
  // 1.15 is the upper limit here, whereas for transducer 19 the same figure is the lower one,
  // SC1L.
  EXPECT_FLOAT_EQ(db.get_float(FOURCC("SC1U")), 1.15f);
  db.set(FOURCC("SSTS"), 37);
  S_TRANSDUCER_vChirpConfigReset();
  EXPECT_EQ(db.get(FOURCC("SCEL")), 400u);
  EXPECT_FLOAT_EQ(db.get_float(FOURCC("SCAL")), 1.025f);
}

TEST_F(ChirpMenus, TwoDimensionalSpectrumOnlyWithChirpOn) {
  db.set(FOURCC("SSTS"), 1);
  db.set(FOURCC("SCFE"), 0);
  S_TRANSDUCER_vUpdateChirpFreqMenu();
  auto recs = take();
  // With CHIRP off nothing may be added, only taken away, whatever was shown before.
  for (const Rec& r : recs) EXPECT_EQ(r.kind, REMOVE_ITEM);
  EXPECT_EQ(recs.size(), 17u);  // 16 sliders and the sub-menu
  db.set(FOURCC("SCFE"), 1);
  S_TRANSDUCER_vUpdateChirpFreqMenu();
  recs = take();
  auto sub = with(recs, ADD_ITEM, &Chirp_Frequencies);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0].subMenu, &CHIRP_Config);
  EXPECT_EQ(sub[0].priority, MENU_CHIRP_FREQ_SELECT);
  // Transducer 1 gets two pairs of limits, and each pair has its lower limit first.
  const std::vector<FOURCHARID> expected = {FOURCC("SCML"), FOURCC("SCMU"), FOURCC("SCHL"), FOURCC("SCHU")};
  EXPECT_EQ(slider_items(recs, &Chirp_Frequencies), expected);
  // A transducer with nothing to narrow leaves no empty sub-menu: the last
  // word on it is its removal.
  db.set(FOURCC("SSTS"), 3);
  S_TRANSDUCER_vUpdateChirpFreqMenu();
  recs = take();
  EXPECT_TRUE(slider_items(recs, &Chirp_Frequencies).empty());
  ASSERT_FALSE(recs.empty());
  // The order of the calls counts here: an adding after the removal would leave the sub-menu
  // standing.
  EXPECT_EQ(recs.back().kind, REMOVE_ITEM);
  EXPECT_EQ(recs.back().title, &Chirp_Frequencies);
}

TEST_F(ChirpMenus, DownImagingSlidersOfTransducer33) {
  // Both switches are set before the update, because it reads them to decide on the mode item and
  // the sliders.
  db.set(FOURCC("SCIC"), 1);
  db.set(FOURCC("SCIE"), 1);
  db.set(FOURCC("SSTS"), 33);
  S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(33);
  auto recs = take();
  const std::vector<FOURCHARID> expected = {FOURCC("SC4L"), FOURCC("SC4U"), FOURCC("SC1L"), FOURCC("SC1U")};
  EXPECT_EQ(slider_items(recs, &CHIRP_Imaging_DI_Spectrum), expected);
  auto mode = with(recs, ADD_ITEM, &DI_CHIRP_Mode);
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0].item, FOURCC("SCIE"));
  // Normal limits of the 1.2 MHz band, then the super-user ones.
  auto vexa = with(recs, ADD_ITEM, &DIVexa_Start);
  ASSERT_EQ(vexa.size(), 1u);
  EXPECT_FLOAT_EQ(vexa[0].limits[0].fMinimum, 1.0f);
  EXPECT_FLOAT_EQ(vexa[0].limits[0].fMaximum, 1.3f);
  // The super-user setting widens the range from 1.0-1.3 to 0.8-2.0 MHz. It takes effect at the
  // next update, which builds the slider again.
  db.set(FOURCC("SMSU"), 1);
  S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(33);
  vexa = with(take(), ADD_ITEM, &DIVexa_Start);
  ASSERT_EQ(vexa.size(), 1u);
  EXPECT_FLOAT_EQ(vexa[0].limits[0].fMinimum, 0.8f);
  EXPECT_FLOAT_EQ(vexa[0].limits[0].fMaximum, 2.0f);
  EXPECT_FLOAT_EQ(vexa[0].limits[0].fIncrement, 0.001f);
}

TEST_F(ChirpMenus, ConfigurationFollowsTheRejection) {
  db.set(FOURCC("SCHC"), 1);
  db.set(FOURCC("SSTS"), 27);
  // At start the rejection is on (setting 1): no configuration.
  vMenuChirpConfig(TRUE);
  EXPECT_TRUE(with(take(), ADD_ITEM, &CHIRP_Config).empty());
  // Turning the rejection off brings the configuration up without a separate call to
  // vMenuChirpConfig.
  S_TRANSDUCER_vUpdateICEMenus(1, TRUE, IR_Setting_Off);
  auto recs = take();
  auto config = with(recs, ADD_ITEM, &CHIRP_Config);
  ASSERT_EQ(config.size(), 1u);
  EXPECT_EQ(config[0].tab, &UI_Setup);
  auto reset = with(recs, ADD_ITEM, &Local_CHIRP_Reset);
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_EQ(reset[0].action, &S_TRANSDUCER_vChirpConfigReset);
  // Registered once.
  vMenuChirpConfig(TRUE);
  EXPECT_TRUE(with(take(), ADD_ITEM, &CHIRP_Config).empty());
  // Rejection on tears it down with its children, the tab entry last.
  S_TRANSDUCER_vUpdateICEMenus(1, TRUE, IR_Setting3);
  recs = take();
  auto removed = with(recs, REMOVE_ITEM, &CHIRP_Config);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].tab, &UI_Setup);
  EXPECT_EQ(S_TRANSDUCER_eInterferenceRejection(), IR_Setting3);
}

TEST_F(ChirpMenus, DisplayFrequencySelectors) {
  db.set(FOURCC("SCIC"), 1);
  // CHIRP imaging is switched off here, so transducer 28 gets the plain title and three choices,
  // the third of them 1.2 MHz.
  db.set(FOURCC("SCIE"), 0);
  vMenuDIFrequency(28);
  auto recs = take();
  auto di = with(recs, ADD_ITEM, &DI_Display_Frequency);
  ASSERT_EQ(di.size(), 1u);
  ASSERT_EQ(di[0].count, 3u);
  EXPECT_EQ(di[0].values[2], FOURCC("SSF1"));
  EXPECT_EQ(di[0].texts[2], &Vexa);
  EXPECT_EQ(di[0].item, FOURCC("SDIF"));
  // 33 speaks CHIRP whatever the state.
  vMenuDIFrequency(33);
  // SCIE is still 0 from above, and yet the CHIRP title and texts are used for this transducer.
  di = with(take(), ADD_ITEM, &DI_CHIRP_Display_Frequency);
  ASSERT_EQ(di.size(), 1u);
  EXPECT_EQ(di[0].texts[0], &kHz455_CHIRP);
  // 360 module 38 only.
  vMenu360Frequency(39);
  EXPECT_TRUE(with(take(), ADD_ITEM, &CHIRP_360_Display_Frequency).empty());
  vMenu360Frequency(38);
  EXPECT_EQ(with(take(), ADD_ITEM, &CHIRP_360_Display_Frequency).size(), 1u);
  // Side imaging of 5: 455 and 262 kHz.
  vMenuSIFrequency(5);
  auto si = with(take(), ADD_ITEM, &SI_Display_Frequency);
  ASSERT_EQ(si.size(), 1u);
  EXPECT_EQ(si[0].texts[1], &kHz262);
  // Nothing in playback.
  db.set(FOURCC("CCST"), 11);
  vMenuDIFrequency(28);
  EXPECT_TRUE(with(take(), ADD_ITEM, &DI_Display_Frequency).empty());
}

}  // namespace

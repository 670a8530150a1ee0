// The facts of each transducer, over all 39 rows and ids outside the table:
// what the sonar code answers for a transducer id. The expected answers are
// written as the lists of ids the code once held, so a fact moved into a
// column of the transducer table is shown to answer exactly as the list did.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "fake_sonar_db.h"
#include "sonar/s_transducer.h"
#include "sonar/s_txcycles.h"
#include "sonar/sonar_hooks.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_echo.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/u_ping.h"

namespace {

using Ids = std::initializer_list<U32>;

bool in(Ids ids, U32 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The lists as the code held them.
constexpr Ids kSideImaging = {5, 9, 10, 16, 25, 26, 31, 34, 36, 37, 38};
constexpr Ids kDownImaging = {15, 17, 18, 26, 28, 30, 31, 33, 35, 36, 37};
constexpr Ids kDownImagingDepthFromSamples = {15, 17, 18, 28, 30, 31, 33, 35, 36};
// Id 0 is in this list and the default transducer is not; S_TRANSDUCER_bIsSupportedTransducer
// accepts the default on its own.
constexpr Ids kModelTransducers = {29, 4, 19, 20, 21, 22, 24, 0};
constexpr Ids kCone = {28, 29, 30, 31, 33, 34, 35, 36, 37};
constexpr Ids kSingleChannel = {19, 20, 21, 28, 29, 30, 31, 33, 34, 35, 36, 37};
constexpr Ids kLowFrequencyOnly = {19, 20};
constexpr Ids kDownImagingChannel = {26, 30, 31, 36, 37};
// The four cycle lists share no id, so the order in which the test tries them does not matter; an
// id in none of them has no cycle.
constexpr Ids kPing2D = {1, 4, 11, 19, 20, 21, 22, 23, 24, 27, 29};
constexpr Ids kPingVexa = {26, 31, 36, 37};
constexpr Ids kPingSide = {2, 5, 9, 10, 25, 34};
constexpr Ids kPing360 = {16};
constexpr Ids kHigh175 = {1, 2, 9, 10, 11, 17, 26};  // high band 175-225, medium 75-95
constexpr Ids kHigh180 = {4, 5, 8, 18, 25};          // high band 180-220, low 40-60
constexpr Ids kHigh130 = {21, 22, 24};               // high band 130-250
constexpr Ids kLow28To75 = {19, 22, 23};
// Id 23 stands here and in kLow28To75, so it is bounded in both bands: low 28 to 75, medium 75 to
// 155.
constexpr Ids kMed75To155 = {20, 24, 23};
constexpr Ids kSecondBandMedium = {1, 9, 10, 17, 20, 24, 26};
// 39 is the first id past the table, 255 the largest a U8 holds, and 1000 does not fit a U8.
constexpr U32 kOutside[] = {39, 40, 255, 1000};

std::vector<U32> every_id() {
  std::vector<U32> ids;
  for (U32 id = 0; id < NUMBER_OF_TRANSDUCERS; ++id) ids.push_back(id);
  ids.insert(ids.end(), std::begin(kOutside), std::end(kOutside));
  return ids;
}

// A bound of 0 means no bound, so {0, 0} leaves a value as it is.
struct Band {
  U32 lower;
  U32 upper;
  bool operator==(const Band&) const = default;
};

// The high band's bounds with cone angle 0 and no interference rejection.
Band old_high_band(U32 t) {
  if (in(kHigh175, t)) return {175, 225};
  if (t == 15) return {185, 225};
  if (in(kHigh180, t)) return {180, 220};
  if (in(kHigh130, t)) return {130, 250};
  // The table does not hold this band: its high column is zero for these ids, and the ping code's
  // limit functions are what must answer 140 to 240.
  if (t == 27 || in(kCone, t)) return {140, 240};
  return {0, 0};
}
Band old_low_bounds(U32 t) {
  if (in(kHigh180, t)) return {40, 60};
  if (in(kLow28To75, t)) return {28, 75};
  return {0, 0};
}
Band old_med_bounds(U32 t) {
  if (in(kHigh175, t)) return {75, 95};
  if (in(kMed75To155, t)) return {75, 155};
  return {0, 0};
}

// Ids past the table get a row too. The tests expect it to have no capabilities, no bounds and no
// ping cycle, with the plain values for everything else.
const TRANSDUCER_SPECIFICS& row_of(U32 id) { return S_TRANSDUCER_sFacts(id); }

class TransducerFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    db.install();
    T_N_PING_vResetSettingsForTests();
    U_PING_vResetForTests();
  }
  void TearDown() override {
    T_N_PING_vClearPingList();
    T_N_PING_vResetSettingsForTests();
    U_PING_vResetForTests();
    db.uninstall();
  }
  FakeSonarDb& db = FakeSonarDb::instance();
  PING_SETTINGS& s = T_N_PING_sSettings();
};

TEST_F(TransducerFacts, ColumnsAnswerWhatTheListsAnswered) {
  for (U32 id : every_id()) {
    SCOPED_TRACE(id);
    const TRANSDUCER_SPECIFICS& r = row_of(id);
    EXPECT_EQ(r.bSideImaging, in(kSideImaging, id));
    EXPECT_EQ(r.bDownImaging, in(kDownImaging, id));
    EXPECT_EQ(r.bDownImagingDepthFromSamples, in(kDownImagingDepthFromSamples, id));
    EXPECT_EQ(r.bModelTransducer, in(kModelTransducers, id));
    EXPECT_EQ(r.bCone, in(kCone, id));
    EXPECT_EQ(r.bSingleChannelPing, in(kSingleChannel, id));
    EXPECT_EQ(r.bLowFrequencyOnly, in(kLowFrequencyOnly, id));
    EXPECT_EQ(r.bDownImagingChannel, in(kDownImagingChannel, id));
    const PING_CYCLE cycle = in(kPing2D, id)     ? PING_CYCLE_2D
                             : in(kPingVexa, id) ? PING_CYCLE_VEXA
                             : in(kPingSide, id) ? PING_CYCLE_SIDE_IMAGING
                             : in(kPing360, id)  ? PING_CYCLE_360_SIMULATED
                                                 : PING_CYCLE_NONE;
    EXPECT_EQ(r.ePingCycle, cycle);
    // Ids 19 and 20 are both low frequency only, yet 19 has fixed echo bands; only 20 keeps its
    // echoes low.
    EXPECT_EQ(r.eEchoBands, id < 19 ? ECHO_BANDS_BY_CHIRP_LIMITS : id == 20 ? ECHO_BANDS_LOW_ONLY : ECHO_BANDS_FIXED);
    const Band high = (id == 27 || in(kCone, id)) ? Band{0, 0} : old_high_band(id);
    EXPECT_EQ((Band{r.ChirpHigh.u16Lower, r.ChirpHigh.u16Upper}), high);
    EXPECT_EQ((Band{r.ChirpLow.u16Lower, r.ChirpLow.u16Upper}), old_low_bounds(id));
    EXPECT_EQ((Band{r.ChirpMedium.u16Lower, r.ChirpMedium.u16Upper}), old_med_bounds(id));
    // The start frequency is a default of its own and not the lower bound: id 4 starts at 175
    // though its band begins at 180.
    EXPECT_EQ(r.u16ChirpHighStart, id == 15 ? 185 : 175);
    EXPECT_EQ(r.eChirpSecondBand, id == 15                    ? CHIRP_SECOND_455KHZ
                                  : in(kSecondBandMedium, id) ? CHIRP_SECOND_MEDIUM
                                                              : CHIRP_SECOND_LOW);
    const IMAGING_LIMITS imaging = (id == 30 || id == 35)   ? IMAGING_LIMITS_WIDE_DI
                                   : (id == 31 || id == 36) ? IMAGING_LIMITS_WIDE_MEGA
                                   : id == 37               ? IMAGING_LIMITS_WIDE_MEGA_III
                                   : id == 33               ? IMAGING_LIMITS_WIDE_DI_455
                                   : id == 34               ? IMAGING_LIMITS_WIDE_SI_455
                                                            : IMAGING_LIMITS_STANDARD;
    EXPECT_EQ(r.eImagingLimits, imaging);
    EXPECT_EQ(r.bScaledMedians, id == 8);
    EXPECT_EQ(r.u8ExtraTxCycles, id == 11 ? 5 : 0);
  }
  // Compares addresses: an id inside the table answers with the table's own row, not a copy.
  EXPECT_EQ(&row_of(7), &s_sTransducerSpecifics[7]);
}

TEST_F(TransducerFacts, ImagingQueriesAndSupportFollowTheLists) {
  for (U32 id : every_id()) {
    SCOPED_TRACE(id);
    db.set(FOURCC("SSTS"), id);
    EXPECT_EQ(S_TRANSDUCER_bIsSideImaging(), in(kSideImaging, id) ? TRUE : FALSE);
    EXPECT_EQ(S_TRANSDUCER_bIsDownImaging(), in(kDownImaging, id) ? TRUE : FALSE);
    // The query takes a U8, and 1000 would wrap to 232 and test another id.
    if (id <= 255) {
      EXPECT_EQ(S_TRANSDUCER_bIsSupportedTransducer(static_cast<U8>(id)),
                (id == DEFAULT_TRANSDUCER || in(kModelTransducers, id)) ? TRUE : FALSE);
    }
  }
}

TEST_F(TransducerFacts, ConeAndChirpBandsFollowTheLists) {
  for (U32 id : every_id()) {
    SCOPED_TRACE(id);
    s.s_bFlasherICEOn = FALSE;
    EXPECT_EQ(T_N_PING_bIsConeTransducer(id), in(kCone, id) ? TRUE : FALSE);
    s.s_bFlasherICEOn = TRUE;
    // The flasher flag adds the ice transducer to the cone ids. It is cleared again at once
    // because the checks below expect the plain lists.
    EXPECT_EQ(T_N_PING_bIsConeTransducer(id), (in(kCone, id) || id == ICE_TRANSDUCER) ? TRUE : FALSE);
    s.s_bFlasherICEOn = FALSE;

    s.s_db_TransducerSelect = id;
    // Cone angle and interference rejection are held at 0, the only state old_high_band describes.
    s.s_u32ConeAngle = 0;
    s.s_u32InterferenceRejection = 0;
    const Band high = old_high_band(id);
    EXPECT_EQ(T_N_PING_u32GetChirpHighFreqLowerLimit(), high.lower);
    EXPECT_EQ(T_N_PING_u32GetChirpHighFreqUpperLimit(), high.upper);
    if (id == ICE_TRANSDUCER) {
      // Rejection 3 moves the ice transducer's lower limit to 220. It goes back to 0 before the
      // SCHL check below, which expects the band without rejection.
      s.s_u32InterferenceRejection = 3;
      EXPECT_EQ(T_N_PING_u32GetChirpHighFreqLowerLimit(), 220u);
      s.s_u32InterferenceRejection = 0;
    }
    // A value outside every bound is pulled to the bound; no bound lets it pass.
    const Band low = old_low_bounds(id), med = old_med_bounds(id);
    // For id 4, 1 becomes 40 here and 5000 becomes 60 in the next check. Id 0 has no low band, so
    // 1 and 5000 come back unchanged.
    EXPECT_EQ(T_N_PING_u32ModifyLimits(FOURCC("SCLL"), 1), low.lower ? low.lower : 1u);
    EXPECT_EQ(T_N_PING_u32ModifyLimits(FOURCC("SCLU"), 5000), low.upper ? low.upper : 5000u);
    EXPECT_EQ(T_N_PING_u32ModifyLimits(FOURCC("SCML"), 1), med.lower ? med.lower : 1u);
    EXPECT_EQ(T_N_PING_u32ModifyLimits(FOURCC("SCMU"), 5000), med.upper ? med.upper : 5000u);
    EXPECT_EQ(T_N_PING_u32ModifyLimits(FOURCC("SCHL"), 1), high.lower ? high.lower : 1u);
    EXPECT_EQ(T_N_PING_u32ModifyLimits(FOURCC("SCHU"), 5000), high.upper ? high.upper : 5000u);
  }
}

TEST_F(TransducerFacts, ChirpChannelsFollowTheLists) {
  ChirpInfo& c = s.s_ChirpSettings;
  c.bLocalChirpOn = TRUE;
  // Each band has its own numbers, so an output shows which band it was taken from. They sit one
  // above the table's usual bounds, 41 against 40, so a value taken from the table instead would
  // be caught.
  c.u32LowFreqLowLimit = 41, c.u32LowFreqUpperLimit = 61;
  c.u32MedFreqLowLimit = 76, c.u32MedFreqUpperLimit = 96;
  c.u32HighFreqLowLimit = 176, c.u32HighFreqUpperLimit = 226;
  c.u32High455FreqLowLimit = 441, c.u32High455FreqUpperLimit = 491;
  for (U32 chirpType : {15u, 14u}) {
    c.u32ChirpType = chirpType;
    for (U32 id : every_id()) {
      SCOPED_TRACE(testing::Message() << "id " << id << " type " << chirpType);
      s.s_db_TransducerSelect = id;
      U32 sh = 0, eh = 0, sl = 0, el = 0;
      T_N_PING_vSetChirpSettings(&sh, &eh, &sl, &el);
      EXPECT_EQ(s.s_bSingleChannelPing, in(kSingleChannel, id) ? TRUE : FALSE);
      U32 wantSl = 41, wantEl = 61, wantSh = 176, wantEh = 226;
      // The branches stand in order of precedence. Id 15 keeps its 455 kHz band whatever the type.
      // Type 14 moves the medium band to the high channel, leaving the low band in the low one: id
      // 1 wants 176 to 226 and 76 to 96 for type 15, but 76 to 96 and 41 to 61 for type 14.
      if (id == 15) {
        wantSl = 441, wantEl = 491;
      } else if (chirpType == 14) {
        wantSh = 76, wantEh = 96;
      } else if (in(kSecondBandMedium, id)) {
        wantSl = 76, wantEl = 96;
      }
      // This comes last because it copies the final low channel into the high one: id 20 wants 76
      // to 96 in both for type 15 and 41 to 61 in both for type 14.
      if (in(kLowFrequencyOnly, id)) wantSh = wantSl, wantEh = wantEl;
      EXPECT_EQ(sh, wantSh);
      EXPECT_EQ(eh, wantEh);
      EXPECT_EQ(sl, wantSl);
      EXPECT_EQ(el, wantEl);
    }
  }
}

TEST_F(TransducerFacts, EchoBeamsAndFrequenciesFollowTheLists) {
  for (U32 id : every_id()) {
    SCOPED_TRACE(id);
    s.s_db_TransducerSelect = id;
    TX_SEQUENCE seq{};
    seq.u32Samples = 100;
    PING_DESCRIPTOR ping{};
    // The down channel at 150 kHz: the CHIRP limits split it for the older
    // transducers, the low-frequency-only one keeps it low, the rest split at 130.
    seq.TxPulse[0].u8ChannelId = TX_CHANNEL_DOWN;
    seq.TxPulse[0].u16TxFreq = 150;
    vConvertSideScanTxSequenceToPingDescriptor(&seq, &ping);
    const Band high = old_high_band(id);
    // Among these ids, a high band starts at 175 or more, so 150 falls below it and becomes 83 kHz
    // on the low beam. Ids with no band have limits 0 and 0: 150 is above both, so the beam is 200
    // kHz and the frequency stays 150000.
    if (id < 19) {
      EXPECT_EQ(ping.Beam, 150 >= high.lower ? BEAM_200KHZ : BEAM_LOW_FREQUENCY);
      EXPECT_EQ(ping.u32TransmitFrequencyHertz, 150 > high.upper ? 150000u : 150 >= high.lower ? 200000u : 83000u);
    } else {
      EXPECT_EQ(ping.Beam, id == 20 ? BEAM_LOW_FREQUENCY : BEAM_200KHZ);
      EXPECT_EQ(ping.u32TransmitFrequencyHertz, 200000u);
    }
    // The down-imaging channel belongs to the transducer of the last request.
    T_N_PING_vSetCurrentTransducer(id);
    seq.TxPulse[0].u8ChannelId = TX_CHANNEL_DOWN_IMAGING;
    seq.TxPulse[0].u16TxFreq = 455;
    // A fresh descriptor, so that nothing from the first conversion can pass for a result of the
    // second.
    ping = PING_DESCRIPTOR{};
    vConvertSideScanTxSequenceToPingDescriptor(&seq, &ping);
    EXPECT_EQ(ping.Beam, in(kDownImagingChannel, id) ? BEAM_DOWN_IMAGING : BEAM_NONE);
    EXPECT_EQ(T_N_PING_bBadPing(), in(kDownImagingChannel, id) ? FALSE : TRUE);
  }
  // The loop ends with 1000 as the current transducer, so it is put back for the tests that
  // follow.
  T_N_PING_vSetCurrentTransducer(0);
}

TEST_F(TransducerFacts, PingListAndTransmitCyclesFollowTheLists) {
  for (U32 id : every_id()) {
    SCOPED_TRACE(id);
    SONAR_HOOK_vSelectPingModeForTransducer(id, STATE_NORMAL_RUN);
    EXPECT_EQ(T_N_PING_bPingListHas(BEAM_200KHZ), in(kLowFrequencyOnly, id) ? FALSE : TRUE);
    // 30 m: deeper than the ice transducer's own shallow rule.
    EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(BEAM_200KHZ, 30.0f, 0, id),
              S_TXCYCLES_u8CalculateTxCycles(BEAM_200KHZ, 30.0f, 0, 0) + (id == 11 ? 5 : 0));
  }
}

TEST_F(TransducerFacts, RegistrationDefaultsFollowTheLists) {
  struct Want {
    float di1200Lower;
    U32 di455Lower;
    bool di800;
    float si1200Lower;
    U32 si455Lower;
    bool si800;
  };
  // Down and side imaging limits vary separately: 33 narrows down imaging to 440 with no 800 kHz
  // item but keeps the usual side imaging, while 34 narrows both.
  auto want_for = [](U32 t) -> Want {
    if (t == 30 || t == 35) return {1.1f, 420, true, 1.15f, 420, true};
    if (t == 31 || t == 36) return {1.1f, 420, true, 1.05f, 405, true};
    if (t == 37) return {1.075f, 420, true, 1.025f, 400, true};
    if (t == 33) return {1.075f, 440, false, 1.15f, 420, true};
    if (t == 34) return {1.075f, 440, false, 1.075f, 440, false};
    return {1.15f, 420, true, 1.15f, 420, true};
  };
  for (U32 id : every_id()) {
    SCOPED_TRACE(id);
    // Items left from the previous id would hide a missing registration and make has() answer
    // true, so each id starts with an empty database.
    db.clear();
    T_N_PING_vResetSettingsForTests();
    // The id must be in SSTS before registration, which picks the defaults by it.
    db.set(FOURCC("SSTS"), id);
    vRegisterDatabaseItems(FALSE);
    if (!in(kCone, id)) {
      EXPECT_EQ(db.get(FOURCC("SCHL")), id == 15 ? 185u : 175u);
    }
    const Want w = want_for(id);
    EXPECT_FLOAT_EQ(db.get_float(FOURCC("SC1L")), w.di1200Lower);
    EXPECT_EQ(db.get(FOURCC("SC4L")), w.di455Lower);
    EXPECT_EQ(db.has(FOURCC("SC8L")), w.di800);
    EXPECT_FLOAT_EQ(db.get_float(FOURCC("SCAL")), w.si1200Lower);
    EXPECT_EQ(db.get(FOURCC("SCEL")), w.si455Lower);
    EXPECT_EQ(db.has(FOURCC("SCFL")), w.si800);
  }
}

}  // namespace

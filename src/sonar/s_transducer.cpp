/*
 * Answers questions about sonar transducers from one constant table: which beams an id drives,
 * which of them the model can show, what the id is called and how its echoes are scaled. Some
 * queries take an id from the caller; others first fetch the selected id or the ice settings from
 * the sonar services. The default transducer and the rows flagged for the model combine into the
 * model's beam mask, which in turn limits the beams to display. The only state that changes here
 * is one atomic id, set and read by its own pair of functions and not consulted by the table
 * queries.
 */
#include "sonar/s_transducer.h"

#include <atomic>

#include "runtime/system_states.h"
#include "sonar/sonar_services.h"

namespace {

// One name per row; every language shows the English text until the
// translations are written. The five Unicode languages (Japanese to wide
// English) hold no text of their own: a wide-text table entry is 16-bit units,
// so a menu there shows the English text widened.
#define TRANSDUCER_TEXT(name, text)                                                       \
  constexpr TRANSDUCER_NAME name = {                                                      \
      text, text, text, text, text, text, text, text, text, text, text, text, text, text, \
      text, text, text, text, text, text, text, text, nullptr, nullptr, nullptr, nullptr, nullptr}

// Shared by rows 0, 12, 13, 14 and 32 and handed out for ids beyond the table, so a name lookup
// with a bad id still yields a valid pointer.
TRANSDUCER_TEXT(kUnknown, "Unknown");
TRANSDUCER_TEXT(kDual83, "Dual Beam 200/83 kHz");
TRANSDUCER_TEXT(kDual83Side2, "Dual Beam 200/83 kHz, Side Beams");
TRANSDUCER_TEXT(kDual83Side1, "Dual Beam 200/83 kHz, Side Beam");
TRANSDUCER_TEXT(kDual50, "Dual Beam 200/50 kHz");
TRANSDUCER_TEXT(kSI262, "Side Imaging 262/455 kHz");
TRANSDUCER_TEXT(k3D, "3D Sonar");
TRANSDUCER_TEXT(kSingle200, "Single Beam 200 kHz");
TRANSDUCER_TEXT(kDual50Deep, "Dual Beam 200/50 kHz Deep Water");
TRANSDUCER_TEXT(kSI455, "Side Imaging 455 kHz");
TRANSDUCER_TEXT(kSI800, "Side Imaging 455/800 kHz");
TRANSDUCER_TEXT(kDual83Plus, "Dual Beam 200/83 kHz Plus");
TRANSDUCER_TEXT(kDI455, "Down Imaging 455/800 kHz");
TRANSDUCER_TEXT(k360, "360 Imaging 455 kHz");
TRANSDUCER_TEXT(kDI83, "Down Imaging 83/200 kHz");
TRANSDUCER_TEXT(kDI50, "Down Imaging 50/200 kHz");
TRANSDUCER_TEXT(kGenLow, "CHIRP Low 40-60 kHz");
TRANSDUCER_TEXT(kGenMed, "CHIRP Medium 70-90 kHz");
TRANSDUCER_TEXT(kGenHigh, "CHIRP High 190-210 kHz");
TRANSDUCER_TEXT(kGenLowHigh, "CHIRP Low/High");
TRANSDUCER_TEXT(kGenLowMed, "CHIRP Low/Medium");
TRANSDUCER_TEXT(kGenMedHigh, "CHIRP Medium/High");
TRANSDUCER_TEXT(kChirpSI455, "CHIRP Side Imaging 455 kHz");
TRANSDUCER_TEXT(kMega, "MEGA Side and Down Imaging");
TRANSDUCER_TEXT(kIce, "Ice Transducer 140-240 kHz");
TRANSDUCER_TEXT(kWideDI, "Wide CHIRP, Down Imaging");
TRANSDUCER_TEXT(kWide, "Wide CHIRP 140-240 kHz");
TRANSDUCER_TEXT(kWideDI2, "Wide CHIRP, Down Imaging II");
TRANSDUCER_TEXT(kWideMega, "Wide CHIRP, MEGA Imaging");
TRANSDUCER_TEXT(kWideDI455, "Wide CHIRP, Down Imaging 455/1210");
TRANSDUCER_TEXT(kWideSI455, "Wide CHIRP, Side Imaging 455/1210");
TRANSDUCER_TEXT(kWideDIBuiltIn, "Wide CHIRP, Down Imaging (built-in)");
TRANSDUCER_TEXT(kWideMegaBuiltIn, "Wide CHIRP, MEGA Imaging (built-in)");
TRANSDUCER_TEXT(kWideMega3, "Wide CHIRP, MEGA Imaging III");
TRANSDUCER_TEXT(k360Mega, "MEGA 360 Imaging");

#undef TRANSDUCER_TEXT

// Written by the transducer enable (ping task), read from any task.
std::atomic<U8> s_u8CurrentSelectedTransducer{0};

// The comparison with TRUE turns the service's BOOLEAN into a bool. On false the callers ignore
// *id and give their own fallback answer.
bool fetch_transducer(U32* id) { return sonar_svc::fetch_u32(FOURCC("SSTS"), id) == TRUE; }

// Maps a sonar source to the beam bits that belong to it. The six masks share no bit, so a beam
// counts for one source at most. Some beams in the table, such as 0x100 of transducer 2 or 0x10000
// of transducer 6, lie in none of them and show up only through the default case.
U32 source_mask(U16 source) {
  switch (source) {
    case SONAR_SOURCE_2D:
      // Transducer 1 supports 0x63: this mask keeps 0x3 for plain 2D, while the CHIRP mask 0xF0
      // keeps 0x60.
      return 0xF;
    case SONAR_SOURCE_DI:
      return 0x700000;
    case SONAR_SOURCE_SI:
      return 0x3C00;
    case SONAR_SOURCE_CHIRP:
      return 0xF0;
    case SONAR_SOURCE_CHIRP_DI:
      // The bits are not adjacent: 0x800000 lies just above the plain down imaging bits, the other
      // two far higher. Transducer 26 (0x6CF06C63) has all three and keeps 0x60800000.
      return 0x60800000;
    case SONAR_SOURCE_CHIRP_SI:
      // Split in the same way, with 0x4000 just above the plain side imaging bits. Transducer 26
      // keeps 0xC004000 of its 0x6CF06C63.
      return 0x1C004000;
    default:
      // An unlisted source filters nothing, so the caller gets the transducer's whole mask rather
      // than none of it.
      return 0xFFFFFFFFu;
  }
}

}  // namespace

// Lookups index this array by id and never search u8TransducerID, so each row must stand at the
// position equal to its id. The rows named Unknown in the middle therefore have to stay: removing
// row 12 would shift every later transducer by one. Fields a row leaves out take the struct's
// defaults, and the designators must follow the order of declaration or the table does not
// compile. The CHIRP limits bracket the nominal frequency: transducer 1 is a 200/83 unit, with 175
// to 225 as its high band and 75 to 95 as its medium one.
const TRANSDUCER_SPECIFICS s_sTransducerSpecifics[NUMBER_OF_TRANSDUCERS] = {
    {.u8TransducerID = 0,
     .pFrequencies = "",
     .pString = &kUnknown,
     .u32BeamsSupported = 0x0,
     .bModelTransducer = TRUE,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS},
    {.u8TransducerID = 1,
     .pFrequencies = "200/83",
     .pString = &kDual83,
     .u32BeamsSupported = 0x63,
     .ePingCycle = PING_CYCLE_2D,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {175, 225},
     .ChirpMedium = {75, 95},
     .eChirpSecondBand = CHIRP_SECOND_MEDIUM},
    {.u8TransducerID = 2,
     .pFrequencies = "200/83 455",
     .pString = &kDual83Side2,
     .u32BeamsSupported = 0x163,
     .ePingCycle = PING_CYCLE_SIDE_IMAGING,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {175, 225},
     .ChirpMedium = {75, 95}},
    {.u8TransducerID = 3,
     .pFrequencies = "200/83 455",
     .pString = &kDual83Side1,
     .u32BeamsSupported = 0x263,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS},
    {.u8TransducerID = 4,
     .pFrequencies = "200/50",
     .pString = &kDual50,
     .u32BeamsSupported = 0x55,
     .bModelTransducer = TRUE,
     .ePingCycle = PING_CYCLE_2D,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {180, 220},
     .ChirpLow = {40, 60}},
    {.u8TransducerID = 5,
     .pFrequencies = "200/50 262/455",
     .pString = &kSI262,
     .u32BeamsSupported = 0x1455,
     .bSideImaging = TRUE,
     .ePingCycle = PING_CYCLE_SIDE_IMAGING,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {180, 220},
     .ChirpLow = {40, 60}},
    {.u8TransducerID = 6,
     .pFrequencies = "83 455",
     .pString = &k3D,
     .u32BeamsSupported = 0x10022,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS},
    {.u8TransducerID = 7,
     .pFrequencies = "200",
     .pString = &kSingle200,
     .u32BeamsSupported = 0x41,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS},
    {.u8TransducerID = 8,
     .pFrequencies = "200/50",
     .pString = &kDual50Deep,
     .u32BeamsSupported = 0x55,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {180, 220},
     .ChirpLow = {40, 60},
     .bScaledMedians = TRUE},
    {.u8TransducerID = 9,
     .pFrequencies = "200/83 455",
     .pString = &kSI455,
     .u32BeamsSupported = 0x4000463,
     .bSideImaging = TRUE,
     .ePingCycle = PING_CYCLE_SIDE_IMAGING,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {175, 225},
     .ChirpMedium = {75, 95},
     .eChirpSecondBand = CHIRP_SECOND_MEDIUM},
    {.u8TransducerID = 10,
     .pFrequencies = "200/83 455/800",
     .pString = &kSI800,
     .u32BeamsSupported = 0xC000C63,
     .bSideImaging = TRUE,
     .ePingCycle = PING_CYCLE_SIDE_IMAGING,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {175, 225},
     .ChirpMedium = {75, 95},
     .eChirpSecondBand = CHIRP_SECOND_MEDIUM},
    {.u8TransducerID = 11,
     .pFrequencies = "200/83",
     .pString = &kDual83Plus,
     .u32BeamsSupported = 0x63,
     .ePingCycle = PING_CYCLE_2D,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {175, 225},
     .ChirpMedium = {75, 95},
     .u8ExtraTxCycles = 5,
     .eEchoScale = ECHO_SCALE_PLUS},
    {.u8TransducerID = 12,
     .pFrequencies = "200/83",
     .pString = &kUnknown,
     .u32BeamsSupported = 0x63,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS},
    {.u8TransducerID = 13,
     .pFrequencies = "200/83",
     .pString = &kUnknown,
     .u32BeamsSupported = 0x63,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS},
    {.u8TransducerID = 14,
     .pFrequencies = "200/50",
     .pString = &kUnknown,
     .u32BeamsSupported = 0x55,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS},
    {.u8TransducerID = 15,
     .pFrequencies = "455/200 800/455",
     .pString = &kDI455,
     .u32BeamsSupported = 0x603000C9,
     .bDownImaging = TRUE,
     .bDownImagingDepthFromSamples = TRUE,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {185, 225},
     .u16ChirpHighStart = 185,
     .eChirpSecondBand = CHIRP_SECOND_455KHZ,
     .eEchoScale = ECHO_SCALE_DOWN_IMAGING_TVG},
    {.u8TransducerID = 16,
     .pFrequencies = "455",
     .pString = &k360,
     .u32BeamsSupported = 0x1000400,
     .bSideImaging = TRUE,
     .ePingCycle = PING_CYCLE_360_SIMULATED,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS},
    {.u8TransducerID = 17,
     .pFrequencies = "83/200 800/455",
     .pString = &kDI83,
     .u32BeamsSupported = 0x60300063,
     .bDownImaging = TRUE,
     .bDownImagingDepthFromSamples = TRUE,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {175, 225},
     .ChirpMedium = {75, 95},
     .eChirpSecondBand = CHIRP_SECOND_MEDIUM},
    {.u8TransducerID = 18,
     .pFrequencies = "50/200 800/455",
     .pString = &kDI50,
     .u32BeamsSupported = 0x60300055,
     .bDownImaging = TRUE,
     .bDownImagingDepthFromSamples = TRUE,
     .eEchoBands = ECHO_BANDS_BY_CHIRP_LIMITS,
     .ChirpHigh = {180, 220},
     .ChirpLow = {40, 60}},
    {.u8TransducerID = 19,
     .pFrequencies = "40-60",
     .pString = &kGenLow,
     .u32BeamsSupported = 0x14,
     .bModelTransducer = TRUE,
     .bSingleChannelPing = TRUE,
     .bLowFrequencyOnly = TRUE,
     .ePingCycle = PING_CYCLE_2D,
     .ChirpLow = {28, 75}},
    {.u8TransducerID = 20,
     .pFrequencies = "70-90",
     .pString = &kGenMed,
     .u32BeamsSupported = 0x22,
     .bModelTransducer = TRUE,
     .bSingleChannelPing = TRUE,
     .bLowFrequencyOnly = TRUE,
     .ePingCycle = PING_CYCLE_2D,
     .eEchoBands = ECHO_BANDS_LOW_ONLY,
     .ChirpMedium = {75, 155},
     .eChirpSecondBand = CHIRP_SECOND_MEDIUM},
    {.u8TransducerID = 21,
     .pFrequencies = "190-210",
     .pString = &kGenHigh,
     .u32BeamsSupported = 0x41,
     .bModelTransducer = TRUE,
     .bSingleChannelPing = TRUE,
     .ePingCycle = PING_CYCLE_2D,
     .ChirpHigh = {130, 250}},
    {.u8TransducerID = 22,
     .pFrequencies = "40-60 190-210",
     .pString = &kGenLowHigh,
     .u32BeamsSupported = 0x55,
     .bModelTransducer = TRUE,
     .ePingCycle = PING_CYCLE_2D,
     .ChirpHigh = {130, 250},
     .ChirpLow = {28, 75}},
    {.u8TransducerID = 23,
     .pFrequencies = "40-60 70-90",
     .pString = &kGenLowMed,
     .u32BeamsSupported = 0x36,
     .ePingCycle = PING_CYCLE_2D,
     .ChirpLow = {28, 75},
     .ChirpMedium = {75, 155}},
    {.u8TransducerID = 24,
     .pFrequencies = "70-90 190-210",
     .pString = &kGenMedHigh,
     .u32BeamsSupported = 0x63,
     .bModelTransducer = TRUE,
     .ePingCycle = PING_CYCLE_2D,
     .ChirpHigh = {130, 250},
     .ChirpMedium = {75, 155},
     .eChirpSecondBand = CHIRP_SECOND_MEDIUM},
    {.u8TransducerID = 25,
     .pFrequencies = "200/50 455",
     .pString = &kChirpSI455,
     .u32BeamsSupported = 0x4001455,
     .bSideImaging = TRUE,
     .ePingCycle = PING_CYCLE_SIDE_IMAGING,
     .ChirpHigh = {180, 220},
     .ChirpLow = {40, 60}},
    {.u8TransducerID = 26,
     .pFrequencies = "200/83 455/800/1210",
     .pString = &kMega,
     .u32BeamsSupported = 0x6CF06C63,
     .bSideImaging = TRUE,
     .bDownImaging = TRUE,
     .bDownImagingChannel = TRUE,
     .ePingCycle = PING_CYCLE_VEXA,
     .ChirpHigh = {175, 225},
     .ChirpMedium = {75, 95},
     .eChirpSecondBand = CHIRP_SECOND_MEDIUM},
    {.u8TransducerID = 27,
     .pFrequencies = "140-240",
     .pString = &kIce,
     .u32BeamsSupported = 0x41,
     .ePingCycle = PING_CYCLE_2D},
    {.u8TransducerID = 28,
     .pFrequencies = "140-240 1210/800/455",
     .pString = &kWideDI,
     .u32BeamsSupported = 0x60F00041,
     .bDownImaging = TRUE,
     .bDownImagingDepthFromSamples = TRUE,
     .bCone = TRUE,
     .bSingleChannelPing = TRUE},
    {.u8TransducerID = 29,
     .pFrequencies = "140-240",
     .pString = &kWide,
     .u32BeamsSupported = 0x41,
     .bModelTransducer = TRUE,
     .bCone = TRUE,
     .bSingleChannelPing = TRUE,
     .ePingCycle = PING_CYCLE_2D},
    {.u8TransducerID = 30,
     .pFrequencies = "140-240 1210/800/455",
     .pString = &kWideDI2,
     .u32BeamsSupported = 0x60F00041,
     .bDownImaging = TRUE,
     .bDownImagingDepthFromSamples = TRUE,
     .bCone = TRUE,
     .bSingleChannelPing = TRUE,
     .bDownImagingChannel = TRUE,
     .eImagingLimits = IMAGING_LIMITS_WIDE_DI},
    {.u8TransducerID = 31,
     .pFrequencies = "140-240 455/800/1210",
     .pString = &kWideMega,
     .u32BeamsSupported = 0x6CF06C41,
     .bSideImaging = TRUE,
     .bDownImaging = TRUE,
     .bDownImagingDepthFromSamples = TRUE,
     .bCone = TRUE,
     .bSingleChannelPing = TRUE,
     .bDownImagingChannel = TRUE,
     .ePingCycle = PING_CYCLE_VEXA,
     .eImagingLimits = IMAGING_LIMITS_WIDE_MEGA},
    {.u8TransducerID = 32, .pFrequencies = "", .pString = &kUnknown, .u32BeamsSupported = 0x0},
    {.u8TransducerID = 33,
     .pFrequencies = "140-240 1210/455",
     .pString = &kWideDI455,
     .u32BeamsSupported = 0x40E00041,
     .bDownImaging = TRUE,
     .bDownImagingDepthFromSamples = TRUE,
     .bCone = TRUE,
     .bSingleChannelPing = TRUE,
     .eImagingLimits = IMAGING_LIMITS_WIDE_DI_455},
    {.u8TransducerID = 34,
     .pFrequencies = "140-240 1210/455",
     .pString = &kWideSI455,
     .u32BeamsSupported = 0x4006441,
     .bSideImaging = TRUE,
     .bCone = TRUE,
     .bSingleChannelPing = TRUE,
     .ePingCycle = PING_CYCLE_SIDE_IMAGING,
     .eImagingLimits = IMAGING_LIMITS_WIDE_SI_455},
    {.u8TransducerID = 35,
     .pFrequencies = "140-240 1210/800/455",
     .pString = &kWideDIBuiltIn,
     .u32BeamsSupported = 0x60F00041,
     .bDownImaging = TRUE,
     .bDownImagingDepthFromSamples = TRUE,
     .bCone = TRUE,
     .bSingleChannelPing = TRUE,
     .eImagingLimits = IMAGING_LIMITS_WIDE_DI},
    {.u8TransducerID = 36,
     .pFrequencies = "140-240 455/800/1210",
     .pString = &kWideMegaBuiltIn,
     .u32BeamsSupported = 0x6CF06C41,
     .bSideImaging = TRUE,
     .bDownImaging = TRUE,
     .bDownImagingDepthFromSamples = TRUE,
     .bCone = TRUE,
     .bSingleChannelPing = TRUE,
     .bDownImagingChannel = TRUE,
     .ePingCycle = PING_CYCLE_VEXA,
     .eImagingLimits = IMAGING_LIMITS_WIDE_MEGA},
    {.u8TransducerID = 37,
     .pFrequencies = "140-240 455/800/1210",
     .pString = &kWideMega3,
     .u32BeamsSupported = 0x6CF06C41,
     .bSideImaging = TRUE,
     .bDownImaging = TRUE,
     .bCone = TRUE,
     .bSingleChannelPing = TRUE,
     .bDownImagingChannel = TRUE,
     .ePingCycle = PING_CYCLE_VEXA,
     .eImagingLimits = IMAGING_LIMITS_WIDE_MEGA_III},
    {.u8TransducerID = 38,
     .pFrequencies = "1210/455",
     .pString = &k360Mega,
     .u32BeamsSupported = 0x7066400,
     .bSideImaging = TRUE},
};

// Takes a U32 so that an id fetched from the services can be passed unchecked and without being
// cut to 8 bits; 256 must not turn into row 0.
const TRANSDUCER_SPECIFICS& S_TRANSDUCER_sFacts(U32 id) {
  // Static because the function returns a reference to it, which has to outlive the call. Apart
  // from the name, its fields keep the struct's defaults.
  static constexpr TRANSDUCER_SPECIFICS kOutside{.u8TransducerID = 0, .pFrequencies = "", .pString = &kUnknown};
  return id < NUMBER_OF_TRANSDUCERS ? s_sTransducerSpecifics[id] : kOutside;
}

// Reads the atomic and not the service's selection, which the imaging queries use; the two can
// differ.
U8 S_TRANSDUCER_u8CurrentTransducer() { return s_u8CurrentSelectedTransducer; }

// Stores the id without a range check, so readers must be ready for one outside the table. The
// service's selection is not touched.
void S_TRANSDUCER_vSet2DTransducer(U8 id) { s_u8CurrentSelectedTransducer = id; }

// Works out the default from the ice setting, the system state and the model. Nothing is cached,
// so the answer follows a change in any of them at the next call.
U32 S_TRANSDUCER_u32GetDefaultTransducer() {
  BOOLEAN ice = FALSE;
  // A setting that cannot be fetched counts as ice being off.
  if (!sonar_svc::fetch_bool(FOURCC("SICE"), &ice) || !ice) return DEFAULT_TRANSDUCER;
  U32 state = 0;
  // At the point of sale the ice setting alone is not enough: the model must be an ice model too.
  // If the state cannot be fetched, this block is skipped and the ice setting decides.
  if (sonar_svc::fetch_u32(FOURCC("CCST"), &state) && state == STATE_POINT_OF_SALE) {
    return sonar_svc::model_is_ice() ? ICE_TRANSDUCER : DEFAULT_TRANSDUCER;
  }
  return ICE_TRANSDUCER;
}

// Compares the selected transducer with the default, taking a stored default ahead of the computed
// one.
BOOLEAN S_TRANSDUCER_bIsDefaultTransducer() {
  U32 selected = 0;
  // With no selection to be read, nothing departs from the default, hence TRUE.
  if (!fetch_transducer(&selected)) return TRUE;
  U32 stored = 0;
  // A stored default settles the matter even when it differs from what the ice setting would give;
  // the computed one serves only when none can be fetched.
  if (sonar_svc::fetch_u32(FOURCC("SSTD"), &stored)) return selected == stored;
  return selected == S_TRANSDUCER_u32GetDefaultTransducer();
}

// An unreadable selection gives FALSE. A selected id beyond the table falls to the outside row, so
// no range check is needed here.
BOOLEAN S_TRANSDUCER_bIsSideImaging() {
  U32 t = 0;
  if (!fetch_transducer(&t)) return FALSE;
  return S_TRANSDUCER_sFacts(t).bSideImaging;
}

// Not the opposite of side imaging: rows 26, 31, 36 and 37 set both flags, so callers must not
// treat the two answers as exclusive.
BOOLEAN S_TRANSDUCER_bIsDownImaging() {
  U32 t = 0;
  if (!fetch_transducer(&t)) return FALSE;
  return S_TRANSDUCER_sFacts(t).bDownImaging;
}

U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 id) {
  // An empty mask lets callers go on masking without a check of their own, as an unknown id then
  // ends up with no beams.
  if (id >= NUMBER_OF_TRANSDUCERS) return 0;
  return s_sTransducerSpecifics[id].u32BeamsSupported;
}

// Narrows a transducer's beams to those of one source. Transducer 10 (0xC000C63) gives 0x3 for 2D,
// 0x60 for CHIRP and 0xC000000 for CHIRP side imaging.
U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U8 id, U16 source) {
  const U32 mask = S_TRANSDUCER_u32GetBeamsForTransducer(id);
  // A pair of side beams answers for either imaging source.
  if ((mask & BEAM_MASK_SIDE_PAIR_455KHZ) != 0 && (source == SONAR_SOURCE_DI || source == SONAR_SOURCE_SI)) {
    // Returns before the source masks are applied, so a transducer with a side pair reports just
    // the pair here and none of its other imaging beams.
    return mask & BEAM_MASK_SIDE_PAIR_455KHZ;
  }
  return mask & source_mask(source);
}

// Joins the beams of the default transducer with those of every row flagged bModelTransducer. The
// flagged rows add up to 0x77, which holds only 2D and CHIRP beams, so imaging beams can come in
// only through the default transducer.
U32 S_TRANSDUCER_u32GetBeamsSupportedByModel() {
  const U32 def = S_TRANSDUCER_u32GetDefaultTransducer();
  U32 beams = 0;
  // The default may lie outside the flagged rows, so it is added separately. The range check comes
  // first because it guards the array access beside it; a row without a name counts as absent.
  if (def < NUMBER_OF_TRANSDUCERS && s_sTransducerSpecifics[def].pString != nullptr) {
    beams |= s_sTransducerSpecifics[def].u32BeamsSupported;
  }
  for (const TRANSDUCER_SPECIFICS& row : s_sTransducerSpecifics) {
    if (row.bModelTransducer && row.pString != nullptr) beams |= row.u32BeamsSupported;
  }
  return beams;
}

U32 S_TRANSDUCER_u32GetLocalBeamsSupportedByModel() { return S_TRANSDUCER_u32GetBeamsSupportedByModel(); }

// Intersects the transducer's beams with the model's. If the default adds nothing beyond 0x77,
// transducer 10 keeps 0x63 of its 0xC000C63 and its imaging beams drop out.
U32 S_TRANSDUCER_u32GetBeamsToDisplay(U8 id) {
  if (id >= NUMBER_OF_TRANSDUCERS) return 0;
  return s_sTransducerSpecifics[id].u32BeamsSupported & S_TRANSDUCER_u32GetBeamsSupportedByModel();
}

BOOLEAN S_TRANSDUCER_bIsSupportedTransducer(U8 id) {
  // The default counts as supported even when its row is not flagged. Id 0 passes too, since row 0
  // carries the flag.
  const bool supported = id == S_TRANSDUCER_u32GetDefaultTransducer() || S_TRANSDUCER_sFacts(id).bModelTransducer;
  // Logs on every call, not just on a change. The first number printed is this call's own source
  // line, so it moves when lines are added above.
  sonar_svc::log(supported ? "[%d]: s_transducer.c - <DRT> transducer %d is supported\n"
                           : "[%d]: s_transducer.c - <DRT> transducer %d is not supported\n",
                 __LINE__, id);
  return supported ? TRUE : FALSE;
}

// Finds a transducer whose beam mask equals the given one exactly; a subset or superset does not
// match. Several rows share a mask and the lowest id wins: 0x55 gives 4 and never 8, 14 or 22, and
// 0x60F00041 gives 28 rather than 30 or 35. The result therefore tells the beams apart, not the
// exact transducer.
U8 S_TRANSDUCER_u8GetTransducerByCapability(U32 mask) {
  // Ids 1 and 2 are settled here, which is why the search below starts at 3.
  if (mask == 0x63) return 1;
  if (mask == 0x163) return 2;
  // The U8 counter limits the table to 255 rows; with more it would wrap to 0 and an unmatched
  // mask would loop forever.
  for (U8 id = 3; id < NUMBER_OF_TRANSDUCERS; ++id) {
    if (s_sTransducerSpecifics[id].u32BeamsSupported == mask) return id;
  }
  return 0;
}

// The name is an array with one entry per language, held in static storage, so callers must not
// free it. Entries for the Unicode languages are null and need a check before use.
const TRANSDUCER_NAME* S_TRANSDUCER_pasGetTransducerName(U8 id) {
  if (id >= NUMBER_OF_TRANSDUCERS) return &kUnknown;
  return s_sTransducerSpecifics[id].pString;
}

U32 S_TRANSDUCER_u32LFBeamFrequencyHertz() {
  U32 khz = 0;
  // The result is not tested: khz starts at 0, so a fetch that writes nothing yields 0 Hz, which
  // callers have to expect.
  sonar_svc::fetch_u32(FOURCC("CSFL"), &khz);
  // The setting is in kHz; 83 becomes 83000.
  return khz * 1000;
}

// A fixed answer that does not look at the table, although rows 26, 31, 36 and 37 use the
// PING_CYCLE_VEXA cycle.
BOOLEAN S_TRANSDUCER_bVexaImagingSupportedByModel() { return FALSE; }

// Only transducers 11 and 15 name a scale in their rows; the others take the field's default, and
// an id beyond the table gets the standard scale.
TRANSDUCER_ECHO_SCALE S_TRANSDUCER_eEchoScale(U8 id) {
  return id < NUMBER_OF_TRANSDUCERS ? s_sTransducerSpecifics[id].eEchoScale : ECHO_SCALE_STANDARD;
}

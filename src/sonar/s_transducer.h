// The transducer table and the capability queries.
//
// Every transducer the unit can drive has an id from 0 to 38; the table row
// with that index says which frequencies it is labelled with and which sonar
// beams it provides (a beam mask, bits below).
#pragma once

#include "runtime/types.h"

inline constexpr U8 NUMBER_OF_TRANSDUCERS = 39;
inline constexpr U8 DEFAULT_TRANSDUCER = 1;
inline constexpr U8 ICE_TRANSDUCER = 27;

// Beam-mask bits.
inline constexpr U32 BEAM_MASK_2D_200KHZ = 0x1;
inline constexpr U32 BEAM_MASK_2D_83KHZ = 0x2;
inline constexpr U32 BEAM_MASK_2D_50KHZ = 0x4;
inline constexpr U32 BEAM_MASK_2D_455KHZ = 0x8;
inline constexpr U32 BEAM_MASK_CHIRP_LOW = 0x10;
inline constexpr U32 BEAM_MASK_CHIRP_MED = 0x20;
inline constexpr U32 BEAM_MASK_CHIRP_HIGH = 0x40;
inline constexpr U32 BEAM_MASK_CHIRP_455KHZ = 0x80;
inline constexpr U32 BEAM_MASK_SIDE_PAIR_455KHZ = 0x100;
inline constexpr U32 BEAM_MASK_SIDE_LOOKING_455KHZ = 0x200;
inline constexpr U32 BEAM_MASK_SI_455KHZ = 0x400;
inline constexpr U32 BEAM_MASK_SI_800KHZ = 0x800;
inline constexpr U32 BEAM_MASK_SI_262KHZ = 0x1000;
inline constexpr U32 BEAM_MASK_SI_1200KHZ = 0x2000;
inline constexpr U32 BEAM_MASK_CHIRP_SI_1200KHZ = 0x4000;
inline constexpr U32 BEAM_MASK_3D = 0x10000;
inline constexpr U32 BEAM_MASK_DI_800KHZ = 0x100000;
inline constexpr U32 BEAM_MASK_DI_455KHZ = 0x200000;
inline constexpr U32 BEAM_MASK_DI_1200KHZ = 0x400000;
inline constexpr U32 BEAM_MASK_CHIRP_DI_1200KHZ = 0x800000;
inline constexpr U32 BEAM_MASK_360 = 0x1000000;
inline constexpr U32 BEAM_MASK_CHIRP_SI_455KHZ = 0x4000000;
inline constexpr U32 BEAM_MASK_CHIRP_SI_800KHZ = 0x8000000;
inline constexpr U32 BEAM_MASK_CHIRP_SI = 0x10000000;
inline constexpr U32 BEAM_MASK_CHIRP_DI_800KHZ = 0x20000000;
inline constexpr U32 BEAM_MASK_CHIRP_DI_455KHZ = 0x40000000;

enum SONAR_SOURCE : U16 {
  SONAR_SOURCE_2D = 0,
  SONAR_SOURCE_DI = 1,
  SONAR_SOURCE_SI = 2,
  SONAR_SOURCE_360 = 3,
  TEMP_SOURCE = 4,
  GPS_SOURCE = 5,
  STATUS_SOURCE = 6,
  RADAR_SOURCE = 7,
  SONAR_SOURCE_CHIRP = 8,
  SONAR_SOURCE_CHIRP_DI = 9,
  SONAR_SOURCE_CHIRP_SI = 10,
  INVALID_SOURCE = 11
};

// Display names: one text per language (27 languages).
inline constexpr U32 TRANSDUCER_NAME_LANGUAGES = 27;
using TRANSDUCER_NAME = const char* const[TRANSDUCER_NAME_LANGUAGES];

// How the ping task pings a selected transducer.
enum PING_CYCLE : U8 {
  PING_CYCLE_NONE = 0,       // nothing it can ping: the task idles
  PING_CYCLE_2D,             // the 2D ping of its own
  PING_CYCLE_VEXA,           // the combined imaging cycle
  PING_CYCLE_SIDE_IMAGING,   // the side-imaging cycle
  PING_CYCLE_360_SIMULATED,  // the side-imaging cycle, in simulation and point of sale only
};

// How an echo on the down channel is told 200 kHz from low frequency.
enum ECHO_BANDS : U8 {
  ECHO_BANDS_FIXED = 0,        // split at 130 kHz; frequencies at 75, 130 and 250 kHz
  ECHO_BANDS_BY_CHIRP_LIMITS,  // split by the high CHIRP band's limits
  ECHO_BANDS_LOW_ONLY,         // every down echo is low frequency
};

// Which band the second (low) channel of a CHIRP ping takes.
enum CHIRP_SECOND_BAND : U8 {
  CHIRP_SECOND_LOW = 0,  // the low band (or the medium one for CHIRP type 14)
  CHIRP_SECOND_MEDIUM,   // the medium band (or the low one for CHIRP type 14)
  CHIRP_SECOND_455KHZ,   // the 455 kHz band, whatever the CHIRP type
};

// The set of imaging band defaults the ping task registers.
enum IMAGING_LIMITS : U8 {
  IMAGING_LIMITS_STANDARD = 0,
  IMAGING_LIMITS_WIDE_DI,
  IMAGING_LIMITS_WIDE_MEGA,
  IMAGING_LIMITS_WIDE_MEGA_III,
  IMAGING_LIMITS_WIDE_DI_455,  // no 800 kHz down-imaging band
  IMAGING_LIMITS_WIDE_SI_455,  // no 800 kHz band at all
};

// A band's bounds in kHz; 0 is no bound.
struct CHIRP_BOUNDS {
  U16 u16Lower = 0;
  U16 u16Upper = 0;
};

// How a transducer's 2D echoes are judged and coloured.
enum TRANSDUCER_ECHO_SCALE : U8 {
  // The ordinary fish thresholds and grey-scale clip slopes.
  ECHO_SCALE_STANDARD = 0,
  // The "Plus" dual beam: its own (VLII) fish thresholds and flatter clips.
  ECHO_SCALE_PLUS = 1,
  // Down imaging 455/800 with a 2D beam: its own clips while the 2D gain
  // curve ("STVG") is on.
  ECHO_SCALE_DOWN_IMAGING_TVG = 2,
};

// One row per transducer. The columns after the beam mask are the facts the
// sonar code asks of a transducer; a row names only those that differ from
// the defaults here.
struct TRANSDUCER_SPECIFICS {
  U8 u8TransducerID = 0;
  const char* pFrequencies = "";
  const TRANSDUCER_NAME* pString = nullptr;
  U32 u32BeamsSupported = 0;
  BOOLEAN bSideImaging = FALSE;                  // side-imaging beams (imaging gain, S_TRANSDUCER_bIsSideImaging)
  BOOLEAN bDownImaging = FALSE;                  // a down-imaging beam (imaging gain, depth rules, best depth)
  BOOLEAN bDownImagingDepthFromSamples = FALSE;  // best depth may read its down-imaging samples
  BOOLEAN bModelTransducer = FALSE;              // counted as the unit's own besides the default one
  BOOLEAN bCone = FALSE;                         // cone angle sets its high CHIRP band
  BOOLEAN bSingleChannelPing = FALSE;            // pinged on one channel
  BOOLEAN bLowFrequencyOnly = FALSE;             // no 200 kHz channel: the low one is sent and read in its place
  BOOLEAN bDownImagingChannel = FALSE;           // echoes on the down-imaging transmit channel are its own
  PING_CYCLE ePingCycle = PING_CYCLE_NONE;
  ECHO_BANDS eEchoBands = ECHO_BANDS_FIXED;
  CHIRP_BOUNDS ChirpHigh{};     // bounds of the high CHIRP band (cone and ice: by cone or rejection)
  CHIRP_BOUNDS ChirpLow{};      // bounds of the low CHIRP band
  CHIRP_BOUNDS ChirpMedium{};   // bounds of the medium CHIRP band
  U16 u16ChirpHighStart = 175;  // the "SCHL" default, kHz
  CHIRP_SECOND_BAND eChirpSecondBand = CHIRP_SECOND_LOW;
  IMAGING_LIMITS eImagingLimits = IMAGING_LIMITS_STANDARD;
  BOOLEAN bScaledMedians = FALSE;                          // reads hot: the bottom threshold's medians are scaled down
  U8 u8ExtraTxCycles = 0;                                  // added to the 200 kHz transmit cycles
  TRANSDUCER_ECHO_SCALE eEchoScale = ECHO_SCALE_STANDARD;  // fish thresholds and grey-scale clips
};

// The table: exactly 39 rows, row n holds id n.
extern const TRANSDUCER_SPECIFICS s_sTransducerSpecifics[NUMBER_OF_TRANSDUCERS];

// The row of a transducer id; an id outside the table gets a row with every
// fact at its default (an unknown transducer).
const TRANSDUCER_SPECIFICS& S_TRANSDUCER_sFacts(U32 id);

U8 S_TRANSDUCER_u8CurrentTransducer();
void S_TRANSDUCER_vSet2DTransducer(U8 id);
U32 S_TRANSDUCER_u32GetDefaultTransducer();
BOOLEAN S_TRANSDUCER_bIsDefaultTransducer();
BOOLEAN S_TRANSDUCER_bIsSideImaging();
BOOLEAN S_TRANSDUCER_bIsDownImaging();
// The row's beam mask; 0 for an id outside the table.
U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 id);
U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U8 id, U16 source);
U32 S_TRANSDUCER_u32GetBeamsSupportedByModel();
U32 S_TRANSDUCER_u32GetLocalBeamsSupportedByModel();
U32 S_TRANSDUCER_u32GetBeamsToDisplay(U8 id);
BOOLEAN S_TRANSDUCER_bIsSupportedTransducer(U8 id);
U8 S_TRANSDUCER_u8GetTransducerByCapability(U32 mask);
const TRANSDUCER_NAME* S_TRANSDUCER_pasGetTransducerName(U8 id);
U32 S_TRANSDUCER_u32LFBeamFrequencyHertz();
// The row's echo scale; standard for an id outside the table.
TRANSDUCER_ECHO_SCALE S_TRANSDUCER_eEchoScale(U8 id);
float S_TRANSDUCER_fMaximumDepthRangeMetres();
BOOLEAN S_TRANSDUCER_bVexaImagingSupportedByModel();

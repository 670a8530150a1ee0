#include "sonar/s_transducer.h"

#include <atomic>

#include "sonar/sonar_services.h"

namespace {

// One name per row; every language shows the English text until the
// translations are written.
#define TRANSDUCER_TEXT(name, text)                                                                       \
  constexpr TRANSDUCER_NAME name = {text, text, text, text, text, text, text, text, text, text, text, text, \
                                    text, text, text, text, text, text, text, text, text, text, text, text, \
                                    text, text, text}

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
const float s_fMaximumDepthRangeMetres = 200.0f;

// The transducers counted as the unit's own besides the default one.
constexpr U8 kModelTransducers[] = {29, 4, 19, 20, 21, 22, 24, 0};

bool fetch_transducer(U32* id) { return sonar_svc::fetch_u32(FOURCC("SSTS"), id) == TRUE; }

U32 source_mask(U16 source) {
  switch (source) {
    case SONAR_SOURCE_2D:
      return 0xF;
    case SONAR_SOURCE_DI:
      return 0x700000;
    case SONAR_SOURCE_SI:
      return 0x3C00;
    case SONAR_SOURCE_CHIRP:
      return 0xF0;
    case SONAR_SOURCE_CHIRP_DI:
      return 0x60800000;
    case SONAR_SOURCE_CHIRP_SI:
      return 0x1C004000;
    default:
      return 0xFFFFFFFFu;
  }
}

}  // namespace

const TRANSDUCER_SPECIFICS s_sTransducerSpecifics[NUMBER_OF_TRANSDUCERS] = {
    {0, "", &kUnknown, 0x0},
    {1, "200/83", &kDual83, 0x63},
    {2, "200/83 455", &kDual83Side2, 0x163},
    {3, "200/83 455", &kDual83Side1, 0x263},
    {4, "200/50", &kDual50, 0x55},
    {5, "200/50 262/455", &kSI262, 0x1455},
    {6, "83 455", &k3D, 0x10022},
    {7, "200", &kSingle200, 0x41},
    {8, "200/50", &kDual50Deep, 0x55},
    {9, "200/83 455", &kSI455, 0x4000463},
    {10, "200/83 455/800", &kSI800, 0xC000C63},
    {11, "200/83", &kDual83Plus, 0x63, ECHO_SCALE_PLUS},
    {12, "200/83", &kUnknown, 0x63},
    {13, "200/83", &kUnknown, 0x63},
    {14, "200/50", &kUnknown, 0x55},
    {15, "455/200 800/455", &kDI455, 0x603000C9, ECHO_SCALE_DOWN_IMAGING_TVG},
    {16, "455", &k360, 0x1000400},
    {17, "83/200 800/455", &kDI83, 0x60300063},
    {18, "50/200 800/455", &kDI50, 0x60300055},
    {19, "40-60", &kGenLow, 0x14},
    {20, "70-90", &kGenMed, 0x22},
    {21, "190-210", &kGenHigh, 0x41},
    {22, "40-60 190-210", &kGenLowHigh, 0x55},
    {23, "40-60 70-90", &kGenLowMed, 0x36},
    {24, "70-90 190-210", &kGenMedHigh, 0x63},
    {25, "200/50 455", &kChirpSI455, 0x4001455},
    {26, "200/83 455/800/1210", &kMega, 0x6CF06C63},
    {27, "140-240", &kIce, 0x41},
    {28, "140-240 1210/800/455", &kWideDI, 0x60F00041},
    {29, "140-240", &kWide, 0x41},
    {30, "140-240 1210/800/455", &kWideDI2, 0x60F00041},
    {31, "140-240 455/800/1210", &kWideMega, 0x6CF06C41},
    {32, "", &kUnknown, 0x0},
    {33, "140-240 1210/455", &kWideDI455, 0x40E00041},
    {34, "140-240 1210/455", &kWideSI455, 0x4006441},
    {35, "140-240 1210/800/455", &kWideDIBuiltIn, 0x60F00041},
    {36, "140-240 455/800/1210", &kWideMegaBuiltIn, 0x6CF06C41},
    {37, "140-240 455/800/1210", &kWideMega3, 0x6CF06C41},
    {38, "1210/455", &k360Mega, 0x7066400},
};

U8 S_TRANSDUCER_u8CurrentTransducer() { return s_u8CurrentSelectedTransducer; }

void S_TRANSDUCER_vSet2DTransducer(U8 id) { s_u8CurrentSelectedTransducer = id; }

U32 S_TRANSDUCER_u32GetDefaultTransducer() {
  BOOLEAN ice = FALSE;
  if (!sonar_svc::fetch_bool(FOURCC("SICE"), &ice) || !ice) return DEFAULT_TRANSDUCER;
  U32 state = 0;
  const U32 kStatePointOfSale = 6;
  if (sonar_svc::fetch_u32(FOURCC("CCST"), &state) && state == kStatePointOfSale) {
    return sonar_svc::model_is_ice() ? ICE_TRANSDUCER : DEFAULT_TRANSDUCER;
  }
  return ICE_TRANSDUCER;
}

BOOLEAN S_TRANSDUCER_bIsDefaultTransducer() {
  U32 selected = 0;
  if (!fetch_transducer(&selected)) return TRUE;
  U32 stored = 0;
  if (sonar_svc::fetch_u32(FOURCC("SSTD"), &stored)) return selected == stored;
  return selected == S_TRANSDUCER_u32GetDefaultTransducer();
}

BOOLEAN S_TRANSDUCER_bIsSideImaging() {
  U32 t = 0;
  if (!fetch_transducer(&t)) return FALSE;
  switch (t) {
    case 5: case 9: case 10: case 16: case 25: case 26: case 31: case 34: case 36: case 37: case 38:
      return TRUE;
    default:
      return FALSE;
  }
}

BOOLEAN S_TRANSDUCER_bIsDownImaging() {
  U32 t = 0;
  if (!fetch_transducer(&t)) return FALSE;
  switch (t) {
    case 15: case 17: case 18: case 26: case 28: case 30: case 31: case 33: case 35: case 36: case 37:
      return TRUE;
    default:
      return FALSE;
  }
}

U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 id) {
  if (id >= NUMBER_OF_TRANSDUCERS) return 0;
  return s_sTransducerSpecifics[id].u32BeamsSupported;
}

U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U8 id, U16 source) {
  const U32 mask = S_TRANSDUCER_u32GetBeamsForTransducer(id);
  // Transducer 2's side beams answer for either imaging source.
  if (id == 2 && (source == SONAR_SOURCE_DI || source == SONAR_SOURCE_SI)) return mask & BEAM_MASK_SIDE_PAIR_455KHZ;
  return mask & source_mask(source);
}

U32 S_TRANSDUCER_u32GetBeamsSupportedByModel() {
  const U32 def = S_TRANSDUCER_u32GetDefaultTransducer();
  U32 beams = 0;
  if (def < NUMBER_OF_TRANSDUCERS && s_sTransducerSpecifics[def].pString != nullptr) {
    beams |= s_sTransducerSpecifics[def].u32BeamsSupported;
  }
  for (U8 id : kModelTransducers) {
    if (s_sTransducerSpecifics[id].pString != nullptr) beams |= s_sTransducerSpecifics[id].u32BeamsSupported;
  }
  return beams;
}

U32 S_TRANSDUCER_u32GetLocalBeamsSupportedByModel() { return S_TRANSDUCER_u32GetBeamsSupportedByModel(); }

U32 S_TRANSDUCER_u32GetBeamsToDisplay(U8 id) {
  if (id >= NUMBER_OF_TRANSDUCERS) return 0;
  return s_sTransducerSpecifics[id].u32BeamsSupported & S_TRANSDUCER_u32GetBeamsSupportedByModel();
}

BOOLEAN S_TRANSDUCER_bIsSupportedTransducer(U8 id) {
  bool supported = id == S_TRANSDUCER_u32GetDefaultTransducer();
  for (U8 m : kModelTransducers) supported = supported || id == m;
  sonar_svc::log(supported ? "[%d]: s_transducer.c - <DRT> transducer %d is supported\n"
                           : "[%d]: s_transducer.c - <DRT> transducer %d is not supported\n",
                 __LINE__, id);
  return supported ? TRUE : FALSE;
}

U8 S_TRANSDUCER_u8GetTransducerByCapability(U32 mask) {
  if (mask == 0x63) return 1;
  if (mask == 0x163) return 2;
  for (U8 id = 3; id < NUMBER_OF_TRANSDUCERS; ++id) {
    if (s_sTransducerSpecifics[id].u32BeamsSupported == mask) return id;
  }
  return 0;
}

const TRANSDUCER_NAME* S_TRANSDUCER_pasGetTransducerName(U8 id) {
  if (id >= NUMBER_OF_TRANSDUCERS) return &kUnknown;
  return s_sTransducerSpecifics[id].pString;
}

U32 S_TRANSDUCER_u32LFBeamFrequencyHertz() {
  U32 khz = 0;
  sonar_svc::fetch_u32(FOURCC("CSFL"), &khz);
  return khz * 1000;
}

float S_TRANSDUCER_fMaximumDepthRangeMetres() { return s_fMaximumDepthRangeMetres; }

BOOLEAN S_TRANSDUCER_bVexaImagingSupportedByModel() { return FALSE; }

TRANSDUCER_ECHO_SCALE S_TRANSDUCER_eEchoScale(U8 id) {
  return id < NUMBER_OF_TRANSDUCERS ? s_sTransducerSpecifics[id].eEchoScale : ECHO_SCALE_STANDARD;
}

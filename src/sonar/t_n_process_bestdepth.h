// The unit's depth: which beam's bottom is the depth, and its publication.
//
// Several beams measure the bottom at once (200 kHz "IDE2", low frequency
// "IDE8", short transmit "IDES", down imaging "IDE4"). After every ping the
// process task asks fSelectBestDepth for the unit's depth and publishes it
// with T_N_PROCESS_vUpdateDepthInDatabase as "IDEP", together with the
// bottom hardness "ITWE" and vegetation "ITVE". Per-beam hysteresis counters
// make a beam prove itself over several pings before it wins or loses.
//
// The counters, the process task's settings read here and the publication
// time stamp are guarded by one mutex of this module (s_bestDepthMutex in
// the .cpp). Only the process task's choice advances the counters; the
// history's question in samples (asked from the view thread at its redraw
// rate) is answered on a copy of them, so the unit's depth never depends on
// how often the screen is redrawn.
#pragma once

#include "runtime/types.h"
#include "ui/u_view.h"  // the dual-beam view ids
#include "sonar/s_transducer.h"
#include "sonar/sonar_states.h"
#include "sonar/sonar_types.h"

struct BEAM_DEPTH_HISTORY {
  BEAM LastChosenBeam;
  U32 u32HFBeamValidCnt;
  U32 u32HFBeamInValidCnt;
  U32 u32LFBeamValidCnt;
  U32 u32LFBeamInValidCnt;
  U32 u32ShortTxBeamValidCnt;
  U32 u32ShortTxBeamInValidCnt;
  U32 u32UnknownDepth;
};

// The process task's settings that the choice reads; the process task hands
// them over whenever one of its items changes.
struct BEST_DEPTH_SETTINGS {
  U32 db_u32WaterType = 0;                             // "SSWA": 0 fresh, 1 deep salt, 2 shallow salt
  float s_fLowerDepth = 0.0f;                          // "SSLD", metres
  U32 s_BeamSelected = 1;                              // "SSSV" (or "SCFT" while the source chirp is on)
  S32 s_CurrentView = -2;                              // "CVEW"
  U32 s_u32DigitalDepthSource = 1;                     // "SDDS"
  U32 s_u32SystemState = 0;                            // "CCST"
  float db_fDepthAlarm = 0.0f;                         // "SSDA", internal depth unit
  U32 s_u32Selected2DTransducer = DEFAULT_TRANSDUCER;  // "SSTS"
};

inline constexpr U32 DEPTH_SOURCE_LOCAL_DEPTH = 0;

// The depth publication asks live depth mapping for the bottom hardness and
// vegetation estimates and the depth alarm for its comparison through the
// sonar's hooks (sonar/sonar_hooks.h); an estimate not given is published as
// -1.

void T_N_PROCESS_vSetBestDepthSettings(const BEST_DEPTH_SETTINGS& settings);
BEST_DEPTH_SETTINGS T_N_PROCESS_sBestDepthSettings();

// Task start: LastChosenBeam 1, every counter 0, nothing published yet.
void T_N_PROCESS_vInitBestDepth();
// The low-frequency beam wins after one more good ping (beam 0 selected, or
// a chirp beam 11/12): 200 kHz valid count 0, low-frequency valid count 6.
void T_N_PROCESS_vPresetLowFrequencyBeam();
BEAM_DEPTH_HISTORY T_N_PROCESS_sBeamDepthHistory();

// The three-beam rule; a value ≤ 0 is no depth. Advances the counters.
float T_N_PROCESS_fSelectBestDepthInMeters(float f200depth, float fLFdepth, float fShortTxDepth);
// The two-beam rule of the down-imaging models; no state.
float T_N_PROCESS_fSelectBestDepthInMetersDIModels(float f200depth, float f455depth);
// The unit's depth from the per-beam items (0 = none).
float fSelectBestDepth();
// The same choice on sample counts (26 µs samples) for the history; leaves the counters as they are.
U32 T_N_PROCESS_u32SelectBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF);
// Publishes the chosen depth ("IDEP", "ITWE", "ITVE"), at most every 250 ms.
void T_N_PROCESS_vUpdateDepthInDatabase(float fDepthInMetres);
// The last published depth in metres, and when it was published (ms of the
// monotonic clock; 0 before the first).
float T_N_PROCESS_fCurrentDepth();
U64 T_N_PROCESS_u64LastPublicationMs();

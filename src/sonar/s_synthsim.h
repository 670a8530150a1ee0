// The sonar simulator: pings without a coprocessor.
//
// Replay: S_SYNTHSIM_fSynthesizeReturn plays the unit's stored recording
// ("/usr/torvex/SONARSIM/200_83.SON" with its ".IDX", or "2D_ICE" on an ice
// model) one ping per call, looping at its end. The index file is a sequence
// of 4-byte big-endian offsets into the data file; each record there is
//   0 beam (0..4, or 5 and 6 for the two sides of the 360-degree sweep)
//   1 transmit frequency Hz (4)   5 longitude mm (4)   9 latitude mm (4)
//  13 transmit cycles (1)        14 transmit power (1)
//  15 samples, at most 89,000 (4) 19 sample period µs (4)   23 the samples
// all multi-byte fields big-endian. A replayed ping carries the live position.
//
// Scene: fSynthesizeReturn draws one ping of a fixed 72-second course (7200
// counts of a clock of its own) of bottom, fish, bait balls, weeds, a
// thermocline and surface clutter, for beam 0 or 1.
//
// Only the ping task's thread calls in, one ping at a time.
#pragma once

#include <cstddef>

#include "runtime/types.h"
#include "sonar/sonar_types.h"

inline constexpr std::size_t SIM_RECORD_HEADER_SIZE = 23;
inline constexpr U32 SIM_SCENE_COUNTS = 7200;
inline constexpr U32 SIM_SCENE_SAMPLES = 2048;
inline constexpr U32 SIM_NO_PPI_POSITION = 0xFFFFFFFFu;

// Fills the descriptor with the next recorded ping and returns 0; a null
// descriptor advances the scene clock and returns the scene's depth.
float S_SYNTHSIM_fSynthesizeReturn(PING_DESCRIPTOR* pPing);
// The hook form: TRUE when the descriptor was filled with a ping.
BOOLEAN S_SYNTHSIM_bSynthesizeReturn(PING_DESCRIPTOR* pPing);

// ---- The replay's core, on any pair of sources (files, or memory) ----
struct SIM_SOURCE {
  void* ctx;
  int (*read)(void* ctx, void* buf, int n);  // bytes delivered
  int (*seek)(void* ctx, int offset);        // from the start; 0 or -1
  int (*tell)(void* ctx);
};
enum SIM_REPLAY_RESULT : U32 {
  SIM_REPLAY_PING = 0,         // the descriptor holds a ping
  SIM_REPLAY_NOTHING = 1,      // no playable record in one pass over the index
  SIM_REPLAY_BAD_BEAM = 2,     // a beam above 6
  SIM_REPLAY_BAD_SAMPLES = 3,  // a sample count above 89,000
};
// The next playable record into the descriptor (beam mapping, header fields,
// samples); the position fields are left to the caller. A record that fails
// to read, or whose sample period is 0, is skipped for the next entry; after
// one pass over the index without a playable record: NOTHING.
SIM_REPLAY_RESULT S_SYNTHSIM_eReplayNext(const SIM_SOURCE& index, U32 u32IndexSize, const SIM_SOURCE& data,
                                         U32 u32DataSize, PING_DESCRIPTOR* pPing);

// ---- The scene ----
struct SIM_DEPTH_POINT {
  U32 u32PingCount;
  float fDepthMetres;
  U8 u8Hardness;
};
struct SIM_FISH {
  U32 u32PingCount;
  float fDepth;
  U8 u8Size;
};
inline constexpr U32 SIM_DEPTH_POINTS = 20;
extern const SIM_DEPTH_POINT DepthData[SIM_DEPTH_POINTS];
extern const SIM_FISH FishData200kHz[36];
extern const SIM_FISH FishData83kHz[8];

float fSynthesizeReturn(PING_DESCRIPTOR* pPing);
void vSearchAndAddFish(PING_DESCRIPTOR* pPing, U32 u32PrevPingCount, U32 u32CurrentPingCount, const SIM_FISH* pFish,
                       U32 u32Count);
float fGetCurrentDepthAndHardness(U32 u32CurrentPingCount, U8* pu8Hardness, float* pfSlope);

// The scene clock (0..7200); setting it also restarts the measure of time.
U32 S_SYNTHSIM_u32SceneClock();
void S_SYNTHSIM_vSetSceneClock(U32 u32Counts);
// Closes the recording and forgets the scene's state (tests, tools).
void S_SYNTHSIM_vResetForTests();

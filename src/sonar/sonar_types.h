// Types shared by every module of the sonar: beam slots, the ping descriptor
// and the fish records it carries, and the speed of sound used to turn sample
// times into depths.
//
// These are in-memory structures of this process only; nothing here is a
// wire format (the transmit request and the echo block are, see s_coproc.h
// and s_demultiplex.h).
#pragma once

#include "runtime/types.h"

// Beam slot of a ping: 0 the low-frequency down-looking beam (50 or 83 kHz),
// 1 the 200 kHz down-looking beam, 2 and 3 the side-imaging channels, 4 the
// down-imaging beam, 255 none. Per-beam state is kept in arrays of five.
using BEAM = U8;
inline constexpr BEAM BEAM_LOW_FREQUENCY = 0;
inline constexpr BEAM BEAM_200KHZ = 1;
inline constexpr BEAM BEAM_SIDE_LEFT = 2;
inline constexpr BEAM BEAM_SIDE_RIGHT = 3;
inline constexpr BEAM BEAM_DOWN_IMAGING = 4;
inline constexpr BEAM BEAM_NONE = 255;
inline constexpr U32 NUMBER_OF_BEAMS = 5;

// The largest number of one-byte samples a descriptor holds, and the sample
// period of every live ping.
inline constexpr U32 MAX_SAMPLES_PER_PING = 89000;
inline constexpr U32 SAMPLE_PERIOD_MICROSECONDS = 26;
// Noise bytes kept per ping by the ping task.
inline constexpr U32 NOISE_SAMPLES_PER_PING = 50;

struct FISH_CRITERIA {
  U8 u8MinPeakAmplitude;
  U8 u8MaxPeakAmplitude;
  BOOLEAN bRemovedFish;
  U32 u32MinElongationUs;
  U32 u32MaxElongationUs;
  U32 u32ElongationUs;
};

struct FISH_TARGET {
  U32 u32DepthInSamples;
  U8 u8Size;  // 0 small, 1 medium, 2 large
  U8 u8Peak;
  BEAM beam;
  BOOLEAN bIgnoreThisFish;
  BOOLEAN bIdPlusThisFish;
  FISH_CRITERIA criteria;
  FISH_TARGET* pPreviousInstance;
};

inline constexpr U32 MAX_FISH_PER_PING = 6;

struct FISH_TARGET_LIST {
  U8 u8NumberOfTargets;  // at most MAX_FISH_PER_PING
  BOOLEAN bSimulatedFishList;
  FISH_TARGET target[MAX_FISH_PER_PING];
};

struct SONAR_PING_LOCATION {
  BOOLEAN bPositionValid;
  S32 s32LongitudeMM;
  S32 s32LatitudeMM;
};

// One ping of one beam. The two sample buffers are owned by the ping task's
// pool and stay fixed for the descriptor's life.
struct PING_DESCRIPTOR {
  BEAM Beam;
  U8 u8AdcChannel;
  U8 u8TransmitCycles;
  U8 u8TransmitPower;
  U32 u32NumberOfSamples;
  U8* pu8RawSonarData;
  U8* pu8TvgdData;
  BOOLEAN bSimulated;
  U32 u32SamplePeriodMicroSeconds;
  U16 u16MilliSecondsBetweenPings;
  U16 u16MilliSecondsBeforeNextPing;
  FISH_TARGET_LIST SimulatedFishList;
  SONAR_PING_LOCATION Location;
  float fDepthMetres;
  float fDepthOffsetFeet;
  U8 u8NoiseLevel;
  U8 u8PeakNoiseLevel;
  U8 u8Transducer;
  U32 u32TransmitFrequencyHertz;
  U32 u32TimeStampMilliSeconds;
  U8 u8BandwidthControl;
  U32 u32PingIndex;
  BOOLEAN bReversePing;
  U32 u32PPIPositionInfo;
};

// Speed of sound in water in m/s: 1463 in fresh water, 1500 for the salt
// water types. The sonar history sets it from the water type; every
// conversion between sample times and depths reads it.
extern U32 g_u32SpeedOfSoundInWater;
inline constexpr U32 SPEED_OF_SOUND_FRESH = 1463;
inline constexpr U32 SPEED_OF_SOUND_SALT = 1500;

// Sample index of a depth in metres at 26 µs per sample, rounded to the
// nearest sample: ((U32)(depth × 2 000 000 / speed) + 13) / 26.
inline U32 SONAR_u32DepthToSamples(float fDepthMetres, U32 u32Speed) {
  if (u32Speed == 0 || !(fDepthMetres > 0.0f)) return 0;
  const U32 us = static_cast<U32>(fDepthMetres * 2000000.0f / static_cast<float>(u32Speed));
  return (us + SAMPLE_PERIOD_MICROSECONDS / 2) / SAMPLE_PERIOD_MICROSECONDS;
}

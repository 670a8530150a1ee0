// The sonar recording playback reader: feeds a recording's pings back into
// the sonar pipeline at their recorded pace (or faster, slower, backwards),
// choosing the beam slot whose ping comes next by the recorded time stamps,
// and publishes the recorded position, heading, speed, time and transducer.
//
// Threads: the reads and the positioning run in the playback reader task;
// open and close in the ping task or the view task (never during a read);
// the seek request (process task) only stores its time stamps and a flag
// that the next read consumes (atomics).
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_types.h"

// Results of T_MMC_u32ReadPingFromMMC.
inline constexpr U32 MMC_READ_NOTHING = 0;
inline constexpr U32 MMC_READ_PING = 1;
inline constexpr U32 MMC_READ_END_OF_SLOT = 2;
inline constexpr U32 MMC_READ_BLANK = 238;

// Kinds of positioning.
enum PLAYBACK_POSITION : U32 {
  PLAYBACK_POSITION_START = 0,
  PLAYBACK_POSITION_END = 1,
  PLAYBACK_POSITION_SEEK = 2,
};

// NULL name: close (restores "SSTS", turns BUSY_ENDFILL into
// BUSY_ENDFILL_DONE), TRUE. A name with `bOpen` FALSE: only a reset (the
// statistics and the record index start over), FALSE. A name with `bOpen`
// TRUE: opens the slots' "B%03d.SON" and "B%03d.IDX" of the recording folder
// (the name up to the '.' of its extension); TRUE when at least one slot
// has both files.
BOOLEAN T_MMC_bOpenPlaybackFile(const char* pcName, BOOLEAN bOpen);
// The next read positions every slot at these time stamps.
void T_MMC_vSeekPingsInPlaybackFile(const S32 as32Stamps[5]);
// The history filled the screen at the end fill: BUSY_ENDFILL → BUSY_ENDFILL_DONE.
void T_MMC_vSetEndFillDone();
// Deletes the items playback published.
void T_MMC_vCleanupDatabaseAfterPlayback();
// Publishes the played transducer ("CPTS", "SSTS") and the beam's frequency
// ("CPFL", "CPF2", "CPFS") when they change; `bReset` publishes again at the
// next ping.
void T_MMC_vSetPlaybackTransducer(const PING_DESCRIPTOR* pPing, BOOLEAN bReset);
// Positions every open slot: at the start (null stamps, kind START), at the
// end (kind END) or at the given time stamps (kind SEEK).
void T_MMC_vSetFilePosition(const S32* ps32Stamps, PLAYBACK_POSITION eKind, U32 u32PlaybackMode);
// Reads the next ping into the descriptor (its sample buffer holds
// MAX_SAMPLES_PER_PING): MMC_READ_PING, MMC_READ_NOTHING, MMC_READ_END_OF_SLOT
// (descriptor's Beam = the slot) or MMC_READ_BLANK (Beam = the slot);
// `*ps32Delay` the milliseconds to wait before handing the descriptor on.
U32 T_MMC_u32ReadPingFromMMC(PING_DESCRIPTOR* pPing, S32* ps32Delay, U32 u32PlaybackMode, BOOLEAN* pbNeedSeek);

// The statistics' view of the reader: the current time stamp, the SON
// offset of the record just read, the reverse offset.
U32 T_MMC_u32PlaybackTimeStamp();
U32 T_MMC_u32PlaybackRecordOffset();
S32 T_MMC_s32PlaybackReverseOffset();

// The playback reader: while a sonar recording is played back, it feeds the
// recorded pings through the ping task's descriptors and hand-off, at the
// pace at which they were recorded, and keeps "CSBP", the mask of the beams
// played recently.
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_types.h"

// Results of reading the next recorded ping.
inline constexpr U32 PLAYBACK_READ_NOTHING = 0;
inline constexpr U32 PLAYBACK_READ_PING = 1;
inline constexpr U32 PLAYBACK_READ_END_OF_BEAM = 2;
inline constexpr U32 PLAYBACK_READ_BLANK = 238;

// A beam stays in "CSBP" for this many further playback pings without it.
inline constexpr U8 PLAYBACK_BEAM_COUNTDOWN = 12;
// Reads in a row that bring nothing before the reader gives the recording up
// and leaves playback (a recording none of whose records can be read).
inline constexpr U32 PLAYBACK_FAILED_READS_LIMIT = 100;

// Entry of the playback reader task (PINGRECORDREADTASK).
void T_READ_RECORD_PINGDATA_vMain();
// One playback step.
void T_N_PING_vRecordPlayback();
// Clears the beam mask and its countdowns (the ping task, on entering playback).
void T_N_PING_vClearPlaybackBeams();
// The mask last written to "CSBP".
U32 T_N_PING_u32PlaybackBeamMask();

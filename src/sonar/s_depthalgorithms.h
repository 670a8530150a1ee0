// The window bottom tracker of the imaging beams (2 to 4) and the
// second-return test.
//
// The tracker keeps a depth window around the last locked bottom, wider with
// depth and with the time since the last lock, takes the first candidate
// inside it, locks after a few agreeing pings, lets the locked depth move at
// most ten feet per second, and lets a much stronger echo near the previous
// strongest one take over. In shallow water the second-return test knows a
// bottom by a strong echo at twice its depth.
//
// Times are round-trip µs of the ping's samples; the state is the bottom
// finder's (one BOTTOMTRACKER per beam, s_depth.h).
#pragma once

#include "runtime/types.h"
#include "sonar/s_depth.h"

// Index of the candidate inside the window, or 255.
U8 S_DEPTHALGORITHMS_u8WindowTest(TARGETCANDIDATE* pCandidates, U32 u32Candidates, U32 u32SamplePeriodMicroseconds,
                                  BOTTOMTRACKER* pBottomTrackerInfo, BOOLEAN bUsePeak, U32 u32TimeStampMs,
                                  BOOLEAN bUseEnenergyAboveThreshold);
// Index of the candidate recognised as the first bottom return, or 255.
U8 S_DEPTHALGORITHMS_u8SecondReturnTest(TARGETCANDIDATE* pCandidates, U32 u32Candidates,
                                        U32 u32SamplePeriodMicroseconds, BOTTOMTRACKER* pBottomTrackerInfo,
                                        BOOLEAN bUseModifiedSecondReturnTest, BOOLEAN bUsePeak);
// Half width of the depth window in µs for a previous depth and the time since the lock.
U32 S_DEPTHALGORITHMS_u32WindowSize(U32 u32PrevDepthMicroseconds, U32 u32ElapsedMs);
// Milliseconds between two ping times: wraps of the millisecond counter are
// followed, time running backwards (reverse playback) counts by its size,
// and the same millisecond is 0.
U32 S_DEPTHALGORITHMS_u32ElapsedMs(U32 u32FromMs, U32 u32ToMs);

// Column scheduling: after each processed ping (and each blank scroll) the
// process task decides how many columns the history scrolls in for the
// beam, from the chart speed "SSSP" and the playback speed, so the picture
// moves at the user's rate rather than the ping rate. A second step watches
// the order in which beams arrive and gives a beam missing from one of the
// last two ping sequences the same columns, so beams shown side by side
// scroll together. The columns are asked of the history through the sonar
// hooks (addColumns). The process task's thread only.
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_types.h"

// Counters, chart speed and sequence tables back to their start values.
void vInitColumnScheduling();
// TRUE when Beam is 0 to 4 and the ping had transmit cycles.
BOOLEAN bCheckAddColumns(BEAM Beam, U8 u8TransmitCycles, U8 u8Transducer);
// Computes and asks for the columns of one ping of a beam.
void vAddNewColumns(U8 Beam, U8 u8Transducer);
// Gives the same columns to the beams missing from one of two sequences.
void vDuplicatePingSequence(U8 Beam, int iNewColumns, U8 u8Transducer);

// Observation (tests).
U32 T_N_PROCESS_u32ScheduledPings(BEAM Beam);
U32 T_N_PROCESS_u32ScheduledColumns(BEAM Beam);

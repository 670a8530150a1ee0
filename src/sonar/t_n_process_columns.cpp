/*
 * Turns processed pings into scroll requests: vAddNewColumns counts a beam's pings, works out the
 * columns now due, asks the hooks for them and passes the same number to vDuplicatePingSequence.
 * The per-beam counters belong to one effective speed, and a change of speed restarts them for all
 * beams. vInitColumnScheduling must run before the first ping, because zeroed sequence tables
 * would show beam 0 as already seen.
 */
#include "sonar/t_n_process_columns.h"

#include <algorithm>

#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"
#include "sonar/sonar_states.h"
#include "sonar/t_n_process.h"

namespace {

constexpr U32 kDefaultChartSpeed = 5;  // the history's default of "SSSP"
// A sequence table holds a beam's own number once it has arrived and this value until then, so
// comparing the two tables entry by entry finds the beams seen in just one.
constexpr U16 kNotSeen = 255;

U32 su32PingCnt[NUMBER_OF_BEAMS] = {};
U32 su32ColumnCnt[NUMBER_OF_BEAMS] = {};
U32 s_u32ChartSpeed = 0;
U16 bBeamSeq1[NUMBER_OF_BEAMS];
U16 bBeamSeq2[NUMBER_OF_BEAMS];
U8 u8SequenceCnt = 0;
U8 u8SeqStartBeam = 0;
BOOLEAN bFirst = TRUE;

void reset_sequences() {
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) bBeamSeq1[b] = bBeamSeq2[b] = kNotSeen;
}

void add_columns(U32 n, U8 beam, U8 transducer) { SONAR_hooks().addColumns(n, beam, transducer); }

}  // namespace

void vInitColumnScheduling() {
  reset_sequences();
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) su32PingCnt[b] = su32ColumnCnt[b] = 0;
  s_u32ChartSpeed = 0;
  u8SequenceCnt = 0;
  u8SeqStartBeam = 0;
  bFirst = TRUE;
}

BOOLEAN bCheckAddColumns(BEAM Beam, U8 u8TransmitCycles, U8) {
  return (Beam < NUMBER_OF_BEAMS && u8TransmitCycles != 0) ? TRUE : FALSE;
}

void vAddNewColumns(U8 Beam, U8 u8Transducer) {
  if (Beam >= NUMBER_OF_BEAMS) return;
  U32 s = kDefaultChartSpeed;
  sonar_svc::fetch_u32(FOURCC("SSSP"), &s);
  if (T_N_PROCESS_u32SystemState() == STATE_PLAYBACK) {
    const U32 mode = T_N_PROCESS_u32PlaybackMode();
    if (mode == PLAYBACK_MODE_4XREVERSE || mode == PLAYBACK_MODE_4XFORWARD) {
      s *= 4;
    } else if (mode == PLAYBACK_MODE_2XREVERSE || mode == PLAYBACK_MODE_2XFORWARD) {
      s *= 2;
    }
  }
  if (s != s_u32ChartSpeed) {
    for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) su32PingCnt[b] = su32ColumnCnt[b] = 0;
    s_u32ChartSpeed = s;
  }
  const U32 P = ++su32PingCnt[Beam];
  U32 D = 5;
  double f = 1.0;
  if (s == 1 && T_N_PROCESS_bIceMode()) {
    D = 10;
    f = 2.0;
  }
  // Columns owed in total less those already given. At speed 3 pings 1 to 5 give 0, 1, 0, 1 and 1
  // columns: 0.6, then 1.2, 1.8 - 1, 2.4 - 1 and 3.0 - 2, and 15 % 5 == 0 clears both counters.
  const double due = static_cast<double>(P) * s * 0.2 / f - su32ColumnCnt[Beam];
  const int n = due >= 1.0 ? static_cast<int>(due) : 0;
  if (n >= 1) {
    if ((static_cast<U64>(P) * s) % D != 0) {
      su32ColumnCnt[Beam] += static_cast<U32>(n);
    } else {
      su32PingCnt[Beam] = su32ColumnCnt[Beam] = 0;  // the fraction is exhausted
    }
    add_columns(static_cast<U32>(n), Beam, u8Transducer);
  }
  vDuplicatePingSequence(Beam, n, u8Transducer);
}

void vDuplicatePingSequence(U8 Beam, int iNewColumns, U8 u8Transducer) {
  if (Beam >= NUMBER_OF_BEAMS) return;
  if (bFirst) {
    u8SeqStartBeam = Beam;
  } else if (Beam == u8SeqStartBeam) {
    ++u8SequenceCnt;
  } else if (u8SequenceCnt == 0) {
    if (bBeamSeq1[Beam] == Beam) {
      u8SequenceCnt = 1;
      bBeamSeq2[Beam] = Beam;
    } else {
      bBeamSeq1[Beam] = Beam;
    }
    bFirst = FALSE;
    return;
  } else if (bBeamSeq2[Beam] == Beam) {
    ++u8SequenceCnt;
  }
  switch (u8SequenceCnt) {
    case 0:
      bBeamSeq1[Beam] = Beam;
      break;
    case 1:
      bBeamSeq2[Beam] = Beam;
      break;
    case 2:
      // With beams arriving as 0, 1, 0, 0 the last ping closes the second sequence. Beam 1 is in
      // the first table alone and gets this ping's columns, without its own counters changing.
      for (U8 k = 0; k < NUMBER_OF_BEAMS; ++k) {
        if (bBeamSeq1[k] != bBeamSeq2[k]) add_columns(static_cast<U32>(std::max(iNewColumns, 0)), k, u8Transducer);
      }
      reset_sequences();
      u8SequenceCnt = 0;
      bBeamSeq1[Beam] = Beam;
      break;
    default:
      break;
  }
  bFirst = FALSE;
}

U32 T_N_PROCESS_u32ScheduledPings(BEAM Beam) { return Beam < NUMBER_OF_BEAMS ? su32PingCnt[Beam] : 0; }
U32 T_N_PROCESS_u32ScheduledColumns(BEAM Beam) { return Beam < NUMBER_OF_BEAMS ? su32ColumnCnt[Beam] : 0; }

/*
 * Each step takes a descriptor, has the hook fill it with the next record, waits the delay the
 * hook gave and passes it on. A descriptor taken is either handed to X_pingDataDirector or
 * returned, once on each path. Records that bring a beam also drive the countdowns from which the
 * "CSBP" mask is built, and a long row of empty reads ends playback.
 */
#include "sonar/t_read_record_pingdata.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>

#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_ping.h"

namespace {

// Written by the playback reader; cleared by the ping task when the system
// enters playback (while the reader, seeing no playback yet, only sleeps).
std::atomic<U32> su32OldBeamPingingMask{0};
std::array<std::atomic<U8>, NUMBER_OF_BEAMS> su8BeamPingCountDown{};
std::atomic<U32> s_u32FailedReads{0};  // counted by the reader

// Counts the other beams down by one and builds the mask from their values before the decrement. A
// beam set to 12 is therefore still in the mask on the 12th record without it, when its count goes
// from 1 to 0, and drops out on the 13th. A beam number out of range changes nothing, not even the
// countdowns.
void update_beam_mask(BEAM b, bool set) {
  if (b >= NUMBER_OF_BEAMS) return;
  U32 mask = 0;
  for (U32 i = 0; i < NUMBER_OF_BEAMS; ++i) {
    const U8 n = su8BeamPingCountDown[i].load();
    if (n != 0) {
      mask |= 1u << i;
      su8BeamPingCountDown[i].store(static_cast<U8>(n - 1));
    }
  }
  if (set) {
    mask |= 1u << b;
    su8BeamPingCountDown[b].store(PLAYBACK_BEAM_COUNTDOWN);
  } else {
    mask &= ~(1u << b);
    su8BeamPingCountDown[b].store(0);
  }
  // "CSBP" is written only when the mask changes, not for each record.
  if (mask != su32OldBeamPingingMask.load()) {
    sonar_svc::update_u32(FOURCC("CSBP"), mask, P_NORMAL);
    su32OldBeamPingingMask.store(mask);
  }
}

// Clears what an earlier use left in the descriptor, so a field the read does not fill cannot
// carry over from another ping.
void reset_descriptor(PING_DESCRIPTOR* p) {
  p->Beam = BEAM_NONE;
  p->u8AdcChannel = 0;
  p->u8TransmitCycles = 0;
  p->u8TransmitPower = 0;
  p->bSimulated = FALSE;
  p->Location.bPositionValid = FALSE;
  p->u8NoiseLevel = 0;
  p->u8PeakNoiseLevel = 0;
  p->u8Transducer = 0;
  p->u8BandwidthControl = 0;
  p->SimulatedFishList.u8NumberOfTargets = 0;
  p->bReversePing = FALSE;
  p->SimulatedFishList.bSimulatedFishList = TRUE;
  p->fDepthMetres = 0.0f;
  p->fDepthOffsetFeet = 0.0f;
  p->u32SamplePeriodMicroSeconds = 0;
  p->u32NumberOfSamples = 0;
  p->u16MilliSecondsBetweenPings = 0;
  p->u16MilliSecondsBeforeNextPing = 0;
  p->u32TransmitFrequencyHertz = 0;
  p->u32TimeStampMilliSeconds = 0;
  p->u32PingIndex = 0;
}

// A recording none of whose records reads would keep the reader turning
// for ever: after enough empty reads in a row it is given up.
void give_up_playback() {
  sonar_svc::log("T_N_PING: %u reads of the recording in a row brought nothing; playback left\n",
                 PLAYBACK_FAILED_READS_LIMIT);
  {
    // The playback flag falls first, so the reader's next step merely sleeps. The lock covers just
    // that change and is released before the settings are published.
    MutexGuard lock(RES_SONAR_SHARE);
    U_PING_vSetPlayback(FALSE);
  }
  sonar_svc::update_u32(FOURCC("CPSP"), PLAYBACK_MODE_STOP, P_NORMAL);
  sonar_svc::update_u32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
}

}  // namespace

// Leaves "CSBP" itself alone; since the remembered mask is now 0, the first non-zero mask is
// published.
void T_N_PING_vClearPlaybackBeams() {
  su32OldBeamPingingMask.store(0);
  for (auto& n : su8BeamPingCountDown) n.store(0);
  s_u32FailedReads.store(0);
}

U32 T_N_PING_u32PlaybackBeamMask() { return su32OldBeamPingingMask.load(); }

void T_N_PING_vRecordPlayback() {
  const U32 mode = T_N_PING_u32PlaybackMode();
  // Checked before a descriptor is taken, so a paused reader holds none.
  if (!U_PING_bGetPlayback() || mode == PLAYBACK_MODE_PAUSED || mode == PLAYBACK_MODE_PAUSED_BEGIN ||
      mode == PLAYBACK_MODE_PAUSED_END) {
    svc_clock::sleep_ms(500);
    return;
  }
  PING_DESCRIPTOR* p = T_N_PING_pTakeDescriptor();
  reset_descriptor(p);
  U32 delay = 0;
  // The card's read clears the seek flag once it has sought; the ping task
  // may set it again meanwhile, which a later read then serves.
  const BOOLEAN asked = T_N_PING_bNeedSeekPing();
  BOOLEAN seek = asked;
  const U32 result = SONAR_hooks().readPing(p, &delay, mode, &seek);
  if (asked && !seek) T_N_PING_vSeekDone();
  if (result == PLAYBACK_READ_NOTHING) {
    svc_clock::sleep_ms(delay);
    T_N_PING_vReturnDescriptor(p);
    // fetch_add returns the count before this read: the 100th empty read in a row gets 99, and 99
    // + 1 reaches the limit.
    if (s_u32FailedReads.fetch_add(1) + 1 >= PLAYBACK_FAILED_READS_LIMIT) {
      s_u32FailedReads.store(0);
      give_up_playback();
    }
    return;
  }
  s_u32FailedReads.store(0);
  switch (result) {
    case PLAYBACK_READ_BLANK:
      update_beam_mask(p->Beam, false);
      svc_clock::sleep_ms(delay);
      X_pingDataDirector(NETWORK_SONAR_PROCESS_BLANK, p);
      break;
    case PLAYBACK_READ_END_OF_BEAM: {
      update_beam_mask(p->Beam, false);
      // The mask was updated just above, so a non-zero value means other beams were played
      // recently and reading goes on. With none left, playback pauses at the end.
      U32 csbp = 0;
      sonar_svc::fetch_u32(FOURCC("CSBP"), &csbp);
      if (csbp != 0) {
        svc_clock::sleep_ms(delay);
      } else {
        sonar_svc::update_u32(FOURCC("CPSP"), PLAYBACK_MODE_PAUSED_END, P_NORMAL);
        svc_clock::sleep_ms(300);
      }
      T_N_PING_vReturnDescriptor(p);
      break;
    }
    // Any other result is treated as a ping, not just PLAYBACK_READ_PING.
    default:
      update_beam_mask(p->Beam, true);
      svc_clock::sleep_ms(delay);
      X_pingDataDirector(NETWORK_SONAR_PROCESS, p);
      break;
  }
}

void T_READ_RECORD_PINGDATA_vMain() {
  sonar_svc::log("[%d]%s: LWP ID %ld", __LINE__, "T_READ_RECORD_PINGDATA_vMain",
                 static_cast<long>(syscall(SYS_gettid)));
  for (;;) T_N_PING_vRecordPlayback();
}

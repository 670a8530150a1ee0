/*
 * Keeps the table of function pointers through which the sonar calls its outer stages, and
 * supplies a default for each entry. Callers fetch the table in force through an atomic pointer,
 * which starts at the defaults and returns to them when null is installed. Most defaults only
 * report that nothing happened, while a few work on database items or the ping list. The selected
 * transducer in "SSTS" links two of them: one publishes it when absent, the other builds the ping
 * list from it.
 */
#include "sonar/sonar_hooks.h"

#include <atomic>
#include <cmath>

#include "navdata/u_convert.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "sonar/h_coproc.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_ping.h"

namespace {

// One flag per message: exchange returns the old value, so only the first caller logs, even when
// several threads call at once.
std::atomic<bool> s_bSimulatorNoted{false};
std::atomic<bool> s_bImagingNoted{false};

BOOLEAN no_history() { return FALSE; }
void select_ping_mode() {
  // Stays 0 when "SSTS" does not exist, and the list is then built for transducer 0.
  U32 t = 0;
  sonar_svc::fetch_u32(FOURCC("SSTS"), &t);
  SONAR_HOOK_vSelectPingModeForTransducer(t, U_PING_eGetSystemState());
}
void publish_default_transducer() {
  U32 chosen = 0;
  // Any existing item ends the function, whatever its value, so an earlier choice is not
  // overwritten.
  if (sonar_svc::fetch_u32(FOURCC("SSTS"), &chosen)) return;
  sonar_svc::update_everything_u32(FOURCC("SSTS"), S_TRANSDUCER_u32GetDefaultTransducer(), P_DEFAULT_SETTING, D_UNKNOWN,
                                   nullptr, DB_NEVER_EXPIRES);
}
void nothing() {}
void nothing_reverse(BOOLEAN, BOOLEAN) {}
void zero_stamps(BOOLEAN, U32 au32Stamps[NUMBER_OF_BEAMS]) {
  for (U32 i = 0; i < NUMBER_OF_BEAMS; ++i) au32Stamps[i] = 0;
}

BOOLEAN no_card() { return FALSE; }
void save_nothing(const PING_DESCRIPTOR*) {}
void close_nothing(BOOLEAN) {}
void card_message() { sonar_svc::log("T_N_PROCESS: the recording could not be created (no card)\n"); }
// The delay is written because the caller gets it through the pointer; the descriptor and the seek
// flag stay as they were.
U32 read_nothing(PING_DESCRIPTOR*, U32* pu32DelayMs, U32, BOOLEAN*) {
  *pu32DelayMs = 0;
  return 0;
}
void seek_nothing(const U32*) {}
void cleanup_after_playback() {
  for (const char* name : {"ILAT", "ILON", "ILTD", "ILND", "IHDG", "IDTM", "ISOG", "ISPD"}) {
    // The identifier is put together from single characters because the name is a loop variable
    // here.
    sonar_svc::remove_item(MAKE_FOURCHARID(name[0], name[1], name[2], name[3]));
  }
}

void bt_nothing(const PING_DESCRIPTOR*, float, WATER_TYPE) {}
void gain_nothing(S32) {}

DRAW_FUNCTION* no_history_view(SONAR_HISTORY_DRAW) { return nullptr; }
MENU_FUNCTION_PTR no_history_action(SONAR_HISTORY_ACTION) { return nullptr; }
DRAW_FUNCTION* no_readouts() { return nullptr; }

BOOLEAN transducer_detected() { return (opt_fake_transducer.load() || H_COPROC_bCoprocessorReady()) ? TRUE : FALSE; }

BOOLEAN no_simulator(PING_DESCRIPTOR*) {
  if (!s_bSimulatorNoted.exchange(true))
    sonar_svc::log("T_N_PING: the sonar simulator is not built; no simulated pings\n");
  return FALSE;
}
BOOLEAN no_imaging_cycle() {
  if (!s_bImagingNoted.exchange(true)) sonar_svc::log("T_N_PING: the imaging ping cycles are not built; not pinging\n");
  return FALSE;
}

void draw_nothing(U32, BEAM, U32) {}
// A mode in neither group keeps the current direction, so the view does not turn on a mode that
// has none of its own.
BOOLEAN reverse_scroll_for_mode(U32 u32Mode, BOOLEAN bCurrent) {
  if ((u32Mode >= PLAYBACK_MODE_4XREVERSE && u32Mode <= 5) || u32Mode == PLAYBACK_MODE_END_FILL) return TRUE;
  if ((u32Mode >= PLAYBACK_MODE_FORWARD && u32Mode <= PLAYBACK_MODE_4XFORWARD) || u32Mode == PLAYBACK_MODE_STOP) {
    return FALSE;
  }
  return bCurrent;
}

float lower_range_for_display() {
  float f = 0.0f;
  if (!sonar_svc::fetch_float(FOURCC("CSLD"), &f)) return 0.0f;
  return f;
}
U32 displayed_lower_range_feet() {
  const float m = lower_range_for_display();
  // Written as a negation so that NaN is caught along with zero and negative depths, none of which
  // may reach the unsigned cast.
  if (!(m > 0.0f)) return 0;
  // Rounds to the nearest foot: 10 m is 32.8 feet and gives 33.
  return static_cast<U32>(std::lround(dConvertFromInternal(m, D_DEPTH, U_FEET)));
}
BOOLEAN no_composite_mode() { return FALSE; }
BOOLEAN no_estimate(double*) { return FALSE; }
void no_alarm(U32, float, float) {}

// The initialisers must follow the order of the struct's members. A hook added to the struct but
// not here would be a null pointer in the defaults.
constexpr SONAR_HOOKS kDefaults = {
    .historyPresent = no_history,
    .publishSelectedTransducer = publish_default_transducer,
    .selectPingMode = select_ping_mode,
    .prepareForPlayback = nothing,
    .setReverseScroll = nothing_reverse,
    .lookupColumnPingTimeStamps = zero_stamps,
    .displayedLowerRangeInFeet = displayed_lower_range_feet,
    .lowerRangeForDisplay = lower_range_for_display,
    .compositeDIMode = no_composite_mode,
    .historyDrawFunction = no_history_view,
    .historyMenuAction = no_history_action,
    .addColumns = draw_nothing,
    .reverseScrollForMode = reverse_scroll_for_mode,
    .openSonarFiles = no_card,
    .saveRawData = save_nothing,
    .closeSonarFiles = close_nothing,
    .drawErrorMessage = card_message,
    .closePlaybackFiles = nothing,
    .readPing = read_nothing,
    .seekPings = seek_nothing,
    .cleanupDatabaseAfterPlayback = cleanup_after_playback,
    .btUpdate = bt_nothing,
    .invalidBtData = nothing,
    .setBtGain = gain_nothing,
    .getBottomHardness = no_estimate,
    .getVegetation = no_estimate,
    .compareDepthAgainstAlarm = no_alarm,
    .sonarViewReadouts = no_readouts,
    .isSonarTransducerDetected = transducer_detected,
    .synthesizeReturn = no_simulator,
    .vexaImagingCycle = no_imaging_cycle,
    .sideImagingCycle = no_imaging_cycle,
    .initDepthAlarms = nothing,
};

std::atomic<const SONAR_HOOKS*> s_hooks{&kDefaults};

}  // namespace

// The reference stays with the table loaded at this moment; a later installation shows only to
// callers that ask again.
const SONAR_HOOKS& SONAR_hooks() { return *s_hooks.load(); }
void SONAR_vSetHooks(const SONAR_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const SONAR_HOOKS& SONAR_defaultHooks() { return kDefaults; }

void SONAR_HOOK_vSelectPingModeForTransducer(U32 u32Transducer, U32 u32SystemState) {
  // Held from the clearing to the last beam added, so that code taking the same lock cannot see a
  // half-built list.
  MutexGuard lock(RES_PINGLIST);
  T_N_PING_vClearPingList();
  // Comes after the clearing, so playback leaves the list empty.
  if (u32SystemState == STATE_PLAYBACK) return;
  const U32 beams = S_TRANSDUCER_u32GetBeamsForTransducer(static_cast<U8>(u32Transducer));
  if (beams & (BEAM_MASK_2D_83KHZ | BEAM_MASK_2D_50KHZ)) T_N_PING_bAddBeamToPingList(BEAM_LOW_FREQUENCY);
  // Does not look at the beam mask: a transducer whose mask has only the 83 kHz 2D bit still gets
  // this beam too, unless its facts say low frequency only.
  if (!S_TRANSDUCER_sFacts(u32Transducer).bLowFrequencyOnly) T_N_PING_bAddBeamToPingList(BEAM_200KHZ);
  const U32 side = BEAM_MASK_SI_455KHZ | BEAM_MASK_SI_800KHZ | BEAM_MASK_SI_262KHZ | BEAM_MASK_SI_1200KHZ |
                   BEAM_MASK_CHIRP_SI_1200KHZ | BEAM_MASK_SIDE_PAIR_455KHZ;
  // The point-of-sale state adds both side beams even when the transducer has no side-imaging bit;
  // the down-imaging beam below always needs its bit.
  if ((beams & side) != 0 || u32SystemState == STATE_POINT_OF_SALE) {
    T_N_PING_bAddBeamToPingList(BEAM_SIDE_LEFT);
    T_N_PING_bAddBeamToPingList(BEAM_SIDE_RIGHT);
  }
  const U32 down = BEAM_MASK_DI_800KHZ | BEAM_MASK_DI_455KHZ | BEAM_MASK_DI_1200KHZ | BEAM_MASK_CHIRP_DI_1200KHZ;
  if ((beams & down) != 0) T_N_PING_bAddBeamToPingList(BEAM_DOWN_IMAGING);
}

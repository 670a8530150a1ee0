/*
 * Picks, for a ping, how deep to ping and how far to listen, in metres. fLocalFindDepthToPing
 * starts from the last depth item, raises it to a floor, the displayed lower depth or a growing
 * search depth, and caps the result. T_N_PING_vModifyPingDepth can then pull both results in to
 * the displayed range, so it has to run second. The factor index, the miss counter and the search
 * counter carry over between calls as plain variables, so the calls must come from one thread.
 */
#include "sonar/t_n_ping_depth.h"

#include <algorithm>
#include <cmath>

#include "navdata/u_convert.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/u_ping.h"

namespace {

// Factors from 1.221 to 1.398, used in turn to shift the listening range between pings.
constexpr float fNewPingDepth[16] = {1.294f, 1.345f, 1.385f, 1.228f, 1.263f, 1.338f, 1.322f, 1.279f,
                                     1.326f, 1.307f, 1.221f, 1.245f, 1.398f, 1.251f, 1.273f, 1.306f};
int iNewPingIndex = 0;
U32 u32InvalidDepthCnt = 0;
U16 s_u16DepthSearchThrottle = 0;

bool is_dual_beam_view(U32 view) { return view == 33 || view == 72; }
bool chirp_type_uses_low(U32 type) {
  return type == 11 || type == 12 || type == 14 || type == 15 || type == 16 || type == 17;
}

}  // namespace

void T_N_PING_vResetDepthForTests() {
  iNewPingIndex = 0;
  u32InvalidDepthCnt = 0;
  s_u16DepthSearchThrottle = 0;
}

BOOLEAN T_N_PING_bAutoDepthRange(float fLowerDepthSetting, U32 DepthUnits) {
  // The limit is applied in the user's unit: 1.5 m is about 0.82 fathom and counts as automatic
  // there, but not when the unit is metres.
  const double v = dConvertFromInternal(fLowerDepthSetting, D_DEPTH, static_cast<UNIT_TYPE>(DepthUnits));
  switch (DepthUnits) {
    case U_METRES:
    case U_FATHOMS:
      return v < 1.0 ? TRUE : FALSE;
    case U_FEET:
      return v < 2.0 ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

float T_N_PING_fMaximumDepth() {
  const PING_SETTINGS& s = T_N_PING_sSettings();
  if (T_N_PING_bAutoDepthRange(s.s_fMaximumDepth, s.s_u32DepthUnits)) return S_TRANSDUCER_fMaximumDepthRangeMetres();
  return s.s_fMaximumDepth;
}

float fLocalFindDepthToPing(float* pfDepthToListen) {
  const PING_SETTINGS& s = T_N_PING_sSettings();
  const bool ice = s.s_bFlasherICEOn != FALSE;
  const float shortest = ice ? SHORTEST_ICE_DEPTH_METRES : SHORTEST_DEPTH_METRES;

  // 1. The current depth.
  float d = 0.0f;
  BOOLEAN valid = FALSE;
  float idep = 0.0f;
  if (sonar_svc::fetch_float(FOURCC("IDEP"), &idep, &valid) && valid) {
    u32InvalidDepthCnt = 0;
    U_PING_vIncrementDepthKnownCnt(1);
    d = idep;
  } else {
    ++u32InvalidDepthCnt;
    // Three misses in a row are tolerated; the fourth clears the known count, and one valid depth
    // restarts the tally.
    if (u32InvalidDepthCnt > 3) U_PING_vSetDepthKnownCnt(0);
  }
  // 2.
  U_PING_vSetCurrentDepth(d);
  if (U_PING_u32GetDepthKnownCnt() > 4) U_PING_vSetDeepWaterMode(FALSE);
  // 3. Deep water: the transducer's full range until the depth is known.
  if (U_PING_u32GetDepthKnownCnt() < 5 && U_PING_bGetDeepWaterMode()) {
    // This early return leaves the factor index and the search counter as they were, and does not
    // apply the maximum-depth setting.
    const float r = S_TRANSDUCER_fMaximumDepthRangeMetres();
    *pfDepthToListen = r;
    return r > shortest ? r : shortest;
  }
  // 4. Base.
  float n = ice ? std::max(d, 1.0f) : std::max(d, 10.0f);
  // 5. The displayed lower depth.
  float L = ice ? 1.0f : 10.0f;
  float csld = 0.0f;
  if (sonar_svc::fetch_float(FOURCC("CSLD"), &csld)) {
    n = std::max(n, csld);
    L = csld;
  }
  // 6. Search downwards while no depth is known.
  if (std::fabs(d) < 0.05f) {
    // With no displayed depth the search gives 60, 65, 70 m and so on, one step per call. A valid
    // depth under 0.05 m also lands here.
    n = std::max(n, std::max(L, 60.0f) + 5.0f * static_cast<float>(s_u16DepthSearchThrottle));
    ++s_u16DepthSearchThrottle;
  } else {
    s_u16DepthSearchThrottle = 0;
  }
  // 7. Listening range.
  const float f = fNewPingDepth[iNewPingIndex];
  const ChirpInfo& c = s.s_ChirpSettings;
  const BEAM beam = U_PING_beamGetBeamSelected();
  const U32 view = static_cast<U32>(U_PING_layeridGetCurrentView());
  float listen;
  if (ice && s.s_db_TransducerSelect == ICE_TRANSDUCER) {
    listen = n * (f + 0.3f);
  } else if (n >= 80.0f) {
    listen = n * f;
  } else if (is_dual_beam_view(view) || (!c.bLocalChirpOn && (beam == 0 || beam == 5)) ||
             (c.bLocalChirpOn && chirp_type_uses_low(c.u32ChirpType))) {
    listen = n * (f + 1.55f);
  } else {
    listen = n * (1.0f + f);
  }
  iNewPingIndex = (iNewPingIndex + 1) % 16;
  // 8.
  const float M = T_N_PING_fMaximumDepth();
  *pfDepthToListen = std::max(std::min(listen, M), SHORTEST_DEPTH_METRES);
  // 9.
  float ping = std::min(n * 1.25f, M);
  // Written as a negated test so that a NaN also ends at the shortest depth.
  if (!(ping > shortest)) ping = shortest;
  return ping;
}

void T_N_PING_vModifyPingDepth(float* fDepthToPing, float* fDepthToListen) {
  const PING_SETTINGS& s = T_N_PING_sSettings();
  const float R = SONAR_hooks().lowerRangeForDisplay();
  float idep = 0.0f;
  BOOLEAN valid = FALSE;
  if (!sonar_svc::fetch_float(FOURCC("IDEP"), &idep, &valid)) return;
  if (!(R > 0.0f) || !(idep > 0.0f) || !valid || !s.s_bFlasherICEOn) return;
  const U32 u = s.s_u32DepthUnits;
  const bool automatic =
      (u == U_FEET || u == U_METRES || u == U_FATHOMS) && T_N_PING_bAutoDepthRange(s.s_fMaximumDepth, u);
  // The clamp leaves 2 m below the displayed range: 10 m on screen limits both depths to 12 m.
  // With a manual maximum it applies only when the display is over 2 m shallower than that
  // maximum.
  if (automatic || R < s.s_fMaximumDepth - 2.0f) {
    *fDepthToPing = std::min(*fDepthToPing, R + 2.0f);
    *fDepthToListen = std::min(*fDepthToListen, R + 2.0f);
  }
}

BOOLEAN T_N_PING_bIsBeamUsed(U32 u32CurrentView, float fDepthToPing) {
  const PING_SETTINGS& s = T_N_PING_sSettings();
  if (s.s_bSingleChannelPing) return FALSE;
  const ChirpInfo& c = s.s_ChirpSettings;
  const BEAM beam = U_PING_beamGetBeamSelected();
  if (!c.bLocalChirpOn && (beam == 0 || beam == 5 || (beam & 0x2) != 0)) return TRUE;
  if (c.bLocalChirpOn && chirp_type_uses_low(c.u32ChirpType)) return TRUE;
  return (fDepthToPing > 200.0f || is_dual_beam_view(u32CurrentView)) ? TRUE : FALSE;
}

// What the playback of a sonar recording needs from the history: emptying it
// for a new playback, the scroll direction of a playback mode, switching
// between forward and reverse scrolling and the end fill, and the time
// stamps of the columns at the history's edge. The card task and the process
// task call these; the scrolling itself is the column path's.
#include "graphics/g_bmp.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "sonar/s_tsu.h"
#include "sonar/sonar_states.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history.h"

namespace {

constexpr const char* kSourceName = "t_n_history_playback.cpp";

// Stores, bitmaps, fish histories and accumulators emptied. The bitmaps are
// cleared at times no column is being added (the accumulators are emptied
// too), under their mutex all the same.
void empty_history() {
  for (U32 beam = 0; beam < NUMBER_OF_BEAMS; ++beam) {
    FULL_SCREEN_TSU* store = s_sBeamInfo[beam].pTSUStore;
    if (store == nullptr) continue;
    MutexGuard lock(RES_TSU);
    store->u32NextFreeColumn = 0;
    store->u32ColumnsInUse = 0;
    for (TSU_STORE_COLUMN& c : store->aTsuStore) {
      S_TSU_vResetColumn(&c);
      c.u8SampleFactor = 0;
    }
  }
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    SONAR_HISTORY& h = w.ScreenHistory;
    if (h.pBmp == nullptr) continue;
    MutexGuard lock(h.Resource);
    G_BMP_vSet(h.pBmp, BackGroundColor.load());
    h.u16NextFreeColumn = 0;
  }
  for (BEAM_INFO& b : s_sBeamInfo) S_FISHID_vInitialiseHistory(&b.FishHistory);
  T_N_PROCESS_vClearAllAccumulators();
}

}  // namespace

void T_N_HISTORY_vPrepareForPlayback() {
  empty_history();
  vTriggerAllTotalScreenUpdate();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32PlaybackMode, BOOLEAN bReverseScroll) {
  // 2 to 5 play backwards, 7 to 10 forwards; 12 fills from the end, 13 stops.
  if ((u32PlaybackMode >= 2 && u32PlaybackMode <= 5) || u32PlaybackMode == PLAYBACK_MODE_END_FILL) return TRUE;
  if ((u32PlaybackMode >= 7 && u32PlaybackMode <= 10) || u32PlaybackMode == PLAYBACK_MODE_STOP) return FALSE;
  return bReverseScroll;
}

void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverseScroll, BOOLEAN bEndFill) {
  const BOOLEAN rev = bReverseScroll ? TRUE : FALSE;
  const BOOLEAN fill = bEndFill ? TRUE : FALSE;
  if (rev != s_bReverseScroll.load()) {
    s_bReverseScroll.store(rev);
    S_FISHID_vSetReverseScroll(rev);
    T_N_PROCESS_vClearAllAccumulators();
    vTriggerAllTotalScreenUpdate();
  }
  if (fill != s_bEndFill.load()) {
    if (fill) {
      empty_history();
      vTriggerAllTotalScreenUpdate();
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      H_DATABASE_bUpdateValueU32(FOURCC("CTCU"), 0, P_NORMAL);
    } else {
      vTriggerAllTotalScreenUpdate();
      s_bWaitEndFillDone.store(FALSE);
    }
    s_bEndFill.store(fill);
  }
}

void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverseScroll, U32* pu32TimeStamps) {
  if (pu32TimeStamps == nullptr) return;
  for (U32 beam = 0; beam < NUMBER_OF_BEAMS; ++beam) {
    const FULL_SCREEN_TSU* store = s_sBeamInfo[beam].pTSUStore;
    if (store == nullptr) {
      ERROR_error(kSourceName, __LINE__, "No TSUStore for Beam");
      U_RESET_vReset(FALSE, FALSE);
      return;
    }
    MutexGuard lock(RES_TSU);
    const U32 n = store->u32NextFreeColumn % SONAR_HISTORY_COLUMNS;
    const U32 k = bReverseScroll ? (n + 1) % SONAR_HISTORY_COLUMNS : (n == 0 ? SONAR_HISTORY_COLUMNS - 1 : n - 1);
    pu32TimeStamps[beam] = store->aTsuStore[k].u32TimeStamp;
  }
}

// The sonar inset of a combination view: a small 2D window with its
// real-time strip in the upper right corner of the page. No view registers
// it yet and nothing sets the inset's size.
#include <algorithm>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history_view.h"

U32 db_u32ComboViewSonarWindowWidth = 0;
U32 db_u32ComboViewSonarWindowHeight = 0;

namespace {

// Layers of the chart-plus views whose windows the inset shows.
constexpr LAYER_ID kChartPlusSonar = static_cast<LAYER_ID>(52);
constexpr LAYER_ID kChartPlusSonarIce = static_cast<LAYER_ID>(75);
// Columns between the window and the strip (divider and gap).
constexpr U32 kStripGap = 3;

}  // namespace

void T_N_HISTORY_vDrawComboViewSonarOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const BOOLEAN expedited = psWindowSpec->bExpedited;
  SONAR_WINDOW main{};
  U32 rtsSetting = 0;
  U32 depthLines = 0;
  POST_PROCESS_MODE bottomView{};
  BOOLEAN fishID = FALSE;
  BEAM rtsBeam = 255;
  UNIT_TYPE units = U_FEET;
  {
    MutexGuard lock(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(kChartPlusSonar);
    vVerifyAndUpdateWindowSettings(kChartPlusSonarIce);
    main = SonarViewInfo.Window[0];
    if (main.ScreenHistory.pBmp == nullptr) return;
    rtsSetting = SonarViewInfo.u32RTSWidth;
    depthLines = SonarViewInfo.u32DepthLines;
    bottomView = SonarViewInfo.BottomView;
    fishID = SonarViewInfo.bFishID;
    rtsBeam = SonarViewInfo.RTSBeam;
    units = SonarViewInfo.unitsDepth;
    if (!expedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  }
  // The inset stays on the page: at most its width and height.
  const U32 Ww = std::min<U32>(db_u32ComboViewSonarWindowWidth, 800);
  const U32 Wh = std::min<U32>(db_u32ComboViewSonarWindowHeight, SONAR_HISTORY_HEIGHT);
  const U32 w = std::min<U32>(static_cast<U32>(static_cast<float>(rtsSetting) * s_fRtsWidthMultiplier), 800);
  // A picture needs at least one column left of the strip's divider; an
  // inset at most three columns wider than the strip shows the strip alone.
  if (w < Ww && (w == 0 || Ww > w + kStripGap)) {
    if (!expedited && main.bTriggerTotalScreenUpdate) {
      const U32 columns = w != 0 ? (Ww > w + 4 ? Ww - w - 4 : 0) : Ww;
      if (columns != 0) vTotalScreenUpdate(&main, Wh, columns, bottomView, FALSE);
    }
    s_bSonarDoNotDisplayScale.store((Ww == 133 && w == 66) ? TRUE : FALSE);
    vDrawSonarWindow(pBitmap, &main, 800 - Ww, 796 - w, Wh, units, depthLines, fishID, TRUE);
  }
  if (w == 0 || rtsBeam >= BEAM_COMPOSITE_2D) {
    s_bSonarDoNotDisplayScale.store(FALSE);
    return;
  }
  U8 samples[RTS_SAMPLES];
  std::memset(samples, 0, sizeof samples);
  const U32 span = main.u32LowerSample > main.u32UpperSample ? main.u32LowerSample - main.u32UpperSample : 0;
  T_N_PROCESS_vGetRtsDataForDisplay(rtsBeam, samples, main.u32UpperSample, span, Wh);
  T_N_HISTORY_vDrawRtsStyle(pBitmap, rtsSetting, samples, 800, w, rtsBeam);
  const BOOLEAN noScale = s_bSonarDoNotDisplayScale.load();
  if (w == Ww || noScale) {
    s_bSonarDoNotDisplayScale.store(FALSE);
    vDrawDepthLines(pBitmap, depthLines, 800 - Ww, 799, Wh, main.u32UpperDigits, main.u32LowerDigits, FALSE, 0);
    vDrawDepthScale(pBitmap, static_cast<U32>(std::max<S32>(psWindowSpec->drawWindow.s32ClipLeft, 0)), 799,
                    main.u32UpperDigits, main.u32LowerDigits, Wh, main.bManualDepthRange, FALSE, FALSE, 0);
    if (noScale) {
      const POINT at{static_cast<S32>(798 - w), static_cast<S32>(480 - Wh)};
      G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[VIEW_ENTRY_DIVIDER] : 0,
                        &at, 1, Wh);
    }
  }
  s_bSonarDoNotDisplayScale.store(FALSE);
}

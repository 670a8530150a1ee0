// The dual-beam view (the low-frequency picture on the left, the 200 kHz
// picture on the right, one set of depth lines across both) and the sonar
// part of the big-digits views (a 2D picture with its real-time strip beside
// the readouts' large digits).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_view.h"
#include "text/phrases.h"
#include "ui/ui_hooks.h"

namespace {

// Given for transducers outside 1..37. The tables also hold 10 for some transducers they do cover,
// so a caller can't tell the two cases apart by the value.
constexpr U32 kNoChirp = 10;

// Left and right CHIRP types of the transducers 1..37.
constexpr U8 kChirpLeft[37] = {12, 12, 10, 11, 11, 10, 10, 11, 12, 12, 12, 10, 10, 10, 17, 10, 12, 11, 11,
                               10, 10, 11, 11, 12, 11, 12, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
// Both tables are indexed by transducer number minus one and must stay the same length as the
// range test in T_N_HISTORY_vDualBeamChirpTypes: transducer 15 reads index 14, giving 17 on the
// left and 13 here.
constexpr U8 kChirpRight[37] = {13, 13, 10, 13, 13, 10, 10, 13, 13, 13, 13, 10, 10, 10, 13, 10, 13, 13, 10,
                                12, 13, 13, 12, 13, 13, 13, 13, 13, 13, 13, 13, 10, 13, 13, 13, 13, 13};

// Gives 0 while no colour table is set; the index itself is not range-checked.
COLOR entry(U32 i) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[i] : 0; }
bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
U32 fetch_u32(FOURCHARID id, U32 absent) {
  U32 v = absent;
  // No validity flag is requested, so the fallback covers only a failed fetch. Returning absent
  // rather than v keeps the result independent of whatever a failed call left in v.
  if (H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) == FALSE) return absent;
  return v;
}

// A phrase in the current language's form (wide in the Unicode languages).
const BYTE* phrase(const ARRAY_OF_STRING_PTRS& p) {
  const U32 language = nCurrentLanguage();
  // A language outside the table or without a translation falls back to entry 0, then to an empty
  // string, so the result is never null and callers can measure and draw it unchecked.
  const char* t = language < LANGUAGE_COUNT ? p[language] : nullptr;
  if (t == nullptr) t = p[0] != nullptr ? p[0] : "";
  return reinterpret_cast<const BYTE*>(t);
}

// A label on its translucent box at (x, 0).
void label(BITMAP* b, S32 x, const BYTE* text, const FONT_DEF* f) {
  // Signed arithmetic lets an ascender larger than height + 4 come out negative and skip the box;
  // unsigned, it would wrap to a huge height. With height 20 and ascender 6 the box is 18 high.
  // The text is drawn either way.
  const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(f)) + 4 - static_cast<S32>(G_FONTS_u32GetAscenderHeight(f));
  const U32 w = G_STRING_u32GetWidth(f, text) + 5;
  if (h > 0) {
    const POINT box{x, 0};
    G_BOX_vDrawFilledAlpha(b, VIEW_LABEL_BOX_COLOR, &box, w, static_cast<U32>(h),
                           UI_hooks().T_INFO_u8ConvertAlphaVector(VIEW_LABEL_ALPHA_VECTOR));
  }
  POINT at{x + 2, 3};
  G_STRING_vPut(b, entry(VIEW_ENTRY_WHITE), &at, f, text);
}

}  // namespace

// Either output pointer may be null when the caller wants only one side.
void T_N_HISTORY_vDualBeamChirpTypes(U32 u32Transducer, U32* pu32Left, U32* pu32Right) {
  const bool known = u32Transducer >= 1 && u32Transducer <= 37;
  if (pu32Left != nullptr) *pu32Left = known ? kChirpLeft[u32Transducer - 1] : kNoChirp;
  if (pu32Right != nullptr) *pu32Right = known ? kChirpRight[u32Transducer - 1] : kNoChirp;
}

const ARRAY_OF_STRING_PTRS& T_N_HISTORY_rDualBeamLeftLabel(U32 u32Transducer) {
  // A beam counts only if both the transducer and the model support it. 83 kHz is tested first, so
  // it wins when 50 kHz is present too.
  const U32 beams = S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(u32Transducer), 0) &
                    S_TRANSDUCER_u32GetBeamsSupportedByModel();
  if ((beams & BEAM_MASK_2D_83KHZ) != 0) return EightyThreekHz;
  if ((beams & BEAM_MASK_2D_50KHZ) != 0) return FiftykHz;
  return n455kHz;
}

void T_N_HISTORY_vDrawDualBeamView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const BOOLEAN expedited = psWindowSpec->bExpedited;
  const U32 origin = UI_hooks().T_INFO_u32XOrigin();
  const bool column = s_eDataBoxOption == 2 && s_bAtLeastOneDataboxOn;
  // The cap at 600 leaves the two pictures at least 200 pixels. With the column on and an origin
  // of 200, l is 200, W is 600 and s is 500, so the left picture is given 200 to 497 and the right
  // one 501 to 799.
  const U32 l = column ? std::min<U32>(origin, 600) : 0;
  const U32 W = 800 - l;
  const U32 s = (l + 800) / 2;
  SONAR_WINDOW left{}, right{};
  U32 depthLines = 0;
  BOOLEAN fishID = FALSE;
  POST_PROCESS_MODE bottomView{};
  UNIT_TYPE units = U_FEET;
  {
    // Settings are updated and copied under one lock, so both windows and the shared values belong
    // to the same state; the drawing below works from the copies after the lock is released.
    MutexGuard lock(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(s_bFlasherICEOn.load() ? SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY
                                                          : SONAR_DUAL_BEAM_VIEW_PRIORITY);
    // Window 0 is the right picture and window 1 the left.
    right = SonarViewInfo.Window[0];
    left = SonarViewInfo.Window[1];
    if (left.ScreenHistory.pBmp == nullptr || right.ScreenHistory.pBmp == nullptr) return;
    depthLines = SonarViewInfo.u32DepthLines;
    fishID = SonarViewInfo.bFishID;
    bottomView = SonarViewInfo.BottomView;
    units = SonarViewInfo.unitsDepth;
    // Only the shared flags are cleared; the local copies keep their values and decide the total
    // updates below. An expedited draw leaves the flags set, so a later normal draw still does the
    // update.
    if (!expedited) {
      SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
      SonarViewInfo.Window[1].bTriggerTotalScreenUpdate = FALSE;
    }
  }
  CursorWindow = psWindowSpec->drawWindow;
  CursorWindow.s32ClipRight = 799;
  T_N_HISTORY_vCursorWindowDrawn(psWindowSpec->currentLayer);
  if (!expedited) {
    if (left.bTriggerTotalScreenUpdate) vTotalScreenUpdate(&left, 480, W / 2 - 2, bottomView, FALSE);
    if (right.bTriggerTotalScreenUpdate) vTotalScreenUpdate(&right, 480, W / 2 - 1, bottomView, FALSE);
  }
  // Both pictures get a depth line count of 0 because the lines are drawn once across both
  // afterwards, scaled by the right window's digits.
  vDrawSonarWindow(pBitmap, &left, l, s - 3, 480, units, 0, fishID, TRUE);
  vDrawSonarWindow(pBitmap, &right, s + 1, 799, 480, units, 0, fishID, TRUE);
  vDrawDepthLines(pBitmap, depthLines, l, 799, 480, right.u32UpperDigits, right.u32LowerDigits, FALSE, 0);

  const U32 transducer = fetch_u32(FOURCC("SSTS"), 0);
  const U32 m = (origin + 800) / 2;
  const FONT_DEF* font = wide() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  if (!s_ChirpInfo.bLocalChirpOn || s_ChirpInfo.u32ChirpType == 0) {
    label(pBitmap, static_cast<S32>(origin), phrase(T_N_HISTORY_rDualBeamLeftLabel(transducer)), font);
    label(pBitmap, static_cast<S32>(m + 1), phrase(TwoHundredkHz), font);
  } else {
    U32 leftType = kNoChirp, rightType = kNoChirp;
    T_N_HISTORY_vDualBeamChirpTypes(transducer, &leftType, &rightType);
    T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, origin, 0, s_u32ScaleBoxLeft.load(), leftType);
    T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, m + 1, 0, s_u32ScaleBoxLeft.load(), rightType);
  }
  // Filled last, so it covers anything drawn to the left of l.
  if (l > 0) {
    const POINT at{0, 0};
    G_BOX_vDrawFilled(pBitmap, BackGroundColor.load(), &at, l, 480);
  }
}

void T_N_HISTORY_vDrawVexaDigitsScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const BOOLEAN expedited = psWindowSpec->bExpedited;
  SONAR_WINDOW main{};
  U32 rtsSetting = 0, depthLines = 0;
  BEAM rtsBeam = BEAM_NONE;
  POST_PROCESS_MODE bottomView{};
  BOOLEAN fishID = FALSE;
  UNIT_TYPE units = U_FEET;
  {
    MutexGuard lock(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(VEXA_DIGIT_VIEW_PRIORITY);
    main = SonarViewInfo.Window[0];
    // Leaving here keeps the total update flag set, as it is cleared only further down.
    if (main.ScreenHistory.pBmp == nullptr) return;
    rtsSetting = SonarViewInfo.u32RTSWidth;
    rtsBeam = SonarViewInfo.RTSBeam;
    bottomView = SonarViewInfo.BottomView;
    fishID = SonarViewInfo.bFishID;
    depthLines = SonarViewInfo.u32DepthLines;
    units = SonarViewInfo.unitsDepth;
    if (!expedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  }
  // The scaled width is truncated to whole pixels and capped at half the 800-pixel screen. A
  // setting of 100 with a multiplier of 1.5 gives w = 150 and R = 646; a width of 0 gives the
  // picture the whole screen.
  const U32 w = std::min<U32>(static_cast<U32>(static_cast<float>(rtsSetting) * s_fRtsWidthMultiplier), 400);
  const U32 R = w != 0 ? 796 - w : 799;
  if (!expedited && main.bTriggerTotalScreenUpdate) vTotalScreenUpdate(&main, 480, R, bottomView, FALSE);
  vDrawSonarWindow(pBitmap, &main, 0, R, 480, units, depthLines, fishID, TRUE);
  if (w == 0 || rtsBeam >= BEAM_COMPOSITE_2D) return;
  U8 samples[RTS_SAMPLES] = {};
  // Guards the unsigned subtraction: samples 100 to 900 give 800, while a lower sample at or above
  // the upper one's position gives 0 instead of wrapping.
  const U32 span = main.u32LowerSample > main.u32UpperSample ? main.u32LowerSample - main.u32UpperSample : 0;
  T_N_PROCESS_vGetRtsDataForDisplay(rtsBeam, samples, main.u32UpperSample, span, RTS_SAMPLES);
  T_N_HISTORY_vDrawRtsStyle(pBitmap, rtsSetting, samples, 800, w, rtsBeam);
  // A negative clip bottom is raised to 0 before the cast, which would otherwise turn it into a
  // huge unsigned position.
  T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, UI_hooks().T_INFO_u32XOrigin(),
                                   static_cast<U32>(std::max<S32>(psWindowSpec->drawWindow.s32ClipBottom, 0)),
                                   s_u32ScaleBoxLeft.load(), s_ChirpInfo.u32ChirpType);
}

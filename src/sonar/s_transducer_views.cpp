/*
 * Registers the sonar's views, their data-box overlays and the menu lines that go with them, and
 * removes them again. The draw callbacks and menu actions are fetched through the sonar hooks at
 * the time of each call, and a null one makes the code leave out what depends on it. The
 * full-screen views share one table-driven path, in which ice mode picks between two layer ids;
 * the circular flasher has its own path because it exists in ice mode only and also fills two
 * split screens. The mode is read when a handler is enabled, so after a mode change the handlers
 * have to run again for the layers to follow.
 */
#include "sonar/s_transducer_views.h"

#include <atomic>

#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_icons.h"
#include "sonar/s_transducer_menu_util.h"
#include "sonar/sonar_hooks.h"

using namespace sonar_text;
using namespace sonar_menu;

namespace {

// Handed to every overlay registered here except that of the dual beam view, which passes 0.
constexpr U32 kOverlayUser = 0x333333;

// One bit per missing callback, with the enum value as the bit number, so the values must stay
// below 32. fetch_or returns the mask from before the call: for value 3 it sets bit 8, and only
// the caller that finds this bit still clear writes the log line, even when two tasks get here
// together.
std::atomic<U32> s_u32MissingDrawNoted{0};
std::atomic<U32> s_u32MissingActionNoted{0};
std::atomic<bool> s_bMissingReadoutsNoted{false};

// The history's draw callback, or null with one log line per missing one.
DRAW_FUNCTION* history_draw(SONAR_HISTORY_DRAW e) {
  DRAW_FUNCTION* f = SONAR_hooks().historyDrawFunction(e);
  if (f == nullptr && (s_u32MissingDrawNoted.fetch_or(1u << e) & (1u << e)) == 0) {
    sonar_svc::log("[%d]%s: the sonar history draws no view %u; its layer is not registered\n", __LINE__, __func__,
                   static_cast<unsigned>(e));
  }
  return f;
}
// Works like history_draw() with a mask of its own, so a missing action and a missing view with
// the same number are both logged.
MENU_FUNCTION history_action(SONAR_HISTORY_ACTION e) {
  MENU_FUNCTION f = SONAR_hooks().historyMenuAction(e);
  if (f == nullptr && (s_u32MissingActionNoted.fetch_or(1u << e) & (1u << e)) == 0) {
    sonar_svc::log("[%d]%s: the sonar history has no action %u; its menu line is not registered\n", __LINE__, __func__,
                   static_cast<unsigned>(e));
  }
  return f;
}
// There is just one readouts callback, so a flag does in place of a mask; exchange() lets only the
// first caller log.
DRAW_FUNCTION* readouts() {
  DRAW_FUNCTION* f = SONAR_hooks().sonarViewReadouts();
  if (f == nullptr && !s_bMissingReadoutsNoted.exchange(true)) {
    sonar_svc::log("[%d]%s: no readouts; the sonar views get no data-box overlay\n", __LINE__, __func__);
  }
  return f;
}

// A full-screen view with its data-box overlay.
struct VIEW_ROW {
  // The open water and ice layers share the draw callback and the overlay; only the layer id and
  // the item code differ.
  LAYER_ID layer, iceLayer, overlay;
  SONAR_HISTORY_DRAW draw;
  FOURCHARID item, iceItem;
  U32 overlayUser;
};
constexpr VIEW_ROW k2D = {
    SONAR_VIEW_PRIORITY, SONAR_ICE_VIEW_PRIORITY, INFO_SONAR_VIEW_LAYER, HISTORY_DRAW_FULL_SCREEN_SONAR,
    FOURCC("SVSO"),      FOURCC("SV14"),          kOverlayUser};
constexpr VIEW_ROW kZoom = {SONAR_ZOOM_VIEW_PRIORITY,
                            SONAR_ZOOM_ICE_VIEW_PRIORITY,
                            INFO_SONAR_ZOOM_VIEW_LAYER,
                            HISTORY_DRAW_ZOOM_SONAR,
                            FOURCC("SVSZ"),
                            FOURCC("SV10"),
                            kOverlayUser};
constexpr VIEW_ROW kVexa = {VEXA_DIGIT_VIEW_PRIORITY,
                            VEXA_DIGIT_ICE_VIEW_PRIORITY,
                            INFO_VEXA_DIGIT_LAYER,
                            HISTORY_DRAW_VEXA_DIGITS,
                            FOURCC("SVBD"),
                            FOURCC("SV15"),
                            kOverlayUser};
constexpr VIEW_ROW kDual = {SONAR_DUAL_BEAM_VIEW_PRIORITY,
                            SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY,
                            INFO_DUAL_BEAM_VIEW_LAYER,
                            HISTORY_DRAW_DUAL_BEAM,
                            FOURCC("SVSS"),
                            FOURCC("SV16"),
                            0};

// Ties the data boxes to the view layer given as usedIn. Without readouts the view itself stays
// registered, only without its boxes.
void overlay(LAYER_ID layer, LAYER_ID usedIn, U32 user) {
  if (DRAW_FUNCTION* info = readouts()) {
    U_VIEW_bRegisterLayer(info, layer, usedIn, user, 0, TRUE, nullptr, nullptr, nullptr);
  }
}

// Removal takes out both the open water and the ice layer, because the mode may have changed since
// the view was registered. It needs no callback, so a view can be removed even when the hooks no
// longer supply one.
void view(BOOLEAN bEnable, const VIEW_ROW& v) {
  if (!bEnable) {
    U_VIEW_bUnRegisterLayer(v.overlay);
    U_VIEW_bUnRegisterLayer(v.layer);
    U_VIEW_bUnRegisterLayer(v.iceLayer);
    return;
  }
  // Fetched before anything is registered, so a missing callback leaves neither a lone overlay nor
  // a needless wake-up of the view task.
  DRAW_FUNCTION* draw = history_draw(v.draw);
  if (draw == nullptr) return;
  const bool ice = ice_mode();
  const LAYER_ID layer = ice ? v.iceLayer : v.layer;
  U_VIEW_bRegisterLayer(draw, layer, USED_BY_NONE, 0, ice ? v.iceItem : v.item, TRUE, &Playback, &Simulation,
                        &Simulation);
  // The overlay is bound to the layer chosen above, so that it follows the ice view in ice mode.
  overlay(v.overlay, layer, v.overlayUser);
  // A refresh lets the view task move onto the new view when it shows none
  // (nothing else wakes it while no sonar view is current).
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Registers both halves under one layer id, item code and split control; only the callback and the
// window differ. Callers check both callbacks for null first, so a split is not registered with
// one half missing.
void split(DRAW_FUNCTION* left, DRAW_FUNCTION* right, LAYER_ID layer, FOURCHARID item, FOURCHARID splitControl) {
  U_VIEW_bRegisterLayerSplit(left, layer, USED_BY_NONE, 0, item, TRUE, &Playback, &Simulation, &Simulation,
                             SPLIT_LEFT_WINDOW, splitControl);
  U_VIEW_bRegisterLayerSplit(right, layer, USED_BY_NONE, 0, item, TRUE, &Playback, &Simulation, &Simulation,
                             SPLIT_RIGHT_WINDOW, splitControl);
}

constexpr MENU_TITLE kFlasherStyleTexts[] = {&Color_Full, &Color_AScope};
// Runs parallel to the texts above: Color (Full) selects 0 and Color (A-scope) selects 67. Keep
// both arrays in the same order and of the same length.
constexpr U32 kFlasherStyleValues[] = {0, 67};

// The two lines are independent: if one action is missing, the other is still registered. The
// caller chooses the pane, which is either the full-screen ice zoom view or the right half of the
// zoom and flasher split.
void zoom_actions(const VIEW_AND_SPLIT& pane) {
  const ICON* icon = S_TRANSDUCER_pIcon(SONAR_ICON_PALETTE);
  if (MENU_FUNCTION f = history_action(HISTORY_ACTION_RESET_BOTTOM_ZOOM)) {
    U_MENU_bRegisterHotActionMenu(&Reset_Bottom_Zoom, icon, MENU_SONAR_ACTION_RESET_BOTTOM_ZOOM, f, FALSE, M_BASIC,
                                  pane.eView, pane.eSplit);
  }
  if (MENU_FUNCTION f = history_action(HISTORY_ACTION_SHOW_CURSOR)) {
    U_MENU_bRegisterHotActionMenu(&Show_Cursor, icon, MENU_SONAR_ACTION_SHOW_CURSOR, f, FALSE, M_BASIC, pane.eView,
                                  pane.eSplit);
  }
}

}  // namespace

void vView2D(BOOLEAN bEnable) { view(bEnable, k2D); }
void vViewVexaDigits(BOOLEAN bEnable) { view(bEnable, kVexa); }

// The two action lines go with the zoom view in ice mode only. Enabling the view in open water
// does not touch them, so lines left from ice mode go away through a call with FALSE.
void vView2DZoom(BOOLEAN bEnable) {
  view(bEnable, kZoom);
  if (!bEnable) {
    vHandlResetBottomAndShowCursorMenu(FALSE);
  } else if (ice_mode()) {
    vHandlResetBottomAndShowCursorMenu(TRUE);
  }
}

void vViewDualBeamScreen(BOOLEAN bEnable) {
  constexpr U32 kLow2DBeams = BEAM_MASK_2D_83KHZ | BEAM_MASK_2D_50KHZ | BEAM_MASK_2D_455KHZ;
  // The view needs at least one of the 83, 50 or 455 kHz 2D beams. The test applies to enabling
  // only; a removal always goes through, whatever the model supports.
  if (bEnable && (S_TRANSDUCER_u32GetBeamsSupportedByModel() & kLow2DBeams) == 0) return;
  view(bEnable, kDual);
}

// Clears the lines first and then adds them again if wanted, so repeated calls with TRUE do not
// depend on what was registered before. With TRUE outside ice mode the call amounts to a removal.
void vHandlResetBottomAndShowCursorMenu(BOOLEAN bEnable) {
  for (LAYER_ID v : {SONAR_ZOOM_VIEW_PRIORITY, SONAR_ZOOM_ICE_VIEW_PRIORITY}) {
    U_MENU_bUnregisterHotMenuItem(&Reset_Bottom_Zoom, v, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(&Show_Cursor, v, SPLIT_FULL_WINDOW);
  }
  if (bEnable && ice_mode()) zoom_actions({SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW});
}

// Besides the flasher views, this handler looks after the sonar tab line that switches between
// open water and ice fishing. That is why enabling it has an effect in open water too, although no
// flasher view is registered then.
void vViewCircularFlasher(BOOLEAN bEnable) {
  if (!bEnable) {
    U_VIEW_bUnRegisterLayer(SONAR_FLASHER_ICE_PRIORITY);
    // Split layers are removed one half at a time, in the same way as split() registers them.
    U_VIEW_bUnRegisterLayerSplit(SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW);
    U_VIEW_bUnRegisterLayerSplit(SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW);
    U_VIEW_bUnRegisterLayer(INFO_FLASHER_SONAR_LAYER);
    U_VIEW_bUnRegisterLayerSplit(SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW);
    U_VIEW_bUnRegisterLayerSplit(SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW);
    U_VIEW_bUnRegisterLayer(INFO_FLASHER_SONAR_ZOOM_LAYER);
    return;
  }
  const bool ice = ice_mode();
  // In the point of sale state no switch line is offered. Ice mode still goes on to the flasher
  // views there, while open water has nothing left to do.
  if (system_state() != STATE_POINT_OF_SALE) {
    // The switch between the two modes.
    if (!ice) {
      // The line for the mode already in use is removed before the other is added, so the tab
      // offers only the way out of the current mode.
      U_MENU_bUnregisterMainMenuItem(&Open_Water, &Sonar_Tab);
      if (MENU_FUNCTION f = history_action(HISTORY_ACTION_ICE_FISHING)) {
        U_MENU_bRegisterMainActionMenu(&Ice_Fishing, &Sonar_Tab, MENU_ICE_FISHING, f, FALSE, M_BASIC);
      }
      return;
    }
    U_MENU_bUnregisterMainMenuItem(&Ice_Fishing, &Sonar_Tab);
    if (MENU_FUNCTION f = history_action(HISTORY_ACTION_OPEN_WATER)) {
      U_MENU_bRegisterMainActionMenu(&Open_Water, &Sonar_Tab, MENU_OPEN_WATER, f, FALSE, M_BASIC);
    }
  } else if (!ice) {
    return;
  }
  // The panes that show a flasher: the full screen and the left halves of three splits. The chart
  // split gets its style line here although its layers are not registered by this handler.
  static constexpr VIEW_AND_SPLIT kFlasherPanes[] = {{SONAR_FLASHER_ICE_PRIORITY, SPLIT_FULL_WINDOW},
                                                     {SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW},
                                                     {CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
                                                     {SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW}};
  for (const VIEW_AND_SPLIT& p : kFlasherPanes) {
    hot_selector(&Flasher_Style, nullptr, MENU_RTS_WINDOW, FOURCC("SSRF"),
                 choices(kFlasherStyleTexts, kFlasherStyleValues), M_BASIC, p);
  }
  // In this split the zoomed picture is the right half, so the zoom actions go there and not on
  // the flasher.
  zoom_actions({SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW});
  // All three flasher views need this callback, so without it none is registered. The menu lines
  // above are already in place by then.
  DRAW_FUNCTION* flasher = history_draw(HISTORY_DRAW_CIRCULAR_FLASHER);
  if (flasher == nullptr) return;
  U_VIEW_bRegisterLayer(flasher, SONAR_FLASHER_ICE_PRIORITY, USED_BY_NONE, 0, FOURCC("SV13"), TRUE, &Playback,
                        &Simulation, &Simulation);
  // Each split also needs a callback for its right half. If that is missing, only this split and
  // its overlay are left out, and the full-screen flasher and the other split are unaffected.
  if (DRAW_FUNCTION* right = history_draw(HISTORY_DRAW_SONAR_FLASHER_SPLIT)) {
    split(flasher, right, SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, FOURCC("SV12"), FOURCC("SZFZ"));
    overlay(INFO_FLASHER_SONAR_LAYER, SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, kOverlayUser);
  }
  if (DRAW_FUNCTION* right = history_draw(HISTORY_DRAW_ZOOM_SONAR_FLASHER_SPLIT)) {
    split(flasher, right, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, FOURCC("SV11"), FOURCC("SZHZ"));
    overlay(INFO_FLASHER_SONAR_ZOOM_LAYER, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, kOverlayUser);
  }
}

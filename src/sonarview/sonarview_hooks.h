// The sonar history's calls into its own stages that are not built yet: the
// ping-mode choice (which beams the ping task pings for the view), the key
// check of the sonar views (which keys the history task claims for a view and
// pane), the circular flasher's set-up and its cursor, and the sonar cursor's
// depth readout; and its calls up into the card task (the end of an end
// fill) and the navigation task (whether a view is a chart or bird's-eye view).
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from SONARVIEW_defaultHooks() and restore the
// defaults on teardown.
#pragma once

#include "runtime/types.h"
#include "ui/u_view.h"

struct SONARVIEW_HOOKS {
  // vSelectPingMode: re-chooses the beams of the ping list for the current
  // view, transducer and depth (after a window set-up and a new depth).
  // Default: nothing; the ping list stays as the sonar set it.
  void (*selectPingMode)();
  // The key check of the sonar views: claims or gives back the history
  // task's keys for the view and its active pane. Default: nothing claimed.
  void (*checkKeysForView)(LAYER_ID view, SPLIT_WINDOW_TYPE eSplit);
  // T_N_HISTORY_vCircularFlasherSetup: sets the circular flasher up for ice
  // mode or open water. Default: nothing (no flasher is drawn).
  void (*circularFlasherSetup)(BOOLEAN bIceMode);
  // TRUE while the flasher's cursor is shown (the EXIT key is then the
  // flasher's). Default: FALSE (no flasher cursor exists).
  BOOLEAN (*flasherCursorOn)();
  // Recomputes the sonar cursor's depth after a range change while the
  // cursor is active. Default: nothing (no cursor readout exists).
  void (*recomputeCursorDepth)();
  // T_MMC_vSetEndFillDone: tells the card task that the end fill of a
  // playback reached the start of the history. Default: nothing (no card
  // task plays recordings back).
  void (*setEndFillDone)();
  // The key handler of the sonar views and their cursor (a key-change
  // message to the history task). Default: nothing (no key is claimed by
  // the sonar views yet, so none arrives).
  void (*handleKey)(const void* pKeyChange);
  // The circular flasher's part of a factory reset: zoom, cursor data,
  // cursor position and cursor off, zoom position 10. Default: nothing (no
  // flasher state exists).
  void (*resetFlasher)();
  // T_NAV_bIsMyChartView / T_NAV_bIsMyBirdsEyeView: the view (-3 the
  // current one) is a chart or bird's-eye view, whose boat follows a
  // recording played backwards. Default: FALSE (no navigation views).
  BOOLEAN (*isMyChartView)(LAYER_ID view);
  BOOLEAN (*isMyBirdsEyeView)(LAYER_ID view);
  // The accessory link's control profiles, for the downrigger marks:
  // U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel of device label 1..4,
  // whether that device is connected, and the head-unit item an accessory
  // item is mapped to for it. Default: no device (id 0, never connected,
  // item 0), so no downrigger is marked.
  U32 (*controlProfileDeviceId)(U32 u32Label);
  BOOLEAN (*controlProfileDeviceConnected)(U32 u32DeviceId);
  FOURCHARID (*controlProfileMappedItem)(U32 u32DeviceId, FOURCHARID accessoryItem);
  // T_NAV_vUpdateCursorDistAndBearing: the navigation task publishes the
  // distance and bearing from the boat to the position under the sonar
  // cursor (both in Mercator metres). Default: nothing (no distance and
  // bearing are published).
  void (*updateCursorDistAndBearing)(const POINT* pBoat, const POINT* pCursor);
};

// The table in force (never null).
const SONARVIEW_HOOKS& SONARVIEW_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void SONARVIEW_vSetHooks(const SONARVIEW_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const SONARVIEW_HOOKS& SONARVIEW_defaultHooks();

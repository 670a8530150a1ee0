// The navigation task's one-second tick (the position gate, simulator step,
// reverse playback, track sampling with its journal, distance run, drift,
// the readouts of the leg being navigated, the alarm call, the AIS scan and
// the cursor) and the user's control of the current track (start, stop,
// save, clear, its dialogs, its menu entries and the track-room warning).
#pragma once

#include "graphics/g_bmp.h"
#include "navdata/nav_records.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// ---- The tick ----
void T_NAV_vHandleUpdateTimer();
// Starts the one-second timer of the tick (semaphore 80) the first time; a
// later call leaves the running timer alone.
void T_NAV_vStartUpdateTimer();
// The tick's timer once started, else null.
const void* T_NAV_pTickTimer();

// "IDEP" as centimetres, capped at 655.35 m; 0 without a valid depth.
U16 T_NAV_u16GetDepth();
// Seconds to cover a distance at a closing speed, rounded; -1 when the
// speed is not positive or the time is 99 h 59 min or more.
S32 T_NAV_s32TimeToGo(double dDistance, double dClosingSpeed);
// Mirrors the entries added to the current track from ring index nNext on
// into the journal (the caller holds RES_NAV_DATA).
void T_NAV_vAddCurrentTrackPointsToNVRAM(U16 nNext);

// State the tick keeps for active navigation and the keys.
// The distance run restarts: no previous position is kept.
void T_NAV_vResetDistanceRun();
// The navigation's start time; 0 makes the next navigating tick take "IDTM".
void T_NAV_vSetNavStartTime(U32 u32Time);
// Point and time from which speed made good is measured.
void T_NAV_vSetMadeGoodOrigin(POINT pt, U32 u32Time);
POINT T_NAV_ptMadeGoodOrigin();
U32 T_NAV_u32MadeGoodTime();

// ---- Track recording control ----
void T_NAV_vStartTrack();
// "Current Track" on the Nav tab: its stopped form in ice mode or while
// nothing is recorded; the hot menus "Clear Current Track" and "Save Current
// Track" in the navigation panes.
void T_NAV_vRegisterTrackMenus(BOOLEAN bIceMode);
void T_NAV_vRegisterTrackHotMenus();
void T_NAV_vStopTrack();
void T_NAV_vSaveCurrentTrack();
void T_NAV_vClearCurrentTrack();
void T_NAV_vCurrentTrackAppearance();
void T_NAV_vTrackDefaults();
BOOLEAN T_NAV_bTrackEnabled();
// The track-room test of a sampling pass: SNTI x (21836 - points) below
// 600 raises the warning once per shortage; it shows for ten passes.
void T_NAV_vCheckTrackMemory(U32 u32Interval, U16 u16Points);
// Draw function of INFO_TRACKING_MEMORY_WARNING_LAYER.
void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// Any key takes a shown warning down; TRUE when it did.
BOOLEAN T_NAV_bRemoveTrackMemoryWarning();

struct NAV_TRACK_WARNING_STATE {
  BOOLEAN bRaised, bDisplayed;
  U8 u8Time;
};
NAV_TRACK_WARNING_STATE T_NAV_trackWarningState();
// Sampling counter and the power-on gap flag.
S32 T_NAV_nTrackTickCounter();

void T_NAV_vResetTickForTests();

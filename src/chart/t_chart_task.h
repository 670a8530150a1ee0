// The chart task: its start-up, its main loop on the mailbox and three
// timers (the 400 ms redraw, the once-a-second auto-zoom check, the end of a
// declutter period), the mail handler that turns settings changes into
// reactions (throw the cached images away, re-select the lake-chart layers,
// reload every chart, redo the slot detection after a card change), the
// reload of all charts and the declutter period.
//
// The mail handler also runs inside a detailed render, at each of its
// checkpoints: a change that needs new pictures then sets
// s_bAbortDetailedRender so that the render stops at its next step. A reload
// there (the slot kinds, a lake-chart layer that cannot be opened) closes the
// chart files the render reads, so it stops the render too.
//
// Everything here runs in the chart task's thread, except the declutter
// entries (menu and remote actions), which only set flags and start a timer,
// and the in-line test's stop of the task.
#pragma once

#include <array>

#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/types.h"

// Task entry: start-up, then the loop; never returns.
void T_CHART_vMain();
// Drains the chart mailbox, handling each message. bDetailedRenderInProgress
// is TRUE when called from a render's checkpoint.
void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress);
// Closes and forgets every loaded chart, then loads them again in nLanguage.
void T_CHART_vReloadCharts(U32 nLanguage);
// Starts a declutter period (10 s) unless one runs; always clicks good.
void T_CHART_vChartDeclutter();
// Ends a running declutter period at once.
void T_CHART_vChartDeclutterHandleZoom();

// ---- The loop in its parts (the entry runs them; tests drive them) ----
// The start-up before the loop: mailbox "TCRT", defaults, image pool,
// subscriptions, palette, auto-zoom timer, slot kinds reset to -1.
void T_CHART_vStart();
// One turn of the loop for the semaphore that fired, then the image pool's
// reset when one was asked for.
void T_CHART_vHandle(SEMA fired);
// The semaphores the loop waits on, zero-terminated.
extern const std::array<SEMA, 5> g_T_CHART_waitList;

// ---- Timings (milliseconds) ----
inline constexpr TICKS T_CHART_REDRAW_PERIOD_MS = 400;
inline constexpr TICKS T_CHART_AUTOZOOM_PERIOD_MS = 1000;
inline constexpr TICKS T_CHART_DECLUTTER_MS = 10000;
// Checks of the auto-zoom timer after a manual zoom before the automatic
// scale is recomputed.
inline constexpr U32 T_CHART_AUTOZOOM_CHECKS = 20;
// A card removed during a basemap update: looks at "IBMU" once a second, at
// most this many times, before the update dialog is withdrawn.
inline constexpr U32 T_CHART_BASEMAP_UPDATE_LOOKS = 10;

// ---- The settings reactions' helpers ----
// The chart-look items, whose change only throws the cached images away.
BOOLEAN T_CHART_bIsChartLookItem(FOURCHARID id);
// Alpha of a lake-chart overlay for a transparency in percent ("CALT",
// "CART"): (25500 - 255 x value) / 100, truncated to 8 bits.
U8 T_CHART_u8OverlayAlpha(U32 u32TransparencyPercent);

// ---- Palettes: RGB565 colour-table sections ----
inline constexpr U32 T_CHART_NAV_PALETTE_FIRST = 96;
inline constexpr U32 T_CHART_NAV_PALETTE_COUNT = 16;
inline constexpr U32 T_CHART_CARTOGRAPHY_PALETTE_FIRST = 148;
inline constexpr U32 T_CHART_CARTOGRAPHY_PALETTE_COUNT = 48;
// The palette with the black background ("SPAL" 3).
inline constexpr U32 T_CHART_PALETTE_BLACK_BACKGROUND = 3;
extern const std::array<COLOR, T_CHART_NAV_PALETTE_COUNT> acNavPaletteBlackBackground;
extern const std::array<COLOR, T_CHART_NAV_PALETTE_COUNT> acNavPaletteWhiteBackground;
extern const std::array<COLOR, T_CHART_CARTOGRAPHY_PALETTE_COUNT> acCartographyPaletteBlackBackground;
extern const std::array<COLOR, T_CHART_CARTOGRAPHY_PALETTE_COUNT> acCartographyPaletteWhiteBackground;
// Loads the palette sections for an "SPAL" value.
void T_CHART_vLoadPalette(U32 u32Palette);

// ---- The in-line test's take-over ----
// Ends the chart task under the chart-cache lock and the mutexes RES_FS_FOP,
// RES_NAND_HDWR, RES_MMC_HDWR, RES_CHART_IMAGES and RES_DATABASE (taken in
// this order, released in reverse), so that it never ends holding one.
void T_CHART_vStopChartTask();

// ---- Tests and diagnostics ----
// Redraw ticks that asked the background render for the panes.
U32 T_CHART_u32RedrawTicks();
// The task's timers exist (redraw, auto zoom, declutter).
BOOLEAN T_CHART_bRedrawTimerRunning();
BOOLEAN T_CHART_bAutoZoomTimerRunning();
BOOLEAN T_CHART_bDeclutterTimerRunning();
// Ends the loop of T_CHART_vMain at its next wake-up.
void T_CHART_vRequestStop();
// Stops and releases the task's timers and puts this module's statics back
// at their start values.
void T_CHART_vResetForTests();

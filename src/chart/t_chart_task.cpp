/*
 * Runs the chart task: one loop waits on four semaphores and turns mail, redraw ticks, auto-zoom
 * checks and the end of a declutter period into reloads, layer choices and background renders.
 * Database changes arrive as mail; new_data picks the reaction, and many display settings join
 * full_refresh at a fixed step. Mail may also be handled inside a render, so reactions that
 * disturb that render raise s_bAbortDetailedRender. Many reactions only set
 * s_bInvalidateChartImages, and T_CHART_vHandle then empties the image pool once. T_CHART_vStart
 * must come before the loop; CMD_ID_RUN_SYSTEM then loads the charts and starts the redraw timer.
 */
#include "chart/t_chart_task.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "card/t_mmc_devices.h"
#include "chart/chart_hooks.h"
#include "chart/chart_types.h"
#include "chart/t_chart_cards.h"
#include "chart/t_chart_defaults.h"
#include "chart/t_chart_geometry.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_render.h"
#include "chart/t_chart_select.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "graphics/g_color.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_declutter.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_clock.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_messagebox.h"
#include "ui/t_view.h"
#include "ui/u_menu.h"
#include "unit/u_movinand.h"

using namespace t_chart;

// ---- Palettes (RGB565, in colour-table entry order) ----
const std::array<COLOR, T_CHART_NAV_PALETTE_COUNT> acNavPaletteBlackBackground = {
    0x0000, 0x4C95, 0xFFFF, 0xDED5, 0x0000, 0xFFFF, 0xDED5, 0xFFFF,
    0xFFFF, 0x9495, 0x26C0, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};
// Runs parallel to the black-background table: entry 0 is 0x0000 there and 0xFFFF here. A colour
// added or moved in one table must be added or moved at the same position in the other, since both
// load into the same section of the colour table.
const std::array<COLOR, T_CHART_NAV_PALETTE_COUNT> acNavPaletteWhiteBackground = {
    0xFFFF, 0x4C95, 0x0000, 0x4A4A, 0xFFFF, 0x0000, 0x4A4A, 0x0000,
    0x0000, 0x4A4A, 0x26C0, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};
// The last 15 entries of both cartography tables are black.
const std::array<COLOR, T_CHART_CARTOGRAPHY_PALETTE_COUNT> acCartographyPaletteBlackBackground = {
    0xDED5, 0x6800, 0x2240, 0x9360, 0x212A, 0x900A, 0x2495, 0x4A4A, 0x6DB5, 0xB000, 0x05A0, 0xDEC0,
    0x0015, 0x492A, 0x024A, 0x0000, 0x224A, 0x224A, 0x224A, 0xB480, 0x9120, 0xB5A0, 0x4C95, 0x9495,
    0xFFFF, 0x0000, 0x9360, 0xDED5, 0x0000, 0xFDC4, 0xFDC4, 0x0000, 0xE400,
};
// Only 33 values are written out. The language fills the rest of the array with zero, which is
// black in RGB565, so a value inserted in the middle shifts every later entry without a compile
// error.
const std::array<COLOR, T_CHART_CARTOGRAPHY_PALETTE_COUNT> acCartographyPaletteWhiteBackground = {
    0x0000, 0x9000, 0xB7F5, 0xFFF5, 0x000A, 0x900A, 0x6FFF, 0x9495, 0x4A4A, 0xF800, 0x07E0, 0xFFE0,
    0x001F, 0xB255, 0xB7FF, 0xFFFF, 0x4C95, 0x4C95, 0x4C95, 0xDC80, 0x9120, 0xB5A0, 0x9000, 0x9495,
    0x0000, 0xFFFF, 0xFFF5, 0x0000, 0x0000, 0xFDC4, 0xFDC4, 0x0000, 0xE400,
};

// The wait receives just the data pointer, so the closing 0 has to stay as the end mark. A
// semaphore added here also needs a case in T_CHART_vHandle, or its signal wakes the task to no
// effect.
const std::array<SEMA, 5> g_T_CHART_waitList = {SEMA_MBOX_CHART, SEMA_CHART_REDRAW, SEMA_CHART_AUTOZOOM_CHECK,
                                                SEMA_CHART_CHART_DECLUTTER, 0};

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_chart";

// The chart detail level that takes the custom layer switches.
constexpr U32 kCustomDetail = 4;
// The lake-chart layers a hand pick may be recorded for.
constexpr U32 kManualBase = CHART_SELECT_BASE;
constexpr U32 kManualOverlay = CHART_SELECT_OVERLAY;
constexpr U32 kManualOverlayRight = CHART_SELECT_OVERLAY_RIGHT;
// The size a lake-chart entry is opened for.
constexpr U32 kLakeMapWidth = 1024;
constexpr U32 kLakeMapHeight = 768;

// The task's timers. The redraw timer exists from CMD_ID_RUN_SYSTEM to the
// shutdown; the auto-zoom timer from the start-up; the declutter timer from
// the first declutter period (a menu or remote action may start it).
std::atomic<TIMER_INFO*> s_clkRedraw{nullptr};
// A plain pointer, unlike the other two timers: T_CHART_vStart allocates it and auto_zoom uses it
// while handling mail, both on the chart task. It stays null if the allocation fails, so auto_zoom
// and T_CHART_vStart test it before use.
TIMER_INFO* s_autozoomblk = nullptr;
std::atomic<TIMER_INFO*> s_clkChartDeclutter{nullptr};

// Counts the redraw ticks that were acted on. Ticks skipped during a basemap update are not
// included.
std::atomic<U32> s_u32RedrawTicks{0};
std::atomic<bool> s_stop{false};

// ---- Database helpers (every write of the task at priority 2) ----

// The id of a four-character name held in a table.
FOURCHARID id_of(const char* name) { return MAKE_FOURCHARID(name[0], name[1], name[2], name[3]); }

// The array reference accepts only literals of four characters plus the terminator, so an id of
// the wrong length does not compile. Ids taken from a loop are plain pointers and therefore go to
// the database call directly.
void subscribe(const char (&id)[5], BOOLEAN bInvalid = FALSE, BOOLEAN bUpdated = FALSE) {
  H_DATABASE_bRegisterForDataWithConditions(id_of(id), M_CHART, TRUE, bInvalid, bUpdated);
}
// The validity output is passed as null, so a stored value counts even when it is marked invalid.
// Code that cares about validity, as course_up does, has to fetch the item itself.
bool fetch_u32(FOURCHARID id, U32* value) { return H_DATABASE_bFetchU32(id, value, nullptr, nullptr) != FALSE; }
// The fallback is returned whenever the fetch fails, so callers cannot tell a missing item from
// one that holds the fallback value.
U32 u32_or(FOURCHARID id, U32 fallback) {
  U32 v = fallback;
  return fetch_u32(id, &v) ? v : fallback;
}
void put_u32(FOURCHARID id, U32 value) { H_DATABASE_bUpdateValueU32(id, value, P_NORMAL); }
void put_s32(FOURCHARID id, S32 value) { H_DATABASE_bUpdateValueS32(id, value, P_NORMAL); }
void put_float(FOURCHARID id, float value) { H_DATABASE_bUpdateValueFloat(id, value, P_NORMAL); }
void put_pointer(FOURCHARID id, const char* value) {
  H_DATABASE_bUpdateEverythingVoidPointer(id, const_cast<char*>(value), P_NORMAL, D_POINTER, nullptr,
                                          DB_NEVER_EXPIRES);
}

// Empties the pool at once and under its lock. Reactions that can wait set
// s_bInvalidateChartImages instead, so that several changes in one batch of mail cost one reset.
void reset_image_pool() {
  MutexGuard lock(RES_CHART_IMAGES);
  T_CHART_vInvalidateChartImages();
}

// Only marks the saved pictures of both panes as stale; a caller that wants the change on screen
// signals SEMA_VIEW_UPDATE afterwards.
void invalidate_saved_pictures() {
  s_stateMain.bInvalidateSavedBitmap = TRUE;
  s_stateLeft.bInvalidateSavedBitmap = TRUE;
}

// Only kinds above 0 count as a card. The value -1, which T_CHART_vStart writes to "CSL0" and
// "CSL1", therefore counts as no card.
BOOLEAN card_in_a_slot() { return s_eSlotType[0] > 0 || s_eSlotType[1] > 0 ? TRUE : FALSE; }

// Every reload inside the handler. Within a render's checkpoint the reload
// closes the files and frees the memory the render works with, so the
// render is told to stop first, as a card change does.
void reload(BOOLEAN bInRender) {
  // Two ways to notice a render: the caller knows that it sits in a checkpoint, or the render
  // module reports one. The flag must be raised before the reload, since the reload frees what the
  // render reads.
  if (bInRender != FALSE || T_CHART_bRendering() != FALSE) s_bAbortDetailedRender = TRUE;
  T_CHART_vReloadCharts(nCurrentLanguage());
}

// A lake-chart entry that cannot be used: with a card in a slot the slot
// detection is redone with force and the charts reloaded; without one the
// choice is simply dropped.
void lake_entry_failed(BOOLEAN bInRender) {
  // Without a card there is nothing to detect again, and a reload would only repeat the state that
  // has just failed.
  if (card_in_a_slot() == FALSE) return;
  T_CHART_vEstablishChartTypesInSlots(TRUE);
  reload(bInRender);
}

// ---- Basemap offer ----

struct BASEMAP_VERSION {
  // The part tells whether two basemaps are the same product. The minor and software numbers are
  // only compared for being different, never for being newer.
  U32 part;
  U32 minor;
  U32 software;
};

BASEMAP_VERSION flash_basemap() {
  return {U_CHART_GENERIC_u32GetTovrineDataCurrentPartNumber(),
          U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber(),
          U_CHART_GENERIC_u32GetTovrineDataCurrentSoftwareNumber()};
}

BASEMAP_VERSION card_basemap(char* path) {
  return {U_CHART_GENERIC_u32GetTovrineDataBasemapPartNumber(path),
          U_CHART_GENERIC_u32GetTovrineDataBasemapVersionNumber(path),
          U_CHART_GENERIC_u32GetTovrineDataBasemapSoftwareNumber(path)};
}

// The card's basemap updates the flash's: the same part (or a flash without
// one and a card of the engine's part) in another version.
bool offers_update(const BASEMAP_VERSION& flash, const BASEMAP_VERSION& card) {
  // Example: flash part 7, minor 2, software 5 against a card with 7, 2, 6 gives an offer, and so
  // does a card with 7, 2, 4, because any difference counts. Equal numbers give none. A flash part
  // of 0 means no basemap there, and then the card's part must equal the engine's own part number.
  const bool parts = card.part == flash.part ||
                     (flash.part == 0 &&
                      card.part == static_cast<U32>(U_CHART_GENERIC_s32GetTovrineBaseMapPartNumber()));
  return parts && (card.minor != flash.minor || card.software != flash.software);
}

void offer_update(const BASEMAP_VERSION& flash, const BASEMAP_VERSION& card, S32 slot) {
  T_MENU_vRemoveMenus();
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(flash.software, card.software, card.minor);
  // The slot is kept because the later steps need it: basemap_update remounts this slot, and
  // card_change uses a value of 0 or more as the sign that an offer is open.
  s_s32BaseMapSlot = slot;
}

// The buffers are static and writable because the chart functions take a char pointer. Any slot
// other than 0 yields the second path, so callers must pass only 0 or 1.
char* slot_path(S32 slot) {
  static char paths[2][12] = {"/mnt/mmc0/", "/mnt/mmc1/"};
  return paths[slot == 0 ? 0 : 1];
}

void offer_basemap_at_start() {
  char flashPath[] = "/usr/torvex/Tovrine/";
  U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(flashPath);
  U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot_path(0));
  U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot_path(1));
  const BASEMAP_VERSION flash = flash_basemap();
  for (S32 slot = 0; slot < 2; ++slot) {
    char* path = slot_path(slot);
    if (U_CHART_GENERIC_bHasTovrineBasemap(path) == FALSE) continue;
    const BASEMAP_VERSION card = card_basemap(path);
    // A card whose software number reads 0 is passed over before the versions are compared;
    // otherwise the 0 would count as a difference and bring up the dialog.
    if (card.software == 0 || !offers_update(flash, card)) continue;
    offer_update(flash, card, slot);
    // Keeps the next card message from opening the dialog a second time for a card that was
    // already present at start. card_change clears the flag at its end, so later cards are offered
    // again.
    s_bBasemapUpdatePopuped = TRUE;
  }
}

// ---- Chart start (CMD_ID_RUN_SYSTEM) ----

void chart_start() {
  // The card items are subscribed to before the slots are probed, so a card change during the
  // loading below arrives as mail and is handled afterwards.
  subscribe("CSD0");
  subscribe("CSD1");
  subscribe("SPOT");
  subscribe("SPCO");
  s_eOverlayStyle = static_cast<DIRAROVA_OVERLAY_STYLE>(u32_or(FOURCC("SPCO"), 0));
  U_CHART_GENERIC_u32InitTovrineLibrary();
  // The slot probe asks for the cards' detail charts.
  U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot_path(0));
  U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot_path(1));
  // The slot kinds must be known before the charts are loaded, and the basemap offer comes after
  // the load.
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  T_CHART_vReloadCharts(nCurrentLanguage());
  offer_basemap_at_start();
  // A repeated CMD_ID_RUN_SYSTEM finds the timer already there and starts it again instead of
  // allocating a second one. If no timer can be had, nothing would ever be redrawn, so the unit is
  // reset.
  if (s_clkRedraw.load() == nullptr) s_clkRedraw = L_TIMER_Allocate();
  if (s_clkRedraw.load() == nullptr) {
    ERROR_error(kSource, __LINE__, "No Timers");
    U_RESET_vReset(FALSE, FALSE);
    return;
  }
  L_TIMER_Start(s_clkRedraw.load(), 0, T_CHART_REDRAW_PERIOD_MS, SEMA_CHART_REDRAW);
}

void stop_redraw() {
  // The exchange hands the pointer to one caller only. A second shutdown finds null and returns,
  // so the timer is not released twice.
  TIMER_INFO* timer = s_clkRedraw.exchange(nullptr);
  if (timer == nullptr) return;
  L_TIMER_Stop(timer);
  L_TIMER_Release(timer);
}

// ---- Card change in a slot ----

void card_change(S32 slot, FOURCHARID item, BOOLEAN bInRender) {
  const CHART_HOOKS& hooks = CHART_hooks();
  char* path = slot_path(slot);
  BOOLEAN present = FALSE;
  H_DATABASE_bFetchBoolean(item, &present, nullptr, nullptr);
  // Both probes run on removal as well as on insertion, before the slot detection and the reload
  // further down.
  U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(path);
  U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(path);
  if (present != FALSE) {
    if (U_CHART_GENERIC_bHasTovrineBasemap(path) != FALSE) {
      const BASEMAP_VERSION flash = flash_basemap();
      const BASEMAP_VERSION card = card_basemap(path);
      if (offers_update(flash, card) && s_bBasemapUpdatePopuped == FALSE) offer_update(flash, card, slot);
    }
  } else if (s_s32BaseMapSlot >= 0) {
    // An update from the card may be running: give it up to 10 s to end.
    U32 state = u32_or(FOURCC("IBMU"), 0);
    // The wait blocks the chart task itself: each pass sleeps one second and reads "IBMU" again,
    // and neither mail nor redraw ticks are handled meanwhile. A missing "IBMU" reads as 0 and
    // ends the wait at once.
    for (U32 look = 0; state != 0 && look < T_CHART_BASEMAP_UPDATE_LOOKS; ++look) {
      L_CLOCK_Sleep(1000);
      state = u32_or(FOURCC("IBMU"), 0);
    }
    T_MESSAGEBOX_vRemoveBaseMapUpdate();
    s_s32BaseMapSlot = -1;
  }
  // Detection comes before the reload so that the charts are loaded for the new slot kinds. The
  // menu item and the view follow once the new charts are in place.
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  reload(bInRender);  // tells a render in progress to stop
  hooks.T_NAV_vRegisterChartDetailMenuItem();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  s_bBasemapUpdatePopuped = FALSE;
}

// ---- Lake-chart layers ----

void record_manual(FOURCHARID indexItem, FOURCHARID kindItem, FOURCHARID cacheItem, U32 index, const char* cacheId) {
  // The entry number and its kind are always written, the cache id only for the kind MAPPICKER.
  // For other kinds the cache item keeps its former value, so a reader must look at the kind
  // first.
  const S32 kind = U_CHART_GENERIC_eGetCardTypeFromIndex(index);
  put_u32(indexItem, index);
  put_s32(kindItem, kind);
  if (kind == MAPPICKER) put_pointer(cacheItem, cacheId);
}

void base_layer(U32 value, BOOLEAN bInRender) {
  // The pool is emptied before the layer changes, so that images built with the former base layer
  // are not used with the new one.
  reset_image_pool();
  s_u32BaseLayerIndex = value;
  const U32 records = U_CHART_GENERIC_u32NumOfRecords();
  log_me("[%d]%s: base layer %u of %u", __LINE__, kSource, value, records);
  // The value is unsigned, so a -1 arrives as a very large number and fails the range test. With 3
  // records the entries 0 to 2 are opened, while 3 or more only clears the cache id.
  if (records != 0 && value < records) {
    if (U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(static_cast<S32>(value), kLakeMapWidth,
                                                                    kLakeMapHeight) == FALSE) {
      // Leaves before the hand pick is recorded and before the right pane takes over the base, so
      // an entry that failed to open is not stored as the user's choice.
      lake_entry_failed(bInRender);
      return;
    }
    s_pBaseCacheID = U_CHART_GENERIC_pGetChartCacheID(value);
    if (s_pBaseCacheID == nullptr) {
      lake_entry_failed(bInRender);
      return;
    }
    log_me("[%d]%s: base cache id %s", __LINE__, kSource, s_pBaseCacheID);
    // Only a pick made by hand is stored. Clearing the mark right after recording keeps a later
    // automatic change from being stored as if the user had chosen it.
    if (T_CHART_SELECT_bIsManual(kManualBase) != FALSE) {
      record_manual(FOURCC("SCB1"), FOURCC("SCB2"), FOURCC("SCB3"), value, s_pBaseCacheID);
      T_CHART_SELECT_vResetManual(kManualBase);
    }
  } else {
    s_pBaseCacheID = nullptr;
  }
  // Both panes share one base layer: the right pane takes the main pane's base here but keeps its
  // own overlay, which is why the layer is set twice.
  s_u32BaseLayerIndexR = s_u32BaseLayerIndex;
  s_pBaseCacheIDR = s_pBaseCacheID;
  T_CHART_vSetSatelliteLayer(s_u32BaseLayerIndex, s_s32OverlayLayerIndex, FALSE);
  T_CHART_vSetSatelliteLayer(s_u32BaseLayerIndex, s_s32OverlayLayerIndexR, TRUE);
}

// One pane's overlay choice and the items its hand pick is recorded in.
struct OVERLAY_PANE {
  U32* pBase;
  S32* pOverlay;
  const char** pBaseCacheID;
  const char** pOverlayCacheID;
  U32 manualLayer;
  FOURCHARID items[3];
  BOOLEAN bRight;
};

// Gathers pointers to the statics of one pane, so that overlay_layer can serve both panes with the
// same code. Writes through the pointers change the shared state directly.
OVERLAY_PANE overlay_pane(BOOLEAN bRight) {
  if (bRight != FALSE) {
    return {&s_u32BaseLayerIndexR, &s_s32OverlayLayerIndexR, &s_pBaseCacheIDR, &s_pOverlayCacheIDR,
            kManualOverlayRight,   {FOURCC("SO1R"), FOURCC("SO2R"), FOURCC("SO3R")}, TRUE};
  }
  return {&s_u32BaseLayerIndex, &s_s32OverlayLayerIndex, &s_pBaseCacheID, &s_pOverlayCacheID,
          kManualOverlay,       {FOURCC("SCO1"), FOURCC("SCO2"), FOURCC("SCO3")}, FALSE};
}

void overlay_layer(S32 value, BOOLEAN bRight, BOOLEAN bInRender) {
  const OVERLAY_PANE pane = overlay_pane(bRight);
  reset_image_pool();
  *pane.pOverlay = value;
  log_me("[%d]%s: overlay layer %d%s", __LINE__, kSource, value, bRight != FALSE ? " (right)" : "");
  const U32 records = U_CHART_GENERIC_u32NumOfRecords();
  if (value == -1) {
    // Removing the overlay leaves the base to be shown alone. If the base index no longer fits the
    // list, for example 3 with 3 records, both base items are set to 0; otherwise the base entry
    // is opened again without an overlay.
    if (records == 0 || *pane.pBase >= records) {
      put_u32(FOURCC("CLMB"), 0);
      put_u32(FOURCC("CLGB"), 0);
    } else if (U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(static_cast<S32>(*pane.pBase),
                                                                           kLakeMapWidth, kLakeMapHeight) == FALSE) {
      lake_entry_failed(bInRender);
      return;
    }
    *pane.pOverlayCacheID = nullptr;
    if (T_CHART_SELECT_bIsManual(pane.manualLayer) != FALSE) {
      if (bRight == FALSE) log_me("[%d%s: set SCO1 to -1", __LINE__, kSource);
      // The index and the kind are both stored as -1 and the cache id as null, so that the removal
      // made by hand is remembered as a choice and does not leave the former overlay on record.
      put_s32(pane.items[0], -1);
      put_s32(pane.items[1], -1);
      put_pointer(pane.items[2], nullptr);
      T_CHART_SELECT_vResetManual(pane.manualLayer);
    }
  } else {
    *pane.pOverlayCacheID = value < 0 ? nullptr : U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(value));
    // Covers two cases: a negative value other than -1, and an entry without a cache id. The index
    // goes back to -1 first, so the failure path works with the pane set to no overlay.
    if (*pane.pOverlayCacheID == nullptr) {
      *pane.pOverlay = -1;
      lake_entry_failed(bInRender);
      return;
    }
    log_me("[%d]%s: overlay cache id %s", __LINE__, kSource, *pane.pOverlayCacheID);
    if (T_CHART_SELECT_bIsManual(pane.manualLayer) != FALSE) {
      record_manual(pane.items[0], pane.items[1], pane.items[2], static_cast<U32>(value), *pane.pOverlayCacheID);
      // A picked overlay is stored together with the base under it, so that the recorded pair fits
      // together even if the base was chosen automatically.
      record_manual(FOURCC("SCB1"), FOURCC("SCB2"), FOURCC("SCB3"), *pane.pBase, *pane.pBaseCacheID);
      T_CHART_SELECT_vResetManual(pane.manualLayer);
    }
  }
  T_CHART_vSetSatelliteLayer(*pane.pBase, *pane.pOverlay, pane.bRight);
}

// ---- Settings reactions ----

// The steps of a full refresh, in order; a reaction joins at one of them.
enum REFRESH_STEP : U32 {
  // The order of the values matters: full_refresh compares them with <=, so a new step belongs at
  // the position where it has to run.
  REFRESH_A_DETAIL_MENU,
  REFRESH_B_COLOUR,
  REFRESH_C_SATELLITE,
  REFRESH_D_SHADE_RIGHT,
  REFRESH_E_SHADE,
  REFRESH_F_SAVED_RESET,
  REFRESH_G_IMAGES,
  REFRESH_H_RENDER,
  REFRESH_I_PANES,
};

// Runs the steps from the given one to the end, and some items jump further ahead. Example: "SCCL"
// joins at REFRESH_B_COLOUR, copies its value to "SCOL", jumps to REFRESH_E_SHADE and so skips the
// satellite step; it then resets "CSMR", marks the images and signals the view. The step only ever
// moves forward.
void full_refresh(REFRESH_STEP from, FOURCHARID id, DB_DATA_TYPE value, BOOLEAN bInRender) {
  U32 step = from;
  if (step <= REFRESH_A_DETAIL_MENU) CHART_hooks().T_NAV_vRegisterChartDetailMenuItem();
  if (step <= REFRESH_B_COLOUR && id == FOURCC("SCCL")) {
    H_DATABASE_bUpdateValueBoolean(FOURCC("SCOL"), value.u32Val != 0 ? TRUE : FALSE, P_NORMAL);
    step = REFRESH_E_SHADE;
  }
  if (step <= REFRESH_C_SATELLITE) {
    if (id == FOURCC("SCOC")) {
      log_me("[%d]%s: SCOC %d", __LINE__, kSource, value.s32Val);
      T_CHART_vSetSatelliteLayer(s_u32BaseLayerIndex, s_s32OverlayLayerIndex, FALSE);
      // A value of -1 is passed on as 0, any other value unchanged. The task is subscribed to
      // "SCDC" too, so the write can bring a message of its own, which joins at
      // REFRESH_C_SATELLITE without matching any of its branches.
      put_s32(FOURCC("SCDC"), value.s32Val == -1 ? 0 : value.s32Val);
      step = REFRESH_F_SAVED_RESET;
    } else if (id == FOURCC("SCRC")) {
      log_me("[%d]%s: SCRC %d", __LINE__, kSource, value.s32Val);
      T_CHART_vSetSatelliteLayer(s_u32BaseLayerIndexR, s_s32OverlayLayerIndexR, TRUE);
    } else if (id == FOURCC("SCHD")) {
      // Settings are passed on in pairs: "SCHD" to "SCOD", "SCHR" to "SCOQ" and "SCHZ" to "SCOZ".
      // The targets are in kRefreshRows as well but match none of these tests, so the copying ends
      // after one round.
      put_float(FOURCC("SCOD"), value.fVal);
      step = REFRESH_E_SHADE;
    }
  }
  if (step <= REFRESH_D_SHADE_RIGHT && id == FOURCC("SCHR")) {
    put_float(FOURCC("SCOQ"), value.fVal);
    step = REFRESH_F_SAVED_RESET;
  }
  if (step <= REFRESH_E_SHADE && id == FOURCC("SCHZ")) put_float(FOURCC("SCOZ"), value.fVal);
  if (step <= REFRESH_F_SAVED_RESET) H_DATABASE_bUpdateValueBoolean(FOURCC("CSMR"), FALSE, P_NORMAL);
  if (step <= REFRESH_G_IMAGES) {
    s_bInvalidateChartImages = TRUE;
    if (id == FOURCC("SPCO")) s_eOverlayStyle = static_cast<DIRAROVA_OVERLAY_STYLE>(value.u32Val);
  }
  // This step does something only when the mail is handled inside a render: the picture being
  // drawn is out of date, so it is stopped, and a scale change also has the waypoints of its pane
  // scanned again.
  if (step <= REFRESH_H_RENDER && bInRender != FALSE) {
    s_bAbortDetailedRender = TRUE;
    if (id == FOURCC("SNCS")) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_RIGHT);
    if (id == FOURCC("SNCL")) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_LEFT);
  }
  // The last step has no condition, so whatever the starting step, the saved pictures are marked
  // stale and the view is woken.
  invalidate_saved_pictures();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

struct REFRESH_ROW {
  char id[5];
  REFRESH_STEP from;
};
// The items whose change is a full refresh from a step (the layer switches,
// "SCSL", "SCDL" and "SUDS" aside).
constexpr REFRESH_ROW kRefreshRows[] = {
    {"SLNG", REFRESH_A_DETAIL_MENU},
    {"SCBC", REFRESH_B_COLOUR},       {"SCCL", REFRESH_B_COLOUR},       {"SCCP", REFRESH_B_COLOUR},
    {"SCLG", REFRESH_B_COLOUR},       {"SCMB", REFRESH_B_COLOUR},       {"SCOE", REFRESH_B_COLOUR},
    {"SCSD", REFRESH_B_COLOUR},       {"SCSN", REFRESH_B_COLOUR},       {"SCSS", REFRESH_B_COLOUR},
    {"SUDP", REFRESH_B_COLOUR},
    {"SCDC", REFRESH_C_SATELLITE},    {"SCOC", REFRESH_C_SATELLITE},    {"SCOL", REFRESH_C_SATELLITE},
    {"SCRL", REFRESH_C_SATELLITE},    {"SCRC", REFRESH_C_SATELLITE},    {"SCHD", REFRESH_C_SATELLITE},
    {"SCHR", REFRESH_D_SHADE_RIGHT},  {"SCOD", REFRESH_D_SHADE_RIGHT},  {"SCRD", REFRESH_D_SHADE_RIGHT},
    {"SCHZ", REFRESH_E_SHADE},        {"SCOQ", REFRESH_E_SHADE},        {"SCRQ", REFRESH_E_SHADE},
    {"CSMR", REFRESH_F_SAVED_RESET},  {"IPCG", REFRESH_F_SAVED_RESET},  {"SCLO", REFRESH_F_SAVED_RESET},
    {"SCOZ", REFRESH_F_SAVED_RESET},  {"SCRZ", REFRESH_F_SAVED_RESET},
    {"SPCO", REFRESH_G_IMAGES},       {"SPOT", REFRESH_G_IMAGES},
    {"INCN", REFRESH_H_RENDER},       {"SNCS", REFRESH_H_RENDER},       {"SNCL", REFRESH_H_RENDER},
    {"SUDS", REFRESH_I_PANES},
};

// Writes the step only on a match; otherwise the caller's value stays. An item that is missing
// from the table goes on to the later branches of new_data.
bool refresh_row(FOURCHARID id, REFRESH_STEP* from) {
  for (const REFRESH_ROW& row : kRefreshRows) {
    if (id_of(row.id) == id) {
      *from = row.from;
      return true;
    }
  }
  return false;
}

// Character i (0 the first) of an item id.
char letter(FOURCHARID id, U32 i) { return static_cast<char>((id >> (8 * i)) & 0xFF); }

// Accepts "JL00" to "JL31", 32 switches in all. The last line limits the tens digit 3 to the units
// 0 and 1, so "JL29" passes and "JL32" does not.
bool is_layer_switch(FOURCHARID id) {
  if (letter(id, 0) != 'J' || letter(id, 1) != 'L') return false;
  const char tens = letter(id, 2);
  const char units = letter(id, 3);
  if (units < '0' || units > '9') return false;
  return (tens >= '0' && tens <= '2') || (tens == '3' && units <= '1');
}

void palette_change(U32 palette, BOOLEAN bInRender) {
  s_bInvalidateChartImages = TRUE;
  invalidate_saved_pictures();
  // The stop is requested before the colours change, so a render in progress ends instead of
  // finishing a picture in two palettes.
  if (bInRender != FALSE) s_bAbortDetailedRender = TRUE;
  T_CHART_vLoadPalette(palette);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void auto_zoom(BOOLEAN on) {
  // Switching on asks for a new scale at once and starts the periodic check. Both switching on and
  // switching off clear the zoom marks, the check counts and the two stored scales, so no count
  // from before survives.
  if (on != FALSE) {
    s_bUpdateAutoZoomScale = TRUE;
    if (s_autozoomblk != nullptr) L_TIMER_Start(s_autozoomblk, 0, T_CHART_AUTOZOOM_PERIOD_MS, SEMA_CHART_AUTOZOOM_CHECK);
  } else if (s_autozoomblk != nullptr) {
    L_TIMER_Stop(s_autozoomblk);
  }
  for (const char* id : {"KZMC", "KZLC", "KTMC", "KTLC"}) put_u32(id_of(id), 0);
  put_float(FOURCC("KSMC"), 0.0F);
  put_float(FOURCC("KSLC"), 0.0F);
}

void course_up(U32 orientation) {
  if (orientation != 2) {
    s_bGrabInstaneousHeading = FALSE;
    return;
  }
  // A heading that is already frozen is kept, so a repeated message for orientation 2 does not
  // move the reference. Choosing another orientation first releases it.
  if (s_bGrabInstaneousHeading != FALSE) return;
  float heading = 0.0F;
  BOOLEAN valid = FALSE;
  // Without a valid "IHDG" nothing is frozen and the flag stays FALSE. If "IHDC" can be read it
  // replaces the heading; with 90 in the first and 93 in the second, 93 is frozen.
  if (H_DATABASE_bFetchFloat(FOURCC("IHDG"), &heading, &valid, nullptr) == FALSE || valid == FALSE) return;
  float corrected = 0.0F;
  if (H_DATABASE_bFetchFloat(FOURCC("IHDC"), &corrected, nullptr, nullptr) != FALSE) heading = corrected;
  // The value is stored before the flag, so a thread that sees the flag TRUE also finds the
  // matching heading.
  s_fGrabInstaneousHeading = heading;
  s_bGrabInstaneousHeading = TRUE;
}

void basemap_update(U32 state) {
  if (state == 0) {
    s_bUpdatingBaseMap = FALSE;
  } else if (state == 2) {
    // The flag encloses the whole step and is cleared only after state 3 has been written. The
    // slot to remount is the one noted by offer_update, so an offer must have come first. States
    // other than 0 and 2 are ignored here, so the 3 causes no second round.
    s_bUpdatingBaseMap = TRUE;
    U_CHART_GENERIC_u32InitUpdateMapdata();
    T_MMC_bRemountForMapUpdate(s_s32BaseMapSlot);
    put_u32(FOURCC("IBMU"), 3);
    s_bUpdatingBaseMap = FALSE;
  }
}

void new_data(const MESSAGE_NEW_DATA& nd, BOOLEAN bInRender) {
  const FOURCHARID id = nd.FourCharId;
  // The id decides which member of the value may be read: u32Val for switches and choices, s32Val
  // where -1 can occur, fVal for the shade settings.
  const DB_DATA_TYPE v = nd.dbValue;
  REFRESH_STEP from = REFRESH_A_DETAIL_MENU;
  // The order of the tests counts: the first match wins. Layer switches come first, then the two
  // choices with extra work, then the table, and the patterns of the look items only after that.
  if (is_layer_switch(id)) {
    T_CHART_LAYER_vProcessLayerChange(id, static_cast<BOOLEAN>(v.u32Val & 0xFF));
    full_refresh(REFRESH_A_DETAIL_MENU, id, v, bInRender);
  } else if (id == FOURCC("SCSL")) {
    log_me("[%d]%s: s_MapPicker = %d\n", __LINE__, kSource, v.s32Val);
    s_MapPicker = v.u32Val;
    U_MENU_bUnregisterMainMenuItem(&Base_Layer, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Overlay_Transparency, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Overlay_Layer, &QV_Cartography);
    // The reload comes before the refresh, so the refresh already works with the charts of the new
    // source.
    reload(bInRender);
    full_refresh(REFRESH_A_DETAIL_MENU, id, v, bInRender);
  } else if (id == FOURCC("SCDL")) {
    T_CHART_LAYER_vSetupCustomChartLayerMenu(v.u32Val == kCustomDetail ? TRUE : FALSE);
    full_refresh(REFRESH_C_SATELLITE, id, v, bInRender);
  } else if (refresh_row(id, &from)) {
    full_refresh(from, id, v, bInRender);
  } else if (T_CHART_bIsChartLookItem(id) != FALSE || id == FOURCC("SNSC")) {
    // Look items only mark the images; they neither stop a render nor touch the saved pictures.
    s_bInvalidateChartImages = TRUE;
  } else if (id == FOURCC("SCTS") || id == FOURCC("SCYS")) {
    (id == FOURCC("SCTS") ? s_bLargeText : s_bLargeSymbol) = v.u32Val != 0 ? TRUE : FALSE;
    s_bInvalidateChartImages = TRUE;
  } else if (id == FOURCC("CS07")) {
    s_CatchSignalOverlayOnOff = v.u32Val != 0 ? TRUE : FALSE;
    log_me("[%d]%s: fishing-data overlay %d", __LINE__, kSource, static_cast<int>(s_CatchSignalOverlayOnOff));
    s_bInvalidateChartImages = TRUE;
  } else if (id == FOURCC("SPAL")) {
    palette_change(v.u32Val, bInRender);
  } else if (id == FOURCC("SAZM")) {
    auto_zoom(v.u32Val != 0 ? TRUE : FALSE);
  } else if (id == FOURCC("KZHD")) {
    BOOLEAN arrow = FALSE;
    // "IARO" is written only if it is really on, which avoids a needless database update at each
    // change of "KZHD".
    if (v.u32Val != 0 && H_DATABASE_bFetchBoolean(FOURCC("IARO"), &arrow, nullptr, nullptr) != FALSE &&
        arrow != FALSE) {
      H_DATABASE_bUpdateValueBoolean(FOURCC("IARO"), FALSE, P_NORMAL);
    }
  } else if (id == FOURCC("SDBO")) {
    s_eDataBoxOption = static_cast<DATA_BOX_OPTION>(v.u32Val);
  } else if (id == FOURCC("SCOR")) {
    course_up(v.u32Val);
  } else if (id == FOURCC("CALT") || id == FOURCC("CART")) {
    const U8 alpha = T_CHART_u8OverlayAlpha(v.u32Val);
    (id == FOURCC("CALT") ? s_u8MapWeaverUserDataAlpha : s_u8MapWeaverUserDataAlphaR) = alpha;
    log_me("[%d]%s: %s alpha %u", __LINE__, kSource, id == FOURCC("CALT") ? "CALT" : "CART", alpha);
  } else if (id == FOURCC("IBMU")) {
    basemap_update(v.u32Val);
  } else if (id == FOURCC("CSL0") || id == FOURCC("CSL1")) {
    s_eSlotType[id == FOURCC("CSL0") ? 0 : 1] = static_cast<SC_MAP_CARD_TYPE>(v.s32Val);
    log_me("[%d]%s: CSL0 %d, CSL1 %d", __LINE__, kSource, static_cast<int>(s_eSlotType[0]),
           static_cast<int>(s_eSlotType[1]));
    // A new slot kind can change which charts are available, so every such message reloads all
    // charts.
    reload(bInRender);
  } else if (id == FOURCC("CSD0") || id == FOURCC("CSD1")) {
    card_change(id == FOURCC("CSD0") ? 0 : 1, id, bInRender);
  } else if (id == FOURCC("CLMB")) {
    base_layer(v.u32Val, bInRender);
  } else if (id == FOURCC("CLMO") || id == FOURCC("CLRO")) {
    overlay_layer(v.s32Val, id == FOURCC("CLRO") ? TRUE : FALSE, bInRender);
  }
}

// The message still belongs to T_CHART_vHandleMail, which frees it after this call. Handlers may
// copy values out of it but must not keep a pointer into it.
void handle_message(MSGHEADER* msg, BOOLEAN bInRender) {
  const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
  switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
      stop_redraw();
      if (bInRender != FALSE) s_bAbortDetailedRender = TRUE;
      break;
    case CMD_ID_NEW_DATA:
      new_data(*reinterpret_cast<const MESSAGE_NEW_DATA*>(msg), bInRender);
      break;
    case CMD_ID_RESET_POS:
      T_CHART_vSetDefaultSettings(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM:
      chart_start();
      break;
    default:
      // CMD_ID_CHART_WAKE_UP and the rest only wake the task.
      break;
  }
}

// ---- The loop's timers ----

void redraw_tick() {
  // During a basemap update the tick is dropped entirely, before it is counted and before any
  // chart data is read.
  if (s_bUpdatingBaseMap != FALSE) return;
  if (T_CHART_bCrossSpeedRange() != FALSE) s_bUpdateAutoZoomScale = TRUE;
  s_u32RedrawTicks.fetch_add(1);
  U32 scale = 0;
  // The pop-up window replaces both panes for this tick. If its scale "INCN" cannot be read, the
  // tick falls through to the panes, and a pane without a stored scale is left out.
  if (s_bHasChartInPopupWindow != FALSE && fetch_u32(FOURCC("INCN"), &scale)) {
    T_CHART_bBackgroundRender(scale, CHART_TYPE_POPUP);
    return;
  }
  if (fetch_u32(FOURCC("SNCS"), &scale)) T_CHART_bBackgroundRender(scale, CHART_TYPE_MAIN);
  if (fetch_u32(FOURCC("SNCL"), &scale)) T_CHART_bBackgroundRender(scale, CHART_TYPE_LEFT);
}

// One pane's count of checks since its last manual zoom.
void zoom_check(FOURCHARID zoomed, FOURCHARID checks) {
  // Counts only while the zoom mark is 1. With a limit of 3, the first two checks store 1 and 2,
  // and the third asks for a new scale and clears both items. A missing count is taken as 0.
  if (u32_or(zoomed, 0) != 1) return;
  const U32 count = u32_or(checks, 0) + 1;
  if (count < T_CHART_AUTOZOOM_CHECKS) {
    put_u32(checks, count);
    return;
  }
  s_bUpdateAutoZoomScale = TRUE;
  put_u32(zoomed, 0);
  put_u32(checks, 0);
}

void autozoom_tick() {
  zoom_check(FOURCC("KZMC"), FOURCC("KTMC"));
  zoom_check(FOURCC("KZLC"), FOURCC("KTLC"));
}

void declutter_end() {
  // A signal may still be pending after T_CHART_vChartDeclutterHandleZoom has ended the period.
  // The flag is FALSE then, and the late signal is ignored.
  if (s_clkChartDeclutter.load() == nullptr || s_bChartDeclutterEnable == FALSE) return;
  const U32 layers = u32_or(FOURCC("SLAY"), 0);
  U32 detail = 0;
  // Only the custom detail level takes its layers from the switches, so only there is "JL00" set
  // again from bit 0 of "SLAY". An item that cannot be read gives 0, which means off.
  if (fetch_u32(FOURCC("SCDL"), &detail) && detail == kCustomDetail) {
    T_CHART_LAYER_vProcessLayerChange(FOURCC("JL00"), static_cast<BOOLEAN>(layers & 1u));
  }
  // Emptied directly, so that images drawn during the period do not outlast it.
  reset_image_pool();
  s_bChartDeclutterEnable = FALSE;
}

}  // namespace

// ---- Public ----

BOOLEAN T_CHART_bIsChartLookItem(FOURCHARID id) {
  const char a = letter(id, 0);
  const char b = letter(id, 1);
  const char c = letter(id, 2);
  const char d = letter(id, 3);
  // Most patterns end in a digit from 0 to 2. Example: "SM10" passes with third character 1 and
  // last digit 0, whereas "SM13" fails on the digit and "SM50" on the third character.
  const bool style = d >= '0' && d <= '2';
  if (a == 'S' && (b == 'H' || b == 'J' || b == 'M' || b == 'X') && c >= '1' && c <= '4' && style) return TRUE;
  if (a == 'S' && b == 'D' && style) {
    for (const char k : {'H', 'S', 'W', 'X', 'Y', 'Z', 't', 'u', 'v', 'w', 'x', 'y'}) {
      if (c == k) return TRUE;
    }
  }
  if (a == 'S' && b == 'Y' && c >= 'A' && c <= 'Z' && c != 'Y' && style) return TRUE;
  // The first character is in the lowest byte, so the mask 0xFFFFFF drops the last one. "SZA0",
  // "SZA1" and "SZA2" thus match one comparison, with the digit already tested.
  if (style && (id & 0xFFFFFFu) == (FOURCC("SZA0") & 0xFFFFFFu)) return TRUE;
  if (style && (id & 0xFFFFFFu) == (FOURCC("SFB0") & 0xFFFFFFu)) return TRUE;
  if (style && (id & 0xFFFFFFu) == (FOURCC("SCL0") & 0xFFFFFFu)) return TRUE;
  for (const char* single : {"SHC0", "SHP0", "SWH0", "SCCR", "SCCS", "SCDT", "SCSY", "SHSR", "SOSR", "SRDS", "SSDJ",
                             "SSDS"}) {
    if (id == id_of(single)) return TRUE;
  }
  return FALSE;
}

// Turns transparency into opacity with integer arithmetic, rounding down: 0 percent gives 255, 30
// percent gives 17850 / 100 = 178, and 100 percent gives 0. The input must not exceed 100, since
// the unsigned subtraction would wrap around.
U8 T_CHART_u8OverlayAlpha(U32 u32TransparencyPercent) {
  return static_cast<U8>((25500u - 255u * u32TransparencyPercent) / 100u);
}

// Any value other than T_CHART_PALETTE_BLACK_BACKGROUND selects the white background. Both
// sections are replaced together, so that navigation and cartography colours fit the same
// background.
void T_CHART_vLoadPalette(U32 u32Palette) {
  const bool black = u32Palette == T_CHART_PALETTE_BLACK_BACKGROUND;
  COLOR_vSetColorTableSection(T_CHART_NAV_PALETTE_FIRST, T_CHART_NAV_PALETTE_COUNT,
                              (black ? acNavPaletteBlackBackground : acNavPaletteWhiteBackground).data());
  COLOR_vSetColorTableSection(
      T_CHART_CARTOGRAPHY_PALETTE_FIRST, T_CHART_CARTOGRAPHY_PALETTE_COUNT,
      (black ? acCartographyPaletteBlackBackground : acCartographyPaletteWhiteBackground).data());
}

void T_CHART_vReloadCharts(U32 nLanguage) {
  H_DATABASE_bUpdateValueBoolean(FOURCC("IPEN"), FALSE, P_NORMAL);
  // Goes to FALSE before the first table is touched and back to TRUE only after the lock is
  // released, so that the flag never announces half-built tables.
  s_bChartsAvailable = FALSE;
  {
    // The port tables are freed and read again: never under a walk of the
    // chart information task.
    MutexGuard ports(RES_CHART_MMC);
    U_CHART_CACHE_vCloseAllChartFiles();
    // The pointers are cleared before T_CHART_vResetChartMemory gives up the memory, so that no
    // table entry is left pointing into it while the charts are set up again.
    s_pResourceContext.fill(nullptr);
    s_MapDirectory.fill(nullptr);
    s_nBestChartScale.fill(nullptr);
    g_pBluePagesTable.fill(nullptr);
    g_pBluePagesTable2.fill(nullptr);
    U_CHART_GENERIC_vChartCardClose();
    T_CHART_vResetChartMemory();
    T_CHART_vSetupCharts(nLanguage);
  }
  s_bChartsAvailable = TRUE;
}

void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress) {
  // Empties the mailbox completely, as one signal may stand for several messages. A render calls
  // this with TRUE from its checkpoints, so the reactions run on the task that is drawing and can
  // only ask it to stop.
  while (MSGHEADER* msg = L_MBOX_Receive(M_CHART)) {
    handle_message(msg, bDetailedRenderInProgress);
    H_MEMORY_vDumpMail(msg);
  }
}

void T_CHART_vChartDeclutter() {
  // A second request during a running period does not extend it; only the key click is signalled.
  // The flag is set before the timer starts, so that the expiry finds it TRUE.
  if (s_bChartDeclutterEnable == FALSE) {
    s_bChartDeclutterEnable = TRUE;
    // The length goes in as the first time and 0 as the second, the other way round from the
    // periodic timers, so the period ends once. The returned timer is stored for the next period
    // and for stopping.
    s_clkChartDeclutter = L_TIMER_Start(s_clkChartDeclutter.load(), T_CHART_DECLUTTER_MS, 0,
                                        SEMA_CHART_CHART_DECLUTTER);
    s_bInvalidateChartImages = TRUE;
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_CHART_vChartDeclutterHandleZoom() {
  if (TIMER_INFO* timer = s_clkChartDeclutter.load(); timer != nullptr) L_TIMER_Stop(timer);
  s_bChartDeclutterEnable = FALSE;
  log_me("[%d]%s: done\n", __LINE__, "T_CHART_vChartDeclutterHandleZoom");
}

void T_CHART_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_CHART_vMain", static_cast<long>(syscall(SYS_gettid)));
  // A result other than FALSE means that "TCRT" was already there, so another mailbox holds the
  // name, and the start is given up.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TCRT"), static_cast<U32>(M_CHART), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSource, __LINE__, "Somebody else registered the Chart Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
    return;
  }
  T_CHART_vSetDefaultSettings(FALSE);
  T_CHART_vSetupChartImages();
  for (const char* id : {"KZHD", "SAZM", "SCOR", "SLNG", "SCDL", "SCLG", "SCMB", "SCOE", "SCSS", "SCSD", "SUDP",
                         "SNCS", "SNCL", "INCN", "SUDS", "SCSN", "SCDC", "SCOC", "SCRC", "SCCL", "SCOL", "SCRL",
                         "SCHD", "SCOD", "SCRD", "SCHR", "SCOQ", "SCRQ", "SCHZ", "SCOZ", "SCRZ", "SDH0", "SM10",
                         "SX10", "SCLO"}) {
    H_DATABASE_bRegisterForDataWithConditions(id_of(id), M_CHART, TRUE, FALSE, FALSE);
  }
  // "IPCG" also reports invalid values and updates without a change, unlike the items in the lists
  // around it.
  subscribe("IPCG", TRUE, TRUE);
  for (const char* id : {"CALT", "CART", "CLMB", "CLMO", "CLRO", "SNSC"}) {
    H_DATABASE_bRegisterForDataWithConditions(id_of(id), M_CHART, TRUE, FALSE, FALSE);
  }
  T_CHART_LAYER_vRegisterForDatabaseItems(M_CHART);
  s_bMovinandBathorix = U_MOVINAND_eGetMovinandState(0) == MOVINAND_STATE_BATHORIX ? TRUE : FALSE;
  subscribe("SPAL");
  U32 palette = 0;
  // The subscription comes first and the read second, so a palette change between the two still
  // arrives as mail. Without a stored palette the colour table is left as it is.
  if (fetch_u32(FOURCC("SPAL"), &palette)) T_CHART_vLoadPalette(palette);
  subscribe("SCSL");
  subscribe("IBMU", FALSE, TRUE);
  s_MapPicker = u32_or(FOURCC("SCSL"), 0);
  if (s_autozoomblk == nullptr) s_autozoomblk = L_TIMER_Allocate();
  BOOLEAN autoZoom = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SAZM"), &autoZoom, nullptr, nullptr);
  if (autoZoom != FALSE && s_autozoomblk != nullptr) {
    L_TIMER_Start(s_autozoomblk, 0, T_CHART_AUTOZOOM_PERIOD_MS, SEMA_CHART_AUTOZOOM_CHECK);
  }
  // The present option serves as the fallback, so a missing "SDBO" changes nothing.
  s_eDataBoxOption = static_cast<DATA_BOX_OPTION>(u32_or(FOURCC("SDBO"), s_eDataBoxOption.load()));
  subscribe("SDBO");
  subscribe("CSMR");
  subscribe("CS07");
  // "Display Results" notifies on a change only: the fishing-spot task may
  // have set it before this subscription, and the overlay would then stay
  // off for the whole run. Its value is taken now.
  BOOLEAN results = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("CS07"), &results, nullptr, nullptr) != FALSE) {
    s_CatchSignalOverlayOnOff = results != FALSE ? TRUE : FALSE;
  }
  for (const char* id : {"CSL0", "CSL1"}) {
    // Written before the task subscribes to both items just below, so that this start value does
    // not itself count as a slot change to react to.
    H_DATABASE_bUpdateEverythingS32(id_of(id), -1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  subscribe("CSL0");
  subscribe("CSL1");
  BOOLEAN large = FALSE;
  s_bLargeText = H_DATABASE_bFetchBoolean(FOURCC("SCTS"), &large, nullptr, nullptr) != FALSE ? large : FALSE;
  // Cleared again so that a value read for "SCTS" cannot carry over into "SCYS". Both are read
  // before the defaults further down are written.
  large = FALSE;
  s_bLargeSymbol = H_DATABASE_bFetchBoolean(FOURCC("SCYS"), &large, nullptr, nullptr) != FALSE ? large : FALSE;
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SCTS"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SCYS"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SCSY"), 0, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  subscribe("SCTS");
  subscribe("SCYS");
}

void T_CHART_vHandle(SEMA fired) {
  switch (fired) {
    case SEMA_MBOX_CHART:
      T_CHART_vHandleMail(FALSE);
      break;
    case SEMA_CHART_REDRAW:
      redraw_tick();
      break;
    case SEMA_CHART_AUTOZOOM_CHECK:
      autozoom_tick();
      break;
    case SEMA_CHART_CHART_DECLUTTER:
      declutter_end();
      break;
    default:
      break;
  }
  // Runs after every wake-up, whatever the cause. The exchange reads and clears the flag in one
  // step, so a request set by another thread during the reset stays for the next round instead of
  // being lost.
  if (s_bInvalidateChartImages.exchange(FALSE) != FALSE) reset_image_pool();
}

void T_CHART_vMain() {
  T_CHART_vStart();
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(g_T_CHART_waitList.data());
    // Tested again after the wait because T_CHART_vRequestStop wakes the loop with the mailbox
    // semaphore; without this test the task would handle mail once more before ending.
    if (s_stop.load()) break;
    T_CHART_vHandle(fired);
  }
}

void T_CHART_vStopChartTask() {
  // All these locks are taken before the task is ended, so it cannot be holding one of them when
  // it dies; a lock held by a dead task would block everyone else. It must be called from another
  // task. The guards release in reverse order, and the cache mutex goes last.
  pthread_mutex_lock(&g_U_CHART_CACHE_mutex);
  {
    MutexGuard files(RES_FS_FOP);
    MutexGuard nand(RES_NAND_HDWR);
    MutexGuard mmc(RES_MMC_HDWR);
    MutexGuard images(RES_CHART_IMAGES);
    MutexGuard database(RES_DATABASE);
    L_TASK_Terminate(CHARTTASK);
  }
  pthread_mutex_unlock(&g_U_CHART_CACHE_mutex);
}

U32 T_CHART_u32RedrawTicks() { return s_u32RedrawTicks.load(); }
BOOLEAN T_CHART_bRedrawTimerRunning() {
  TIMER_INFO* timer = s_clkRedraw.load();
  // A timer that exists but is idle counts as not running, just like one that was never allocated.
  return timer != nullptr && timer->u8TimerState.load() != TMRST_IDLE ? TRUE : FALSE;
}
BOOLEAN T_CHART_bAutoZoomTimerRunning() {
  return s_autozoomblk != nullptr && s_autozoomblk->u8TimerState.load() != TMRST_IDLE ? TRUE : FALSE;
}
BOOLEAN T_CHART_bDeclutterTimerRunning() {
  TIMER_INFO* timer = s_clkChartDeclutter.load();
  return timer != nullptr && timer->u8TimerState.load() != TMRST_IDLE ? TRUE : FALSE;
}

void T_CHART_vRequestStop() {
  // The flag is set before the signal. In the reverse order the loop could wake, still read FALSE
  // and go back to waiting.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_CHART);
}

// The task loop must have ended, since plain statics are changed here without a lock. The timers
// are stopped and released before their pointers are cleared. The loaded chart tables are left
// alone; only s_bChartsAvailable marks them as not usable.
void T_CHART_vResetForTests() {
  stop_redraw();
  for (TIMER_INFO* timer : {s_autozoomblk, s_clkChartDeclutter.load()}) {
    if (timer == nullptr) continue;
    L_TIMER_Stop(timer);
    L_TIMER_Release(timer);
  }
  s_autozoomblk = nullptr;
  s_clkChartDeclutter = nullptr;
  s_u32RedrawTicks = 0;
  s_stop = false;
  s_bChartsAvailable = FALSE;
  s_bAbortDetailedRender = FALSE;
  s_bChartDeclutterEnable = FALSE;
  s_bUpdateAutoZoomScale = FALSE;
  s_bUpdatingBaseMap = FALSE;
  s_bBasemapUpdatePopuped = FALSE;
  s_s32BaseMapSlot = -1;
  s_eSlotType = {UNKNOWN, UNKNOWN};
  s_MapPicker = CHART_SELECT_AUTO;
  s_eDataBoxOption = DATA_BOXES_OFF;
  s_bLargeText = FALSE;
  s_bLargeSymbol = FALSE;
  s_eOverlayStyle = DIRAROVA_OVERLAY_HIDDEN;
  s_u8MapWeaverUserDataAlpha = 255;
  s_u8MapWeaverUserDataAlphaR = 255;
  s_CatchSignalOverlayOnOff = FALSE;
  s_bGrabInstaneousHeading = FALSE;
  s_fGrabInstaneousHeading = 0.0F;
  s_u32BaseLayerIndex = 0;
  s_s32OverlayLayerIndex = -1;
  s_pBaseCacheID = nullptr;
  s_pOverlayCacheID = nullptr;
  s_u32BaseLayerIndexR = 0;
  s_s32OverlayLayerIndexR = -1;
  s_pBaseCacheIDR = nullptr;
  s_pOverlayCacheIDR = nullptr;
  s_bInvalidateChartImages = FALSE;
  s_stateMain.bInvalidateSavedBitmap = FALSE;
  s_stateLeft.bInvalidateSavedBitmap = FALSE;
  s_bHasChartInPopupWindow = FALSE;
}

// The fishing-spot search task (CATCHSIGNALTASK, mailbox M_CATCH_SIGNAL): it
// owns the full-screen three-tab menu through which the user searches the
// loaded lake for likely fishing spots. The navigation task opens the menu for
// one lake of the fishing-data lake list (T_CATCH_SIGNAL_vSetupCatchSignalMenu,
// which loads the lake in the caller's thread); while the menu is up the task
// owns the keys and the menu is drawn by the layer NAV_CATCH_SIGNAL_LAYER over
// every view. Searches run in the task's thread.
//
// Threads: the task's own (messages, keys, criteria, searches), the opener's
// (the navigation task: load, Species tab, layer and keys) and the view task
// (the layer's draw function). The flags the view thread reads while the
// others change them are atomic; the lake name and the selected-item pointers
// are guarded by RES_CFS. No lock is held over a load or a search.
#pragma once

#include <atomic>
#include <cstddef>

#include "fishspot/CFishSearch.h"
#include "fishspot/cfs_fish_info.h"
#include "navdata/u_convert.h"
#include "runtime/language.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// The task's mailbox as the database item 'TCGN' publishes it.
inline constexpr FOURCHARID CATCH_SIGNAL_MAILBOX_ITEM = MAKE_FOURCHARID('T', 'C', 'G', 'N');
// Owner priority of every criteria write.
inline constexpr U32 CATCH_SIGNAL_PRIORITY = 2;
// The keys the menu takes: every key but the cursor pad, then the cursor pad;
// released together.
inline constexpr U32 CATCH_SIGNAL_KEYS_BUT_CURSOR = 0x1FFEF;
inline constexpr U32 CATCH_SIGNAL_CURSOR_KEYS = 0x10;
inline constexpr U32 CATCH_SIGNAL_KEYS_RELEASED = 0x1FFFE;
// Bytes of the advanced-search record taken at start-up.
inline constexpr U32 CATCH_SIGNAL_ADVANCED_BYTES = 128;

// ---- Task state shared by the task's files (the menu model's file defines
// the ones its files share too; the lake name and the first-opening flag are
// the task's) ----
// The menu layer is registered and the keys are taken.
extern std::atomic<BOOLEAN> s_bCatchSignalMenuUp;
// The lake of the current opening is loaded; while FALSE the layer shows the
// loading progress.
extern std::atomic<BOOLEAN> s_bCFSLoadingComplete;
// Name of the lake shown (owned by the lake list); RES_CFS.
extern const char* s_pLakeName;
// The loaded lake's species information (owned by the engine).
extern CFS_FISH_SEARCH_INFO* s_pFishSearch;
// The Species tab must be rebuilt: the lake changed. While set, clearing the
// criteria shows no message.
extern std::atomic<BOOLEAN> s_bReloadSpecies;
// No menu has been opened since power-up.
extern std::atomic<BOOLEAN> s_bFirstBoot;
// Depth unit of the depth criteria, from 'SUDP'.
extern std::atomic<UNIT_TYPE> s_eCurrentDepthUnit;
// The advanced-search record, a block of message memory taken at start-up.
extern CAdvancedSearchData* s_AdvancedSearch;
// A search started from the menu whose end the drawing has not seen yet.
extern std::atomic<BOOLEAN> s_bSearching;
// The search just finished found no point.
extern std::atomic<BOOLEAN> s_bNoResults;

// ---- Entry points ----
// Task entry: start-up, then the message loop; never returns.
void T_CATCH_SIGNAL_vMain();
// The start-up steps before the loop ('TCGN' refused: fatal).
void T_CATCH_SIGNAL_vStart();
// Waits for the mailbox and handles every message in it.
void T_CATCH_SIGNAL_vServeOneEvent();
// One message of the mailbox, then released.
void T_CATCH_SIGNAL_vHandleMessage(GENERIC_MESSAGE* pMessage);
// Opens the menu for lake u32Index of the fishing-data lake list; runs in the
// caller's thread (the navigation task).
void T_CATCH_SIGNAL_vSetupCatchSignalMenu(U32 u32Index);
BOOLEAN T_CATCH_SIGNAL_bMenuIsUp();
// The navigation task has removed keys and layer itself.
void T_CATCH_SIGNAL_vResetCatchSignalMenuStatus(BOOLEAN bUp);

// Back to the power-up state: every tab freed, the record given back, the
// flags at their start values (tests).
void T_CATCH_SIGNAL_vResetState();

// ---- Drawing (the view task) ----
// The layer's draw function; the window argument is not used.
void T_CATCH_SIGNAL_vDrawCatchSignalMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// The rows of the current tab.
void T_CATCH_SIGNAL_vDrawOpenedTab(BITMAP* pBitmap);
// The progress window: percentage and title.
void T_CATCH_SIGNAL_vDrawProgressBar(BITMAP* pBitmap, U32 u32Percentage, const ARRAY_OF_STRING_PTRS* pTitle);
// The point counts of the side panel: "1,234,567" (separators inserted here,
// the process locale is never touched). pcOut holds at least 16 bytes.
void T_CATCH_SIGNAL_vFormatCount(S32 s32Count, char* pcOut, std::size_t outBytes);

// Readout offers: a sensor task that starts delivering a new kind of reading
// offers it to the user by placing its readout item ('B' item) into one of
// the five readout slots of the normal set, "SIS1".."SIS5" (0: slot off).
//
// The offer names a preferred window (1 to 5); the item goes into the first
// free slot from there on, wrapping to window 1, and never replaces a slot
// the user has filled. The first five offers of the run are recorded, so that
// they can be made again after the slots were reset.
//
// The calls run in the offering task (the speed and water-temperature
// tasks). The search and the write are two steps of the database: two offers
// at the same moment may pick the same free slot, and the later write wins.
// The record of offers is guarded by a lock of its own.
#pragma once

#include "runtime/types.h"

inline constexpr U32 U_INFO_WINDOWS = 5;
inline constexpr U32 U_INFO_MAX_REQUESTS = 5;

// The five slot ids in window order.
extern const FOURCHARID fcidWindow[U_INFO_WINDOWS];

// Places the item: TRUE when it is shown afterwards (a slot already held it,
// or a free one was given to it), FALSE for a window outside 1..5 or when
// every existing slot is in use.
BOOLEAN U_INFO_bSelectBox(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window);
// Records the offer and places it. A sixth offer returns FALSE at once,
// recording and placing nothing; an offer is recorded even when no slot was
// free for it.
BOOLEAN U_INFO_bDisplayInInfoBox(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window);
// Makes every recorded offer again, in recording order.
void U_INFO_vReinitializeInfoBoxes();

// ---- Tests ----
U32 U_INFO_u32Requests();
void U_INFO_vResetForTests();

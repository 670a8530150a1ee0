/*
 * Places database items in the five info boxes and remembers the requests so that they can be
 * replayed in order. A box is a database item holding the id of what it shows, with 0 for empty.
 * The mutex guards the request list only; box selection runs outside it.
 */
#include "unit/u_info.h"

#include <mutex>

#include "runtime/h_database.h"

const FOURCHARID fcidWindow[U_INFO_WINDOWS] = {FOURCC("SIS1"), FOURCC("SIS2"), FOURCC("SIS3"), FOURCC("SIS4"),
                                               FOURCC("SIS5")};

namespace {

// The offers of the run, in the order they were made.
std::mutex s_requestsLock;  // guards the three below
U32 s_nRequests = 0;
FOURCHARID s_fcid[U_INFO_MAX_REQUESTS] = {};
U32 s_nWindow[U_INFO_MAX_REQUESTS] = {};

}  // namespace

// TRUE when the item is already in some box, even if not the desired one, or has just been given
// an empty one. Occupied boxes are never overwritten, and boxes missing from the database are
// skipped.
BOOLEAN U_INFO_bSelectBox(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window) {
  if (u32Desired_window < 1 || u32Desired_window > U_INFO_WINDOWS) return FALSE;
  bool exists[U_INFO_WINDOWS] = {};
  U32 shown[U_INFO_WINDOWS] = {};
  for (U32 w = 0; w < U_INFO_WINDOWS; ++w) {
    exists[w] = H_DATABASE_bFetchU32(fcidWindow[w], &shown[w], nullptr, nullptr) != FALSE;
    if (exists[w] && shown[w] == fcidItemToBeDisplayed) return TRUE;
  }
  // From the desired window to the last, then from the first around.
  for (U32 i = 0; i < U_INFO_WINDOWS; ++i) {
    // Windows count from 1, indexes from 0: desired window 4 tries boxes 4, 5, 1, 2, 3.
    const U32 w = (u32Desired_window - 1 + i) % U_INFO_WINDOWS;
    if (!exists[w] || shown[w] != 0) continue;
    H_DATABASE_bUpdateValueU32(fcidWindow[w], fcidItemToBeDisplayed, P_NORMAL);
    return TRUE;
  }
  return FALSE;
}

BOOLEAN U_INFO_bDisplayInInfoBox(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window) {
  {
    std::lock_guard<std::mutex> lock(s_requestsLock);
    // With the list full, the item is not shown either.
    if (s_nRequests >= U_INFO_MAX_REQUESTS) return FALSE;
    s_fcid[s_nRequests] = fcidItemToBeDisplayed;
    s_nWindow[s_nRequests] = u32Desired_window;
    // The request stays recorded even when no box is free, so a later replay tries it again.
    ++s_nRequests;
  }
  return U_INFO_bSelectBox(fcidItemToBeDisplayed, u32Desired_window);
}

void U_INFO_vReinitializeInfoBoxes() {
  FOURCHARID items[U_INFO_MAX_REQUESTS];
  U32 windows[U_INFO_MAX_REQUESTS];
  U32 n = 0;
  {
    // Copied under the lock, then replayed without it.
    std::lock_guard<std::mutex> lock(s_requestsLock);
    n = s_nRequests;
    for (U32 i = 0; i < n; ++i) {
      items[i] = s_fcid[i];
      windows[i] = s_nWindow[i];
    }
  }
  for (U32 i = 0; i < n; ++i) U_INFO_bSelectBox(items[i], windows[i]);
}

U32 U_INFO_u32Requests() {
  std::lock_guard<std::mutex> lock(s_requestsLock);
  return s_nRequests;
}

void U_INFO_vResetForTests() {
  std::lock_guard<std::mutex> lock(s_requestsLock);
  s_nRequests = 0;
}

// One draw of the capture review (view 155) with three screenshot
// thumbnails, its information panel, progress bar and scroll bar, against a
// memcpy of one 768,000-byte page measured in the same run (BM_MemcpyPage).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "graphics/g_buffers.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "ui/t_view_capture.h"
#include "ui/ui_hooks.h"

namespace {

// Three screenshots on the card.
const char* const kNames[3] = {"/c/S1.DAT", "/c/S2.DAT", "/c/S3.DAT"};
// Gives the place of a name in kNames, compared by content and not by pointer, or -1 for a name
// that is not there.
int index_of(const char* name) {
  for (int i = 0; i < 3; ++i)
    if (std::string_view(name) == kNames[i]) return i;
  return -1;
}
// Answers for all three find hooks: an index outside 0 to 2 ends the list, and either output may
// be null. Positions count from one, so index 2 reports 3.
THUMBNAIL_TYPE give(int i, char* out, U32* pos) {
  if (i < 0 || i > 2) return THUMBNAIL_NONE;
  if (out != nullptr) std::snprintf(out, U_FILE_NAME_SIZE, "%s", kNames[i]);
  if (pos != nullptr) *pos = static_cast<U32>(i + 1);
  return THUMBNAIL_IMAGE_TYPE;
}

void set_up_once() {
  // The static initialiser runs once, however often the benchmark library calls the function again
  // to settle its iteration count.
  static const bool done = [] {
    TASK_Init();
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    H_DATABASE_vInit();
    G_TRUETYPE_bInit();
    static UI_HOOKS hooks = UI_defaultHooks();
    hooks.T_MMC_u32ThumbNailsInList = [] { return 3u; };
    hooks.T_MMC_eFindFirstThumbNail = [](char* o, U32* p) { return give(0, o, p); };
    // From the last name this asks for index 3, which give refuses; an unknown name (-1) starts
    // again at index 0.
    hooks.T_MMC_eFindNextThumbNail = [](const char* c, char* o, U32* p) { return give(index_of(c) + 1, o, p); };
    hooks.T_MMC_eFindPreviousThumbNail = [](const char* c, char* o, U32* p) {
      const int i = index_of(c);
      return i <= 0 ? THUMBNAIL_NONE : give(i - 1, o, p);
    };
    UI_vSetHooks(&hooks);
    T_VIEW_vUpdateSnapshotMenu();
    return true;
  }();
  (void)done;
}

void BM_CaptureReviewThreeThumbnails(benchmark::State& state) {
  set_up_once();
  BITMAP* page = G_BUFFERS_pCreateFullScreenBitmap();
  T_VIEW_vDrawCaptureReviewView(page, nullptr);  // the list set-up, once
  // The entries are written through these pointers below, so the draw that sets up the list has to
  // come first.
  const CAPTURE_REVIEW_VIEW r = T_VIEW_sCaptureReview();
  for (THUMBNAIL_HEADER_TYPE* e : {r.pTop, r.pMiddle, r.pBottom}) {
    // The product wraps and keeps its low 16 bits, giving varied pixels: 0, 31153, 62306, 27923.
    for (U32 i = 0; i < THUMBNAIL_PIXELS; ++i) e->snapshot->ImageData[i] = static_cast<U16>(i * 2654435761u);
    // In kilobytes this is 32 GB, with 12 GB of it free.
    e->u32CardSizeKB = 32u * 1024u * 1024u;
    e->u32CardAvailableKB = 12u * 1024u * 1024u;
  }
  for (auto _ : state) {
    T_VIEW_vDrawCaptureReviewView(page, nullptr);
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(page);
}
BENCHMARK(BM_CaptureReviewThreeThumbnails);

}  // namespace

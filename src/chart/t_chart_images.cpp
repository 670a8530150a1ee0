/*
 * Shares one buffer between cached chart images and a simple downward allocator: images occupy it
 * from the start, memory is taken from the end. An allocation that cuts into another slice lowers
 * the usable image count and empties both lists. A render takes an image from the free list or the
 * oldest end of the recency list and may hand it back, with the list heads relinked under
 * RES_CHART_IMAGES. T_CHART_vSetupChartImages has to run before an image is drawn into, because it
 * gives the images their bitmaps.
 */
#include "chart/t_chart_images.h"

#include <cstring>

#include "graphics/g_buffers.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

alignas(8) U8 s_aChartBitmapBuffer[CHART_BITMAP_BUFFER_BYTES];
U8* s_pbMallocPosition = s_aChartBitmapBuffer + CHART_BITMAP_BUFFER_BYTES;
S32 s_nChartImageCount = CHART_IMAGE_COUNT;
std::array<CHART_IMAGE, CHART_IMAGE_COUNT> s_aChartImage{};
CHART_IMAGE* s_pNewest = nullptr;
CHART_IMAGE* s_pOldest = nullptr;
CHART_IMAGE* s_pUnused = nullptr;
CHART_IMAGE s_aChartImageMWLMain{};
CHART_IMAGE s_s_aChartImageMWLRight{};
alignas(8) U8 s_aChartMWLBitmapBufferMain[CHART_IMAGE_BYTES];
alignas(8) U8 s_aChartMWLBitmapBufferRight[CHART_IMAGE_BYTES];
CHART_BITMAP_STATE s_stateMain;
CHART_BITMAP_STATE s_stateLeft;
std::atomic<BOOLEAN> s_bInvalidateChartImages{FALSE};
std::atomic<BOOLEAN> s_bDetailedRenderingInProgress{FALSE};
CHART_IMAGE* s_pChartImage = nullptr;
NAV_VIEW_INFO* s_pNVI = nullptr;

namespace {

// The bitmap headers of the images and of the two working images: made once
// over their slices and never destroyed.
std::array<BITMAP, CHART_IMAGE_COUNT> s_aChartBitmap{};
BITMAP s_ChartMWLBitmapMain{};
BITMAP s_ChartMWLBitmapRight{};

BITMAP* bitmap_over(BITMAP* pHeader, U8* pSlice) {
  return G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, pHeader, reinterpret_cast<const U32*>(pSlice));
}

}  // namespace

void* T_CHART_pvMalloc(U32 nBytes) {
  // Compared as addresses within the buffer: the request may exceed what is
  // left, and a pointer below the buffer must not be formed.
  const std::size_t left = static_cast<std::size_t>(s_pbMallocPosition - s_aChartBitmapBuffer);
  // A request for exactly what is left counts as exhausted too, so the mark stays above the
  // buffer's start.
  if (nBytes >= left) {
    ERROR_error("./Working/SOURCE/t_chart", __LINE__, "T_CHART_pvMalloc failed.");
    U_RESET_vReset(FALSE, FALSE);
  }
  U8* const position = s_pbMallocPosition - nBytes;
  // Whole slices below the new mark. After a reset a first request of 4 bytes already brings this
  // from 20 to 19; it becomes 18 only when more than 0x180000 bytes in total are taken.
  const S32 room = static_cast<S32>((position - s_aChartBitmapBuffer) / CHART_IMAGE_BYTES);
  s_pbMallocPosition = position;
  if (room < s_nChartImageCount) {
    s_nChartImageCount = room;
    MutexGuard lock(RES_CHART_IMAGES);
    T_CHART_vInvalidateChartImages();
  }
  return position;
}

void* T_CHART_vpAlloc() { return s_aChartBitmapBuffer; }

void T_CHART_vReturnUnusedChartImage(CHART_IMAGE* p) {
  MutexGuard lock(RES_CHART_IMAGES);
  // An empty recency list means the pool was reset after p was taken. p is then in the free list
  // already or beyond the usable count, and pushing it here would link it wrongly.
  if (s_pNewest == nullptr && s_pOldest == nullptr) return;
  if (p == s_pNewest) s_pNewest = p->pOlder;
  if (p == s_pOldest) s_pOldest = p->pNewer;
  if (p->pOlder != nullptr) p->pOlder->pNewer = p->pNewer;
  if (p->pNewer != nullptr) p->pNewer->pOlder = p->pOlder;
  p->pNewer = nullptr;
  p->s32CfsSequenceNo = 0;
  p->s32RenderingPercentage = 0;
  p->pOlder = s_pUnused;
  s_pUnused = p;
}

CHART_IMAGE* T_CHART_pGetUnusedChartImage() {
  MutexGuard lock(RES_CHART_IMAGES);
  CHART_IMAGE* p = s_pUnused;
  if (p != nullptr) {
    s_pUnused = p->pOlder;
  } else {
    p = s_pOldest;
    // No usable image at all (every slice given to the allocator): nothing
    // to render into until the next reload.
    if (p == nullptr) return nullptr;
    // Unlinking a sole image would leave s_pOldest null for the write through it below.
    if (p == s_pNewest) {
      // The only image: reused where it stands.
      p->nChartScale = CHART_IMAGE_SCALE_SETTING_UP;
      p->nChartRotation = CHART_IMAGE_ROTATION_SETTING_UP;
      p->s32CfsSequenceNo = 0;
      return p;
    }
    s_pOldest = p->pNewer;
    s_pOldest->pOlder = nullptr;
  }
  p->pOlder = s_pNewest;
  p->pNewer = nullptr;
  if (s_pNewest != nullptr) s_pNewest->pNewer = p;
  s_pNewest = p;
  if (s_pOldest == nullptr) s_pOldest = p;
  p->nChartScale = CHART_IMAGE_SCALE_SETTING_UP;
  p->nChartRotation = CHART_IMAGE_ROTATION_SETTING_UP;
  p->s32CfsSequenceNo = 0;
  return p;
}

void T_CHART_vInvalidateChartImages() {
  const S32 count = s_nChartImageCount;
  s_pNewest = nullptr;
  s_pOldest = nullptr;
  s_pUnused = nullptr;
  // Counting down while pushing at the head leaves image 0 first. Images from count upwards stay
  // in neither list, since their slices belong to the allocator.
  for (S32 i = count - 1; i >= 0; --i) {
    CHART_IMAGE& image = s_aChartImage[static_cast<std::size_t>(i)];
    image.pNewer = nullptr;
    image.pOlder = s_pUnused;
    s_pUnused = &image;
  }
}

void T_CHART_vReRenderAll() {
  s_stateMain.bInvalidateSavedBitmap = TRUE;
  s_stateLeft.bInvalidateSavedBitmap = TRUE;
  s_bInvalidateChartImages = TRUE;
}

BOOLEAN T_CHART_bRendering() { return s_bDetailedRenderingInProgress.load(); }

void T_CHART_vSetupChartImages() {
  MutexGuard lock(RES_CHART_IMAGES);
  T_CHART_vInvalidateChartImages();
  // All twenty get a bitmap whatever the usable count is, so images regained by a memory reset
  // need no further setup.
  for (U32 i = 0; i < CHART_IMAGE_COUNT; ++i) {
    s_aChartImage[i].pBitmap = bitmap_over(&s_aChartBitmap[i], s_aChartBitmapBuffer + i * CHART_IMAGE_BYTES);
    s_aChartImage[i].s32CfsSequenceNo = 0;
  }
  s_aChartImageMWLMain.pBitmap = bitmap_over(&s_ChartMWLBitmapMain, s_aChartMWLBitmapBufferMain);
  s_aChartImageMWLMain.s32CfsSequenceNo = 0;
  s_s_aChartImageMWLRight.pBitmap = bitmap_over(&s_ChartMWLBitmapRight, s_aChartMWLBitmapBufferRight);
  s_s_aChartImageMWLRight.s32CfsSequenceNo = 0;
}

// Leaves the lists alone: regained images become available only when
// T_CHART_vInvalidateChartImages rebuilds the free list with the new count.
void T_CHART_vResetChartMemory() {
  s_pbMallocPosition = s_aChartBitmapBuffer + CHART_BITMAP_BUFFER_BYTES;
  s_nChartImageCount = CHART_IMAGE_COUNT;
}

// The flags are set before the signal so that the woken task finds them.
void T_CHART_vSignalBitmapUpdate() {
  s_stateMain.bBitmapUpdateAvailable = TRUE;
  s_stateLeft.bBitmapUpdateAvailable = TRUE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

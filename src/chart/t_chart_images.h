// The chart image cache and the chart task's memory.
//
// Twenty 1024 x 768 RGB565 images, each with the description of the view it
// was rendered for, live in one 30 MiB buffer. The same buffer is the chart
// task's memory pool: T_CHART_pvMalloc hands out memory from its far end,
// and the number of usable images drops as that memory reaches the image
// slices (one whole slice at a time). The memory all comes back at a reload
// (T_CHART_vResetChartMemory).
//
// Each usable image is in exactly one of two lists: the recency list
// (doubly linked, s_pNewest ... s_pOldest) or the free list s_pUnused
// (singly linked through pOlder). Taking an image uses a free one, else
// recycles the least recently used; the view thread's choice of an image
// moves it to the newest end, so images that are shown survive.
//
// Lock: RES_CHART_IMAGES (recursive) guards both lists, the descriptive
// fields of the images and the pool reset. The chart task does not hold it
// while it draws into an image. The allocator takes no lock of its own: it
// runs in the task that loads the charts.
#pragma once

#include <array>
#include <atomic>

#include "chart/nav_view_info.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "vendorkit/ch2_chart.h"
#include "vendorkit/vendor_kit_geometry.h"

inline constexpr U32 CHART_IMAGE_COUNT = 20;
inline constexpr U32 CHART_IMAGE_WIDTH = 1024;
inline constexpr U32 CHART_IMAGE_HEIGHT = 768;
// One image slice: a 1024 x 768 RGB565 picture.
inline constexpr U32 CHART_IMAGE_BYTES = 0x180000;
inline constexpr U32 CHART_BITMAP_BUFFER_BYTES = CHART_IMAGE_COUNT * CHART_IMAGE_BYTES;
static_assert(CHART_IMAGE_BYTES == CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT * 2);
static_assert(CHART_BITMAP_BUFFER_BYTES == 30u * 1024u * 1024u);
// The scale of an image being set up: a step no view asks for.
inline constexpr S32 CHART_IMAGE_SCALE_SETTING_UP = 7;
// The scale of an image superseded before it was complete.
inline constexpr S32 CHART_IMAGE_SCALE_SUPERSEDED = -1;
// The rotation of an image being set up.
inline constexpr S32 CHART_IMAGE_ROTATION_SETTING_UP = -5;

// How complete a pane's saved picture is.
enum RENDERING_STATE : U32 {
  SBS_NONE = 0,
  SBS_FAST_IN_PROGRESS = 1,
  SBS_FAST_COMPLETE = 2,
  SBS_PARTIAL_PLUS_FAST_IN_PROGRESS = 3,
  SBS_PARTIAL_PLUS_FAST_COMPLETE = 4,
  SBS_COMPLETE = 5,
};

// One per chart pane. The flags are single bytes that any thread writes
// without a lock (a late or early read costs one redraw); the state belongs
// to the view thread.
typedef struct bitmap_state_tag {
  std::atomic<BOOLEAN> bInvalidateSavedBitmap{FALSE};  // throw the saved picture away
  RENDERING_STATE eSavedBitmapState = SBS_NONE;        // how complete the saved picture is
  std::atomic<BOOLEAN> bBitmapUpdateAvailable{FALSE};  // an image gained content
} CHART_BITMAP_STATE;

// One cached image.
typedef struct chart_image_tag {
  chart_image_tag* pOlder;     // next older in the recency list; next free in the free list
  chart_image_tag* pNewer;     // next newer in the recency list; null in the free list
  S32 nChartRotation;          // whole degrees 0 to 359; -5 while being set up
  S32 nChartScale;             // the step shown; 7 while being set up, -1 superseded
  BITMAP* pBitmap;             // the image's slice of the buffer
  S32 nPixelsPerMMM;           // pixels per Mercator metre, 20 fraction bits
  POINT ptCenterRel;           // pixel of the view's centre in the image
  GP_ROTCONTEXT RotContext;    // the rotation the image was drawn with
  MAPCONTEXT2 MapContext;      // the map context of the rendered view (all sources)
  S32 nSuitability;            // of the chart choice it was rendered with (larger is better)
  BOOLEAN bRenderComplete;     // the render finished
  BOOLEAN bChartView;          // rendered for a chart view
  char PathID[8];              // the card path or cache pair; "INVALID" matches nothing
  U8 MapWeaverTransparency;    // alpha of a blended lake-chart overlay layer
  U8 Chart_Type;               // the CHART_TYPE (pane) it was rendered for
  S32 s32CfsSequenceNo;        // fishing-data overlay last drawn in; 0 none
  double dTovrneScaleAdjustment;  // in-house engine: its pixel scale over the context's
  S32 s32RenderingPercentage;  // progress; 100 done
} CHART_IMAGE;

// ---- The pool (defined in t_chart_images.cpp) ----
// The image slices and the chart task's memory; image i owns the bytes from
// i x 0x180000.
extern U8 s_aChartBitmapBuffer[CHART_BITMAP_BUFFER_BYTES];
// The allocator's low-water mark: one past the buffer's end after a reset;
// only moves down.
extern U8* s_pbMallocPosition;
// How many images (the first n) are usable; 20 after a reset.
extern S32 s_nChartImageCount;
extern std::array<CHART_IMAGE, CHART_IMAGE_COUNT> s_aChartImage;
extern CHART_IMAGE* s_pNewest;  // guarded by RES_CHART_IMAGES
extern CHART_IMAGE* s_pOldest;
extern CHART_IMAGE* s_pUnused;
// The view thread's working copies for the live depth map over the main and
// the right pane, outside the pool.
extern CHART_IMAGE s_aChartImageMWLMain;
extern CHART_IMAGE s_s_aChartImageMWLRight;
extern U8 s_aChartMWLBitmapBufferMain[CHART_IMAGE_BYTES];
extern U8 s_aChartMWLBitmapBufferRight[CHART_IMAGE_BYTES];
// The two panes' states.
extern CHART_BITMAP_STATE s_stateMain;
extern CHART_BITMAP_STATE s_stateLeft;
// A request from any thread that the chart task reset the pool at its next
// wake-up.
extern std::atomic<BOOLEAN> s_bInvalidateChartImages;
// A detailed render is running (set and cleared by the background render).
extern std::atomic<BOOLEAN> s_bDetailedRenderingInProgress;
// The image being rendered and the view it is rendered for (the background
// render sets them, the layer-code callbacks read them).
extern CHART_IMAGE* s_pChartImage;
extern NAV_VIEW_INFO* s_pNVI;

// nBytes below the low-water mark, not cleared, not aligned (callers ask for
// multiples of 4). Never null: an exhausted pool ends the unit through the
// fatal path ("T_CHART_pvMalloc failed."). The image count drops to the whole
// slices left below the mark, and the pool is reset when it does.
void* T_CHART_pvMalloc(U32 nBytes);
// The start of the buffer, which the flash updater borrows whole.
void* T_CHART_vpAlloc();
// Gives an image taken for a render back to the free list.
void T_CHART_vReturnUnusedChartImage(CHART_IMAGE* p);
// Takes an image for a new render: a free one, else the oldest (an only
// image is reused in place); it becomes the newest, not yet matchable.
// Null while the allocator has left no whole slice: nothing is rendered
// until the memory comes back.
CHART_IMAGE* T_CHART_pGetUnusedChartImage();
// Frees every usable image at once, image 0 at the head of the free list.
// The caller holds RES_CHART_IMAGES.
void T_CHART_vInvalidateChartImages();
// Every pane is rendered again: both panes' saved pictures and the pool.
void T_CHART_vReRenderAll();
// TRUE while a detailed render is in progress.
BOOLEAN T_CHART_bRendering();

// The pool's start in the chart task: reset, the twenty bitmaps over their
// slices, the two live-map working images.
void T_CHART_vSetupChartImages();
// Gives all the allocator's memory back: the mark at the buffer's end and
// twenty usable images again (a chart reload, a restart of the vendor
// loading). The caller resets the pool.
void T_CHART_vResetChartMemory();
// New content in a chart image: both panes' update flags and SEMA_VIEW_UPDATE.
void T_CHART_vSignalBitmapUpdate();

// The 3-D chart task: the dataset directory of the cards, the dataset in
// use and its tile bounds, the texture cache, the refinements and their
// frames, and the bird's-eye pane that shows them.
#include "chart/t_chart_3d.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "chart/t_chart_3d_view.h"
#include "chart/t_chart_highway.h"
#include "chart/t_chart_readb.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "nav/t_nav_keys.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_file.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_view.h"
#include "vendorkit/dam_lib.h"
#include "vendorkit/gr_graphics.h"
#include "vendorkit/iit_image.h"

namespace c3d_task {

// Runs a loop that turns the boat or cursor position into a terrain picture. Each pass picks the
// dataset whose bounds hold the view centre and works out the visible tiles, then draws frame
// after frame, each adding at most one newly loaded tile to a least-recently-used texture cache.
// Finished frames are swapped and published under RES_CHART3D, where the pane's drawing code
// copies them. Mail is handled between frames on the same task; it ends a refinement by clearing
// s_bRenderInProgress. When no dataset, scale or view fits, the loop idles and the pane shows the
// highway view.
constexpr const char* kSource = "./Working/SOURCE/t_chart_3d";
constexpr const char* kDatasetFolder = "VENDOR/CHARTS/";
constexpr S32 kMercatorHalfTurn = 20038300;
constexpr S32 kMercatorFullTurn = 40076600;
constexpr S32 kMercatorMaxY = 15433198;
constexpr S32 kScreenWidth = 800;
constexpr S32 kScreenHeight = 480;
constexpr S32 kInstrumentPaneHeight = 449;
// The bird's-eye scales the terrain is drawn at.
constexpr S32 kFirst3DScale = 16;
constexpr S32 kLast3DScale = 21;
// Colour-table entry of the custom colour and the palette indexes used here.
constexpr U32 kCustomColorEntry = 179;
// These indexes go to T_CHART_vSetDirarovaHighwayViewCustomColor, and the colour is then read from
// kCustomColorEntry. The entry is shared, so it has to be set again before each use: background
// first, then text.
constexpr U32 kBackgroundIndex = 6;
constexpr U32 kTextIndex = 7;
// Texture memory: 32 nodes of 512 KiB per 16 MiB block.
constexpr U32 kTextureBytes = T_CHART_3D_MAP_SIDE * T_CHART_3D_MAP_SIDE * 2;
constexpr U32 kNodesPerBlock = 32;
constexpr U32 kTextureBlockBytes = kNodesPerBlock * kTextureBytes;
static_assert(kTextureBlockBytes == 16u << 20);
// Image toolkit memory.
constexpr U32 kIitLoadBytes = 0x300000;
constexpr U32 kIitLevels = 3;
// Dataset library memory.
constexpr U32 kDamLibBytes = 1u << 20;
constexpr U32 kBlockCacheBytes = 16u << 20;
constexpr U32 kDamLibParameter = 4096;

// ---- Module state ----
// The dataset directory and the dataset in use: the task's own.
std::array<CHART_3D_DIR_ENTRY, T_CHART_3D_MAX_DATASETS> s_Chart3dDirectory{};
U32 s_u32Num3dCharts = 0;
// Points into s_Chart3dDirectory, so it must be cleared before the directory is rebuilt. It is set
// after the dataset has been opened and its tile bounds loaded; a failed load leaves it null.
CHART_3D_DIR_ENTRY* s_pChart3DCurrentChart = nullptr;

// Tiles of the dataset in use: guarded by RES_DAMTILES.
std::array<U32, T_CHART_3D_MAX_DATASET_TILES> s_DatasetTiles{};
std::array<BOX_BOUNDS, T_CHART_3D_MAX_DATASET_TILES> s_DatasetTileBounds{};
int s_nDatasetTileCount = 0;

// The next position in the drawing order.
S32 s_IterTile = 0;

// The texture cache and its memory.
std::array<TEXTURE_CACHE_NODE, T_CHART_3D_CACHE_NODES> s_TextureCacheNodes{};
TEXTURE_CACHE_LIST s_TextureCache{};
alignas(64) U8 s_u8TextureCache0[kTextureBlockBytes];
alignas(64) U8 s_u8TextureCache1[kTextureBlockBytes];
alignas(64) U8 s_u8TextureCache2[kTextureBlockBytes];
alignas(64) U8 s_u8TextureCache3[kTextureBlockBytes];
// Node i takes its pixels from block i / 32, so these four blocks serve at most 4 * 32 = 128
// nodes. Raising T_CHART_3D_CACHE_NODES beyond that needs another block here.
constexpr std::array<U8*, 4> kTextureBlocks = {s_u8TextureCache0, s_u8TextureCache1, s_u8TextureCache2,
                                               s_u8TextureCache3};

// Work maps and the colour map.
alignas(64) std::array<u16, T_CHART_3D_MAP_SIDE * T_CHART_3D_MAP_SIDE> s_PhotoMap{};
alignas(64) std::array<U8, T_CHART_3D_MAP_SIDE * T_CHART_3D_MAP_SIDE> s_ShadeMap{};
alignas(64) std::array<U8, T_CHART_3D_MAP_SIDE * T_CHART_3D_MAP_SIDE> s_HeightMap{};
alignas(64) std::array<u16, 256 * 256> s_ColorMap{};

// The renderer and its two buffers; the published copies under RES_CHART3D.
tsDisplay s_Display{};
alignas(64) std::array<u16, kScreenWidth * kScreenHeight> s_FrontBuffer{};
alignas(64) std::array<u16, kScreenWidth * kScreenHeight> s_BackBuffer{};
std::array<tsTVertex, 4> s_TransformVertices{};
std::array<tsVertex, 4> s_ScreenVertices{};
NAV_VIEW_INFO s_ActiveNVI{};
tsDisplay s_ActiveDisplay{};
// TRUE while the last published frame still suits the pane. Mail that changes the cards, the
// source, the view or the split clears it, and the pane shows the loading picture until the next
// swap.
std::atomic<BOOLEAN> s_bActiveBufferValid{FALSE};

// Image toolkit memory.
alignas(64) U8 iitLoadBuffer[kIitLoadBytes];
alignas(64) U8 s_u8TileCache_0[64 * (256 * 256 * 2 + IIT_TILE_OVERHEAD)];
alignas(64) U8 s_u8TileCache_1[128 * (128 * 128 * 2 + IIT_TILE_OVERHEAD)];
alignas(64) U8 s_u8TileCache_2[256 * (64 * 64 * 2 + IIT_TILE_OVERHEAD)];
// The sizes pin the overhead at 300 bytes a tile: 64 * (131072 + 300) = 8407808. A change of
// IIT_TILE_OVERHEAD stops the build here, so the buffers cannot drift unnoticed.
static_assert(sizeof s_u8TileCache_0 == 8407808 && sizeof s_u8TileCache_1 == 4232704 &&
              sizeof s_u8TileCache_2 == 2173952);
// The three tables are read in parallel: entry i of the tile size, the tile count and the memory
// must describe the same cache. The first is 64 tiles of 256 by 256 pixels in s_u8TileCache_0.
constexpr std::array<U32, kIitLevels> tileSizes = {256, 128, 64};
constexpr std::array<U32, kIitLevels> tileNum = {64, 128, 256};
const std::array<void*, kIitLevels> tileCachePtr = {s_u8TileCache_0, s_u8TileCache_1, s_u8TileCache_2};

// Dataset library memory.
alignas(64) U8 s_u8DamLibBuffer[kDamLibBytes];
alignas(64) U8 s_u8BlockCache[kBlockCacheBytes];

// Flags. The render flags are the task's; the view thread reads
// s_b3DDataAvailable and s_bActiveBufferValid.
std::atomic<BOOLEAN> s_bShutdown{FALSE};
// The loop condition of refinement(). Mail handlers and a completed frame clear it; the loop looks
// at it after the frame and the mail, so a frame is never cut off half drawn by it.
std::atomic<BOOLEAN> s_bRenderInProgress{FALSE};
std::atomic<BOOLEAN> s_b3DDataAvailable{FALSE};
// TRUE while the cursor is moving. Frames then draw tiles already in the cache and load none,
// which keeps them quick; the cursor timer clears it.
std::atomic<BOOLEAN> s_bGuiActivity{FALSE};
std::atomic<bool> s_bStop{false};
TIMER_INFO* s_pNewRenderTimer = nullptr;
TIMER_INFO* s_pCursorTimer = nullptr;
// Tiles whose load failed, and frames drawn (both for the tests).
std::atomic<U32> s_u32TileLoadFailures{0};
std::atomic<U32> s_u32Frames{0};
std::atomic<U32> s_u32TexturesBuilt{0};

// ---- Small helpers ----
bool fetch_s32(const char (&id)[5], S32* value) {
  return H_DATABASE_bFetchS32(FOURCC(id), value, nullptr, nullptr) != FALSE;
}
bool fetch_float(const char (&id)[5], float* value) {
  return H_DATABASE_bFetchFloat(FOURCC(id), value, nullptr, nullptr) != FALSE;
}
// A Boolean item; false when it cannot be read.
bool fetch_flag(const char (&id)[5]) {
  BOOLEAN value = FALSE;
  return H_DATABASE_bFetchBoolean(FOURCC(id), &value, nullptr, nullptr) != FALSE && value != FALSE;
}
// Tells the rest of the system which picture the pane drew last: TRUE for a 3-D frame or the
// loading picture, FALSE for the highway view.
void write_ibp3(BOOLEAN bShown) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("IBP3"), bShown, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Corrects by one turn at most, which is enough for a position plus an offset of less than a turn.
// For example 20,038,400 becomes 20,038,400 - 40,076,600 = -20,038,200, while exactly +-20,038,300
// stays as it is. The 64-bit argument lets callers add two 32-bit values without overflow.
S32 wrap_x(S64 x) {
  if (x > kMercatorHalfTurn) x -= kMercatorFullTurn;
  if (x < -kMercatorHalfTurn) x += kMercatorFullTurn;
  return static_cast<S32>(x);
}

LAYER_ID current_view() {
  S32 view = UNKNOWN_VIEW;
  fetch_s32("CVEW", &view);
  return static_cast<LAYER_ID>(view);
}

// Ends the refinement in progress.
void end_refinement() { s_bRenderInProgress.store(FALSE); }

// The dataset in use closed, its tile bounds forgotten and the textures
// thrown away.
void close_dataset() {
  // The link file is opened after the dataset, so it is closed before it. The textures must go
  // too, because the cache is keyed by tile index and an index means something else in another
  // dataset. This also runs when nothing is open, as in the first setup.
  CloseTextureLinkFile();
  CloseDataset();
  T_CHART_3D_vClearDatasetTileExtents();
  T_CHART_3D_vInitTextureCache();
}

// Unlinks a node from the cache chain.
void unlink(TEXTURE_CACHE_NODE* n) {
  // The marker is not touched here. A caller that unlinks the marker node has to move the marker
  // first, while the node's pNextNode still leads to the rest of the chain.
  TEXTURE_CACHE_LIST& c = s_TextureCache;
  if (n->pPrevNode != nullptr) n->pPrevNode->pNextNode = n->pNextNode;
  if (n->pNextNode != nullptr) n->pNextNode->pPrevNode = n->pPrevNode;
  if (c.pHeadNode == n) c.pHeadNode = n->pNextNode;
  if (c.pTailNode == n) c.pTailNode = n->pPrevNode;
  n->pNextNode = n->pPrevNode = nullptr;
}
// Puts a node at the head (most recently used).
void move_to_head(TEXTURE_CACHE_NODE* n) {
  TEXTURE_CACHE_LIST& c = s_TextureCache;
  if (c.pHeadNode == n) return;
  unlink(n);
  n->pNextNode = c.pHeadNode;
  if (c.pHeadNode != nullptr) c.pHeadNode->pPrevNode = n;
  c.pHeadNode = n;
  if (c.pTailNode == nullptr) c.pTailNode = n;
}
U32 node_index(const TEXTURE_CACHE_NODE* n) { return static_cast<U32>(n - s_TextureCacheNodes.data()); }

// Draws a cached tile: its corners through the renderer, its texture on the
// quad when some of it is in view.
void draw_tile(TEXTURE_CACHE_NODE& node) {
  tsDisplay* d = &s_Display;
  // The strides are in bytes: 12 for three 32-bit fixed-point values a corner, 8 for two texture
  // coordinates. They must follow the element types of tileFixedVertices and of the corner table.
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, node.tileFixedVertices.data());
  tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, T_CHART_3D_ps32TileCornerTexCoords());
  if (tsDisplay_ProcessVertices(d, 0, 4) == FALSE) return;
  d->CurTexturePtr = node.pData;
  // The corners are stored south-west, south-east, north-west, north-east. The order 0, 1, 3, 2
  // walks round the edge of the tile; 0, 1, 2, 3 would give a quad that crosses itself.
  std::array<i32, 4> indices = {0, 1, 3, 2};
  tsDisplay_DrawTextureQuad(d, 4, indices.data());
}

// The pane's width and height and its clip edges for a view, as step 2 of
// a new refinement sets them.
void pane_of_view(LAYER_ID eView, S32* pWidth, S32* pHeight, S32* pLeft, S32* pRight) {
  S32 percent = 50;
  // The two split views read their width share from their own database item. Any other view takes
  // the whole 800 by 480 screen, with clip edges 0 and 799.
  if (eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY || eView == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY) {
    fetch_s32(eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY ? "SZCB" : "SZI2", &percent);
    *pWidth = T_VIEW_s32SplitViewLeftWidth(kScreenWidth, percent);
    *pHeight = eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY ? kScreenHeight : kInstrumentPaneHeight;
    *pLeft = T_VIEW_s32SplitViewClipLeft(kScreenWidth, percent, SPLIT_LEFT_WINDOW);
    *pRight = T_VIEW_s32SplitViewClipRight(kScreenWidth, percent, SPLIT_LEFT_WINDOW);
    return;
  }
  *pWidth = kScreenWidth;
  *pHeight = kScreenHeight;
  *pLeft = 0;
  *pRight = kScreenWidth - 1;
}

// The boat, the cursor, the centre, the heading and the map offset of a
// view, as the highway view takes them; false when the boat's position or
// heading cannot be read.
bool take_centre(NAV_VIEW_INFO* pNVI) {
  S32 lat = 0;
  S32 lon = 0;
  float heading = 0.0F;
  if (!fetch_s32("ILAT", &lat) || !fetch_s32("ILON", &lon) || !fetch_float("IHDG", &heading)) return false;
  float compass = 0.0F;
  // The position and IHDG are required, but IHDC is optional and takes the place of IHDG whenever
  // it can be read.
  if (fetch_float("IHDC", &compass)) heading = compass;
  pNVI->ptBoatMM = POINT{lon, lat};
  pNVI->fBoatHeading = heading;
  POINT cursor{};
  float cursorHeading = 0.0F;
  // The cursor is used only if the view, the active flag and all three cursor items agree. If one
  // read fails, the partly filled cursor is dropped and the view falls back to the boat, so
  // position and heading always come from the same source.
  if (T_NAV_bIsMyBirdsEyeCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE && fetch_flag("ICAC") &&
      fetch_s32("ICLT", &cursor.y) && fetch_s32("ICLN", &cursor.x) && fetch_float("ICHD", &cursorHeading)) {
    pNVI->bCursorActive = TRUE;
    pNVI->ptCenterMM = cursor;
    pNVI->fHeading = cursorHeading;
  } else {
    pNVI->bCursorActive = FALSE;
    pNVI->ptCenterMM = pNVI->ptBoatMM;
    pNVI->fHeading = heading;
  }
  S32 dy = 0;
  S32 dx = 0;
  if (fetch_s32("SCOT", &dy) && fetch_s32("SCON", &dx)) {
    // East-west movement wraps round the globe, north-south movement stops at the limit: y =
    // 15,433,000 with an offset of 500 gives 15,433,198, not 15,433,500. The sums are made in 64
    // bits so that they cannot overflow first. The dataset is later chosen by this moved centre,
    // not by ptCenterMM.
    pNVI->ptOffsetCenterMM.x = wrap_x(S64{pNVI->ptCenterMM.x} + dx);
    pNVI->ptOffsetCenterMM.y =
        static_cast<S32>(std::clamp<S64>(S64{pNVI->ptCenterMM.y} + dy, -kMercatorMaxY, kMercatorMaxY));
  } else {
    pNVI->ptOffsetCenterMM = pNVI->ptCenterMM;
  }
  return true;
}

// Strictly inside: a centre on an edge is outside.
bool strictly_inside(const BOX_BOUNDS& b, const POINT& p) {
  return p.x > b.s32West && p.x < b.s32East && p.y > b.s32South && p.y < b.s32North;
}

// Handles every message waiting at the mailbox.
void handle_all_mail() {
  while (MSGHEADER* msg = L_MBOX_Receive(M_CHART3D)) {
    T_CHART_3D_vHandleMail(msg);
    // The message is given up right after it has been handled, so a handler must copy what it
    // wants to keep.
    H_MEMORY_vDumpMail(msg);
  }
}

// A signal of the semaphore that nobody waits for is taken: true when there
// was one.
bool take_pending(SEMA s) {
  if (L_SEMA_GetWaitingTaskID(s) != -5) return false;
  // With zero ticks this is a poll: it takes a signal that is already there and does not hold up
  // the frame loop.
  return L_SEMA_WaitTicks(s, 0) == 0;
}

// The idle pass: no 3-D picture; mail is handled as it comes, for at most
// a second.
void idle_pass() {
  // This sends the pane back to the highway view. The main loop then tests the conditions for a
  // 3-D picture again after the wait, even if no mail came.
  s_b3DDataAvailable.store(FALSE);
  if (L_SEMA_WaitTicks(SEMA_MBOX_CHART3D, T_CHART_3D_IDLE_TICKS) == 0) handle_all_mail();
  L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
}

// One refinement: frames until the render timer, an event or completion
// ends it.
void refinement(NAV_VIEW_INFO* pNVI) {
  BeginNewRefinement();
  // Set before the first frame, because a frame that completes the picture clears it again.
  // Setting it later would undo that.
  s_bRenderInProgress.store(TRUE);
  L_TIMER_Start(s_pNewRenderTimer, T_CHART_3D_RENDER_TICKS, 0, SEMA_TIMER_CHART3D_RENDER);
  // From here the pane stops drawing the highway view. Until the first frame is published it shows
  // the previous frame if that is still valid, otherwise the loading picture.
  s_b3DDataAvailable.store(TRUE);
  static const SEMA kWaitList[] = {SEMA_MBOX_CHART3D, SEMA_TIMER_CHART3D_CURSOR, SEMA_TIMER_CHART3D_RENDER, 0};
  do {
    T_CHART_3D_vRenderFrame(pNVI);
    const SEMA woke = L_SEMA_WaitMultiple(kWaitList);
    // A stop request arrives as a signal on the mailbox semaphore, so it is tested before the
    // wake-up is taken for mail. The break still passes the timer stop after the loop.
    if (s_bStop.load()) break;
    if (woke == SEMA_TIMER_CHART3D_RENDER) {
      // This ends the refinement even if tiles are missing, so that the next one starts from a
      // fresh boat position. The cache is kept, so the tiles loaded so far need no second load.
      end_refinement();
    } else if (woke == SEMA_TIMER_CHART3D_CURSOR) {
      // The cursor has come to rest. Clearing the activity flag lets the following frames load
      // missing tiles again; the refinement itself goes on.
      L_TIMER_Stop(s_pCursorTimer);
      L_SEMA_SetPending(SEMA_TIMER_CHART3D_CURSOR);
      s_bGuiActivity.store(FALSE);
    } else if (woke == SEMA_MBOX_CHART3D) {
      handle_all_mail();
    }
    // Mail may have arrived while another semaphore caused the wake-up. Handling it now lets a
    // changed view end the refinement before one more outdated frame is drawn.
    if (take_pending(SEMA_MBOX_CHART3D)) handle_all_mail();
  } while (s_bRenderInProgress.load() != FALSE);
  L_TIMER_Stop(s_pNewRenderTimer);
}

// The loading picture into a bitmap clipped to the pane.
void loading_picture(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec) {
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  T_CHART_vSetDirarovaHighwayViewCustomColor(kBackgroundIndex);
  const POINT corner{w.s32ClipLeft, w.s32ClipBottom};
  // Clip edges are inclusive, hence the + 1: edges 0 and 799 give 800 columns. Reversed edges give
  // a size of 0 instead of a huge unsigned number.
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[kCustomColorEntry], &corner,
                    static_cast<U32>(std::max(0, w.s32ClipRight - w.s32ClipLeft + 1)),
                    static_cast<U32>(std::max(0, w.s32ClipTop - w.s32ClipBottom + 1)));
  S32 scale = 0;
  // Without a scale the text cannot be placed, so the pane keeps the plain background.
  if (!fetch_s32("SNBS", &scale)) return;
  NAV_VIEW_INFO nvi{};
  nvi.nChartScale = scale;
  // Called for CenterOffset alone: the text is centred on the column where the highway view puts
  // its centre, which depends on the clip edges and the layer.
  T_CHART_vCalculateHighwayParameters(&nvi, w.s32ClipLeft, w.s32ClipRight, psWindowSpec->currentLayer);
  T_CHART_vSetDirarovaHighwayViewCustomColor(kTextIndex);
  const bool unicode = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const FONT_DEF* font = unicode ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  // The remainder keeps the index inside the phrase table whatever the language setting holds. A
  // language without this phrase falls back to English.
  const U32 language = nCurrentLanguage() % LANGUAGE_COUNT;
  const char* text = Loading_Charts[language];
  if (text == nullptr) text = Loading_Charts[LANGUAGE_ENGLISH];
  if (text == nullptr) return;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
  const S32 width = static_cast<S32>(G_STRING_u32GetWidth(font, bytes));
  const S32 height = static_cast<S32>(G_STRING_u32GetHeight(font));
  // Half the text width is taken off the centre column. With a clip from 0 to 479 and text 20
  // pixels high, y is (479 - 20 + 2) / 2 = 230.
  POINT at{nvi.CenterOffset.x - width / 2, (w.s32ClipTop - w.s32ClipBottom - height + 2) / 2};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[kCustomColorEntry], &at, font, bytes);
}

// The copy shares the pixels of pBitmap but has its own clip edges, so drawing through it changes
// the page while the page's own clipping stays as it was. Both sets of clip fields are narrowed,
// the current and the full-screen ones.
BITMAP clipped_copy(const BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  BITMAP copy = *pBitmap;
  copy.s32ClipLeft = copy.s32ClipLeft_full_screen = w.s32ClipLeft;
  copy.s32ClipRight = copy.s32ClipRight_full_screen = w.s32ClipRight;
  copy.s32ClipBottom = copy.s32ClipBottom_full_screen = w.s32ClipBottom;
  copy.s32ClipTop = copy.s32ClipTop_full_screen = w.s32ClipTop;
  return copy;
}

// The last frame into the pane at its left clip edge: the frame's rows as
// the renderer packs them (its width a row), into the page's rows.
void copy_frame(BITMAP* pBitmap, const WINDOW_LOCATION& w, S32 width) {
  // The caller must hold RES_CHART3D. Only the description of the display is a copy; the pixels
  // are the renderer's own front buffer, and the lock keeps it from being swapped and drawn over
  // during the copy.
  const tsDisplay& d = s_ActiveDisplay;
  if (d.FrontBuffer == nullptr || pBitmap->pBuffer == nullptr || w.s32ClipLeft < 0) return;
  const S32 pitch = static_cast<S32>(pBitmap->__u32PixelWidthOfBuffer);
  // Stops a row at the right edge of the page, where it would run on into the next row. A pane of
  // 500 columns at clip edge 400 on an 800-pixel page copies 400.
  const S32 columns = std::min(width, pitch - w.s32ClipLeft);
  const S32 rows = std::min({d.Height, kScreenHeight, static_cast<S32>(pBitmap->__u32PixelHeightOfBuffer)});
  if (columns <= 0) return;
  const auto* src = reinterpret_cast<const u16*>(d.FrontBuffer);
  auto* dst = reinterpret_cast<u16*>(pBitmap->pBuffer);
  for (S32 r = 0; r < rows; ++r) {
    std::memcpy(dst + static_cast<size_t>(r) * pitch + w.s32ClipLeft, src + static_cast<size_t>(r) * d.Width,
                static_cast<size_t>(columns) * sizeof(u16));
  }
}

}  // namespace c3d_task

using namespace c3d_task;

// ---- Image toolkit ----
void T_CHART_3D_vInitImageToolkit() {
  // The same lock surrounds the image reads in T_CHART_3D_vReadTexture, so the toolkit is not
  // started or shut down in the middle of a read.
  MutexGuard iit(RES_IIT);
  std::array<void*, kIitLevels> caches = tileCachePtr;
  const ERRORCODE e =
      iitInitToolkit(iitLoadBuffer, kIitLoadBytes, kIitLevels, tileSizes.data(), tileNum.data(), caches.data());
  if (e != VENDOR_OK) log_me("[%d]%s: image toolkit not started (0x%08X)", __LINE__, "T_CHART_3D_vInitImageToolkit",
                             static_cast<unsigned>(e));
}

void T_CHART_3D_vShutdownImageToolkit() {
  MutexGuard iit(RES_IIT);
  iitShutdown();
}

// ---- Colour map ----
void T_CHART_3D_vCreateColorMap() {
  // Builds a 16-bit colour for each pair of height and shade, at index height * 256 + shade. The
  // segment index k only moves forward as h rises, so s_ElevationMap must be sorted by u8Index and
  // have at least two entries; stopping two short of the end keeps entry k + 1 valid.
  size_t k = 0;
  for (S32 h = 0; h < 256; ++h) {
    while (k + 2 < s_ElevationMap.size() && h >= s_ElevationMap[k + 1].u8Index) ++k;
    const ELEVATION_MAP& lo = s_ElevationMap[k];
    const ELEVATION_MAP& hi = s_ElevationMap[k + 1];
    const S32 span = S32{hi.u8Index} - S32{lo.u8Index};
    S32 base[3];
    for (int c = 0; c < 3; ++c) {
      const S32 c0 = lo.u8tColor[c];
      const S32 c1 = hi.u8tColor[c];
      // Linear blend between the two neighbouring entries, with half a span added for rounding.
      // From colour 10 at index 0 to 20 at index 4, height 1 gives 10 + (10 + 2) / 4 = 13. Two
      // entries with the same index would divide by zero, so the lower one is used as it is.
      base[c] = span == 0 ? c0 : c0 + ((h - S32{lo.u8Index}) * (c1 - c0) + span / 2) / span;
    }
    for (S32 s = 0; s < 256; ++s) {
      // Shade scales the colour from black at 0 to nearly full at 255. The shifts keep the top 5
      // bits for red and blue and the top 6 for green: 255 + 255 * 255 = 65280 gives 31 and 63,
      // the largest values the fields of the 16-bit pixel can hold.
      const U32 r = static_cast<U32>(255 + s * base[0]) >> 11;
      const U32 g = static_cast<U32>(255 + s * base[1]) >> 10;
      const U32 b = static_cast<U32>(255 + s * base[2]) >> 11;
      s_ColorMap[static_cast<size_t>(h) * 256 + static_cast<size_t>(s)] = static_cast<u16>((r << 11) | (g << 5) | b);
    }
  }
}

// ---- Texture cache ----
void T_CHART_3D_vInitTextureCache() {
  // Chains the nodes in array order and gives each its fixed slice of texture memory: node 33 gets
  // block 1 at an offset of 512 KiB. The pixels are not cleared; tile index -1 marks a node as
  // empty.
  for (U32 i = 0; i < T_CHART_3D_CACHE_NODES; ++i) {
    TEXTURE_CACHE_NODE& n = s_TextureCacheNodes[i];
    n.pPrevNode = i == 0 ? nullptr : &s_TextureCacheNodes[i - 1];
    n.pNextNode = i + 1 == T_CHART_3D_CACHE_NODES ? nullptr : &s_TextureCacheNodes[i + 1];
    n.pData = reinterpret_cast<u16*>(kTextureBlocks[i / kNodesPerBlock] + (i % kNodesPerBlock) * kTextureBytes);
    n.s32TileIdx = -1;
    n.tileFixedVertices = {};
  }
  s_TextureCache.pHeadNode = &s_TextureCacheNodes.front();
  s_TextureCache.pTailNode = &s_TextureCacheNodes.back();
  s_TextureCache.pMarkerNode = s_TextureCache.pHeadNode;
}

// The marker splits the chain for one frame: nodes in front of it have been used in this frame,
// nodes from it to the tail have not. Putting it back at the head starts a new frame with no node
// used.
void T_CHART_3D_vResetTextureCache() { s_TextureCache.pMarkerNode = s_TextureCache.pHeadNode; }

// Looks only at nodes not yet used in this frame, so asking twice for the same tile within one
// frame misses the second time. A hit becomes the most recently used node; a miss returns
// T_CHART_3D_CACHE_NODES, which is no valid index.
U32 T_CHART_3D_u32CheckTextureCache(S32 s32TileIdx) {
  for (TEXTURE_CACHE_NODE* n = s_TextureCache.pMarkerNode; n != nullptr; n = n->pNextNode) {
    if (n->s32TileIdx != s32TileIdx) continue;
    // The marker must step on before the node moves. Once the node is at the head, its pNextNode
    // leads to the nodes already used.
    if (n == s_TextureCache.pMarkerNode) s_TextureCache.pMarkerNode = n->pNextNode;
    move_to_head(n);
    return n->pData != nullptr ? node_index(n) : T_CHART_3D_CACHE_NODES;
  }
  return T_CHART_3D_CACHE_NODES;
}

// Takes over the least recently used node. Its texture and corners still belong to the former
// tile, so the caller must fill in both before drawing. If the tail is also the marker, it was the
// last unused node of the frame, and a null marker makes further searches miss.
U32 T_CHART_3D_u32GetTextureCache(S32 s32TileIdx) {
  TEXTURE_CACHE_NODE* n = s_TextureCache.pTailNode;
  if (n == s_TextureCache.pMarkerNode) s_TextureCache.pMarkerNode = nullptr;
  move_to_head(n);
  n->s32TileIdx = s32TileIdx;
  return node_index(n);
}

// ---- Dataset tiles ----
void T_CHART_3D_vClearDatasetTileExtents() {
  MutexGuard tiles(RES_DAMTILES);
  s_nDatasetTileCount = 0;
}

void T_CHART_3D_vLoadDatasetTileExtents(CHART_3D_DIR_ENTRY* pEntry) {
  MutexGuard tiles(RES_DAMTILES);
  // The dataset must already be open and ptOrigin set by T_CHART_3D_bLoadDataset: the query uses
  // absolute Mercator bounds, but the tile extents come back relative to the origin.
  const BOX_BOUNDS& b = pEntry->sChartBounds;
  const DAM_RECT rect{static_cast<double>(b.s32West), static_cast<double>(b.s32South), static_cast<double>(b.s32East),
                      static_cast<double>(b.s32North)};
  const S32 found = GetTilesInRect(&rect, DAM_RECT_ABSOLUTE, s_DatasetTiles.data(), T_CHART_3D_MAX_DATASET_TILES);
  // A negative result counts as no tiles, and a result larger than the array is cut to its size,
  // so the loop stays within both arrays.
  s_nDatasetTileCount = std::clamp<S32>(found, 0, T_CHART_3D_MAX_DATASET_TILES);
  for (int i = 0; i < s_nDatasetTileCount; ++i) {
    DAM_RECT e{};
    GetTileExtents(s_DatasetTiles[static_cast<size_t>(i)], &e);
    BOX_BOUNDS& t = s_DatasetTileBounds[static_cast<size_t>(i)];
    // Adding the origin can pass the half turn: 20,000,000 + 50,000 becomes -20,026,600 after
    // wrapping. North and south are added without wrapping.
    t.s32West = wrap_x(static_cast<S64>(e.dWest) + pEntry->ptOrigin.x);
    t.s32East = wrap_x(static_cast<S64>(e.dEast) + pEntry->ptOrigin.x);
    t.s32South = static_cast<S32>(static_cast<S64>(e.dSouth) + pEntry->ptOrigin.y);
    t.s32North = static_cast<S32>(static_cast<S64>(e.dNorth) + pEntry->ptOrigin.y);
  }
}

void T_CHART_3D_vGetTilesInCurrentDataset(BOX_BOUNDS** ppBounds, int* pnCount) {
  MutexGuard tiles(RES_DAMTILES);
  if (pnCount != nullptr) *pnCount = s_nDatasetTileCount;
  // With no tiles the caller's pointer is left unchanged, so the count has to be checked before
  // the bounds are used.
  if (ppBounds != nullptr && s_nDatasetTileCount != 0) *ppBounds = s_DatasetTileBounds.data();
}

// ---- Dataset directory ----
void T_CHART_3D_vSetup3dCharts() {
  if (L_SEMA_WaitTicks(SEMA_CHART3D_SETUP, T_CHART_3D_SETUP_TICKS) != 0) {
    log_me("[%d]%s: the charts were not loaded within %u ms; the cards are read as they are", __LINE__,
           "T_CHART_3D_vSetup3dCharts", static_cast<unsigned>(T_CHART_3D_SETUP_TICKS));
  }
  // The count, the current entry and the open dataset are dropped before the file names are freed,
  // so nothing refers to an entry while it is being cleared.
  s_u32Num3dCharts = 0;
  s_pChart3DCurrentChart = nullptr;
  close_dataset();
  for (CHART_3D_DIR_ENTRY& e : s_Chart3dDirectory) {
    if (e.filename != nullptr) H_MEMORY_vFree(e.filename);
    e = CHART_3D_DIR_ENTRY{};
  }
  for (S32 slot = 0; slot < 2; ++slot) {
    if (!fetch_flag(slot == 0 ? "CSD0" : "CSD1")) continue;
    const std::string folder = t_chart::on_card(t_chart::device_folder("mmc", slot) + kDatasetFolder);
    TORVEX_DIR* dir = FS_OpenDir(folder.c_str());
    if (dir == nullptr) continue;
    // Both slots fill one directory with one count, slot 0 first. The limit is tested before the
    // next name is read, so the entry written below is always inside the array.
    while (s_u32Num3dCharts < T_CHART_3D_MAX_DATASETS) {
      TORVEX_DIRENT* ent = FS_ReadDir(dir);
      if (ent == nullptr) break;
      char name[256];
      FS_DirEnt2Name(ent, name);
      if (U_FILE_bCheckExtension(name, "DDS") == FALSE) continue;
      char* path = U_FILE_psComposeFileName(folder.c_str(), name);
      if (path == nullptr) continue;
      DAM_RECT r{};
      // Until this succeeds the path belongs to the loop, which has to free it. Afterwards it
      // belongs to the directory entry and is freed at the next setup.
      if (ReadDatasetExtents(path, &r) != VENDOR_OK) {
        H_MEMORY_vFree(path);
        continue;
      }
      CHART_3D_DIR_ENTRY& e = s_Chart3dDirectory[s_u32Num3dCharts++];
      e.sChartBounds = BOX_BOUNDS{static_cast<S32>(r.dSouth), static_cast<S32>(r.dWest), static_cast<S32>(r.dNorth),
                                  static_cast<S32>(r.dEast)};
      e.filename = path;
      e.nDevice = slot;
    }
    FS_CloseDir(dir);
  }
  log_me("[%d]%s: %u 3-D datasets", __LINE__, "T_CHART_3D_vSetup3dCharts", static_cast<unsigned>(s_u32Num3dCharts));
}

BOOLEAN T_CHART_3D_bLoadDataset(CHART_3D_DIR_ENTRY* pEntry) {
  bool ok = pEntry != nullptr && pEntry->filename != nullptr && OpenDataset(pEntry->filename) == VENDOR_OK;
  if (ok) {
    std::string link = pEntry->filename;
    // The link file lies beside the dataset under the same name: AREA.DDS leads to AREA.D2T.
    if (link.size() >= 3) link.replace(link.size() - 3, 3, "D2T");
    ok = OpenTextureLinkFile(t_chart::on_card(link).c_str()) == VENDOR_OK;
  }
  double x = 0;
  double y = 0;
  if (ok) ok = GetDatasetOrigin(&x, &y) == VENDOR_OK;
  if (ok) {
    pEntry->ptOrigin = POINT{static_cast<S32>(x), static_cast<S32>(y)};
    const std::string data = t_chart::on_card(std::string(GetDataPath()) + "3D/");
    // The closing slash is restored if on_card dropped it. T_CHART_3D_vReadTexture relies on this
    // path ending in "3D/".
    ok = SetDataPath(data.back() == '/' ? data.c_str() : (data + "/").c_str()) == VENDOR_OK;
  }
  if (ok) return TRUE;
  log_me("[%d]%s: dataset %s not opened", __LINE__, "T_CHART_3D_bLoadDataset",
         pEntry != nullptr && pEntry->filename != nullptr ? pEntry->filename : "(none)");
  // Reached from a failure at any step, so a dataset that was opened without its link file, origin
  // or data path does not stay open.
  close_dataset();
  return FALSE;
}

CHART_3D_DIR_ENTRY* T_CHART_3D_pGetCurrentChart(NAV_VIEW_INFO* pNVI) {
  const POINT centre = pNVI->ptOffsetCenterMM;
  // The dataset in use is kept as long as it holds the centre, even if another one overlaps it.
  // This avoids switching, with its reload and lost textures, along the overlap.
  if (s_pChart3DCurrentChart != nullptr && strictly_inside(s_pChart3DCurrentChart->sChartBounds, centre)) {
    return s_pChart3DCurrentChart;
  }
  CHART_3D_DIR_ENTRY* found = nullptr;
  for (U32 i = 0; i < s_u32Num3dCharts; ++i) {
    if (strictly_inside(s_Chart3dDirectory[i].sChartBounds, centre)) {
      // The first match in the directory wins, so slot 0 is preferred where the cards overlap.
      found = &s_Chart3dDirectory[i];
      break;
    }
  }
  if (found == nullptr) {
    close_dataset();
    s_pChart3DCurrentChart = nullptr;
    return nullptr;
  }
  if (found != s_pChart3DCurrentChart) {
    // Cleared before loading: if the load fails, no entry counts as current and the next pass
    // tries again.
    s_pChart3DCurrentChart = nullptr;
    // Tile indexes are the dataset's own: another dataset's textures go.
    T_CHART_3D_vInitTextureCache();
    if (T_CHART_3D_bLoadDataset(found) == FALSE) return nullptr;
    T_CHART_3D_vLoadDatasetTileExtents(found);
    s_pChart3DCurrentChart = found;
  }
  return s_pChart3DCurrentChart;
}

// ---- A refinement ----
BOOLEAN T_CHART_3D_bNewDirarovaRender(NAV_VIEW_INFO* pNVI) {
  // Each FALSE from this method sends the main loop to the idle pass and the pane to the highway
  // view. The tests that need no file access come first; opening a dataset comes after the centre
  // is known.
  if (s_u32Num3dCharts == 0 || !fetch_flag("SP3E") || T_NAV_bIsMyBirdsEyeView(UNKNOWN_VIEW) == FALSE) return FALSE;
  if (!take_centre(pNVI)) return FALSE;
  const CHART_3D_DIR_ENTRY* chart = T_CHART_3D_pGetCurrentChart(pNVI);
  if (chart == nullptr) return FALSE;
  S32 scale = 0;
  // Only steps 16 to 21 are drawn as terrain. This test follows the choice of dataset, so the
  // dataset stays open while the user passes through other scales.
  if (!fetch_s32("SNBS", &scale) || scale < kFirst3DScale || scale > kLast3DScale) return FALSE;
  pNVI->nChartScale = scale;
  pNVI->u32VerticalExaggeration = 1;
  const LAYER_ID view = current_view();
  S32 left = 0;
  S32 right = 0;
  pane_of_view(view, &pNVI->nWindowWidth, &pNVI->nWindowHeight, &left, &right);
  T_CHART_vCalculateHighwayParameters(pNVI, left, right, view);
  gr_ResetRotationContext(&pNVI->RotContext);
  gr_SetRotationAngle(&pNVI->RotContext, pNVI->fHeading);
  pNVI->ptDataOrigin = chart->ptOrigin;
  pNVI->bDirarovaRender = TRUE;
  pNVI->bOldEyes = FALSE;
  s_Display.UpdateOpenGlMatrix = TRUE;
  T_CHART_3D_vUpdate3DView(pNVI);
  T_CHART_3D_vUpdateDamView(pNVI);
  s_Display.UpdateOpenGlMatrix = FALSE;
  // A centre inside the dataset's bounds is not enough: with no visible tile there would be
  // nothing but background.
  return pNVI->nNumTiles > 0 ? TRUE : FALSE;
}

void T_CHART_3D_vReadTexture(S32 s32TileIdx, U32 u32Node) {
  // The tile must be loaded in the dataset library for the duration of this call;
  // T_CHART_3D_vRenderFrame loads it before and releases it after.
  TEXTURE_CACHE_NODE& node = s_TextureCacheNodes[u32Node];
  BOOLEAN photo = FALSE;
  BOOLEAN enlarge = FALSE;
  if (fetch_flag("SP3O")) {
    const U32 tile = static_cast<U32>(s32TileIdx);
    DAM_TEXTURE_LINK link{};
    if (GetTextureLink(tile, DAM_LINK_PRIMARY, &link) == VENDOR_OK ||
        GetTextureLink(tile, DAM_LINK_SECONDARY, &link) == VENDOR_OK) {
      // The name is ended by force before it is used as a string, so that the path below cannot
      // run past the field.
      link.cName[DAM_LINK_NAME - 1] = '\0';
      // The photo is read as a square of 16-bit pixels into s_PhotoMap, so a side above
      // T_CHART_3D_MAP_SIDE would not fit. An unusable link or a failed read leaves photo FALSE,
      // and the texture is built from shade and height alone.
      if (link.cName[0] != '\0' && link.u32Size != 0 && link.u32Size <= T_CHART_3D_MAP_SIDE) {
        std::string path = GetDataPath();
        // Removes the "3D/" that T_CHART_3D_bLoadDataset added, because the photos lie in a sister
        // folder: X/3D/ becomes X/TopDown/ plus the name and ".tpg".
        path.resize(path.size() >= 3 ? path.size() - 3 : 0);
        path += "TopDown/";
        path += link.cName;
        path += ".tpg";
        const U32 n = link.u32Size;
        IIT_IMAGE image{s_PhotoMap.data(), n, n, 2, static_cast<U32>(sizeof s_PhotoMap)};
        const IIT_RECT rect{0, 0, static_cast<S32>(n), static_cast<S32>(n)};
        MutexGuard iit(RES_IIT);
        photo = iitReadImage(t_chart::on_card(path).c_str(), &image, &rect, &rect) == VENDOR_OK ? TRUE : FALSE;
        // A 256-pixel photo covers the tile at half the side of the 512-pixel maps, so the blend
        // has to double it.
        enlarge = n == 256 ? TRUE : FALSE;
      }
    }
  }
  const U32 tile = static_cast<U32>(s32TileIdx);
  DAM_TEXTURE_INFO info{};
  if (GetTextureInfo(tile, DAM_TEXTURE_SHADE, &info) == VENDOR_OK) {
    ReadTexture(tile, DAM_TEXTURE_SHADE, s_ShadeMap.data(), static_cast<U32>(s_ShadeMap.size()));
  }
  if (GetTextureInfo(tile, DAM_TEXTURE_HEIGHT, &info) == VENDOR_OK) {
    ReadTexture(tile, DAM_TEXTURE_HEIGHT, s_HeightMap.data(), static_cast<U32>(s_HeightMap.size()));
  }
  T_CHART_3D_vFuseShadeHeight(node.pData, photo, enlarge);
  s_u32TexturesBuilt.fetch_add(1);
}

void T_CHART_3D_vFuseShadeHeight(u16* pTexture, BOOLEAN bPhoto, BOOLEAN bEnlarge) {
  if (bPhoto != FALSE) {
    tsDisplay_FusePhotoShadeHeight(pTexture, s_PhotoMap.data(), s_ShadeMap.data(), s_HeightMap.data(),
                                   s_ColorMap.data(), bEnlarge != FALSE ? 1 : 0);
  } else {
    tsDisplay_FuseShadeHeight(pTexture, s_ShadeMap.data(), s_HeightMap.data(), s_ColorMap.data());
  }
}

void T_CHART_3D_vRenderFrame(NAV_VIEW_INFO* pNVI) {
  T_CHART_vSetDirarovaHighwayViewCustomColor(kBackgroundIndex);
  tsDisplay_ClearColorx(&s_Display, gCOLOR_pcolColorTable[kCustomColorEntry], 0);
  s_IterTile = 0;
  T_CHART_3D_vResetTextureCache();
  const U32* order = T_CHART_3D_pu32TileOrder();
  // No more tiles than cache nodes are drawn. Together with the single load per frame, this means
  // the node taken for a new tile is never one already drawn in the same frame.
  const S32 count = std::min<S32>(pNVI->nNumTiles, static_cast<S32>(T_CHART_3D_CACHE_NODES));
  bool stopped = false;
  while (s_IterTile < count) {
    const S32 tile = static_cast<S32>(order[s_IterTile]);
    U32 node = T_CHART_3D_u32CheckTextureCache(tile);
    if (node < T_CHART_3D_CACHE_NODES) {
      draw_tile(s_TextureCacheNodes[node]);
      ++s_IterTile;
      continue;
    }
    // Assume the frame stays incomplete. This holds if the cursor is moving or the load fails; the
    // frame is still shown with the tiles drawn so far, and the refinement stays open.
    stopped = true;
    if (s_bGuiActivity.load() != FALSE) break;
    if (LoadTile(static_cast<U32>(tile)) != VENDOR_OK) {
      s_u32TileLoadFailures.fetch_add(1);
      break;
    }
    node = T_CHART_3D_u32GetTextureCache(tile);
    TEXTURE_CACHE_NODE& n = s_TextureCacheNodes[node];
    DAM_RECT x{};
    GetTileExtents(static_cast<U32>(tile), &x);
    // Corners are kept relative to the dataset origin with three fraction bits: 12.5 metres is
    // stored as 100.
    const S32 w = static_cast<S32>(x.dWest * 8);
    const S32 s = static_cast<S32>(x.dSouth * 8);
    const S32 e = static_cast<S32>(x.dEast * 8);
    const S32 nn = static_cast<S32>(x.dNorth * 8);
    n.tileFixedVertices = {{{w, s, 0}, {e, s, 0}, {w, nn, 0}, {e, nn, 0}}};
    T_CHART_3D_vReadTexture(tile, node);
    // The texture and the corners are now in the cache node, so the library's tile can go before
    // the drawing.
    ReleaseTile(static_cast<U32>(tile));
    draw_tile(n);
    ++s_IterTile;
    // One load ends the frame, so the picture builds up visibly. With five tiles and an empty
    // cache, the fifth frame draws four from the cache and loads the last; s_IterTile is then 5
    // and the frame counts as complete.
    stopped = s_IterTile < count;
    break;
  }
  // The overlay on the back buffer, as wide and high as the pane.
  BITMAP frame{};
  // The overlay is drawn into the back buffer over the terrain, so both appear together at the
  // swap.
  G_BUFFERS_pCreateBitmap(static_cast<U32>(pNVI->nWindowWidth), static_cast<U32>(pNVI->nWindowHeight), &frame,
                          reinterpret_cast<const U32*>(s_Display.BackBuffer));
  pNVI->pBitmap = &frame;
  T_CHART_vDrawDirarovaHighwayViewOverlay(pNVI, current_view());
  // The bitmap is a local variable. Its address must be gone before the view is copied into
  // s_ActiveNVI, or readers would get a pointer to a dead object.
  pNVI->pBitmap = nullptr;
  {
    // The swap, the valid flag and both copies change under one lock, so a reader gets a view and
    // a display that belong to the same frame. The view update is signalled after the release, so
    // the woken thread need not wait for it.
    MutexGuard active(RES_CHART3D);
    tsDisplay_SwapBuffers(&s_Display);
    s_bActiveBufferValid.store(TRUE);
    s_ActiveNVI = *pNVI;
    s_ActiveDisplay = s_Display;
  }
  s_u32Frames.fetch_add(1);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  if (!stopped) end_refinement();
}

// ---- Mail ----
void T_CHART_3D_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  const FOURCHARID id = pMsg->FourCharId;
  if (id == FOURCC("CSD0") || id == FOURCC("CSD1") || id == FOURCC("SCSL")) {
    end_refinement();
    // The frame shows the old cards or source, so it is withdrawn before the setup, which may wait
    // a while for the charts.
    s_bActiveBufferValid.store(FALSE);
    T_CHART_3D_vSetup3dCharts();
  } else if (id == FOURCC("SZI2") || id == FOURCC("SZCB") || id == FOURCC("CVEW")) {
    end_refinement();
    s_bActiveBufferValid.store(FALSE);
  } else if (id == FOURCC("ICHD") || id == FOURCC("ICLN") || id == FOURCC("ICLT") || id == FOURCC("SNBS")) {
    // Cursor and scale items matter here only when the bird's-eye view follows the cursor;
    // otherwise the running refinement goes on and the next one reads the new scale.
    if (T_NAV_bIsMyBirdsEyeCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) == FALSE) return;
    end_refinement();
    // Each movement starts the timer anew, so activity ends only when no change has come for
    // T_CHART_3D_CURSOR_TICKS.
    L_TIMER_Start(s_pCursorTimer, T_CHART_3D_CURSOR_TICKS, 0, SEMA_TIMER_CHART3D_CURSOR);
    if (s_bGuiActivity.load() == FALSE) {
      s_IterTile = 0;
      s_bGuiActivity.store(TRUE);
    }
  } else if (id == FOURCC("SP3O")) {
    end_refinement();
    // The photo setting is baked into the cached textures, so they all have to be rebuilt. The
    // last frame stays valid and is shown until the new one replaces it.
    T_CHART_3D_vInitTextureCache();
  } else if (id == FOURCC("SPVT")) {
    end_refinement();
  }
}

void T_CHART_3D_vShutdown() {
  ShutDownDamLib();
  T_CHART_3D_vShutdownImageToolkit();
  // The task does not exit. With this flag set the main loop takes the idle pass each time, still
  // handles mail and does not call into the closed libraries to render.
  s_bShutdown.store(TRUE);
  end_refinement();
}

void T_CHART_3D_vHandleMail(MSGHEADER* pMsg) {
  const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_NEW_DATA:
      T_CHART_3D_vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RUN_SYSTEM:
      T_CHART_3D_vSetup3dCharts();
      // The card items are registered after the first scan, not in T_CHART_3D_vInit with the
      // others, so their changes come as mail once the directory exists.
      H_DATABASE_bRegisterForDataWithConditions(FOURCC("CSD0"), M_CHART3D, TRUE, FALSE, FALSE);
      H_DATABASE_bRegisterForDataWithConditions(FOURCC("CSD1"), M_CHART3D, TRUE, FALSE, FALSE);
      break;
    case CMD_ID_SHUTDOWN:
      T_CHART_3D_vShutdown();
      break;
    default:
      break;
  }
}

// ---- Start and main loop ----
void T_CHART_3D_vInit() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_CHART_3D_vMain", static_cast<long>(syscall(SYS_gettid)));
  // A result other than FALSE means that the mailbox item was already there. Two tasks cannot
  // share it, so the system is reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TC3D"), static_cast<U32>(M_CHART3D), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSource, __LINE__, "Somebody else registered the Chart 3D Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  for (const FOURCHARID item : {FOURCC("SNBS"), FOURCC("ICLT"), FOURCC("ICLN"), FOURCC("ICHD"), FOURCC("CVEW"),
                                FOURCC("SZCB"), FOURCC("SZI2"), FOURCC("SP3O"), FOURCC("SPVT"), FOURCC("SCSL")}) {
    H_DATABASE_bRegisterForDataWithConditions(item, M_CHART3D, TRUE, FALSE, FALSE);
  }
  s_pNewRenderTimer = L_TIMER_Allocate();
  s_pCursorTimer = L_TIMER_Allocate();
  T_CHART_3D_vInitViewStack();
  const ERRORCODE dam =
      InitDamLib(s_u8DamLibBuffer, kDamLibBytes, kDamLibParameter, kDamLibParameter, s_u8BlockCache, kBlockCacheBytes);
  if (dam != VENDOR_OK) {
    log_me("[%d]%s: dataset library not started (0x%08X)", __LINE__, "T_CHART_3D_vInit", static_cast<unsigned>(dam));
  }
  T_CHART_3D_vInitTextureCache();
  tsDisplay_Init(&s_Display, kScreenWidth, kScreenHeight, s_FrontBuffer.data(), s_BackBuffer.data(), nullptr);
  g_CurDisplay = &s_Display;
  s_Display.RenderMode = 1;
  // Four vertices are enough because each draw call handles one tile of four corners.
  tsDisplay_SetVertexBuffers(&s_Display, s_TransformVertices.data(), s_ScreenVertices.data(), 4);
  tsDisplay_MatrixMode(&s_Display, TS_PROJECTION);
  tsDisplay_LoadIdentity(&s_Display);
  // The aspect ratio 1.6667 is 800 / 480. The matrix mode goes back to the model view afterwards,
  // so that later matrix calls do not change the projection.
  tsDisplay_Perspective(&s_Display, 35.0F, 1.6667F, 0.1F, 10000.0F);
  tsDisplay_MatrixMode(&s_Display, TS_MODELVIEW);
  tsDisplay_LoadIdentity(&s_Display);
  T_CHART_3D_vCreateColorMap();
}

void T_CHART_3D_vMain() {
  T_CHART_3D_vInit();
  while (!s_bStop.load()) {
    NAV_VIEW_INFO* top = T_CHART_3D_pTop3DView();
    // The shutdown flag is tested first, so the dataset library is not asked for anything once it
    // is closed.
    if (s_bShutdown.load() != FALSE || T_CHART_3D_bNewDirarovaRender(top) == FALSE) {
      idle_pass();
      continue;
    }
    refinement(top);
  }
}

// ---- The pane ----
void T_CHART_3D_vChartLoading(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  BITMAP pane = clipped_copy(pBitmap, psWindowSpec->drawWindow);
  loading_picture(&pane, psWindowSpec);
}

// Chooses between three pictures: the highway view without 3-D data, the loading picture while no
// frame fits, and otherwise the last frame. It does not render terrain itself, so the pane need
// not wait for tiles.
void T_CHART_3D_vDrawDirarova(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  if (s_b3DDataAvailable.load() == FALSE) {
    T_CHART_vDrawHighwayView(pBitmap, psWindowSpec);
    write_ibp3(FALSE);
    return;
  }
  if (s_bActiveBufferValid.load() == FALSE) {
    T_CHART_3D_vChartLoading(pBitmap, psWindowSpec);
  } else {
    const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
    const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
    MutexGuard active(RES_CHART3D);
    // After a change of the split the published frame may still have the old width. It is not
    // stretched or cut; the loading picture stands in until a frame of the right width arrives.
    if (s_ActiveNVI.nWindowWidth == width) {
      copy_frame(pBitmap, w, width);
    } else {
      T_CHART_3D_vChartLoading(pBitmap, psWindowSpec);
    }
  }
  write_ibp3(TRUE);
}

// Either pointer may be null. The display copy still points to the shared pixel buffers, so it
// describes the frame but does not preserve its pixels. The result says whether the copied frame
// is still valid.
BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, tsDisplay* pDisplay) {
  MutexGuard active(RES_CHART3D);
  if (pNVI != nullptr) *pNVI = s_ActiveNVI;
  if (pDisplay != nullptr) *pDisplay = s_ActiveDisplay;
  return s_bActiveBufferValid.load();
}

// ---- For tests ----
void T_CHART_3D_vRequestStop() {
  // The flag is stored before the signal, so the woken loop finds it set.
  s_bStop.store(true);
  L_SEMA_Signal(SEMA_MBOX_CHART3D);
}

// Brings the module state back to its start so that T_CHART_3D_vInit can run again in the same
// process. The task must not be running, since the directory and the cache are changed without a
// lock.
void T_CHART_3D_vResetForTests() {
  for (CHART_3D_DIR_ENTRY& e : s_Chart3dDirectory) {
    if (e.filename != nullptr) H_MEMORY_vFree(e.filename);
    e = CHART_3D_DIR_ENTRY{};
  }
  s_u32Num3dCharts = 0;
  s_pChart3DCurrentChart = nullptr;
  s_nDatasetTileCount = 0;
  s_IterTile = 0;
  T_CHART_3D_vInitTextureCache();
  s_ActiveNVI = NAV_VIEW_INFO{};
  s_ActiveDisplay = tsDisplay{};
  s_bActiveBufferValid.store(FALSE);
  s_bShutdown.store(FALSE);
  s_bRenderInProgress.store(FALSE);
  s_b3DDataAvailable.store(FALSE);
  s_bGuiActivity.store(FALSE);
  s_bStop.store(false);
  // Both timers are released and set to null, because the next T_CHART_3D_vInit allocates new ones
  // without looking at the old pointers.
  for (TIMER_INFO** timer : {&s_pNewRenderTimer, &s_pCursorTimer}) {
    if (*timer == nullptr) continue;
    L_TIMER_Stop(*timer);
    L_TIMER_Release(*timer);
    *timer = nullptr;
  }
  s_u32TileLoadFailures.store(0);
  s_u32Frames.store(0);
  s_u32TexturesBuilt.store(0);
  if (g_CurDisplay == &s_Display) g_CurDisplay = nullptr;
}

const u16* T_CHART_3D_pColorMap() { return s_ColorMap.data(); }
const TEXTURE_CACHE_LIST& T_CHART_3D_rTextureCache() { return s_TextureCache; }
const TEXTURE_CACHE_NODE* T_CHART_3D_pTextureNode(U32 u32Node) {
  return u32Node < T_CHART_3D_CACHE_NODES ? &s_TextureCacheNodes[u32Node] : nullptr;
}
U32 T_CHART_3D_u32NumDatasets() { return s_u32Num3dCharts; }
// The limit is the number of datasets found, not the capacity of the directory, so unused entries
// are not handed out.
const CHART_3D_DIR_ENTRY* T_CHART_3D_pDirEntry(U32 u32Index) {
  return u32Index < s_u32Num3dCharts ? &s_Chart3dDirectory[u32Index] : nullptr;
}
BOOLEAN T_CHART_3D_b3DDataAvailable() { return s_b3DDataAvailable.load(); }
BOOLEAN T_CHART_3D_bRenderInProgress() { return s_bRenderInProgress.load(); }
BOOLEAN T_CHART_3D_bGuiActivity() { return s_bGuiActivity.load(); }
tsDisplay* T_CHART_3D_pDisplay() { return &s_Display; }
U32 T_CHART_3D_u32Frames() { return s_u32Frames.load(); }
U32 T_CHART_3D_u32TileLoadFailures() { return s_u32TileLoadFailures.load(); }
U32 T_CHART_3D_u32TexturesBuilt() { return s_u32TexturesBuilt.load(); }

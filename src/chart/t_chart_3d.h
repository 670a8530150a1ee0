// The 3-D chart task: renders the kit's terrain datasets (height, hill shade
// and, for some tiles, a top-down photo) found on the chart cards as a
// perspective picture for the bird's-eye pane, one new tile a frame, and
// hands the finished frame to the pane's draw function. Without a 3-D
// picture the pane shows the highway view.
//
// The task thread renders; the view thread reads the finished frame under
// RES_CHART3D. RES_IIT guards every image-toolkit call, RES_DAMTILES the
// tile bounds of the open dataset (read by the highway view's tile borders).
#pragma once

#include <array>

#include "chart/chart_types.h"
#include "chart/nav_view_info.h"
#include "graphics/tsdisplay.h"
#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// A vertex of a tile corner: Mercator metres x 8 relative to the dataset's
// origin (x east, y north, z up).
struct DF_Point3d {
  S32 x;
  S32 y;
  S32 z;
};

// One 3-D dataset found on a card.
struct CHART_3D_DIR_ENTRY {
  BOX_BOUNDS sChartBounds;  // Mercator metres
  POINT ptOrigin;           // filled when the dataset is opened
  char* filename;           // message memory, owned by the entry
  S32 nDevice;              // card slot 0 or 1
};

inline constexpr U32 T_CHART_3D_MAX_DATASETS = 64;
inline constexpr S32 T_CHART_3D_MAX_DATASET_TILES = 16384;
inline constexpr U32 T_CHART_3D_CACHE_NODES = 128;
inline constexpr S32 T_CHART_3D_MAP_SIDE = 512;
// Ticks of a refinement before the next one starts, and of the cursor's rest
// before tiles load again.
inline constexpr TICKS T_CHART_3D_RENDER_TICKS = 1000;
inline constexpr TICKS T_CHART_3D_CURSOR_TICKS = 2000;
// The idle pass's wait on the mailbox.
inline constexpr TICKS T_CHART_3D_IDLE_TICKS = 1000;
// The longest wait of a dataset scan for the chart task's loading of the
// cards: a card change the chart task loads nothing for (or two changes and
// one loading) must not stop the task and its mailbox.
inline constexpr TICKS T_CHART_3D_SETUP_TICKS = 10000;

// One texture of the cache: a 512 x 512 RGB565 texture of a tile.
struct TEXTURE_CACHE_NODE {
  TEXTURE_CACHE_NODE* pNextNode;
  TEXTURE_CACHE_NODE* pPrevNode;
  u16* pData;
  S32 s32TileIdx;  // -1 when empty
  std::array<DF_Point3d, 4> tileFixedVertices;
};

// Least recently used last; the marker is the first node not yet used in
// the frame being drawn (null when every node has been used).
struct TEXTURE_CACHE_LIST {
  TEXTURE_CACHE_NODE* pHeadNode;
  TEXTURE_CACHE_NODE* pMarkerNode;
  TEXTURE_CACHE_NODE* pTailNode;
};

// An elevation colour: R, G, B and the height it belongs to.
struct ELEVATION_MAP {
  U8 u8tColor[3];
  U8 u8Index;
};
inline constexpr std::array<ELEVATION_MAP, 7> s_ElevationMap = {{
    {{17, 82, 97}, 0},
    {{46, 115, 135}, 42},
    {{76, 169, 196}, 84},
    {{78, 203, 236}, 127},
    {{255, 244, 89}, 129},
    {{255, 244, 89}, 255},
    {{255, 255, 255}, 255},
}};

// ---- The task and its pane ----
void T_CHART_3D_vMain();
// The kit's image toolkit, started once at platform set-up and shut down by
// the task's shutdown; both under RES_IIT.
void T_CHART_3D_vInitImageToolkit();
void T_CHART_3D_vShutdownImageToolkit();
// Draw function of the bird's-eye pane: the last 3-D frame, the loading
// picture, or the highway view when no 3-D picture is made.
void T_CHART_3D_vDrawDirarova(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The "Loading Charts" picture in the pane.
void T_CHART_3D_vChartLoading(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Under RES_DAMTILES: the tile count of the open dataset and, when not 0,
// its tile bounds (Mercator metres). The array stays the task's; the count
// is 0 when no dataset is open.
void T_CHART_3D_vGetTilesInCurrentDataset(BOX_BOUNDS** ppBounds, int* pnCount);
// Under RES_CHART3D: copies of the last frame's view and renderer state;
// TRUE when a finished frame exists (either pointer may be null).
BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, tsDisplay* pDisplay);

// ---- Inner steps ----
void T_CHART_3D_vInit();
void T_CHART_3D_vCreateColorMap();
// Handles one message (the caller releases it).
void T_CHART_3D_vHandleMail(MSGHEADER* pMsg);
void T_CHART_3D_vHandleNewData(const MESSAGE_NEW_DATA* pMsg);
void T_CHART_3D_vShutdown();
void T_CHART_3D_vSetup3dCharts();
BOOLEAN T_CHART_3D_bLoadDataset(CHART_3D_DIR_ENTRY* pEntry);
// Prepares a refinement on pNVI; FALSE when no 3-D frame can be made.
BOOLEAN T_CHART_3D_bNewDirarovaRender(NAV_VIEW_INFO* pNVI);
// The dataset covering the offset centre (opened as needed), or null.
CHART_3D_DIR_ENTRY* T_CHART_3D_pGetCurrentChart(NAV_VIEW_INFO* pNVI);
void T_CHART_3D_vLoadDatasetTileExtents(CHART_3D_DIR_ENTRY* pEntry);
void T_CHART_3D_vClearDatasetTileExtents();
void T_CHART_3D_vInitTextureCache();
void T_CHART_3D_vResetTextureCache();
// The cache node holding the tile, searched from the marker on, moved to
// the head; T_CHART_3D_CACHE_NODES when it is not cached.
U32 T_CHART_3D_u32CheckTextureCache(S32 s32TileIdx);
// The least recently used node, moved to the head and given the tile.
U32 T_CHART_3D_u32GetTextureCache(S32 s32TileIdx);
void T_CHART_3D_vRenderFrame(NAV_VIEW_INFO* pNVI);
// Builds the texture of a loaded tile into cache node u32Node.
void T_CHART_3D_vReadTexture(S32 s32TileIdx, U32 u32Node);
// Fuses the work maps (and the photo, when one was read; bEnlarge: a
// 256 x 256 photo, each pixel covering 2 x 2 texels) into a texture.
void T_CHART_3D_vFuseShadeHeight(u16* pTexture, BOOLEAN bPhoto, BOOLEAN bEnlarge);

// ---- For tests ----
// Ends the main loop after its current wait.
void T_CHART_3D_vRequestStop();
void T_CHART_3D_vResetForTests();
const u16* T_CHART_3D_pColorMap();  // 65536 entries, shade + 256 x height
const TEXTURE_CACHE_LIST& T_CHART_3D_rTextureCache();
const TEXTURE_CACHE_NODE* T_CHART_3D_pTextureNode(U32 u32Node);
U32 T_CHART_3D_u32NumDatasets();
const CHART_3D_DIR_ENTRY* T_CHART_3D_pDirEntry(U32 u32Index);
BOOLEAN T_CHART_3D_b3DDataAvailable();
BOOLEAN T_CHART_3D_bRenderInProgress();
BOOLEAN T_CHART_3D_bGuiActivity();
tsDisplay* T_CHART_3D_pDisplay();
// Frames drawn, textures built and tile loads that failed since the last
// reset.
U32 T_CHART_3D_u32Frames();
U32 T_CHART_3D_u32TexturesBuilt();
U32 T_CHART_3D_u32TileLoadFailures();

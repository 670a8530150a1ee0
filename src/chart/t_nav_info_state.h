// The records and statics of the chart-object information window, shared by
// its units (the window, its drawing, the graphs and the vendor content).
// Defined in t_nav_info.cpp.
//
// Every field below is guarded by RES_NAV_INFO (12), a recursive mutex: hold
// it with NavInfoGuard. Lock order: RES_AIS_DATA and RES_NAV_DATA before
// RES_NAV_INFO; RES_NAV_INFO before RES_IIT.
//
// The names sit in namespace t_nav_info, as the chart task's shared statics
// sit in t_chart.
#pragma once

#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav.h"
#include "runtime/bitmap.h"
#include "runtime/language.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/types.h"
#include "ui/u_view.h"
#include "vendorkit/bp_ports.h"

// Lines of the line window.
inline constexpr U32 NAV_INFO_MAX_LINES = 286;
// Entries of the in-house window.
inline constexpr U32 NAV_INFO_MAX_TOVRINE_ENTRIES = 256;
// A line's text or label added in one piece is copied into a block of this
// size; the copy keeps at most NAV_INFO_LINE_TEXT_BYTES bytes (43 wide
// characters) and its terminator.
inline constexpr U32 NAV_INFO_LINE_BLOCK_BYTES = 90;
inline constexpr U32 NAV_INFO_LINE_TEXT_BYTES = 86;
// The graph bitmap.
inline constexpr U32 NAV_INFO_GRAPH_WIDTH = 460;
inline constexpr U32 NAV_INFO_GRAPH_HEIGHT = 180;
// The shared pixel memory of the graph and of the photo (at most 640 × 480
// RGB565), in 32-bit words: 768,000 bytes.
inline constexpr U32 NAV_INFO_SHARED_BUFFER_WORDS = 192000;
// The widest text in pixels without and with a graph.
inline constexpr U32 NAV_INFO_LINE_WIDTH = 384;
inline constexpr U32 NAV_INFO_LINE_WIDTH_GRAPH = 444;

// The line window.
struct NAV_INFO_LINE_WINDOW {
  BOOLEAN bActive;                                // the line window is open
  BOOLEAN bRetrievingData;                        // "Retrieving Data" is shown
  BOOLEAN bMallocedLine[NAV_INFO_MAX_LINES];      // line i owns its blocks
  const char* sLineLeft[NAV_INFO_MAX_LINES];      // label of line i, or null
  const char* sLine[NAV_INFO_MAX_LINES];          // text of line i, or null
  const ARRAY_OF_STRING_PTRS* psTitle;            // the title's text table
  U32 nIndent[NAV_INFO_MAX_LINES];                // wrap indent of line i
  U32 nCount;                                     // lines, at most 286
  U32 nTop;                                       // first line shown
  U32 nLang;                                      // language fixed at set-up
  NAV_FORMAT_ENUM ePosFormat;                     // position format fixed at set-up
  // A copy of the port-services table of the graph's station, valid while
  // bHasBluePagesTable: a chart reload replaces the chart's tables under an
  // open window, and the chart task walks the chart's own with its filters.
  BPTABLE BluePagesTable;
  BOOLEAN bHasBluePagesTable;
  SINT nSiteCode;                                 // that station's site code
  BOOLEAN bGraphPresent;                          // a tide or current graph is shown
  BITMAP* pGraphBitmap;                           // the 460 × 180 graph bitmap
  BOOLEAN bGraphIsTideStation;                    // TRUE tide graph, FALSE current graph
  S32 nGraphDate;                                 // UTC seconds whose local day the graph shows
  BOOLEAN bPhotoActive;                           // a photo window
  BOOLEAN bPhotoPresent;                          // the photo has been read
  char* pPhotoName;                               // the photo file's path (heap)
  BITMAP* pPhotoBitmap;                           // the photo bitmap
};

// The in-house window.
struct NAV_INFO_TOVRINE_WINDOW {
  BOOLEAN bActive;
  BOOLEAN bRetrievingData;
  const char* sData[NAV_INFO_MAX_TOVRINE_ENTRIES];       // text of a text entry (heap)
  const ARRAY_OF_STRING_PTRS* psTitle;                   // not used: the title is "Chart Info"
  BOOLEAN bPosition[NAV_INFO_MAX_TOVRINE_ENTRIES];       // entry i is a position entry
  POSITION pPosition[NAV_INFO_MAX_TOVRINE_ENTRIES];      // degrees of a position entry
  const ICON* pIcon[NAV_INFO_MAX_TOVRINE_ENTRIES];       // icon of a position entry
  U32 nCount;                                            // entries, at most 256
  U32 nTop;                                              // first row shown (rows, not entries)
  U32 nLines;                                            // rows counted by the last drawing
  U32 nLang;
  NAV_FORMAT_ENUM ePosFormat;
  BOOLEAN bGraphPresent;
  BITMAP* pGraphBitmap;
  BOOLEAN bGraphIsTideStation;
  S32 nGraphDate;
};

namespace t_nav_info {

extern NAV_INFO_LINE_WINDOW s_Info;
extern NAV_INFO_TOVRINE_WINDOW s_TovrineInfo;
// The widest text: 384, or 444 while a graph is shown; set by each drawing
// and used by the wrapping of lines added afterwards.
extern U32 s_u32MaxLineWidth;
// Rows per page of the in-house window: 8, or 5 while a graph is shown.
extern int s32MaxTovrineInfoLines;
// Placement of the panoramic photo, computed at set-up.
extern int s_PHOTO_POS_X;
extern int s_PHOTO_POS_Y;
extern int s_PHOTO_SIZE_X;
extern int s_PHOTO_SIZE_Y;
// Pixel memory of the graph bitmap and of the photo bitmap (both at its
// start; never in use together).
extern U32 s_aSharedBitmapBuffer[NAV_INFO_SHARED_BUFFER_WORDS];
// The window holds its key registration and layer.
extern BOOLEAN s_bKeysRegistered;

}  // namespace t_nav_info

// The view task's window record as a layer function receives it (the second
// parameter of DRAW_FUNCTION).
template <typename F>
struct NavInfoLayerArgs;
template <typename R, typename B, typename W>
struct NavInfoLayerArgs<R(B, W)> {
  using Window = W;
};
using NAV_INFO_LAYER_WINDOW = NavInfoLayerArgs<DRAW_FUNCTION>::Window;

// Holds RES_NAV_INFO for a scope (nested holds are fine: the mutex is
// recursive).
class NavInfoGuard : public MutexGuard {
 public:
  NavInfoGuard() : MutexGuard(RES_NAV_INFO) {}
};

// The line and in-house windows' faces: the 17-pixel and 14-pixel faces of
// the current language (the Unicode face in the wide-text languages).
const FONT_DEF* T_NAV_INFO_pFont17();
const FONT_DEF* T_NAV_INFO_pFont14();
// The texts are wide in the current language.
BOOLEAN T_NAV_INFO_bWideText();
// Text blocks, the photo path and every block handed over to the window are
// message memory (H_MEMORY_pvMalloc, H_MEMORY_vFree).
//
// A heap copy of a line text as one block of NAV_INFO_LINE_BLOCK_BYTES: up
// to 88 bytes of the source, then bytes 86 and 87 set to zero. Null for a
// null source or no memory.
char* T_NAV_INFO_pCopyLineText(const char* sText);
// The phrase of a text table in the window's language (English when the
// language has none).
const char* T_NAV_INFO_pcPhrase(const ARRAY_OF_STRING_PTRS& table, U32 nLang);

// The in-house window's entry appends, as its fill makes them: a position
// entry (degrees and icon), and a text entry (a heap copy of u32Length bytes
// and two zero bytes; a text of length 0 is skipped). Entries are appended
// only while the window is open and fewer than 256 exist; the rest are
// dropped. Take RES_NAV_INFO themselves.
void T_NAV_INFO_vAddTovrinePosition(const ICON* pIcon, double dLatitude, double dLongitude);
void T_NAV_INFO_vAddTovrineText(const char* pcText, U32 u32Length);

// The hidden state, for the switch to the pilot-book view: releases the
// window's keys and layer and ends retrieving, but leaves the line window
// open with its lines; an EXIT or INFO key offered later closes it.
void T_NAV_INFO_vHide();

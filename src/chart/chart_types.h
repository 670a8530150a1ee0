// The chart side's shared vocabulary: the panes a chart image is rendered
// for, the map-source choice, the card kinds of the slots, the chart sources,
// the overlay style of the aerial photos, the card kinds the scan sees, the
// scale-bar row and the result codes the chart code adds to the kit's.
//
// Defined once here and included by the chart task, its panes, the source
// switch, the card probes and the layer code.
#pragma once

#include "runtime/language.h"
#include "runtime/types.h"
#include "vendorkit/vendor_kit.h"

// Results of the chart code beside the kit's (VENDOR_OK is success; a value
// whose top four bits are 0 is an error).
inline constexpr ERRORCODE CHART_OK = VENDOR_OK;
// A render or fast map that was stopped before it was complete.
inline constexpr ERRORCODE CHART_STOPPED = 0x00008100u;
// No chart fits the view.
inline constexpr ERRORCODE CHART_NO_VIEW = 0x10008108u;

// The pane a chart image is rendered for.
enum CHART_TYPE : U32 {
  CHART_TYPE_MAIN = 0,
  CHART_TYPE_LEFT = 1,
  CHART_TYPE_POPUP = 2,  // the navigation manager's preview; matches main-pane images
};

// The map-source choice ("SCSL") and the kind of a chart file on a card.
enum CHART_SELECT_FILE_TYPE : U32 {
  CHART_SELECT_AUTO = 0,
  CHART_SELECT_INTERNAL = 1,     // the internal flash
  CHART_SELECT_CHART = 2,        // a card chart (VC2)
  CHART_SELECT_FISHINGCHIP = 3,  // a card fishing chip (VC3)
  CHART_SELECT_QV_VX = 4,
  CHART_SELECT_QV_LEGACY = 5,
  CHART_SELECT_VENDOR = 6,
  CHART_SELECT_TOVRINE_BASEMAP = 7,
};

// The kind of chart data in a card slot ("CSL0", "CSL1") and of each record
// of the chart layer list.
enum SC_MAP_CARD_TYPE : S32 {
  UNKNOWN = -1,  // no card kind; also an index outside the layer list
  VENDOR = 0,
  SATVIEW = 1,
  EDGEMARKS = 2,
  MAPPICKER = 3,
  SHOALCRAFT = 4,
  CATCHSIGNAL = 5,
  SHOALCRAFT_PLUS = 6,
  TOVRIEN_BASEMAP = 7,
  TOVRIEN_MAP = 8,
};

// The active chart source ("IPCS").
enum U_CHART_GENERIC_CHART_SOURCE_MODE : U32 {
  CSM_NORMAL = 0,          // the vendor kit
  CSM_SHOALCRAFT = 1,      // the lake-chart library
  CSM_CMAP = 2,            // no source behind it
  CSM_TEST = 3,            // as CSM_CMAP
  CSM_TOVRINEBASEMAP = 4,  // the in-house engine
  CSM_UNKNOWN = 5,         // as CSM_CMAP
};

// Where the aerial photos are laid ("SPCO").
enum DIRAROVA_OVERLAY_STYLE : U32 {
  DIRAROVA_OVERLAY_HIDDEN = 0,
  DIRAROVA_OVERLAY_LAND = 1,
  DIRAROVA_OVERLAY_LAND_AND_WATER = 2,
};

// What the chart scan found on the card of one slot.
struct CHART_DEVICE_TYPE {
  BOOLEAN bChart;
  BOOLEAN bFishingChip;
};

// One row of the scale bar for a scale step and the user's distance unit.
typedef struct tag_SCALE_BAR_LENGTHS {
  const char* sNumber;   // the bar's label, e.g. "0.25"
  const char* sNumber2;  // twice the label
  const char* sNumber3;  // three times the label
  const ARRAY_OF_STRING_PTRS* sUnits;  // the unit's phrase table
  U32 nMeters;           // the bar's length in true metres
} SCALE_BAR_LENGTHS;

// The chart scale steps a view asks for: 8 (finest) to 25 (coarsest).
inline constexpr S32 CHART_SCALE_FINEST = 8;
inline constexpr S32 CHART_SCALE_COARSEST = 25;
// Mercator metres: x wraps at +-20,038,300, a full turn is 40,076,600; y is
// held within +-15,433,198.
inline constexpr S32 MERCATOR_HALF_TURN = 20038300;
inline constexpr S32 MERCATOR_FULL_TURN = 40076600;
inline constexpr S32 MERCATOR_Y_LIMIT = 15433198;

// A rectangle of Mercator metres (a 3-D dataset's extent, one of its tiles).
struct BOX_BOUNDS {
  S32 s32South;
  S32 s32West;
  S32 s32North;
  S32 s32East;
};

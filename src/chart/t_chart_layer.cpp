// The chart's layer groups: constant tables, the custom switches and SLAY,
// the lazily built output lists, and the custom submenu.
#include "chart/t_chart_layer.h"

#include <algorithm>
#include <cstring>

#include "chart/chart_hooks.h"
#include "chart/t_chart_readb.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/model.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "vendorkit/pltr_draw.h"

namespace {

// ---- Group lists: the kit's group number, its layer codes, then 0 ----
constexpr U8 nv_g_ISOLATED_DANGERS[] = {1, 144, 145, 146, 96, 97, 98, 136, 137, 138, 124, 93, 92, 94, 45, 46, 0};
constexpr U8 nv_g_NAVIGABLE_CANALS[] = {2, 173, 174, 0};
constexpr U8 nv_g_BOUNDARIES[] = {3, 181, 182, 148, 149, 150, 0};
constexpr U8 nv_g_DRYING_LINES[] = {4, 37, 38, 0};
constexpr U8 nv_g_COASTLINE[] = {5, 60, 61, 62, 16, 58, 0};
constexpr U8 nv_g_BRIDGES_OVH[] = {6, 25, 26, 100, 101, 102, 32, 33, 34, 65, 66, 0};
constexpr U8 nv_g_NAVAIDS[] = {7, 88, 89, 90, 28, 68, 69, 70, 176, 42, 41, 178, 0};
// Codes may recur across groups: 148, 149 and 150 also stand in the boundary, recommended route
// and trail lists. A layer therefore disappears from the output only when no selected group names
// it.
constexpr U8 nv_g_ROUTING_SYSTEMS[] = {9, 148, 149, 150, 192, 0};
constexpr U8 nv_g_RECOM_ROUTES[] = {10, 148, 149, 150, 0};
constexpr U8 nv_g_CONSP_FEAT[] = {11, 20, 22, 132, 0};
constexpr U8 nv_g_ANCHORAGE_AREAS[] = {13, 12, 13, 14, 0};
constexpr U8 nv_g_ANCHPROHIB_AREA[] = {14, 12, 13, 14, 0};
constexpr U8 nv_g_RESTRICTED_AREA[] = {15, 116, 117, 118, 168, 169, 170, 157, 158, 0};
// A list may hold no layer codes at all. The group number 16 still goes into the group output, and
// the layer output stays as it was.
constexpr U8 nv_g_REGULATED_AREA[] = {16, 0};
constexpr U8 nv_g_MILITARY_PRACTICE[] = {17, 80, 82, 0};
constexpr U8 nv_g_INTERN_BOUNDARIES[] = {18, 9, 10, 0};
constexpr U8 nv_g_OTHER_ELEMENTS[] = {20, 188, 190, 25, 26, 104, 105, 106, 128, 130, 0};
constexpr U8 nv_g_ELEVATION_PEAK[] = {21, 112, 0};
constexpr U8 nv_g_SKI_TRAILS[] = {22, 148, 149, 150, 121, 196, 0};
constexpr U8 nv_g_SKI_LIFTS[] = {24, 25, 26, 0};
constexpr U8 nv_g_SKI_POI[] = {25, 0};
constexpr U8 nv_g_LIFTS[] = {31, 0};
constexpr U8 nv_g_OTHER_TRAILS[] = {23, 148, 149, 150, 121, 0};
constexpr U8 nv_g_HIKING_TRAILS[] = {30, 0};
constexpr U8 nv_g_OTHER_POI[] = {26, 48, 64, 152, 160, 184, 185, 186, 0};
constexpr U8 nv_g_ROADS[] = {27, 120, 121, 109, 0};
constexpr U8 nv_g_LAND_COVERAGE[] = {28, 181, 182, 80, 82, 84, 85, 86, 164, 165, 166, 124, 117, 0};
constexpr U8 nv_g_HYDROGRAPHY[] = {29, 173, 174, 172, 56, 58, 49, 50, 0};
constexpr U8 nv_g_OUTDOOR_POI[] = {32, 0};
// These layer codes belong to custom group 27. The kit's nature of seabed switch belongs to group
// 17, so the two are governed by different bits of SLAY.
constexpr U8 nv_g_NATURE_OF_SEABED[] = {19, 84, 85, 86, 0};

// ---- The lists of each custom group ----
constexpr LAYER_GROUP_LIST kJoi00[] = {nv_g_ISOLATED_DANGERS, nullptr};
constexpr LAYER_GROUP_LIST kJoi01[] = {nv_g_NAVIGABLE_CANALS, nullptr};
constexpr LAYER_GROUP_LIST kJoi02[] = {nv_g_BOUNDARIES, nullptr};
constexpr LAYER_GROUP_LIST kJoi03[] = {nv_g_DRYING_LINES, nullptr};
constexpr LAYER_GROUP_LIST kJoi04[] = {nv_g_COASTLINE, nullptr};
constexpr LAYER_GROUP_LIST kJoi05[] = {nv_g_BRIDGES_OVH, nullptr};
constexpr LAYER_GROUP_LIST kJoi06[] = {nv_g_NAVAIDS, nullptr};
// The index of a custom group is not the kit's group number: index 7 carries kit group 9 here, and
// index 13 carries kit group 16.
constexpr LAYER_GROUP_LIST kJoi07[] = {nv_g_ROUTING_SYSTEMS, nullptr};
constexpr LAYER_GROUP_LIST kJoi08[] = {nv_g_RECOM_ROUTES, nullptr};
constexpr LAYER_GROUP_LIST kJoi09[] = {nv_g_CONSP_FEAT, nullptr};
constexpr LAYER_GROUP_LIST kJoi10[] = {nv_g_ANCHORAGE_AREAS, nullptr};
constexpr LAYER_GROUP_LIST kJoi11[] = {nv_g_ANCHPROHIB_AREA, nullptr};
constexpr LAYER_GROUP_LIST kJoi12[] = {nv_g_RESTRICTED_AREA, nullptr};
constexpr LAYER_GROUP_LIST kJoi13[] = {nv_g_REGULATED_AREA, nullptr};
constexpr LAYER_GROUP_LIST kJoi14[] = {nv_g_MILITARY_PRACTICE, nullptr};
constexpr LAYER_GROUP_LIST kJoi15[] = {nv_g_INTERN_BOUNDARIES, nullptr};
constexpr LAYER_GROUP_LIST kJoiNone[] = {nullptr};  // creek beds, nature of seabed: kit switches only
constexpr LAYER_GROUP_LIST kJoi18[] = {nv_g_OTHER_ELEMENTS, nullptr};
constexpr LAYER_GROUP_LIST kJoi19[] = {nv_g_ELEVATION_PEAK, nullptr};
// One user switch covers four kit groups, so bit 20 of SLAY adds or drops 22, 24, 25 and 31
// together.
constexpr LAYER_GROUP_LIST kJoi20[] = {nv_g_SKI_TRAILS, nv_g_SKI_LIFTS, nv_g_SKI_POI, nv_g_LIFTS, nullptr};
constexpr LAYER_GROUP_LIST kJoi21[] = {nv_g_OTHER_TRAILS, nv_g_HIKING_TRAILS, nullptr};
constexpr LAYER_GROUP_LIST kJoi22[] = {nv_g_OTHER_POI, nullptr};
constexpr LAYER_GROUP_LIST kJoi23[] = {nv_g_ROADS, nullptr};
constexpr LAYER_GROUP_LIST kJoi24[] = {nv_g_LAND_COVERAGE, nullptr};
constexpr LAYER_GROUP_LIST kJoi25[] = {nv_g_HYDROGRAPHY, nullptr};
constexpr LAYER_GROUP_LIST kJoi26[] = {nv_g_OUTDOOR_POI, nullptr};
constexpr LAYER_GROUP_LIST kJoi27[] = {nv_g_NATURE_OF_SEABED, nullptr};

// Derives the switch id and the SLAY bit from the index so that the two cannot drift apart. Index
// 5 gives JL05 and mask 0x20; index 27 gives '0' + 2 and '0' + 7, thus JL27, and mask 0x08000000.
// The mask is a 32-bit word, so an index must stay below 32.
constexpr JOI_GROUP_INFO joi(U8 index, const LAYER_GROUP_LIST* lists, const ARRAY_OF_STRING_PTRS* title) {
  return JOI_GROUP_INFO{index, lists,
                        MAKE_FOURCHARID('J', 'L', static_cast<char>('0' + index / 10), static_cast<char>('0' + index % 10)),
                        1u << index, title};
}

// ---- The output lists and the builders' state ----
U8 s_u8VendorGroups[T_CHART_LAYER_GROUP_BYTES];
U8 s_u8VendorLayers[T_CHART_LAYER_LAYER_BYTES];
// Each count is also the next write position in its output, and clear_lists must zero both
// together with the bytes.
U32 s_u32GroupCount = 0;  // group numbers appended so far
U32 s_u32LayerCount = 0;  // layer codes appended so far
// These arrays point at the static outputs for good. A rebuild changes the bytes behind them,
// never the pointers.
const U8* const s_pu8GroupListList[] = {s_u8VendorGroups, nullptr};
const U8* const s_pu8LayerListList[] = {s_u8VendorLayers, nullptr};
// TRUE from the start, so the first T_CHART_LAYERS_vSetupLayers builds even when it is asked for
// the token that eLastPass already holds.
BOOLEAN s_bListUpdateRequired = TRUE;
LAYER_TOKENS eLastPass = GRP_NOT_INITIALIZED;
BOOLEAN bIsUp = FALSE;

// CHART_SELECT_FILE_TYPE values the custom test reads.
constexpr U32 kSelectAuto = 0;
constexpr U32 kSelectChart = 2;
constexpr U32 kSelectFishingChip = 3;
constexpr U32 kSelectVendor = 6;

// Pairs by position with kZeroOne: Off stores 0 and On stores 1, the values of the Boolean items
// JL00 to JL26 behind the selectors.
const MENU_TITLE kOffOn[] = {&Nav_Off, &Nav_On};
const U32 kZeroOne[] = {0, 1};

// SLAY, or the model default when it cannot be read or is not valid.
U32 current_layers() {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  // Both the result and the valid flag must hold. Without this test the preset 0 could pass for a
  // real setting with every group off. The default is only returned here, not written back to
  // SLAY.
  if (H_DATABASE_bFetchU32(FOURCC("SLAY"), &value, &valid, nullptr) == FALSE || valid == FALSE) {
    return T_CHART_LAYERS_u32GetDefaultLayers();
  }
  return value;
}

// The kit's presentation switch that group `index` carries, if any.
void apply_kit_switch(U32 index, BOOLEAN bOn) {
  // Only indexes 16 and 17 reach the kit; any other index does nothing, which lets callers pass
  // every group without a test of their own.
  if (index == T_CHART_LAYER_CREEK_BEDS) pl_CreekBedsOn(bOn != FALSE ? 1 : 0);
  if (index == T_CHART_LAYER_NATURE_OF_SEABED) pl_NatureOfSeabedOn(bOn != FALSE ? 1 : 0);
}

// Empties both outputs.
void clear_lists() {
  // The whole arrays are filled with their end markers, 0xFF for groups and 0 for layers, so the
  // appending code never has to write a terminator.
  std::fill(std::begin(s_u8VendorGroups), std::end(s_u8VendorGroups), 0xFF);
  std::fill(std::begin(s_u8VendorLayers), std::end(s_u8VendorLayers), 0);
  s_u32GroupCount = 0;
  s_u32LayerCount = 0;
}

}  // namespace

// ---- The constant tables ----
const std::array<JOI_GROUP_INFO, T_CHART_LAYER_GROUPS> s_sJoiLayerGroups = {
    joi(0, kJoi00, &Chart_Layer_00),    joi(1, kJoi01, &Chart_Layer_01),    joi(2, kJoi02, &Chart_Layer_02),
    joi(3, kJoi03, &Chart_Layer_03),    joi(4, kJoi04, &Chart_Layer_04),    joi(5, kJoi05, &Chart_Layer_05),
    joi(6, kJoi06, &Chart_Layer_06),    joi(7, kJoi07, &Chart_Layer_07),    joi(8, kJoi08, &Chart_Layer_08),
    joi(9, kJoi09, &Chart_Layer_09),    joi(10, kJoi10, &Chart_Layer_10),   joi(11, kJoi11, &Chart_Layer_11),
    joi(12, kJoi12, &Chart_Layer_12),   joi(13, kJoi13, &Chart_Layer_13),   joi(14, kJoi14, &Chart_Layer_14),
    joi(15, kJoi15, &Chart_Layer_15),   joi(16, kJoiNone, &Chart_Layer_16), joi(17, kJoiNone, &Chart_Layer_17),
    joi(18, kJoi18, &Chart_Layer_18),   joi(19, kJoi19, &Chart_Layer_19),   joi(20, kJoi20, &Chart_Layer_20),
    joi(21, kJoi21, &Chart_Layer_21),   joi(22, kJoi22, &Chart_Layer_22),   joi(23, kJoi23, &Chart_Layer_23),
    joi(24, kJoi24, &Chart_Layer_24),   joi(25, kJoi25, &Chart_Layer_25),   joi(26, kJoi26, &Chart_Layer_26),
    joi(27, kJoi27, nullptr),
};

// The four fixed selections grow from one to the next: declutter has 1 group, basic 4, navigation
// 12 and underwater 17. Each must end in nullptr, the only thing that stops
// T_CHART_LAYERS_vSetupFromVendorList.
const LAYER_GROUP_LIST s_pChartDeclutterGroups[] = {nv_g_COASTLINE, nullptr};
const LAYER_GROUP_LIST s_pChartBasicGroups[] = {nv_g_COASTLINE, nv_g_ISOLATED_DANGERS, nv_g_RESTRICTED_AREA,
                                                nv_g_OTHER_ELEMENTS, nullptr};
const LAYER_GROUP_LIST s_pChartNavigationGroups[] = {
    nv_g_ANCHORAGE_AREAS, nv_g_ANCHPROHIB_AREA, nv_g_MILITARY_PRACTICE, nv_g_NAVAIDS,
    nv_g_BRIDGES_OVH,     nv_g_BOUNDARIES,      nv_g_RECOM_ROUTES,      nv_g_ROUTING_SYSTEMS,
    nv_g_COASTLINE,       nv_g_ISOLATED_DANGERS, nv_g_RESTRICTED_AREA,  nv_g_OTHER_ELEMENTS,
    nullptr};
const LAYER_GROUP_LIST s_pChartUnderwaterGroups[] = {
    nv_g_HYDROGRAPHY,     nv_g_OTHER_POI,       nv_g_LAND_COVERAGE,     nv_g_DRYING_LINES,
    nv_g_NAVIGABLE_CANALS, nv_g_ANCHORAGE_AREAS, nv_g_ANCHPROHIB_AREA,  nv_g_MILITARY_PRACTICE,
    nv_g_NAVAIDS,         nv_g_BRIDGES_OVH,     nv_g_BOUNDARIES,        nv_g_RECOM_ROUTES,
    nv_g_ROUTING_SYSTEMS, nv_g_COASTLINE,       nv_g_ISOLATED_DANGERS,  nv_g_RESTRICTED_AREA,
    nv_g_OTHER_ELEMENTS,  nullptr};

// ---- Settings ----
U32 T_CHART_LAYERS_u32GetDefaultLayers() {
  return MODEL_bDomesticModel() != FALSE ? T_CHART_LAYERS_DOMESTIC_DEFAULT : T_CHART_LAYERS_INTERNATIONAL_DEFAULT;
}

void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce) {
  U32 layers = 0;
  BOOLEAN valid = FALSE;
  // The fetch comes first even when bForce is set. If SLAY is valid and nothing is forced, the
  // stored word is kept and only the switches are rewritten from it.
  if (H_DATABASE_bFetchU32(FOURCC("SLAY"), &layers, &valid, nullptr) == FALSE || valid == FALSE || bForce != FALSE) {
    layers = T_CHART_LAYERS_u32GetDefaultLayers();
    H_DATABASE_bUpdateValueU32(FOURCC("SLAY"), layers, P_NORMAL);
    s_bListUpdateRequired = TRUE;
  }
  // SLAY is the master here: the 28 Booleans are overwritten from its bits, whatever they held
  // before.
  for (const JOI_GROUP_INFO& group : s_sJoiLayerGroups) {
    const BOOLEAN on = (layers & group.u32FeatureMask) != 0 ? TRUE : FALSE;
    apply_kit_switch(group.u8JoiGroupNumber, on);
    H_DATABASE_bUpdateValueBoolean(group.fcidFeatureControl, on, P_NORMAL);
  }
}

void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mailBox) {
  for (const JOI_GROUP_INFO& group : s_sJoiLayerGroups) {
    H_DATABASE_bRegisterForDataWithConditions(group.fcidFeatureControl, mailBox, TRUE, FALSE, FALSE);
  }
}

// Carries one switch into SLAY and leaves the other bits alone. It writes SLAY but not the JL item
// itself, so handling a change does not raise another change of the same switch.
void T_CHART_LAYER_vProcessLayerChange(FOURCHARID fcid, BOOLEAN bNewState) {
  const auto group = std::find_if(s_sJoiLayerGroups.begin(), s_sJoiLayerGroups.end(),
                                  [fcid](const JOI_GROUP_INFO& g) { return g.fcidFeatureControl == fcid; });
  if (group == s_sJoiLayerGroups.end()) return;
  U32 layers = current_layers();
  if (bNewState != FALSE) {
    layers |= group->u32FeatureMask;
  } else {
    // For JL04 the mask is 0x10, so switching it off turns 0xFFFFFFFF into 0xFFFFFFEF.
    layers &= ~group->u32FeatureMask;
  }
  apply_kit_switch(group->u8JoiGroupNumber, bNewState);
  // The token stays GRP_CUSTOM when a switch changes, so without this flag the next set-up would
  // return early with the old lists.
  s_bListUpdateRequired = TRUE;
  H_DATABASE_bUpdateValueU32(FOURCC("SLAY"), layers, P_NORMAL);
}

// ---- The custom submenu ----
void T_CHART_LAYER_vRegisterCustomMenuItem() {
  // The submenu has to exist before its selectors, which name it as their parent. This function
  // does not look at bIsUp; T_CHART_LAYER_vSetupCustomChartLayerMenu guards against a second
  // registration.
  U_MENU_bRegisterMainSubMenu(&Custom_Chart_Layers, &Chart, MENU_CUSTOM_DETAIL_SETUP, nullptr, nullptr, nullptr, 0,
                              M_BASIC);
  const U32 layers = current_layers();
  // Stops before group 27, whose title is null. Entries 0 to 26 get the priorities 2 to 28, which
  // keeps them in index order.
  for (U32 i = 0; i < T_CHART_LAYER_MENU_ENTRIES; ++i) {
    const JOI_GROUP_INFO& group = s_sJoiLayerGroups[i];
    apply_kit_switch(i, (layers & group.u32FeatureMask) != 0 ? TRUE : FALSE);
    U_MENU_bRegisterSubMenuSelectorMenu(group.pTitle, &Custom_Chart_Layers, nullptr,
                                        static_cast<MENU_PRIORITY>(i + 2), group.fcidFeatureControl, 2, kOffOn,
                                        kZeroOne, M_BASIC);
  }
}

void T_CHART_LAYER_vUnRegisterCustomMenuItem() {
  // Takes the selectors out before their parent, the reverse of the registration, and over the
  // same 27 entries.
  for (U32 i = 0; i < T_CHART_LAYER_MENU_ENTRIES; ++i) {
    U_MENU_bUnregisterSubMenuItem(&Custom_Chart_Layers, s_sJoiLayerGroups[i].pTitle);
  }
  U_MENU_bUnregisterMainMenuItem(&Custom_Chart_Layers, &Chart);
}

void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAddMenu) {
  // Acts only on a change of state, so repeated calls with the same argument neither register
  // twice nor remove what is not there.
  if (bAddMenu != FALSE && bIsUp == FALSE) {
    T_CHART_LAYER_vRegisterCustomMenuItem();
    bIsUp = TRUE;
  } else if (bAddMenu == FALSE && bIsUp != FALSE) {
    T_CHART_LAYER_vUnRegisterCustomMenuItem();
    bIsUp = FALSE;
  }
}

BOOLEAN T_CHART_LAYER_bIsCustomNeeded() {
  U32 choice = kSelectAuto;
  H_DATABASE_bFetchU32(FOURCC("SCSL"), &choice, nullptr, nullptr);
  switch (choice) {
    case kSelectAuto: {
      // A vendor card or none in slot 0.
      S32 slot0 = -1;
      H_DATABASE_bFetchS32(FOURCC("CSL0"), &slot0, nullptr, nullptr);
      // The preset of -1 also counts as TRUE, so a slot value that was never filled in leaves the
      // custom selection available.
      return slot0 <= 0 ? TRUE : FALSE;
    }
    case kSelectChart:
    case kSelectFishingChip:
    case kSelectVendor:
      return T_CHART_READB_bIsChartCard(0);
    default:
      return TRUE;
  }
}

// ---- The output lists ----
void T_CHART_LAYERS_vAddToLists(LAYER_GROUP_LIST pu8List) {
  if (pu8List == nullptr) return;
  // The last byte of each output stays its terminator.
  if (s_u32GroupCount + 1 < T_CHART_LAYER_GROUP_BYTES) {
    s_u8VendorGroups[s_u32GroupCount++] = pu8List[0];
  } else {
    log_me("[%d]%s: group list full, group %u left out", __LINE__, "T_CHART_LAYERS_vAddToLists",
           static_cast<unsigned>(pu8List[0]));
    // Leaves before any layer code is copied, so no layers are listed for a group whose number is
    // missing. At most 31 numbers fit; all 28 custom switches together need 30.
    return;
  }
  for (const U8* code = pu8List + 1; *code != 0; ++code) {
    // At most 199 codes fit, and all custom groups together bring 131. If the space did run out,
    // the group number and the codes already copied would stay.
    if (s_u32LayerCount + 1 >= T_CHART_LAYER_LAYER_BYTES) {
      log_me("[%d]%s: layer list full, layers of group %u left out", __LINE__, "T_CHART_LAYERS_vAddToLists",
             static_cast<unsigned>(pu8List[0]));
      return;
    }
    s_u8VendorLayers[s_u32LayerCount++] = *code;
  }
}

void T_CHART_LAYERS_vSetupFromVendorList(const LAYER_GROUP_LIST* ppGroups) {
  for (; *ppGroups != nullptr; ++ppGroups) T_CHART_LAYERS_vAddToLists(*ppGroups);
}

void T_CHART_LAYERS_vSetupFromJOIList(U32 u32Layers) {
  for (const JOI_GROUP_INFO& group : s_sJoiLayerGroups) {
    const BOOLEAN on = (u32Layers & group.u32FeatureMask) != 0 ? TRUE : FALSE;
    // Runs for groups that are off too, since the kit's creek beds and nature of seabed must be
    // switched off as well as on. The fixed selections do not touch these two switches.
    apply_kit_switch(group.u8JoiGroupNumber, on);
    if (on != FALSE) T_CHART_LAYERS_vSetupFromVendorList(group.pu8JoiGroups);
  }
}

void T_CHART_LAYERS_vSetupLayers(LAYER_TOKENS eLayerToken) {
  // Reuse needs both the same token and no pending rebuild. Going from GRP_BASIC to GRP_WEATHER
  // rebuilds, although both end in the basic groups.
  if (eLayerToken == eLastPass && s_bListUpdateRequired == FALSE) return;
  eLastPass = eLayerToken;
  s_bListUpdateRequired = FALSE;
  clear_lists();
  switch (eLayerToken) {
    case GRP_NAVIGATION:
      T_CHART_LAYERS_vSetupFromVendorList(s_pChartNavigationGroups);
      break;
    case GRP_UNDERWATER:
      T_CHART_LAYERS_vSetupFromVendorList(s_pChartUnderwaterGroups);
      break;
    case GRP_CUSTOM:
      // SLAY is read only during a rebuild, so whoever changes it must also set
      // s_bListUpdateRequired.
      T_CHART_LAYERS_vSetupFromJOIList(current_layers());
      break;
    default:
      // GRP_BASIC, and GRP_WEATHER and GRP_NOT_INITIALIZED, which have no
      // selection of their own.
      T_CHART_LAYERS_vSetupFromVendorList(s_pChartBasicGroups);
      break;
  }
}

void T_CHART_LAYERS_vSetupChartDeclutterLayer() {
  clear_lists();
  T_CHART_LAYERS_vSetupFromVendorList(s_pChartDeclutterGroups);
  // The outputs now hold the coastline alone while eLastPass still names the earlier selection.
  // Without the pending rebuild, asking for that same token again would keep the declutter lists.
  s_bListUpdateRequired = TRUE;
}

const U8* const* T_CHART_LAYERS_pu8GetGroupListPointer() { return s_pu8GroupListList; }
const U8* const* T_CHART_LAYERS_pu8GetLayerListPointer() { return s_pu8LayerListList; }

// ---- Looks ----
LAYER_TOKENS T_CHART_LAYERS_eLastPass() { return eLastPass; }
BOOLEAN T_CHART_LAYERS_bListUpdateRequired() { return s_bListUpdateRequired; }
BOOLEAN T_CHART_LAYER_bCustomMenuUp() { return bIsUp; }

// Resets only the variables of this module. SLAY, the JL switches, the kit's switches and a
// registered submenu stay as they are.
void T_CHART_LAYERS_vResetForTests() {
  clear_lists();
  s_bListUpdateRequired = TRUE;
  eLastPass = GRP_NOT_INITIALIZED;
  bIsUp = FALSE;
}

// The chart's layer groups: which of the kit's layers a detailed render draws.
//
// The kit draws only the layers named in a group list and a layer list handed
// to it. This module owns those two lists and the constant tables they are
// built from: a fixed selection of layer groups for each detail setting, and
// for the custom setting 28 groups that the user switches one by one (the
// Boolean items JL00 … JL27, shown as On/Off selectors of the "Custom Chart
// Layers" submenu). The 28 switches persist together as the bit word SLAY.
// Two of the groups add no layers but switch the kit's creek beds and nature
// of seabed.
//
// Everything runs in the chart task's thread (start-up, mail handling, render
// set-up), except that the default restore and the custom-menu calls are also
// made by the profile code and the chart-detail menu; the tables are constant
// and the output lists are written only by the builders, so no lock is taken.
#pragma once

#include <array>

#include "runtime/l_mbox.h"
#include "runtime/language.h"
#include "runtime/types.h"

// A group list: the kit's group number, the layer codes of the group, then 0.
using LAYER_GROUP_LIST = const U8*;

// What a render asks the lists for.
enum LAYER_TOKENS : U32 {
  GRP_NOT_INITIALIZED = 1,
  GRP_WEATHER = 2,
  GRP_UNDERWATER = 3,
  GRP_NAVIGATION = 4,
  GRP_BASIC = 5,
  GRP_CUSTOM = 6,
};

// One custom layer group.
struct JOI_GROUP_INFO {
  U8 u8JoiGroupNumber;                  // its index, 0 to 27
  const LAYER_GROUP_LIST* pu8JoiGroups;  // null-terminated, possibly empty
  FOURCHARID fcidFeatureControl;        // its Boolean switch
  U32 u32FeatureMask;                   // its bit in SLAY: 1 << index
  const ARRAY_OF_STRING_PTRS* pTitle;   // its menu text; null: no menu line
};

inline constexpr U32 T_CHART_LAYER_GROUPS = 28;
inline constexpr U32 T_CHART_LAYER_MENU_ENTRIES = 27;  // the last group has no menu line
inline constexpr U32 T_CHART_LAYER_CREEK_BEDS = 16;
inline constexpr U32 T_CHART_LAYER_NATURE_OF_SEABED = 17;
inline constexpr U32 T_CHART_LAYER_GROUP_BYTES = 32;   // group output, 0xFF after the last
inline constexpr U32 T_CHART_LAYER_LAYER_BYTES = 200;  // layer output, 0 after the last

// The layer word's defaults: every group on at home; abroad creek beds and
// nature of seabed off.
inline constexpr U32 T_CHART_LAYERS_DOMESTIC_DEFAULT = 0xFFFFFFFFu;
inline constexpr U32 T_CHART_LAYERS_INTERNATIONAL_DEFAULT = 0xFFFCFFFFu;

// ---- The constant tables ----
extern const std::array<JOI_GROUP_INFO, T_CHART_LAYER_GROUPS> s_sJoiLayerGroups;
extern const LAYER_GROUP_LIST s_pChartDeclutterGroups[];
extern const LAYER_GROUP_LIST s_pChartBasicGroups[];
extern const LAYER_GROUP_LIST s_pChartNavigationGroups[];
extern const LAYER_GROUP_LIST s_pChartUnderwaterGroups[];

// ---- Settings ----
// SLAY's default for the current model.
U32 T_CHART_LAYERS_u32GetDefaultLayers();
// Start-up and default restore: SLAY to the default when it is absent,
// invalid or bForce; then every switch JL00 … JL27 from it, and the kit's
// creek beds and nature of seabed.
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce);
// Subscribes the mailbox to changes of the 28 switches.
void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mailBox);
// A switch changed: its bit of SLAY follows (an id of no group is ignored).
void T_CHART_LAYER_vProcessLayerChange(FOURCHARID fcid, BOOLEAN bNewState);

// ---- The custom submenu ----
// Adds (once while it is not up) or removes (once while it is up) the
// "Custom Chart Layers" submenu of the Chart tab.
void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAddMenu);
void T_CHART_LAYER_vRegisterCustomMenuItem();
void T_CHART_LAYER_vUnRegisterCustomMenuItem();
// TRUE when the custom selection applies to the chosen chart source.
BOOLEAN T_CHART_LAYER_bIsCustomNeeded();

// ---- The output lists ----
// Builds the lists for a selection; a repeated token reuses them unless a
// rebuild is pending.
void T_CHART_LAYERS_vSetupLayers(LAYER_TOKENS eLayerToken);
// Builds the lists of the declutter pass (coastline only) and leaves a
// rebuild pending for the next selection.
void T_CHART_LAYERS_vSetupChartDeclutterLayer();
// The two null-terminated arrays of one list each that the kit's layer
// switch takes.
const U8* const* T_CHART_LAYERS_pu8GetGroupListPointer();
const U8* const* T_CHART_LAYERS_pu8GetLayerListPointer();
// Inner steps of the builders.
void T_CHART_LAYERS_vSetupFromVendorList(const LAYER_GROUP_LIST* ppGroups);
void T_CHART_LAYERS_vSetupFromJOIList(U32 u32Layers);
void T_CHART_LAYERS_vAddToLists(LAYER_GROUP_LIST pu8List);

// ---- Looks (tests) ----
// The token of the last build and whether a rebuild is pending.
LAYER_TOKENS T_CHART_LAYERS_eLastPass();
BOOLEAN T_CHART_LAYERS_bListUpdateRequired();
// Whether the custom submenu is registered.
BOOLEAN T_CHART_LAYER_bCustomMenuUp();
// Back to the start state: nothing built, no rebuild pending, no submenu.
void T_CHART_LAYERS_vResetForTests();

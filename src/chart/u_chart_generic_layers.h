// The chart layer list: the catalogue of drawable layers from which the user
// picks the base and overlay layers the lake-chart source draws, read by the
// chart task, the chart selection task and the navigation menus.
//
// Each entry is one layer: a whole chart card (a lake-chart card, its aerial
// layer, an aerial card, a layer folder of an edge-mark card) or one layer of
// a downloadable lake-chart product (kind MAPPICKER: per lake a 2D map, depth
// shading, aerial, side-imaging mosaic ... in layer folders on one or both
// card slots). Entries are gathered in groupings (one lake, or one card),
// ascending priority inside a grouping. Every entry carries a three-character
// cache id (slot digit and two capital letters) that names the chart images
// made from it and the lake-chart library's current path.
//
// Two builders fill the list, both called by the navigation task when the
// cards change: U_CHART_GENERIC_vSetupMapPicker rebuilds it from the
// downloadable layers of one or two slots; U_CHART_GENERIC_vAddCard appends a
// whole card. Beside the list they keep the duplicate list (layers found on
// both slots) and the partial list (layers whose installation is not
// complete).
//
// Paths: every path held here is the host path of the unit's folder (the
// slot folders "/mnt/mmc0/", "/mnt/mmc1/" through the path mapping), stored
// whole; a layer folder whose path does not fit its field is passed over with
// a log line.
//
// Lock: none of its own. The builders run in the navigation task; the other
// tasks read the list between rebuilds.
#pragma once

#include "chart/chart_types.h"
#include "runtime/types.h"

// Room for a whole host path of a layer folder (with its closing "/").
inline constexpr U32 U_CHART_GENERIC_LAYER_PATH_BYTES = 256;
// Rows and cells of the default layer names.
inline constexpr U32 U_CHART_GENERIC_DEFAULT_NAME_ROWS = 191;
inline constexpr U32 U_CHART_GENERIC_DEFAULT_NAME_CELLS = 16;
inline constexpr U32 U_CHART_GENERIC_DEFAULT_NAME_BYTES = 24;
// Rows of the edge-mark layer priorities, and the priority of a folder that
// is not among them.
inline constexpr U32 U_CHART_GENERIC_EM_PRIORITY_ROWS = 24;
inline constexpr S32 U_CHART_GENERIC_EM_UNKNOWN_PRIORITY = 10000;
// Cache ids of one slot: the slot digit and two letters "AA" to "ZZ".
inline constexpr U32 U_CHART_GENERIC_CACHE_IDS_PER_SLOT = 26 * 26;
// The longest text of a metadata field.
inline constexpr U32 U_CHART_GENERIC_METADATA_TEXT_MAX = 127;

// One entry of the chart layer list.
typedef struct LayerItemTag {
  char cLakeName[64];     // lake name, or card name ("+" for the aerial layer of a SHOALCRAFT_PLUS card)
  char cCountyName[32];   // county of the lake; the layer type for whole cards
  char cStateName[32];    // state of the lake; the layer type for whole cards
  char cPath[U_CHART_GENERIC_LAYER_PATH_BYTES];  // layer folder with a closing "/"; data in "<cPath>scmaster"
  char cLakeDir[128];     // not written
  char cLayerDescriptor[128];  // display name of the layer
  char cLayerType[16];    // layer type key ("2D", "AER", "MW1", "SI" ...)
  char cGroupLakeId[20];  // id of the lake (downloadable layers); the card name for whole cards
  char cCacheID[4];       // slot digit and two capital letters
  char cLayerId[64];      // product layer id; the layer type for whole cards
  char cVersion[64];      // map version text ("1.5", "2.0" ...); the layer type for whole cards
  double dLat;            // latitude of the lake, degrees (downloadable layers)
  double dLon;            // longitude of the lake, degrees (downloadable layers)
  U32 u32Width;           // not written by the builders
  U32 u32Height;          // not written by the builders
  U32 u32Acres;           // lake area in acres (downloadable layers)
  U32 u32Grouping;        // grouping number, 0 upwards in list order
  U32 u32GroupID;         // group id (metadata; 0 for whole cards)
  U32 u32GroupDisplayType;  // 1 map layer, 2 aerial layer (whole cards); from the metadata otherwise
  S32 s32Priority;        // order inside the grouping, smaller first
  SC_MAP_CARD_TYPE eCardType;  // MAPPICKER for downloadable layers, else the card's kind
} LAYERITEM;

typedef struct {
  BOOLEAN bIsLoaded;
  U32 u32NumRecords;
  U32 u32NumGroups;
  LAYERITEM* pRecord;  // message memory, grown one entry at a time
} LAYERLIST;

// A layer found on both slots: slot 1's copy.
typedef struct {
  char cLayerId[64];
  char cPath[U_CHART_GENERIC_LAYER_PATH_BYTES];
  char cVersion[64];
} DUPLICATE_LAYERITEM;

typedef struct {
  U32 u32NumRecords;
  DUPLICATE_LAYERITEM* pRecord;
} DUPLICATE_LAYERLIST;

// A layer whose installation is not complete (its partial.txt is there).
typedef struct {
  char cLayerId[64];  // the first line of partial.txt, with its line end
  char cPath[U_CHART_GENERIC_LAYER_PATH_BYTES];  // the layer's scmaster folder with a closing "/"
} INCOMPLETE_LAYERITEM;

typedef struct {
  U32 u32NumRecords;
  INCOMPLETE_LAYERITEM* pRecord;
} INCOMPLETE_LAYERLIST;

// One line of the chart selection task's layer list; the texts are wide.
typedef struct InfoNodeTag {
  U32 u32Index;             // index into the chart layer list
  S32 s32GroupIndex;        // grouping
  char cLakeName[64];       // lake name
  char cLayerName[16];      // layer type
  char cLayerDescriptor[128];  // display name
} LAYERINFONODE;

// A row of the edge-mark layer priorities.
typedef struct {
  char cLayerType[16];
  U32 u32Priority;
} EMPriorityItem;

// The tables, for the tests and the selection task.
extern const char (&s_cDefaultLayerNames)[U_CHART_GENERIC_DEFAULT_NAME_ROWS][U_CHART_GENERIC_DEFAULT_NAME_CELLS]
                                         [U_CHART_GENERIC_DEFAULT_NAME_BYTES];
extern const EMPriorityItem EMPriorityList[U_CHART_GENERIC_EM_PRIORITY_ROWS];

// ---- Builders (the navigation task) ----
// Rebuilds the list from the downloadable layers of slot 0 and slot 1
// (u32Device0 / u32Device1 not 0: the slot holds a card). The flags are set
// FALSE first and come back TRUE when downloadable layers (bMP0, bMP1) or a
// fishing-data card (bCG0, bCG1) were found in the slot.
void U_CHART_GENERIC_vSetupMapPicker(U32 u32Device0, U32 u32Device1, BOOLEAN* bMP0, BOOLEAN* bMP1, BOOLEAN* bCG0,
                                     BOOLEAN* bCG1);
// Appends the whole card of kind eCard in slot u32DeviceNum as a new grouping.
void U_CHART_GENERIC_vAddCard(SC_MAP_CARD_TYPE eCard, U32 u32DeviceNum);

// ---- Searches ----
// The base and overlay entries for the boat position ("ILAT", "ILON"): base
// 0 and overlay -1 when there is no list or no valid position; the nearest
// lake's first downloadable entry, or, when its grouping holds an "AER"
// layer, that aerial entry as the base and the lake's entry as the overlay.
void U_CHART_GENERIC_vFindClosestLake(U32* u32BaseLayer, S32* s32OverlayLayer);
// Index of the first entry of that kind or grouping; 0 when there is none.
U32 U_CHART_GENERIC_u32FirstLayerOfType(SC_MAP_CARD_TYPE eType);
U32 U_CHART_GENERIC_u32FirstLayerOfGroup(U32 u32Grouping);
// Index of the first entry with that cache id; the entry count when none.
U32 U_CHART_GENERIC_u32IndexFromCacheID(char* pCacheID);
// Index of the first entry whose product layer id is the text; the entry
// count when none matches (0 for an empty list).
S32 U_CHART_GENERIC_s32GetIndexFromProductLayerID(char* pProductID);

// ---- Per entry (NULL, 0 or the stated value when the list is not loaded or
// the index is outside it) ----
// cLayerType.
char* U_CHART_GENERIC_pGetLayerID(U32 u32Index);
// cPath when "<cPath>scmaster" exists, else NULL.
char* U_CHART_GENERIC_pGetLayerPath(U32 u32Index);
// cCacheID when "<cPath>scmaster" exists, else NULL.
char* U_CHART_GENERIC_pGetChartCacheID(U32 u32Index);
// TRUE when the index is not negative, the list is loaded and the entry's
// scmaster folder exists (FALSE for an index outside the list).
BOOLEAN U_CHART_GENERIC_bChartValid(S32 s32Index);
// cLayerId and cVersion of a valid MAPPICKER entry; NULL for other kinds.
char* U_CHART_GENERIC_pGetProductLayerID(U32 u32Index);
char* U_CHART_GENERIC_pGetProductLayerVersion(U32 u32Index);
// u32Grouping (0 outside), u32GroupDisplayType (1 outside), eCardType
// (UNKNOWN outside).
U32 U_CHART_GENERIC_u32GetGroupingFromIndex(U32 u32Index);
U32 U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(U32 u32Index);
SC_MAP_CARD_TYPE U_CHART_GENERIC_eGetCardTypeFromIndex(U32 u32Index);

// ---- Per grouping ----
// u32NumGroups (0 when not loaded).
U32 U_CHART_GENERIC_u32GetMapPickerGroups();
// Number of entries of the grouping.
U32 U_CHART_GENERIC_u32NumberLayers(U32 u32Grouping);
// cGroupLakeId of its first entry; NULL when it has none.
char* U_CHART_GENERIC_pGetGroupLakeID(U32 u32Grouping);
// cLakeName of its last entry; NULL when it has none.
char* U_CHART_GENERIC_pGetMapPickerLakeName(U32 u32Grouping);
// One node per entry of the grouping, in list order, at most
// u32AllocatedLayers: index, grouping, the lake name, layer type and display
// name widened (limits 31, 7 and 63). FALSE when the list is not loaded.
BOOLEAN U_CHART_GENERIC_vGetMapPickerLayers(LAYERINFONODE* pLayerInfo, U32 u32Grouping, U32 u32AllocatedLayers);

// ---- Sizes and side lists ----
U32 U_CHART_GENERIC_u32NumOfRecords();  // 0 when not loaded
U32 U_CHART_GENERIC_u32NumOfDuplicateRecords();
U32 U_CHART_GENERIC_u32NumOfPartialRecords();
// cLayerId and cVersion of a duplicate; NULL for an index outside.
char* U_CHART_GENERIC_pGetDuplicateProductLayerID(U32 u32Index);
char* U_CHART_GENERIC_pGetDuplicateProductLayerVersion(U32 u32Index);
// cLayerId of a partial layer; NULL for an index outside.
char* U_CHART_GENERIC_pGetPartialProductLayerID(U32 u32Index);
// cPath of the first partial layer whose cLayerId begins with the id; NULL
// when none.
char* U_CHART_GENERIC_pGetPartialLayerPath(char* pProductLayerID);

// ---- Helpers of the builders and other modules ----
// Display name of a layer type key (letter case ignored, first match of
// s_cDefaultLayerNames); the key itself when no row matches.
char* U_CHART_GENERIC_pcFindLayerDescriptor(char* pLayerDir);
// The two-character map prefix of a setup.bin (its bytes 8 and 9), in
// storage that stays valid after the call (one per thread); NULL when the
// file cannot be opened or is shorter.
char* U_CHART_GENERIC_pGetPrefix(char* pFile);
// Gives entry u32Entry the next cache id of slot u32Device and advances the
// slot's letters (AA, AB ... AZ, BA ... ZZ). FALSE, the entry untouched, once
// the slot's ids are used up; the caller then drops the entry.
BOOLEAN U_CHART_GENERIC_vSetCacheID(U32 u32Entry, U32 u32Device);
// Entry i = entry i - 1 for i from u32End down to u32Start + 1; nothing when
// u32End <= u32Start. The list must hold index u32End.
void U_CHART_GENERIC_vShiftRecords(U32 u32Start, U32 u32End);
// Moves the entry u32LastEntry just added to its priority place inside its
// grouping (after the entries of equal priority).
void U_CHART_GENERIC_vReprioritizeLayerList(U32 u32LastEntry);
// Reads a metadata file (mdata.bin). bWrite TRUE: every used field into entry
// u32Entry (which must exist) and *bValidLake TRUE at the end; FALSE: only
// the version text into pMapVersion (64 bytes) and the group lake id into
// pGroupLakeID (20 bytes). FALSE when the file cannot be opened or is
// malformed.
BOOLEAN U_CHART_GENERIC_bReadMetaData(char* cFileName, U32 u32Entry, BOOLEAN* bValidLake, BOOLEAN bWrite,
                                      char* pGroupLakeID, char* pMapVersion);
// The lake's grouping and the place of a layer: the index of the listed
// layer of that type (recorded as a duplicate with cMapVersion), the index
// after the lake's last entry (a new layer of a known lake), or -1 (a new
// lake). cLayerType carries the two-byte line end of the info file.
S32 U_CHART_GENERIC_s32FindExistingLayerIndex(char* cNewLake, char* cLayerType, char* cGroupLakeId,
                                              char* cMapVersion, BOOLEAN* bNewLake, BOOLEAN* bNewLayer,
                                              S32* s32Grouping);

// ---- Pure readers of the card files (bytes in, result out) ----
// The fields of a metadata file. With bWrite TRUE they fill *pItem (lake,
// county, state, descriptor, type, version, layer id, group lake id, group
// id, display type, priority, acres, longitude, latitude) and *bValidLake
// becomes TRUE; with bWrite FALSE only pGroupLakeID (20 bytes) and
// pMapVersion (64 bytes) are written, and the read stops after tag 8.
BOOLEAN U_CHART_GENERIC_bParseMetaData(const U8* pu8Bytes, U32 u32Length, LAYERITEM* pItem, BOOLEAN* bValidLake,
                                       BOOLEAN bWrite, char* pGroupLakeID, char* pMapVersion);
// An info file (minfo.txt): lake, county and state of line 1 (64, 32 and 32
// bytes) and the layer type of line 3 with its line end (16 bytes). FALSE
// when line 1 does not give all three or there is no line 3.
BOOLEAN U_CHART_GENERIC_bParseLayerInfo(const U8* pu8Bytes, U32 u32Length, char* pcLake, char* pcCounty,
                                        char* pcState, char* pcLayerType);
// The first line of a partial.txt, with its line end, cut to 63 characters,
// into pcLayerId (64 bytes). FALSE when it is empty.
BOOLEAN U_CHART_GENERIC_bParsePartialLine(const U8* pu8Bytes, U32 u32Length, char* pcLayerId);

// ---- Tests ----
// The list, its side lists and the cache ids back at their start (nothing
// loaded, 0AA and 1AA).
void U_CHART_GENERIC_vResetLayerListForTests();

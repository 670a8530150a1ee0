// The model table: what each unit model of the family offers.
//
// One build serves one model (MODEL_DEFAULT), but the code is shared by the
// whole family and many decisions depend on the current model: the value of
// the database item "SMDL" (written at the factory), 594 when absent. Every
// predicate reads "SMDL" afresh, so a rewritten model takes effect at once.
#pragma once

#include "runtime/types.h"

// Model ids. Only the values the code relies on are named; the other models
// of the family are plain ids (1 to 672) in the table.
enum MODEL_TYPE : U32 {
  MODEL_EXTENSION = 255,
  MODEL_DEFAULT = 594,
  MODEL_DOMESTIC = 594,
  NUM_MODELS = 671,
  NEXT_MODEL = 673,
  MODEL_UNKNOWN = 673,
};

// One row of the model table.
struct MODEL_FEATURES {
  MODEL_TYPE eModel;
  U64 support_flags;  // the MODEL_FEATURE_… bits
  const char* sModelText;
};

// One row of the NMEA 2000 product-code table.
struct MODEL_PRODUCT_NUMBER {
  MODEL_TYPE eModel;
  S32 s32ProductNum;
};

// Feature bits of support_flags that the predicates read.
inline constexpr U64 MODEL_FEATURE_INTERNATIONAL_1 = 0x1;  // variant chosen by "SIMT"
inline constexpr U64 MODEL_FEATURE_INTERNATIONAL_2 = 0x2;
inline constexpr U64 MODEL_FEATURE_INTERNATIONAL_3 = 0x4;
inline constexpr U64 MODEL_FEATURE_INTERNATIONAL_4 = 0x8;
inline constexpr U64 MODEL_FEATURE_DISPLAY_160X240 = 0x100;
inline constexpr U64 MODEL_FEATURE_DISPLAY_240X240 = 0x200;
inline constexpr U64 MODEL_FEATURE_DISPLAY_240X320 = 0x400;
inline constexpr U64 MODEL_FEATURE_COLOR = 0x80000;
inline constexpr U64 MODEL_FEATURE_CARTOGRAPHY = 0x400000;
inline constexpr U64 MODEL_FEATURE_FISH_FINDER_SERIES = 0x1000000;
inline constexpr U64 MODEL_FEATURE_DOWN_IMAGING = 0x2000000;
inline constexpr U64 MODEL_FEATURE_ICE = 0x100000000ull;

inline constexpr int MODEL_TABLE_ROWS = 149;
inline constexpr int MODEL_PRODUCT_ROWS = 18;

// The constant tables (for tests and the self-test view).
extern const MODEL_FEATURES s_modelFeatures[MODEL_TABLE_ROWS];
extern const MODEL_PRODUCT_NUMBER s_productNum[MODEL_PRODUCT_ROWS];

// The current model: "SMDL", or MODEL_DEFAULT when it cannot be fetched.
MODEL_TYPE MODEL_eCurrentModel();
// Index of the first row of `model`, or -1.
S32 MODEL_s32FindModelIndex(MODEL_TYPE model);
// TRUE when `model` has a row whose flags share a bit with the mask.
BOOLEAN MODEL_bTestFeature(MODEL_TYPE model, U64 u64FeatureMask);

// Predicates about the current model.
BOOLEAN MODEL_bInternationalModel1();
BOOLEAN MODEL_bInternationalModel2();
BOOLEAN MODEL_bInternationalModel3();
BOOLEAN MODEL_bInternationalModel4();
BOOLEAN MODEL_bIceModel();
BOOLEAN MODEL_bFishFinderSeries();
BOOLEAN MODEL_bDomesticModel();
BOOLEAN MODEL_bDisplay160x240();
BOOLEAN MODEL_bDisplay240x240();
BOOLEAN MODEL_bDisplay240x320();
BOOLEAN MODEL_bIsDownImaging();
BOOLEAN MODEL_bIsColor();
BOOLEAN MODEL_bSupportsCartography();

// TRUE only for the model this software is built for; stores nothing.
BOOLEAN MODEL_bRegisterModel(MODEL_TYPE Model);
// The row's name, or five blanks for id 0 and for an id without a row.
const char* MODEL_pcFetchModelText(MODEL_TYPE Model);
// The id of the first row whose name equals the text exactly, or -1.
S32 MODEL_s32FindModel(const char* modelString);
// The current model's NMEA 2000 product code; -1 when "SMDL" cannot be
// fetched or the model has no code.
S32 MODEL_s32GetNMEA2000ProductCode();

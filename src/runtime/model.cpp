/*
 * Answers what the unit's model offers, from two constant tables: one gives an id its feature bits
 * and name, the other gives some ids an NMEA 2000 product code. The predicates about the current
 * model share one path: MODEL_eCurrentModel fetches the stored id, MODEL_s32FindModelIndex finds
 * its row, and MODEL_bTestFeature masks the row's flags. Nothing is cached, so each of them costs
 * at least one database fetch and a table scan. An id without a row is ordinary input: its flags
 * read as clear, its name as blanks and its index as -1.
 */
#include "runtime/model.h"

#include <cstring>

#include "runtime/h_database.h"

// The family. Rows are in the maker's order, not by id; ids are unique, names
// need not be (the first row with a name wins a look-up by name).
const MODEL_FEATURES s_modelFeatures[MODEL_TABLE_ROWS] = {
    {static_cast<MODEL_TYPE>(481), 0x480400ull, "DRUVE 5 CHIRP GPS G1"},
    {static_cast<MODEL_TYPE>(622), 0x2480001ull, "DRUVE 5 CHIRP DI GPS G2 INT"},
    {static_cast<MODEL_TYPE>(498), 0x2480012ull, "DRUVE 5 CHIRP SI GPS G2 INT2"},
    {static_cast<MODEL_TYPE>(542), 0x1080400ull, "DRUVE 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(575), 0x3080000ull, "DRUVE 5 CHIRP DI G2"},
    {static_cast<MODEL_TYPE>(558), 0x2680020ull, "DRUVE 5 CHIRP MSI GPS G3"},
    {static_cast<MODEL_TYPE>(541), 0x10480001ull, "DRUVE 5 CHIRP GPS G3 INT"},
    {static_cast<MODEL_TYPE>(663), 0x480002ull, "DRUVE 7 CHIRP GPS G2 INT2"},
    {static_cast<MODEL_TYPE>(628), 0x2480000ull, "DRUVE 7 CHIRP DI GPS G2"},
    {static_cast<MODEL_TYPE>(521), 0x2480010ull, "DRUVE 7 CHIRP SI GPS G2"},
    {static_cast<MODEL_TYPE>(652), 0x1080000ull, "DRUVE 7 CHIRP G2"},
    {static_cast<MODEL_TYPE>(573), 0x3080001ull, "DRUVE 7 CHIRP DI G2 INT"},
    {static_cast<MODEL_TYPE>(626), 0x2680022ull, "DRUVE 7 CHIRP MSI GPS G3 INT2"},
    {static_cast<MODEL_TYPE>(567), 0x10480000ull, "DRUVE 7 CHIRP GPS G3"},
    {static_cast<MODEL_TYPE>(546), 0x480000ull, "DRUVE 9 CHIRP GPS G2"},
    {static_cast<MODEL_TYPE>(551), 0x2480000ull, "DRUVE 9 CHIRP DI GPS G2"},
    {static_cast<MODEL_TYPE>(555), 0x2480011ull, "DRUVE 9 CHIRP SI GPS G2 INT"},
    {static_cast<MODEL_TYPE>(529), 0x1080002ull, "DRUVE 9 CHIRP G2 INT2"},
    {static_cast<MODEL_TYPE>(499), 0x3880004ull, "DRUVE 9 CHIRP DI G2 INT3"},
    {static_cast<MODEL_TYPE>(540), 0x2680020ull, "DRUVE 9 CHIRP MSI GPS G3"},
    {static_cast<MODEL_TYPE>(591), 0x10480000ull, "DRUVE 9 CHIRP GPS G3"},
    {static_cast<MODEL_TYPE>(496), 0x480001ull, "KESTREL 7 CHIRP GPS G2 INT"},
    {static_cast<MODEL_TYPE>(510), 0x2480002ull, "KESTREL 7 CHIRP DI GPS G2 INT2"},
    {static_cast<MODEL_TYPE>(503), 0x2480010ull, "KESTREL 7 CHIRP SI GPS G2"},
    {static_cast<MODEL_TYPE>(568), 0x1080000ull, "KESTREL 7 CHIRP G2"},
    {static_cast<MODEL_TYPE>(630), 0x3080000ull, "KESTREL 7 CHIRP DI G2"},
    {static_cast<MODEL_TYPE>(526), 0x2680021ull, "KESTREL 7 CHIRP MSI GPS G3 INT"},
    {static_cast<MODEL_TYPE>(492), 0x10480002ull, "KESTREL 7 CHIRP GPS G3 INT2"},
    {static_cast<MODEL_TYPE>(653), 0xC80004ull, "KESTREL 9 CHIRP GPS G2 INT3"},
    {static_cast<MODEL_TYPE>(623), 0x2480000ull, "KESTREL 9 CHIRP DI GPS G2"},
    {static_cast<MODEL_TYPE>(475), 0x2480010ull, "KESTREL 9 CHIRP SI GPS G2"},
    {static_cast<MODEL_TYPE>(472), 0x1080001ull, "KESTREL 9 CHIRP G2 INT"},
    {static_cast<MODEL_TYPE>(479), 0x3080002ull, "KESTREL 9 CHIRP DI G2 INT2"},
    {static_cast<MODEL_TYPE>(523), 0x2E80024ull, "KESTREL 9 CHIRP MSI GPS G3 INT3"},
    {static_cast<MODEL_TYPE>(655), 0x10480000ull, "KESTREL 9 CHIRP GPS G3"},
    {static_cast<MODEL_TYPE>(554), 0x480000ull, "KESTREL 10 CHIRP GPS G2"},
    {static_cast<MODEL_TYPE>(607), 0x2480001ull, "KESTREL 10 CHIRP DI GPS G2 INT"},
    {static_cast<MODEL_TYPE>(606), 0x2480012ull, "KESTREL 10 CHIRP SI GPS G2 INT2"},
    {static_cast<MODEL_TYPE>(593), 0x1880004ull, "KESTREL 10 CHIRP G2 INT3"},
    {static_cast<MODEL_TYPE>(543), 0x83080008ull, "KESTREL 10 CHIRP DI G2 INT4"},
    {static_cast<MODEL_TYPE>(634), 0x2680020ull, "DRUVE 7 CHIRP MSI GPS G3 INT2"},
    {static_cast<MODEL_TYPE>(533), 0x10480001ull, "KESTREL 10 CHIRP GPS G3 INT"},
    {static_cast<MODEL_TYPE>(514), 0x480002ull, "KESTREL 12 CHIRP GPS G2 INT2"},
    {static_cast<MODEL_TYPE>(605), 0x2C80004ull, "KESTREL 12 CHIRP DI GPS G2 INT3"},
    {static_cast<MODEL_TYPE>(550), 0x82480018ull, "KESTREL 12 CHIRP SI GPS G2 INT4"},
    {static_cast<MODEL_TYPE>(490), 0x1080000ull, "KESTREL 12 CHIRP G2"},
    {static_cast<MODEL_TYPE>(580), 0x3080001ull, "KESTREL 12 CHIRP DI G2 INT"},
    {static_cast<MODEL_TYPE>(571), 0x2680022ull, "KESTREL 12 CHIRP MSI GPS G3 INT2"},
    {static_cast<MODEL_TYPE>(478), 0x10C80004ull, "KESTREL 12 CHIRP GPS G3 INT3"},
    {static_cast<MODEL_TYPE>(592), 0x400100ull, "MARLO 4 CHIRP GPS G2"},
    {static_cast<MODEL_TYPE>(476), 0x2400100ull, "MARLO 4 CHIRP DI GPS G2"},
    {static_cast<MODEL_TYPE>(548), 0x2400111ull, "MARLO 4 CHIRP SI GPS G2 INT"},
    {static_cast<MODEL_TYPE>(586), 0x1000102ull, "MARLO 4 CHIRP G2 INT2"},
    {static_cast<MODEL_TYPE>(508), 0x3000100ull, "MARLO 4 CHIRP DI G2"},
    {static_cast<MODEL_TYPE>(534), 0x2600120ull, "MARLO 4 CHIRP MSI GPS G3"},
    {static_cast<MODEL_TYPE>(649), 0x10400100ull, "MARLO 4 CHIRP GPS G3"},
    {static_cast<MODEL_TYPE>(471), 0x480401ull, "MARLO 5 CHIRP GPS G2 INT"},
    {static_cast<MODEL_TYPE>(594), 0x10280031ull, "DRUVE 5 CHIRP GPS G2"},
    {static_cast<MODEL_TYPE>(660), 0x2480002ull, "MARLO 5 CHIRP DI GPS G2 INT2"},
    {static_cast<MODEL_TYPE>(561), 0x2480010ull, "MARLO 5 CHIRP SI GPS G2"},
    {static_cast<MODEL_TYPE>(569), 0x1080400ull, "MARLO 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(531), 0x3080000ull, "MARLO 5 CHIRP DI G2"},
    {static_cast<MODEL_TYPE>(587), 0x2680021ull, "MARLO 5 CHIRP MSI GPS G3 INT"},
    {static_cast<MODEL_TYPE>(608), 0x10480002ull, "MARLO 5 CHIRP GPS G3 INT2"},
    {static_cast<MODEL_TYPE>(647), 0x480000ull, "TARPON 7 CHIRP GPS G2"},
    {static_cast<MODEL_TYPE>(584), 0x2480000ull, "TARPON 7 CHIRP DI GPS G2"},
    {static_cast<MODEL_TYPE>(574), 0x2480010ull, "TARPON 7 CHIRP SI GPS G2"},
    {static_cast<MODEL_TYPE>(585), 0x1080001ull, "TARPON 7 CHIRP G2 INT"},
    {static_cast<MODEL_TYPE>(650), 0x3080002ull, "TARPON 7 CHIRP DI G2 INT2"},
    {static_cast<MODEL_TYPE>(604), 0x2680020ull, "TARPON 7 CHIRP MSI GPS G3"},
    {static_cast<MODEL_TYPE>(644), 0x10480000ull, "TARPON 7 CHIRP GPS G3"},
    {static_cast<MODEL_TYPE>(600), 0x480000ull, "TARPON 9 CHIRP GPS G2"},
    {static_cast<MODEL_TYPE>(570), 0x2480001ull, "TARPON 9 CHIRP DI GPS G2 INT"},
    {static_cast<MODEL_TYPE>(552), 0x2480012ull, "TARPON 9 CHIRP SI GPS G2 INT2"},
    {static_cast<MODEL_TYPE>(537), 0x1880004ull, "TARPON 9 CHIRP G2 INT3"},
    {static_cast<MODEL_TYPE>(588), 0x3080000ull, "TARPON 9 CHIRP DI G2"},
    {static_cast<MODEL_TYPE>(603), 0x2680020ull, "TARPON 9 CHIRP MSI GPS G3"},
    {static_cast<MODEL_TYPE>(556), 0x10480001ull, "TARPON 9 CHIRP GPS G3 INT"},
    {static_cast<MODEL_TYPE>(524), 0x480002ull, "TARPON 12 CHIRP GPS G2 INT2"},
    {static_cast<MODEL_TYPE>(645), 0x2C80004ull, "TARPON 12 CHIRP DI GPS G2 INT3"},
    {static_cast<MODEL_TYPE>(612), 0x82480018ull, "TARPON 12 CHIRP SI GPS G2 INT4"},
    {static_cast<MODEL_TYPE>(659), 0x1080000ull, "TARPON 12 CHIRP G2"},
    {static_cast<MODEL_TYPE>(559), 0x3080001ull, "TARPON 12 CHIRP DI G2 INT"},
    {static_cast<MODEL_TYPE>(602), 0x2680022ull, "TARPON 12 CHIRP MSI GPS G3 INT2"},
    {static_cast<MODEL_TYPE>(665), 0x10C80004ull, "TARPON 12 CHIRP GPS G3 INT3"},
    {static_cast<MODEL_TYPE>(651), 0x100480400ull, "ICE DRUVE 5 CHIRP GPS G2"},
    {static_cast<MODEL_TYPE>(544), 0x102480000ull, "ICE DRUVE 5 CHIRP DI GPS G2"},
    {static_cast<MODEL_TYPE>(518), 0x102480011ull, "ICE DRUVE 5 CHIRP SI GPS G2 INT"},
    {static_cast<MODEL_TYPE>(511), 0x101080402ull, "ICE DRUVE 5 CHIRP G2 INT2"},
    {static_cast<MODEL_TYPE>(576), 0x103080000ull, "ICE DRUVE 5 CHIRP DI G2"},
    {static_cast<MODEL_TYPE>(646), 0x102680020ull, "ICE DRUVE 5 CHIRP MSI GPS G3"},
    {static_cast<MODEL_TYPE>(581), 0x110480000ull, "ICE DRUVE 5 CHIRP GPS G3"},
    {static_cast<MODEL_TYPE>(535), 0x100480001ull, "ICE DRUVE 7 CHIRP GPS G2 INT"},
    {static_cast<MODEL_TYPE>(670), 0x102480002ull, "ICE DRUVE 7 CHIRP DI GPS G2 INT2"},
    {static_cast<MODEL_TYPE>(617), 0x102480010ull, "ICE DRUVE 7 CHIRP SI GPS G2"},
    {static_cast<MODEL_TYPE>(565), 0x101080000ull, "ICE DRUVE 7 CHIRP G2"},
    {static_cast<MODEL_TYPE>(515), 0x103080000ull, "ICE DRUVE 7 CHIRP DI G2"},
    {static_cast<MODEL_TYPE>(538), 0x102680021ull, "ICE DRUVE 7 CHIRP MSI GPS G3 INT"},
    {static_cast<MODEL_TYPE>(506), 0x110480002ull, "ICE DRUVE 7 CHIRP GPS G3 INT2"},
    {static_cast<MODEL_TYPE>(624), 0x100480000ull, "ICE KESTREL 7 CHIRP GPS G2"},
    {static_cast<MODEL_TYPE>(629), 0x102480000ull, "ICE KESTREL 7 CHIRP DI GPS G2"},
    {static_cast<MODEL_TYPE>(636), 0x102480010ull, "ICE KESTREL 7 CHIRP SI GPS G2"},
    {static_cast<MODEL_TYPE>(590), 0x101080001ull, "ICE KESTREL 7 CHIRP G2 INT"},
    {static_cast<MODEL_TYPE>(487), 0x103080002ull, "ICE KESTREL 7 CHIRP DI G2 INT2"},
    {static_cast<MODEL_TYPE>(583), 0x102680020ull, "ICE KESTREL 7 CHIRP MSI GPS G3"},
    {static_cast<MODEL_TYPE>(658), 0x110480000ull, "ICE KESTREL 7 CHIRP GPS G3"},
    {static_cast<MODEL_TYPE>(625), 0x100480000ull, "ICE KESTREL 9 CHIRP GPS G2"},
    {static_cast<MODEL_TYPE>(599), 0x102480001ull, "ICE KESTREL 9 CHIRP DI GPS G2 INT"},
    {static_cast<MODEL_TYPE>(474), 0x102480012ull, "ICE KESTREL 9 CHIRP SI GPS G2 INT2"},
    {static_cast<MODEL_TYPE>(566), 0x101880004ull, "ICE KESTREL 9 CHIRP G2 INT3"},
    {static_cast<MODEL_TYPE>(631), 0x103080000ull, "ICE KESTREL 9 CHIRP DI G2"},
    {static_cast<MODEL_TYPE>(643), 0x102680020ull, "ICE KESTREL 9 CHIRP MSI GPS G3"},
    {static_cast<MODEL_TYPE>(539), 0x110480001ull, "ICE KESTREL 9 CHIRP GPS G3 INT"},
    {static_cast<MODEL_TYPE>(563), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(513), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(473), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(562), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(504), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(656), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(611), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(557), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(522), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(596), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(536), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(597), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(491), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(662), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(484), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(577), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(640), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(639), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(635), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(641), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(516), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(520), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(637), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(664), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(589), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(560), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(669), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(598), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(547), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(500), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(477), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(595), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(512), 0x1080040ull, "TARPON 5 CHIRP G1"},
    {static_cast<MODEL_TYPE>(657), 0x1080040ull, "TARPON 5 CHIRP G2"},
    {static_cast<MODEL_TYPE>(530), 0x1080040ull, "TARPON 5 CHIRP G3"},
    {static_cast<MODEL_TYPE>(667), 0x1080040ull, "TARPON 5 CHIRP G1"},
};

// NMEA 2000 product codes of the newest generation; two pairs of models
// share a code.
const MODEL_PRODUCT_NUMBER s_productNum[MODEL_PRODUCT_ROWS] = {
    {static_cast<MODEL_TYPE>(653), 14301}, {static_cast<MODEL_TYPE>(654), 14302}, {static_cast<MODEL_TYPE>(655), 14303},
    {static_cast<MODEL_TYPE>(656), 14303}, {static_cast<MODEL_TYPE>(657), 14305}, {static_cast<MODEL_TYPE>(658), 14306},
    {static_cast<MODEL_TYPE>(659), 14307}, {static_cast<MODEL_TYPE>(660), 14308}, {static_cast<MODEL_TYPE>(661), 14309},
    {static_cast<MODEL_TYPE>(662), 14310}, {static_cast<MODEL_TYPE>(663), 14311}, {static_cast<MODEL_TYPE>(664), 14312},
    {static_cast<MODEL_TYPE>(665), 14313}, {static_cast<MODEL_TYPE>(666), 14313}, {static_cast<MODEL_TYPE>(667), 14315},
    {static_cast<MODEL_TYPE>(668), 14316}, {static_cast<MODEL_TYPE>(669), 14317}, {static_cast<MODEL_TYPE>(670), 14318},
};

namespace {

// Handed out in place of a null pointer, so the result of MODEL_pcFetchModelText can be printed
// without a check.
constexpr const char* kNoModelText = "     ";

// "SIMT" picks the international variant; absent counts as 1.
U32 international_variant() {
  U32 variant = 1;
  // The reset keeps the result independent of what a failed fetch leaves in variant. A stored
  // value is passed on unchecked: 3, for example, equals neither the 1 nor the 2 that the callers
  // compare with.
  if (!H_DATABASE_bFetchU32(FOURCC("SIMT"), &variant, nullptr, nullptr)) variant = 1;
  return variant;
}

// Each call fetches "SMDL" again, so a predicate that calls this twice makes two fetches and two
// scans.
BOOLEAN current_has(U64 mask) { return MODEL_bTestFeature(MODEL_eCurrentModel(), mask); }

}  // namespace

// Falls back to 594 only when the fetch fails. A stored 0 is not treated as absent: it comes back
// as id 0, which has no row, so the feature tests on it give FALSE.
MODEL_TYPE MODEL_eCurrentModel() {
  U32 model = 0;
  if (!H_DATABASE_bFetchU32(FOURCC("SMDL"), &model, nullptr, nullptr)) return MODEL_DEFAULT;
  // The enum has a fixed U32 base, so the cast is well defined for an id that has no enumerator.
  // The id is not checked against the table here; the look-ups deal with unknown ones.
  return static_cast<MODEL_TYPE>(model);
}

// Scans from the top because the rows are not sorted by id; a binary search would miss rows. Id
// 481 gives index 0, id 622 gives 1 and id 594 gives 57. Index 0 is a valid hit, so callers must
// test for a negative result, not for zero.
S32 MODEL_s32FindModelIndex(MODEL_TYPE model) {
  for (S32 i = 0; i < MODEL_TABLE_ROWS; ++i) {
    if (s_modelFeatures[i].eModel == model) return i;
  }
  return -1;
}

// With several bits in the mask, one match is enough; to require them all, a caller has to test
// them one by one. For id 481 the flags are 0x480400: mask 0x400 leaves 0x400 and gives TRUE, mask
// 0x100 leaves 0 and gives FALSE. A mask of 0 gives FALSE for every model.
BOOLEAN MODEL_bTestFeature(MODEL_TYPE model, U64 u64FeatureMask) {
  const S32 index = MODEL_s32FindModelIndex(model);
  if (index < 0) return FALSE;
  // Compared with 0 in 64 bits before the result becomes a BOOLEAN, so a high bit such as
  // 0x100000000 counts whatever the width of BOOLEAN.
  return (s_modelFeatures[index].support_flags & u64FeatureMask) != 0 ? TRUE : FALSE;
}

// Needs both the flag and the variant. Id 594 has flags 0x10280031, whose lowest bit is set, so it
// gives TRUE while "SIMT" is 1 or absent, and FALSE once "SIMT" is 2; MODEL_bInternationalModel2
// then takes over.
BOOLEAN MODEL_bInternationalModel1() {
  return (current_has(MODEL_FEATURE_INTERNATIONAL_1) && international_variant() == 1) ? TRUE : FALSE;
}

// There are two ways to qualify: a fixed flag, or the first model's flag together with "SIMT"
// equal to 2. Id 498 (0x2480012) has bit 0x2 and qualifies whatever "SIMT" holds; id 594 qualifies
// only through "SIMT".
BOOLEAN MODEL_bInternationalModel2() {
  // Tested first, so "SIMT" is not fetched for a model whose own flag settles the answer.
  if (current_has(MODEL_FEATURE_INTERNATIONAL_2)) return TRUE;
  return (current_has(MODEL_FEATURE_INTERNATIONAL_1) && international_variant() == 2) ? TRUE : FALSE;
}

// Variants 3 and 4 come from the table alone; "SIMT" cannot switch a unit into or out of them. Id
// 653 (0xC80004) has bit 0x4.
BOOLEAN MODEL_bInternationalModel3() { return current_has(MODEL_FEATURE_INTERNATIONAL_3); }
// Id 550 has flags ending in 0x18, which is 0x10 + 0x8, so bit 0x8 is set and the answer is TRUE.
BOOLEAN MODEL_bInternationalModel4() { return current_has(MODEL_FEATURE_INTERNATIONAL_4); }
// This flag is bit 32, so masks and flags must stay U64 all the way: cut to 32 bits, 0x100000000
// becomes 0 and no model would match. Id 651 (0x100480400) has it; id 481 (0x480400) has the same
// lower bits without it.
BOOLEAN MODEL_bIceModel() { return current_has(MODEL_FEATURE_ICE); }
// Independent of the down-imaging flag: id 575 (0x3080000) carries both, since 0x3000000 is
// 0x2000000 + 0x1000000, while id 542 (0x1080400) carries only this one of the two.
BOOLEAN MODEL_bFishFinderSeries() { return current_has(MODEL_FEATURE_FISH_FINDER_SERIES); }
// The three display predicates are separate bits, not one field. A model may have none of them: id
// 622 (0x2480001) answers FALSE to all three, so code that picks a layout by them needs a case for
// no match.
BOOLEAN MODEL_bDisplay160x240() { return current_has(MODEL_FEATURE_DISPLAY_160X240); }
BOOLEAN MODEL_bDisplay240x240() { return current_has(MODEL_FEATURE_DISPLAY_240X240); }
BOOLEAN MODEL_bDisplay240x320() { return current_has(MODEL_FEATURE_DISPLAY_240X320); }
// Also TRUE for rows named SI, not only for those named DI: id 498 (0x2480012) contains 0x2000000
// just as id 622 (0x2480001) does.
BOOLEAN MODEL_bIsDownImaging() { return current_has(MODEL_FEATURE_DOWN_IMAGING); }
// Id 594 has 0x280000 in its flags, which is 0x200000 + 0x80000, so it answers TRUE; id 592
// (0x400100) lacks 0x80000 and answers FALSE.
BOOLEAN MODEL_bIsColor() { return current_has(MODEL_FEATURE_COLOR); }
// For id 594 the part 0x280000 does not contain 0x400000, so the default model answers FALSE,
// while id 481 (0x480400) answers TRUE.
BOOLEAN MODEL_bSupportsCartography() { return current_has(MODEL_FEATURE_CARTOGRAPHY); }

// Tests the four international bits with one mask (0xF), which works because MODEL_bTestFeature
// accepts a match on one bit. "SIMT" plays no part, so a variant that fits neither model 1 nor
// model 2 does not make a unit domestic. Id 481 (0x480400) has none of the bits and gives TRUE. A
// fifth international flag would have to be added to this mask.
BOOLEAN MODEL_bDomesticModel() {
  // A model without a row counts as domestic: no international bit is set.
  return current_has(MODEL_FEATURE_INTERNATIONAL_1 | MODEL_FEATURE_INTERNATIONAL_2 | MODEL_FEATURE_INTERNATIONAL_3 |
                     MODEL_FEATURE_INTERNATIONAL_4)
             ? FALSE
             : TRUE;
}

// Compares only the argument; it reads neither "SMDL" nor the table. Id 481 therefore gives FALSE
// although it has a row.
BOOLEAN MODEL_bRegisterModel(MODEL_TYPE Model) { return Model == MODEL_DEFAULT ? TRUE : FALSE; }

// The pointer refers to constant text, either from the table or the shared blanks, so the caller
// must not free or change it.
const char* MODEL_pcFetchModelText(MODEL_TYPE Model) {
  if (Model == 0) return kNoModelText;
  // The index must be tested before use: an unknown id gives -1, which would read in front of the
  // table.
  const S32 index = MODEL_s32FindModelIndex(Model);
  return index < 0 ? kNoModelText : s_modelFeatures[index].sModelText;
}

// The reverse of MODEL_pcFetchModelText, but not an exact one, because names repeat. Id 562 has
// the text "TARPON 5 CHIRP G2", and looking that text up gives 563, the first row with it. Do not
// use the name to store or restore an id.
S32 MODEL_s32FindModel(const char* modelString) {
  if (modelString == nullptr) return -1;
  for (const MODEL_FEATURES& row : s_modelFeatures) {
    // The match is exact in case and spacing, so a name with a trailing blank is not found. The
    // result is the model id, not a row index as in MODEL_s32FindModelIndex.
    if (std::strcmp(row.sModelText, modelString) == 0) return static_cast<S32>(row.eModel);
  }
  return -1;
}

// Searches s_productNum directly and does not need a row in s_modelFeatures: id 654 has no feature
// row but still gives 14302. Since ids 655 and 656 both give 14303, a code cannot be turned back
// into a single id.
S32 MODEL_s32GetNMEA2000ProductCode() {
  U32 model = 0;
  // Fetched here rather than through MODEL_eCurrentModel, so a failed fetch ends in -1 and is not
  // replaced by the default id.
  if (!H_DATABASE_bFetchU32(FOURCC("SMDL"), &model, nullptr, nullptr)) return -1;
  for (const MODEL_PRODUCT_NUMBER& row : s_productNum) {
    if (row.eModel == model) return row.s32ProductNum;
  }
  // The codes cover ids 653 to 670 only, so a unit with "SMDL" set to 594 ends here.
  return -1;
}

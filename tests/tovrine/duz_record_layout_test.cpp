// Each record's field widths (what a big-endian host turns around) fall on
// its members: every member starts a field of its own width (an array or a
// nested record a run of fields, a 16-byte identity one field).
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrine/DuzFileStructs.h"

using namespace DuzLib;

namespace {

// Field start -> width of a layout.
std::map<std::size_t, std::size_t> LayoutFields(std::string_view layout) {
  // Keeps a running byte offset and files each field under the offset where it starts. The layout
  // "4g8" gives 0 -> 4, 4 -> 16 and 20 -> 8, with 28 bytes in total. An empty layout gives an
  // empty map, in which any member lookup then fails.
  std::map<std::size_t, std::size_t> fields;
  std::size_t at = 0;
  for (const char c : layout) {
    // The entry is made before `at` moves on, so the key is the field's first byte. A character of
    // width 0 would leave `at` in place, and the next field would overwrite its entry.
    fields[at] = ByteOrder::FieldWidth(c);
    at += ByteOrder::FieldWidth(c);
  }
  return fields;
}

// A member at `offset`: `count` fields of `width` bytes.
struct Member {
  std::size_t offset;
  // Width of one field, not of the whole member: an array of four 4-byte values has width 4 and
  // count 4.
  std::size_t width;
  std::size_t count;
};

// Looks up each field start of each listed member in the layout's map. The check runs from members
// to fields only, so a field that no listed member covers is not reported; a member added to a
// record needs its own entry in the list below. `record` serves only to name the record in failure
// messages.
void ExpectMembers(const char* record, std::string_view layout, const std::vector<Member>& members) {
  const auto fields = LayoutFields(layout);
  for (const Member& m : members) {
    for (std::size_t i = 0; i < m.count; ++i) {
      const auto it = fields.find(m.offset + i * m.width);
      // Has to be fatal, because the next line dereferences `it`. ASSERT_NE returns from this
      // function only, so the callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as
      // well.
      ASSERT_NE(it, fields.end()) << record << ": no field at " << m.offset + i * m.width;
      EXPECT_EQ(it->second, m.width) << record << ": field at " << m.offset + i * m.width;
    }
  }
}

// Takes the member's whole sizeof as one field, so it suits members that are a single field.
// Arrays, and members whose field width is to be stated outright, are written as a Member by hand.
#define DUZ_MEMBER(T, m) Member{offsetof(T, m), sizeof(T::m), 1}

TEST(DuzRecordLayouts, FieldsFallOnMembers) {
  using F = DuzFeatureDefinitionHeaderStruct;
  // The extra parentheses keep the commas inside the braced list from splitting the macro's
  // argument; the later checks need them for the same reason.
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("feature definition", F::kLayout,
                {DUZ_MEMBER(F, HeaderSize), DUZ_MEMBER(F, Priority), DUZ_MEMBER(F, MinLevel), DUZ_MEMBER(F, S52SymbologyCount),
                 DUZ_MEMBER(F, Categories), DUZ_MEMBER(F, ZOrder), DUZ_MEMBER(F, HazardAreaDefinitionIndex),
                 DUZ_MEMBER(F, RenderFlags), DUZ_MEMBER(F, FeatureDefinitionFlags), DUZ_MEMBER(F, SourceId),
                 DUZ_MEMBER(F, FindNearestCategories), DUZ_MEMBER(F, DataCreditIndex)})));
  using L = DuzLayerInfoHeader;
  // The identity is one field of 16 bytes with a count of 1, so a layout that split it into
  // smaller fields would fail the width check.
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("layer info", L::kLayout,
                {DUZ_MEMBER(L, LayerType), DUZ_MEMBER(L, Revision), DUZ_MEMBER(L, Flags), Member{offsetof(L, UUID), 16, 1},
                 DUZ_MEMBER(L, LayerIdIndex), DUZ_MEMBER(L, ZOrder), DUZ_MEMBER(L, ZoomRangeMax), DUZ_MEMBER(L, reserved),
                 DUZ_MEMBER(L, DefaultZOrderNameIndex)})));
  using S = DuzTideStationStruct;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("station", S::kLayout,
                {DUZ_MEMBER(S, ReferenceIdStrIndex), DUZ_MEMBER(S, Latitude), DUZ_MEMBER(S, Longitude), DUZ_MEMBER(S, Flags),
                 DUZ_MEMBER(S, reserved), DUZ_MEMBER(S, DatumIndex), DUZ_MEMBER(S, SunEventsIndex)})));
  using T = DuzTidePredictionHeaderStruct;
  // The widths written as numbers (8, 4, 8, 4) pin the field expected at the member's start
  // without relying on the member's sizeof.
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("tide prediction", T::kLayout,
                {DUZ_MEMBER(T, Encoding), DUZ_MEMBER(T, Flags), Member{offsetof(T, StartDateTime), 8, 1},
                 Member{offsetof(T, StartHeight), 4, 1}, DUZ_MEMBER(T, HeightFactor), Member{offsetof(T, Interval), 8, 1},
                 DUZ_MEMBER(T, IntervalFactor), Member{offsetof(T, MllwDatumOffset), 4, 1}})));
  using C = DuzCurrentPredictionHeaderStruct;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("current prediction", C::kLayout,
                {Member{offsetof(C, Depth), 4, 1}, DUZ_MEMBER(C, SpeedFactor), DUZ_MEMBER(C, FloodDirection),
                 DUZ_MEMBER(C, EbbDirection), Member{offsetof(C, Interval), 8, 1}, DUZ_MEMBER(C, StartSpeed)})));
  using M = DuzMoonSunEventsHeaderStruct;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("sun and moon", M::kLayout,
                {Member{offsetof(M, StartDateTime), 8, 1}, Member{offsetof(M, PositiveDeltaFactor), 8, 1},
                 DUZ_MEMBER(M, DeltaFactor)})));
  using LD = DuzLineDefinitionStruct;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("line definition", LD::kLayout,
                {DUZ_MEMBER(LD, BackgroundThickness), DUZ_MEMBER(LD, LinePatternIndex), DUZ_MEMBER(LD, Flags),
                 DUZ_MEMBER(LD, BackgroundPatternIndex), DUZ_MEMBER(LD, NativeLevel), DUZ_MEMBER(LD, DisplayNameIndex),
                 DUZ_MEMBER(LD, NameIndex)})));
  using TD = DuzTextDefinitionStruct;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("text definition", TD::kLayout,
                {DUZ_MEMBER(TD, OrvantaFont), DUZ_MEMBER(TD, OutlineColorIndex), DUZ_MEMBER(TD, OutlineThickness),
                 DUZ_MEMBER(TD, MaxLevel), DUZ_MEMBER(TD, PyrelFontSize), DUZ_MEMBER(TD, FontSpacing), DUZ_MEMBER(TD, FontStyle)})));
  using E = EncSvgSymbolStruct;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("ENC SVG symbol", E::kLayout,
                {DUZ_MEMBER(E, Flags), DUZ_MEMBER(E, ScaleFactor), DUZ_MEMBER(E, PivotX), DUZ_MEMBER(E, MaximumSpacingDistance)})));
  using EM = EncMarinerSettingsStruct;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("mariner settings", EM::kLayout,
                {DUZ_MEMBER(EM, reserved), DUZ_MEMBER(EM, Flags), DUZ_MEMBER(EM, SAFETY_DEPTH), DUZ_MEMBER(EM, LightsNominalRange)})));
  using VT = VectorTileHeaderStruct;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("vector tile header", VT::kLayout,
                {DUZ_MEMBER(VT, m_reserved), DUZ_MEMBER(VT, m_objectTableOffset), DUZ_MEMBER(VT, m_endOfTablesOffset)})));
  using Q = DuzQuadTreeNodeHeader;
  // Four child entries of 4 bytes: the loop looks for fields at children + 0, + 4, + 8 and + 12,
  // each of width 4.
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("quad-tree node", Q::kLayout, {Member{offsetof(Q, children), 4, 4}, DUZ_MEMBER(Q, layerCount)})));
  using CS = DuzContourIntervalSetHeaderStruct;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("contour set", CS::kLayout,
                {DUZ_MEMBER(CS, Units), DUZ_MEMBER(CS, MinLevel), Member{offsetof(CS, ShallowDepth), 4, 1}, DUZ_MEMBER(CS, Count)})));
  // Offsets are given as plain numbers: single bytes at 0 and 1, then a 4-byte field at 2, which
  // is not a multiple of its width.
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("sounding 8", Sounding8::kLayout, {Member{0, 1, 2}, Member{2, 4, 1}})));
  using VS = DuzVectorSymbolTableHeaderStruct;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("vector symbol table", VS::kLayout,
                {DUZ_MEMBER(VS, RecordSize), DUZ_MEMBER(VS, VectorSymbolType), DUZ_MEMBER(VS, Reserved)})));
  using TC = DuzTideCurrent001Prediction;
  ASSERT_NO_FATAL_FAILURE((ExpectMembers("current prediction record", TC::kLayout, {DUZ_MEMBER(TC, Interval), DUZ_MEMBER(TC, Speed)})));
}

#undef DUZ_MEMBER

}  // namespace

// The dash patterns of block 777: the walk over the entries, the lengths as
// a pen takes them, the refusals that end the block, and the patterns put on
// pens.
#include <gtest/gtest.h>

#include <QPen>

#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzLinePattern.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::StyleBlock;
using duz_test::ThrownBy;

namespace {

// One entry: its header (HeaderSize, Type, PatternSize), `pad` bytes, the lengths.
void PatternEntry(Bytes& b, std::vector<float> lengths, byte headerSize = 8, byte type = 1, int pad = 0,
                  byte flags = 0, byte reserved = 0) {
  // The header takes 8 bytes, four single bytes and a 32-bit PatternSize, which counts bytes and
  // not lengths: {4, 2} gives 8. `pad` is not added to headerSize, so a caller that pads passes
  // both, as 12 with 4.
  b.u8(headerSize).u8(type).u8(flags).u8(reserved).i32(static_cast<Int32>(4 * lengths.size()));
  b.ramp(pad, 0xA0);
  for (const float l : lengths) b.f32(l);
}

// The entries are parsed in the constructor, so a refused block throws out of this call;
// RefusedBlocks relies on that.
DuzDashLinePatternDefinition Patterns(const Bytes& b) {
  return DuzDashLinePatternDefinition(StyleBlock(DuzBlockId_LinePatterns, b.get()));
}

// Reads the lengths back through a fresh solid pen. A pattern that is not applied leaves that pen
// solid, and Qt reports an empty list for it.
QList<qreal> DashesOf(const DuzDashLinePatternDefinition& patterns, Int32 index) {
  auto pen = QPenPtr::create(Qt::red);
  patterns.SetPatternToPen(index, pen);
  return pen->dashPattern();
}

TEST(DuzLinePatterns, AnEmptyBlockHasNone) {
  const DuzDashLinePatternDefinition none = Patterns(Bytes());
  EXPECT_EQ(none.Count(), 0);
  EXPECT_TRUE(none.IsSolid());
  EXPECT_FALSE(none.IsDashed());
  EXPECT_TRUE(none.IsFlagNone());
  EXPECT_EQ(none.GetReserved(), 0);
  // With no entries, index 0 is already out of range. The style and cap checked are QPen's
  // defaults; an applied pattern would have changed both, as PatternsOnPens shows.
  for (const Int32 index : {0, -1, 1}) {
    auto pen = QPenPtr::create(Qt::red);
    none.SetPatternToPen(index, pen);
    EXPECT_EQ(pen->style(), Qt::SolidLine);
    EXPECT_EQ(pen->capStyle(), Qt::SquareCap);
  }
}

TEST(DuzLinePatterns, EntriesFollowEachOther) {
  Bytes b;
  PatternEntry(b, {4, 2});
  PatternEntry(b, {3, 1}, 8, 1, 0, 0, 0x5A);
  ASSERT_EQ(b.size(), 32);
  DuzDashLinePatternDefinition patterns = Patterns(b);
  ASSERT_EQ(patterns.Count(), 2);
  EXPECT_EQ(DashesOf(patterns, 0), (QList<qreal>{4, 2}));
  EXPECT_EQ(DashesOf(patterns, 1), (QList<qreal>{3, 1}));
  EXPECT_TRUE(patterns.IsDashed());
  EXPECT_FALSE(patterns.IsSolid());
  EXPECT_TRUE(patterns.IsFlagNone());
  EXPECT_EQ(patterns.GetReserved(), 0x5A);  // of the entry read last

  // The second entry, parsed alone, starts at 16 and takes 16 bytes.
  Int32 processed = 0;
  const DuzLinePatternDashPtr second =
      patterns.ParseSinglePatternDefinition(StyleBlock(DuzBlockId_LinePatterns, b.get()), 16, processed);
  EXPECT_EQ(processed, 16);
  ASSERT_FALSE(second.isNull());
  ASSERT_EQ(second->m_dashPattern.size(), 2u);
  EXPECT_EQ(second->m_dashPattern[0].PatternLength, 3.0f);
  EXPECT_EQ(second->m_dashPatternPen, (QList<qreal>{3, 1}));
}

TEST(DuzLinePatterns, OddCountsRepeatOnce) {
  // QPen wants an even number of lengths, dash then gap. An odd list is written twice, so in {5,
  // 1, 1, 5, 1, 1} the second 5 is a gap where the first was a dash.
  const struct {
    std::vector<float> lengths;
    QList<qreal> pen;
  } cases[] = {
      {{4, 2}, {4, 2}},
      {{5, 1, 1}, {5, 1, 1, 5, 1, 1}},
      {{7}, {7, 7}},
      {{1, 2, 3, 4}, {1, 2, 3, 4}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lengths.size());
    Bytes b;
    PatternEntry(b, c.lengths);
    const DuzDashLinePatternDefinition patterns = Patterns(b);
    // An entry with PatternSize 0 still counts as a pattern.
    ASSERT_EQ(patterns.Count(), 1);
    EXPECT_EQ(patterns.m_linePatterns[0]->m_dashPatternPen, c.pen);
    // The list of parsed lengths is doubled as well, so its size matches the pen's list and not
    // the count in the entry.
    EXPECT_EQ(patterns.m_linePatterns[0]->m_dashPattern.size(), static_cast<std::size_t>(c.pen.size()));
  }
}

TEST(DuzLinePatterns, ALongerHeaderIsSkipped) {
  Bytes b;
  // HeaderSize 12 puts the lengths 12 bytes into the entry, past the 4 pad bytes. The next entry
  // then starts at 12 + 8 = 20; counting from a fixed 8 would misread both.
  PatternEntry(b, {6, 3}, 12, 1, 4);
  PatternEntry(b, {2, 2});
  const DuzDashLinePatternDefinition patterns = Patterns(b);
  ASSERT_EQ(patterns.Count(), 2);
  EXPECT_EQ(DashesOf(patterns, 0), (QList<qreal>{6, 3}));
  EXPECT_EQ(DashesOf(patterns, 1), (QList<qreal>{2, 2}));
}

TEST(DuzLinePatterns, RefusedBlocks) {
  // One bad entry refuses the whole block, even after a good one, as in "solid last". "size 6" has
  // its 6 bytes present, but they hold one and a half floats; "lengths cut" announces 8 bytes and
  // has 6; "header cut" leaves 7 bytes, one short of a header. A size of -8 would cancel the
  // 8-byte header and leave the walk on the same entry.
  const struct {
    const char* what;
    Bytes bytes;
    std::string error;
  } cases[] = {
      {"solid first", [] { Bytes b; PatternEntry(b, {1, 1}, 8, 0); PatternEntry(b, {2, 2}); return b; }(),
       "Unknown pattern."},
      {"solid last", [] { Bytes b; PatternEntry(b, {1, 1}); PatternEntry(b, {2, 2}, 8, 0); return b; }(),
       "Unknown pattern."},
      {"type 2", [] { Bytes b; PatternEntry(b, {1, 1}, 8, 2); return b; }(), "Unknown pattern."},
      {"size 6", Bytes().u8(8).u8(1).u8(0).u8(0).i32(6).f32(1).u16(0), "Invalid dash pattern. Needs to be even!"},
      {"lengths cut", Bytes().u8(8).u8(1).u8(0).u8(0).i32(8).f32(1).u16(0), "Error reading Line Pattern Definition."},
      {"header cut", [] { Bytes b; PatternEntry(b, {1, 1}); b.ramp(7); return b; }(),
       "Error reading Line Pattern Header."},
      {"header past the end", Bytes().u8(40).u8(1).u8(0).u8(0).i32(0), "Error reading Line Pattern Definition."},
      // Entries that would not advance the walk.
      {"header size 0", Bytes().u8(0).u8(1).u8(0).u8(0).i32(0), "Error reading Line Pattern Header."},
      {"header size 7", Bytes().u8(7).u8(1).u8(0).u8(0).i32(4).f32(1), "Error reading Line Pattern Header."},
      {"negative size", Bytes().u8(8).u8(1).u8(0).u8(0).i32(-8).zeros(8), "Error reading Line Pattern Header."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ThrownBy([&] { Patterns(c.bytes); }), c.error);
  }
  EXPECT_EQ(ThrownBy([] { DuzDashLinePatternDefinition p(StyleBlock(DuzBlockId_LineDefinitions, QByteArray(16, 0))); }),
            "Not a line definition block");
  EXPECT_EQ(ThrownBy([] { DuzDashLinePatternDefinition p{DuzBlockPtr()}; }), "Not a line definition block");

  // The lengths alone refuse another type.
  DuzLinePatternDefinitionHeaderStruct solid;
  solid.Type = DuzLinePatternType_Solid;
  // Built directly, because the walk answers "Unknown pattern." for a solid entry and this message
  // would not be seen.
  EXPECT_EQ(ThrownBy([&] { DuzLinePatternDash d(solid, duz_test::OpenBuffer(QByteArray(8, 0)), 0); }),
            "Not a dash-line pattern.");
}

TEST(DuzLinePatterns, PatternsOnPens) {
  Bytes b;
  PatternEntry(b, {4, 2});
  PatternEntry(b, {5, 1, 1});
  const DuzDashLinePatternDefinition patterns = Patterns(b);
  auto pen = QPenPtr::create(QBrush(Qt::blue), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
  patterns.SetPatternToPen(1, pen);
  EXPECT_EQ(pen->style(), Qt::CustomDashLine);
  EXPECT_EQ(pen->dashPattern(), (QList<qreal>{5, 1, 1, 5, 1, 1}));
  // The flat cap keeps the gaps open. Dash lengths are in pen widths, so a gap of 1 is 3 units
  // here; a square cap adds 1.5 at both ends of a dash and would close it.
  EXPECT_EQ(pen->capStyle(), Qt::FlatCap);
  EXPECT_EQ(pen->joinStyle(), Qt::RoundJoin);
  EXPECT_EQ(pen->widthF(), 3.0);

  // Past the patterns: the pen is left as it was.
  for (const Int32 index : {patterns.Count(), -1}) {
    auto plain = QPenPtr::create(QBrush(Qt::blue), 3.0, Qt::DotLine, Qt::RoundCap, Qt::BevelJoin);
    patterns.SetPatternToPen(index, plain);
    EXPECT_EQ(plain->style(), Qt::DotLine);
    EXPECT_EQ(plain->capStyle(), Qt::RoundCap);
  }
  EXPECT_NO_THROW(patterns.SetPatternToPen(0, QPenPtr()));

  // Through the interface, as a line definition holds it.
  const DuzLinePatternInterfacePtr asInterface = QSharedPointer<DuzDashLinePatternDefinition>::create(
      StyleBlock(DuzBlockId_LinePatterns, b.get()));
  auto other = QPenPtr::create(Qt::green);
  asInterface->SetPatternToPen(0, other);
  EXPECT_EQ(other->dashPattern(), (QList<qreal>{4, 2}));
}

TEST(DuzLinePatterns, IndexersAreNotProvided) {
  Bytes b;
  PatternEntry(b, {4, 2});
  const DuzDashLinePatternDefinition patterns = Patterns(b);
  // Index 0 exists and 1 does not, yet both throw the same exception: no range check comes first.
  for (const Int32 index : {0, 1}) {
    EXPECT_THROW(patterns[index], DuzNotImplementedException);
    EXPECT_THROW(patterns.at(index), DuzNotImplementedException);
  }
  try {
    patterns[0];
    ADD_FAILURE() << "nothing thrown";
  } catch (const DuzNotImplementedException& e) {
    EXPECT_STREQ(e.what(), "Not implemented yet!");
  }
}

}  // namespace

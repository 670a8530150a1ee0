// Vector options (block 774) and vector symbol tables (block 779): the
// options record at each declared size, the symbol records by name index
// and by name, the set of the three kinds, and the refusals.
#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzVectorOptions.h"
#include "tovrine/DuzVectorSymbolTable.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::QtMessages;
using duz_test::StyleBlock;
using duz_test::ThrownBy;

namespace {

// Names "sym<i>" for 0..99; empty for the rest, as a chart's dictionary answers.
class SymbolNames : public DuzDictionaryInterface {
 public:
  QString Lookup(Int32 index) override {
    ++lookups;
    return index >= 0 && index < 100 ? QStringLiteral("sym%1").arg(index) : QString();
  }
  Int32 Count() override { return 100; }
  DictionaryLanguage Language() override { return DictionaryLanguage{}; }
  // Goes through Lookup, so it counts as a lookup too, and an index outside 0..99 gives empty
  // bytes.
  QByteArray GetBytes(Int32 index) override { return Lookup(index).toUtf8(); }

  int lookups = 0;
};

struct SymbolRecord {
  UInt32 name, svg;
};

// Builds a table payload: a 12-byte header, then name index and svg index for each record. A
// headerSize above 12 or a recordSize above 8 adds that many filler bytes. Smaller values are only
// declared: each listed record still takes 8 bytes, which lets the refusal cases state sizes that
// don't match the data.
QByteArray SymbolBlock(byte type, std::vector<SymbolRecord> records, Int32 headerSize = 12, byte recordSize = 8) {
  Bytes b;
  b.i32(headerSize).u32(55).u8(recordSize).u8(type).i16(0).ramp(headerSize > 12 ? headerSize - 12 : 0, 0x40);
  for (const SymbolRecord& r : records) {
    b.u32(r.name).u32(r.svg).ramp(recordSize > 8 ? recordSize - 8 : 0, 0x60);
  }
  return b.get();
}

// Each call gets its own dictionary unless one is passed; a null pointer gives a table without
// names. Whatever the constructor throws reaches the caller, which RefusedBlocks relies on.
DuzVectorSymbolTablePtr SymbolTable(const QByteArray& payload, DuzDictionaryPtr names = DuzDictionaryPtr(new SymbolNames)) {
  return DuzVectorSymbolTablePtr::create(StyleBlock(DuzBlockId_VectorSymbolTable, payload), names);
}

// ---- Vector options -----------------------------------------------------------------

TEST(DuzVectorOptionsBlock, TheRecordAtEachDeclaredSize) {
  // A field beyond the declared size keeps its default: radius 0, theme 0xFFFFFFFF, text indexes
  // -1. Size 16 covers the first four fields, so only the default text falls back; size 4 covers
  // just the background.
  const struct {
    Int32 size;
    Int32 background, radius;
    UInt32 queryTheme;
    Int32 soundingText, defaultText;
  } cases[] = {
      {20, 3, 9, 12, 4, 5},
      {24, 3, 9, 12, 4, 5},  // four spare bytes
      {16, 3, 9, 12, 4, -1},
      {8, 3, 9, 0xFFFFFFFF, -1, -1},
      {4, 3, 0, 0xFFFFFFFF, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Bytes b;
    // Two header words, five fields of 4 bytes and 4 spare bytes: enough for the largest size, 24.
    // The cut below leaves exactly the declared bytes, so for size 16 the payload is 24 bytes and
    // the stored 5 is gone.
    b.i32(8).i32(c.size).i32(3).i32(9).u32(12).i32(4).i32(5).zeros(4);
    const QByteArray payload = b.get().left(8 + c.size);
    const DuzVectorOptions options(StyleBlock(DuzBlockId_VectorOptions, payload));
    EXPECT_EQ(options.m_vectorOptions.BackgroundColorIndex, c.background);
    EXPECT_EQ(options.m_vectorOptions.SoundingRadius, c.radius);
    EXPECT_EQ(options.m_vectorOptions.QueryThemeName, c.queryTheme);
    EXPECT_EQ(options.m_vectorOptions.SoundingTextIndex, c.soundingText);
    EXPECT_EQ(options.m_vectorOptions.DefaultTextIndex, c.defaultText);
  }
}

TEST(DuzVectorOptionsBlock, RefusedBlocks) {
  // The cases with size 0 and -20 carry 20 bytes after the header, so the size itself must cause
  // the refusal, not missing data.
  const duz_test::Refusal cases[] = {
      {"header cut", Bytes().i32(8).u16(20).get(), "Error reading Vector Options Block Header."},
      {"size 0", Bytes().i32(8).i32(0).zeros(20).get(), "Error reading Vector Options Block Header."},
      {"size -20", Bytes().i32(8).i32(-20).zeros(20).get(), "Error reading Vector Options Block Header."},
      {"record cut", Bytes().i32(8).i32(20).zeros(19).get(), "Error reading Vector Options."},
      {"declared beyond the payload", Bytes().i32(8).i32(24).zeros(20).get(), "Error reading Vector Options."},
      // Longer than the record and one byte short: the spare bytes must be there too.
      {"one short of a longer record", Bytes().i32(8).i32(24).zeros(23).get(), "Error reading Vector Options."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ThrownBy([&] { DuzVectorOptions o(StyleBlock(DuzBlockId_VectorOptions, c.bytes)); }), c.error);
  }
  // The zeroed payload also declares size 0, which has its own error, so this message shows that
  // the block type is checked first.
  EXPECT_EQ(ThrownBy([] { DuzVectorOptions o(StyleBlock(DuzBlockId_VectorSymbolTable, QByteArray(28, 0))); }),
            "Not a vector options block");
  // The stored HeaderSize is not used: the record is at 8.
  const DuzVectorOptions odd(StyleBlock(DuzBlockId_VectorOptions, Bytes().i32(99).i32(4).i32(6).get()));
  EXPECT_EQ(odd.m_vectorOptions.BackgroundColorIndex, 6);
}

// ---- One symbol table --------------------------------------------------------------------

TEST(DuzVectorSymbolTableBlock, RecordsByNameIndexAndName) {
  const struct {
    const char* what;
    Int32 headerSize;
    byte recordSize;
  } layouts[] = {{"plain", 12, 8}, {"longer header", 16, 8}, {"longer records", 12, 12}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.what);
    // All three layouts must give the same records. A reader that assumed 12 and 8 instead of the
    // stored sizes would take the filler bytes for names and svg indexes.
    const auto table =
        SymbolTable(SymbolBlock(DuzVectorSymbolType_Point, {{1, 10}, {2, 20}, {3, 30}}, l.headerSize, l.recordSize));
    EXPECT_EQ(table->m_header.HeaderSize, l.headerSize);
    EXPECT_EQ(table->m_header.ThemeNameIndex, 55u);
    EXPECT_EQ(table->m_header.VectorSymbolType, DuzVectorSymbolType_Point);
    EXPECT_EQ(table->m_nameIndexToSvgIndexTable, (std::map<UInt32, UInt32>{{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_EQ(table->m_nameToSvgIndexTable.size(), 3);
    // The argument type picks the lookup: an unsigned value searches by name index, a QString by
    // the name that the dictionary gave for that index.
    EXPECT_EQ(table->GetSvgIndex(2u), 20u);
    EXPECT_EQ(table->GetSvgIndex(QStringLiteral("sym3")), 30u);
  }
}

TEST(DuzVectorSymbolTableBlock, ALaterRecordWins) {
  // Two records of name index 4; and 150 and 200 both have the empty name.
  const auto table = SymbolTable(SymbolBlock(DuzVectorSymbolType_Area, {{4, 1}, {150, 7}, {4, 2}, {200, 8}}));
  // Four records leave three keys, 4, 150 and 200, as the second record of 4 overwrites the first.
  EXPECT_EQ(table->m_nameIndexToSvgIndexTable.size(), 3u);
  EXPECT_EQ(table->GetSvgIndex(4u), 2u);
  EXPECT_EQ(table->GetSvgIndex(QStringLiteral("sym4")), 2u);
  // The clash of empty names touches only the name table; by index, 150 keeps its own 7.
  EXPECT_EQ(table->GetSvgIndex(150u), 7u);
  // A null QString equals an empty one, so it finds the entry shared by 150 and 200, where the
  // last record's 8 stands.
  EXPECT_EQ(table->GetSvgIndex(QString()), 8u);
}

TEST(DuzVectorSymbolTableBlock, MissingSymbolsAnswerZero) {
  const auto table = SymbolTable(SymbolBlock(DuzVectorSymbolType_Line, {{1, 10}}));
  {
    QtMessages messages;
    EXPECT_EQ(table->GetSvgIndex(9u), 0u);
    EXPECT_EQ(QtMessages::Lines(), QStringList{"GetSvgIndex Couldn't find nameIndex \"9\""});
  }
  {
    QtMessages messages;
    // The message for a missing name also states the table's kind, here 2 for lines; the one for a
    // missing index does not.
    EXPECT_EQ(table->GetSvgIndex(QStringLiteral("sym9")), 0u);
    EXPECT_EQ(QtMessages::Lines(), QStringList{"GetSvgIndex Type: 2 Couldn't find name: \"sym9\""});
  }
  // Asking by name adds nothing.
  EXPECT_EQ(table->m_nameToSvgIndexTable.size(), 1);
  // A table without a dictionary answers by name index only.
  const auto unnamed = SymbolTable(SymbolBlock(DuzVectorSymbolType_Line, {{1, 10}}), DuzDictionaryPtr());
  EXPECT_EQ(unnamed->GetSvgIndex(1u), 10u);
  // Without a dictionary the name table stays empty; the record is not filed under an empty name.
  EXPECT_TRUE(unnamed->m_nameToSvgIndexTable.isEmpty());
}

TEST(DuzVectorSymbolTableBlock, RefusedBlocks) {
  // A header size of 8 ends before the record size byte at offset 8, so that byte is not used
  // although it is present, and the error is the one for record size 0. The short-record cases
  // append 7 of 8 and 11 of 12 bytes after a whole record, so a good start does not save a table
  // with a cut end.
  const duz_test::Refusal cases[] = {
      {"no size word", Bytes().u16(12).get(), "Error reading DuzVectorSymbolTableHeaderStruct"},
      {"header cut", Bytes().i32(12).u32(0).get(), "Error reading DuzVectorSymbolTableHeaderStruct"},
      {"header past the end", Bytes().i32(16).u32(0).u8(8).u8(1).i16(0).get(),
       "Error reading DuzVectorSymbolTableHeaderStruct"},
      {"negative header", Bytes().i32(-12).u32(0).u8(8).u8(1).i16(0).get(),
       "Error reading DuzVectorSymbolTableHeaderStruct"},
      {"record size 0", SymbolBlock(1, {{1, 1}}, 12, 0), "Error in DuzVectorSymbol"},
      {"short header leaves no record size", Bytes().i32(8).u32(0).u8(8).u8(1).i16(0).zeros(8).get(),
       "Error in DuzVectorSymbol"},
      {"last record short", SymbolBlock(1, {{1, 1}}).append(QByteArray(7, 0)), "Error reading vector symbol record"},
      {"one short of a longer record", SymbolBlock(1, {{1, 1}}, 12, 12).append(QByteArray(11, 0)),
       "Error reading vector symbol record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ThrownBy([&] { SymbolTable(c.bytes); }), c.error);
  }
  EXPECT_EQ(ThrownBy([] { SymbolTable(QByteArray()); }), "Error reading DuzVectorSymbolTableHeaderStruct");
  // The payload is a valid empty table, so only the block id can cause the refusal.
  EXPECT_EQ(ThrownBy([] {
              DuzVectorSymbolTable t(StyleBlock(DuzBlockId_VectorOptions, SymbolBlock(1, {})), DuzDictionaryPtr());
            }),
            "Not a vector symbol table block");
  // Records of one byte: each fills the low byte of a name index.
  const auto tiny = SymbolTable(SymbolBlock(1, {}, 12, 1).append(char(5)).append(char(6)));
  // Bytes that a short record does not supply stay 0xFF: the single byte 5 gives name index
  // 0xFFFFFF05 and svg index 0xFFFFFFFF.
  EXPECT_EQ(tiny->m_nameIndexToSvgIndexTable, (std::map<UInt32, UInt32>{{0xFFFFFF05u, 0xFFFFFFFFu}, {0xFFFFFF06u, 0xFFFFFFFFu}}));
}

TEST(DuzVectorSymbolRecordRead, FromADevice) {
  // A record made without a device starts at zero, unlike the 0xFF fill of one read short.
  const DuzVectorSymbolRecord none;
  EXPECT_EQ(none.m_nameIndex, 0u);
  EXPECT_EQ(none.m_svgIndex, 0u);
  const auto buffer = duz_test::OpenBuffer(Bytes().u32(3).u32(4).u32(5).u32(6).get());
  // The size of 12 takes in the third word, 5, which is skipped: the position ends at 12, not 8.
  // That leaves 4 of the 16 bytes, too few for the 8-byte read below.
  const DuzVectorSymbolRecord first(buffer, 12);
  EXPECT_EQ(first.m_nameIndex, 3u);
  EXPECT_EQ(first.m_svgIndex, 4u);
  EXPECT_EQ(buffer->pos(), 12);
  EXPECT_EQ(ThrownBy([&] { DuzVectorSymbolRecord r(buffer, 8); }), "Error reading vector symbol record");
}

// ---- The set of three ----------------------------------------------------------------------

TEST(DuzVectorSymbolSet, SlotsByKind) {
  DuzVectorSymbolTables set;
  // Stops the test if the slots are not there, since the indexing below has no bounds check.
  ASSERT_EQ(set.m_tables.size(), 3u);
  set.Add(SymbolTable(SymbolBlock(DuzVectorSymbolType_Line, {{5, 50}})));
  // The slot is the kind minus one, so the line table, kind 2, lands in slot 1 and the others stay
  // null.
  EXPECT_TRUE(set.m_tables[0].isNull());
  EXPECT_FALSE(set.m_tables[1].isNull());
  EXPECT_TRUE(set.m_tables[2].isNull());
  EXPECT_EQ(set.GetSvgIndex(2, QStringLiteral("sym5")), 50u);
  EXPECT_EQ(ThrownBy([&] { set.GetSvgIndex(1, QStringLiteral("sym5")); }), "There are no vector symbols present!");
  EXPECT_EQ(ThrownBy([&] { set.GetSvgIndex(3, QStringLiteral("sym5")); }), "There are no vector symbols present!");
  // Kinds outside 1..3 have no slot and throw another exception type than a valid kind whose slot
  // is empty.
  for (const byte bad : {byte{0}, byte{4}, byte{255}}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(set.GetSvgIndex(bad, QStringLiteral("sym5")), std::out_of_range);
  }

  // A table of the same kind replaces the one there; from a block too.
  set.Add(StyleBlock(DuzBlockId_VectorSymbolTable, SymbolBlock(DuzVectorSymbolType_Line, {{5, 51}})),
          DuzDictionaryPtr(new SymbolNames));
  EXPECT_EQ(set.GetSvgIndex(2, QStringLiteral("sym5")), 51u);
  set.Add(SymbolTable(SymbolBlock(DuzVectorSymbolType_Point, {{5, 1}})));
  set.Add(SymbolTable(SymbolBlock(DuzVectorSymbolType_Area, {{5, 3}})));
  EXPECT_EQ(set.GetSvgIndex(1, QStringLiteral("sym5")), 1u);
  EXPECT_EQ(set.GetSvgIndex(3, QStringLiteral("sym5")), 3u);

  for (const byte kind : {byte{0}, byte{4}}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(ThrownBy([&] { set.Add(SymbolTable(SymbolBlock(kind, {{5, 9}}))); }), "Unknown vector symbol type!");
  }
  // The refused kinds left the line table in place.
  EXPECT_EQ(set.GetSvgIndex(2, QStringLiteral("sym5")), 51u);
  // A null table is ignored: it neither throws nor clears a slot.
  set.Add(DuzVectorSymbolTablePtr());
  EXPECT_EQ(set.GetSvgIndex(2, QStringLiteral("sym5")), 51u);

  // A set whose slots were taken away gets them back on the next Add.
  DuzVectorSymbolTables emptied;
  emptied.m_tables.clear();
  emptied.Add(SymbolTable(SymbolBlock(DuzVectorSymbolType_Area, {{1, 2}})));
  // Add restores all three slots, not just the one it fills.
  ASSERT_EQ(emptied.m_tables.size(), 3u);
  EXPECT_EQ(emptied.GetSvgIndex(3, QStringLiteral("sym1")), 2u);
}

}  // namespace

// ENC SVG symbol sets (blocks 785, 786, 787) and the ENC mariner settings
// (block 792), read from charts our writer makes: palettes, the first record
// of a name index, header sizes, cut records, the scaled lookups, the lookups
// by name after a palette change, and the mariner record at each size.
#include <gtest/gtest.h>

#include <QStringList>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzEncMarinerSettings.h"
#include "tovrine/DuzEncSvgDefinition.h"
#include "tovrine/DuzFileSourceFile.h"

using namespace DuzLib;
using duz_test::Q;
using duz_test::StyleBlock;
using duz_test::ThrownBy;

namespace {

// The blocks of a chart's presentation chain, in chain order.
class Collector : public DuzBlockProcessorInterface {
 public:
  // The range spans both ends, so it covers the three SVG block kinds as well as the mariner
  // settings. A block of another id within the range would be collected too and would shift the
  // positions the tests pass to Block().
  bool CheckBlockId(DuzBlockId blockId) override { return blockId >= 785 && blockId <= 792; }
  // Returning true for every block lets the walk go on, which is how a chart of four presentation
  // blocks yields four entries here.
  bool ProcessBlock(DuzBlockPtr block, Int64, DuzFileSourcePtr) override {
    blocks.push_back(block);
    return true;
  }
  std::vector<DuzBlockPtr> blocks;
};

// A chart of the writer from a python description of its "presentation",
// with its source, main dictionary and presentation blocks.
struct WrittenChart {
  // Runs the writer first, then opens the file it made. The header has to be read before the rest,
  // because both the dictionary offset and the presentation offset come from it. The collector
  // then gathers the blocks in one pass.
  explicit WrittenChart(const std::string& presentation) {
    bool ok = false;
    // The presentation text is pasted into the script unquoted, so it must be a valid Python
    // expression. The name 'enc' in the script has to agree with the "enc.duz" opened below.
    charts.Write("import duzgen\n"
                 "files = duzgen.build({'name': 'enc', 'presentation': " +
                     presentation +
                     "})\n"
                     "for n, data in files.items(): put(n, data)\n",
                 &ok);
    // ASSERT_TRUE cannot be used in a constructor, since it returns from the function. A failed
    // write is therefore recorded and the constructor carries on, so the tests check the block
    // count themselves before they use the blocks.
    EXPECT_TRUE(ok) << "the writer failed";
    source = DuzFileSourceFile::Create(Q(charts.file("enc.duz")));
    DuzFileHeaderStruct header;
    source->GetFileHeader(&header, 272);
    source->SetLanguage(header.DictionaryOffset, DictionaryLanguage_English);
    names = source->GetDictionary();
    const auto collector = QSharedPointer<Collector>::create();
    source->GetBlocks(header.PresentationOffset, collector);
    blocks = collector->blocks;
  }

  // at() throws when k is past the last block, so a chart with too few blocks ends in a reported
  // exception rather than a read outside the vector.
  DuzBlockPtr Block(std::size_t k) const { return blocks.at(k); }
  DuzBlockId Id(std::size_t k) const { return static_cast<DuzBlockId>(Block(k)->Header().CompactBlockHeader.BlockId); }
  // Scans the dictionary from the start and gives the first index holding the text. A miss gives
  // 0xFFFFFFFF, the same value GetIndex() gives for an unknown name, so comparing two misses would
  // pass. Check that an index is real before relying on such a comparison.
  UInt32 Text(const QString& text) const {
    for (Int32 i = 0; i < names->Count(); ++i) {
      if (names->Lookup(i) == text) return static_cast<UInt32>(i);
    }
    return 0xFFFFFFFF;
  }

  // Declared first and so destroyed last, after the source, names and blocks that were read from
  // the file in this folder.
  duz_test::ChartFolder charts;
  QSharedPointer<DuzFileSourceFile> source;
  DuzDictionaryPtr names;
  std::vector<DuzBlockPtr> blocks;
};

// A payload of the writer's ENC SVG block function, from a python call.
QByteArray WriterPayload(const std::string& call) {
  // The payload travels as hex text because the script's printed output comes back as a string.
  // The trailing newline of print() is trimmed before decoding. The folder can go on return, since
  // the bytes have been copied out by then.
  duz_test::ChartFolder folder;
  bool ok = false;
  const std::string hex = folder.Write("import presentation as P\nprint(" + call + ".hex())\n", &ok);
  EXPECT_TRUE(ok) << call;
  return QByteArray::fromHex(QByteArray::fromStdString(hex).trimmed());
}

// Names "n<i>" for every index, except that 20 and 21 are both "twin".
class FixedNames : public DuzDictionaryInterface {
 public:
  QString Lookup(Int32 index) override {
    // Giving two indices one name lets a test see which of them a lookup by name finds. The index
    // is not checked against Count(), so Lookup(150) would answer "n150".
    return index == 20 || index == 21 ? QStringLiteral("twin") : QStringLiteral("n%1").arg(index);
  }
  Int32 Count() override { return 100; }
  DictionaryLanguage Language() override { return DictionaryLanguage{}; }
  QByteArray GetBytes(Int32 index) override { return Lookup(index).toUtf8(); }
};

// Two symbol blocks of palette 2 and 1, a line block of palette 3, a
// pattern block of palette 2.
const char kPalettes[] =
    "{'enc_svg': ["
    " {'kind': 'symbols', 'palette': 2, 'records': ["
    "  {'name': 'BOYCAR01', 'svg': 'svg-boycar', 'flags': 7, 'scale': 1.5, 'pivot': [-7, 3],"
    "   'box': [-10, -20, 31, 41], 'spacing': [5, 900]},"
    "  {'name': 'LIGHTS11', 'svg': 'svg-lights', 'scale': 0.5, 'pivot': [9, -9]},"
    "  {'name': 'BOYCAR01', 'svg': 'svg-later', 'scale': 3.0}]},"
    " {'kind': 'symbols', 'palette': 1, 'records': ["
    "  {'name': 'DAYSQR01', 'svg': 'svg-day', 'pivot': [1, 2]}]},"
    " {'kind': 'lines', 'palette': 3, 'records': ["
    "  {'name': 'LIGHTS11', 'svg': 'svg-night', 'pivot': [4, 4]}]},"
    " {'kind': 'patterns', 'palette': 2, 'header_size': 12, 'records': ["
    "  {'name': 'DIAMOND1', 'svg': 'svg-diamond', 'spacing': [16, 64]}]}]}";

TEST(DuzEncSvgDefinition, ABlockOfThePaletteAskedForFillsTheSet) {
  const WrittenChart chart(kPalettes);
  ASSERT_EQ(chart.blocks.size(), 4u);
  ASSERT_EQ(chart.Id(0), DuzBlockId_EncSvgSymbols);
  DuzEncSvgDefinition set;
  // 255 is the palette of a set that nothing has been added to. It is also the palette to ask for
  // when a block's header is too short to hold one, as the header size test does.
  EXPECT_EQ(set.m_currentColourPalette, 255);
  EXPECT_EQ(set.toString().toStdString(), "DuzEncSvgDefinition:=> size=0");
  set.Add(chart.Block(0), DuzBlockId_EncSvgSymbols, chart.source, 2, chart.names);

  const UInt32 boycar = chart.Text("BOYCAR01");
  const UInt32 lights = chart.Text("LIGHTS11");
  // Text() answers a missing name with the same value as GetIndex(), so without this check the
  // GetIndex() comparison below could pass on two misses.
  ASSERT_NE(boycar, 0xFFFFFFFFu);
  EXPECT_EQ(set.m_currentColourPalette, 2);
  // The block holds three records but the size is 2, because the two BOYCAR01 records share one
  // name index.
  EXPECT_EQ(set.toString().toStdString(), "DuzEncSvgDefinition:=> size=2");
  // The indices come back in ascending order. Which of the two names has the lower index is up to
  // the writer's dictionary, hence the min and max.
  EXPECT_EQ(set.NameIndices(), (QList<unsigned int>{std::min(boycar, lights), std::max(boycar, lights)}));
  EXPECT_EQ(set.GetIndex(QStringLiteral("BOYCAR01")), boycar);

  // The first record of a name index wins: the later BOYCAR01 is skipped.
  EXPECT_EQ(set.SvgIndex(boycar), chart.Text("svg-boycar"));
  EXPECT_EQ(set.SvgIndex(QStringLiteral("BOYCAR01")), chart.Text("svg-boycar"));
  // 1.5 belongs to the first BOYCAR01 record. The skipped one would have given 3.0.
  EXPECT_EQ(set.ScaleFactor(boycar), 1.5f);
  EXPECT_EQ(set.Flags(QStringLiteral("BOYCAR01")), 7u);
  EXPECT_EQ(set.Flags(boycar), 7u);
  EXPECT_EQ(set.ScaleFactor(QStringLiteral("LIGHTS11")), 0.5f);

  // Every Int16 field by index, by name and scaled (× 1.5 × 2).
  const struct {
    const char* field;
    // The three accessors of a field share one name, so each table row repeats the same expression
    // and the type of the member being initialised picks the overload.
    Int16 (DuzEncSvgDefinition::*byIndex)(UInt32) const;
    Int16 (DuzEncSvgDefinition::*byName)(const QString&) const;
    Int16 (DuzEncSvgDefinition::*scaled)(UInt32, float) const;
    Int16 value, doubled;
  } fields[] = {
      {"PivotX", &DuzEncSvgDefinition::PivotX, &DuzEncSvgDefinition::PivotX, &DuzEncSvgDefinition::PivotX, -7, -21},
      {"PivotY", &DuzEncSvgDefinition::PivotY, &DuzEncSvgDefinition::PivotY, &DuzEncSvgDefinition::PivotY, 3, 9},
      {"BoundingBoxX", &DuzEncSvgDefinition::BoundingBoxX, &DuzEncSvgDefinition::BoundingBoxX,
       &DuzEncSvgDefinition::BoundingBoxX, -10, -30},
      {"BoundingBoxY", &DuzEncSvgDefinition::BoundingBoxY, &DuzEncSvgDefinition::BoundingBoxY,
       &DuzEncSvgDefinition::BoundingBoxY, -20, -60},
      {"BoundingBoxWidth", &DuzEncSvgDefinition::BoundingBoxWidth, &DuzEncSvgDefinition::BoundingBoxWidth,
       &DuzEncSvgDefinition::BoundingBoxWidth, 31, 93},
      {"BoundingBoxHeight", &DuzEncSvgDefinition::BoundingBoxHeight, &DuzEncSvgDefinition::BoundingBoxHeight,
       &DuzEncSvgDefinition::BoundingBoxHeight, 41, 123},
      {"MinimumSpacingDistance", &DuzEncSvgDefinition::MinimumSpacingDistance,
       &DuzEncSvgDefinition::MinimumSpacingDistance, &DuzEncSvgDefinition::MinimumSpacingDistance, 5, 15},
      {"MaximumSpacingDistance", &DuzEncSvgDefinition::MaximumSpacingDistance,
       &DuzEncSvgDefinition::MaximumSpacingDistance, &DuzEncSvgDefinition::MaximumSpacingDistance, 900, 2700},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    EXPECT_EQ((set.*f.byIndex)(boycar), f.value);
    EXPECT_EQ((set.*f.byName)(QStringLiteral("BOYCAR01")), f.value);
    // The record's own scale factor of 1.5 is multiplied by the 2.0 passed in, so a width of 31
    // becomes 31 × 3 = 93.
    EXPECT_EQ((set.*f.scaled)(boycar, 2.0f), f.doubled);
    // 0xFFFFFFF0 is an index that no record has, and it differs from the 0xFFFFFFFF that stands
    // for a miss. An unknown index and an unknown name throw different messages.
    EXPECT_EQ(ThrownBy([&] { (set.*f.byIndex)(0xFFFFFFF0u); }), "Name index not found!");
    EXPECT_EQ(ThrownBy([&] { (set.*f.scaled)(0xFFFFFFF0u, 1.0f); }), "Name index not found!");
    EXPECT_EQ(ThrownBy([&] { (set.*f.byName)(QStringLiteral("NOSUCH")); }), "Name not found!");
  }
  // −7 × 1.5 = −10.5, truncated toward zero.
  EXPECT_EQ(set.PivotX(boycar, 1.0f), -10);
  EXPECT_EQ(set.PivotX(lights, 1.0f), 4);  // 9 × 0.5 = 4.5
  // −9 × 0.5 = −4.5 becomes −4. Rounding down would give −5.
  EXPECT_EQ(set.PivotY(lights, 1.0f), -4);

  // The whole record comes back with its stored values: the maximum spacing is 900 here, not 900 ×
  // 1.5.
  const EncSvgSymbolStruct whole = set.GetSymbolStruct(boycar);
  EXPECT_EQ(whole.NameIndex, boycar);
  EXPECT_EQ(whole.MaximumSpacingDistance, 900);
  EXPECT_EQ(set.GetSymbolStruct(QStringLiteral("LIGHTS11")).PivotY, -9);
}

TEST(DuzEncSvgDefinition, ABlockOfAnotherPaletteAddsNothing) {
  const WrittenChart chart(kPalettes);
  ASSERT_EQ(chart.blocks.size(), 4u);
  DuzEncSvgDefinition set;
  set.Add(chart.Block(1), DuzBlockId_EncSvgSymbols, chart.source, 1, chart.names);
  ASSERT_EQ(set.NameIndices(), QList<unsigned int>{chart.Text("DAYSQR01")});
  // The palette-2 block to the palette-1 set: the set stays as it was.
  set.Add(chart.Block(0), DuzBlockId_EncSvgSymbols, chart.source, 1, chart.names);
  EXPECT_EQ(set.NameIndices(), QList<unsigned int>{chart.Text("DAYSQR01")});
  // A block that does not match leaves no names behind either, so BOYCAR01 is unknown here.
  // Compare the palette change test, where names added earlier outlive their records.
  EXPECT_EQ(set.GetIndex(QStringLiteral("BOYCAR01")), 0xFFFFFFFFu);
  EXPECT_EQ(set.m_currentColourPalette, 1);
  EXPECT_EQ(set.PivotY(QStringLiteral("DAYSQR01")), 2);

  // A fresh set asked for palette 1 with the palette-2 block: empty, palette 1.
  DuzEncSvgDefinition fresh;
  fresh.Add(chart.Block(0), DuzBlockId_EncSvgSymbols, chart.source, 1, chart.names);
  EXPECT_TRUE(fresh.NameIndices().isEmpty());
  // The set takes the palette from the argument of Add(), not from the block, and does so even
  // when no record is accepted.
  EXPECT_EQ(fresh.m_currentColourPalette, 1);
}

TEST(DuzEncSvgDefinition, AnotherPaletteEmptiesTheRecordsAndKeepsTheNames) {
  const WrittenChart chart(kPalettes);
  ASSERT_EQ(chart.blocks.size(), 4u);
  DuzEncSvgDefinition set;
  set.Add(chart.Block(0), DuzBlockId_EncSvgSymbols, chart.source, 2, chart.names);
  const UInt32 boycar = chart.Text("BOYCAR01");
  const UInt32 lights = chart.Text("LIGHTS11");
  // The line block holds palette 3; added with palette 3 it replaces the records.
  set.Add(chart.Block(2), DuzBlockId_EncSvgLines, chart.source, 3, chart.names);
  EXPECT_EQ(set.m_currentColourPalette, 3);
  // LIGHTS11 is in both blocks. Moving from palette 2 to 3 drops the old records first, so its
  // palette 2 record cannot win as the first of its index.
  EXPECT_EQ(set.NameIndices(), QList<unsigned int>{lights});
  EXPECT_EQ(set.SvgIndex(QStringLiteral("LIGHTS11")), chart.Text("svg-night"));

  // BOYCAR01's name still resolves; its record is gone.
  EXPECT_EQ(set.GetIndex(QStringLiteral("BOYCAR01")), boycar);
  // A lookup by name takes two steps, name to index and index to record. When the first succeeds
  // and the second finds nothing, the answer is a default rather than an exception: no SVG index,
  // zero flags, a neutral scale of 1.0 and zero distances.
  EXPECT_EQ(set.SvgIndex(QStringLiteral("BOYCAR01")), 0xFFFFFFFFu);
  EXPECT_EQ(set.Flags(QStringLiteral("BOYCAR01")), 0u);
  EXPECT_EQ(set.ScaleFactor(QStringLiteral("BOYCAR01")), 1.0f);
  EXPECT_EQ(set.PivotX(QStringLiteral("BOYCAR01")), 0);
  EXPECT_EQ(set.MaximumSpacingDistance(QStringLiteral("BOYCAR01")), 0);
  EXPECT_EQ(set.GetSymbolStruct(QStringLiteral("BOYCAR01")).NameIndex, 0xFFFFFFFFu);
  // Asking by index skips the name step, so the missing record throws here although the same
  // symbol asked for by name gives defaults.
  EXPECT_EQ(ThrownBy([&] { set.SvgIndex(boycar); }), "Name index not found!");
  EXPECT_EQ(ThrownBy([&] { set.GetSymbolStruct(boycar); }), "Invalid index!");
  EXPECT_EQ(set.toString().toStdString(), "DuzEncSvgDefinition:=> size=1");

  // Palette 2 again with the line block of palette 3: emptied, nothing added.
  set.Add(chart.Block(2), DuzBlockId_EncSvgLines, chart.source, 2, chart.names);
  // The change of palette empties the set before the block's own palette is compared, so a block
  // that does not match still costs the set its old records.
  EXPECT_TRUE(set.NameIndices().isEmpty());
  EXPECT_EQ(set.GetIndex(QStringLiteral("LIGHTS11")), lights);
}

TEST(DuzEncSvgDefinition, HeaderSizeDecidesWhereRecordsStart) {
  const WrittenChart chart(kPalettes);
  ASSERT_EQ(chart.blocks.size(), 4u);
  ASSERT_EQ(chart.Id(3), DuzBlockId_EncSvgPatterns);
  DuzEncSvgDefinition set;
  set.Add(chart.Block(3), DuzBlockId_EncSvgPatterns, chart.source, 2, chart.names);
  const UInt32 diamond = chart.Text("DIAMOND1");
  // This block's header is 12 bytes long. Reading the right name index shows that the records are
  // found from the stored header size and not from a fixed offset.
  EXPECT_EQ(set.NameIndices(), QList<unsigned int>{diamond});
  EXPECT_EQ(set.SvgIndex(diamond), chart.Text("svg-diamond"));
  EXPECT_EQ(set.MinimumSpacingDistance(diamond), 16);
  EXPECT_EQ(set.MaximumSpacingDistance(QStringLiteral("DIAMOND1")), 64);

  // Headers of 40 and 4 bytes (a 4-byte one leaves the palette 255).
  const struct {
    const char* call;
    EncColorPaletteId palette;
    UInt32 firstName;
  } cases[] = {
      {"P.enc_svg_payload(2, [P.enc_svg_record(30, 31, pivot=(2, 2))], header_size=40)", 2, 30},
      {"P.enc_svg_payload(2, [P.enc_svg_record(32, 33)], header_size=4)", 255, 32},
      {"P.enc_svg_payload(2, [P.enc_svg_record(34, 35)], header_size=8)", 2, 34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    DuzEncSvgDefinition one;
    // The block is built in memory, so there is no source to pass. The names come from FixedNames,
    // which has a name for each index used in the table.
    one.Add(StyleBlock(DuzBlockId_EncSvgSymbols, WriterPayload(c.call)), DuzBlockId_EncSvgSymbols, {}, c.palette,
            DuzDictionaryPtr(new FixedNames));
    EXPECT_EQ(one.NameIndices(), QList<unsigned int>{c.firstName});
    // Each record in the table is made with an SVG index one above its name index, such as 30 and
    // 31. A wrong start offset would break that pair.
    EXPECT_EQ(one.SvgIndex(c.firstName), c.firstName + 1);
  }
}

TEST(DuzEncSvgDefinition, RefusedBlocks) {
  const QByteArray good = WriterPayload("P.enc_svg_payload(2, [P.enc_svg_record(1, 2)])");
  const DuzDictionaryPtr names(new FixedNames);
  const struct {
    const char* what;
    QByteArray payload;
    DuzBlockId id;
    std::string error;
  } cases[] = {
      {"another block id", good, DuzBlockId_EncSvgLines, "This block is not the block you are looking for..."},
      {"no header", QByteArray(), DuzBlockId_EncSvgSymbols, "Error reading ENC SVG symbol table"},
      {"three bytes", good.left(3), DuzBlockId_EncSvgSymbols, "Error reading ENC SVG symbol table"},
      {"a header past the payload",
       WriterPayload("P.enc_svg_payload(2, [], header_size=41)[:40]"),
       DuzBlockId_EncSvgSymbols, "Error reading ENC SVG symbol table"},
      {"a negative header size", WriterPayload("P.enc_svg_payload(2, [], header_size=-8)"),
       DuzBlockId_EncSvgSymbols, "Error reading ENC SVG symbol table"},
      {"a record 10 bytes long", WriterPayload("P.enc_svg_payload(2, [P.enc_svg_record(1, 2)], tail=10)"),
       DuzBlockId_EncSvgSymbols, "Error reading ENC SVG symbol information"},
      {"a record 31 bytes long", WriterPayload("P.enc_svg_payload(2, [], tail=31)"), DuzBlockId_EncSvgSymbols,
       "Error reading ENC SVG symbol information"},
      {"a record 1 byte long", WriterPayload("P.enc_svg_payload(2, [], tail=1)"), DuzBlockId_EncSvgSymbols,
       "Error reading ENC SVG symbol information"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const duz_test::QtMessages quiet;  // Qt names the seek past the payload
    // A fresh set for each case keeps anything added before an error from reaching the next one.
    DuzEncSvgDefinition set;
    // The block always carries the symbols id, and c.id is the id Add() is told to expect. The
    // first case fails on that mismatch alone, since its payload is a good one.
    EXPECT_EQ(ThrownBy([&] { set.Add(StyleBlock(DuzBlockId_EncSvgSymbols, c.payload), c.id, {}, 2, names); }),
              c.error);
  }
  // The whole records before a cut one are kept.
  DuzEncSvgDefinition cut;
  // Index 5 is the case with one whole record followed by 10 stray bytes. Adding a row above it in
  // the table would change which payload is used here.
  EXPECT_EQ(ThrownBy([&] { cut.Add(StyleBlock(DuzBlockId_EncSvgSymbols, cases[5].payload), DuzBlockId_EncSvgSymbols,
                                   {}, 2, names); }),
            "Error reading ENC SVG symbol information");
  // Records are stored as they are read, so an exception from Add() does not undo the ones before
  // it. A caller that catches the error still holds a partly filled set.
  EXPECT_EQ(cut.NameIndices(), QList<unsigned int>{1});

  DuzEncSvgDefinition set;
  // A null block is refused with the same message as a block of the wrong id, while checkBlockId()
  // merely answers false for it.
  EXPECT_EQ(ThrownBy([&] { set.Add(DuzBlockPtr(), DuzBlockId_EncSvgSymbols, {}, 2, names); }),
            "This block is not the block you are looking for...");
  EXPECT_FALSE(set.checkBlockId(DuzBlockPtr(), DuzBlockId_EncSvgSymbols));
  EXPECT_TRUE(set.checkBlockId(StyleBlock(DuzBlockId_EncSvgPatterns, good), DuzBlockId_EncSvgPatterns));
  // The answer follows the block's id: the same payload that matches as a pattern block does not
  // match as a symbol block.
  EXPECT_FALSE(set.checkBlockId(StyleBlock(DuzBlockId_EncSvgPatterns, good), DuzBlockId_EncSvgSymbols));
  // A header of exactly the payload holds no records; whole records only are fine.
  set.Add(StyleBlock(DuzBlockId_EncSvgSymbols, good.left(8)), DuzBlockId_EncSvgSymbols, {}, 2, names);
  EXPECT_TRUE(set.NameIndices().isEmpty());
  set.Add(StyleBlock(DuzBlockId_EncSvgSymbols, good), DuzBlockId_EncSvgSymbols, {}, 2, names);
  EXPECT_EQ(set.NameIndices(), QList<unsigned int>{1});
}

TEST(DuzEncSvgDefinition, LookupsByNameAndTheirMisses) {
  const QByteArray payload = WriterPayload(
      "P.enc_svg_payload(5, [P.enc_svg_record(20, 1), P.enc_svg_record(21, 2), P.enc_svg_record(7, 3),"
      " P.enc_svg_record(20, 9)])");
  DuzEncSvgDefinition set;
  set.Add(StyleBlock(DuzBlockId_EncSvgSymbols, payload), DuzBlockId_EncSvgSymbols, {}, 5,
          DuzDictionaryPtr(new FixedNames));
  // Four records give three indices, because the second record of index 20 is skipped. The order
  // is by index, not by position in the block, so 7 comes first.
  EXPECT_EQ(set.NameIndices(), (QList<unsigned int>{7, 20, 21}));
  // Two indices named alike: the later one takes the name.
  EXPECT_EQ(set.GetIndex(QStringLiteral("twin")), 21u);
  EXPECT_EQ(set.SvgIndex(QStringLiteral("twin")), 2u);
  // Index 20 has lost its name to 21 but its record can still be reached by index. The value 1
  // also shows that its first record won over the later one with 9.
  EXPECT_EQ(set.SvgIndex(20u), 1u);
  EXPECT_EQ(set.GetIndex(QStringLiteral("n7")), 7u);

  // GetIndex() reports an unknown name by its return value, whereas the accessors below throw.
  // GetSymbolStruct() has messages of its own, so the exact text tells the two paths apart.
  EXPECT_EQ(set.GetIndex(QStringLiteral("NOSUCH")), 0xFFFFFFFFu);
  EXPECT_EQ(ThrownBy([&] { set.SvgIndex(QStringLiteral("NOSUCH")); }), "Name not found!");
  EXPECT_EQ(ThrownBy([&] { set.ScaleFactor(QStringLiteral("NOSUCH")); }), "Name not found!");
  EXPECT_EQ(ThrownBy([&] { set.GetSymbolStruct(QStringLiteral("NOSUCH")); }), "Invalid name");
  EXPECT_EQ(ThrownBy([&] { set.GetSymbolStruct(8u); }), "Invalid index!");
  EXPECT_EQ(ThrownBy([&] { set.Flags(8u); }), "Name index not found!");

  // Without a dictionary the set answers by name index only.
  DuzEncSvgDefinition unnamed;
  unnamed.Add(StyleBlock(DuzBlockId_EncSvgSymbols, payload), DuzBlockId_EncSvgSymbols, {}, 5, {});
  EXPECT_EQ(unnamed.SvgIndex(7u), 3u);
  EXPECT_TRUE(unnamed.m_symbolNameToIndexTable.isEmpty());
}

TEST(DuzEncSvgDefinition, ScaleInSinglePrecisionTruncatedAndCut) {
  // An empty set is enough, since scale() works from its three arguments and needs no record.
  const DuzEncSvgDefinition set;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    Int16 value;
    float scaleFactor, encScaleFactor;
    Int16 result;
  } cases[] = {
      {-7, 1.5f, 2.0f, -21},
      {-7, 1.5f, 1.0f, -10},
      {7, 1.5f, 1.0f, 10},
      {10, 0.7f, 1.0f, 7},        // 0.7f × 10 rounds to 7.0 in float (6.9999998 in double)
      {3, 0.5f, 1.0f, 1},
      {-1, 0.999f, 1.0f, 0},
      {30000, 2.0f, 1.0f, -5536},  // 60000 cut to 16 bits
      {16384, 2.0f, 1.0f, -32768},
      {32767, 1.0f, 1.0f, 32767},
      {-32768, 1.0f, 1.0f, -32768},
      {1, 1e10f, 1.0f, -1},        // saturates at 0x7FFFFFFF, whose low half is −1
      {-1, 1e10f, 1.0f, 0},        // saturates at 0x80000000
      {1, nan, 1.0f, 0},
      {1, 1.0f, inf, -1},
      {0, inf, 1.0f, 0},           // 0 × ∞ is NaN
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " x " << c.scaleFactor << " x " << c.encScaleFactor);
    // The product is truncated to a 32-bit integer and the low 16 bits are kept, so 16384 × 2 =
    // 32768 becomes −32768 rather than being held at 32767. Products too large for 32 bits
    // saturate first, and NaN gives 0.
    EXPECT_EQ(set.scale(c.value, c.scaleFactor, c.encScaleFactor), c.result);
  }
}

// ---- Mariner settings -----------------------------------------------------------------

// The seven values in record order: safety depth, shallow, safety and deep
// contours, distance and time tags, lights' nominal range.
std::array<double, 7> Values(const DuzEncMarinerSettings& s) {
  // The rows of expected values further down list their numbers in this order, so the two have to
  // change together.
  return {s.m_safetyDepth, s.m_shallowContour, s.m_safetyContour, s.m_deepContour,
          s.m_distanceTags, s.m_timeTags,      s.m_lightsNominalRange};
}

TEST(DuzEncMarinerSettings, TheDefaults) {
  const DuzEncMarinerSettings s;
  EXPECT_EQ(s.m_dataSize, 36);
  EXPECT_EQ(s.m_reserved, 0);
  EXPECT_EQ(s.m_flags, 0u);
  // These defaults belong to a settings object made without a block. Fields that a short block
  // leaves out are read as zero instead, as the data size test shows.
  EXPECT_EQ(Values(s), (std::array<double, 7>{30.0, 2.0, 30.0, 30.0, 0.0, 0.0, 9.0}));
}

TEST(DuzEncMarinerSettings, FromARecordWidened) {
  EncMarinerSettingsStruct record;
  record.DataSize = 20;
  record.reserved = 3;
  record.Flags = 0x80000001u;
  record.SAFETY_DEPTH = 0.1f;
  record.LightsNominalRange = 12.25f;
  const DuzEncMarinerSettings s(record);
  EXPECT_EQ(s.m_dataSize, 20);
  EXPECT_EQ(s.m_reserved, 3);
  EXPECT_EQ(s.m_flags, 0x80000001u);
  // Widening a float to double keeps the float's exact value, and 0.1f is not the double nearest
  // to 0.1. Comparing with a plain 0.1 would fail, which the next check confirms.
  EXPECT_EQ(s.m_safetyDepth, static_cast<double>(0.1f));
  EXPECT_NE(s.m_safetyDepth, 0.1);
  // The contour was never set on the record, so this 2.0 is the default of the record itself,
  // carried over.
  EXPECT_EQ(s.m_shallowContour, 2.0);
  // The record's DataSize of 20 does not limit this constructor: the last field is copied although
  // it lies beyond 20 bytes. The size matters when the settings are read from a block.
  EXPECT_EQ(s.m_lightsNominalRange, 12.25);
}

// The settings block of a written chart through the file source.
DuzEncMarinerSettingsPtr WrittenSettings(const std::string& mariner) {
  const WrittenChart chart("{'mariner': " + mariner + "}");
  EXPECT_EQ(chart.blocks.size(), 1u);
  // ASSERT_EQ cannot be used in a function that returns a value, so a wrong block count is
  // recorded above and a null pointer is returned. The caller then stops on its own null check.
  if (chart.blocks.size() != 1) return {};
  return chart.source->GetDuzEncMarinerSettings(chart.Block(0));
}

TEST(DuzEncMarinerSettings, TheRecordAtEachDataSize) {
  const std::string values =
      "'flags': 0x01020304, 'reserved': 9, 'safety_depth': 12.5, 'shallow_contour': 3.0, 'safety_contour': 10.0,"
      " 'deep_contour': 50.0, 'distance_tags': 1.5, 'time_tags': 6.0, 'lights_nominal_range': 2.0";
  const struct {
    // The cases follow the record's layout: size in bytes 0–1, reserved in 2–3, flags in 4–7, then
    // seven 4-byte floats in 8–35. A size of 12 thus ends just after the safety depth, and 36 is
    // the whole record.
    int dataSize;
    std::array<double, 7> values;
    UInt32 flags;
    UInt16 reserved;
  } cases[] = {
      {36, {12.5, 3.0, 10.0, 50.0, 1.5, 6.0, 2.0}, 0x01020304u, 9},
      {40, {12.5, 3.0, 10.0, 50.0, 1.5, 6.0, 2.0}, 0x01020304u, 9},
      {37, {12.5, 3.0, 10.0, 50.0, 1.5, 6.0, 2.0}, 0x01020304u, 9},
      {35, {12.5, 3.0, 10.0, 50.0, 1.5, 6.0, 0.0}, 0x01020304u, 9},  // 2.0f's high byte not read
      {32, {12.5, 3.0, 10.0, 50.0, 1.5, 6.0, 0.0}, 0x01020304u, 9},
      {12, {12.5, 0, 0, 0, 0, 0, 0}, 0x01020304u, 9},
      {8, {0, 0, 0, 0, 0, 0, 0}, 0x01020304u, 9},
      {3, {0, 0, 0, 0, 0, 0, 0}, 0u, 9},  // the low byte of `reserved`
      {2, {0, 0, 0, 0, 0, 0, 0}, 0u, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataSize);
    const DuzEncMarinerSettingsPtr s =
        WrittenSettings("{'data_size': " + std::to_string(c.dataSize) + ", " + values + "}");
    ASSERT_FALSE(s.isNull());
    // The announced size is kept as it stands, even at 37 or 40 where it exceeds the fields. The
    // extra bytes change none of the values.
    EXPECT_EQ(s->m_dataSize, c.dataSize);
    EXPECT_EQ(s->m_flags, c.flags);
    EXPECT_EQ(s->m_reserved, c.reserved);
    // Fields past the announced size are zero, not the defaults of 30, 2 or 9. In the 35-byte case
    // the last float loses its high byte, and the remaining bytes of 2.0f are zero, so it reads as
    // 0.0.
    EXPECT_EQ(Values(*s), c.values);
  }
}

TEST(DuzEncMarinerSettings, RefusedBlocks) {
  const WrittenChart chart(
      "{'mariner': {'data_size': 36, 'length': 20},"
      " 'enc_svg': [{'kind': 'symbols', 'palette': 1, 'records': []}]}");
  ASSERT_EQ(chart.blocks.size(), 2u);
  // The symbol block comes first in the chain although the description names the mariner settings
  // first, so the mariner block is number 1 below.
  ASSERT_EQ(chart.Id(0), DuzBlockId_EncSvgSymbols);
  EXPECT_EQ(ThrownBy([&] { chart.source->GetDuzEncMarinerSettings(chart.Block(0)); }),
            "Block is not ENC mariner settings");
  // The braces matter: with parentheses this statement would declare a function and construct
  // nothing, so there would be no exception to catch.
  EXPECT_EQ(ThrownBy([&] { DuzEncMarinerSettings{DuzBlockPtr()}; }), "Block is not ENC mariner settings");
  // 36 bytes announced, 20 stored.
  EXPECT_EQ(ThrownBy([&] { chart.source->GetDuzEncMarinerSettings(chart.Block(1)); }),
            "Error reading ENC Mariner setting");

  const struct {
    const char* what;
    QByteArray payload;
  } cases[] = {
      {"no bytes", QByteArray()},
      {"one byte", QByteArray(1, '\x24')},
      {"a size of 1", WriterPayload("P.mariner_payload(1)")},
      {"a size of 0", WriterPayload("P.mariner_payload(0)")},
      {"a size of 3 over 2 bytes", WriterPayload("P.mariner_payload(3, length=2)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The size field takes two bytes itself, so a payload shorter than that, or an announced size
    // of 0 or 1, is refused. A size of 2 is the smallest that the test above reads with success.
    // The last case announces one byte more than is stored.
    EXPECT_EQ(ThrownBy([&] { DuzEncMarinerSettings{StyleBlock(DuzBlockId_EncMarinerSettings, c.payload)}; }),
              "Error reading ENC Mariner setting");
  }
}

}  // namespace

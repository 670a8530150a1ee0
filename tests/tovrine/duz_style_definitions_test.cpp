// Colour tables and the point, line and area definitions: the stored
// layouts (blocks written by our chart writer, tools/duzgen, and byte
// images), the record tests, the bounds of every accessor, and the brushes
// and pens the definitions make.
#include <gtest/gtest.h>

#include <QBrush>
#include <QPen>

#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzAreaDefinition.h"
#include "tovrine/DuzColorTable.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzLineDefinition.h"
#include "tovrine/DuzLinePattern.h"
#include "tovrine/DuzPointDefinition.h"

using namespace DuzLib;
using duz_test::At;
using duz_test::Bytes;
using duz_test::ChartFolder;
using duz_test::Q;
using duz_test::StyleBlock;
using duz_test::ThrownBy;
using duz_test::Words;

namespace {

// A colour table of the given 0xAARRGGBB words, name index 7.
DuzColorTablePtr DefsColours(std::initializer_list<std::uint32_t> words) {
  // The words go out low byte first, so 0xFF000001 is stored as 01 00 00 FF, the blue, green, red,
  // alpha order the table reads. It comes back as an opaque colour with blue 1.
  Bytes b;
  b.i32(7);
  for (const std::uint32_t w : words) b.u32(w);
  return DuzColorTablePtr::create(StyleBlock(DuzBlockId_ColorTable, b.get()));
}

// Source values for one line record. The defaults stand for a line with nothing set: -1, 0xFFFF or
// 0xFFFFFFFF for an absent index and 0 for thickness, flags and native level. The tests name just
// the fields they need, and designated initialisers must follow the order declared here.
struct DefsLine {
  Int32 text = -1, colour = -1, thickness = 0, background = -1, backgroundThickness = 0;
  UInt16 pattern = 0xFFFF, flags = 0, backgroundPattern = 0xFFFF;
  byte nativeLevel = 0;
  Int32 displayName = -1;
  UInt32 vectorPattern = 0xFFFFFFFF, name = 0xFFFFFFFF;

  // Writes the fields in their stored order: 20 bytes of colours and thicknesses with the text
  // index, 6 of patterns and flags, the native level with one filler byte, then 12 bytes of
  // indices. That makes exactly 40, the record size DefsLines puts in the header, so a field added
  // here has to change that number too.
  void Put(Bytes& b) const {
    b.i32(text).i32(colour).i32(thickness).i32(background).i32(backgroundThickness);
    b.u16(pattern).u16(flags).u16(backgroundPattern).u8(nativeLevel).u8(0);
    b.i32(displayName).u32(vectorPattern).u32(name);
  }
};

// Builds a table from a header of two words, 8 and the record size 40, and the records straight
// after it. Two lines give 8 + 2 × 40 = 88 bytes, which leaves no remainder for the reader to
// refuse.
DuzLineDefinition DefsLines(std::initializer_list<DefsLine> lines) {
  Bytes b;
  b.i32(8).i32(40);
  for (const DefsLine& l : lines) l.Put(b);
  return DuzLineDefinition(StyleBlock(DuzBlockId_LineDefinitions, b.get()));
}

// Two patterns: 0 is 4, 2; 1 is 1, 3.
DuzLinePatternInterfacePtr DefsPatterns() {
  // The two patterns share their first eight bytes and differ only in the two floats, which
  // PatternsOnPens expects back as the dash pattern. A pattern's index is its place in this
  // payload.
  Bytes b;
  b.u8(8).u8(1).u8(0).u8(0).i32(8).f32(4).f32(2);
  b.u8(8).u8(1).u8(0).u8(0).i32(8).f32(1).f32(3);
  return QSharedPointer<DuzDashLinePatternDefinition>::create(StyleBlock(DuzBlockId_LinePatterns, b.get()));
}

// ---- Colour tables ------------------------------------------------------------------

TEST(DuzColorTable, ColoursAreBlueGreenRedAlpha) {
  // The bytes 00 00 FF 80 must come back as red 255 with alpha 128. The second colour uses four
  // different values, 1 to 4, so that any two swapped channels show.
  const auto table = DuzColorTablePtr::create(
      StyleBlock(DuzBlockId_ColorTable, Bytes().i32(42).u8(0x00).u8(0x00).u8(0xFF).u8(0x80).u8(1).u8(2).u8(3).u8(4).get()));
  EXPECT_EQ(table->m_nameIndex, 42);
  ASSERT_EQ(table->m_colors.size(), 2u);
  EXPECT_EQ(table->m_colors[0], QColor(255, 0, 0, 128));
  EXPECT_EQ(table->m_colors[1], QColor(3, 2, 1, 4));
}

TEST(DuzColorTable, ColourCountIsWholeWordsAfterTheName) {
  // The count is (payload - 4) / 4 rounded down: 7 bytes leave 3 after the name index and give no
  // colour, 11 leave 7 and give one. Leftover bytes are dropped here, not refused.
  const struct {
    int payload;
    std::size_t colours;
  } cases[] = {{4, 0}, {7, 0}, {8, 1}, {11, 1}, {12, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    const DuzColorTable table(StyleBlock(DuzBlockId_ColorTable, Bytes().i32(-1).ramp(c.payload - 4, 9).get()));
    EXPECT_EQ(table.m_nameIndex, -1);
    EXPECT_EQ(table.m_colors.size(), c.colours);
  }
  // The three spare bytes of an 11-byte table are not a colour.
  const DuzColorTable eleven(StyleBlock(DuzBlockId_ColorTable, Bytes().i32(0).u32(0x11223344).ramp(3, 7).get()));
  // The word 0x11223344 has its alpha in the top byte, so it reads as red 0x22, green 0x33, blue
  // 0x44 and alpha 0x11.
  EXPECT_EQ(eleven.m_colors[0], QColor(0x22, 0x33, 0x44, 0x11));
}

TEST(DuzColorTable, RefusesOtherBlocksAndPayloadsWithoutAName) {
  // The payload would do for a colour table, so the block's id alone causes the refusal.
  EXPECT_EQ(ThrownBy([] { DuzColorTable t(StyleBlock(DuzBlockId_TextureMap, Bytes().i32(0).get())); }),
            "Not a color table block");
  // A null block gets the same text as a wrong id. The braces matter: with parentheses the
  // statement would declare a function and construct nothing.
  EXPECT_EQ(ThrownBy([] { DuzColorTable t{DuzBlockPtr()}; }), "Not a color table block");
  // The name index takes four bytes, so payloads of 0 to 3 bytes fail on the read, after the id
  // has been accepted.
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(ThrownBy([n] { DuzColorTable t(StyleBlock(DuzBlockId_ColorTable, Bytes().ramp(n).get())); }),
              "Error reading Color Table.");
  }
}

TEST(DuzColorTable, ColourLookupStopsAtTheTable) {
  // The blues 1 and 2 tell the entries apart. Color answers a bad index with a null pointer, where
  // the definition tables throw, so callers have to test the result before using it.
  const auto table = DefsColours({0xFF000001, 0xFF000002});
  ASSERT_NE(table->Color(1), nullptr);
  EXPECT_EQ(table->Color(1)->blue(), 2);
  EXPECT_EQ(table->Color(2), nullptr);
  EXPECT_EQ(table->Color(-1), nullptr);
}

// ---- Definition tables written by the chart writer ----------------------------------

const char kDefinitionChart[] =
    "import presentation as P\n"
    "class Texts: pass\n"
    "tb = Texts(); tb.texts = R.Texts()\n"
    "def pres(**kw): return P.Presentation(kw, tb)\n"
    "areas = [{'text': 3, 'colour': 1, 'display_name': 'Land'}, {'colour': 2}]\n"
    "points = [{'text': 1, 'icon': 5, 'flags': 16 | 1, 'display_name': 'Buoy', 'vector_symbol': 'BOYCAR'},\n"
    "          {'flags': 64 | 2}, {'icon': 0, 'flags': 64 | 4}]\n"
    "lines = [{'colour': 1, 'thickness': 2, 'background': 0, 'background_thickness': 3, 'pattern': 1,\n"
    "          'flags': 1, 'background_pattern': 0, 'native_level': 9, 'display_name': 'Coast', 'name': 'CSTLN'},\n"
    "         {'colour': 0, 'thickness': 1, 'text': 2}]\n"
    "c = K.Chart()\n"
    "b = {}\n"
    "b['areas12'] = c.add(773, pres(areas=areas).areas() + bytes([1, 2, 3, 4, 5]))\n"
    "b['areas8'] = c.add(773, pres(areas=areas, definition_sizes={'areas': 8}).areas())\n"
    "b['areas16'] = c.add(773, pres(areas=areas, definition_sizes={'areas': 16}).areas())\n"
    "b['points20'] = c.add(771, pres(points=points).points())\n"
    "b['points12'] = c.add(771, pres(points=points, definition_sizes={'points': 12}).points())\n"
    "b['lines40'] = c.add(772, pres(lines=lines).lines())\n"
    "b['lines44'] = c.add(772, pres(lines=lines, definition_sizes={'lines': 44}).lines())\n"
    "b['linesShort'] = c.add(772, pres(lines=lines).lines() + bytes(39))\n"
    "b['colours'] = c.add(768, struct.pack('<i', 5) + bytes([0, 0, 255, 128, 10, 20, 30, 255]))\n"
    "save(c, 'styles.duz')\n"
    "for n, blk in b.items(): print(n, blk.offset)\n"
    "for t in ['Land', 'Buoy', 'BOYCAR', 'Coast', 'CSTLN']: print('text_' + t, tb.texts(t))\n";

// Runs the chart script once and lets the tests of this suite read the blocks back by name. The
// script prints a line for each block with its offset and a line for each text with its index;
// these pairs are the link between the written file and the expectations below.
class DuzDefinitionBlocks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder comes first because the script writes into it. The assertion on the script's
    // success returns from this function, so the chart is opened only after it was written.
    folder_ = new ChartFolder;
    bool ok = false;
    words_ = new std::map<std::string, std::string>(Words(folder_->Write(kDefinitionChart, &ok)));
    ASSERT_TRUE(ok);
    source_ = new DuzFileSourcePtr(DuzFileSourceFile::Create(Q(folder_->file("styles.duz"))));
  }
  static void TearDownTestSuite() {
    // Taken down in the reverse order of the set-up, so that the source on styles.duz is let go
    // before the folder that holds the file.
    delete source_;
    delete words_;
    delete folder_;
  }
  // Turns the name printed by the script into the block's offset and reads the block there. The id
  // has to suit the kind the script stored under that name, as the constructors refuse a block
  // with another id.
  static DuzBlockPtr Block(const std::string& name, DuzBlockId id) { return (*source_)->GetBlock(At(*words_, name), id); }
  // Looks up the index the script printed for a text, so the tests need not know the order in
  // which the writer numbered its texts.
  static Int32 Text(const std::string& t) { return static_cast<Int32>(At(*words_, "text_" + t)); }

  // Held by pointer so that they are made in SetUpTestSuite and deleted in TearDownTestSuite, and
  // not during static initialisation. The tests share them and only read.
  static ChartFolder* folder_;
  static std::map<std::string, std::string>* words_;
  static DuzFileSourcePtr* source_;
};
ChartFolder* DuzDefinitionBlocks::folder_ = nullptr;
std::map<std::string, std::string>* DuzDefinitionBlocks::words_ = nullptr;
DuzFileSourcePtr* DuzDefinitionBlocks::source_ = nullptr;

TEST_F(DuzDefinitionBlocks, AreasAtEachStoredSize) {
  // The stored record size sets the step from one record to the next, while the fields read stop
  // at the known 12 bytes. With 8-byte records the display name is not stored and keeps its preset
  // of -1.
  const struct {
    const char* block;
    Int32 count;
    Int32 secondText;  // what lies where the second record's text is read
    Int32 displayName;  // the first record's; -1 when the size does not reach it
  } cases[] = {
      // 8 + 2 × 12 + 5 bytes: the spare five are not a record.
      {"areas12", 2, -1, Text("Land")},
      {"areas8", 2, -1, -1},
      // 4 bytes after each record are skipped.
      {"areas16", 2, -1, Text("Land")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    // For areas12 the 37 bytes less the 8-byte header leave 29, and 29 / 12 gives two whole
    // records. Area tables tolerate such a remainder; line tables do not.
    const DuzAreaDefinition areas(Block(c.block, DuzBlockId_AreaDefinitions));
    ASSERT_EQ(areas.Count(), c.count);
    EXPECT_EQ(areas.at(0).TextIndex, 3);
    EXPECT_EQ(areas.at(0).ColorIndex, 1);
    EXPECT_EQ(areas.at(0).DisplayNameIndex, c.displayName);
    EXPECT_EQ(areas[1].TextIndex, c.secondText);
    EXPECT_EQ(areas[1].ColorIndex, 2);
    EXPECT_EQ(areas[1].DisplayNameIndex, -1);
    EXPECT_TRUE(areas.HasText(0));
    EXPECT_FALSE(areas.HasText(1));
    EXPECT_EQ(areas.HasDisplayName(0), c.displayName >= 0);
    // The static Create must find the same two records as the constructor.
    EXPECT_EQ(DuzAreaDefinition::Create(Block(c.block, DuzBlockId_AreaDefinitions)).size(), 2u);
  }
}

TEST_F(DuzDefinitionBlocks, PointsAndTheirRecordTests) {
  const DuzPointDefinition points(Block("points20", DuzBlockId_PointDefinitions));
  ASSERT_EQ(points.Count(), 3);
  // The first point sets every field in the script, so this record checks the full 20-byte layout,
  // with its last two fields compared against the printed text indices.
  const DuzPointDefinitionStruct buoy = points.at(0);
  EXPECT_EQ(buoy.TextIndex, 1);
  EXPECT_EQ(buoy.IconIndex, 5);
  EXPECT_EQ(buoy.DisplayNameIndex, Text("Buoy"));
  EXPECT_EQ(buoy.VectorSymbolNameIndex, Text("BOYCAR"));
  EXPECT_TRUE(points.HasText(0));
  EXPECT_TRUE(points.HasIcon(0));
  EXPECT_TRUE(points.HasDisplayName(0));
  EXPECT_TRUE(points.LinkTextAndIcon(0));
  EXPECT_TRUE(buoy.HasVectorSymbolNameIndex());
  EXPECT_TRUE(buoy.isOrientationNorthUp());
  // No icon, the SVG flag: an SVG icon, direction up.
  EXPECT_FALSE(points.HasIcon(1));
  EXPECT_TRUE(points[1].HasSvgIcon());
  EXPECT_TRUE(points[1].isOrientationDirectionUp());
  // The script gives this point no text, and its flags 64 | 2 do not link text and icon.
  EXPECT_FALSE(points.HasText(1));
  EXPECT_FALSE(points.LinkTextAndIcon(1));
  // An icon with the SVG flag is neither a plain nor an SVG icon.
  EXPECT_FALSE(points.HasIcon(2));
  EXPECT_FALSE(points[2].HasSvgIcon());
  // The flags of this record are 64 | 4, and they do not make it read as screen up.
  EXPECT_FALSE(points[2].isOrientationScreenUp());

  // Records of 12 bytes keep the defaults of the last two fields.
  const DuzPointDefinition shortPoints(Block("points12", DuzBlockId_PointDefinitions));
  ASSERT_EQ(shortPoints.Count(), 3);
  EXPECT_EQ(shortPoints[0].IconIndex, 5);
  EXPECT_EQ(shortPoints[0].DisplayNameIndex, -1);
  EXPECT_EQ(shortPoints[0].VectorSymbolNameIndex, -1);
  // The flags survive in 12-byte records because they follow the text and icon indices, within the
  // part that is stored.
  EXPECT_EQ(shortPoints[1].Flags, 64 | 2);
}

TEST_F(DuzDefinitionBlocks, LinesFillTheirPayload) {
  // The 44-byte form has four more bytes after each record. The second line's values come out
  // right only if the reader steps by the stored size and skips them.
  for (const char* name : {"lines40", "lines44"}) {
    SCOPED_TRACE(name);
    const DuzLineDefinition lines(Block(name, DuzBlockId_LineDefinitions));
    ASSERT_EQ(lines.Count(), 2);
    const DuzLineDefinitionStruct coast = lines.at(0);
    EXPECT_EQ(coast.ColorIndex, 1);
    EXPECT_EQ(coast.Thickness, 2);
    EXPECT_EQ(coast.BackgroundColorIndex, 0);
    EXPECT_EQ(coast.BackgroundThickness, 3);
    EXPECT_EQ(coast.LinePatternIndex, 1);
    EXPECT_EQ(coast.Flags, DuzLineDefinitionFlags_BackgroundPattern);
    EXPECT_EQ(coast.BackgroundPatternIndex, 0);
    EXPECT_EQ(coast.DisplayNameIndex, Text("Coast"));
    // NameIndex is unsigned, hence the cast. A line without a name gives 0xFFFFFFFF, not -1.
    EXPECT_EQ(lines.NameIndex(0), static_cast<UInt32>(Text("CSTLN")));
    EXPECT_EQ(lines.NativeLevel(0), 9);
    EXPECT_TRUE(lines.HasNativeLevel(0));
    EXPECT_TRUE(lines.HasBackground(0));
    EXPECT_TRUE(lines.HasDisplayName(0));
    EXPECT_FALSE(lines.HasText(0));
    // The second line leaves out most fields in the script, so its expectations check what the
    // writer stores as absent and how the record tests read that.
    EXPECT_TRUE(lines.HasText(1));
    EXPECT_FALSE(lines.HasBackground(1));
    EXPECT_FALSE(lines.HasNativeLevel(1));
    EXPECT_FALSE(lines.HasDisplayName(1));
    EXPECT_EQ(lines.NameIndex(1), 0xFFFFFFFFu);
    EXPECT_FALSE(lines[1].HasLinePattern());
    EXPECT_FALSE(lines[1].HasVectorPatternIndex());
  }
  // One byte short of a third record.
  EXPECT_EQ(ThrownBy([&] { DuzLineDefinition l(Block("linesShort", DuzBlockId_LineDefinitions)); }),
            "Error reading Line Definition.");
}

TEST_F(DuzDefinitionBlocks, ColourTableAsWritten) {
  // The script's bytes 10, 20, 30, 255 are blue, green, red and alpha, so the second colour is red
  // 30, green 20, blue 10.
  const DuzColorTable table(Block("colours", DuzBlockId_ColorTable));
  EXPECT_EQ(table.m_nameIndex, 5);
  ASSERT_EQ(table.m_colors.size(), 2u);
  EXPECT_EQ(table.m_colors[0], QColor(255, 0, 0, 128));
  EXPECT_EQ(table.m_colors[1], QColor(30, 20, 10, 255));
}

// ---- Bounds and refusals -------------------------------------------------------------

TEST(DuzDefinitions, EveryAccessorChecksItsBounds) {
  Bytes area;
  // After the header come two records of three words: text -1, colour 0, display name -1, then the
  // same with colour 2. The differing colours show below which record an index reached.
  area.i32(8).i32(12).i32(-1).i32(0).i32(-1).i32(-1).i32(2).i32(-1);
  const DuzAreaDefinition areas(StyleBlock(DuzBlockId_AreaDefinitions, area.get()));
  Bytes point;
  // Forty zero bytes are two records of 20, so a valid index reads 0 in the text field and not the
  // preset -1.
  point.i32(8).i32(20).zeros(40);
  const DuzPointDefinition points(StyleBlock(DuzBlockId_PointDefinitions, point.get()));
  const DuzLineDefinition lines = DefsLines({DefsLine{}, DefsLine{}});
  const auto colours = DefsColours({0xFF102030});
  ASSERT_EQ(areas.Count(), 2);
  ASSERT_EQ(points.Count(), 2);
  ASSERT_EQ(lines.Count(), 2);

  // Two records make 2 the first index past the end. At 1 << 30, multiplying by a record size of
  // 12, 20 or 40 would overflow 32 bits, so the index has to be checked before any such product is
  // formed.
  for (const int bad : {-1, 2, 1 << 30}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ThrownBy([&] { areas.at(bad); }), "Index is out of range.");
    EXPECT_EQ(ThrownBy([&] { areas[bad]; }), "Index is out of range.");
    EXPECT_EQ(ThrownBy([&] { areas.GetBrush(bad, colours); }), "Index is out of range.");
    EXPECT_EQ(ThrownBy([&] { points.at(bad); }), "Index is out of bounds.");
    EXPECT_EQ(ThrownBy([&] { points[bad]; }), "Index is out of bounds.");
    // Only the exception type is checked for the subscript of a line table; the named accessors
    // below must also give the exact text.
    EXPECT_THROW(lines[bad], std::out_of_range);
    for (const auto& call : std::initializer_list<std::function<void()>>{
             [&] { lines.at(bad); }, [&] { lines.HasText(bad); }, [&] { lines.HasBackground(bad); },
             [&] { lines.HasDisplayName(bad); }, [&] { lines.HasNativeLevel(bad); },
             [&] { lines.NativeLevel(bad); }, [&] { lines.NameIndex(bad); },
             [&] { lines.GetPen(bad, colours, 1.0); }, [&] { lines.GetBackgroundPen(bad, colours, 1.0); }}) {
      EXPECT_EQ(ThrownBy(call), "Index is out of bounds.");
    }
  }
  // The last index of each table answers.
  EXPECT_EQ(areas.at(1).ColorIndex, 2);
  EXPECT_EQ(points.at(1).TextIndex, 0);
  EXPECT_EQ(lines.at(1).ColorIndex, -1);
  EXPECT_NO_THROW(lines[1]);
}

TEST(DuzDefinitions, RefusedBlocks) {
  // Twenty bytes hold a valid header and one whole 12-byte record, so the area reader has nothing
  // but the id to refuse. The messages are compared in full, and rewording one in a reader breaks
  // these tests.
  const QByteArray header = Bytes().i32(8).i32(12).zeros(12).get();
  EXPECT_EQ(ThrownBy([&] { DuzColorTable t(StyleBlock(DuzBlockId_AreaDefinitions, header)); }),
            "Not a color table block");
  EXPECT_EQ(ThrownBy([&] { DuzAreaDefinition d(StyleBlock(DuzBlockId_PointDefinitions, header)); }),
            "Not a area definition block");
  EXPECT_EQ(ThrownBy([&] { DuzPointDefinition d(StyleBlock(DuzBlockId_AreaDefinitions, header)); }),
            "Not a point definition block");
  EXPECT_EQ(ThrownBy([&] { DuzLineDefinition d(StyleBlock(DuzBlockId_AreaDefinitions, header)); }),
            "Not a line definition block");
  EXPECT_EQ(ThrownBy([&] { DuzAreaDefinition d{DuzBlockPtr()}; }), "Not a area definition block");

  // A header that is not all there.
  const QByteArray seven = Bytes().ramp(7).get();
  // Seven bytes are one short of the two header words, so the readers stop before they have a
  // record size to use.
  EXPECT_EQ(ThrownBy([&] { DuzAreaDefinition d(StyleBlock(DuzBlockId_AreaDefinitions, seven)); }),
            "Error reading Area Definition Block Header.");
  EXPECT_EQ(ThrownBy([&] { DuzPointDefinition d(StyleBlock(DuzBlockId_PointDefinitions, seven)); }),
            "Error reading Point Definition Block Header.");
  EXPECT_EQ(ThrownBy([&] { DuzLineDefinition d(StyleBlock(DuzBlockId_LineDefinitions, seven)); }),
            "Error reading Line Defintion Block Header.");

  // A record size of 0 or less would divide by zero or never advance.
  for (const Int32 size : {0, -1, -12, std::numeric_limits<Int32>::min()}) {
    SCOPED_TRACE(size);
    // The 40 bytes after the header leave room for records, so the size word itself is the cause
    // of the refusal, and it is reported as a header error.
    const QByteArray payload = Bytes().i32(8).i32(size).zeros(40).get();
    EXPECT_EQ(ThrownBy([&] { DuzAreaDefinition d(StyleBlock(DuzBlockId_AreaDefinitions, payload)); }),
              "Error reading Area Definition Block Header.");
    EXPECT_EQ(ThrownBy([&] { DuzPointDefinition d(StyleBlock(DuzBlockId_PointDefinitions, payload)); }),
              "Error reading Point Definition Block Header.");
    EXPECT_EQ(ThrownBy([&] { DuzLineDefinition d(StyleBlock(DuzBlockId_LineDefinitions, payload)); }),
              "Error reading Line Defintion Block Header.");
  }
  // Size 1: one record of one byte per payload byte.
  const DuzAreaDefinition ones(StyleBlock(DuzBlockId_AreaDefinitions, Bytes().i32(8).i32(1).u8(5).u8(6).get()));
  // Each record here supplies one byte, laid over a structure preset to -1. Byte 06 replaces the
  // lowest byte of 0xFFFFFFFF and gives 0xFFFFFF06, while the colour is not reached and stays -1.
  ASSERT_EQ(ones.Count(), 2);
  EXPECT_EQ(ones[1].TextIndex, static_cast<Int32>(0xFFFFFF06));  // the byte over the preset
  EXPECT_EQ(ones[1].ColorIndex, -1);

  // An empty table.
  EXPECT_EQ(DuzLineDefinition(StyleBlock(DuzBlockId_LineDefinitions, Bytes().i32(8).i32(40).get())).Count(), 0);
}

TEST(DuzDefinitions, LineRecordsMustFillThePayload) {
  // Whatever HeaderSize says, the records start at 8.
  for (const Int32 headerSize : {8, 0, 1000, -8}) {
    // A header size of 1000 lies past this 48-byte payload and -8 before its start; the record is
    // still found straight after the two header words.
    SCOPED_TRACE(headerSize);
    Bytes b;
    b.i32(headerSize).i32(40);
    DefsLine{.text = 4}.Put(b);
    const DuzLineDefinition lines(StyleBlock(DuzBlockId_LineDefinitions, b.get()));
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.at(0).TextIndex, 4);
  }
  // Each cut leaves a remainder after the first record, from a single byte to one byte short of a
  // second record.
  const struct {
    Int32 size;
    int spare;
  } cuts[] = {{40, 1}, {40, 39}, {44, 43}};
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.spare);
    Bytes b;
    b.i32(8).i32(c.size);
    DefsLine{}.Put(b);
    // The first term fills the record up to its stored size, the second adds the remainder. For 44
    // and 43 that is 4 + 43 = 47 zeros, so 87 bytes follow the header, one less than two records.
    b.zeros(c.size - 40 + c.spare);
    EXPECT_EQ(ThrownBy([&] { DuzLineDefinition l(StyleBlock(DuzBlockId_LineDefinitions, b.get())); }),
              "Error reading Line Definition.");
  }
}

// ---- Brushes and pens ---------------------------------------------------------------------

TEST(DuzDefinitionStyles, AreaBrushes) {
  Bytes b;
  b.i32(8).i32(12);
  b.i32(-1).i32(1).i32(-1);   // colour 1
  b.i32(-1).i32(2).i32(-1);   // past a two-colour table
  b.i32(-1).i32(-1).i32(-1);  // no colour
  const DuzAreaDefinition areas(StyleBlock(DuzBlockId_AreaDefinitions, b.get()));
  const auto colours = DefsColours({0xFF000000, 0x80FF0000});

  // Colour index 1 picks 0x80FF0000, so the table's alpha of 128 has to reach the brush. This
  // brush stays alive through the comparison below, so a differing address does mean a second
  // object.
  const QBrushPtr brush = areas.GetBrush(0, colours);
  ASSERT_FALSE(brush.isNull());
  EXPECT_EQ(brush->style(), Qt::SolidPattern);
  EXPECT_EQ(brush->color(), QColor(255, 0, 0, 128));
  EXPECT_NE(areas.GetBrush(0, colours).data(), brush.data());  // a new brush each call

  // A valid record without a usable colour gives a null pointer, while a bad record index throws.
  // Callers have to test the brush before painting with it.
  EXPECT_TRUE(areas.GetBrush(1, colours).isNull());
  EXPECT_TRUE(areas.GetBrush(2, colours).isNull());
  QBrushPtr none;
  EXPECT_NO_THROW(none = areas.GetBrush(0, DuzColorTablePtr()));
  EXPECT_TRUE(none.isNull());
}

TEST(DuzDefinitionStyles, PenWidthRule) {
  const auto colours = DefsColours({0xFF0000FF, 0xFF00FF00});
  // The first line has thickness 1 on both sides and the second has 2 and 5, since thickness 1
  // follows a rule of its own.
  const DuzLineDefinition lines = DefsLines({
      DefsLine{.colour = 1, .thickness = 1, .background = 0, .backgroundThickness = 1},
      DefsLine{.colour = 0, .thickness = 2, .background = 1, .backgroundThickness = 5},
  });
  for (const qreal scale : {0.25, 0.5, 1.0, 8.0}) {
    SCOPED_TRACE(scale);
    // Thickness 1 gives width 0 whatever the scale, which Qt draws as a cosmetic pen one pixel
    // wide.
    const QPenPtr thin = lines.GetPen(0, colours, scale);
    ASSERT_FALSE(thin.isNull());
    EXPECT_EQ(thin->widthF(), 0.0);
    EXPECT_TRUE(thin->isCosmetic());
    EXPECT_EQ(thin->color(), QColor(0, 255, 0));
    EXPECT_EQ(lines.GetBackgroundPen(0, colours, scale)->widthF(), 0.0);
    // Other thicknesses scale as thickness × 256 × scale: at 0.25 the pens are 128 and 320 wide,
    // at 8.0 they are 4096 and 10240.
    EXPECT_EQ(lines.GetPen(1, colours, scale)->widthF(), static_cast<qreal>(2.0f * 256.0f * static_cast<float>(scale)));
    EXPECT_EQ(lines.GetBackgroundPen(1, colours, scale)->widthF(),
              static_cast<qreal>(5.0f * 256.0f * static_cast<float>(scale)));
  }
  const QPenPtr pen = lines.GetPen(1, colours, 0.5);
  EXPECT_EQ(pen->widthF(), 256.0);
  EXPECT_EQ(pen->style(), Qt::SolidLine);
  EXPECT_EQ(pen->joinStyle(), Qt::RoundJoin);
  EXPECT_EQ(pen->capStyle(), Qt::SquareCap);
  EXPECT_EQ(pen->color(), QColor(0, 0, 255));
  EXPECT_EQ(lines.GetBackgroundPen(1, colours, 0.5)->color(), QColor(0, 255, 0));
  EXPECT_NE(lines.GetPen(1, colours, 0.5).data(), pen.data());
  // The width is worked in single precision.
  EXPECT_EQ(lines.GetPen(1, colours, 0.1)->widthF(), static_cast<qreal>(2.0f * 256.0f * 0.1f));
}

TEST(DuzDefinitionStyles, LinesWithoutAPenGiveNone) {
  const auto colours = DefsColours({0xFF0000FF, 0xFF00FF00});
  // A pen needs both a colour inside the table and a thickness above 0. The first three lines miss
  // one of these on each side; the last misses it only in the foreground, with thickness -4.
  const DuzLineDefinition lines = DefsLines({
      DefsLine{.colour = -1, .thickness = 3, .background = 0, .backgroundThickness = 0},
      DefsLine{.colour = 0, .thickness = 0, .background = -1, .backgroundThickness = 2},
      DefsLine{.colour = 2, .thickness = 1, .background = 7, .backgroundThickness = 1},  // past the table
      DefsLine{.colour = 0, .thickness = -4, .background = 1, .backgroundThickness = 1},
  });
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(lines.GetPen(i, colours, 1.0).isNull());
    EXPECT_TRUE(lines.GetBackgroundPen(i, colours, 1.0).isNull());
  }
  // The two sides are judged separately: a refused foreground does not take the background pen
  // with it.
  EXPECT_TRUE(lines.GetPen(3, colours, 1.0).isNull());
  EXPECT_FALSE(lines.GetBackgroundPen(3, colours, 1.0).isNull());
  // Without a colour table there is nothing to draw with.
  EXPECT_TRUE(lines.GetBackgroundPen(3, DuzColorTablePtr(), 1.0).isNull());
}

TEST(DuzDefinitionStyles, PatternsOnPens) {
  const auto colours = DefsColours({0xFF0000FF, 0xFF00FF00});
  // Not const, because the patterns are attached through a public member after the table has been
  // read. Until then a line with a pattern index still gets a solid pen.
  DuzLineDefinition lines = DefsLines({
      // Foreground pattern 1, background pattern 0 with its flag.
      DefsLine{.colour = 0, .thickness = 2, .background = 1, .backgroundThickness = 4, .pattern = 1,
               .flags = DuzLineDefinitionFlags_BackgroundPattern, .backgroundPattern = 0},
      // A background pattern without the flag is ignored.
      DefsLine{.colour = 0, .thickness = 2, .background = 1, .backgroundThickness = 4, .pattern = 0xFFFF,
               .flags = 0, .backgroundPattern = 0},
      // A pattern index past the patterns leaves the pen solid.
      DefsLine{.colour = 0, .thickness = 2, .pattern = 2},
  });
  // Made before the patterns are attached: solid.
  EXPECT_EQ(lines.GetPen(0, colours, 1.0)->style(), Qt::SolidLine);
  EXPECT_EQ(lines.GetBackgroundPen(0, colours, 1.0)->style(), Qt::SolidLine);
  EXPECT_EQ(lines.GetPen(0, colours, 1.0)->capStyle(), Qt::SquareCap);

  // The patterns are looked up when a pen is made, so attaching them changes the pens asked for
  // from here on.
  lines.m_linePatternDefinitions = DefsPatterns();
  const QPenPtr fore = lines.GetPen(0, colours, 1.0);
  EXPECT_EQ(fore->style(), Qt::CustomDashLine);
  // Qt measures dashes in pen widths, so this is one width drawn and three left open.
  EXPECT_EQ(fore->dashPattern(), (QList<qreal>{1, 3}));
  // Dashed pens take flat caps. Square caps would lengthen each dash by half a width at both ends,
  // turning 1 drawn and 3 open into 2 and 2.
  EXPECT_EQ(fore->capStyle(), Qt::FlatCap);
  EXPECT_EQ(fore->joinStyle(), Qt::RoundJoin);
  const QPenPtr back = lines.GetBackgroundPen(0, colours, 1.0);
  EXPECT_EQ(back->style(), Qt::CustomDashLine);
  // The background takes pattern 0 through its own index, so the two sides of one line can be
  // dashed differently.
  EXPECT_EQ(back->dashPattern(), (QList<qreal>{4, 2}));

  // The foreground index 0xFFFF stands for no pattern. The background names pattern 0, but without
  // the flag the pen stays solid and keeps its square caps.
  EXPECT_EQ(lines.GetPen(1, colours, 1.0)->style(), Qt::SolidLine);
  EXPECT_EQ(lines.GetBackgroundPen(1, colours, 1.0)->style(), Qt::SolidLine);
  EXPECT_EQ(lines.GetBackgroundPen(1, colours, 1.0)->capStyle(), Qt::SquareCap);
  // With two patterns, index 2 is the first past the end. The line keeps a solid pen and does not
  // lose it, unlike a colour index past its table.
  EXPECT_EQ(lines.GetPen(2, colours, 1.0)->style(), Qt::SolidLine);
}

}  // namespace

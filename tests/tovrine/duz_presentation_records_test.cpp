// The presentation blocks' records: definitions and their predicates, block
// headers, texture map, line patterns, vector options and symbols, the ENC
// SVG symbol tables, S-52 instructions and the mariner settings.
#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_root.h"
#include "tests/tovrine/duz_bytes.h"
#include "tovrine/DuzFileStructs.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::OpenBuffer;

namespace {

// One row of the table below. The rows are filled by position, so the order of these members has
// to stay in step with them.
struct PointCase {
  Int32 icon;
  Int32 flags;
  bool hasIcon, hasSvgIcon, screenUp, northUp, directionUp, linked;
};

// The rows show how `Flags` is split. The low four bits are compared as one number: 0 screen up, 1
// north up, 2 direction up. Bit 16 links text and icon, and bit 64 rules out the plain icon. So 17
// = 16 + 1 is north up and linked, while 15 is no orientation at all, although it contains the
// bits of 1 and 2.
TEST(DuzPresentationRecords, PointPredicates) {
  const std::vector<PointCase> cases = {
      {5, 64, false, false, true, false, false, false},
      {-1, 64, false, true, true, false, false, false},
      {5, 0, true, false, true, false, false, false},
      {0, 0, true, false, true, false, false, false},
      {-1, 0, false, false, true, false, false, false},
      {5, 1, true, false, false, true, false, false},
      {5, 2, true, false, false, false, true, false},
      {5, 4, true, false, false, false, false, false},  // conditional: none of the three
      {5, 17, true, false, false, true, false, true},
      {5, 20, true, false, false, false, false, true},
      {5, 15, true, false, false, false, false, false},
      {5, 32, true, false, true, false, false, false},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE("icon " + std::to_string(c.icon) + ", flags " + std::to_string(c.flags));
    DuzPointDefinitionStruct p;
    p.IconIndex = c.icon;
    p.Flags = c.flags;
    EXPECT_EQ(p.HasIcon(), c.hasIcon);
    EXPECT_EQ(p.HasSvgIcon(), c.hasSvgIcon);
    EXPECT_EQ(p.isOrientationScreenUp(), c.screenUp);
    EXPECT_EQ(p.isOrientationNorthUp(), c.northUp);
    EXPECT_EQ(p.isOrientationDirectionUp(), c.directionUp);
    EXPECT_EQ(p.LinkTextAndIcon(), c.linked);
  }
  // A fresh record has no text, display name or vector symbol. Index 0 is a real entry, so the
  // predicates must not treat zero as absent.
  DuzPointDefinitionStruct p;
  EXPECT_FALSE(p.HasText() || p.HasDisplayName() || p.HasVectorSymbolNameIndex());
  p.TextIndex = 0;
  p.DisplayNameIndex = 0;
  p.VectorSymbolNameIndex = 0;
  EXPECT_TRUE(p.HasText() && p.HasDisplayName() && p.HasVectorSymbolNameIndex());
}

// Drawing a line needs both a thickness above 0 and a colour index that is not -1. Each condition
// is taken away in turn, so a predicate that looked at one field alone would fail here.
TEST(DuzPresentationRecords, LineAreaAndPatternPredicates) {
  DuzLineDefinitionStruct line;
  line.Thickness = 0;
  line.ColorIndex = 3;
  EXPECT_FALSE(line.HasForeground());
  line.Thickness = 1;
  EXPECT_TRUE(line.HasForeground());
  line.ColorIndex = -1;
  EXPECT_FALSE(line.HasForeground());
  EXPECT_FALSE(line.HasBackground());
  line.BackgroundThickness = 1;
  line.BackgroundColorIndex = 0;
  EXPECT_TRUE(line.HasBackground());
  EXPECT_FALSE(line.HasLinePattern());
  line.LinePatternIndex = 0;
  EXPECT_TRUE(line.HasLinePattern());
  // An index this high still counts. Taken as a signed 16-bit number it would be -2 and would seem
  // to be absent.
  line.LinePatternIndex = 0xFFFE;
  EXPECT_TRUE(line.HasLinePattern());
  EXPECT_FALSE(line.HasNativeLevel());
  line.NativeLevel = 1;
  EXPECT_TRUE(line.HasNativeLevel());
  EXPECT_FALSE(line.HasText() || line.HasDisplayName() || line.HasVectorPatternIndex() || line.HasName());
  // One below 0xFFFFFFFF, the value that stands for no name, so the comparison has to be with that
  // exact value and unsigned.
  line.VectorPatternNameIndex = 0xFFFFFFFE;
  line.NameIndex = 0;
  EXPECT_TRUE(line.HasVectorPatternIndex() && line.HasName());

  DuzAreaDefinitionStruct area;
  EXPECT_FALSE(area.HasText() || area.HasDisplayName());
  EXPECT_EQ(area.ColorIndex, -1);

  // Types 2 and 255 are neither solid nor dashed, so code that draws a pattern cannot take "not
  // solid" to mean dashed.
  for (int type : {0, 1, 2, 255}) {
    DuzLinePatternDefinitionHeaderStruct pattern;
    pattern.Type = static_cast<byte>(type);
    EXPECT_EQ(pattern.IsSolid(), type == 0) << type;
    EXPECT_EQ(pattern.IsDashed(), type == 1) << type;
  }
}

TEST(DuzPresentationRecords, DefinitionsReadAtTheirBlocksSize) {
  // A line definition stored 28 bytes: the last three fields keep presets.
  Bytes line;
  // Five 4-byte fields make 20 bytes, three 2-byte ones 26 and two single bytes 28. The three 99s
  // lie beyond the size given and must not show up in the record.
  line.i32(1).i32(2).i32(3).i32(4).i32(5).u16(6).u16(1).u16(7).u8(8).u8(0).i32(99).u32(99).u32(99);
  auto device = OpenBuffer(line.get());
  const DuzLineDefinitionStruct shortLine(device, 28);
  EXPECT_EQ(shortLine.LinePatternIndex, 6);
  EXPECT_EQ(shortLine.BackgroundPatternIndex, 7);
  EXPECT_EQ(shortLine.NativeLevel, 8);
  EXPECT_EQ(shortLine.DisplayNameIndex, -1);
  EXPECT_EQ(shortLine.VectorPatternNameIndex, 0xFFFFFFFFu);
  EXPECT_EQ(shortLine.NameIndex, 0xFFFFFFFFu);
  EXPECT_FALSE(shortLine.HasDisplayName() || shortLine.HasVectorPatternIndex() || shortLine.HasName());
  // The device stops right after the 28 bytes, where the next definition of the block would begin.
  EXPECT_EQ(device->pos(), 28);
  // A text definition stored 24 bytes: size, spacing and style 0.
  Bytes text;
  // 4 + 4 x 2 + 12 = 24 bytes come before the size, spacing and style. The ramp writes 1 to 12, so
  // each of those bytes tells its place: `TextType` is the sixth and `MaxLevel` the twelfth.
  text.i32(3).i16(1).i16(2).i16(3).i16(4).ramp(12, 1).i16(14).i8(-2).u8(DuzTextStyle_Bold | DuzTextStyle_Italic);
  const DuzTextDefinitionStruct shortText(OpenBuffer(text.get()), 24);
  EXPECT_EQ(shortText.OrvantaFont, 3);
  EXPECT_EQ(shortText.OutlineColorIndex, 4);
  EXPECT_EQ(shortText.TextType, 6);
  EXPECT_EQ(shortText.MaxLevel, 12);
  // Unlike the line's indices, these fields are 0 when they are not stored, although the buffer
  // goes on with 14, -2 and the style bits.
  EXPECT_EQ(shortText.PyrelFontSize, 0);
  EXPECT_EQ(shortText.FontSpacing, 0);
  EXPECT_EQ(shortText.FontStyle, 0);
  const DuzTextDefinitionStruct fullText(OpenBuffer(text.get()), 28);
  EXPECT_EQ(fullText.PyrelFontSize, 14);
  EXPECT_EQ(fullText.FontSpacing, -2);
  // The mask takes out the weight. Italic was stored as well but lies outside the mask, so only
  // bold is left.
  EXPECT_EQ(fullText.FontStyle & DuzTextStyle_WeightMask, DuzTextStyle_Bold);
  // Area definition, vector options and symbol records.
  const DuzAreaDefinitionStruct area(OpenBuffer(Bytes().i32(4).i32(5).get()), 8);
  EXPECT_EQ(area.ColorIndex, 5);
  EXPECT_EQ(area.DisplayNameIndex, -1);
  // The 7 lies past the 8 bytes asked for, so `QueryThemeName` keeps 0xFFFFFFFF, the value for no
  // query theme.
  const DuzVectorOptionsStruct options(OpenBuffer(Bytes().i32(2).i32(12).u32(7).get()), 8);
  EXPECT_EQ(options.SoundingRadius, 12);
  EXPECT_EQ(options.QueryThemeName, 0xFFFFFFFFu);
  EXPECT_EQ(options.SoundingTextIndex, -1);
  EXPECT_EQ(options.DefaultTextIndex, -1);
  // Only the name index fits in 4 bytes. The svg index keeps 0xFFFFFFFF and does not pick up the 4
  // that follows.
  const DuzVectorSymbolRecordStruct symbol(OpenBuffer(Bytes().u32(3).u32(4).get()), 4);
  EXPECT_EQ(symbol.NameIndex, 3u);
  EXPECT_EQ(symbol.SvgIndex, 0xFFFFFFFFu);
  // Block headers read at a declared size of 8.
  const DuzPointDefinitionBlockHeaderStruct points(OpenBuffer(Bytes().i32(8).i32(16).get()), 8);
  EXPECT_EQ(points.DefinitionSize, 16);
  const VectorOptionsBlockHeaderStruct optionsHeader(OpenBuffer(Bytes().i32(8).i32(20).get()), 8);
  EXPECT_EQ(optionsHeader.VectorOptionsSize, 20);
  const DuzLinePatternDefinitionHeaderStruct pattern(OpenBuffer(Bytes().u8(8).u8(1).u8(0).u8(0).i32(12).get()), 8);
  EXPECT_TRUE(pattern.IsDashed());
  EXPECT_EQ(pattern.PatternSize, 12);
  const DuzLinePatternDefinitionStruct dash(OpenBuffer(Bytes().f32(2.5f).get()));
  EXPECT_EQ(dash.PatternLength, 2.5f);
  const TextureInfoStruct cell(OpenBuffer(Bytes().i32(1).i32(2).i32(3).i32(4).f32(0.5f).f32(-0.5f).get()));
  EXPECT_EQ(cell.Height, 4);
  EXPECT_EQ(cell.DeltaY, -0.5f);
}

// A constructor call wrapped in a function, with the text its exception must carry. The loop can
// then run records of different types in the same way.
struct ShortRead {
  const char* message;
  std::function<void()> read;
};

// Each buffer is too short for the size asked for or the size it declares, apart from the entry
// with no device at all. The messages are compared letter by letter, "Defintion" included, so
// correcting a spelling in the library means changing it here too.
TEST(DuzPresentationRecords, EveryConstructorThrowsItsMessage) {
  // The lambdas hold this by reference, so it must outlive `reads`. Four bytes are enough for one
  // field but for none of the records read from it. The dash length is itself only four bytes, so
  // its entry uses three.
  const QByteArray four = Bytes().i32(1).get();
  const std::vector<ShortRead> reads = {
      {"Error reading Point Definition Block Header.", [&] { DuzPointDefinitionBlockHeaderStruct r(OpenBuffer(four), 8); }},
      {"Error reading Line Defintion Block Header.", [&] { DuzLineDefinitionBlockHeaderStruct r(OpenBuffer(four), 8); }},
      {"Error reading Area Definition Block Header.", [&] { DuzAreaDefinitionBlockHeaderStruct r(OpenBuffer(four), 8); }},
      {"Error reading Text Definition Block Header.", [&] { DuzTextDefinitionBlockHeaderStruct r(OpenBuffer(Bytes().i32(12).get())); }},
      {"Error reading Point Definition.", [&] { DuzPointDefinitionStruct r(OpenBuffer(four), 20); }},
      {"Error reading Line Definition.", [&] { DuzLineDefinitionStruct r(OpenBuffer(four), 40); }},
      {"Error reading Area Definition.", [&] { DuzAreaDefinitionStruct r(OpenBuffer(four), 12); }},
      {"Error reading Text Definition.", [&] { DuzTextDefinitionStruct r(OpenBuffer(four), 28); }},
      {"Error reading Texture Map Header.", [&] { TextureMapHeaderStruct r(OpenBuffer(four), 8); }},
      {"Error reading Texture Info.", [&] { TextureInfoStruct r(OpenBuffer(four)); }},
      {"Error reading Line Pattern Header.", [&] { DuzLinePatternDefinitionHeaderStruct r(OpenBuffer(four), 8); }},
      {"Error reading Line Pattern Definition.", [&] { DuzLinePatternDefinitionStruct r(OpenBuffer(QByteArray(3, 0))); }},
      {"Error reading Vector Options Block Header.", [&] { VectorOptionsBlockHeaderStruct r(OpenBuffer(four), 8); }},
      {"Error reading Vector Options.", [&] { DuzVectorOptionsStruct r(OpenBuffer(four), 20); }},
      {"Error reading DuzVectorSymbolTableHeaderStruct", [&] { DuzVectorSymbolTableHeaderStruct r(OpenBuffer(QByteArray(3, 0))); }},
      {"Error reading vector symbol record", [&] { DuzVectorSymbolRecordStruct r(OpenBuffer(four), 8); }},
      {"Error reading ENC SVG symbol table", [&] { EncSvgSymbolTableStruct r{QSharedPointer<QBuffer>()}; }},
      {"Error reading ENC SVG symbol table", [&] { EncSvgSymbolTableStruct r(OpenBuffer(Bytes().i32(8).u16(0).get())); }},
      {"Error reading ENC SVG symbol information", [&] { EncSvgSymbolStruct r(OpenBuffer(four)); }},
      {"Error reading S-52 symbology instruction", [&] { DuzS52SymbologyStruct r(OpenBuffer(four)); }},
      {"Error reading ENC Mariner setting", [&] { EncMarinerSettingsStruct r(OpenBuffer(Bytes().u16(36).get())); }},
      {"Error reading ENC Mariner setting", [&] { EncMarinerSettingsStruct r(OpenBuffer(Bytes().u16(1).zeros(40).get())); }},
  };
  for (const ShortRead& r : reads) {
    try {
      r.read();
      // Reached when the constructor did not throw. It records a failure without leaving the loop,
      // so the remaining constructors are still tried.
      ADD_FAILURE() << "no failure for " << r.message;
    } catch (const DuzException& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

TEST(DuzPresentationRecords, HeadersFromMemoryAndPeekedSizes) {
  // The texture map header from a payload array.
  try {
    TextureMapHeaderStruct r(QByteArray(6, '\0'), 8);
    ADD_FAILURE() << "a texture map header was taken from 6 bytes";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading Texture Map Header.");
  }
  // From an array the full 8-byte header must be present, even when the size given is smaller: 6
  // bytes are refused although only 4 were asked for.
  EXPECT_THROW(TextureMapHeaderStruct(QByteArray(6, '\0'), 4), DuzException);  // shorter than the header
  EXPECT_THROW(TextureMapHeaderStruct(QByteArray(8, '\0'), 9), DuzException);  // shorter than the size given
  EXPECT_THROW(TextureMapHeaderStruct(QByteArray(), 0), DuzException);
  // Twelve bytes with a size of 8: the surplus 0xFFFF is ignored.
  const TextureMapHeaderStruct texture(Bytes().u32(5).i32(12).u32(0xFFFF).get(), 8);
  EXPECT_EQ(texture.ThemeNameIndex, 5u);
  EXPECT_EQ(texture.IconCount, 12);
  const TextureMapHeaderStruct viaDevice(OpenBuffer(Bytes().u32(5).get()), 4);
  // A device is less strict than an array. Four bytes read at size 4 are accepted, and the count
  // they do not reach is 0.
  EXPECT_EQ(viaDevice.IconCount, 0);
  EXPECT_EQ(TextureMapHeaderStruct().ThemeNameIndex, 0xFFFFFFFFu);

  // The text definition block header three ways.
  const QByteArray textHeader = Bytes().i32(12).u32(3).i32(28).i32(777).get();
  const DuzTextDefinitionBlockHeaderStruct fromArray(textHeader, 12);
  EXPECT_EQ(fromArray.TextDefinitionSize, 28);
  EXPECT_THROW(DuzTextDefinitionBlockHeaderStruct(textHeader.left(10), 12), DuzException);
  // No size is passed here, so the constructor looks at the first number without consuming it and
  // then reads that many bytes from the start. Skipping the size first would leave the device at
  // 12, not 8.
  auto buffer = OpenBuffer(Bytes().i32(8).u32(3).i32(28).get());
  const DuzTextDefinitionBlockHeaderStruct peeked(buffer);
  EXPECT_EQ(peeked.ThemeNameIndex, 3u);
  EXPECT_EQ(peeked.TextDefinitionSize, 0);  // beyond the stored 8 bytes
  EXPECT_EQ(buffer->pos(), 8);
  buffer = OpenBuffer(Bytes().i32(-4).u32(3).i32(28).get());
  EXPECT_THROW(DuzTextDefinitionBlockHeaderStruct{buffer}, DuzException);  // a negative size as 64 bits
  test_support::TempRoot folder(test_support::kFolderOnly);
  const QString path = QString::fromStdString(folder.path() + "/text.bin");
  {
    // Scoped so that the file is closed, and its bytes written out, before it is opened again for
    // reading.
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(textHeader);
  }
  auto file = QSharedPointer<QFile>::create(path);
  ASSERT_TRUE(file->open(QIODevice::ReadOnly));
  // Read at 16 although the fields end at 12: the device has to finish behind the whole declared
  // header, with the 777 passed over, or the next read would begin inside it.
  const DuzTextDefinitionBlockHeaderStruct fromFile(file, 16);
  EXPECT_EQ(fromFile.TextDefinitionSize, 28);
  EXPECT_EQ(file->pos(), 16);

  // The vector symbol table header carries its size.
  buffer = OpenBuffer(Bytes().i32(10).u32(6).u8(8).u8(DuzVectorSymbolType_Line).i16(-1).get());
  const DuzVectorSymbolTableHeaderStruct table(buffer);
  EXPECT_EQ(table.ThemeNameIndex, 6u);
  EXPECT_EQ(table.RecordSize, 8);
  EXPECT_EQ(table.VectorSymbolType, DuzVectorSymbolType_Line);
  EXPECT_EQ(table.Reserved, 0);
  EXPECT_EQ(buffer->pos(), 10);
}

TEST(DuzPresentationRecords, EncSvgSymbolTableHeaderSizes) {
  const EncSvgSymbolTableStruct presets;
  EXPECT_EQ(presets.HeaderSize, 8);
  EXPECT_EQ(presets.EncColorPalette, 255);
  // Stored 4 bytes: the palette keeps its preset.
  auto buffer = OpenBuffer(Bytes().i32(4).u8(2).u8(0).u16(0).get());
  const EncSvgSymbolTableStruct shortHeader(buffer);
  EXPECT_EQ(shortHeader.HeaderSize, 4);
  EXPECT_EQ(shortHeader.EncColorPalette, 255);
  EXPECT_EQ(buffer->pos(), 4);
  // Stored 12 bytes: read as 8, the device 12 bytes on.
  buffer = OpenBuffer(Bytes().i32(12).u8(2).u8(0).u16(0).u32(0xABCD).u32(1).get());
  const EncSvgSymbolTableStruct longHeader(buffer);
  EXPECT_EQ(longHeader.EncColorPalette, 2);
  EXPECT_EQ(buffer->pos(), 12);
  // A size past the device: the skip fails.
  EncSvgSymbolTableStruct huge;
  // `Read` reports failure by its result, where the constructor throws. A missing device is
  // handled in the same way.
  EXPECT_FALSE(huge.Read(OpenBuffer(Bytes().i32(-1).u8(2).u8(0).u16(0).get())));
  EXPECT_FALSE(huge.Read(QSharedPointer<QBuffer>()));

  const EncSvgSymbolStruct defaults;
  EXPECT_EQ(defaults.NameIndex, 0xFFFFFFFFu);
  EXPECT_EQ(defaults.ScaleFactor, 1.0f);
  Bytes symbol;
  // Three indices and the scale take 16 bytes, and eight signed 16-bit numbers follow. The first
  // is -3, which shows that the pivot keeps its sign, and the last is 40, which shows that none
  // was skipped on the way.
  symbol.u32(1).u32(2).u32(4).f32(0.5f).i16(-3).i16(3).i16(0).i16(0).i16(10).i16(11).i16(20).i16(40);
  const EncSvgSymbolStruct read(OpenBuffer(symbol.get()));
  EXPECT_EQ(read.ScaleFactor, 0.5f);
  EXPECT_EQ(read.PivotX, -3);
  EXPECT_EQ(read.MaximumSpacingDistance, 40);
  // One command byte, three bytes in between and the index make 8 bytes. Reading the index
  // straight after the command would not give 17.
  const DuzS52SymbologyStruct s52(OpenBuffer(Bytes().u8(DuzS52SymbologyCommand_LS).u8(0).u16(0).u32(17).get()));
  EXPECT_EQ(s52.Command, DuzS52SymbologyCommand_LS);
  EXPECT_EQ(s52.InstructionIndex, 17u);
}

TEST(DuzPresentationRecords, MarinerSettingsSizes) {
  const EncMarinerSettingsStruct defaults;
  // 36 is the full record: 2 + 2 + 4 bytes and then seven 4-byte floats.
  EXPECT_EQ(defaults.DataSize, 36);
  EXPECT_EQ(defaults.Flags, 2u);
  EXPECT_EQ(defaults.SHALLOW_CONTOUR, 2.0f);
  EXPECT_EQ(defaults.LightsNominalRange, 9.0f);
  Bytes all;
  // The seven floats differ from one another, so a swapped pair would show. With the trailing
  // 0xEEEE the buffer holds 40 bytes, enough for each of the sizes tried below.
  all.u16(20).u16(0).u32(5).f32(10.0f).f32(3.0f).f32(12.0f).f32(40.0f).f32(1.0f).f32(2.0f).f32(6.0f).u32(0xEEEE);
  // Stored 20 bytes, read through a constructor: the rest 0.
  auto buffer = OpenBuffer(all.get());
  // 20 bytes are the 8 in front and three floats. What is not stored becomes 0 and does not keep
  // its preset: the light range ends at 0, not 9. This differs from the line definition and the
  // SVG table header, whose unread fields keep theirs.
  const EncMarinerSettingsStruct shortSettings(buffer);
  EXPECT_EQ(shortSettings.Flags, 5u);
  EXPECT_EQ(shortSettings.SAFETY_DEPTH, 10.0f);
  EXPECT_EQ(shortSettings.SHALLOW_CONTOUR, 3.0f);
  EXPECT_EQ(shortSettings.SAFETY_CONTOUR, 12.0f);
  EXPECT_EQ(shortSettings.DEEP_CONTOUR, 0.0f);
  EXPECT_EQ(shortSettings.DISTANCE_TAGS, 0.0f);
  EXPECT_EQ(shortSettings.TIME_TAGS, 0.0f);
  EXPECT_EQ(shortSettings.LightsNominalRange, 0.0f);
  EXPECT_EQ(buffer->pos(), 20);
  // Stored 40 bytes: 36 read, the surplus left unread.
  QByteArray longer = all.get();
  // Changes the low byte of the little-endian size from 20 to 40 and leaves the rest alone.
  longer[0] = 40;
  buffer = OpenBuffer(longer);
  const EncMarinerSettingsStruct longSettings(buffer);
  EXPECT_EQ(longSettings.LightsNominalRange, 6.0f);
  // Not moved on to 40, unlike the SVG table header, which skips its surplus. A caller that goes
  // on reading from this device has to pass over the 4 bytes itself.
  EXPECT_EQ(buffer->pos(), 36);
  // A size below the size field itself.
  QByteArray tiny = all.get();
  // A size of 1 cannot even hold the 2-byte size field. It is refused although the buffer has
  // plenty of bytes.
  tiny[0] = 1;
  EncMarinerSettingsStruct refused;
  EXPECT_FALSE(refused.Read(OpenBuffer(tiny)));
  EncMarinerSettingsStruct sized;
  ASSERT_TRUE(sized.ReadDataSize(OpenBuffer(longer)));
  // The size is reported as stored, not limited to the 36 bytes the record knows, so a caller can
  // work out the surplus: 40 - 36 = 4.
  EXPECT_EQ(sized.DataSize, 40);
  EXPECT_EQ(sized.SAFETY_DEPTH, 30.0f);  // only the size was read
  EXPECT_FALSE(sized.ReadDataSize(QSharedPointer<QBuffer>()));
  // One byte is less than the 2-byte size field, so the read fails by its result and does not
  // throw.
  EXPECT_FALSE(sized.ReadDataSize(OpenBuffer(QByteArray(1, 'x'))));
}

}  // namespace

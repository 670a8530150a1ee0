// The S-52 text instructions TX and TE: their parameters and errors, the
// label text of a feature (attributes, literals, nature of the seabed,
// formats, the view options' switches), the two justification mappings, the
// fallback font, and the text render items their pre-render adds to a tile
// (tile parity of area texts, bridges and named areas placed by their own
// position, chart-up and oriented angles).
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/duz_dictionary_double.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tests/tovrine/duz_thrown.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzS52SymbologyFactory.h"
#include "tovrine/DuzS52SymbologyStore.h"
#include "tovrine/DuzS52SymbologyText.h"
#include "tovrine/DuzVectorTile.h"

namespace duz_s52_text_test {

using namespace DuzLib;
using duz_test::Bytes;

// Value encodings an attribute record can carry. The helpers below pair each code with the byte
// length it needs: 4 for strings, integers and singles, 8 for int64 and double. A record whose
// length disagrees with its value bytes would shift the values that follow it.
constexpr UInt16 kEncString = 0x8001;
constexpr UInt16 kEncInteger = 0x8002;
constexpr UInt16 kEncInt64 = 0x8003;
constexpr UInt16 kEncSingle = 0x8004;
constexpr UInt16 kEncDouble = 0x8005;
constexpr DuzEncObjl kBerths = 10;
// Rounded to float on purpose, as anchor angles are floats. The Angles test feeds exactly this
// value and its negative and expects both back unchanged, which a double half pi would not match
// bit for bit.
constexpr float kHalfPi = static_cast<float>(M_PI / 2.0);

// The chart dictionary's texts that string attributes point at.
enum Text : Int32 { kTwelve = 1, kBankName, kSandMud, kSandTen, kBuoyName, kReadyLabel, kTenSand, kBlankParts };

// One S-57 attribute: its record and its value bytes.
struct EncAttr {
  // Describes the value: attribute code, encoding and length. The value itself is not in here.
  QByteArray record;
  // The raw value. Feature() joins these in the order of the records, so record and value must
  // stay paired.
  QByteArray value;
};
// A string attribute stores the dictionary index of its text, not the characters, so the text must
// be in dictionary_ for the label to come out.
EncAttr Str(UInt16 code, Text text) { return {duz_test::Attr(code, kEncString, 4), Bytes().i32(text).get()}; }
EncAttr Int(UInt16 code, Int32 v) { return {duz_test::Attr(code, kEncInteger, 4), Bytes().i32(v).get()}; }
EncAttr Long(UInt16 code, Int64 v) { return {duz_test::Attr(code, kEncInt64, 8), Bytes().i64(v).get()}; }
EncAttr Single(UInt16 code, float v) { return {duz_test::Attr(code, kEncSingle, 4), Bytes().f32(v).get()}; }
EncAttr Dbl(UInt16 code, double v) { return {duz_test::Attr(code, kEncDouble, 8), Bytes().f64(v).get()}; }

// A geometry with the given anchors; it draws nothing.
class AnchorGeometry : public DuzGeometryInterface {
 public:
  // Takes the anchors by value and moves them into a shared vector. An empty vector is valid and
  // stands for a tile's cut of a feature that has no place for a label.
  AnchorGeometry(DuzGeometryType type, DuzRenderPositionVector positions)
      : type_(type), positions_(DuzRenderPositionVectorPtr::create(std::move(positions))) {}
  // Both Render overloads report that nothing was drawn; the text tests need just the type and the
  // anchors.
  bool Render(QPainter&, double, DuzRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr, DuzContextPtr,
              int) const override {
    return false;
  }
  bool Render(QPainter&, double, DuzEncRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {
    return false;
  }
  DuzGeometryType Type() const override { return type_; }
  bool isPoint() const override { return type_ == DuzGeometryType_Point; }
  bool isLine() const override { return type_ == DuzGeometryType_Line; }
  bool isArea() const override { return type_ == DuzGeometryType_Area; }
  // Hands out the same shared vector on each call, so code that changed positions in place would
  // change the geometry as well.
  DuzRenderPositionVectorPtr GetRenderPositions() override { return positions_; }
  // Uses at(), so an index outside the anchors throws instead of reading past the end; a negative
  // index turns into a huge size_t and throws too.
  DuzRenderPosition GetRenderPosition(int index) override { return positions_->at(static_cast<size_t>(index)); }
  int GetRenderPositionCount(bool) override { return static_cast<int>(positions_->size()); }

 private:
  DuzGeometryType type_;
  DuzRenderPositionVectorPtr positions_;
};

DuzGeometryPtr Anchors(DuzGeometryType type, DuzRenderPositionVector positions) {
  return DuzGeometryPtr(new AnchorGeometry(type, std::move(positions)));
}
// Builds the record a chart would hold for an instruction. The index is the dictionary key of the
// instruction's text, the command picks the class the factory creates.
DuzS52SymbologyStruct Record(byte command, UInt32 index) {
  DuzS52SymbologyStruct record;
  record.Command = command;
  record.InstructionIndex = index;
  return record;
}

// One anchor at a quarter of the tile's width and three quarters of its height. The unequal
// coordinates would reveal swapped axes.
DuzGeometryPtr Point(float angle = 0.0f) { return Anchors(DuzGeometryType_Point, {{{0.25, 0.75}, angle}}); }

// Holds one presentation, one set of render assets and one current tile for each test. Tests
// replace tile_ when they need a clean item list, and change options_ or presentation_ in place,
// which assets_ sees because it shares those objects.
class S52Text : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }

  // The dictionary and the view options already exist as default member initialisers, so the
  // presentation can be built first, then filled with its tables, then handed to the render
  // assets.
  void SetUp() override {
    presentation_ = DuzPresentationPtr::create(dictionary_);
    Bytes colours;
    colours.i32(7);
    // The position in this list is the colour index the tests rely on: index 0 is black, index 2
    // is 0xFF405060 and index 3 is 0xFF708090.
    for (const QRgb c : {0xFF000000u, 0xFF102030u, 0xFF405060u, 0xFF708090u}) colours.u32(c);
    presentation_->m_colorTable = DuzColorTablePtr::create(duz_test::StyleBlock(DuzBlockId_ColorTable, colours.get()));
    // The text table gets a plain style at index 0 and this outlined one at index 1. Colour 2
    // gives its pen a colour that can be told from the shared foreground pen.
    duz_test::TextStyle outlined;
    outlined.colour = 2;
    outlined.outlineThickness = 1;
    presentation_->m_textDefinitionTable =
        DuzTextDefinitionTablePtr::create(duz_test::TextTable({duz_test::TextStyle{}, outlined}));
    // BROKEN points far beyond the four colours of the table, so that an instruction naming it
    // makes the constructor throw.
    presentation_->m_encColourNameIndex = {
        {QStringLiteral("CHBLK"), 3}, {QStringLiteral("CHGRD"), 2}, {QStringLiteral("BROKEN"), 40000}};
    QImage dpi(1, 1, QImage::Format_RGB32);
    // 3780 dots per metre is 3780 * 0.0254, about 96 dots per inch.
    dpi.setDotsPerMeterX(3780);
    dpi.setDotsPerMeterY(3780);
    assets_ = DuzRenderAssetsPtr::create(presentation_, DuzSettingsPtr::create(), dpi);
    // Switched on here so that the seabed labels of most tests can appear; ViewOptionSwitches
    // turns it off again row by row.
    options_->enableNatureOfSeabed();
    assets_->SetViewOptions(options_);
    tile_ = DuzVectorTile::Create();
    // Column 2, row 4 on level 3. The sum 6 is even, so an area text from TX is accepted in this
    // tile without further setup.
    tile_->m_tileId = DuzTileId(2, 4, 3);
    tile_->m_duzFile = file_;
  }

  // Builds an ENC feature from raw definition bytes, with the S-52 instruction records optional.
  // The z-order 4.5 is fixed here and turns up again in the render item checked by TheTextItem.
  DuzFeaturePtr Feature(DuzEncObjl objl, const std::vector<EncAttr>& attributes,
                        const std::vector<QByteArray>& s52 = {}) const {
    duz_test::DefinitionHeader h;
    h.featureType = DuzFeatureTypes_ENC;
    h.sourceId = objl;
    h.zorder = 4.5f;
    std::vector<QByteArray> records;
    QByteArray values;
    // Records and values are collected in one pass, so the value bytes lie in record order with no
    // gaps.
    for (const EncAttr& a : attributes) {
      records.push_back(a.record);
      values += a.value;
    }
    auto definition =
        DuzFeatureDefinitionPtr::create(duz_test::OpenBuffer(duz_test::Definition(h, records, s52)), dictionary_);
    return DuzFeature::Create(definition, values, dictionary_, dictionary_);
  }

  QSharedPointer<DuzS52SymbologyTX> TX(const QString& text) {
    return QSharedPointer<DuzS52SymbologyTX>::create(text, assets_);
  }
  QSharedPointer<DuzS52SymbologyTE> TE(const QString& text) {
    return QSharedPointer<DuzS52SymbologyTE>::create(text, assets_);
  }

  // The ENC items the tile holds.
  DuzRenderItemVector Items() const {
    // The tile returns null as long as it has no ENC items, which counts as an empty list here.
    // The result is a copy, so ask again after another pre-render.
    const DuzRenderItemVectorPtr items = tile_->GetEncRenderItems();
    return items ? *items : DuzRenderItemVector();
  }
  // Runs one instruction against the current tile_. Items pile up in that tile over several calls;
  // a test that counts them must allow for this or create a new tile. The feature id 31 is checked
  // in TheTextItem.
  void PreRender(DuzS52Symbology& instruction, const DuzFeaturePtr& feature, const DuzGeometryPtr& geometry) {
    instruction.PreRender(31, assets_, feature, geometry, tile_, 1.0);
  }

  // Texts for the indices of the Text enum. The numeric lists are seabed codes, chosen to cover
  // two known codes, an unknown code last, an unknown code first, and blank or unreadable parts.
  QSharedPointer<duz_test::DictionaryDouble> dictionary_ = duz_test::MakeDictionary({
      {kTwelve, QStringLiteral("12")},
      {kBankName, QStringLiteral("Bramble Bank")},
      {kSandMud, QStringLiteral("4,1")},
      {kSandTen, QStringLiteral("4,10")},
      {kBuoyName, QStringLiteral("East Bramble")},
      {kReadyLabel, QStringLiteral("Fl G 5s")},
      {kTenSand, QStringLiteral("10,4")},
      {kBlankParts, QStringLiteral("x,,9, 5")},
  });
  DuzPresentationPtr presentation_;
  DuzRenderAssetsPtr assets_;
  // Shared with assets_ by SetUp, so switching an option later changes what the next GetText
  // returns.
  DuzViewOptionsPtr options_ = DuzViewOptionsPtr::create();
  DuzFilePtr file_ = DuzFilePtr(nullptr);
  DuzVectorTilePtr tile_;
};

// ---- Construction ----

TEST_F(S52Text, ParameterCounts) {
  struct Case {
    QString text;
    bool te;
    bool withAcronym;
    std::string thrown;
  };
  // TX takes exactly nine parameters, so eight and ten both fail. TE needs ten and accepts an
  // eleventh, so for TE just the list that is one short fails.
  const QString tx8 = QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK)");
  const QString tx9 = QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)");
  const QString tx10 = QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21,9)");
  const QString te9 = QStringLiteral("TE('%s','OBJNAM',1,2,3,'15110',0,0,CHBLK)");
  const QString te10 = QStringLiteral("TE('%s','OBJNAM',1,2,3,'15110',0,0,CHBLK,21)");
  const QString te11 = QStringLiteral("TE('%s','OBJNAM',1,2,3,'15110',0,0,CHBLK,21,9)");
  // When the attribute code is passed to the constructor, the message ends after the word
  // instruction; without it the instruction text is appended. The rows pin down both forms.
  const std::vector<Case> cases = {
      {tx8, false, false, "DuzException: Invalid TX instruction" + tx8.toStdString()},
      {tx9, false, false, "nothing"},
      {tx10, false, false, "DuzException: Invalid TX instruction" + tx10.toStdString()},
      {tx8, false, true, "DuzException: Invalid TX instruction"},
      {tx10, false, true, "DuzException: Invalid TX instruction"},
      {te9, true, false, "DuzException: Invalid TE instruction" + te9.toStdString()},
      {te10, true, false, "nothing"},
      {te11, true, false, "nothing"},
      {te9, true, true, "DuzException: Invalid TE instruction"},
      {te10, true, true, "nothing"},
  };
  for (const Case& c : cases) {
    // Each branch builds a temporary and drops it at once, as just the constructor's outcome
    // matters. KindThrownBy yields "nothing" if no exception came.
    const std::string thrown = duz_test::KindThrownBy([&] {
      if (c.te && c.withAcronym) DuzS52SymbologyTE(c.text, assets_, DuzEncAttributeAcronym_OBJNAM);
      if (c.te && !c.withAcronym) DuzS52SymbologyTE(c.text, assets_);
      if (!c.te && c.withAcronym) DuzS52SymbologyTX(c.text, assets_, DuzEncAttributeAcronym_OBJNAM);
      if (!c.te && !c.withAcronym) DuzS52SymbologyTX(c.text, assets_);
    });
    EXPECT_EQ(thrown, c.thrown) << c.text.toStdString() << (c.withAcronym ? " with acronym" : "");
  }
}

TEST_F(S52Text, TxFields) {
  // Spacing, offsets, colour and grouping all get different values, so a parameter read from the
  // wrong place shows up in the checks.
  const QString text = QStringLiteral("TX(OBJNAM,1,2,3,'15110',20,3,CHBLK,21)");
  const auto tx = TX(text);
  EXPECT_EQ(tx->Type(), DuzS52SymbologyType_TX);
  EXPECT_EQ(tx->m_instruction, text);
  EXPECT_EQ(tx->m_text, "OBJNAM");
  EXPECT_EQ(tx->m_horizontalJustification, 1);
  EXPECT_EQ(tx->m_verticalJustification, 2);
  EXPECT_EQ(tx->m_characterSpacing, 3);
  // The characters '15110' are read in pieces: the first two are kept as character codes ('1' is
  // 49, '5' is 53), the third becomes the number 1, and the last two form the size 10.
  EXPECT_EQ(tx->m_characterSpecification.m_style, 49);
  EXPECT_EQ(tx->m_characterSpecification.m_weight, 53);
  EXPECT_EQ(tx->m_characterSpecification.m_width, 1);
  EXPECT_EQ(tx->m_characterSpecification.m_size, 10);
  // Offsets are multiplied by ten and cut to a signed byte: 20 becomes 200, which is 200 - 256 =
  // -56, while 3 becomes 30 and fits.
  EXPECT_EQ(tx->m_xoffset, -56);  // 200 in a signed byte
  EXPECT_EQ(tx->m_yoffset, 30);
  // CHBLK maps to 3 in the colour name index set up by the fixture.
  EXPECT_EQ(tx->m_colourIndex, 3);
  EXPECT_EQ(tx->m_textGrouping, 21);
  EXPECT_EQ(tx->m_acronym, DuzEncAttributeAcronym_UNKNOWN);  // resolved on first use
  // The shared font and pens.
  ASSERT_TRUE(tx->m_font);
  // These compare shared pointers, so the instruction must hold the very same font and pens, not
  // equal copies.
  EXPECT_EQ(tx->m_font, ENC_FONT(1.0f));
  EXPECT_EQ(tx->m_foregroundPen, ENC_FOREGROUND_PEN);
  EXPECT_EQ(tx->m_outlinePen, ENC_OUTLINE_PEN);
}

TEST_F(S52Text, TeFields) {
  struct Case {
    const char* text;
    const char* format;
    const char* attribute;
  };
  // The prefix bn of berth texts is dropped when parsing, so 'bn %s' leaves %s and a bare 'bn'
  // leaves an empty format. Other prefixes such as nr stay. Quotes are optional, and just the
  // outer pair is removed: 'x'y' gives x'y.
  const std::vector<Case> cases = {
      {"TE('bn %s','OBJNAM',3,1,2,'15110',0,0,CHBLK,29)", "%s", "OBJNAM"},
      {"TE('%4.1lf','VALSOU',3,1,2,'15110',0,0,CHBLK,29)", "%4.1lf", "VALSOU"},
      {"TE(nr %s,OBJNAM,3,1,2,'15110',0,0,CHBLK,29)", "nr %s", "OBJNAM"},
      {"TE('bn','OBJNAM',3,1,2,'15110',0,0,CHBLK,29)", "", "OBJNAM"},
      {"TE('b %s','x'y',3,1,2,'15110',0,0,CHBLK,29)", "b %s", "x'y"},
  };
  for (const Case& c : cases) {
    const auto te = TE(QString::fromUtf8(c.text));
    EXPECT_EQ(te->Type(), DuzS52SymbologyType_TE);
    // TE leaves the instruction text empty, unlike TX, which keeps it.
    EXPECT_EQ(te->m_instruction, QString()) << c.text;
    EXPECT_EQ(te->m_format.toStdString(), c.format) << c.text;
    EXPECT_EQ(te->m_text.toStdString(), c.attribute) << c.text;
    EXPECT_EQ(te->m_horizontalJustification, 3) << c.text;
    EXPECT_EQ(te->m_textGrouping, 29) << c.text;
  }
  // The text of this case names OBJNAM, but the code handed to the constructor is kept.
  const auto preset =
      QSharedPointer<DuzS52SymbologyTE>::create(QString::fromUtf8(cases[0].text), assets_, DuzEncAttributeAcronym_NATSUR);
  EXPECT_EQ(preset->m_acronym, DuzEncAttributeAcronym_NATSUR);
}

TEST_F(S52Text, NumberParameters) {
  struct Case {
    const char* hjust;
    const char* offset;
    const char* group;
    byte justification;
    sbyte xoffset;
    sbyte grouping;
  };
  // Numbers are trimmed, and unreadable or empty ones give 0. Larger ones keep their low byte: 258
  // is 2, group 300 is 44, and offset 13 is 130, hence -126. A justification of -1 gives 0,
  // though, not 255. For 2147483647 the product with ten wraps in 32 bits to -10.
  const std::vector<Case> cases = {
      {"3", "3", "21", 3, 30, 21},       {"258", "12", "-1", 2, 120, -1},  {" 2 ", "13", "127", 2, -126, 127},
      {"x", "-3", "128", 0, -30, -128},  {"-1", "x", "300", 0, 0, 44},     {"", "25", "", 0, -6, 0},
      {"4294967297", "2147483647", "2", 0, -10, 2},  // too large for a number: 0; the offset's low byte
  };
  for (const Case& c : cases) {
    // The three numbers under test are put into an otherwise valid instruction, so the parameter
    // count stays at nine even when one of them is empty.
    const QString text = QStringLiteral("TX(OBJNAM,%1,1,0,'15110',%2,0,CHBLK,%3)").arg(QString::fromUtf8(c.hjust), QString::fromUtf8(c.offset), QString::fromUtf8(c.group));
    const auto tx = TX(text);
    EXPECT_EQ(tx->m_horizontalJustification, c.justification) << text.toStdString();
    EXPECT_EQ(tx->m_xoffset, c.xoffset) << text.toStdString();
    EXPECT_EQ(tx->m_textGrouping, c.grouping) << text.toStdString();
  }
}

TEST_F(S52Text, ColourTokens) {
  // A known name gives its index. An unknown name quietly gives 0, and so does CHBLK with a blank
  // before it, because the name is looked up untrimmed.
  EXPECT_EQ(TX(QStringLiteral("TX(OBJNAM,1,1,0,'15110',0,0,CHGRD,21)"))->m_colourIndex, 2);
  EXPECT_EQ(TX(QStringLiteral("TX(OBJNAM,1,1,0,'15110',0,0,NOSUCH,21)"))->m_colourIndex, 0);
  EXPECT_EQ(TX(QStringLiteral("TX(OBJNAM,1,1,0,'15110',0,0, CHBLK,21)"))->m_colourIndex, 0);  // blanks count
  // A name that is known but points outside the colour table is an error, in contrast to an
  // unknown name. TE behaves the same way as TX.
  EXPECT_EQ(duz_test::KindThrownBy([&] { TX(QStringLiteral("TX(OBJNAM,1,1,0,'15110',0,0,BROKEN,21)")); }),
            "DuzException: Invalid colour index.");
  EXPECT_EQ(duz_test::KindThrownBy([&] { TE(QStringLiteral("TE('%s','OBJNAM',1,1,0,'15110',0,0,BROKEN,21)")); }),
            "DuzException: Invalid colour index.");
}

TEST_F(S52Text, TheChartsDefaultTextStyleReplacesFontAndPens) {
  // The options are set after the assets were built; the instruction's constructor still sees them
  // because the assets share the presentation.
  presentation_->m_vectorOptions = DuzVectorOptionsPtr::create(duz_test::StyleBlock(
      DuzBlockId_VectorOptions, Bytes().i32(8).i32(20).i32(0).i32(0).i32(-1).i32(-1).i32(1).get()));
  // Guards the byte layout above: if the last number no longer landed in DefaultTextIndex, the
  // checks below would fail for a misleading reason.
  ASSERT_EQ(presentation_->m_vectorOptions->m_vectorOptions.DefaultTextIndex, 1);
  const auto tx = TX(QStringLiteral("TX(OBJNAM,1,1,0,'15110',0,0,CHBLK,21)"));
  ASSERT_TRUE(tx->m_foregroundPen);
  ASSERT_TRUE(tx->m_outlinePen);
  // The pens and the font have to be the ones the assets hold for style 1, again compared as
  // pointers.
  EXPECT_EQ(tx->m_foregroundPen, assets_->GetTextPen(1));
  EXPECT_EQ(tx->m_outlinePen, assets_->GetTextOutlinePen(1));
  EXPECT_EQ(tx->m_font, assets_->GetFont(1));
  EXPECT_NE(tx->m_foregroundPen, ENC_FOREGROUND_PEN);
  // Style 1 was given colour 2 in SetUp, which is 0xFF405060 in the colour table.
  EXPECT_EQ(tx->m_foregroundPen->color(), QColor(0xFF405060u));

  // Index 0 is no default style.
  presentation_->m_vectorOptions->m_vectorOptions.DefaultTextIndex = 0;
  const auto plain = TX(QStringLiteral("TX(OBJNAM,1,1,0,'15110',0,0,CHBLK,21)"));
  EXPECT_EQ(plain->m_foregroundPen, ENC_FOREGROUND_PEN);
  EXPECT_EQ(plain->m_font, ENC_FONT(1.0f));
}

TEST_F(S52Text, TheFactoryBuildsBothKinds) {
  // The factory finds instruction texts by dictionary index, so they must be set before Create is
  // called.
  dictionary_->set(100, QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)"));
  dictionary_->set(101, QStringLiteral("TE('%s','OBJNAM',1,2,3,'15110',0,0,CHBLK,21)"));
  dictionary_->set(102, QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK)"));
  const DuzS52SymbologyPtr tx = DuzS52SymbologyFactory::Create(Record(DuzS52SymbologyCommand_TX, 100), assets_);
  const DuzS52SymbologyPtr te = DuzS52SymbologyFactory::Create(Record(DuzS52SymbologyCommand_TE, 101), assets_);
  ASSERT_TRUE(tx);
  ASSERT_TRUE(te);
  EXPECT_EQ(tx->Type(), DuzS52SymbologyType_TX);
  EXPECT_EQ(te->Type(), DuzS52SymbologyType_TE);
  EXPECT_EQ(te.dynamicCast<DuzS52SymbologyTE>()->m_format, "%s");
  // The eight-parameter TX text at 102 is too short for both kinds. Reading it with the TE command
  // reports an invalid TE instruction, which shows that the command picks the class and not the
  // letters at the start of the text.
  EXPECT_EQ(duz_test::KindThrownBy([&] { DuzS52SymbologyFactory::Create(Record(DuzS52SymbologyCommand_TX, 102), assets_); }),
            "DuzException: Invalid TX instruction" + dictionary_->Lookup(102).toStdString());
  EXPECT_EQ(duz_test::KindThrownBy([&] { DuzS52SymbologyFactory::Create(Record(DuzS52SymbologyCommand_TE, 102), assets_); }),
            "DuzException: Invalid TE instruction" + dictionary_->Lookup(102).toStdString());
}

// ---- The label text ----

TEST_F(S52Text, LabelTexts) {
  struct Case {
    const char* what;
    const char* instruction;
    DuzEncObjl objl;
    std::vector<EncAttr> attributes;
    const char* label;
  };
  // A separator goes before a seabed part once some text exists: "4,10" gives "Sand," although 10
  // has no name, while "10,4" gives "Sand". Seabed numbers are cut to a byte, so 265 is 9, Rock. A
  // format whose conversion does not suit the value, or that has a second conversion, gives no
  // label. 5.25 is a tie and prints as 5.2.
  const std::vector<Case> cases = {
      {"a name", "TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)", 71, {Str(116, kBankName)}, "Bramble Bank"},
      {"no such attribute", "TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)", 71, {Int(117, 3)}, ""},
      {"a literal", "TX(Keep clear,1,2,3,'15110',0,0,CHBLK,21)", 71, {Str(116, kBankName)}, "Keep clear"},
      {"a quoted literal", "TX('Keep clear',1,2,3,'15110',0,0,CHBLK,21)", 71, {}, "'Keep clear'"},
      {"a quoted acronym is a literal", "TX('OBJNAM',1,2,3,'15110',0,0,CHBLK,21)", 71, {Str(116, kBankName)},
       "'OBJNAM'"},
      {"an acronym outside the eleven", "TX(VALSOU,1,2,3,'15110',0,0,CHBLK,21)", 71, {Dbl(179, 3.5)}, "VALSOU"},
      {"a number unformatted", "TX(ELEVAT,1,2,3,'15110',0,0,CHBLK,21)", 71, {Dbl(90, 5.25)}, "5.25"},
      {"a berth", "TE('bn %s','OBJNAM',1,2,3,'15110',0,0,CHBLK,21)", kBerths, {Str(116, kTwelve)}, "12"},
      {"a clearance", "TE('clr %4.1lf','VERCLR',1,2,3,'15110',0,0,CHBLK,21)", 71, {Dbl(181, 5.26)}, "clr  5.3"},
      {"a single", "TE('%4.1lf','VERCLR',1,2,3,'15110',0,0,CHBLK,21)", 71, {Single(181, 5.25f)}, " 5.2"},
      {"NaN", "TE('%4.1lf','VERCLR',1,2,3,'15110',0,0,CHBLK,21)", 71,
       {Dbl(181, std::numeric_limits<double>::quiet_NaN())}, ""},
      {"an integer", "TE('ch %d','COMCHA',1,2,3,'15110',0,0,CHBLK,21)", 71, {Int(77, 16)}, "ch 16"},
      {"an int64", "TE('%x','COMCHA',1,2,3,'15110',0,0,CHBLK,21)", 71, {Long(77, 255)}, "ff"},
      {"%s meeting a number", "TE('%s','COMCHA',1,2,3,'15110',0,0,CHBLK,21)", 71, {Int(77, 16)}, ""},
      {"%d meeting a string", "TE('%d','OBJNAM',1,2,3,'15110',0,0,CHBLK,21)", 71, {Str(116, kTwelve)}, ""},
      {"%n", "TE('%n','COMCHA',1,2,3,'15110',0,0,CHBLK,21)", 71, {Int(77, 16)}, ""},
      {"a wide field", "TE('%9999d','COMCHA',1,2,3,'15110',0,0,CHBLK,21)", 71, {Int(77, 16)}, ""},
      {"two conversions", "TE('%d %d','COMCHA',1,2,3,'15110',0,0,CHBLK,21)", 71, {Int(77, 16)}, ""},
      {"%%", "TE('%d%%','COMCHA',1,2,3,'15110',0,0,CHBLK,21)", 71, {Int(77, 16)}, "16%"},
      {"a ready-made label", "TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)", 71,
       {Str(116, kBankName), Str(65004, kReadyLabel)}, "Fl G 5s"},
      {"a buoy's name", "TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)", DuzEncObjl_BOYLAT, {Str(116, kBuoyName)},
       "East Bramble"},
      {"NATSUR 4,1", "TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)", 71, {Str(113, kSandMud)}, "Sand,Mud"},
      {"NATSUR 4,10", "TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)", 71, {Str(113, kSandTen)}, "Sand,"},
      {"NATSUR 10,4", "TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)", 71, {Str(113, kTenSand)}, "Sand"},
      {"NATSUR x,,9, 5", "TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)", 71, {Str(113, kBlankParts)}, "Rock,Stones"},
      {"NATSUR 9", "TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)", 71, {Int(113, 9)}, "Rock"},
      {"NATSUR 10", "TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)", 71, {Int(113, 10)}, ""},
      {"NATSUR 265", "TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)", 71, {Int(113, 265)}, "Rock"},
      {"NATSUR 4.0", "TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)", 71, {Dbl(113, 4.0)}, "Sand"},
      {"no NATSUR", "TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)", 71, {Str(116, kBankName)}, ""},
  };
  for (const Case& c : cases) {
    // TE derives from TX, and both branches need one pointer type, so the TE object is held
    // through its base here.
    const auto instruction = QString::fromUtf8(c.instruction).startsWith(QLatin1String("TE"))
                                 ? QSharedPointer<DuzS52SymbologyTX>(TE(QString::fromUtf8(c.instruction)))
                                 : TX(QString::fromUtf8(c.instruction));
    const auto te = instruction.dynamicCast<DuzS52SymbologyTE>();
    // GetText takes the format from its caller, so a TE must be given its own. A TX gets a null
    // string and shows the value unformatted.
    const QString format = te ? te->m_format : QString();
    const DuzFeaturePtr feature = Feature(c.objl, c.attributes);
    // The first call on a fresh instruction has to find the attribute code from the text and store
    // it; the call after it takes the path with the stored code.
    EXPECT_EQ(instruction->GetText(format, assets_, feature).toStdString(), c.label) << c.what;
    // Asked again, with the attribute code now resolved: the same text.
    EXPECT_EQ(instruction->GetText(format, assets_, feature).toStdString(), c.label) << c.what << ", twice";
  }
}

TEST_F(S52Text, TheAttributeIsResolvedOnceAndKept) {
  const auto tx = TX(QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)"));
  const DuzFeaturePtr feature = Feature(71, {Str(116, kBankName)});
  // Called for its side effect: the constructor leaves the code unknown, and this first request
  // for a label fills it in.
  tx->GetText(QString(), assets_, feature);
  EXPECT_EQ(tx->m_acronym, DuzEncAttributeAcronym_OBJNAM);
  // Given to the constructor, the code wins over the text.
  const auto preset = QSharedPointer<DuzS52SymbologyTX>::create(
      QStringLiteral("TX(Anything,1,2,3,'15110',0,0,CHBLK,21)"), assets_, DuzEncAttributeAcronym_OBJNAM);
  // The word Anything would show as a literal if the text were consulted.
  EXPECT_EQ(preset->GetText(QString(), assets_, feature), "Bramble Bank");
  // The text names none of the eleven: the code stays unknown, the literal shows.
  const auto literal = TX(QStringLiteral("TX(OBJNAM ,1,2,3,'15110',0,0,CHBLK,21)"));
  // The trailing blank keeps the text from matching OBJNAM. The name comparison is exact, and the
  // blank survives into the label.
  EXPECT_EQ(literal->GetText(QString(), assets_, feature), "OBJNAM ");
  EXPECT_EQ(literal->m_acronym, DuzEncAttributeAcronym_UNKNOWN);
}

TEST_F(S52Text, ViewOptionSwitches) {
  struct Case {
    const char* what;
    const char* instruction;
    DuzEncObjl objl;
    std::vector<EncAttr> attributes;
    bool navaidLabels;
    bool natureOfSeabed;
    const char* label;
  };
  const char* name = "TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)";
  const char* natsur = "TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)";
  const char* literal = "TX(Keep clear,1,2,3,'15110',0,0,CHBLK,21)";
  // With navaid labels off, buoys, beacons and daymarks lose their texts, literals and seabed
  // included. On other objects the name and the ready-made label go, while literals and the seabed
  // stay. With the seabed switch off, NATSUR gives nothing, so a buoy's seabed needs both switches
  // on.
  const std::vector<Case> cases = {
      {"buoy name, labels on", name, DuzEncObjl_BOYLAT, {Str(116, kBuoyName)}, true, true, "East Bramble"},
      {"buoy name, labels off", name, DuzEncObjl_BOYLAT, {Str(116, kBuoyName)}, false, true, ""},
      {"beacon literal, labels off", literal, DuzEncObjl_BCNLAT, {}, false, true, ""},
      {"daymark name, labels off", name, DuzEncObjl_DAYMAR, {Str(116, kBuoyName)}, false, true, ""},
      {"other literal, labels off", literal, 71, {}, false, true, "Keep clear"},
      {"other name, labels off", name, 71, {Str(116, kBankName)}, false, true, ""},
      {"ready label, labels off", name, 71, {Str(65004, kReadyLabel)}, false, true, ""},
      {"seabed on a buoy, both on", natsur, DuzEncObjl_BOYLAT, {Int(113, 4)}, true, true, "Sand"},
      {"seabed on a buoy, labels off", natsur, DuzEncObjl_BOYLAT, {Int(113, 4)}, false, true, ""},
      {"seabed on a buoy, seabed off", natsur, DuzEncObjl_BOYLAT, {Int(113, 4)}, true, false, ""},
      {"seabed, labels off", natsur, 71, {Int(113, 4)}, false, true, "Sand"},
      {"seabed, seabed off", natsur, 71, {Int(113, 4)}, true, false, ""},
  };
  for (const Case& c : cases) {
    // Both switches are set on each pass, in one direction or the other, because options_ lives
    // through the whole loop and a row would otherwise inherit the state of the row before.
    if (c.navaidLabels) {
      options_->enableNavaidLabels();
    } else {
      options_->disableNavaidLabels();
    }
    if (c.natureOfSeabed) {
      options_->enableNatureOfSeabed();
    } else {
      options_->disableNatureOfSeabed();
    }
    // A new instruction per row, so no resolved attribute code carries over from one row to the
    // next.
    EXPECT_EQ(TX(QString::fromUtf8(c.instruction))->GetText(QString(), assets_, Feature(c.objl, c.attributes)).toStdString(),
              c.label)
        << c.what;
  }
}

TEST_F(S52Text, NatureOfSeabedAbbreviations) {
  const auto tx = TX(QStringLiteral("TX(NATSUR,1,2,3,'15110',0,0,CHBLK,21)"));
  // The position in the list is the seabed code, for example 4 for Sand and 17 for Shell. Empty
  // entries are codes without an abbreviation.
  const std::vector<const char*> texts = {"",      "Mud",  "Clay", "Silt", "Sand",  "Stones", "Gravel",
                                          "Pebbles", "Cobbles", "Rock", "",     "Lava", "",       "",
                                          "Coral", "",     "",     "Shell", "Boulder", ""};
  // Walks through the full range of a byte; codes past the end of the list must give an empty text
  // as well.
  for (int code = 0; code < 256; ++code) {
    const char* wanted = code < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(code)] : "";
    EXPECT_EQ(tx->toNatureOfSeabedAbbreviated(static_cast<byte>(code)).toStdString(), wanted) << code;
  }
}

TEST_F(S52Text, JustificationMappings) {
  const auto tx = TX(QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)"));
  for (int code = 0; code < 256; ++code) {
    // The two mappings read the same number differently: 2 means right horizontally but centred
    // vertically, and 1 means centred horizontally but bottom vertically. Other values, 0 and 3
    // among them, fall back to left and top.
    const DuzTextJustificationType h = code == 1   ? DuzTextJustificationType_Centered
                                       : code == 2 ? DuzTextJustificationType_Right
                                                   : DuzTextJustificationType_Left;
    const DuzTextVerticalJustificationType v = code == 1   ? DuzTextVerticalJustificationType_Bottom
                                               : code == 2 ? DuzTextVerticalJustificationType_Centered
                                                           : DuzTextVerticalJustificationType_Top;
    EXPECT_EQ(tx->toDuzTextJustification(static_cast<byte>(code)), h) << code;
    EXPECT_EQ(tx->toDuzTextVerticalJustification(static_cast<byte>(code)), v) << code;
  }
}

TEST_F(S52Text, FallbackFont) {
  // Made without render assets: no font, the shared pens.
  auto tx = QSharedPointer<DuzS52SymbologyTX>::create(QStringLiteral("TX(OBJNAM,1,2,3,'15112',0,0,CHBLK,21)"),
                                                      DuzRenderAssetsPtr());
  EXPECT_FALSE(tx->m_font);
  EXPECT_EQ(tx->m_colourIndex, 0);
  // Set by hand so that the pen's colour can be traced: entry 2 of the colour table is 0xFF405060,
  // unlike the black of entry 0.
  tx->m_colourIndex = 2;
  // With no font present, SetupFont builds one from the character specification, size 12 from
  // '15112', and replaces the shared foreground pen by one in the instruction's colour.
  tx->SetupFont(assets_);
  ASSERT_TRUE(tx->m_font);
  EXPECT_EQ(tx->m_font->family(), "Sans-Serif");
  EXPECT_EQ(tx->m_font->pointSize(), 12);
  EXPECT_EQ(tx->m_font->weight(), QFont::Normal);
  EXPECT_EQ(tx->m_font->style(), QFont::StyleNormal);
  ASSERT_TRUE(tx->m_foregroundPen);
  EXPECT_EQ(tx->m_foregroundPen->color(), QColor(0xFF405060u));

  // Style byte 6 is bold.
  auto bold = QSharedPointer<DuzS52SymbologyTX>::create(
      QString::fromUtf8("TX(OBJNAM,1,2,3,'\x06" "5118',0,0,CHBLK,21)"), DuzRenderAssetsPtr());
  bold->SetupFont(assets_);
  ASSERT_TRUE(bold->m_font);
  EXPECT_EQ(bold->m_font->weight(), QFont::Bold);
  EXPECT_EQ(bold->m_font->pointSize(), 18);

  // A font already set stays, and so do the pens.
  const auto made = TX(QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)"));
  // SetupFont does its work just when the font is missing, so calling it on a complete instruction
  // must leave the shared objects in place.
  made->SetupFont(assets_);
  EXPECT_EQ(made->m_font, ENC_FONT(1.0f));
  EXPECT_EQ(made->m_foregroundPen, ENC_FOREGROUND_PEN);
}

TEST_F(S52Text, NothingCachedNothingDrawn) {
  const auto tx = TX(QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)"));
  // The font and pens are shared with other instructions and are not a cache of this one, so
  // clearing must not drop them.
  tx->ClearPrerenderedAssets();
  EXPECT_EQ(tx->m_font, ENC_FONT(1.0f));
  EXPECT_EQ(tx->m_foregroundPen, ENC_FOREGROUND_PEN);
  EXPECT_EQ(tx->m_outlinePen, ENC_OUTLINE_PEN);
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // QImage copies on write: painting into image would detach it from this copy, which keeps the
  // blank pixels for the comparison.
  const QImage before = image;
  {
    // The painter lives in its own block so that it has finished with the image before the pixels
    // are compared.
    QPainter painter(&image);
    // TX draws nothing directly, even for a feature with a label; its text reaches the screen
    // through the items added by PreRender.
    tx->Render(painter, 1.0, assets_, Feature(71, {Str(116, kBankName)}), Point(), {}, {});
  }
  EXPECT_EQ(image, before);
}

// ---- Render items ----

TEST_F(S52Text, TheTextItem) {
  // The two justifications differ, as do the signs of the two offsets, so that a mix-up of
  // horizontal and vertical values shows.
  const auto tx = TX(QStringLiteral("TX(OBJNAM,2,3,4,'15110',20,-2,CHBLK,21)"));
  // Two anchors with angles of different sign. Both must end up in a single item, in this order,
  // with their angles untouched.
  const DuzRenderPositionVector anchors = {{{0.25, 0.75}, 0.5f}, {{0.5, 0.5}, -0.25f}};
  PreRender(*tx, Feature(71, {Str(116, kBankName)}), Anchors(DuzGeometryType_Line, anchors));
  const DuzRenderItemVector items = Items();
  ASSERT_EQ(items.size(), 1u);
  const DuzRenderItem& item = items[0];
  EXPECT_EQ(item.m_featureId, 31);
  EXPECT_FLOAT_EQ(static_cast<float>(item.m_zOrder), 4.5f);
  EXPECT_EQ(item.m_featureType, DuzFeatureTypes_ENC);
  EXPECT_EQ(item.m_textGrouping, 21);
  ASSERT_TRUE(item.m_renderTextInfo);
  const RenderTextInfo& info = *item.m_renderTextInfo;
  EXPECT_EQ(info.m_text, "Bramble Bank");
  // Justification 2 maps to right, and vertical 3 is neither 1 nor 2 and so falls back to top.
  EXPECT_EQ(info.m_textJustification, DuzTextJustificationType_Right);
  EXPECT_EQ(info.m_textVerticalJustification, DuzTextVerticalJustificationType_Top);
  EXPECT_EQ(info.m_pyrelFontSize, 10);
  EXPECT_EQ(info.m_fontSpacing, 4);
  // The horizontal offset goes in as parsed, 20 * 10 cut to -56. The vertical one has its sign
  // turned: -2 * 10 is -20 and arrives as 20.
  EXPECT_EQ(info.m_horizontalOffset, -56);
  EXPECT_EQ(info.m_verticalOffset, 20);  // -20 stored negated
  EXPECT_EQ(info.m_font, ENC_FONT(1.0f));
  EXPECT_EQ(info.m_fontPen, ENC_FOREGROUND_PEN);
  EXPECT_EQ(info.m_outlinePen, ENC_OUTLINE_PEN);
  ASSERT_TRUE(item.m_positions);
  ASSERT_EQ(item.m_positions->size(), 2u);
  for (size_t i = 0; i < anchors.size(); ++i) {
    EXPECT_EQ((*item.m_positions)[i].m_location.x, anchors[i].m_location.x);
    EXPECT_EQ((*item.m_positions)[i].m_location.y, anchors[i].m_location.y);
    EXPECT_EQ((*item.m_positions)[i].m_angleRad, anchors[i].m_angleRad);
  }
}

TEST_F(S52Text, NoLabelNoItem) {
  const auto tx = TX(QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)"));
  // Four calls that must each leave the tile empty. The single check after them covers them
  // together, since items would pile up.
  PreRender(*tx, Feature(71, {}), Point());                                        // no attribute
  PreRender(*tx, Feature(71, {Str(116, kBankName)}), Anchors(DuzGeometryType_Point, {}));  // no anchor
  const auto te = TE(QStringLiteral("TE('%4.1lf','VERCLR',1,2,3,'15110',0,0,CHBLK,21)"));
  PreRender(*te, Feature(71, {Dbl(181, std::nan(""))}), Point());                  // NaN
  PreRender(*te, Feature(71, {Dbl(181, 2.0)}), Anchors(DuzGeometryType_Point, {}));  // no anchor, no bridge
  EXPECT_TRUE(Items().empty());
  // The same instruction with a value and an anchor does add an item, so the empty result above is
  // not due to a broken instruction. The width of 4 pads 2.0 with a leading blank.
  PreRender(*te, Feature(71, {Dbl(181, 2.0)}), Point());
  ASSERT_EQ(Items().size(), 1u);
  EXPECT_EQ(Items()[0].m_renderTextInfo->m_text, " 2.0");
}

TEST_F(S52Text, AreaTextsOnlyInEvenTiles) {
  const auto tx = TX(QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)"));
  const auto te = TE(QStringLiteral("TE('%s','OBJNAM',1,2,3,'15110',0,0,CHBLK,21)"));
  // This feature carries no label position of its own, so for areas the parity of the tile
  // decides.
  const DuzFeaturePtr feature = Feature(71, {Str(116, kBankName)});
  struct Case {
    DuzTileId tile;
    DuzGeometryType geometry;
    size_t txItems;
  };
  // Column plus row must be even for an area: 2 + 4 and 3 + 5 pass, 2 + 5 and 0 + 1 do not. Lines
  // and points are not subject to this. Level 3 has 8 columns, so column 9 becomes 1, and 1 + 4 is
  // odd.
  const std::vector<Case> cases = {
      {DuzTileId(2, 4, 3), DuzGeometryType_Area, 1}, {DuzTileId(2, 5, 3), DuzGeometryType_Area, 0},
      {DuzTileId(3, 5, 3), DuzGeometryType_Area, 1}, {DuzTileId(0, 1, 3), DuzGeometryType_Area, 0},
      {DuzTileId(2, 5, 3), DuzGeometryType_Line, 1}, {DuzTileId(2, 5, 3), DuzGeometryType_Point, 1},
      {DuzTileId(9, 4, 3), DuzGeometryType_Area, 0},  // x normalised to 1 on level 3
  };
  for (const Case& c : cases) {
    // A new tile per row drops the items of the row before, so the counts start from zero.
    tile_ = DuzVectorTile::Create();
    tile_->m_tileId = c.tile;
    PreRender(*tx, feature, Anchors(c.geometry, {{{0.5, 0.5}, 0.0f}}));
    EXPECT_EQ(Items().size(), c.txItems) << c.tile.GetX() << "," << c.tile.GetY() << " type " << c.geometry;
    // TE has no parity rule.
    PreRender(*te, feature, Anchors(c.geometry, {{{0.5, 0.5}, 0.0f}}));
    EXPECT_EQ(Items().size(), c.txItems + 1) << c.tile.GetX() << "," << c.tile.GetY() << " type " << c.geometry;
  }
}

TEST_F(S52Text, ABridgeWithoutAnchorsIsLabelledAtItsOwnPosition) {
  // Tile (2, 4) on level 3 covers root x 2/8..3/8 and y 4/8..5/8.
  const auto te = TE(QStringLiteral("TE('%s','OBJNAM',1,2,3,'15110',0,0,CHBLK,21)"));
  const auto tx = TX(QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)"));
  // Positions are fractions of the root square in units of 1 / 2^32. Going through UInt32 keeps
  // the bit pattern for fractions from one half up, which come out negative as Int32: 4.5 / 8
  // gives 2415919104, stored as -1879048192.
  auto root = [](double fraction) { return static_cast<Int32>(static_cast<UInt32>(fraction * 4294967296.0)); };
  struct Case {
    const char* what;
    double x, y;  // in eighths of the root square
    bool placed;
  };
  // For a bridge a position exactly on the tile's west or south edge does not count as inside. The
  // area test further down expects a different rule for the west edge.
  const std::vector<Case> cases = {
      {"centre", 2.5, 4.5, true},       {"near the corner", 2.001, 4.999, true}, {"on the west edge", 2.0, 4.5, false},
      {"on the south edge", 2.5, 5.0, false}, {"east of it", 3.5, 4.5, false},   {"north of it", 2.5, 3.9, false},
  };
  for (const Case& c : cases) {
    tile_ = DuzVectorTile::Create();
    tile_->m_tileId = DuzTileId(2, 4, 3);
    // The orientation of 45 is there to show that it does not turn the label: the angle expected
    // below is 0.
    const DuzFeaturePtr bridge = Feature(DuzEncObjl_BRIDGE, {Str(116, kBankName), Int(65009, root(c.x / 8.0)),
                                                             Int(65010, root(c.y / 8.0)), Int(117, 45)});
    PreRender(*te, bridge, Anchors(DuzGeometryType_Line, {}));
    ASSERT_EQ(Items().size(), c.placed ? 1u : 0u) << c.what;
    if (!c.placed) continue;
    const DuzRenderItemVector items = Items();
    const DuzRenderPositionVector& positions = *items[0].m_positions;
    ASSERT_EQ(positions.size(), 1u);
    // Expected positions are relative to the tile: 2.5 eighths in column 2 is 0.5. A tile on this
    // level spans 2^29 units, so the rounding to whole units stays far below the tolerance.
    EXPECT_NEAR(positions[0].m_location.x, (c.x - 2.0), 1e-6) << c.what;
    EXPECT_NEAR(positions[0].m_location.y, (c.y - 4.0), 1e-6) << c.what;
    EXPECT_EQ(positions[0].m_angleRad, 0.0f);
    // TX passes a geometry without anchors over.
    PreRender(*tx, bridge, Anchors(DuzGeometryType_Line, {}));
    EXPECT_EQ(Items().size(), 1u) << c.what;
  }
  // Without both positions, or not a bridge: nothing.
  tile_ = DuzVectorTile::Create();
  tile_->m_tileId = DuzTileId(2, 4, 3);
  // The vertical position is missing, so the place is unknown and no item may appear.
  PreRender(*te, Feature(DuzEncObjl_BRIDGE, {Str(116, kBankName), Int(65009, root(2.5 / 8))}),
            Anchors(DuzGeometryType_Line, {}));
  // Both positions are present, but the object is not a bridge and the geometry is a line, so the
  // position is ignored.
  PreRender(*te, Feature(71, {Str(116, kBankName), Int(65009, root(2.5 / 8)), Int(65010, root(4.5 / 8))}),
            Anchors(DuzGeometryType_Line, {}));
  EXPECT_TRUE(Items().empty());
  // With anchors of its own, a bridge uses them, at angle 0 (chart-up).
  PreRender(*te, Feature(DuzEncObjl_BRIDGE, {Str(116, kBankName), Int(65009, root(2.5 / 8)), Int(65010, root(4.5 / 8))}),
            Point(1.0f));
  ASSERT_EQ(Items().size(), 1u);
  ASSERT_EQ(Items()[0].m_positions->size(), 1u);
  EXPECT_EQ((*Items()[0].m_positions)[0].m_location.x, 0.25);
  EXPECT_EQ((*Items()[0].m_positions)[0].m_angleRad, 0.0f);
}

// An area the chart gives a label position (k_xpos, k_ypos) is named there
// alone, by the one tile that holds the position (its west and north edges
// included), whatever the tile's parity and whether or not the tile's cut of
// the area has an anchor of its own.
TEST_F(S52Text, AnAreaIsNamedOnceAtTheChartsLabelPosition) {
  const auto tx = TX(QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)"));
  const auto te = TE(QStringLiteral("TE('%s','OBJNAM',1,2,3,'15110',0,0,CHBLK,21)"));
  // Returned as 64 bits and stored with Long, unlike the bridge's 32-bit values: 5.75 / 8 gives
  // 3087007744, which stays positive this way. Both widths must be understood by the code that
  // reads them.
  auto root = [](double fraction) { return static_cast<Int64>(fraction * 4294967296.0); };
  struct Case {
    const char* what;
    int tileX, tileY;  // on level 3
    double x, y;       // the position, in eighths of the root square
    bool anchored;     // the tile's cut of the area has an anchor of its own
    bool placed;
  };
  // West and north edges belong to a tile, east and south edges to its neighbour. The position x =
  // 2.0 is thus taken by column 2 and refused by column 1, so two neighbouring tiles do not both
  // name the area.
  const std::vector<Case> cases = {
      {"inside an even tile", 2, 4, 2.25, 4.75, true, true},
      {"inside an odd tile", 2, 5, 2.25, 5.75, true, true},
      {"a cut without an anchor", 3, 5, 3.5, 5.5, false, true},
      {"in the tile east of it", 2, 4, 3.25, 4.5, true, false},
      {"in the tile south of it", 2, 4, 2.5, 5.25, true, false},
      {"on its west edge", 2, 4, 2.0, 4.5, true, true},
      {"on its north edge", 2, 4, 2.5, 4.0, true, true},
      {"on its east edge", 2, 4, 3.0, 4.5, true, false},
      {"on its south edge", 2, 4, 2.5, 5.0, true, false},
      {"just inside its east and south edges", 2, 4, 2.9999, 4.9999, true, true},
      {"the west tile's east edge", 1, 4, 2.0, 4.5, true, false},
  };
  for (const Case& c : cases) {
    // TX and TE run through the same rows, each on a fresh tile, since the rule for areas with a
    // label position is the same for both.
    for (DuzS52Symbology* instruction :
         {static_cast<DuzS52Symbology*>(tx.data()), static_cast<DuzS52Symbology*>(te.data())}) {
      const char* kind = instruction == tx.data() ? "TX" : "TE";
      tile_ = DuzVectorTile::Create();
      tile_->m_tileId = DuzTileId(c.tileX, c.tileY, 3);
      const DuzFeaturePtr area =
          Feature(71, {Str(116, kBankName), Long(65009, root(c.x / 8.0)), Long(65010, root(c.y / 8.0))});
      PreRender(*instruction, area,
                Anchors(DuzGeometryType_Area,
                        c.anchored ? DuzRenderPositionVector{{{0.5, 0.5}, 0.3f}} : DuzRenderPositionVector{}));
      const DuzRenderItemVector items = Items();
      // Rows with an anchor but a position in another tile expect no item at all; the anchor must
      // not serve as a substitute.
      ASSERT_EQ(items.size(), c.placed ? 1u : 0u) << kind << " " << c.what;
      if (!c.placed) continue;
      const DuzRenderPositionVector& positions = *items[0].m_positions;
      ASSERT_EQ(positions.size(), 1u) << kind << " " << c.what;
      // The column and row are subtracted from the position in eighths: 2.25 in column 2 gives
      // 0.25.
      EXPECT_NEAR(positions[0].m_location.x, c.x - c.tileX, 1e-6) << kind << " " << c.what;
      EXPECT_NEAR(positions[0].m_location.y, c.y - c.tileY, 1e-6) << kind << " " << c.what;
      EXPECT_EQ(positions[0].m_angleRad, 0.0f) << kind << " " << c.what;
      EXPECT_EQ(items[0].m_renderTextInfo->m_text, "Bramble Bank");
    }
  }
  // A line that carries a position keeps its own anchors.
  tile_ = DuzVectorTile::Create();
  tile_->m_tileId = DuzTileId(2, 4, 3);
  // The position lies in column 3, outside this tile, yet the line is labelled: the position rule
  // is for areas, and the anchor at 0.5 counts.
  PreRender(*tx, Feature(71, {Str(116, kBankName), Long(65009, root(3.5 / 8)), Long(65010, root(4.5 / 8))}),
            Anchors(DuzGeometryType_Line, {{{0.5, 0.5}, 0.0f}}));
  ASSERT_EQ(Items().size(), 1u);
  EXPECT_EQ((*Items()[0].m_positions)[0].m_location.x, 0.5);
}

TEST_F(S52Text, Angles) {
  const auto tx = TX(QStringLiteral("TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,21)"));
  // Values on both sides of half a turn to the left and right, the two limits themselves, zero,
  // and one close to a full half circle.
  const std::vector<float> given = {2.0f, -2.0f, 1.5f, -1.5f, kHalfPi, -kHalfPi, 0.0f, 3.1f};
  DuzRenderPositionVector anchors;
  for (float a : given) anchors.push_back({{0.5, 0.5}, a});
  struct Case {
    const char* what;
    DuzEncObjl objl;
    bool orient;
    std::vector<float> wanted;
  };
  // With attribute 117 present, angles beyond plus or minus half pi move by half pi towards zero:
  // 2.0 becomes about 0.429 and 3.1 about 1.529. The limits themselves stay. Lights, caution areas
  // and overhead pipelines get 0 whatever the anchor says, even with an orientation.
  const std::vector<Case> cases = {
      {"plain", 71, false, given},
      {"oriented", 71, true, {2.0f - kHalfPi, -2.0f + kHalfPi, 1.5f, -1.5f, kHalfPi, -kHalfPi, 0.0f, 3.1f - kHalfPi}},
      {"a light", DuzEncObjl_LIGHTS, false, std::vector<float>(given.size(), 0.0f)},
      {"an oriented light", DuzEncObjl_LIGHTS, true, std::vector<float>(given.size(), 0.0f)},
      {"a caution area", DuzEncObjl_CTNARE, false, std::vector<float>(given.size(), 0.0f)},
      {"an overhead pipeline", DuzEncObjl_PIPOHD, false, std::vector<float>(given.size(), 0.0f)},
  };
  for (const Case& c : cases) {
    tile_ = DuzVectorTile::Create();
    tile_->m_tileId = DuzTileId(2, 4, 3);
    std::vector<EncAttr> attributes = {Str(116, kBankName)};
    // Added after the name, and just for the oriented rows; the presence of this attribute is what
    // separates them from their plain counterparts.
    if (c.orient) attributes.push_back(Dbl(117, 90.0));
    PreRender(*tx, Feature(c.objl, attributes), Anchors(DuzGeometryType_Line, anchors));
    const DuzRenderItemVector items = Items();
    ASSERT_EQ(items.size(), 1u) << c.what;
    const DuzRenderPositionVector& positions = *items[0].m_positions;
    ASSERT_EQ(positions.size(), c.wanted.size()) << c.what;
    // Compared as floats with a small tolerance, since the expected values come from a float
    // subtraction.
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_FLOAT_EQ(positions[i].m_angleRad, c.wanted[i]) << c.what << " " << i;
  }
}

TEST_F(S52Text, AFeaturePreparesItsTextRecordsThroughTheStore) {
  // The store is a singleton that outlives a test. Entries left by an earlier test could be tied
  // to another dictionary and other assets under the same indices.
  DuzS52SymbologyStore::instance()->Clear();
  dictionary_->set(200, QStringLiteral("TX(OBJNAM,3,1,2,'15110',0,0,CHBLK,21)"));
  dictionary_->set(201, QStringLiteral("TE('bn %s','OBJNAM',3,1,2,'15110',0,0,CHBLK,29)"));
  dictionary_->set(202, QStringLiteral("TE('%n%s','OBJNAM',3,1,2,'15110',0,0,CHBLK,30)"));
  // The TX text goes with command 7 and the two TE texts with command 6. The commands must agree
  // with the texts, as the command decides how a text is parsed.
  const DuzFeaturePtr berth =
      Feature(kBerths, {Str(116, kTwelve)}, {duz_test::S52(7, 200), duz_test::S52(6, 201), duz_test::S52(6, 202)});
  // A base-class pointer to the same tile, so the items the feature adds can still be read through
  // Items().
  const DuzBaseVectorTilePtr tile = tile_;
  // Reports success even though one of the three instructions produces no label.
  EXPECT_TRUE(berth->PreRender(31, assets_, Point(), tile, QTransform(), 1.0));
  const DuzRenderItemVector items = Items();
  ASSERT_EQ(items.size(), 2u);  // the format with %n gives no label
  // Items appear in the order of the records. The groupings 21 and 29 tell the two equal texts
  // apart, and the bn prefix of the TE format is gone from the label.
  EXPECT_EQ(items[0].m_renderTextInfo->m_text, "12");
  EXPECT_EQ(items[0].m_textGrouping, 21);
  EXPECT_EQ(items[1].m_renderTextInfo->m_text, "12");
  EXPECT_EQ(items[1].m_textGrouping, 29);
  // Cleared again so that no instruction built with this test's assets stays behind for later
  // tests.
  DuzS52SymbologyStore::instance()->Clear();
}

}  // namespace duz_s52_text_test

// The S-52 instruction base: parameter parsing of instruction texts, the
// line-style and attribute names, the character style of a text and
// the shared text font and pens.
#include <gtest/gtest.h>

#include <QFont>
#include <QPen>

#include <vector>

#include "tovrine/DuzS52Symbology.h"

using namespace DuzLib;

namespace duz_s52_symbology_test {
namespace {

// The base's parse needs an object; this one does nothing else.
class ParseOnly : public DuzS52Symbology {
 public:
  DuzS52SymbologyType Type() const override { return DuzS52SymbologyType_Uknown; }
  void Render(QPainter&, double, DuzRenderAssetsPtr, DuzFeaturePtr, DuzGeometryPtr, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {}
  void PreRender(Int32, DuzRenderAssetsPtr, DuzFeaturePtr, DuzGeometryPtr, DuzBaseVectorTilePtr, double) override {}
  void ClearPrerenderedAssets() override {}
};

}  // namespace

TEST(S52Parse, ParametersBetweenTheFirstOpeningAndTheLastClosingParenthesis) {
  struct Case {
    const char* text;
    QStringList parameters;
  };
  const std::vector<Case> cases = {
      {"AC()", {""}},
      {"AC", {"AC"}},
      {"", {""}},
      {"AC(CHBLK)", {"CHBLK"}},
      {"X(a,,b)", {"a", "", "b"}},
      {"X(a, b)", {"a", " b"}},
      // Nested parentheses: split at commas only, inner ")" kept.
      {"SY(A(1),B)", {"A(1)", "B"}},
      {"TX('Bay (N)',1)", {"'Bay (N)'", "1"}},
      {"LS(DASH,2,CHGRD)", {"DASH", "2", "CHGRD"}},
      {"X(a,b", {"a", "b"}},  // no ")": to the end
      {"a,b)", {"a", "b"}},   // no "(": from the start
      {"X(,)", {"", ""}},
      {"a)b(c", {""}},                     // the last ")" before the first "("
      {"X()Y(z)", {")Y(z"}},               // first "(" to last ")"
      {"TX('a,b',1)", {"'a", "b'", "1"}},  // quotes are not interpreted
      {"x(Ab,aB)", {"Ab", "aB"}},
  };
  ParseOnly parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parser.parse(QString::fromUtf8(c.text)), c.parameters);
  }
}

TEST(S52LineStyle, NamesExactlyAndCaseSensitively) {
  struct Case {
    const char* name;
    LineStyle style;
  };
  const std::vector<Case> cases = {
      {"SOLD", LineStyle_Solid}, {"DASH", LineStyle_Dashed}, {"DOTT", LineStyle_Dotted}, {"sold", LineStyle_None},
      {"SOLD ", LineStyle_None}, {" DASH", LineStyle_None},  {"", LineStyle_None},       {"DOT", LineStyle_None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DuzS52LineStyle::Get(QString::fromUtf8(c.name)), c.style);
  }
}

TEST(S52TextToAttribute, TheElevenNamesAndNothingElse) {
  struct Case {
    const char* name;
    int code;
  };
  const std::vector<Case> cases = {
      {"OBJNAM", 116},   {"ORIENT", 117},   {"NATSUR", 113}, {"LITVIS", 108},     {"VERCLR", 181}, {"VERCSA", 184},
      {"VERCOP", 183},   {"VERCCL", 182},   {"ELEVAT", 90},  {"COMCHA", 77},      {"VERLEN", 186}, {"OBJNAM ", 65535},
      {"objnam", 65535}, {"DRVAL1", 65535}, {"", 65535},     {"'OBJNAM'", 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextToAttribute::toDuzEncAttributeAcronym(QString::fromUtf8(c.name)), c.code);
  }
}

TEST(S52CharacterStyle, DefaultAndParsedFields) {
  const TextCharacterSpecification plain;
  EXPECT_EQ(plain.m_style, 0);
  EXPECT_EQ(plain.m_weight, FontWeight_Medium);
  EXPECT_EQ(plain.m_width, 1);
  EXPECT_EQ(plain.m_size, 10);

  struct Case {
    const char* text;
    int style, weight, width, size;
  };
  const std::vector<Case> cases = {
      {"'15110'", 49, 53, 1, 10},   {"'16210'", 49, 54, 1, 10},
      {"15108", 49, 53, 1, 8},      {"x'15110'y", 49, 53, 1, 10},  // only the quoted part counts
      {"'150'", 49, 53, 1, 0},                                     // width "0" is a code above 1 too
      {"'151'", 49, 53, 1, 0},                                     // no size: 0
      {"'151ab'", 49, 53, 1, 0},                                   // a size that is no number: 0
      {"'151300'", 49, 53, 1, 44},                                 // 300 kept in one byte
      {"'151 12 '", 49, 53, 1, 12},                                // blanks around the number
      {"'151-1'", 49, 53, 1, 255},  {"'151\x01'", 49, 53, 1, 0},
      {"151", 49, 53, 1, 0},   // three bytes, the least that parses
      {"'151", 49, 53, 1, 0},  // one quote: what follows it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TextCharacterSpecification character(QString::fromUtf8(c.text));
    EXPECT_EQ(character.m_style, c.style);
    EXPECT_EQ(character.m_weight, c.weight);
    EXPECT_EQ(character.m_width, c.width);
    EXPECT_EQ(character.m_size, c.size);
  }
}

TEST(S52CharacterStyle, ThirdByteOfOneOrZeroIsKept) {
  // Control characters below "2" as the width byte: 0 and 1 stay.
  QString zero = QStringLiteral("15");
  zero.append(QChar(0));
  zero.append(QStringLiteral("7"));
  EXPECT_EQ(TextCharacterSpecification(zero).m_width, 0);
  EXPECT_EQ(TextCharacterSpecification(zero).m_size, 7);
  EXPECT_EQ(TextCharacterSpecification(QStringLiteral("15\x01"
                                                      "9"))
                .m_width,
            1);
  EXPECT_EQ(TextCharacterSpecification(QStringLiteral("15\x02"
                                                      "9"))
                .m_width,
            1);
}

TEST(S52CharacterStyle, FewerThanThreeBytesIsTheDefault) {
  // Three bytes parse (the table above); two and fewer give the default.
  for (const char* text : {"'15'", "15", "'1'", "''", "", "'", "x'12'", "'1"}) {
    SCOPED_TRACE(text);
    const TextCharacterSpecification character(QString::fromUtf8(text));
    EXPECT_EQ(character.m_style, 0);
    EXPECT_EQ(character.m_weight, FontWeight_Medium);
    EXPECT_EQ(character.m_width, 1);
    EXPECT_EQ(character.m_size, 10);
  }
  // Two characters that are three bytes in UTF-8 are read as bytes.
  const TextCharacterSpecification wide(QStringLiteral("'\u00e91'"));
  EXPECT_EQ(wide.m_style, 0xC3);
  EXPECT_EQ(wide.m_weight, 0xA9);
  EXPECT_EQ(wide.m_width, 1);
  EXPECT_EQ(wide.m_size, 0);
}

TEST(S52TextAssets, SharedPens) {
  struct Case {
    const QPenPtr& pen;
    QColor colour;
  };
  for (const Case& c : {Case{ENC_FOREGROUND_PEN, Qt::black}, Case{ENC_OUTLINE_PEN, Qt::white}}) {
    ASSERT_FALSE(c.pen.isNull());
    EXPECT_EQ(c.pen->color(), c.colour);
    EXPECT_EQ(c.pen->brush().style(), Qt::SolidPattern);
    EXPECT_EQ(c.pen->width(), 0);
    EXPECT_EQ(c.pen->style(), Qt::SolidLine);
    EXPECT_EQ(c.pen->capStyle(), Qt::SquareCap);
    EXPECT_EQ(c.pen->joinStyle(), Qt::BevelJoin);
  }
}

TEST(S52TextAssets, TheFontOfTheFirstCallServesEveryCall) {
  const QFontPtr first = ENC_FONT(1.0f);
  ASSERT_FALSE(first.isNull());
  const int size = first->pointSize();
  const QFontPtr second = ENC_FONT(3.0f);
  EXPECT_EQ(second.data(), first.data());
  EXPECT_EQ(second->pointSize(), size);
  EXPECT_NE(second->pointSize(), 30);
  EXPECT_EQ(first->family(), QStringLiteral("Myriad Pro"));
  EXPECT_EQ(first->weight(), QFont::Normal);
  EXPECT_FALSE(first->italic());
}

}  // namespace duz_s52_symbology_test

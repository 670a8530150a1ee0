// The sounding digit atlas: its power-of-two size from the two strips, where
// each strip lands and the cells of both maps, the lookups, and atlases drawn
// through the presentation in a real font with their cache keys.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPen>

#include <string>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_sounding_presentation.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzSoundingTexture.h"

using namespace DuzLib;

namespace sounding_texture_test {

const QString kDigits = QStringLiteral("0123456789-");

// A strip of `width` x `height` pixels filled with `colour`, whose character
// n has the cell (3n, 1, 3, height - 2) and the advance n + 1.
DuzDynamicTextureMap Strip(int width, int height, QRgb colour) {
  DuzDynamicTextureMap strip(kDigits);
  strip.m_image = DuzQImagePtr::create(width, height, QImage::Format_ARGB32);
  strip.m_image->fill(colour);
  strip.m_charMap.clear();
  for (int n = 0; n < kDigits.size(); ++n) {
    strip.m_charMap.insert(kDigits.mid(n, 1), DuzSoundingsTextureInfo{3 * n, 1, 3, height - 2, n + 1});
  }
  return strip;
}

class SoundingTextureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }
};

TEST_F(SoundingTextureTest, AtlasSidesArePowersOfTwoWithARowBetweenTheStrips) {
  const struct {
    int w1, w2, h1, h2;
    int width, height;
  } cases[] = {
      {150, 105, 20, 14, 256, 64},  // sum 34
      {150, 105, 20, 12, 256, 64},  // sum 32 on a power of two: strictly greater
      {150, 105, 20, 11, 256, 32},  // sum 31
      {256, 10, 1, 0, 256, 2},      // width on a power of two
      {257, 10, 1, 0, 512, 2},
      {1, 0, 0, 0, 1, 1},  // nothing at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w1 * 1000 + c.h2);
    EXPECT_EQ(DuzSoundingTexture::AtlasWidth(c.w1, c.w2), c.width);
    EXPECT_EQ(DuzSoundingTexture::AtlasHeight(c.h1, c.h2), c.height);
  }
}

TEST_F(SoundingTextureTest, TheStripsLandAtTheTopAndOneRowBelowTheDigits) {
  const DuzSoundingTexture texture(Strip(150, 20, 0xFFFF0000), Strip(105, 14, 0xFF0000FF));
  const QImage image = *texture.GetImage();
  ASSERT_EQ(image.size(), QSize(256, 64));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32);
  EXPECT_EQ(image.pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(image.pixel(149, 19), 0xFFFF0000u);
  EXPECT_EQ(image.pixel(150, 0), 19u);  // right of the strip: clear
  EXPECT_EQ(image.pixel(0, 20), 19u);   // the free row
  EXPECT_EQ(image.pixel(0, 21), 0xFF0000FFu);
  EXPECT_EQ(image.pixel(104, 34), 0xFF0000FFu);
  EXPECT_EQ(image.pixel(105, 21), 19u);
  EXPECT_EQ(image.pixel(0, 35), 19u);
  EXPECT_EQ(qAlpha(image.pixel(255, 63)), 0);
}

TEST_F(SoundingTextureTest, BothMapsHoldTheDigitsAndTheMinusOnly) {
  const DuzSoundingTexture texture(Strip(150, 20, 0xFFFF0000), Strip(105, 14, 0xFF0000FF));
  for (int n = 0; n < kDigits.size(); ++n) {
    const QString c = kDigits.mid(n, 1);
    SCOPED_TRACE(c.toStdString());
    EXPECT_TRUE(texture.HasTextureInfo(c, false));
    EXPECT_TRUE(texture.HasTextureInfo(c, true));
    const DuzTextureInfo digit = texture.GetTextureInfo(c, false);
    EXPECT_EQ(digit.OriginX, 3 * n);
    EXPECT_EQ(digit.OriginY, 1);
    EXPECT_EQ(digit.Height, 18);
    EXPECT_EQ(digit.CharacterWidth, n + 1);
    const DuzTextureInfo sub = texture.GetTextureInfo(c, true);
    EXPECT_EQ(sub.OriginX, 3 * n);
    EXPECT_EQ(sub.OriginY, 1 + 21);  // moved below the digits and the free row
    EXPECT_EQ(sub.Width, 3);
    EXPECT_EQ(sub.Height, 12);
    EXPECT_EQ(sub.CharacterWidth, n + 1);
  }
  for (const QString& other : {QStringLiteral("."), QString(), QStringLiteral("12"), QStringLiteral("+")}) {
    SCOPED_TRACE(other.toStdString());
    EXPECT_FALSE(texture.HasTextureInfo(other, false));
    EXPECT_FALSE(texture.HasTextureInfo(other, true));
    // A character the map does not hold is an empty cell: nothing is drawn.
    const DuzTextureInfo none = texture.GetTextureInfo(other, true);
    EXPECT_EQ(none.Width, 0);
    EXPECT_EQ(none.Height, 0);
    EXPECT_EQ(none.CharacterWidth, 0);
  }
}

// The one-character lookup of the text pass gives the string lookup's cell
// for every character of the maps and an empty cell for any other.
TEST_F(SoundingTextureTest, TheCharacterLookupGivesTheStringLookupsCell) {
  const DuzSoundingTexture texture(Strip(150, 20, 0xFFFF0000), Strip(105, 14, 0xFF0000FF));
  const auto same = [](const DuzTextureInfo& a, const DuzTextureInfo& b) {
    return a.OriginX == b.OriginX && a.OriginY == b.OriginY && a.Width == b.Width && a.Height == b.Height &&
           a.CharacterWidth == b.CharacterWidth;
  };
  for (const bool subscript : {false, true}) {
    for (const QChar c : kDigits) {
      SCOPED_TRACE(QString(c).toStdString() + (subscript ? " subscript" : ""));
      EXPECT_TRUE(same(texture.GetTextureInfo(c, subscript), texture.GetTextureInfo(QString(c), subscript)));
    }
    // Either side of the digits, of the minus, and far off.
    for (const QChar c : {QChar(u'/'), QChar(u':'), QChar(u','), QChar(u'.'), QChar(u' '), QChar(u'\x2212'), QChar(u'0' + 256)}) {
      SCOPED_TRACE(int(c.unicode()));
      const DuzTextureInfo none = texture.GetTextureInfo(c, subscript);
      EXPECT_EQ(none.Width, 0);
      EXPECT_EQ(none.Height, 0);
      EXPECT_EQ(none.CharacterWidth, 0);
    }
  }
  // The cells differ from character to character: a lookup by a wrong place
  // would not match the string lookup above.
  EXPECT_NE(texture.GetTextureInfo(QChar(u'9'), false).CharacterWidth,
            texture.GetTextureInfo(QChar(u'-'), false).CharacterWidth);
}

TEST_F(SoundingTextureTest, AnAtlasInARealFontKeepsEverySubscriptCellBelowTheDigits) {
  const DuzPresentationPtr presentation = duz_test::SoundingStylePresentation();
  const DuzDynamicTextureMapPtr digits =
      presentation->GetTextureMappedCharacters(kDigits, 1, 2.0, QPenPtr(), QPenPtr());
  const DuzDynamicTextureMapPtr subscripts =
      presentation->GetTextureMappedCharacters(kDigits, 1, 2.0 * 0.7f, QPenPtr(), QPenPtr());
  ASSERT_TRUE(digits->m_image);
  const int digitHeight = digits->m_image->height();

  const DuzSoundingTexture texture(presentation.get(), 1, 2.0f, QPenPtr(), QPenPtr());
  const QImage image = *texture.GetImage();
  EXPECT_EQ(image.width(), DuzSoundingTexture::AtlasWidth(digits->m_image->width(), subscripts->m_image->width()));
  EXPECT_EQ(image.height(), DuzSoundingTexture::AtlasHeight(digitHeight, subscripts->m_image->height()));
  for (int n = 0; n < kDigits.size(); ++n) {
    const QString c = kDigits.mid(n, 1);
    SCOPED_TRACE(c.toStdString());
    const DuzTextureInfo digit = texture.GetTextureInfo(c, false);
    const DuzTextureInfo sub = texture.GetTextureInfo(c, true);
    const DuzSoundingsTextureInfo ownSub = subscripts->m_charMap.value(c);
    EXPECT_GE(sub.OriginY, digitHeight + 1);
    EXPECT_EQ(sub.OriginY, ownSub.OriginY + digitHeight + 1);
    EXPECT_EQ(sub.OriginX, ownSub.OriginX);
    EXPECT_EQ(sub.Width, ownSub.Width);
    EXPECT_EQ(sub.CharacterWidth, ownSub.CharacterWidth);
    EXPECT_LT(sub.CharacterWidth, digit.CharacterWidth);
    EXPECT_EQ(digit.OriginY, digits->m_charMap.value(c).OriginY);
    // Something is drawn in each cell.
    int opaque = 0;
    for (int y = sub.OriginY; y < sub.OriginY + sub.Height; ++y) {
      for (int x = sub.OriginX; x < sub.OriginX + sub.Width; ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
    }
    EXPECT_GT(opaque, 0);
  }
}

TEST_F(SoundingTextureTest, TexturesAreCachedByStyleScaleAndColour) {
  const DuzPresentationPtr presentation = duz_test::SoundingStylePresentation();
  const QUuid plain = presentation->GetSoundingTextureUuid(1, 1.0f, QColor());
  EXPECT_FALSE(plain.isNull());
  EXPECT_EQ(presentation->GetSoundingTextureUuid(1, 1.0f, QColor()), plain);
  const QUuid red = presentation->GetSoundingTextureUuid(3, 1.35f, QColor(255, 64, 0));
  EXPECT_NE(red, plain);
  EXPECT_EQ(presentation->m_soundingTextureUuidMap.value(QStringLiteral("1_1")), plain);
  EXPECT_EQ(presentation->m_soundingTextureUuidMap.value(QStringLiteral("3_1.35_#ff4000")), red);
  const QUuid hazard = presentation->GetHazardSoundingTextureUuid(1.0f);
  EXPECT_EQ(hazard, presentation->m_soundingTextureUuidMap.value(QStringLiteral("1_1_#ff4000")));
  EXPECT_EQ(presentation->m_soundingTextureMap.size(), 3);
  EXPECT_TRUE(presentation->m_soundingTextureMap.value(plain));
  presentation->clearCache();
  EXPECT_TRUE(presentation->m_soundingTextureMap.isEmpty());
  EXPECT_NE(presentation->GetSoundingTextureUuid(1, 1.0f, QColor()), plain);
}

TEST_F(SoundingTextureTest, TheColourRecoloursTheDigitsAndLeavesTheStylesPenAlone) {
  const DuzPresentationPtr presentation = duz_test::SoundingStylePresentation();
  const DuzSoundingTexturePtr red = presentation->GetSoundingTexture(0, 2.0f, QColor(255, 64, 0));
  const DuzSoundingTexturePtr own = presentation->GetSoundingTexture(0, 2.0f, QColor());
  const auto count = [](const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        n += qAlpha(p) == 255 && (p & 0xFFFFFF) == (rgb & 0xFFFFFF);
      }
    }
    return n;
  };
  EXPECT_GT(count(*red->GetImage(), qRgb(255, 64, 0)), 0);
  EXPECT_EQ(count(*own->GetImage(), qRgb(255, 64, 0)), 0);
  // Style 0's pen draws in colour 0 (black).
  EXPECT_GT(count(*own->GetImage(), qRgb(0, 0, 0)), 0);
}

}  // namespace sounding_texture_test

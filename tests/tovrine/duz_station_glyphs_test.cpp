// Tide and current station glyphs: the pixels of the live tide box (colour,
// arrows, fill level, the standing bar, the floor), the guarded divisions of
// a flat range, a missing prediction or a zero strongest speed, the current
// arrow's angle with the map turned and its digits, the height digits, the
// glyph image's size at each level, the default diamond before the unit
// knows the time, and the two default documents against rsvg-convert.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QUuid>

#include <cmath>
#include <functional>
#include <string>

#include "tests/tovrine/duz_render_draw_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tests/tovrine/duz_svg_support.h"
#include "tests/tovrine/duz_tide_station_fixtures.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzStationGlyphs.h"
#include "tovrine/DuzTideStationReader.h"

using namespace DuzLib;
using namespace duz_tide_test;

namespace {

constexpr QRgb kGlyphBlue = 0xFF0000FF, kGlyphRed = 0xFFFF0000, kGlyphYellow = 0xFFFFFF00;
constexpr QRgb kGlyphWhite = 0xFFFFFFFF, kGlyphBlack = 0xFF000000;
// Digit colours unlike any glyph colour.
constexpr QRgb kGlyphDigitInk = 0xFFFF00FF, kGlyphSubscriptInk = 0xFF00FF80;

// One tide cycle of 14 hourly samples (0.1 mm): six hours rising 0.3 m an
// hour to 1.8 m, an hour standing at high water, six hours falling, an hour
// standing at low water.
std::vector<std::int32_t> TideCycles(int cycles) {
  const std::int32_t cycle[] = {0, 3000, 6000, 9000, 12000, 15000, 18000, 18000, 15000, 12000, 9000, 6000, 3000, 0};
  std::vector<std::int32_t> heights;
  for (int c = 0; c < cycles; ++c) heights.insert(heights.end(), std::begin(cycle), std::end(cycle));
  heights.push_back(0);
  return heights;
}
// Hours into the third cycle (two cycles of history for the range).
DuzDateTime CycleHour(int hour) { return DuzDateTime(kTideMidnight + (28 + hour) * kTideHour); }

enum GlyphStation { kCyclingTide, kStanding2m35, kStanding12m35, kSlackingCurrent, kWeakCurrent, kStillCurrent };

// Events every 100 minutes for three days: (speed of the even events, of
// the odd ones) in tenths of a knot, flood at 10 degrees. A speed factor of
// 0 keeps the events' directions and gives every speed as 0 knots.
QByteArray CurrentSeries(std::int8_t even, std::int8_t odd, std::int32_t speedFactor = 10) {
  CurrentHeader h;
  h.start = kTideMidnight;
  h.flood = 10;
  h.speedFactor = speedFactor;
  Bytes b = h.bytes();
  for (int k = 0; k < 44; ++k) b.i16(k == 0 ? 0 : 100).i8(k % 2 == 0 ? even : odd).u8(0);
  return b.get();
}
// The tenth minute after an even event of the middle day.
DuzDateTime CurrentAt() { return DuzDateTime(kTideMidnight + (20 * 100 + 10) * 60000LL); }

class DuzStationGlyphsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }

  void SetUp() override {
    const auto heights = [&](std::vector<std::int32_t> h) {
      return blobs->Add(StationIntervalBlob(kTideMidnight, kTideHour, h, 100));
    };
    const auto tide = [&](UInt32 blob) {
      DuzTideStationStruct r = StationRecord();
      r.IntervalPredictionsIndex = blob;
      return r;
    };
    const auto current = [&](const QByteArray& blob) {
      DuzTideStationStruct r = StationRecord();
      r.CurrentPredictionsIndex = blobs->Add(blob);
      return r;
    };
    const std::vector<DuzTideStationStruct> records = {
        tide(heights(TideCycles(5))),
        tide(heights(std::vector<std::int32_t>(72, 23500))),
        tide(heights(std::vector<std::int32_t>(72, 123500))),
        current(CurrentSeries(40, -40)),
        current(CurrentSeries(40, 1)),
        current(CurrentSeries(40, 20, 0)),
    };
    QByteArray payload;
    for (const auto& r : records) payload += RecordBytes(r, 64, 64);
    file->m_tideStationReader = DuzTideStationReader::Create();
    file->m_tideStationReader->ProcessStations(payload, texts, blobs);

    options->setGpsTime(CycleHour(3).MSecsSinceEpoch());
    assets->SetViewOptions(options);
    presentation->m_soundingTextureMap.insert(digitsUuid, duz_test::SolidDigitTexture(kGlyphDigitInk, kGlyphSubscriptInk));
  }

  DuzRenderItem Item(GlyphStation station, DuzFeatureTypes type) {
    DuzRenderItem item;
    item.m_duzFile = file;
    item.m_tideStationId = station;
    item.m_featureType = type;
    item.m_textureMapUuid = digitsUuid;
    return item;
  }

  // The glyph image of a station as the cursor information makes it.
  QImage Glyph(GlyphStation station, DuzFeatureTypes type, int maxLevel, double mapRotation = 0) {
    DuzRenderItem item = Item(station, type);
    const DuzQImagePtr image = DuzRenderItem::RenderTideCurrentStation(assets, item, options, mapRotation, maxLevel);
    return image.isNull() ? QImage() : *image;
  }

  // A canvas of the given size with a painter whose origin is its middle.
  static QImage Drawn(QSize size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(19u);
    QPainter painter(&image);
    painter.setWorldTransform(QTransform::fromTranslate(size.width() / 2, size.height() / 2));
    draw(painter);
    painter.end();
    return image;
  }

  QSharedPointer<BlobDictionary> texts = QSharedPointer<BlobDictionary>::create();
  QSharedPointer<BlobDictionary> blobs = QSharedPointer<BlobDictionary>::create();
  DuzFilePtr file = DuzFile::Create();
  DuzPresentationPtr presentation = DuzPresentationPtr::create(DuzDictionaryPtr());
  DuzRenderAssetsPtr assets =
      DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage(1, 1, QImage::Format_RGB32));
  DuzViewOptionsPtr options = DuzViewOptionsPtr::create();
  QUuid digitsUuid = QUuid::createUuid();
};

// ---- The tide box ---------------------------------------------------------------------------

// The small live glyph at symbol scale 1: 18 x 42 pixels, the box from
// (3, 13.05) to (15, 28.95), the up arrow above it and the down arrow below.
TEST_F(DuzStationGlyphsTest, TideColourArrowAndLevelFollowThePrediction) {
  struct Case {
    const char* what;
    int hour;
    QRgb lowerHalf;     // pixel (9, 24), in the lower half of the box
    QRgb upperHalf;     // pixel (9, 17)
    QRgb upArrow;       // pixel (9, 7)
    QRgb downArrow;     // pixel (9, 35)
    QRgb standingBar;   // pixel (9, 21)
  };
  const Case cases[] = {
      // 0.3 m an hour over a 1.8 m range is four ranges a day.
      {"half way up", 3, kGlyphBlue, kGlyphWhite, kGlyphBlack, 0, kGlyphBlue},
      {"half way down", 10, kGlyphRed, kGlyphWhite, 0, kGlyphBlack, kGlyphRed},
      {"standing at high water", 6, kGlyphYellow, kGlyphYellow, 0, 0, kGlyphBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options->setGpsTime(CycleHour(c.hour).MSecsSinceEpoch());
    const QImage glyph = Glyph(kCyclingTide, DuzFeatureTypes_TideStation, 13);
    ASSERT_EQ(glyph.size(), QSize(18, 42));
    EXPECT_EQ(glyph.pixel(9, 24), c.lowerHalf);
    EXPECT_EQ(glyph.pixel(9, 17), c.upperHalf);
    EXPECT_EQ(qAlpha(glyph.pixel(9, 7)) == 0 ? 0u : glyph.pixel(9, 7), c.upArrow);
    EXPECT_EQ(qAlpha(glyph.pixel(9, 35)) == 0 ? 0u : glyph.pixel(9, 35), c.downArrow);
    EXPECT_EQ(glyph.pixel(9, 21), c.standingBar);
  }
}

// The floor: a tenth of the box less half a pixel (1.54 px from 26.91 down)
// stays filled at low water, and so it does where there is nothing to
// measure a level against (a flat range, no prediction around the time).
TEST_F(DuzStationGlyphsTest, TideFillNeverFallsBelowItsFloor) {
  struct Case {
    const char* what;
    GlyphStation station;
    DuzDateTime at;
  };
  const Case cases[] = {
      {"low water", kCyclingTide, CycleHour(13)},
      {"a flat range", kStanding2m35, CycleHour(3)},
      {"no prediction", kCyclingTide, DuzDateTime(kTideMidnight + 40 * kTideDay)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options->setGpsTime(c.at.MSecsSinceEpoch());
    const QImage glyph = Glyph(c.station, DuzFeatureTypes_TideStation, 15);
    ASSERT_EQ(glyph.size(), QSize(18, 42));
    EXPECT_EQ(glyph.pixel(9, 27), kGlyphYellow);
    EXPECT_EQ(glyph.pixel(9, 25), kGlyphWhite);
    EXPECT_EQ(glyph.pixel(9, 21), kGlyphBlack);  // standing
    EXPECT_EQ(qAlpha(glyph.pixel(9, 7)), 0);
    EXPECT_EQ(qAlpha(glyph.pixel(9, 35)), 0);
  }
}

TEST_F(DuzStationGlyphsTest, TideDigitsShowTheFractionBelowTenOnly) {
  struct Case {
    GlyphStation station;
    int wholeDigits;
    bool fraction;
  };
  const Case cases[] = {{kStanding2m35, 1, true}, {kStanding12m35, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wholeDigits);
    const DuzRenderItem item = Item(c.station, DuzFeatureTypes_TideStation);
    DuzHeight height;
    const QImage image = Drawn(QSize(80, 80), [&](QPainter& painter) {
      height = item.RenderTide(painter, assets, 1.0f, false, DuzDepthUnits_Meters, CycleHour(3));
    });
    EXPECT_EQ(height.ToInt(), c.station == kStanding2m35 ? 23500 : 123500);
    // Whole digits centred on the origin with the fraction's advance.
    const int advance = c.wholeDigits * duz_test::kDigitAdvance + (c.fraction ? duz_test::kSubscriptAdvance : 0);
    const int left = 40 - advance / 2;
    const QRect whole = duz_test::BoxOf(image, kGlyphDigitInk);
    EXPECT_EQ(whole, QRect(left, 40 - duz_test::kDigitHeight / 2,
                           (c.wholeDigits - 1) * duz_test::kDigitAdvance + duz_test::kDigitWidth, duz_test::kDigitHeight));
    const QRect fraction = duz_test::BoxOf(image, kGlyphSubscriptInk);
    if (c.fraction) {
      EXPECT_EQ(fraction, QRect(left + c.wholeDigits * duz_test::kDigitAdvance, 43 - duz_test::kSubscriptHeight / 2,
                                duz_test::kSubscriptWidth, duz_test::kSubscriptHeight));
    } else {
      EXPECT_TRUE(fraction.isNull());
    }
  }
}

TEST_F(DuzStationGlyphsTest, OnlyTideItemsDrawTidesAndOnlyCurrentItemsCurrents) {
  const QImage blank = Drawn(QSize(60, 60), [](QPainter&) {});
  const DuzRenderItem current = Item(kSlackingCurrent, DuzFeatureTypes_CurrentStation);
  const DuzRenderItem tide = Item(kCyclingTide, DuzFeatureTypes_TideStation);
  DuzHeight height(5);
  float knots = 0;
  EXPECT_EQ(Drawn(QSize(60, 60),
                  [&](QPainter& p) { height = current.RenderTide(p, assets, 1, false, DuzDepthUnits_Meters, CycleHour(3)); }),
            blank);
  EXPECT_TRUE(height.IsInvalid());
  EXPECT_EQ(Drawn(QSize(60, 60),
                  [&](QPainter& p) {
                    knots = tide.RenderCurrent(p, assets, 1, 0, false, DuzSpeedUnits_Knots, CurrentAt());
                  }),
            blank);
  EXPECT_EQ(knots, -1.0f);
  // A station the chart does not have, or a chart that is gone, draw nothing.
  DuzRenderItem beyond = Item(kCyclingTide, DuzFeatureTypes_TideStation);
  beyond.m_tideStationId = 6;
  EXPECT_EQ(Drawn(QSize(60, 60),
                  [&](QPainter& p) { height = beyond.RenderTide(p, assets, 1, false, DuzDepthUnits_Meters, CycleHour(3)); }),
            blank);
  EXPECT_TRUE(height.IsInvalid());
  DuzRenderItem orphan = Item(kCyclingTide, DuzFeatureTypes_TideStation);
  orphan.m_duzFile = DuzFileWeakPtr();
  EXPECT_EQ(Drawn(QSize(60, 60),
                  [&](QPainter& p) { orphan.RenderTide(p, assets, 1, false, DuzDepthUnits_Meters, CycleHour(3)); }),
            blank);
}

// ---- The current arrow ----------------------------------------------------------------------

// The expected arrow from the station's own answer at that time.
struct CurrentAnswer {
  float knots = -1, knotsHigh = -1;
  UInt16 direction = 65535;
  DuzTideCurrentPrediction prediction;
};

TEST_F(DuzStationGlyphsTest, CurrentArrowTurnsWithTheMapAndTakesItsColour) {
  options->setGpsTime(CurrentAt().MSecsSinceEpoch());
  struct Case {
    const char* what;
    GlyphStation station;
    QRgb colour;
  };
  const Case cases[] = {
      {"towards a slack", kSlackingCurrent, kGlyphBlue},
      {"weak against the strongest", kWeakCurrent, kGlyphYellow},
  };
  // 10 degrees less 0.5 rad (28.65 degrees), brought into 0..360.
  float angle = static_cast<float>(10 - 0.5 * 57.29577951308232);
  angle += 360;
  EXPECT_NEAR(angle, 341.35f, 0.01f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentAnswer a;
    // The weak current is read at one of its weak events.
    const DuzDateTime at = c.station == kWeakCurrent ? DuzDateTime(kTideMidnight + 21 * 100 * 60000LL) : CurrentAt();
    options->setGpsTime(at.MSecsSinceEpoch());
    a.prediction = file->GetTideStation(c.station)->GetCurrentPredictionValues(at, a.knots, a.knotsHigh, a.direction);
    ASSERT_TRUE(a.prediction.m_isValid);
    ASSERT_EQ(a.direction, 10);
    ASSERT_GT(a.knotsHigh, 0);
    if (c.colour == kGlyphYellow) {
      ASSERT_LT(a.knots / a.knotsHigh, 0.05f);
    } else {
      ASSERT_GE(a.knots / a.knotsHigh, 0.05f);
    }

    const QImage glyph = Glyph(c.station, DuzFeatureTypes_CurrentStation, 14, 0.5);
    const QImage expected = Drawn(QSize(34, 34), [&](QPainter& p) {
      renderCurrent(p, 1.0f, QColor(c.colour), std::max(a.knots / a.knotsHigh, 0.1f), angle, true);
    });
    EXPECT_EQ(glyph, expected);
    // The map's rotation matters: unturned it is another picture.
    EXPECT_NE(Glyph(c.station, DuzFeatureTypes_CurrentStation, 14, 0.0), glyph);
  }
}

TEST_F(DuzStationGlyphsTest, LargeCurrentShowsItsSpeedAlongTheArrow) {
  options->setGpsTime(CurrentAt().MSecsSinceEpoch());
  CurrentAnswer a;
  a.prediction =
      file->GetTideStation(kSlackingCurrent)->GetCurrentPredictionValues(CurrentAt(), a.knots, a.knotsHigh, a.direction);
  ASSERT_GT(a.knots, 0.1f);
  ASSERT_LT(a.knots, 10.0f);
  const DuzRenderItem item = Item(kSlackingCurrent, DuzFeatureTypes_TideCurrentStation);
  float returned = 0;
  const QImage drawn = Drawn(QSize(80, 80), [&](QPainter& p) {
    returned = item.RenderCurrent(p, assets, 1.0f, 0.5f, false, DuzSpeedUnits_Knots, CurrentAt());
  });
  EXPECT_EQ(returned, a.knots);

  float angle = static_cast<float>(10 - 0.5f * 57.29577951308232);
  angle += 360;
  const float textAngle = angle - 270;  // the digits read along the arrow, never upside down
  EXPECT_NEAR(textAngle, 71.35f, 0.01f);
  const QImage expected = Drawn(QSize(80, 80), [&](QPainter& p) {
    renderCurrent(p, 1.0f, QColor(kGlyphBlue), std::max(a.knots / a.knotsHigh, 0.1f), angle, false);
    p.rotate(textAngle);
    DuzDepth speed;
    speed.setMeters(a.knots);
    DuzRenderItem::RenderDepth(p, assets, speed, DuzDepthUnits_Meters, presentation->m_soundingTextureMap[digitsUuid],
                               1.0f, true);
    p.rotate(-textAngle);
  });
  EXPECT_EQ(drawn, expected);
  // The digits are there: without them it is another picture.
  EXPECT_NE(drawn, Drawn(QSize(80, 80), [&](QPainter& p) {
              renderCurrent(p, 1.0f, QColor(kGlyphBlue), std::max(a.knots / a.knotsHigh, 0.1f), angle, false);
            }));

  // The small glyph has no digits and no speed.
  const QImage small = Drawn(QSize(80, 80), [&](QPainter& p) {
    returned = item.RenderCurrent(p, assets, 1.0f, 0.5f, true, DuzSpeedUnits_Knots, CurrentAt());
  });
  EXPECT_EQ(returned, -1.0f);
  EXPECT_TRUE(duz_test::BoxOf(small, kGlyphDigitInk).isNull());
}

// A current whose strongest speed is zero has no level: the arrow is drawn
// yellow at its floor rather than with a level and colour of NaN.
TEST_F(DuzStationGlyphsTest, ACurrentWithoutStrengthStandsAtItsFloor) {
  options->setGpsTime(CurrentAt().MSecsSinceEpoch());
  CurrentAnswer a;
  a.prediction =
      file->GetTideStation(kStillCurrent)->GetCurrentPredictionValues(CurrentAt(), a.knots, a.knotsHigh, a.direction);
  ASSERT_TRUE(a.prediction.m_isValid);
  ASSERT_EQ(a.knotsHigh, 0.0f);
  ASSERT_EQ(a.direction, 10);
  const QImage glyph = Glyph(kStillCurrent, DuzFeatureTypes_CurrentStation, 14, 0.0);
  const QImage expected = Drawn(QSize(34, 34), [&](QPainter& p) {
    renderCurrent(p, 1.0f, QColor(kGlyphYellow), 0.1f, 10.0f, true);
  });
  EXPECT_EQ(glyph, expected);
}

// ---- The glyph image --------------------------------------------------------------------------

TEST_F(DuzStationGlyphsTest, GlyphImageSizeAndKindFollowTheLevel) {
  options->setSymbolScaleFactor(1.5f);
  options->setTextScaleFactor(2.0f);
  options->setGpsTime(CycleHour(3).MSecsSinceEpoch());
  const QImage tideDefault = Drawn(QSize(45, 45), [&](QPainter& p) {
    p.scale(1.5, 1.5);
    TIDE_DEFAULT.render(&p, QRectF(-15, -15, 30, 30));
  });
  const QImage currentDefault = Drawn(QSize(45, 45), [&](QPainter& p) {
    p.scale(1.5, 1.5);
    CURRENT_DEFAULT.render(&p, QRectF(-15, -15, 30, 30));
  });
  struct Case {
    bool detailed;
    int level;
    DuzFeatureTypes type;
    QSize size;
    const QImage* defaultGlyph;  // null: a live glyph
  };
  const Case cases[] = {
      {true, 12, DuzFeatureTypes_TideStation, {45, 45}, &tideDefault},
      {true, 12, DuzFeatureTypes_CurrentStation, {45, 45}, &currentDefault},
      {true, 13, DuzFeatureTypes_TideStation, {27, 63}, nullptr},
      {true, 15, DuzFeatureTypes_CurrentStation, {51, 51}, nullptr},
      {true, 16, DuzFeatureTypes_TideStation, {64, 104}, nullptr},
      {true, 16, DuzFeatureTypes_TideCurrentStation, {100, 100}, nullptr},
      {false, 16, DuzFeatureTypes_TideStation, {45, 45}, &tideDefault},
      {false, 13, DuzFeatureTypes_TideCurrentStation, {45, 45}, &currentDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.detailed ? " detailed " : " plain ") + std::to_string(c.type));
    options->m_detailedTideStations = c.detailed;
    const GlyphStation station = c.type == DuzFeatureTypes_TideStation ? kCyclingTide : kSlackingCurrent;
    const QImage glyph = Glyph(station, c.type, c.level);
    EXPECT_EQ(glyph.size(), c.size);
    if (c.defaultGlyph != nullptr) {
      EXPECT_EQ(glyph, *c.defaultGlyph);
    } else {
      EXPECT_GT(duz_test::InkOutside(glyph, QRect()), 0);
    }
  }
}

// Before the GPS has given a time after 2000 the live glyphs show the
// default documents, drawn at the glyph's scale in the middle of its image.
TEST_F(DuzStationGlyphsTest, NoTimeYetShowsTheDefaultGlyph) {
  options->setTextScaleFactor(1.25f);
  const Int64 times[] = {0, MILLENIUM.MSecsSinceEpoch() - 1};
  for (const Int64 t : times) {
    SCOPED_TRACE(t);
    options->setGpsTime(t);
    const QImage tide = Glyph(kCyclingTide, DuzFeatureTypes_TideStation, 16);
    EXPECT_EQ(tide, Drawn(QSize(40, 65), [&](QPainter& p) {
                DuzRenderItem::RenderSvgSymbol(p, assets, 1.25f, TIDE_DEFAULT, QString());
              }));
    const QImage current = Glyph(kSlackingCurrent, DuzFeatureTypes_CurrentStation, 16);
    EXPECT_EQ(current, Drawn(QSize(62, 62), [&](QPainter& p) {
                DuzRenderItem::RenderSvgSymbol(p, assets, 1.25f, CURRENT_DEFAULT, QString());
              }));
  }
  // From the first millisecond of 2000 on the glyph is live.
  options->setGpsTime(MILLENIUM.MSecsSinceEpoch());
  EXPECT_NE(Glyph(kCyclingTide, DuzFeatureTypes_TideStation, 16),
            Drawn(QSize(40, 65), [&](QPainter& p) {
              DuzRenderItem::RenderSvgSymbol(p, assets, 1.25f, TIDE_DEFAULT, QString());
            }));
}

TEST_F(DuzStationGlyphsTest, StationIconOfTheCursorInformationIsTheLargeLiveGlyph) {
  options->setTextScaleFactor(2.0f);
  DuzRenderItem item = Item(kCyclingTide, DuzFeatureTypes_TideStation);
  const DuzQImagePtr icon = item.GetIcon(assets, 0, 16);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon->size(), QSize(64, 104));
  EXPECT_EQ(item.m_iconPixelOffset.x, 32);
  EXPECT_EQ(item.m_iconPixelOffset.y, 52);
  EXPECT_EQ(*icon, Glyph(kCyclingTide, DuzFeatureTypes_TideStation, 16));
}

// ---- Fixed data and the default documents ---------------------------------------------------

TEST(DuzStationGlyphData, PathsAreTheImageCoordinatesMovedOntoTheAnchor) {
  EXPECT_EQ(TIDE_SMALL_UP.boundingRect(), QRectF(-6.5, -18.8, 13, 8.3));
  EXPECT_EQ(TIDE_SMALL_DOWN.boundingRect(), QRectF(-6.5, 10.5, 13, 8.3));
  EXPECT_EQ(TIDE_LARGE_UP.boundingRect(), QRectF(-13.3, -23.4, 26.7, 8.3));
  EXPECT_EQ(TIDE_LARGE_DOWN.boundingRect(), QRectF(-13.3, 15, 26.7, 8.4));
  EXPECT_EQ(CURRENT_SMALL.boundingRect(), QRectF(-11.7, -13, 23.5, 26.7));
  EXPECT_EQ(CURRENT_LARGE.boundingRect(), QRectF(-18.4, -20.6, 36.9, 41.8));
  EXPECT_EQ(CURRENT_SMALL.elementCount(), 10);  // nine corners and the closing line
  EXPECT_EQ(MILLENIUM.MSecsSinceEpoch(), 946684800000);
  EXPECT_EQ(WHITE_ROUND_OUTLINE_PEN.capStyle(), Qt::RoundCap);
  EXPECT_EQ(WHITE_SQUARE_OUTLINE_PEN.widthF(), 3.0);
  EXPECT_EQ(BLACK_SQUARE_OUTLINE_PEN.joinStyle(), Qt::MiterJoin);
}

TEST(DuzStationGlyphData, DefaultDocumentsHaveTheirViewBoxAndGroups) {
  EXPECT_TRUE(TIDE_DEFAULT.isValid());
  EXPECT_TRUE(CURRENT_DEFAULT.isValid());
  EXPECT_EQ(TIDE_DEFAULT.viewBox(), QRect(0, 0, 30, 30));
  EXPECT_EQ(CURRENT_DEFAULT.viewBox(), QRect(0, 0, 30, 30));
  EXPECT_TRUE(TIDE_DEFAULT.elementExists(QStringLiteral("Tide_Default")));
  EXPECT_TRUE(CURRENT_DEFAULT.elementExists(QStringLiteral("Current_Default")));
}

struct DefaultDocument {
  const char* name;
  const char* const* text;
  QSvgRenderer* renderer;
  QPoint letterInk;  // a pixel of the letter at four times the size, centred at (60, 60)
};
void PrintTo(const DefaultDocument& d, std::ostream* os) { *os << d.name; }

class DuzDefaultGlyphOracleTest : public ::testing::TestWithParam<DefaultDocument> {
 protected:
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }
};

// Drawn centred on the anchor at four times its size, the document agrees
// with rsvg-convert's rendering of the same text: the opaque masks, and the
// colours inside the flat areas of both (the black rim and letter lie on
// the white diamond, so their edges are opaque blends of each renderer's
// own coverage estimate).
TEST_P(DuzDefaultGlyphOracleTest, AgreesWithRsvgConvert) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "Qt's pooled rasterisation is not instrumented for ThreadSanitizer";
#endif
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("glyph.svg"));
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(*GetParam().text);
  out.close();

  QImage ours(120, 120, QImage::Format_ARGB32);
  ours.fill(0u);
  {
    QPainter painter(&ours);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(60, 60);
    DuzRenderItem::RenderSvgSymbol(painter, DuzRenderAssetsPtr(), 4.0f, *GetParam().renderer, QString());
  }
  const QByteArray png = duz_test::RsvgPng(path, 120, 120);
  ASSERT_FALSE(png.isEmpty()) << "rsvg-convert (librsvg2-bin, scripts/deps.sh) gave no picture";
  const duz_test::DecodedPng theirs = duz_test::DecodePng(png);
  ASSERT_TRUE(theirs.ok);
  ASSERT_EQ(theirs.width, 120);
  ASSERT_EQ(theirs.height, 120);

  const duz_test::OracleAgreement a = duz_test::CompareWithOracle(ours, theirs, duz_test::OracleCompare::kFlatInterior);
  EXPECT_GE(a.agreeing * 100, a.total * 98) << a.agreeing << " of " << a.total << " pixels agree";
  EXPECT_LE(a.worst, 3) << "at " << a.worstAt.x() << "," << a.worstAt.y();
  EXPECT_GT(a.opaqueInBoth * 8, a.total) << a.opaqueInBoth << " opaque pixels of " << a.total;
  // The letter is black, the diamond white between the letter and the rim.
  EXPECT_EQ(ours.pixel(GetParam().letterInk), kGlyphBlack);
  EXPECT_EQ(ours.pixel(60, 28), kGlyphWhite);
}

INSTANTIATE_TEST_SUITE_P(Glyphs, DuzDefaultGlyphOracleTest,
                         ::testing::Values(DefaultDocument{"tide", &TIDE_DEFAULT_DOCUMENT, &TIDE_DEFAULT, {60, 60}},
                                           DefaultDocument{"current", &CURRENT_DEFAULT_DOCUMENT, &CURRENT_DEFAULT,
                                                           {42, 60}}),
                         [](const ::testing::TestParamInfo<DefaultDocument>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

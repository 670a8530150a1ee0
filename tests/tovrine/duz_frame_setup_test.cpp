// The frame renderer's set-up: the three forms of the background colour,
// the colour a set's settings bring (or do not), the image filled in its
// format, the view swap with its debug line, the empty frame, and the
// engine's wall clock on the service layer's calendar.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "runtime/svc_clock.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzLogging.h"
#include "tovrine/DuzView.h"

namespace duz_frame_setup_test {
namespace {

using namespace DuzLib;

struct ColourForms {
  QRgb rgba;
  uint rgb565;
  uint rgb555;
};

TEST(FrameBackground, ColourFormsOfEachChannel) {
  const ColourForms cases[] = {
      {0xFFFFFFFFu, 0xFFFFu, 0x7FFFu},  // white
      {0xFFFF0000u, 0xF800u, 0x7C00u},  // red
      {0xFF00FF00u, 0x07E0u, 0x03E0u},  // green
      {0xFF0000FFu, 0x001Fu, 0x001Fu},  // blue
      {0xFF808080u, 0x8410u, 0x4210u},  // grey: the top bits of each channel
      {0x00C8FF32u, 0xCFE6u, 0x67E6u},  // alpha plays no part
      {0xFF070307u, 0x0000u, 0x0000u},  // below one step of every channel
  };
  for (const ColourForms& c : cases) {
    SCOPED_TRACE(QString::number(c.rgba, 16).toStdString());
    EXPECT_EQ(DuzFrame::ToRgb565(c.rgba), c.rgb565);
    EXPECT_EQ(DuzFrame::ToRgb555(c.rgba), c.rgb555);
    EXPECT_EQ(DuzFrame::ToRgb565(QColor::fromRgba(c.rgba)), c.rgb565);
  }
  // One step of each channel: 8 of red and blue, 4 of green in 565.
  EXPECT_EQ(DuzFrame::ToRgb565(qRgb(8, 4, 8)), (1u << 11) | (1u << 5) | 1u);
  EXPECT_EQ(DuzFrame::ToRgb555(qRgb(8, 8, 8)), (1u << 10) | (1u << 5) | 1u);
  EXPECT_EQ(DuzFrame::ToRgb555(qRgb(8, 4, 8)), (1u << 10) | 1u);
}

TEST(FrameBackground, NewFrameIsWhiteUntilASetBringsAColour) {
  DuzFrame frame;
  EXPECT_EQ(frame.m_backgroundColor, QColor(Qt::white));
  EXPECT_EQ(DuzFrame::m_defaultBackgroundColor.rgba(), 0xFFFFFFFFu);

  // A set whose settings name no colour: white, in its three forms.
  const DuzFileWithBackgroundPtr plain = DuzFileWithBackground::Create();
  ASSERT_FALSE(plain->GetDuzSettings()->m_backgroundColor.isValid());
  frame.SetFile(plain);
  EXPECT_EQ(frame.m_file, plain);
  EXPECT_EQ(frame.m_backgroundColorValue32, 0xFFFFFFFFu);
  EXPECT_EQ(frame.m_backgroundColorValue565, 0xFFFFu);
  EXPECT_EQ(frame.m_backgroundColorValue555, 0x7FFFu);

  // A set with red.
  const DuzFileWithBackgroundPtr red = DuzFileWithBackground::Create();
  red->GetDuzSettings()->m_backgroundColor = QColor::fromRgba(0xFFFF0000u);
  frame.SetFile(red);
  EXPECT_EQ(frame.m_backgroundColorValue32, 0xFFFF0000u);
  EXPECT_EQ(frame.m_backgroundColorValue565, 0xF800u);
  EXPECT_EQ(frame.m_backgroundColorValue555, 0x7C00u);

  // Another set without a valid colour keeps red.
  frame.SetFile(DuzFileWithBackground::Create());
  EXPECT_EQ(frame.m_backgroundColor, QColor(Qt::red));
  EXPECT_EQ(frame.m_backgroundColorValue565, 0xF800u);

  // The installed set again changes nothing, even when its settings did.
  const DuzFileWithBackgroundPtr installed = frame.m_file;
  installed->GetDuzSettings()->m_backgroundColor = QColor(Qt::blue);
  frame.SetFile(installed);
  EXPECT_EQ(frame.m_backgroundColorValue565, 0xF800u);
}

TEST(FrameBackground, ImageFilledInItsFormatAndNullIgnored) {
  DuzFrame frame;
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  set->GetDuzSettings()->m_backgroundColor = QColor(200, 100, 50);
  frame.SetFile(set);

  struct Case {
    QImage::Format format;
    uint pixel;  // the first pixel's raw bits
  };
  const uint v32 = QColor(200, 100, 50).rgba();
  const Case cases[] = {{QImage::Format_RGB16, DuzFrame::ToRgb565(v32)},
                        {QImage::Format_RGB555, DuzFrame::ToRgb555(v32)},
                        {QImage::Format_ARGB32, v32},
                        {QImage::Format_RGB32, v32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    auto image = DuzQImagePtr::create(7, 5, c.format);
    image->fill(0u);
    frame.SetImage(image);
    EXPECT_EQ(frame.m_image, image);
    for (const QPoint p : {QPoint(0, 0), QPoint(6, 4), QPoint(3, 2)}) {
      const uchar* line = image->constScanLine(p.y());
      const uint raw = image->depth() == 16 ? reinterpret_cast<const quint16*>(line)[p.x()]
                                            : reinterpret_cast<const quint32*>(line)[p.x()];
      // RGB32 keeps its top byte 0xFF: the colour is opaque.
      EXPECT_EQ(raw, c.pixel);
    }
  }
  const DuzQImagePtr kept = frame.m_image;
  frame.SetImage(DuzQImagePtr());
  EXPECT_EQ(frame.m_image, kept);
}

TEST(FrameSetUp, EmptyFrameHoldsNothing) {
  DuzFrame frame;
  EXPECT_TRUE(frame.m_file.isNull());
  EXPECT_TRUE(frame.m_view.isNull());
  EXPECT_TRUE(frame.m_image.isNull());
  EXPECT_EQ(frame.m_tileSize, 256);
  ASSERT_FALSE(frame.m_renderTileIds.isNull());
  EXPECT_TRUE(frame.m_renderTileIds->empty());
  EXPECT_EQ(frame.m_cachedTiles.maxCost(), 100);
  EXPECT_EQ(frame.m_cachedTileImages.maxCost(), 100);
  EXPECT_EQ(frame.m_textImageCache.maxCost(), 1048576);
  EXPECT_EQ(DuzFrame::renderItemCacheLimit, 200);
  EXPECT_FALSE(frame.m_rendering);
  EXPECT_FALSE(frame.m_cancelFrameRendering);
  EXPECT_EQ(frame.m_tileRenderCount, 0);
  EXPECT_EQ(frame.m_lastLoadTimeMSec, 0);
  EXPECT_TRUE(frame.m_renderAssets.isNull());
  // Without a view every tile id is new.
  EXPECT_TRUE(frame.HasViewChanged());
}

TEST(FrameSetUp, ConstructedWithSetAndView) {
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  set->GetDuzSettings()->m_backgroundColor = QColor(Qt::red);
  const auto view = DuzViewPtr::create();
  DuzFrame frame(set, view);
  EXPECT_EQ(frame.m_file, set);
  EXPECT_EQ(frame.m_view, view);
  EXPECT_EQ(frame.m_backgroundColorValue565, 0xF800u);
}

// The view's line goes to the render diagnostics' category, which is off
// unless turned on: a frame set up writes nothing to the unit's log.
TEST(FrameSetUp, SetViewSwapsOnlyANewViewAndLogsOnlyWhenAsked) {
  DuzFrame frame;
  const auto first = DuzViewPtr::create();
  const auto second = DuzViewPtr::create();
  {
    duz_test::QtMessages messages;
    frame.SetView(first);
    EXPECT_EQ(frame.m_view, first);
    frame.SetView(second);
    EXPECT_EQ(frame.m_view, second);
    EXPECT_TRUE(duz_test::QtMessages::Lines().isEmpty()) << duz_test::QtMessages::Lines().join('|').toStdString();
  }
  // The category object itself is not const; its getter hands it out so.
  auto& category = const_cast<QLoggingCategory&>(DuzLib::lcDuzRender());
  ASSERT_FALSE(category.isDebugEnabled());
  category.setEnabled(QtDebugMsg, true);
  duz_test::QtMessages messages;
  frame.SetView(first);
  EXPECT_EQ(frame.m_view, first);
  frame.SetView(first);
  EXPECT_EQ(frame.m_view, first);
  frame.SetView(second);
  EXPECT_EQ(frame.m_view, second);
  category.setEnabled(QtDebugMsg, false);
  const QStringList& lines = duz_test::QtMessages::Lines();
  ASSERT_EQ(lines.size(), 3);
  for (const QString& line : lines) {
    EXPECT_TRUE(line.startsWith(QStringLiteral("DuzFrame SetView View Addr: "))) << line.toStdString();
  }
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_NE(lines[1], lines[2]);
}

class FrameClock : public ::testing::Test {
 protected:
  void TearDown() override { svc_clock::use_real(); }
};

TEST_F(FrameClock, WallClockInMillisecondsOfTheCalendar) {
  // 2026-01-01 00:00:00.123456789 UTC: the microseconds are cut to whole
  // milliseconds, as gettimeofday's would be.
  const S64 start = 1767225600ll * 1000000000ll + 123456789ll;
  svc_clock::use_virtual(1000ull * 1000000000ull, start);
  EXPECT_EQ(GetCurrentTimeMSec(), 1767225600123ll);
  svc_clock::advance_ns(876543210ull);
  EXPECT_EQ(GetCurrentTimeMSec(), 1767225600999ll);
  svc_clock::advance_ns(1ull);
  EXPECT_EQ(GetCurrentTimeMSec(), 1767225601000ll);
  svc_clock::advance_ms(999);
  EXPECT_EQ(GetCurrentTimeMSec(), 1767225601999ll);
}

}  // namespace
}  // namespace duz_frame_setup_test

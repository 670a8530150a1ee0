// The frame's main road offscreen, as the C interface drives it: our chart
// writer's harbour chart in one open-chart set, a 1024 x 768 RGB16 frame at
// harbour scale with metric depths and depth shading in 0.5 m bands, every
// tile rendered through the tile callback, then the text and icon pass over
// the frame. The island shows its land colour, the 4-6 m ring the colour of
// the 4-4.5 m band, and the soundings' digits lie in the boxes of their atlas
// cells about the soundings' pixels, north up and turned 30 degrees. The
// frames are kept as frame_main_road_<degrees>.png in the build folder.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRect>

#include <cmath>
#include <numbers>
#include <string>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_frame_support.h"
#include "tests/tovrine/duz_main_road_chart.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzSoundingTexture.h"

namespace duz_frame_main_road_test {
namespace {

using namespace DuzLib;
namespace road = duz_main_road;

quint16 Raw(const QImage& image, int x, int y) { return reinterpret_cast<const quint16*>(image.constScanLine(y))[x]; }

DuzRootPointF RootOf(const DuzMMPointF& mm) {
  constexpr double kWorld = 40075016.68557849;
  return DuzRootPointF{mm.x / kWorld + 0.5, 0.5 - mm.y / kWorld};
}

// The frame's box of a sounding's digits: the full-size cells of its whole
// metres and the subscript cell of its tenths, side by side and centred on
// its pixel, the subscript three pixels lower; one pixel of margin for the
// drawing's sub-pixel place.
QRect DigitBox(const DuzSoundingTexture& atlas, const QString& whole, const QString& tenths, QPointF pixel) {
  int width = 0;
  int up = 0;
  int down = 0;
  for (const QChar c : whole) {
    const DuzTextureInfo cell = atlas.GetTextureInfo(QString(c), false);
    width += cell.CharacterWidth;
    up = std::max(up, cell.Height / 2);
    down = std::max(down, cell.Height - cell.Height / 2);
  }
  for (const QChar c : tenths) {
    const DuzTextureInfo cell = atlas.GetTextureInfo(QString(c), true);
    width += cell.CharacterWidth;
    up = std::max(up, cell.Height / 2 - 3);
    down = std::max(down, 3 + cell.Height - cell.Height / 2);
  }
  const int left = static_cast<int>(std::floor(pixel.x())) - width / 2;
  const int top = static_cast<int>(std::floor(pixel.y())) - up;
  return QRect(left - 1, top - 1, width + 3, up + down + 3);
}

class MainRoad : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    folder_ = new duz_test::ChartFolder();
    bool ok = false;
    printed_ = new std::string(folder_->Write(road::kScript, &ok));
    ok_ = ok;
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete printed_;
    folder_ = nullptr;
    printed_ = nullptr;
  }
  static duz_test::ChartFolder* folder_;
  static std::string* printed_;
  static bool ok_;
};
duz_test::ChartFolder* MainRoad::folder_ = nullptr;
std::string* MainRoad::printed_ = nullptr;
bool MainRoad::ok_ = false;

TEST_P(MainRoad, TilesThenTextsOffscreen) {
  ASSERT_TRUE(ok_) << *printed_;
  const int degrees = GetParam();
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  set->AddFile(DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(folder_->file("main_road/harbour.duz")))));
  ASSERT_TRUE(set->SelectTheme(QStringLiteral("Day")));

  DuzMMPointF centre{road::kCentreX, road::kCentreY};
  const auto view = DuzViewPtr::create(road::kWidth, road::kHeight, road::kMetresPerPixel,
                                       degrees * std::numbers::pi / 180.0, centre, 192);
  ASSERT_EQ(view->MaxLevel(), 16);
  const auto frame = duz_frame_support::NewFrame(set, view);
  const DuzViewOptionsPtr options = road::RoadOptions();
  const auto callback = QSharedPointer<duz_frame_support::PaintingCallback>::create(*frame, options);
  const auto progress = QSharedPointer<duz_frame_support::RecordingProgress>::create();
  ASSERT_TRUE(frame->RenderTiles(options, callback, progress, 256, 0, -1));
  ASSERT_GT(progress->m_tileCount, 6);
  EXPECT_EQ(callback->calls, progress->m_tileCount);
  {
    QPainter painter(frame->m_image.data());
    painter.setTransform(QTransform());
    frame->RenderRenderItems(painter, options, frame->GetRenderedTiles(), QUuid());
  }
  const QImage& image = *frame->m_image;
  duz_test::KeepPicture(image, "frame_main_road_" + std::to_string(degrees) + ".png");

  const auto pixelOf = [&](double east, double north) {
    DuzRootPointF root = RootOf(road::At(east, north));
    const DuzPixelPointF p = view->RootToPixel(root);
    return QPointF(p.x, p.y);
  };
  const auto rawAt = [&](QPointF p) { return Raw(image, static_cast<int>(p.x()), static_cast<int>(p.y())); };

  // The island's middle and the 4-6 m ring between the 5 m contour and the
  // ring's inner edge.
  EXPECT_EQ(rawAt(pixelOf(road::kIslandX, road::kIslandY)), DuzFrame::ToRgb565(road::kLanda));
  const double ringMiddle = (road::kRingEnds[1] + road::kContourRadius) / 2;
  for (const double angle : {0.0, 0.5 * std::numbers::pi, std::numbers::pi, 1.5 * std::numbers::pi}) {
    const QPointF p = pixelOf(road::kIslandX + ringMiddle * std::cos(angle), road::kIslandY + ringMiddle * std::sin(angle));
    EXPECT_EQ(rawAt(p), 0xCFE6) << "at " << p.x() << "," << p.y();
  }

  // The soundings' digits: in their boxes, and nowhere else.
  const DuzPresentationPtr presentation = set->GetPresentation(0);
  const QUuid atlasId = presentation->GetSoundingTextureUuid(0, options->m_textScaleFactor, QColor());
  const DuzSoundingTexturePtr atlas = presentation->m_soundingTextureMap.value(atlasId);
  ASSERT_TRUE(atlas);
  const QRect deep = DigitBox(*atlas, QStringLiteral("12"), QStringLiteral("4"),
                              pixelOf(road::kDeepSoundingX, road::kDeepSoundingY));
  const QRect shallow = DigitBox(*atlas, QStringLiteral("3"), QStringLiteral("2"),
                                 pixelOf(road::kShallowSoundingX, road::kShallowSoundingY));
  const quint16 digits = static_cast<quint16>(DuzFrame::ToRgb565(road::kSounding));
  int inDeep = 0;
  int outside = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (Raw(image, x, y) != digits) continue;
      if (deep.contains(x, y)) {
        ++inDeep;
      } else if (!shallow.contains(x, y)) {
        ++outside;
        if (outside < 5) ADD_FAILURE() << "digit colour at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(inDeep, 10);
  EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(NorthUpAndTurned, MainRoad, ::testing::Values(0, 30));

}  // namespace
}  // namespace duz_frame_main_road_test

// Contour interval sets end to end: a chart of our chart writer whose block
// 781 charts contours every metre carries one high-definition contour at 5 m;
// the frame draws it with a user interval of 1 m and hides it with 10 m.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_frame_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzContourInterval.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzView.h"

using namespace DuzLib;

namespace {

const char* const kHdContourChart = R"PY(
import duzgen
desc = {"name": "hdcontour", "levels": [0, 4], "encoding": "U16",
        "layers": [{"id": "HD", "name": "Depths", "type": "vector", "levels": [0, 4], "zorder": 1.0}],
        "presentation": {"colours": ["NODTA", "DEPCN"],
                         "themes": {"": {"NODTA": [255, 255, 255], "DEPCN": [200, 0, 0]}},
                         "lines": [{"colour": "DEPCN", "thickness": 3}],
                         "contour_intervals": [{"units": "meters", "min_level": 0, "max_level": 30,
                                                "shallow": 1.0, "intervals": [[1.0, 100.0, 1.0]]}]},
        "definitions": [{"name": "contour", "type": 5, "line": 0,
                         "attributes": [{"name": "Depth", "flags": "DuzDepth"},
                                        {"name": "Sources", "flags": "DepthSources"}]}],
        "features": [{"definition": "contour", "layer": "HD", "values": {"Depth": 5.0, "Sources": 2},
                      "geometry": {"type": "LineString", "crs": "deg",
                                   "coordinates": [[-20.0, -10.0], [20.0, 10.0]]}}]}
duzgen.write_files(duzgen.build(desc), out)
)PY";

// Pixels of the contours' colour (200, 0, 0 as the 16-bit frame keeps it).
int ContourPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60) ++count;
    }
  }
  return count;
}

class DuzContourFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }

  void SetUp() override {
    bool ok = false;
    const std::string printed = charts.Write(kHdContourChart, &ok);
    ASSERT_TRUE(ok) << printed;
    chart = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts.file("hdcontour.duz"))));
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->GetPresentation());
    ASSERT_TRUE(chart->GetPresentation()->m_contourIntervals);
    set = DuzFileWithBackground::Create();
    set->AddFile(chart);
  }

  // One frame of 256 x 256 at level 2 over the world's centre, rendered
  // with the user's contour interval; the frame image.
  QImage Rendered(double userMeters, int depthSources = DuzDepthSource_HD) {
    const double world = 40075016.68557849;
    DuzMMPointF centre{0.0, 0.0};
    auto view = DuzViewPtr::create(256, 256, world / (256.0 * 4.0), 0.0, centre, 256);
    view->SetLevel(2);
    DuzFrame frame(set, view);
    frame.SetImage(DuzQImagePtr::create(256, 256, QImage::Format_RGB16));
    auto options = DuzViewOptionsPtr::create();
    options->m_depthSources = depthSources;
    options->m_contourLinesVisible = true;
    // Contours take the options' colour, not their line definition's.
    options->m_contourLinesColorByDepth = false;
    options->m_contourLinesColor = QColor(200, 0, 0);
    options->m_contourInterval = DuzDepth::FromMeters(userMeters);
    auto callback = QSharedPointer<duz_frame_support::PaintingCallback>::create(frame, options);
    EXPECT_TRUE(frame.RenderTiles(options, callback, QSharedPointer<duz_frame_support::RecordingProgress>::create(), 256, 1, -1));
    // The presentation got the checker of this render.
    const DuzPresentationPtr presentation = chart->GetPresentation();
    EXPECT_TRUE(presentation->m_contourIntervalChecker);
    if (presentation->m_contourIntervalChecker) {
      EXPECT_EQ(presentation->m_contourIntervalChecker->shouldDrawContour(DuzDepth::FromMeters(5), 2),
                userMeters <= 5.0);
    }
    return frame.m_image->copy();
  }

  duz_test::ChartFolder charts;
  DuzFilePtr chart;
  DuzFileWithBackgroundPtr set;
};

}  // namespace

TEST_F(DuzContourFrameTest, TheFiveMetreContourFollowsTheUsersInterval) {
  EXPECT_GT(ContourPixels(Rendered(1.0)), 100);
  EXPECT_EQ(ContourPixels(Rendered(10.0)), 0);
  // The interval on the bound: 5 m is still one of the contours shown.
  EXPECT_GT(ContourPixels(Rendered(5.0)), 100);
  // High-definition contours need their source shown.
  EXPECT_EQ(ContourPixels(Rendered(1.0, DuzDepthSource_ENC)), 0);
}

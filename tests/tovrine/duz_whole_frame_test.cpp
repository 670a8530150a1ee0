// Whole frames in one call: the per-layer vector path on the main road's
// harbour chart shows the live frame's colours and texts, reports n tiles as
// 100 k / (n + 1), draws one tile per source id nearest first (the last added
// first among equal distances), stops after the tile during which a cancel
// came; raster frames go in tile-id order; the layered entry leaves the image
// alone; the one-call renderer draws the chart and writes exactly its PNG
// into the caller's buffer, or nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "tests/support/duz_counting_source.h"
#include "tests/support/png_decode.h"
#include "tests/support/temp_root.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_frame_support.h"
#include "tests/tovrine/duz_main_road_chart.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzFrameRenderer.h"

namespace duz_whole_frame_test {
namespace {

using namespace DuzLib;
namespace road = duz_main_road;
namespace fs = duz_frame_support;

constexpr double kWorld = 40075016.68557849;

// A raster chart: one PNG layer to level 6 over 2 E .. 19 E, 45 N .. 56 N.
const char* const kRasterChart = R"PY(
import duzgen
def poly(w, s, e, n):
    return {'type': 'Polygon', 'coordinates': [[[w, s], [e, s], [e, n], [w, n], [w, s]]]}
desc = {'name': 'photo', 'family': 'test', 'chart_name': 'photo', 'levels': [0, 6], 'encoding': 'U16',
        'zorders': [{'name': 'Base', 'zorder': 0.0}],
        'definitions': [{'name': 'Land', 'type': 100, 'area': 0, 'zorder': 1.0}],
        'layers': [{'id': 'PHOTO', 'name': 'Photo', 'type': 'raster', 'format': 'png', 'levels': [0, 6],
                    'zorder': 0.5, 'opaque': True, 'background': [20, 60, 200]}],
        'features': [{'definition': 'Land', 'geometry': poly(2.0, 45.0, 19.0, 56.0)},
                     {'definition': 'Land', 'layer': 'PHOTO', 'fill': [230, 40, 30],
                      'geometry': poly(2.0, 45.0, 19.0, 56.0)}]}
os.makedirs(os.path.join(out, 'photo'))
duzgen.write_files(duzgen.build(desc), os.path.join(out, 'photo'))
print('written 1')
)PY";

// A chart source that keeps the offset of every block read, in order.
class RecordingSource : public test_support::DuzCountingSource {
 public:
  using DuzCountingSource::DuzCountingSource;
  DuzBlockPtr GetBlock(Int64 offset, DuzBlockId blockId) override {
    offsets.push_back(offset);
    return DuzCountingSource::GetBlock(offset, blockId);
  }
  std::vector<Int64> offsets;
};
using RecordingSourcePtr = QSharedPointer<RecordingSource>;

// The progress object of the tests: keeps what it saw, and asks the frame
// it reports for to stop at call number cancelAt (1-based; 0 never).
class CancellingProgress : public fs::RecordingProgress {
 public:
  void RenderProgressCallback() override {
    fs::RecordingProgress::RenderProgressCallback();
    if (cancelAt != 0 && static_cast<int>(seen.size()) == cancelAt && getFrame() != nullptr) {
      getFrame()->CancelRenderChartToFrame();
    }
  }
  int cancelAt = 0;
};

// A set of the chart at `path` alone, read through a recording source.
DuzFileWithBackgroundPtr RecordedSet(const std::string& path, RecordingSourcePtr& source) {
  source = RecordingSourcePtr::create(DuzFileSourceFile::Create(duz_test::Q(path)));
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  set->AddFile(DuzFile::Create(source));
  set->SelectTheme(QStringLiteral("Day"));
  return set;
}

// The root point of a place, and the Web Mercator metres of a root point.
DuzRootPointF RootOf(double lat, double lon) {
  const double phi = lat * std::numbers::pi / 180.0;
  return DuzRootPointF{(lon + 180.0) / 360.0, (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2};
}
DuzMMPointF MetresOf(const DuzRootPointF& root) { return DuzMMPointF{(root.x - 0.5) * kWorld, (0.5 - root.y) * kWorld}; }

// A view of width x height pixels about a root point, tiles of `level` 256
// pixels a side.
DuzViewPtr ViewOn(const DuzRootPointF& root, int level, int width, int height) {
  DuzMMPointF centre = MetresOf(root);
  return DuzViewPtr::create(width, height, kWorld / (256.0 * std::ldexp(1.0, level)), 0.0, centre, 256);
}

// The first frame tile of every source id in the selection's order, with
// the order it came in.
struct SourceTile {
  DuzTileId id;
  float distance;
  Int64 offset;
  int order;
};
std::vector<SourceTile> FirstOfEachSource(const DuzFrame& frame, int layer) {
  std::vector<SourceTile> out;
  std::set<DuzTileId> seen;
  for (const DuzFrameTilePtr& tile : frame.m_cachedFrameTiles) {
    if (!tile || !seen.insert(tile->getSourceTileId()).second) continue;
    out.push_back({tile->getSourceTileId(), tile->getDistanceSqr(), tile->getOffset(layer), static_cast<int>(out.size())});
  }
  return out;
}

// The tile blocks among the recorded reads, as source ids.
std::vector<DuzTileId> TilesRead(const std::vector<Int64>& offsets, const std::vector<SourceTile>& sources) {
  std::map<Int64, DuzTileId> byOffset;
  for (const SourceTile& s : sources) byOffset.emplace(s.offset, s.id);
  std::vector<DuzTileId> out;
  for (const Int64 offset : offsets) {
    const auto found = byOffset.find(offset);
    if (found != byOffset.end()) out.push_back(found->second);
  }
  return out;
}

// n reports, the k-th with index k, count n and 100 k / (n + 1).
void ExpectSteps(const std::vector<fs::ProgressSeen>& seen, int n) {
  ASSERT_EQ(static_cast<int>(seen.size()), n);
  for (int k = 1; k <= n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(seen[k - 1].tileIndex, k);
    EXPECT_EQ(seen[k - 1].tileCount, n);
    EXPECT_EQ(seen[k - 1].percentage, static_cast<float>(100.0 / (n + 1) * k));
    EXPECT_LT(seen[k - 1].percentage, 100.0f);
  }
}

quint16 Raw(const QImage& image, QPointF p) {
  return reinterpret_cast<const quint16*>(image.constScanLine(static_cast<int>(p.y())))[static_cast<int>(p.x())];
}

int CountRaw(const QImage& image, quint16 value) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const quint16*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) n += row[x] == value ? 1 : 0;
  }
  return n;
}

class WholeFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    folder_ = new duz_test::ChartFolder();
    bool ok = false;
    printed_ = new std::string(folder_->Write(road::kScript, &ok));
    bool rasterOk = false;
    *printed_ += folder_->Write(kRasterChart, &rasterOk);
    ok_ = ok && rasterOk;
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete printed_;
    folder_ = nullptr;
    printed_ = nullptr;
  }

  void SetUp() override { ASSERT_TRUE(ok_) << *printed_; }

  static DuzFileWithBackgroundPtr RoadSet() {
    const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
    set->AddFile(DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(folder_->file("main_road/harbour.duz")))));
    set->SelectTheme(QStringLiteral("Day"));
    return set;
  }
  static DuzViewPtr RoadView(int degrees) {
    DuzMMPointF centre{road::kCentreX, road::kCentreY};
    return DuzViewPtr::create(road::kWidth, road::kHeight, road::kMetresPerPixel, degrees * std::numbers::pi / 180.0,
                              centre, 192);
  }
  static QPointF PixelOf(const DuzViewPtr& view, double east, double north) {
    const DuzMMPointF mm = road::At(east, north);
    DuzRootPointF root{mm.x / kWorld + 0.5, 0.5 - mm.y / kWorld};
    const DuzPixelPointF p = view->RootToPixel(root);
    return QPointF(p.x, p.y);
  }

  static duz_test::ChartFolder* folder_;
  static std::string* printed_;
  static bool ok_;
};
duz_test::ChartFolder* WholeFrame::folder_ = nullptr;
std::string* WholeFrame::printed_ = nullptr;
bool WholeFrame::ok_ = false;

// ---- The per-layer vector path -----------------------------------------------------------

class WholeFrameRoad : public WholeFrame, public ::testing::WithParamInterface<int> {};

TEST_P(WholeFrameRoad, ShowsTheLiveFramesColoursAndTexts) {
  const int degrees = GetParam();
  const DuzViewPtr view = RoadView(degrees);
  const auto frame = fs::NewFrame(RoadSet(), view);
  const DuzViewOptionsPtr options = road::RoadOptions();

  // The live road first, on the same frame: it leaves its distance pairs.
  const auto callback = QSharedPointer<fs::PaintingCallback>::create(*frame, options);
  const auto liveProgress = QSharedPointer<fs::RecordingProgress>::create();
  ASSERT_TRUE(frame->RenderTiles(options, callback, liveProgress, 256, 0, -1));
  {
    QPainter painter(frame->m_image.data());
    frame->RenderRenderItems(painter, options, frame->GetRenderedTiles(), QUuid());
  }
  const QImage live = frame->m_image->copy();
  ASSERT_FALSE(frame->m_cachedTilesByDistance.isEmpty());

  frame->SetImage(DuzQImagePtr::create(road::kWidth, road::kHeight, QImage::Format_RGB16));
  const auto progress = QSharedPointer<fs::RecordingProgress>::create();
  frame->RenderChartToFrame(options, progress, 0, 0);
  const QImage& whole = *frame->m_image;
  duz_test::KeepPicture(whole, "whole_frame_road_" + std::to_string(degrees) + ".png");

  // One report per source tile, from an empty distance map.
  const std::vector<SourceTile> sources = FirstOfEachSource(*frame, 0);
  const int n = static_cast<int>(sources.size());
  ASSERT_GT(n, 6);
  ExpectSteps(progress->seen, n);
  EXPECT_EQ(frame->m_cachedTilesByDistance.size(), n);
  EXPECT_EQ(progress->getFrame(), frame.get());

  const QPointF island = PixelOf(view, road::kIslandX, road::kIslandY);
  EXPECT_EQ(Raw(whole, island), DuzFrame::ToRgb565(road::kLanda));
  EXPECT_EQ(Raw(whole, island), Raw(live, island));
  const double ringMiddle = (road::kRingEnds[1] + road::kContourRadius) / 2;
  for (const double angle : {0.0, 0.5 * std::numbers::pi, std::numbers::pi, 1.5 * std::numbers::pi}) {
    const QPointF p = PixelOf(view, road::kIslandX + ringMiddle * std::cos(angle), road::kIslandY + ringMiddle * std::sin(angle));
    SCOPED_TRACE(angle);
    EXPECT_EQ(Raw(whole, p), 0xCFE6);
    EXPECT_EQ(Raw(whole, p), Raw(live, p));
  }
  // The texts and icons came after the tiles: the soundings' digits.
  const quint16 digits = static_cast<quint16>(DuzFrame::ToRgb565(road::kSounding));
  EXPECT_GT(CountRaw(whole, digits), 10);
}

INSTANTIATE_TEST_SUITE_P(NorthUpAndTurned, WholeFrameRoad, ::testing::Values(0, 30));

TEST_F(WholeFrame, CancelDuringTheFirstTileEndsWithoutTexts) {
  const DuzViewPtr view = RoadView(0);
  const auto frame = fs::NewFrame(RoadSet(), view);
  const DuzViewOptionsPtr options = road::RoadOptions();
  const quint16 digits = static_cast<quint16>(DuzFrame::ToRgb565(road::kSounding));

  const auto cancelling = QSharedPointer<CancellingProgress>::create();
  cancelling->cancelAt = 1;
  frame->RenderChartToFrame(options, cancelling, 0, 0);
  ASSERT_EQ(cancelling->seen.size(), 1u);
  EXPECT_EQ(cancelling->seen[0].tileIndex, 1);
  EXPECT_GT(cancelling->seen[0].tileCount, 6);
  EXPECT_TRUE(frame->m_cancelFrameRendering);
  EXPECT_EQ(CountRaw(*frame->m_image, digits), 0);

  // The next render starts over: the flag is reset, every tile and the
  // texts come.
  frame->SetImage(DuzQImagePtr::create(road::kWidth, road::kHeight, QImage::Format_RGB16));
  const auto progress = QSharedPointer<CancellingProgress>::create();
  frame->RenderChartToFrame(options, progress, 0, 0);
  EXPECT_EQ(static_cast<int>(progress->seen.size()), cancelling->seen[0].tileCount);
  EXPECT_FALSE(frame->m_cancelFrameRendering);
  EXPECT_GT(CountRaw(*frame->m_image, digits), 10);
  // A frame that never rendered live draws with the call's own options: the
  // 4-4.5 m band of the shading.
  const QPointF ring = PixelOf(view, road::kIslandX + (road::kRingEnds[1] + road::kContourRadius) / 2, road::kIslandY);
  EXPECT_EQ(Raw(*frame->m_image, ring), 0xCFE6);
}

TEST_F(WholeFrame, CancelAtTheLastTileStillEndsBeforeTheTexts) {
  const auto frame = fs::NewFrame(RoadSet(), RoadView(0));
  const auto progress = QSharedPointer<CancellingProgress>::create();
  frame->RenderChartToFrame(road::RoadOptions(), progress, 0, 0);
  const int n = static_cast<int>(progress->seen.size());
  ASSERT_GT(n, 6);

  // Cancelled at the n-th report: all tiles drawn, no texts.
  frame->SetImage(DuzQImagePtr::create(road::kWidth, road::kHeight, QImage::Format_RGB16));
  const auto late = QSharedPointer<CancellingProgress>::create();
  late->cancelAt = n;
  frame->RenderChartToFrame(road::RoadOptions(), late, 0, 0);
  EXPECT_EQ(static_cast<int>(late->seen.size()), n);
  EXPECT_EQ(CountRaw(*frame->m_image, static_cast<quint16>(DuzFrame::ToRgb565(road::kSounding))), 0);
  // Cancelled between renders only: CancelRenderChartToFrame sets the flag.
  frame->m_cancelFrameRendering = false;
  frame->CancelRenderChartToFrame();
  EXPECT_TRUE(frame->m_cancelFrameRendering);
}

TEST_F(WholeFrame, OneTileFrameReportsFiftyAndNeverHundred) {
  // A 64 x 64 view at the middle of the level-6 tile over 10.4 E, 50.5 N.
  const DuzRootPointF place = RootOf(50.5, 10.4);
  const double side = 64.0;
  const DuzRootPointF middle{(std::floor(place.x * side) + 0.5) / side, (std::floor(place.y * side) + 0.5) / side};
  const auto frame = fs::NewFrame(fs::FrameCharts::Get().Set("frame"), ViewOn(middle, 6, 64, 64));
  const auto progress = QSharedPointer<fs::RecordingProgress>::create();
  frame->RenderChartToFrame(DuzViewOptionsPtr::create(), progress, 0, 0);
  ASSERT_EQ(FirstOfEachSource(*frame, 0).size(), 1u);
  ASSERT_EQ(progress->seen.size(), 1u);
  EXPECT_EQ(progress->seen[0].percentage, 50.0f);
  EXPECT_EQ(progress->seen[0].tileIndex, 1);
  EXPECT_EQ(progress->seen[0].tileCount, 1);
}

TEST_F(WholeFrame, FrameTilesOfOneSourceDrawOnce) {
  // Level 10 over a chart whose tiles end at level 8: sixteen frame tiles
  // share a source tile.
  ASSERT_TRUE(fs::FrameCharts::Get().ok()) << fs::FrameCharts::Get().printed();
  RecordingSourcePtr source;
  const DuzFileWithBackgroundPtr set = RecordedSet(fs::FrameCharts::Get().path("frame"), source);
  const auto frame = fs::NewFrame(set, ViewOn(RootOf(50.5, 10.4), 10, 1024, 768));
  const auto progress = QSharedPointer<fs::RecordingProgress>::create();
  source->offsets.clear();
  frame->RenderChartToFrame(DuzViewOptionsPtr::create(), progress, 0, 0);

  const std::vector<SourceTile> sources = FirstOfEachSource(*frame, 0);
  ASSERT_FALSE(sources.empty());
  ASSERT_GT(frame->m_cachedFrameTiles.size(), sources.size());
  EXPECT_EQ(TilesRead(source->offsets, sources).size(), sources.size());
  ExpectSteps(progress->seen, static_cast<int>(sources.size()));
  // The pairs carry the first frame tile's distance of each source.
  ASSERT_EQ(frame->m_cachedTilesByDistance.size(), static_cast<qsizetype>(sources.size()));
  for (const SourceTile& s : sources) {
    SCOPED_TRACE(s.id.ToString().toStdString());
    EXPECT_EQ(frame->m_cachedTilesByDistance.key(s.id, -1.0f), s.distance);
  }
}

TEST_F(WholeFrame, NearestFirstAndEqualDistancesLastAddedFirst) {
  // Centred on the corner of four level-8 tiles: all four at distance 0.
  const DuzRootPointF place = RootOf(50.5, 10.4);
  const double side = 256.0;
  const DuzRootPointF corner{std::round(place.x * side) / side, std::round(place.y * side) / side};
  RecordingSourcePtr source;
  const DuzFileWithBackgroundPtr set = RecordedSet(fs::FrameCharts::Get().path("frame"), source);
  const auto frame = fs::NewFrame(set, ViewOn(corner, 8, 1024, 768));
  source->offsets.clear();
  frame->RenderChartToFrame(DuzViewOptionsPtr::create(), QSharedPointer<fs::RecordingProgress>::create(), 0, 0);

  std::vector<SourceTile> expected = FirstOfEachSource(*frame, 0);
  ASSERT_GT(expected.size(), 4u);
  std::sort(expected.begin(), expected.end(), [](const SourceTile& a, const SourceTile& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.order > b.order;
  });
  int atZero = 0;
  for (const SourceTile& s : expected) atZero += s.distance == 0.0f ? 1 : 0;
  ASSERT_EQ(atZero, 4);
  std::vector<DuzTileId> order;
  for (const SourceTile& s : expected) order.push_back(s.id);
  EXPECT_EQ(TilesRead(source->offsets, expected), order);
}

// ---- Raster charts ------------------------------------------------------------------------

TEST_F(WholeFrame, RasterTilesGoInTileIdOrderWithoutDistances) {
  RecordingSourcePtr source;
  const DuzFileWithBackgroundPtr set = RecordedSet(folder_->file("photo/photo.duz"), source);
  const auto frame = fs::NewFrame(set, ViewOn(RootOf(50.5, 10.4), 6, 1024, 768));
  const auto progress = QSharedPointer<fs::RecordingProgress>::create();
  source->offsets.clear();
  frame->RenderRasterChartToFrame(DuzViewOptionsPtr(), progress, 1, 0);

  std::vector<SourceTile> sources = FirstOfEachSource(*frame, 1);
  ASSERT_GT(sources.size(), 4u);
  ExpectSteps(progress->seen, static_cast<int>(sources.size()));
  EXPECT_TRUE(frame->m_cachedTilesByDistance.isEmpty());
  std::vector<DuzTileId> byId;
  for (const SourceTile& s : sources) byId.push_back(s.id);
  std::sort(byId.begin(), byId.end());
  // The distance order is another one: the test tells them apart.
  std::vector<SourceTile> byDistance = sources;
  std::stable_sort(byDistance.begin(), byDistance.end(),
                   [](const SourceTile& a, const SourceTile& b) { return a.distance < b.distance; });
  ASSERT_NE(byDistance.front().id, byId.front());
  EXPECT_EQ(TilesRead(source->offsets, sources), byId);
  // The picture: each tile's image on its square of the frame, the raster's
  // red over the land from 2 E to 19 E across the frame.
  const QImage& image = *frame->m_image;
  for (const QPoint p : {QPoint(512, 384), QPoint(200, 120), QPoint(850, 650), QPoint(700, 100)}) {
    const QColor c = image.pixelColor(p);
    EXPECT_TRUE(std::abs(c.red() - 230) <= 8 && std::abs(c.green() - 40) <= 8 && std::abs(c.blue() - 30) <= 8)
        << p.x() << "," << p.y() << " " << c.name().toStdString();
  }
}

// ---- The entry ----------------------------------------------------------------------------

TEST_F(WholeFrame, EntryClearsTheScaleFlagOnBothPaths) {
  const struct {
    bool useLayers;
    bool imageKept;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.useLayers);
    const auto frame = fs::NewFrame(RoadSet(), RoadView(0));
    QPainter(frame->m_image.data()).fillRect(QRect(500, 380, 3, 3), Qt::red);
    const QImage before = frame->m_image->copy();
    const DuzViewOptionsPtr options = road::RoadOptions();
    options->m_scaleFactorChanged = true;
    const auto progress = QSharedPointer<fs::RecordingProgress>::create();
    frame->RenderChartToFrame(options, progress, c.useLayers);
    EXPECT_FALSE(options->m_scaleFactorChanged);
    EXPECT_EQ(*frame->m_image == before, c.imageKept);
    EXPECT_EQ(progress->seen.empty(), c.useLayers);
  }
}

TEST_F(WholeFrame, LayeredEntryTakesNoOptions) {
  const auto frame = fs::NewFrame(RoadSet(), RoadView(0));
  const QImage before = frame->m_image->copy();
  frame->RenderChartToFrame(DuzViewOptionsPtr(), QSharedPointer<fs::RecordingProgress>::create(), true);
  EXPECT_EQ(*frame->m_image, before);
}

TEST_F(WholeFrame, PerLayerPathNeedsProgressAndOptions) {
  const auto frame = fs::NewFrame(RoadSet(), RoadView(0));
  EXPECT_THROW(frame->RenderChartToFrame(road::RoadOptions(), DuzRenderProgressCallbackPtr(), 0, 0), DuzException);
  EXPECT_THROW(frame->RenderChartToFrame(DuzViewOptionsPtr(), QSharedPointer<fs::RecordingProgress>::create(), 0, 0),
               DuzException);
  EXPECT_THROW(frame->RenderRasterChartToFrame(DuzViewOptionsPtr(), DuzRenderProgressCallbackPtr(), 0, 0),
               DuzException);
}

// ---- The one-call renderer ----------------------------------------------------------------

class WholeFramePng : public WholeFrame {
 protected:
  static constexpr int kGuard = 64;
  static constexpr unsigned char kFill = 0xA5;

  // Renders into a buffer of `capacity` bytes followed by a guard.
  int Render(int capacity, const std::string& path, std::vector<unsigned char>& buffer) {
    buffer.assign(static_cast<std::size_t>(std::max(capacity, 0) + kGuard), kFill);
    return DuzFrameRenderer::RenderWholeFrame(buffer.data(), capacity, path.c_str(), 50.5, 10.4, 9, 1024, 768, 30.0);
  }
  static bool Untouched(const std::vector<unsigned char>& buffer, std::size_t from) {
    return std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(),
                       [](unsigned char b) { return b == kFill; });
  }
  const std::string chart_ = fs::FrameCharts::Get().path("frame");
};

// The chart as the live frame draws it: the island's land in the middle of
// the turned frame, sea at its corners, nothing of the frame's own white.
TEST_F(WholeFramePng, WritesThePngOfTheChartAndNothingMore) {
  std::vector<unsigned char> buffer;
  const int length = Render(8 << 20, chart_, buffer);
  ASSERT_GT(length, 8);
  EXPECT_EQ(std::memcmp(buffer.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_TRUE(Untouched(buffer, static_cast<std::size_t>(length)));

  test_support::TempRoot folder(test_support::kFolderOnly);
  const std::string png = folder.path() + "/frame.png";
  {
    std::ofstream out(png, std::ios::binary);
    out.write(reinterpret_cast<const char*>(buffer.data()), length);
  }
  test_support::DecodedPng image;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(png, &image, &error)) << error;
  EXPECT_EQ(image.width, 1024);
  EXPECT_EQ(image.height, 768);
  const auto rgb = [](const QColor& c) { return static_cast<unsigned>(c.rgb() & 0xFFFFFFu); };
  EXPECT_EQ(test_support::count_pixels(image, 500, 372, 523, 395, rgb(fs::kLand)), 24 * 24);
  for (const QPoint corner : {QPoint(0, 0), QPoint(1004, 0), QPoint(0, 748), QPoint(1004, 748)}) {
    EXPECT_EQ(test_support::count_pixels(image, corner.x(), corner.y(), corner.x() + 19, corner.y() + 19, rgb(fs::kSea)),
              400)
        << corner.x() << "," << corner.y();
  }
  EXPECT_EQ(test_support::count_pixels(image, 0, 0, 1023, 767, 0xFFFFFFu), 0);
}

TEST_F(WholeFramePng, ABufferOneByteShortGetsNothing) {
  std::vector<unsigned char> buffer;
  const int length = Render(8 << 20, chart_, buffer);
  ASSERT_GT(length, 8);
  const std::vector<unsigned char> png(buffer.begin(), buffer.begin() + length);
  const struct {
    int capacity;
    int result;
  } cases[] = {{length + 1, length}, {length, length}, {length - 1, -1}, {0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    EXPECT_EQ(Render(c.capacity, chart_, buffer), c.result);
    if (c.result < 0) {
      EXPECT_TRUE(Untouched(buffer, 0));
    } else {
      EXPECT_TRUE(std::equal(png.begin(), png.end(), buffer.begin()));
      EXPECT_TRUE(Untouched(buffer, static_cast<std::size_t>(length)));
    }
  }
  EXPECT_EQ(DuzFrameRenderer::RenderWholeFrame(nullptr, length, chart_.c_str(), 50.5, 10.4, 9, 1024, 768, 0.0), -1);
}

TEST_F(WholeFramePng, APathThatIsNotAChartThrowsAndWritesNothing) {
  test_support::TempRoot folder(test_support::kFolderOnly);
  const std::string text = folder.path() + "/notes.duz";
  std::ofstream(text) << "not a chart at all, just some words in a file";
  for (const std::string& path : {text, folder.path() + "/missing.duz"}) {
    SCOPED_TRACE(path);
    std::vector<unsigned char> buffer;
    EXPECT_THROW(Render(1 << 20, path, buffer), DuzException);
    EXPECT_TRUE(Untouched(buffer, 0));
  }
}

}  // namespace
}  // namespace duz_whole_frame_test

// What the frame renderer's tests share: two charts of our chart writer
// (written once per test program), the tile callback the C interface uses
// (render the tile, paint its image into the tile's unit square through the
// view's QPainterTileToFrame, no smoothing) with counts and a stop, and a
// progress callback that keeps what it saw at each call.
//
// "frame" (frame/frame.duz): a sea area over 2 E .. 19 E, 45 N .. 56 N
// with an island (10.2 .. 10.6 E, 50.3 .. 50.7 N) on it, and land on
// both sides of the date line (179.6 E .. 180 and 180 .. 179.6 W at 17 S
// .. 16 S) on a sea area from 178 E to 178 W; tiles to level 8. Colours:
// land (180, 120, 40), sea (40, 90, 200), background (10, 20, 30); contours
// charted every metre from 1 m down at every level.
// "clear" (clear/clear.duz): the same island alone on a sea area, with a
// chart background of black at alpha 0.
// "plain" (plain/plain.duz): the same island, no background colour at all.
// "deep" (deep/deep.duz): a land square of about 14 m at the island's
// middle, tiles to level 24.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSharedPointer>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzView.h"

namespace duz_frame_support {

inline const char* const kFrameCharts = R"PY(
import duzgen

def chart(name, background, extra_colours):
    colours = {'NODTA': [0, 0, 0], 'LANDA': [180, 120, 40], 'DEPDW': [40, 90, 200]}
    colours.update(extra_colours)
    presentation = {'colours': list(colours.keys()),
                    'themes': {'Day': colours},
                    'areas': [{'colour': 'LANDA', 'display_name': 'Land'},
                              {'colour': 'DEPDW', 'display_name': 'Sea'}]}
    if background:
        presentation['vector_options'] = {'background': background}
    if name == 'frame':
        presentation['contour_intervals'] = [{'units': 'meters', 'min_level': 0, 'max_level': 30, 'shallow': 1.0,
                                              'intervals': [[1.0, 100.0, 1.0]]}]
    def poly(w, s, e, n):
        return {'type': 'Polygon', 'coordinates': [[[w, s], [e, s], [e, n], [w, n], [w, s]]]}
    features = [{'definition': 'Sea', 'geometry': poly(2.0, 45.0, 19.0, 56.0)},
                {'definition': 'Land', 'geometry': poly(10.2, 50.3, 10.6, 50.7)}]
    if name == 'frame':
        features += [{'definition': 'Sea', 'geometry': poly(178.0, -18.0, 179.999, -15.0)},
                     {'definition': 'Sea', 'geometry': poly(-179.999, -18.0, -178.0, -15.0)},
                     {'definition': 'Land', 'geometry': poly(179.6, -17.0, 179.999, -16.0)},
                     {'definition': 'Land', 'geometry': poly(-179.999, -17.0, -179.6, -16.0)}]
    # The set draws the layers a chart names: the base layer's z-order list.
    desc = {'name': name, 'family': 'test', 'chart_name': name, 'levels': [0, 8], 'encoding': 'U16',
            'zorders': [{'name': 'Base', 'zorder': 0.0}],
            'presentation': presentation, 'settings': {'default_theme': 'Day'},
            'definitions': [{'name': 'Sea', 'type': 100, 'area': 1, 'zorder': 1.0},
                            {'name': 'Land', 'type': 100, 'area': 0, 'zorder': 2.0}],
            'features': features}
    os.makedirs(os.path.join(out, name))
    duzgen.write_files(duzgen.build(desc), os.path.join(out, name))

chart('frame', 'BACKG', {'BACKG': [10, 20, 30]})
chart('clear', 'BACKG', {'BACKG': [0, 0, 0, 0]})
chart('plain', None, {})

# A land square of about 14 m by 14 m at the island's middle, to level 24.
deep = {'name': 'deep', 'family': 'test', 'chart_name': 'deep', 'levels': [0, 24], 'encoding': 'U16',
        'zorders': [{'name': 'Base', 'zorder': 0.0}],
        'presentation': {'colours': ['NODTA', 'LANDA'], 'themes': {'Day': {'NODTA': [0, 0, 0], 'LANDA': [180, 120, 40]}},
                         'areas': [{'colour': 'LANDA', 'display_name': 'Land'}]},
        'settings': {'default_theme': 'Day'},
        'definitions': [{'name': 'Land', 'type': 100, 'area': 0, 'zorder': 2.0}],
        'features': [{'definition': 'Land', 'geometry': {'type': 'Polygon', 'coordinates': [[
            [10.3999, 50.49994], [10.4001, 50.49994], [10.4001, 50.50006], [10.3999, 50.50006], [10.3999, 50.49994]]]}}]}
os.makedirs(os.path.join(out, 'deep'))
duzgen.write_files(duzgen.build(deep), os.path.join(out, 'deep'))
print('written 1')
)PY";

// The charts, written on first use and kept for the test program.
class FrameCharts {
 public:
  static FrameCharts& Get() {
    static FrameCharts charts;
    return charts;
  }
  bool ok() const { return ok_; }
  const std::string& printed() const { return printed_; }
  std::string path(const std::string& name) const { return folder_.file(name + "/" + name + ".duz"); }

  // A new chart object over the named chart.
  DuzLib::DuzFilePtr Open(const std::string& name) const {
    return DuzLib::DuzFile::Create(DuzLib::DuzFileSourceFile::Create(duz_test::Q(path(name))));
  }
  // A new set holding the named chart alone, its Day theme chosen.
  DuzLib::DuzFileWithBackgroundPtr Set(const std::string& name) const {
    const DuzLib::DuzFileWithBackgroundPtr set = DuzLib::DuzFileWithBackground::Create();
    set->AddFile(Open(name));
    set->SelectTheme(QStringLiteral("Day"));
    return set;
  }

 private:
  FrameCharts() { printed_ = folder_.Write(kFrameCharts, &ok_); }
  duz_test::ChartFolder folder_;
  bool ok_ = false;
  std::string printed_;
};

inline const QColor kLand(180, 120, 40);
inline const QColor kSea(40, 90, 200);

// A view of width x height pixels centred on a latitude and longitude at the
// middle of a level, tiles at least 192 pixels on the frame.
inline DuzLib::DuzViewPtr ViewAt(double lat, double lon, int level, int width = 1024, int height = 768) {
  auto view = DuzLib::DuzViewPtr::create();
  view->SetFrameSize(width, height);
  view->SetMinTileSize(192);
  view->SetCenterPoint(lat, lon);
  view->SetLevel(level);
  return view;
}

// The C interface's tile callback as the tests need it: draws each tile
// through RenderTile and paints the image into the frame's image; answers
// false at call number stopAt (1-based; 0 never).
class PaintingCallback : public DuzLib::DuzTileCallbackInterface {
 public:
  PaintingCallback(DuzLib::DuzFrame& frame, DuzLib::DuzViewOptionsPtr options) : frame_(frame), options_(options) {}

  bool TileCallback(DuzLib::TileIdPtr tileId, DuzLib::DuzTileRenderInfoPtr renderInfo) override {
    ++calls;
    ids.push_back(*tileId);
    if (stopAt != 0 && calls == stopAt) return false;
    if (!draw) return true;
    const QSizeF onFrame = frame_.m_view->GetFrameTileSize(*tileId);
    const int tileSize = static_cast<int>(std::ceil(onFrame.width()));
    DuzLib::DuzTilePtr rendered;
    const DuzLib::DuzQImagePtr image =
        frame_.RenderTile(options_, tileId, renderInfo, rendered, true, true, tileSize, oversampleLimit);
    if (!image || !rendered || !frame_.m_image) return false;
    QPainter painter(frame_.m_image.data());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setTransform(frame_.m_view->QPainterTileToFrame(rendered->TileId()));
    painter.drawImage(QRectF(0, 0, 1, 1), *image);
    return true;
  }

  int calls = 0;
  int stopAt = 0;
  bool draw = true;
  int oversampleLimit = 0;
  std::vector<DuzLib::DuzTileId> ids;

 private:
  DuzLib::DuzFrame& frame_;
  DuzLib::DuzViewOptionsPtr options_;
};

// What the progress object held at one call.
struct ProgressSeen {
  int tileIndex;
  int tileCount;
  int cachedCount;
  float percentage;
};

class RecordingProgress : public DuzLib::DuzRenderProgressCallbackInterface {
 public:
  void RenderProgressCallback() override {
    seen.push_back({m_tileIndex, m_tileCount, m_cachedCount, m_percentageComplete});
  }
  std::vector<ProgressSeen> seen;
};

// A frame over the set and view with an RGB16 image of the view's size.
inline std::unique_ptr<DuzLib::DuzFrame> NewFrame(const DuzLib::DuzFileWithBackgroundPtr& set,
                                                  const DuzLib::DuzViewPtr& view) {
  auto frame = std::make_unique<DuzLib::DuzFrame>();
  frame->SetFile(set);
  frame->SetView(view);
  frame->SetImage(DuzLib::DuzQImagePtr::create(view->GetFrameWidth(), view->GetFrameHeight(), QImage::Format_RGB16));
  return frame;
}

}  // namespace duz_frame_support

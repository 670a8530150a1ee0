// The chart of the frame's main road, for its test and its benchmark: an
// island filled with its LANDA colour, depth areas 0-2, 2-4, 4-6 and 6-10 m
// in rings around it, a 5 m contour inside the 4-6 m ring, soundings of 3.2
// and 12.4 m, and a named line whose name follows it. Written by our chart
// writer (tools/duzgen) from this script: the writer's folder is the first
// argument, the output folder the second; main_road/harbour.duz is written.
//
// Places are Web Mercator metres from kCentre; the view of the road is
// 1024 x 768 pixels at kMetresPerPixel (harbour scale, level 16 with tiles
// of at least 192 pixels).
#pragma once

#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzViewOptions.h"

#include <QColor>

namespace duz_main_road {

inline constexpr double kCentreX = 1100000.0;
inline constexpr double kCentreY = 7100000.0;
inline constexpr double kMetresPerPixel = 3.0;
inline constexpr int kWidth = 1024;
inline constexpr int kHeight = 768;

// Offsets from the centre, metres east and north.
inline constexpr double kIslandX = -250.0;  // the island: a disc of 250 m about here
inline constexpr double kIslandY = 0.0;
inline constexpr double kIslandRadius = 250.0;
// The depth rings end 400, 550 and 700 m from the island's centre; beyond,
// 6-10 m out to 2500 m from the centre every way.
inline constexpr double kRingEnds[3] = {400.0, 550.0, 700.0};
inline constexpr double kContourRadius = 625.0;  // 5 m
inline constexpr double kShallowSoundingX = kIslandX + 475.0;  // 3.2 m, in the 2-4 m ring
inline constexpr double kShallowSoundingY = 0.0;
inline constexpr double kDeepSoundingX = 600.0;  // 12.4 m, in the 6-10 m area
inline constexpr double kDeepSoundingY = 450.0;
inline constexpr double kFairwayY = -1000.0;  // the named line, west to east

// Colours of the chart's Day theme.
inline constexpr unsigned kLanda = 0xFFB47828u;     // land
inline constexpr unsigned kSounding = 0xFFFF00C8u;  // the soundings' text style
inline constexpr unsigned kFairwayText = 0xFF007800u;

inline DuzLib::DuzMMPointF At(double east, double north) { return DuzLib::DuzMMPointF{kCentreX + east, kCentreY + north}; }

inline const char* const kScript = R"PY(
import os, sys
sys.path.insert(0, sys.argv[1])
out = sys.argv[2]
import duzgen
import tiles as T
from shapely.geometry import Point, LineString, MultiPoint, box
from shapely.affinity import translate

CX, CY = 1100000.0, 7100000.0
def m(shape):
    return T.to_root(translate(shape, CX, CY), 'm')

island = Point(-250.0, 0.0).buffer(250.0, 64)
rings = [Point(-250.0, 0.0).buffer(r, 64) for r in (400.0, 550.0, 700.0)]
outer = box(-2500.0, -2500.0, 2500.0, 2500.0)
areas = [(0.0, 2.0, rings[0].difference(island)), (2.0, 4.0, rings[1].difference(rings[0])),
         (4.0, 6.0, rings[2].difference(rings[1])), (6.0, 10.0, outer.difference(rings[2]))]
features = [{'definition': 'Land', 'root_shape': m(island)}]
for shallow, deep, shape in areas:
    features.append({'definition': 'DepthArea', 'root_shape': m(shape), 'values': {'Shallow': shallow, 'Deep': deep}})
features.append({'definition': 'Contour', 'root_shape': m(Point(-250.0, 0.0).buffer(625.0, 64).exterior),
                 'values': {'Depth': 5.0}})
features.append({'definition': 'Soundings', 'root_shape': m(MultiPoint([(225.0, 0.0), (600.0, 450.0)])),
                 'depths': [3.2, 12.4]})
features.append({'definition': 'Fairway', 'root_shape': m(LineString([(-2400.0, -1000.0), (2400.0, -1000.0)])),
                 'values': {'Name': 'Fairway'}})

colours = {'NODTA': [90, 90, 90], 'LANDA': [180, 120, 40], 'DEPDW': [200, 220, 255],
           'DEPCN': [60, 60, 160], 'SNDG2': [255, 0, 200], 'CHGRD': [120, 120, 120], 'FAIRT': [0, 120, 0]}
desc = {
    'name': 'harbour', 'family': 'test', 'chart_name': 'Main road', 'levels': [0, 16], 'encoding': 'U16',
    'zorders': [{'name': 'Base', 'zorder': 0.0}],
    'presentation': {
        'colours': list(colours.keys()),
        'themes': {'Day': colours},
        'texts': {'Day': [{'font': 3, 'colour': 'SNDG2'},
                          {'font': 3, 'colour': 'FAIRT', 'text_type': 1}]},
        'areas': [{'colour': 'LANDA', 'display_name': 'Land'}, {'colour': 'DEPDW', 'display_name': 'Depth area'}],
        'lines': [{'colour': 'DEPCN', 'thickness': 1, 'display_name': 'Contour'},
                  {'colour': 'CHGRD', 'thickness': 2, 'text': 1, 'display_name': 'Fairway'}],
        'vector_options': {'background': 'NODTA', 'sounding_text': 0, 'default_text': 0},
    },
    'settings': {'default_theme': 'Day'},
    'definitions': [
        {'name': 'DepthArea', 'type': 2, 'area': 1, 'zorder': 1.0,
         'attributes': [{'name': 'Shallow', 'flags': 'DuzShallowDepth'}, {'name': 'Deep', 'flags': 'DuzDeepDepth'}]},
        {'name': 'Land', 'type': 100, 'area': 0, 'zorder': 2.0},
        {'name': 'Contour', 'type': 3, 'line': 0, 'zorder': 3.0, 'attributes': [{'name': 'Depth', 'flags': 'DuzDepth'}]},
        {'name': 'Fairway', 'type': 30, 'line': 1, 'zorder': 4.0, 'attributes': [{'name': 'Name', 'flags': 'Name'}]},
        {'name': 'Soundings', 'type': 1, 'zorder': 5.0},
    ],
    'features': features,
}
os.makedirs(os.path.join(out, 'main_road'), exist_ok=True)
duzgen.write_files(duzgen.build(desc), os.path.join(out, 'main_road'))
print('written 1')
)PY";


// The main road's options: metric, depth shading in 0.5 m bands, the
// 4-4.5 m band in 0xC8FF32.
inline DuzLib::DuzViewOptionsPtr RoadOptions() {
  auto options = DuzLib::DuzViewOptionsPtr::create();
  options->setDepthUnitsMeters();
  options->enableDepthShading();
  options->enableSpotSoundings();
  for (int k = 0; k < 20; ++k) {
    const QColor colour = k == 8 ? QColor(0xC8, 0xFF, 0x32) : QColor(20 + 5 * k, 40 + 3 * k, 90 + 4 * k);
    options->addDepthAreaMeters(0.5 * k, 0.5 * (k + 1), colour);
  }
  return options;
}

}  // namespace duz_main_road

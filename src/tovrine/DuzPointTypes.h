// The engine's own point types: plain pairs of doubles, copied freely.
#pragma once

namespace DuzLib {

// A position inside one tile (fractions 0..1 of the tile), or a root point
// where an operation says so.
struct DuzTilePointF {
  double x = 0.0;
  double y = 0.0;
};

// A point in root coordinates: 0..1 across one copy of the world, x east
// from 180 W, y south from the north edge.
struct DuzRootPointF {
  double x = 0.0;
  double y = 0.0;
};

// A point in Web Mercator metres, x east, y north.
struct DuzMMPointF {
  double x = 0.0;
  double y = 0.0;
};

}  // namespace DuzLib

namespace DuzLib {

// Web Mercator metres in whole numbers.
struct DuzMMPoint {
  int x = 0;
  int y = 0;
};

// Frame pixels: origin at the frame's top-left corner, y downward.
struct DuzPixelPoint {
  int x = 0;
  int y = 0;
};
struct DuzPixelPointF {
  double x = 0.0;
  double y = 0.0;
};

}  // namespace DuzLib

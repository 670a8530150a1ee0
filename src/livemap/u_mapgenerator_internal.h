// The finishing passes one by one, for the module's files and its tests.
#pragma once

#include "livemap/u_mapgenerator.h"

namespace mapgenerator_detail {

using SubArray = S16[MAPGENERATOR_SUB_SIZE][MAPGENERATOR_SUB_SIZE];

// The cells between two valid computed cells of a computed column: their mean.
void fill_vertical(SubArray& a, const MapGenerator_Tile_Struct& t);
// The same along the computed rows.
void fill_horizontal(SubArray& a, const MapGenerator_Tile_Struct& t);
// A centre cell from at least two valid of its four neighbours.
void fill_centres(SubArray& a, const MapGenerator_Tile_Struct& t);
// Forward and backward running means, columns first, then rows.
void smooth(SubArray& a, const MapGenerator_Tile_Struct& t);
// Depth cells of the window shallower than the shaving offset, with their
// bottom-type cells, become -1.
void shave();

}  // namespace mapgenerator_detail

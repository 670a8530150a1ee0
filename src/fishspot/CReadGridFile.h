// "grid.txt" of a lake package: lines "key,value" giving the grid's rows and
// columns, the UTM centre of its lower-left cell, its cell size and its
// projection tokens ("+proj=utm +zone=15 +ellps=GRS80").
#pragma once

#include <cstddef>
#include <string>

#include "runtime/types.h"

class CReadGridFile {
 public:
  enum DATUM_PLANE { UNKNOWN = 0, GRS80 = 1 };

  struct Lake_Data {
    S32 iNumberRows;
    S32 iNumberCols;
    double dUtmXCenter;  // metres, whole
    double dUtmYCenter;  // metres, whole
    S32 s32CellSize;     // metres
    bool bUtmProjection;
    S32 s32UtmZone;
    DATUM_PLANE m_eDatum;  // never set by the reader
  };

  // Reads the file at the unit path `pcLakePath` (through the path mapping).
  // FALSE, after the line "LakeGridFile file not found", only when it cannot
  // be opened; missing keys leave 0.
  bool bGetLakeDataFromGrid(const char* pcLakePath, Lake_Data& lakeDataRecord);

  // The same on the file's bytes: rows, columns, centres, cell size and the
  // projection flag start at 0, zone and datum keep their values.
  static void vParseLakeGrid(const char* pcText, std::size_t len, Lake_Data& lakeDataRecord);

  // Rows, columns, both centres, cell size and the projection flag to 0.
  void vInitLakeDataRecord(Lake_Data& rLakeDataRecord);
};

// The unit's conversion between WGS-84 latitude/longitude and UTM: the
// transverse Mercator series (k0 0.9996) forward, its inverse refined by
// Newton's method, always in a zone the caller gives (a card's own zone, even
// for positions across a zone boundary), and the lake-chart cards' optional
// affine grid shift ("LLTRAN.txt").
//
// A hemisphere value below 1 is the south: its northings carry the false
// northing of 10000000 m.
#pragma once

#include <cstddef>

struct ELLIPSOID {
  int id;
  const char* name;
  double EquatorialRadius;  // metres
  double eccSquared;
};

inline constexpr int ELLIPSOID_COUNT = 24;
inline constexpr int WGS84 = 23;
// The table's symbol is the library's own: the navigation data's datum table
// bears the same name, and a program links both.
namespace lakechart {
extern const ELLIPSOID ellipsoid[ELLIPSOID_COUNT];
}
using lakechart::ellipsoid;

// Projects (lat, lon) in degrees into `zone`; `zoneText` (at least 8
// characters) receives the point's own zone, as "32V". Always 0.
int LLtoUTM(int ellipsoidIndex, double lat, double lon, double* northing, double* easting, int zone, char* zoneText,
            int hemisphere);
// The inverse, in degrees; refined until the forward projection lies within
// 0.05 m of the given point (at most 8 rounds), starting from (±60, central
// meridian) for points more than 70° of longitude from it.
void UTMtoLL(int ellipsoidIndex, double northing, double easting, int zone, int hemisphere, double* lat, double* lon);
// The 8° latitude band's letter, 'C' from −80 to 'X' up to 84; 'Z' outside.
char UTMLetterDesignator(double lat);

// WGS-84 on a point (x, y): (lon, lat) in, (easting, northing) out. Always 0.
int ConvertLatLontoUTM(double point[2], int zone, char* zoneText, int hemisphere);
// WGS-84: (easting, northing) in, (lon, lat) out.
void ConvertUTMtoLatLon(double point[2], int zone, int hemisphere);
// LLtoUTM on WGS-84; `naturalZone` receives the point's own zone number and
// `zoneText` (null, or at least 8 characters) its zone text. Always 0.
int Convert_Geodetic_To_UTM(double lat, double lon, int zone, int* naturalZone, char* zoneText, double* easting,
                            double* northing, int hemisphere);

// ---- The grid shift ----
// "LLTRAN.txt" in the card folder: a 100-byte header "%i %i %lf %lf %lf %lf"
// (columns n, record length L, cell width and height, x and y origin), then
// records of L bytes by row and column, each holding from its third character
// thirteen numbers: the cell's bounds, its base point and the two affine rows.
inline constexpr int LLTRAN_HEADER_BYTES = 100;
// A record must fit the read buffer with its terminating NUL.
inline constexpr int LLTRAN_RECORD_MAX = 511;

struct LLTRANHEADER {
  int n;
  int L;
  double cellWidth;
  double cellHeight;
  double xOrigin;
  double yOrigin;
};

struct LLTRANCELL {
  double xMin, yMin, xMax, yMax;
  double BASX, BASY;
  double A1, B1, C1;
  double A2, B2, C2;
  double unused;
};

// The header from up to `len` bytes (not terminated). TRUE when all six fields
// read, n ≥ 1, 1 ≤ L ≤ LLTRAN_RECORD_MAX and both cell sizes positive.
int LLTranParseHeader(const char* bytes, std::size_t len, LLTRANHEADER* out);
// The file offset of the record of the cell holding (x, y). FALSE for a row
// or column below 0 or above n.
int LLTranRecordOffset(const LLTRANHEADER* h, double x, double y, long* offset);
// The thirteen numbers of a record of `len` bytes (not terminated). TRUE when
// all thirteen read.
int LLTranParseRecord(const char* bytes, std::size_t len, LLTRANCELL* out);
// Shifts the point (x, y) by the cell when the cell's bounds hold it: TRUE then.
int LLTranApply(const LLTRANCELL* c, double point[2]);

// Applies the card's grid shift to (x, y). Without `reload` nothing happens
// before a cell has been loaded; a point in the loaded cell is shifted without
// reading; any other point loads the cell that holds it. A point outside every
// cell, a missing file or a damaged record leaves the point as it is.
void ConvertUTMtoLatLon_grid(double point[2], int reload);
// Forgets the loaded cell (a new card brings its own file).
void ClearLLTranCell();

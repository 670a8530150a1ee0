// The built-in simulation track: 1216 soundings (latitude, longitude, depth
// in metres) of one meandering survey of a lake, around the reference point
// 57.8253666 N, 11.6242166 E, read row by row through one cursor. The table
// is the output of tools/simtrack/gen_sim_track.py (testdata_table.cpp).
//
// Per row a reader calls GetLat, GetLong, then GetDpt, which alone advances
// (after the last row back to row 0). One whole read (vInitTestData and the
// 1216 rounds after it) must not interleave with another.
#pragma once

inline constexpr double TESTDATA_REFERENCE_LAT = 57.8253666;
inline constexpr double TESTDATA_REFERENCE_LONG = 11.6242166;
inline constexpr int TESTDATA_ROWS = 1216;

// The committed rows: latitude, longitude, depth.
extern const double kTestDataRows[TESTDATA_ROWS][3];

// Restores the table and puts the cursor on row 0.
void vInitTestData();
double GetLat();
double GetLong();
// The depth of the current row, then the cursor moves on (after 1215 to 0).
double GetDpt();
// The index of the last row: 1215.
int GetTestDataCount();

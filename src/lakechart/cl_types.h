// Points of the lake-chart library's geometry: doubles for the track and
// geodesy routines, 32-bit integers for pixels and UTM metres.
#pragma once

struct DPOINT {
  double x;
  double y;
};

struct CL_POINT {
  int x;
  int y;
};

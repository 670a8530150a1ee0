// Plane-geometry helpers of the lake-chart track code, in doubles: rounding,
// angles brought into 0 … 2π, distances, direction angles (from the x axis,
// counter-clockwise) and points at a direction and distance.
#pragma once

#include "lakechart/cl_types.h"

// Rounded half away from zero.
int ININT(double x);
// −1 when *p < 0, else 1.
int iSign(const double* p);
// The angle brought into 0 … 2π (a negative multiple of 2π gives 2π).
double BTWNTWOPI(double a);
double LTWOPI(double a);
double distpd(const DPOINT* p1, const DPOINT* p2);
double distp(int x1, int y1, int x2, int y2);
double LDIST(double x1, double y1, double x2, double y2);
// Direction angle of the step from (x1, y1) to (x2, y2), 0 … 2π.
double LGETAZ(double x1, double y1, double x2, double y2);
double getazmd(const DPOINT* p1, const DPOINT* p2);
double getazm(int x1, int y1, int x2, int y2);
// That angle in whole degrees.
int GetAZMInDegrees(const DPOINT* p1, const DPOINT* p2);
// b − a brought into −π … π.
double DeltaAZ(double a, double b);
// The point at `angle` and `dist` from (x, y), rounded half away from zero.
void inewpt(CL_POINT* out, int x, int y, double angle, double dist);
void dnewpt(DPOINT* out, const DPOINT* p, double angle, double dist);

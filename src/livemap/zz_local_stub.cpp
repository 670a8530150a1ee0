/*
 * Contour extension reports success without work; the original-point lookup reports failure.
 */
#include "livemap/u_mapgenerator_ftc.h"
BOOLEAN U_MAPGENERATOR_bExtendFTCContour(double, double, S32) { return TRUE; }
BOOLEAN U_MAPGENERATOR_bGetOriginalPoint(double, double, double*, double*) { return FALSE; }

#include "lakechart/cl_walk.h"

#include "lakechart/cl_helmo.h"

void ProcessiHelmoCrossingPoints(IHELMOCONTOUR*, ImageTile*) {}

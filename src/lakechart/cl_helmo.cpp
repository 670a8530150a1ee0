#include "lakechart/cl_helmo.h"

IHELMOCONTOUR* iHelmoCreateSelectionImage = nullptr;

int ProcessiHelmoCommand(IHELMOCONTOUR*, double*, double) { return 0; }

int iHelmoSelectionMode(const IHELMOCONTOUR*) { return 0; }

CL_RGBQUAD iHelmoSelectionColor(const IHELMOCONTOUR*) { return CL_RGBQUAD{0, 0, 0, 0}; }

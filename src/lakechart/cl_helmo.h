// The renderer's calls into the contour-track module. Until that module is
// part of the library no contour-track record exists: the record is always
// null and each call does nothing.
#pragma once

#include "lakechart/cl_card.h"

struct IHELMOCONTOUR;
struct ImageTile;

// The record attached to every render (none while no contour track is shown).
extern IHELMOCONTOUR* iHelmoCreateSelectionImage;

// Non-zero when the command changed the render's scale: 0, no record.
int ProcessiHelmoCommand(IHELMOCONTOUR* record, double* pScale, double scale);
// Draws the record into a decoded tile: nothing, no record.
void ProcessiHelmoCrossingPoints(IHELMOCONTOUR* record, ImageTile* tile);
// The record's selection mode (1 and 3 recolour tile edges): 0, no record.
int iHelmoSelectionMode(const IHELMOCONTOUR* record);
// The record's selection colour (blue, green, red).
CL_RGBQUAD iHelmoSelectionColor(const IHELMOCONTOUR* record);

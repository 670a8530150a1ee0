// The label pass of a lake-chart render: after the depth image has been
// turned into the caller's bitmap, the contour depth labels, the point
// symbols, the chart texts, the lake and city names and the shields are
// drawn upright into it. Names and texts compete for room on the screen
// (the names-on-screen table); the stages are gated by the scale.
#pragma once

#include "lakechart/chartlib.h"

struct ClRenderContext;

// Entries of the names-on-screen table a pixel of the render buffer.
inline constexpr double NAMES_PER_PIXEL = 0.0004;
// Shields whose text is drawn without halo: white on 5001, in the text
// colour on the others.
inline constexpr int SHIELD_WHITE_TEXT = 5001;
inline constexpr int SHIELD_PLAIN_TEXTS[] = {5002, 5100, 5200};
inline constexpr int WHITE = 0xFFFFFF;

// The pass over a render buffer of width × height pixels centred on
// (centerX, centerY) UTM metres at `scale` metres a pixel. Of the options
// only the contour-lines setting is read. 1 when done; 0 when the abort
// callback stopped it (the read cache and the image tile buffer are then
// reset).
int SCFPostRotationProcessing(ClRenderContext* ctx, int width, int height, int centerX, int centerY, double scale,
                              int lakeLevelOffset, int highlightLakes, int depthColors, int contourLines,
                              int highlightDepth, int highlightRange, int safetyDepths, int safetyDepth,
                              ClAbortCallback abort, void* pData);

// The sizes the pass derives, for the tests.
// Entries of the names-on-screen table for a buffer.
int NamesOnScreenFor(int width, int height);
// Names a cell may give at `scale` on a buffer, cells of gridWidth × gridHeight metres.
int NamesPerTileFor(int gridWidth, int gridHeight, double scale, int width, int height);
// The least population of a lake (divisor 7) or city (50) name at `scale`.
int MinPopulationFor(double scale, int divisor);
// A text colour of three bytes (red, green, blue) as the drawing takes it.
int PackedTextColor(const unsigned char* rgb);

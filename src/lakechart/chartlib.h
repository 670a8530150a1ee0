// The lake-chart library's public types: what the chart side hands in and
// gets back when it opens a card and renders a view of it into an 8-bit
// palettised bitmap.
#pragma once

#include "runtime/types.h"

// TRUE 1, FALSE 0.
using CL_BOOL = int;

struct ClCID {
  int CIDLength;            // bytes of CID in use
  unsigned char CID[16];    // kept as given; nothing reads it
};

struct ClColor {
  unsigned char ucRed;
  unsigned char ucGreen;
  unsigned char ucBlue;
};

// A palette that grows as colours are first used: entries at and beyond
// nColorCount mean nothing.
inline constexpr int CL_PALETTE_SIZE = 256;
struct ClPalette {
  int nColorCount;
  ClColor colors[CL_PALETTE_SIZE];
};

// The caller's picture: iWidth × iHeight palette indices, row after row, row
// 0 the bottom row; the pixels belong to the caller.
struct ClBitmap {
  int iWidth;
  int iHeight;
  unsigned char* pData;
};

// The request of one render.
struct ClRenderChartParams {
  double dblLatitude;         // centre, degrees (WGS 84)
  double dblLongitude;
  double dblScale;            // in: metres a pixel; out: grid metres a pixel used
  CL_BOOL bIsNorthUp;         // FALSE: heading-up
  int iHeadingRotation;       // degrees, heading-up only
  int iLakeLevelOffset;       // added to every depth
  int iHighLightSCLakes;
  int iSeamless;
  int iWantDepthColors;
  int iWantContourLines;      // 0: none
  int iHighlightDepth;
  int iHighlightDepthRange;
  CL_BOOL bShowSafetyDepths;
  int iSafetyDepth;
};

// The result of the render and palette calls; font and symbol codes pass
// through the render unchanged.
enum ClErrorTag {
  clError_Success = 0,
  clError_InvalidLatLon = 1,
  clError_ChartMemAlloc = 2,      // the render buffer does not fit the heap
  clError_ChartDbAccess = 3,      // a card file failed during the composition
  clError_ChartFileIo = 4,
  clError_IconMemAlloc = 5,
  clError_TextMemAlloc = 6,
  clError_FontFileIo = 7,
  clError_FontFileMissing = 8,    // no font of the size asked
  clError_FontFileEmpty = 9,
  clError_FontFileInvalid = 10,
  clError_FileIo = 11,            // symbol bitmap files
  clError_MemAlloc = 12,
  clError_ChartRenderAbort = 13,  // stopped by the caller, or a pass failed
};
using ClError = ClErrorTag;

// An open card (the instance record of cl_instance.h).
struct ClInstance;
using ClInstanceHandle = ClInstance*;

// An enumeration of object texts.
struct ClEnumText;
using ClEnumTextHandle = ClEnumText*;

// Polled during a render: TRUE stops it.
using ClAbortCallback = CL_BOOL (*)(ClInstanceHandle hInstance, void* pData);

// The record of an open lake-chart card.
#pragma once

#include "lakechart/chartlib.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_text.h"

struct ClInstance {
  char szPath[128];                // card folder, ends in "ScMaster/"
  BmBitmap renderBuffer;           // its palette is the one handed out
  int iZone;                       // UTM zone of the card; 0: unusable
  CL_BOOL bValid;                  // a render completed
  int iOriginEasting;              // buffer corner of least easting and northing
  int iOriginNorthing;
  double dblLastScale;             // grid metres a pixel of the last render
  ClRenderChartParams lastParams;  // with the rotation used
  TextImages textImages;
};

// A whole chart frame in one call: opens a chart file, renders one frame of
// a given size, centre, level and rotation, and writes it as PNG file data
// into the caller's buffer. Nothing in the unit calls it; it keeps nothing
// between calls.
#pragma once

#include "tovrine/DuzFrame.h"

namespace DuzLib {

// The progress object of a whole-frame render: reports nowhere.
class RenderProgressRenderAllFrames : public DuzRenderProgressCallbackInterface {
 public:
  void RenderProgressCallback() override {}
};

class DuzFrameRenderer {
 public:
  // The PNG of the frame centred on lat, lon (degrees) at the tile scale of
  // `level`, turned rotationDegrees, into buffer, which holds bufferCapacity
  // bytes. Returns the bytes written; -1, writing nothing, when the PNG does
  // not fit, the buffer is null or the frame cannot be made. A path that is
  // not a chart throws the chart layer's DuzException, nothing written.
  static int RenderWholeFrame(unsigned char* buffer, int bufferCapacity, const char* duzFilePath, double lat,
                              double lon, int level, int frameWidth, int frameHeight, double rotationDegrees);
};

}  // namespace DuzLib

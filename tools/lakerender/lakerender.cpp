// Renders a view of a lake-chart card through the library's public calls
// and writes it as a PNG, each index through the palette the render leaves:
//
//   lakerender SLOT OUT.png EASTING NORTHING ZONE SCALE [WIDTH HEIGHT [HEADING]]
//
// SLOT is the card slot (its card folder is SLOT/ScMaster/), the centre a
// UTM position of the card's zone (northern hemisphere), SCALE metres a
// pixel, HEADING degrees heading-up (north-up without it). Prints the render
// result and the scale used; exit 0 when the render succeeded.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/png_write.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_interface.h"
#include "lakechart/cl_utm.h"

namespace {

constexpr unsigned kHeapBytes = 24u << 20;

// RGB565 of a palette colour.
COLOR rgb565(const ClColor& c) {
  return static_cast<COLOR>(((c.ucRed >> 3) << 11) | ((c.ucGreen >> 2) << 5) | (c.ucBlue >> 3));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s SLOT OUT.png EASTING NORTHING ZONE SCALE [WIDTH HEIGHT [HEADING]]\n", argv[0]);
    return 2;
  }
  const std::string slot = std::string(argv[1]) + (std::string(argv[1]).back() == '/' ? "" : "/");
  const int width = argc > 8 ? std::atoi(argv[7]) : 800;
  const int height = argc > 8 ? std::atoi(argv[8]) : 480;
  if (width <= 0 || height <= 0) return 2;
  std::vector<std::uint64_t> heap(kHeapBytes / 8);
  if (ClSetHeap(heap.data(), kHeapBytes) != 1) return 1;

  ClInstanceHandle h = ClCreateInstance(slot.c_str(), nullptr);
  if (h == nullptr) {
    std::fprintf(stderr, "no card in %sScMaster/\n", slot.c_str());
    return 1;
  }
  ClRenderChartParams p{};
  double point[2] = {std::atof(argv[3]), std::atof(argv[4])};
  ConvertUTMtoLatLon(point, std::atoi(argv[5]), 1);
  p.dblLongitude = point[0];
  p.dblLatitude = point[1];
  p.dblScale = std::atof(argv[6]);
  p.bIsNorthUp = argc > 9 ? FALSE : TRUE;
  p.iHeadingRotation = argc > 9 ? std::atoi(argv[9]) : 0;
  p.iWantDepthColors = 1;
  p.iWantContourLines = 1;

  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height, 0);
  ClBitmap bm{width, height, pixels.data()};
  const ClError e = ClRenderChart(h, &p, &bm, nullptr, nullptr);
  ClPalette* pal = nullptr;
  ClGetChartPalette(h, &pal);
  std::printf("result %d scale %.4f colours %d\n", static_cast<int>(e), p.dblScale, pal->nColorCount);

  // Row 0 of the library's picture is the bottom row; the PNG's is the top.
  std::vector<COLOR> rgb(pixels.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char v = pixels[static_cast<size_t>(height - 1 - y) * width + x];
      rgb[static_cast<size_t>(y) * width + x] = v < pal->nColorCount ? rgb565(pal->colors[v]) : 0;
    }
  }
  const bool written =
      PNG_bWriteRgb565(argv[2], rgb.data(), static_cast<U32>(width), static_cast<U32>(height),
                       static_cast<U32>(width * sizeof(COLOR))) != FALSE;
  ClDestroyInstance(h);
  void* block = nullptr;
  ClReleaseHeap(&block);
  return written && e == clError_Success ? 0 : 1;
}

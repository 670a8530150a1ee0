// The pixels of a picture that do not depend on what lies beneath it (drawn
// twice, on a black and a white background, they come out the same),
// relative to the point it was drawn at; searched for in a screen PNG, so an
// end-to-end test can tell an icon or a text on the unit's screen.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/canvas.h"
#include "support/png_decode.h"

namespace test_support {

struct SolidPixels {
  struct Px {
    int dx, dy;  // right and up from the anchor
    std::uint32_t rgb;
  };
  std::vector<Px> px;
  int width = 0, height = 0;

  // `draw` puts the picture (at most w + 10 by h + 10 pixels, h below 70)
  // with its anchor at the point given.
  static SolidPixels of(const std::function<void(BITMAP*, const POINT&)>& draw, int w, int h) {
    Canvas a{200, 100, 0x0000};
    Canvas b{200, 100, 0xFFFF};
    const POINT at{20, 20};
    draw(&a.bmp, at);
    draw(&b.bmp, at);
    SolidPixels s;
    s.width = w;
    s.height = h;
    for (int y = 0; y < h + 10; ++y) {
      for (int x = 0; x < w + 10; ++x) {
        const COLOR ca = a.at(at.x + x, at.y + y);
        if (ca == b.at(at.x + x, at.y + y)) s.px.push_back({x, y, rgb565_to_rgb888(ca)});
      }
    }
    return s;
  }

  // Whether the picture stands with its anchor at x in [x0, x1] and
  // (bottom-up) y in [y0, y1].
  bool found_in(const DecodedPng& img, int x0, int x1, int y0, int y1) const {
    for (int ay = y0; ay <= y1; ++ay) {
      for (int ax = x0; ax <= x1; ++ax) {
        bool all = true;
        for (const Px& p : px) {
          const int x = ax + p.dx;
          const int row = 479 - (ay + p.dy);
          if (x < 0 || x >= img.width || row < 0 || row >= img.height || img.at(x, row) != p.rgb) {
            all = false;
            break;
          }
        }
        if (all) return true;
      }
    }
    return false;
  }
};

}  // namespace test_support

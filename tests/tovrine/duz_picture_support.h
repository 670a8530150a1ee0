// Helpers of the engine's picture tests: the numbers of a "x,y,..." text a
// writer snippet printed, keeping a drawn picture in the build folder
// (and in TORVEX_UI_PNG_DIR when it is set), and the ink of texts of one colour.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace duz_test {

inline std::vector<int> Numbers(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) out.push_back(std::stoi(part));
  return out;
}

inline void KeepPicture(const QImage& image, const std::string& name) {
  EXPECT_TRUE(image.save(QString::fromStdString(std::string(TORVEX_BINARY_DIR) + "/" + name)));
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR"); dir != nullptr) {
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(dir) + "/" + name)));
  }
}

// The ink of texts drawn in one colour: a pixel's share of the text is where
// it lies between `background` and `text` (0xRRGGBB), counted only within
// 40 of that mix on every channel (land, lines and other texts are not the
// text). Blobs are the 8-connected groups of pixels at least half covered.
struct TextInk {
  double coverage = 0;  // summed share of every pixel
  int blobs = 0;
  double perBlob() const { return blobs > 0 ? coverage / blobs : 0.0; }
};

inline TextInk MeasureTextInk(const std::vector<std::uint16_t>& rgb565, int width, int height, unsigned background,
                              unsigned text) {
  const double b[3] = {static_cast<double>((background >> 16) & 0xFF), static_cast<double>((background >> 8) & 0xFF),
                       static_cast<double>(background & 0xFF)};
  const double t[3] = {static_cast<double>((text >> 16) & 0xFF), static_cast<double>((text >> 8) & 0xFF),
                       static_cast<double>(text & 0xFF)};
  const double d[3] = {t[0] - b[0], t[1] - b[1], t[2] - b[2]};
  const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  TextInk ink;
  std::vector<double> share(rgb565.size(), 0.0);
  for (std::size_t i = 0; i < rgb565.size() && length2 > 0; ++i) {
    const double p[3] = {((rgb565[i] >> 11) & 0x1F) * 255.0 / 31, ((rgb565[i] >> 5) & 0x3F) * 255.0 / 63,
                         (rgb565[i] & 0x1F) * 255.0 / 31};
    double a = ((p[0] - b[0]) * d[0] + (p[1] - b[1]) * d[1] + (p[2] - b[2]) * d[2]) / length2;
    a = a < 0 ? 0 : (a > 1 ? 1 : a);
    bool near = a > 0;
    for (int c = 0; c < 3; ++c) near = near && std::abs(p[c] - (b[c] + a * d[c])) <= 40;
    if (!near) continue;
    share[i] = a;
    ink.coverage += a;
  }
  std::vector<bool> seen(share.size(), false);
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < share.size(); ++start) {
    if (seen[start] || share[start] < 0.5) continue;
    ++ink.blobs;
    stack.push_back(start);
    seen[start] = true;
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      const int x = static_cast<int>(at % static_cast<std::size_t>(width));
      const int y = static_cast<int>(at / static_cast<std::size_t>(width));
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx;
          const int ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const std::size_t next = static_cast<std::size_t>(ny) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(nx);
          if (seen[next] || share[next] < 0.5) continue;
          seen[next] = true;
          stack.push_back(next);
        }
      }
    }
  }
  return ink;
}

}  // namespace duz_test

// Helpers of the engine's picture tests: the numbers of a "x,y,..." text a
// writer snippet printed, and keeping a drawn picture in the build folder
// (and in TORVEX_UI_PNG_DIR when it is set).
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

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

}  // namespace duz_test

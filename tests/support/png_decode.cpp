#include "png_decode.h"
#include "support/test_paths.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace test_support {

bool decode_png(const std::string& pngPath, DecodedPng* out, std::string* error) {
  const std::string rawPath = pngPath + ".raw";
  const std::string errPath = pngPath + ".err";
  const std::string cmd = std::string("/usr/bin/python3 '") + TORVEX_SOURCE_DIR + "/tests/support/png_decode.py' '" +
                          pngPath + "' '" + rawPath + "' 2>'" + errPath + "'";
  const int rc = std::system(cmd.c_str());
  if (rc != 0) {
    std::ifstream err(errPath);
    std::stringstream ss;
    ss << "decoder status " << rc << ": " << err.rdbuf();
    *error = ss.str();
    return false;
  }
  std::ifstream in(rawPath, std::ios::binary);
  if (!(in >> out->width >> out->height) || in.get() != '\n') {
    *error = "no size line in the decoder's output";
    return false;
  }
  out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
  in.read(reinterpret_cast<char*>(out->rgb.data()), static_cast<std::streamsize>(out->rgb.size()));
  if (in.gcount() != static_cast<std::streamsize>(out->rgb.size())) {
    *error = "short pixel data in the decoder's output";
    return false;
  }
  return true;
}

bool grab_screen(const std::string& png, DecodedPng* img) {
  const std::string copy = png + ".grab.png";
  std::error_code ec;
  std::filesystem::copy_file(png, copy, std::filesystem::copy_options::overwrite_existing, ec);
  std::string error;
  return !ec && decode_png(copy, img, &error) && img->width == 800 && img->height == 480;
}

bool snapshot_screen(const std::string& png, const std::string& copy, DecodedPng* img) {
  for (int i = 0; i < 20; ++i) {
    std::error_code ec;
    std::filesystem::copy_file(png, copy, std::filesystem::copy_options::overwrite_existing, ec);
    std::string error;
    if (!ec && decode_png(copy, img, &error) && img->width == 800 && img->height == 480) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace test_support

// What the render tests share: a card slot of their own (a copy of the
// builder's card folder with fonts of our own), the library's globals put
// back at the end, a bitmap filled with one value, and the position of a
// UTM point of the card's zone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "font_env.h"
#include "lakecard_tiles_env.h"
#include "lakechart/cl_interface.h"
#include "lakechart/cl_records.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_utm.h"
#include "support/temp_root.h"

namespace lakerender_test {

// Font sizes the library draws with: labels, chart texts and lake names,
// city names, the set-up size.
inline constexpr int kFontSizes[] = {10, 12, 14, 16, 18};
inline constexpr int kGlyphHeight = 5;

// Writes "fonts.txt" and a font of solid glyphs (2 pixels wide a character
// plus the size's tenth) for each size into `folder`.
inline void write_fonts(const std::string& folder) {
  std::string list;
  for (int size : kFontSizes) {
    std::vector<lakefont_test::TxGlyph> glyphs;
    for (int code = 32; code < 127; ++code) glyphs.push_back(lakefont_test::tx_solid(code, 2 + size / 10, kGlyphHeight));
    const std::string name = "f" + std::to_string(size) + ".bin";
    lakecard_test::write_bytes(folder + name, lakefont_test::tx_font(glyphs));
    list += std::to_string(size) + "," + name + "\n";
  }
  lakecard_test::write_bytes(folder + "fonts.txt", std::vector<std::uint8_t>(list.begin(), list.end()));
}

// A slot holding a copy of the builder's card with our fonts.
class CardSlot {
 public:
  CardSlot() {
    namespace fs = std::filesystem;
    slot_ = dir_.path() + "/slot/";
    fs::create_directories(folder());
    for (const auto& e : fs::directory_iterator(lakecard_tiles_test::card_folder())) {
      fs::copy_file(e.path(), folder() + e.path().filename().string());
    }
    write_fonts(folder());
  }
  const std::string& slot() const { return slot_; }
  std::string folder() const { return slot_ + "ScMaster/"; }
  std::string root() const { return dir_.path(); }

 private:
  test_support::TempRoot dir_{test_support::kFolderOnly};
  std::string slot_;
};

// Latitude and longitude of a UTM point of `zone` (northern hemisphere).
inline void lat_lon(double e, double n, int zone, double* lat, double* lon) {
  double p[2] = {e, n};
  ConvertUTMtoLatLon(p, zone, 1);
  *lon = p[0];
  *lat = p[1];
}

// A request centred on a UTM point of the builder's card, north up.
inline ClRenderChartParams request_at(double e, double n, double scale) {
  ClRenderChartParams p{};
  lat_lon(e, n, 15, &p.dblLatitude, &p.dblLongitude);
  p.dblScale = scale;
  p.bIsNorthUp = TRUE;
  p.iWantDepthColors = 1;
  return p;
}

// A caller's bitmap whose pixels are all `fill`.
struct Picture {
  Picture(int w, int h, unsigned char fill) : pixels(static_cast<size_t>(w) * h, fill) {
    bitmap = ClBitmap{w, h, pixels.data()};
  }
  bool all(unsigned char v) const {
    for (unsigned char p : pixels) {
      if (p != v) return false;
    }
    return true;
  }
  std::vector<unsigned char> pixels;
  ClBitmap bitmap{};
};

// A heap, the globals guarded and a slot with the builder's card.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.installed());
    std::ifstream probe(lakecard_tiles_test::oracle_dir() + "tiles.txt");
    ASSERT_TRUE(probe.good()) << "the builder's card is missing: build the lakecard_card target";
  }
  void TearDown() override {
    ClDestroyInstance(inst_);
    inst_ = nullptr;
    g_eUnitType = unit_;
  }
  ClInstanceHandle open() {
    inst_ = ClCreateInstance(slot_.slot().c_str(), nullptr);
    return inst_;
  }

  lakechart_test::InstalledHeap heap_{12u << 20};
  lakechart_test::FileLayerState files_;
  lakecard_tiles_test::CardGlobals globals_;
  CardSlot slot_;
  ClInstanceHandle inst_ = nullptr;
  int unit_ = g_eUnitType.load();
};

}  // namespace lakerender_test

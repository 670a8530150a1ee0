// Shared set-up of the live-map store's tests: a root of the test's own (the
// unit's "/usr/torvex/mwdata" and card folders under it), the service tables
// on the virtual clock with a calendar the test sets, the database empty, the
// store initialised, and readers of the files it writes that share no code
// with its own reader.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "livemap/u_datafilemng.h"
#include "runtime/h_database.h"
#include "runtime/svc_clock.h"
#include "support/livemap_hook_double.h"
#include "support/log_capture.h"
#include "support/scoped_zone.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace livemap_test {

namespace fs = std::filesystem;

inline U32 le32(const std::vector<U8>& b, size_t at) {
  return static_cast<U32>(b[at]) | static_cast<U32>(b[at + 1]) << 8 | static_cast<U32>(b[at + 2]) << 16 |
         static_cast<U32>(b[at + 3]) << 24;
}
inline double le64f(const std::vector<U8>& b, size_t at) {
  U64 v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
  return std::bit_cast<double>(v);
}
inline float le32f(const std::vector<U8>& b, size_t at) { return std::bit_cast<float>(le32(b, at)); }

inline std::vector<U8> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void write_file(const std::string& path, const std::vector<U8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The check value as the format states it, with the weights of the format.
inline U32 check_value(U32 ts, double latMax, double latMin, double longMax, double longMin) {
  const auto term = [](double v, U32 w) { return static_cast<U32>(std::fabs(v) * w); };
  return ts + term(latMin, DATAFILEMNG_CSUM_WEIGHT_LAT_MIN) + term(latMax, DATAFILEMNG_CSUM_WEIGHT_LAT_MAX) +
         term(longMax, DATAFILEMNG_CSUM_WEIGHT_LONG_MAX) + term(longMin, DATAFILEMNG_CSUM_WEIGHT_LONG_MIN);
}

// A version-11 log written byte by byte: header, sub-header, 32-byte records
// of (latitude, longitude, depth, stamp, hardness, vegetation).
struct LogBytes {
  // The record count written: the number of points unless given.
  static constexpr S32 kCountOfPoints = INT32_MIN;
  U32 vers = 11, ts = 1600000000, vers2 = 10, hasBB = 1;
  double latMax = 0, latMin = 0, longMax = 0, longMin = 0;
  bool goodCheck = true;
  S32 count = kCountOfPoints;
  struct Point {
    double lat, lon;
    float depth;
  };
  std::vector<Point> points;

  std::vector<U8> bytes() const {
    std::vector<U8> b;
    const auto u32 = [&](U32 v) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
    };
    const auto f64 = [&](double d) {
      const U64 v = std::bit_cast<U64>(d);
      for (int i = 0; i < 8; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
    };
    const auto f32 = [&](float f) { u32(std::bit_cast<U32>(f)); };
    u32(vers);
    u32(ts);
    u32(vers2);
    u32(hasBB);
    f64(latMax);
    f64(latMin);
    f64(longMax);
    f64(longMin);
    const U32 check = check_value(ts, latMax, latMin, longMax, longMin);
    u32(goodCheck ? check : check + 1);
    u32(static_cast<U32>(count == kCountOfPoints ? static_cast<S32>(points.size()) : count));
    b.insert(b.end(), {0, 0, 0, 7});
    f32(1.0F);
    for (const Point& p : points) {
      f64(p.lat);
      f64(p.lon);
      f32(p.depth);
      u32(0);
      f32(-1.0F);
      f32(-1.0F);
    }
    return b;
  }
};

// The store on a root of its own. The calendar reads `wall` (UTC seconds).
class StoreTest : public ::testing::Test {
 public:
  static constexpr S64 kDefaultWall = 1767225600;  // 2026-01-01 00:00 UTC

 protected:
  void SetUp() override {
    test_support::init_service_tables();
    H_DATABASE_vInit();
    hooks_.install();
    set_wall(kDefaultWall);
    U_DATAFILEMNG_vInit();
  }
  void TearDown() override {
    U_DATAFILEMNG_vExit();
    if (U_DATAFILEMNG_bGetSimulationMode() != FALSE) U_DATAFILEMNG_vSetSimulationMode(FALSE);
    U_DATAFILEMNG_vSetCurrentDeviceNum(-1);
    hooks_.uninstall();
    test_support::end_virtual_clock();
  }

  static void set_wall(S64 utc) { svc_clock::set_wall_seconds(utc); }
  std::string internal() const { return root_.host("/usr/torvex/mwdata"); }
  std::string host(const std::string& unit) const { return root_.host(unit); }
  std::string active() const { return internal() + "/actvelog.mwu"; }
  // The names of the folder, sorted.
  static std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static S64 size_of(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? -1 : static_cast<S64>(n);
  }

  test_support::TempRoot root_;
  test_support::LivemapHookDouble hooks_;
  test_support::LogCapture log_;
};


}  // namespace livemap_test

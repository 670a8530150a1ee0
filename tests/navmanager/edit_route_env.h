// What the route editor's and the route information's tests share: the pick
// lists' fixture, the boat's position fix in the database, and the page
// written as PNG beside the build in the unit's colours.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "../navdata/oracle.h"
#include "board/png_write.h"
#include "graphics/g_color.h"
#include "navdata/nv_math.h"
#include "pick_lists_env.h"
#include "support/test_paths.h"

namespace edit_route_env {

// Mercator metres of a position in degrees.
inline POINT mm(double lat, double lon) {
  POSITION p{lat, lon};
  POINT pt{};
  nv_DegrToMeter(&p, &pt);
  return pt;
}

// The boat at a point: 'ILAT' and 'ILON' in metres, 'ILTD' and 'ILND' in degrees.
inline void set_fix(POINT boat) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), boat.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), boat.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  POSITION deg{};
  nv_MeterToDegr(&boat, &deg);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ILTD"), static_cast<float>(deg.lat), P_NORMAL, D_POSITION_LAT, nullptr,
                                    DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ILND"), static_cast<float>(deg.lon), P_NORMAL, D_POSITION_LON, nullptr,
                                    DB_NEVER_EXPIRES);
}
inline void no_fix() {
  for (FOURCHARID id : {FOURCC("ILAT"), FOURCC("ILON"), FOURCC("ILTD"), FOURCC("ILND")}) H_DATABASE_vDeleteEntry(id);
}

// One rhumb line of GeographicLib's RhumbSolve: azimuth (0 to 360) and
// length in nautical miles.
struct RHUMB {
  double azimuth;
  double nm;
};
// RhumbSolve's legs between neighbouring points; empty when it could not run.
inline std::vector<RHUMB> rhumb_legs(const std::vector<POINT>& at) {
  std::string input;
  for (size_t k = 0; k + 1 < at.size(); ++k) {
    POSITION a{};
    POSITION b{};
    nv_MeterToDegr(&at[k], &a);
    nv_MeterToDegr(&at[k + 1], &b);
    char line[160];
    std::snprintf(line, sizeof line, "%.12f %.12f %.12f %.12f\n", a.lat, a.lon, b.lat, b.lon);
    input += line;
  }
  const auto out = navdata_test::run_program({"RhumbSolve", "-i", "-p", "9"}, input);
  std::vector<RHUMB> legs;
  if (!out.has_value()) return legs;
  for (const auto& row : navdata_test::split_lines(*out)) {
    if (row.size() < 2) return {};
    double azimuth = std::stod(row[0]);
    if (azimuth < 0) azimuth += 360.0;
    legs.push_back(RHUMB{azimuth, std::stod(row[1]) / 1852.0});
  }
  return legs;
}

class RouteDialogTest : public pick_lists_env::PickListTest {
 protected:
  // Drawn for the checks, and once more in the unit's colours into a PNG
  // beside the build, to be looked at.
  void page(const std::string& png) {
    std::vector<COLOR> tested(saved_.size());
    std::copy(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + tested.size(), tested.begin());
    std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
    render();
    const std::string dir = std::string(TORVEX_BINARY_DIR) + "/edit_route_png";
    ::mkdir(dir.c_str(), 0755);
    EXPECT_TRUE(PNG_bWriteRgb565((dir + "/" + png).c_str(), pixels_.data(), pick_lists_env::kW, pick_lists_env::kH,
                                 pick_lists_env::kW * 2) != FALSE);
    std::copy(tested.begin(), tested.end(), gCOLOR_pcolColorTable);
    render();
  }
};

}  // namespace edit_route_env

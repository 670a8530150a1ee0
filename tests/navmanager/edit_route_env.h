// What the route editor's and the route information's tests share: the pick
// lists' fixture, the boat's position fix in the database, and the page
// written as PNG beside the build in the unit's colours.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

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

// The depth picture against an independent rendering on numpy
// (render_oracle.py): a synthetic grid with hills, holes and dry land, drawn
// at several scales and settings, must come out byte for byte the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "render_env.h"
#include "support/command_output.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

using render_test::kGrid;
using render_test::kLat;
using render_test::kLong;
using render_test::RenderTest;

// Prints the exact binary value, as %a loses no digits; a rounded decimal could make the script
// compute with a slightly different double.
std::string hex(double d) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", d);
  return text;
}

// One row is one picture. The name serves as the trace label and as the stem of the three files
// written for the script.
struct Setting {
  const char* name;
  double scale;
  double latOffset;  // chart centre, degrees from the grid's
  S32 contours;
  double spacing;
  U32 unit;
  S32 lineColour;
  S32 shading;
  S32 hazard;
  S32 band;
  S32 palette;
};

TEST_F(RenderTest, ThePictureAgreesWithAnIndependentRendering) {
  // Rolling bottom 0.5 … 25 m with a dry island, a hole and scattered gaps.
  std::mt19937 rng(135);
  // A gap is drawn for one cell in a hundred on average. The standard leaves this distribution's
  // exact sequence to the library, but the script reads the grid from a file, so the comparison
  // doesn't depend on it.
  std::uniform_int_distribution<int> gap(0, 99);
  fill_depth([&](S32 x, S32 y) {
    // At most 1000 + 700 + 300 = 2000; the last return lifts anything under 40 to 40.
    const double d = 1000 + 700 * std::sin(x / 37.0) * std::cos(y / 53.0) + 300 * std::sin((x + 2 * y) / 91.0);
    const double island = std::hypot(x - 300, y - 700);
    // Zero inside radius 25, then a short ramp: 25 gives 3.25, stored as 3, and just under 40
    // gives 6.
    if (island < 40) return static_cast<S16>(island < 25 ? 0 : -3 + island / 4);
    if (std::hypot(x - 650, y - 250) < 30 || gap(rng) == 0) return S16{-1};
    return static_cast<S16>(std::max(40.0, d));
  });
  set_total(4, 1019, 8, 1015);
  test_support::TempRoot folder(test_support::kFolderOnly);
  const Setting settings[] = {
      {"a_metres", 1.0, 0.0, 1, 1.0, U_METRES, 1, 1, 1, 1, 1},
      {"b_feet_fine", 0.5, 0.001, 1, 0.6096, U_FEET, 2, 1, 0, 1, 33},
      {"c_colour4", 0.37, -0.0015, 1, 2.0, U_METRES, 4, 1, 1, 0, 31},
      {"d_no_shading", 0.8, 0.0, 1, 1.5, U_FATHOMS, 3, 0, 1, 1, 32},
      {"e_no_contours", 2.3, 0.0, 0, 1.0, U_METRES, 1, 0, 1, 1, 8},
      {"f_coarse", 0.64, 0.002, 1, 5.0, U_METRES, 1, 1, 0, 0, 34},
  };
  // The same p serves every row, so each pass sets all the fields again; one left out would keep
  // the previous row's value.
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.name);
    // The longitude offset is negated, so row b moves the centre by +0.001 in latitude and -0.001
    // in longitude.
    view(s.scale, kLat + s.latOffset, kLong - s.latOffset);
    p->m_bContours = s.contours;
    p->m_dContourSpacing = s.spacing;
    p->u32CurrentDepthUnit = s.unit;
    p->m_s32ContourLineColor = s.lineColour;
    p->m_s32MWLDepthShadingOn = s.shading;
    p->m_bShallowWaterHighlight = s.hazard;
    p->m_dShallowWaterHighlightMax = 2.0;
    p->m_bHighlightDepth = s.band;
    p->m_dHighlightDepthMin = 9.0;
    p->m_dHighlightDepthMax = 11.5;
    p->m_dRangeMin = 1.0;
    p->m_dRangeMax = 21.0;
    p->m_s32MWLColorPalette = s.palette;
    ASSERT_EQ(update(), TRUE);
    const std::string base = folder.path() + "/" + s.name;
    std::ofstream txt(base + ".txt");
    const S16* t = MWShmGrid.s16UpdateRangeTotalInTile;
    // Read from p after the update, so the script works from the values the record holds once the
    // picture is drawn.
    txt << "total=" << t[0] << ',' << t[1] << ',' << t[2] << ',' << t[3] << " scale=" << hex(p->dScale)
        << " basex=" << hex(p->dIGrid2BaseX) << " basey=" << hex(p->dIGrid2BaseY)
        << " spacing=" << hex(p->m_dContourSpacing) << " n=" << p->s32MapWeaverTransparentColorIndex
        << " rmin=" << p->m_s32RangeMin << " rmax=" << p->m_s32RangeMax << " levcorr=0 unit=" << s.unit
        << " contours=" << s.contours << " linecolour=" << s.lineColour << " shading=" << s.shading
        << " hazard_on=" << s.hazard << " hazard_max=" << p->m_s32ShallowWaterHighlightMax
        << " band_on=" << s.band << " band_min=" << p->m_s32HighlightDepthMin
        << " band_max=" << p->m_s32HighlightDepthMax << '\n';
    std::ofstream grid(base + ".grid", std::ios::binary);
    for (S32 x = 0; x < kGrid; ++x) {
      for (S32 y = 0; y < kGrid; ++y) {
        const S16 v = depth_array()[x][y];
        // Low byte first whatever the host's order: 1000 (0x03E8) goes out as E8 03, and -1 as FF
        // FF.
        const char le[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
        grid.write(le, 2);
      }
    }
    std::ofstream pic(base + ".pic", std::ios::binary);
    pic.write(reinterpret_cast<const char*>(p->ps32MapWeaverBuffer), MWL_PIC_BYTES);
  }
  // The three streams close at the end of each pass, so the files are complete before the script
  // starts. Its error output joins the report.
  const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/livemap/render_oracle.py " +
                          folder.path() + " 2>&1";
  std::string report;
  EXPECT_EQ(test_support::command_output(cmd, &report), 0) << report;
  // Success needs silence as well as exit code 0: a mere warning fails the test.
  EXPECT_EQ(report, "");
}

}  // namespace

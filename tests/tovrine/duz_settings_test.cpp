// The engine settings: the file chosen beside a chart, the keys read over
// the defaults, the colour rule, the boundary and hazard pens and the
// display resolution.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_root.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzSettings.h"

using namespace DuzLib;
using duz_test::ChartFolder;
using duz_test::Q;

namespace {

// Fixes how DuzSettings picks its ini file, reads keys over built-in defaults and turns them into
// colours, pens and a display resolution. Several tests go through LoadedFrom, which writes the
// given lines to a duz.ini in a temporary folder, loads that folder and returns the settings by
// value. WriteText streams into a temporary ofstream, so the file is closed when the statement
// ends and before it is loaded. An object that has loaded nothing differs from one whose file
// lacks a key, and both states are checked.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Settings loaded from a folder's duz.ini holding these lines of group DuzLib.
DuzSettings LoadedFrom(const std::string& lines) {
  test_support::TempRoot folder(test_support::kFolderOnly);
  // The group header is added here, so callers pass only key lines, and an empty string gives a
  // group with no keys.
  WriteText(folder.path() + "/duz.ini", "[DuzLib]\n" + lines);
  DuzSettings settings;
  settings.load(Q(folder.path()));
  return settings;
}

TEST(DuzEngineSettings, Defaults) {
  // Nothing is loaded, so these values come from construction alone. Some change as soon as a file
  // is read, even without their key: the default chart becomes "test.duz" and the hazard pens stop
  // being null.
  const DuzSettings s;
  EXPECT_FALSE(s.m_duzIniFound);
  EXPECT_TRUE(s.m_defaultChart.isNull());
  EXPECT_TRUE(s.m_defaultTheme.isNull());
  EXPECT_EQ(s.m_defaultLineOffset, -1);
  EXPECT_FALSE(s.m_drawBoundaryPen);
  EXPECT_FALSE(s.m_boundaryPenColor.isValid());
  EXPECT_EQ(s.m_contourGridSize, 4);
  EXPECT_DOUBLE_EQ(s.m_contourGridDeadspace, 0.3);
  EXPECT_EQ(s.m_contourChainsPerFeature, 100);
  EXPECT_EQ(s.m_contourLabelsPerChain, 6);
  EXPECT_EQ(s.m_contourDistanceBetween, 60);
  EXPECT_EQ(s.m_contourOverzoomLevels, 3);
  EXPECT_TRUE(s.m_renderTimesFilename.isEmpty());
  EXPECT_EQ(s.m_displayPixelsPerMeter, -1);
  EXPECT_EQ(s.m_sampleImage.size(), QSize(1, 1));
  EXPECT_EQ(s.m_sampleImage.format(), QImage::Format_RGB32);
  EXPECT_FLOAT_EQ(s.m_minimumZOrder, -100.0f);
  EXPECT_FALSE(s.m_useMinimumZOrder);
  EXPECT_TRUE(s.m_disabledLayers.empty());
  EXPECT_TRUE(s.m_renderEnc);
  EXPECT_TRUE(s.m_renderSCvector);
  EXPECT_TRUE(s.m_renderNautical);
  EXPECT_TRUE(s.m_renderFishing);
  EXPECT_FALSE(s.m_renderHdBoundary);
  EXPECT_EQ(s.m_depthAreaMinimum, 0);
  EXPECT_EQ(s.m_depthAreaMaximum, 10000);
  EXPECT_EQ(s.m_defaultDepthAreaMinimumColor, QColor(255, 204, 153));
  EXPECT_EQ(s.m_defaultDepthAreaMaximumColor, QColor(255, 128, 0));
  EXPECT_TRUE(s.getHazardTextPen().isNull());
  EXPECT_TRUE(s.getHazardTextOutlinePen().isNull());
  EXPECT_FALSE(s.m_backgroundColor.isValid());
  EXPECT_EQ(s.m_maxContourDepthFeet, 36000);
}

TEST(DuzEngineSettings, TheBoundaryPen) {
  // The first row sets both spellings and expects the green of boundary_pen_color. Eight digits
  // carry alpha first, so 800000FF is blue with alpha 128. The rows without a pen cover a colour
  // of zero, a thickness that is zero, negative or absent, and a colour that is not hexadecimal.
  const struct {
    const char* lines;
    bool drawn;
    QColor color;
    double width;  // at scale 1.5
  } cases[] = {
      {"boundary_pen_colour=FF0000\nboundary_pen_color=00FF00\nboundary_pen_thickness=2\n", true, QColor(0, 255, 0), 3.0},
      {"boundary_pen_colour=FF0000\nboundary_pen_thickness=2\n", true, QColor(255, 0, 0), 3.0},
      {"boundary_pen_color=800000FF\nboundary_pen_thickness=0.5\n", true, QColor(0, 0, 255, 128), 0.75},
      {"boundary_pen_colour=0\nboundary_pen_thickness=2\n", false, QColor(), 1.0},
      {"boundary_pen_colour=FF0000\nboundary_pen_thickness=0\n", false, QColor(), 1.0},
      {"boundary_pen_colour=FF0000\nboundary_pen_thickness=-1\n", false, QColor(), 1.0},
      {"boundary_pen_colour=FF0000\n", false, QColor(), 1.0},
      {"boundary_pen_colour=red\nboundary_pen_thickness=2\n", false, QColor(), 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const DuzSettings s = LoadedFrom(c.lines);
    // This holds for the rows that draw nothing too, because the flag tells of the file and not of
    // its keys.
    EXPECT_TRUE(s.m_duzIniFound);
    EXPECT_EQ(s.m_drawBoundaryPen, c.drawn);
    // The second argument multiplies the thickness: 2 at 1.5 gives 3.0, and 0.5 gives 0.75.
    const auto pen = s.getBoundaryPen(256, 1.5);
    ASSERT_FALSE(pen.isNull());
    if (c.drawn) {
      EXPECT_EQ(pen->color(), c.color);
      EXPECT_DOUBLE_EQ(pen->widthF(), c.width);
    } else {
      // Without a boundary pen the result is a default QPen rather than null, and the row's colour
      // and width are not read.
      EXPECT_EQ(*pen, QPen());
    }
  }
}

TEST(DuzEngineSettings, TheColourRule) {
  const DuzSettings s;
  // This colour appears in no parsed result below, so a fallback cannot pass for a colour that was
  // read.
  const QColor fallback(1, 2, 3);
  // The text is a hexadecimal number with alpha in the top byte, and a zero alpha byte means
  // opaque. Thus 1000000 is 0x01000000, black with alpha 1, while 00FFFFFF is opaque white. Zero,
  // empty or unreadable text, a negative number and a number beyond 32 bits all give the fallback.
  const struct {
    const char* text;
    QColor expected;
  } cases[] = {
      {"FF0000", QColor(255, 0, 0, 255)},   {"80FF0000", QColor(255, 0, 0, 128)}, {"FFFFFF", QColor(255, 255, 255, 255)},
      {"1000000", QColor(0, 0, 0, 1)},      {"00FFFFFF", QColor(255, 255, 255, 255)}, {"ff8000", QColor(255, 128, 0)},
      {"0", fallback},                      {"", fallback},                       {"orange", fallback},
      {"100000000", fallback},              {"-1", fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(s.getColor(c.text, fallback), c.expected);
  }
  // From here the same rule is checked through the ini keys, where the built-in default takes the
  // place of the fallback.
  EXPECT_EQ(LoadedFrom("depth_area_minimum_color=80FF0000\n").m_defaultDepthAreaMinimumColor, QColor(255, 0, 0, 128));
  EXPECT_EQ(LoadedFrom("depth_area_minimum_color=FF0000\n").m_defaultDepthAreaMinimumColor, QColor(255, 0, 0, 255));
  EXPECT_EQ(LoadedFrom("depth_area_minimum_color=nothex\n").m_defaultDepthAreaMinimumColor, QColor(255, 204, 153));
  EXPECT_EQ(LoadedFrom("depth_area_maximum_color=000080\n").m_defaultDepthAreaMaximumColor, QColor(0, 0, 128));
  EXPECT_EQ(LoadedFrom("background_color=102030\n").m_backgroundColor, QColor(16, 32, 48));
  // The background's default is an invalid colour, so a value of 0 leaves it unset.
  EXPECT_FALSE(LoadedFrom("background_color=0\n").m_backgroundColor.isValid());
}

TEST(DuzEngineSettings, HazardPens) {
  // Loading a file makes both pens even when it holds neither colour key.
  const DuzSettings plain = LoadedFrom("");
  ASSERT_FALSE(plain.getHazardTextPen().isNull());
  ASSERT_FALSE(plain.getHazardTextOutlinePen().isNull());
  EXPECT_EQ(plain.getHazardTextOutlinePen()->color(), QColor(255, 64, 0, 255));
  EXPECT_EQ(plain.getHazardTextPen()->color(), QColor(0, 0, 0, 255));
  const QPen& pen = *plain.getHazardTextPen();
  // Width, style, cap and join are those Qt gives a pen made from a colour alone.
  EXPECT_DOUBLE_EQ(pen.widthF(), 1.0);
  EXPECT_EQ(pen.style(), Qt::SolidLine);
  EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
  EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
  EXPECT_EQ(pen.brush().style(), Qt::SolidPattern);
  const DuzSettings set = LoadedFrom("hazard_text_color=C0112233\nhazard_text_outline_color=00FF00\n");
  // The ini text puts alpha first and QColor takes it last, so C0 moves to the end.
  EXPECT_EQ(set.getHazardTextPen()->color(), QColor(0x11, 0x22, 0x33, 0xC0));
  EXPECT_EQ(set.getHazardTextOutlinePen()->color(), QColor(0, 255, 0));
}

TEST(DuzEngineSettings, KeysOverTheDefaults) {
  // Each key whose default the Defaults test checks gets a different value here, so a key that is
  // not read shows up as a failure.
  const DuzSettings s = LoadedFrom(
      "display_tile_id=true\ndisplay_render_time=1\ndisplay_pivot_point=true\nanti_alias=true\n"
      "default_chart=/cards/world.duz\ndefault_theme=Night\nunique_string_per_tile=true\n"
      "unique_string_per_frame=true\ndefault_line_offset=3\ncontour_grid_size=8\ncontour_grid_deadspace=0.25\n"
      "contour_chains_per_feature=12\ncontour_labels_per_chain=2\ncontour_distance_between_labels=90\n"
      "contour_overzoom_levels=0\nrender_times_filename=times.csv\nenc_minlevel_adjustment=-2\n"
      "minimum_z_order_rendering=5.5\ndisabled_layers=3,5\nuse_raster_transparency=true\nrender_enc=false\n"
      "render_unprocessed_enc_cs=true\nrender_scvector=false\ndepth_area_minimum_feet=6\n"
      "depth_area_maximum_feet=120\nrender_nautical=false\nrender_fishing=false\nrender_hdboundaries=true\n"
      "max_contour_depth=600\n");
  EXPECT_TRUE(s.m_displayTileId);
  // The file gives 1 for this key and true for its neighbours; both forms must read as true.
  EXPECT_TRUE(s.m_displayRenderTime);
  EXPECT_TRUE(s.m_displayPivotPoint);
  EXPECT_TRUE(s.m_antiAlias);
  EXPECT_EQ(s.m_defaultChart.toStdString(), "/cards/world.duz");
  EXPECT_EQ(s.m_defaultTheme.toStdString(), "Night");
  EXPECT_TRUE(s.m_uniqueStringPerTile);
  EXPECT_TRUE(s.m_uniqueStringPerFrame);
  EXPECT_EQ(s.m_defaultLineOffset, 3);
  EXPECT_EQ(s.m_contourGridSize, 8);
  EXPECT_DOUBLE_EQ(s.m_contourGridDeadspace, 0.25);
  EXPECT_EQ(s.m_contourChainsPerFeature, 12);
  EXPECT_EQ(s.m_contourLabelsPerChain, 2);
  EXPECT_EQ(s.m_contourDistanceBetween, 90);
  EXPECT_EQ(s.m_contourOverzoomLevels, 0);
  EXPECT_EQ(s.m_renderTimesFilename.toStdString(), "times.csv");
  EXPECT_EQ(s.m_encMinLevelAdjustment, -2);
  EXPECT_FLOAT_EQ(s.m_minimumZOrder, 5.5f);
  // No line sets this flag directly: it follows from minimum_z_order_rendering differing from its
  // default.
  EXPECT_TRUE(s.m_useMinimumZOrder);
  EXPECT_EQ(s.m_disabledLayers, (std::vector<int>{3, 5}));
  EXPECT_TRUE(s.m_rasterTransparency);
  EXPECT_FALSE(s.m_renderEnc);
  EXPECT_TRUE(s.m_renderUnprocessedEncCs);
  EXPECT_FALSE(s.m_renderSCvector);
  EXPECT_EQ(s.m_depthAreaMinimum, 6);
  EXPECT_EQ(s.m_depthAreaMaximum, 120);
  EXPECT_FALSE(s.m_renderNautical);
  EXPECT_FALSE(s.m_renderFishing);
  EXPECT_TRUE(s.m_renderHdBoundary);
  EXPECT_EQ(s.m_maxContourDepthFeet, 600);

  // -100 is the default itself, so the flag stays off, while -99.5 further down turns it on.
  const DuzSettings none = LoadedFrom("minimum_z_order_rendering=-100\n");
  EXPECT_FALSE(none.m_useMinimumZOrder);
  EXPECT_EQ(none.m_defaultChart.toStdString(), "test.duz");
  EXPECT_TRUE(none.m_defaultTheme.isEmpty());
  EXPECT_TRUE(LoadedFrom("minimum_z_order_rendering=-99.5\n").m_useMinimumZOrder);
  // A value without a comma must still give a list of one entry.
  EXPECT_EQ(LoadedFrom("disabled_layers=7\n").m_disabledLayers, (std::vector<int>{7}));
  // An entry that is not a number becomes 0 and keeps its place; it is not dropped.
  EXPECT_EQ(LoadedFrom("disabled_layers=2,x,4\n").m_disabledLayers, (std::vector<int>{2, 0, 4}));
  // Unreadable text gives 0 here, not the default of -1, unlike the colour keys, which keep their
  // default.
  EXPECT_EQ(LoadedFrom("default_line_offset=abc\n").m_defaultLineOffset, 0);
}

TEST(DuzEngineSettings, TheFileChosenForAPath) {
  test_support::TempRoot folder(test_support::kFolderOnly);
  const std::string dir = folder.path();
  WriteText(dir + "/duz.ini", "[DuzLib]\ndefault_theme=Shared\ndisabled_layers=1\n");
  WriteText(dir + "/lake.ini", "[DuzLib]\ndefault_theme=Lake\n");
  // The charts can stay empty because this test loads settings only and never opens a chart.
  WriteText(dir + "/lake.duz", "");
  WriteText(dir + "/sea.duz", "");
  // Only the last suffix may be cut from the name. Cutting at the first dot would lead to lake.ini
  // and the theme "Lake".
  WriteText(dir + "/lake.v2.duz", "");
  WriteText(dir + "/lake.v2.ini", "[DuzLib]\ndefault_theme=Complete base\n");
  // A chart's own ini comes first, then the folder's duz.ini. The last row names a chart that does
  // not exist, and it finds nothing although duz.ini lies in the same folder.
  const struct {
    std::string path;
    bool found;
    const char* theme;
  } cases[] = {
      {dir + "/lake.duz", true, "Lake"},
      {dir + "/sea.duz", true, "Shared"},
      {dir + "/lake.v2.duz", true, "Complete base"},
      {dir, true, "Shared"},
      {dir + "/absent.duz", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    DuzSettings s;
    s.load(Q(c.path));
    EXPECT_EQ(s.m_duzIniFound, c.found);
    EXPECT_EQ(s.m_defaultTheme.toStdString(), c.theme);
  }
  // A second load appends to the disabled layers.
  DuzSettings twice(Q(dir));
  // The constructor has already loaded the folder once, so its single layer 1 is now listed twice.
  twice.load(Q(dir));
  EXPECT_EQ(twice.m_disabledLayers, (std::vector<int>{1, 1}));
  // A file with neither beside it reads nothing.
  test_support::TempRoot bare(test_support::kFolderOnly);
  WriteText(bare.path() + "/alone.duz", "");
  DuzSettings alone(Q(bare.path() + "/alone.duz"));
  EXPECT_FALSE(alone.m_duzIniFound);
  // With no file chosen, the default chart stays null, whereas the folder case below gets
  // "test.duz".
  EXPECT_TRUE(alone.m_defaultChart.isNull());
  // A folder's duz.ini is used without a check: missing, every default, but found.
  DuzSettings empty(Q(bare.path()));
  EXPECT_TRUE(empty.m_duzIniFound);
  EXPECT_EQ(empty.m_defaultChart.toStdString(), "test.duz");
}

TEST(DuzEngineSettings, TheChartSourceLoadsItsSettings) {
  ChartFolder charts;
  bool ok = false;
  // Both charts get the same header bytes, but only lake has an ini of its own, so the two must
  // end up with different settings.
  charts.Write(
      "h = K.file_header({'FileSegmentSize': 1 << 20})\n"
      "put('lake.duz', h)\nput('sea.duz', h)\n"
      "put('lake.ini', b'[DuzLib]\\ndisabled_layers=3,5\\n')\n"
      "put('duz.ini', b'[DuzLib]\\ndisabled_layers=9\\ndefault_theme=Day\\n')\n",
      &ok);
  ASSERT_TRUE(ok);
  const auto lake = DuzFileSourceFile::Create(Q(charts.file("lake.duz")));
  EXPECT_TRUE(lake->GetDuzSettings()->m_duzIniFound);
  EXPECT_EQ(lake->GetDuzSettings()->m_disabledLayers, (std::vector<int>{3, 5}));
  // The theme in duz.ini does not show through: a chart's own ini replaces the shared file and is
  // not merged with it.
  EXPECT_TRUE(lake->GetDuzSettings()->m_defaultTheme.isEmpty());
  const auto sea = DuzFileSourceFile::Create(Q(charts.file("sea.duz")));
  // Having no sea.ini, this chart falls back to duz.ini and takes both of its keys.
  EXPECT_EQ(sea->GetDuzSettings()->m_disabledLayers, (std::vector<int>{9}));
  EXPECT_EQ(sea->GetDuzSettings()->m_defaultTheme.toStdString(), "Day");
}

TEST(DuzEngineSettings, TheDisplayResolution) {
  DuzSettings s;
  // The setter stores the number and also stamps it on both axes of the sample image.
  s.setDisplayPixelsPerMeter(3780);
  EXPECT_EQ(s.m_displayPixelsPerMeter, 3780);
  EXPECT_EQ(s.m_sampleImage.dotsPerMeterX(), 3780);
  EXPECT_EQ(s.m_sampleImage.dotsPerMeterY(), 3780);
  // 1000 is a marker put in behind the setter's back; if the repeated call rewrote the image, it
  // would turn back to 3780.
  s.m_sampleImage.setDotsPerMeterX(1000);
  s.setDisplayPixelsPerMeter(3780);  // unchanged: the image is left alone
  EXPECT_EQ(s.m_sampleImage.dotsPerMeterX(), 1000);
  // A changed value stamps both axes again and overwrites the marker.
  s.setDisplayPixelsPerMeter(5000);
  EXPECT_EQ(s.m_sampleImage.dotsPerMeterX(), 5000);
  EXPECT_EQ(s.m_sampleImage.dotsPerMeterY(), 5000);
}

}  // namespace

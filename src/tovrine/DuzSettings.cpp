/*
 * Finds the INI file that belongs to a chart path and copies its keys into the settings object.
 * Most keys use the member's present value as their fallback, so a missing key leaves that setting
 * alone. Colours pass through one hexadecimal rule in which 0 stands for "not given", and this
 * file's helpers build the pens from them. The hazard pens are null until a load has found a
 * settings file.
 */
#include "tovrine/DuzSettings.h"

#include <QBrush>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace DuzLib {

namespace {

// The text as an unsigned hexadecimal number; 0 when it is not one.
quint32 HexValue(const QString& text) {
  // Base 16 accepts an optional "0x" prefix, but a leading "#" makes the conversion fail and so
  // gives 0.
  bool ok = false;
  const quint32 v = text.toUInt(&ok, 16);
  return ok ? v : 0;
}

QColor ColorOf(quint32 v) {
  // A value below 0x1000000 has an empty top byte and counts as opaque: FF8000 gives 255, 128, 0
  // with alpha 255, and 80FF0000 gives red with alpha 128.
  const int alpha = v < 0x1000000 ? 255 : static_cast<int>((v >> 24) & 0xFF);
  return QColor(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF),
                alpha);
}

QSharedPointer<QPen> HazardPen(const QColor& color) {
  return QSharedPointer<QPen>::create(QBrush(color, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap,
                                      Qt::BevelJoin);
}

// The settings file `load` reads for a path, or an empty text for none.
QString SettingsFileFor(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return {};
  if (info.isDir()) return path + "/duz.ini";
  const QString folder = info.absolutePath();
  // completeBaseName drops only the last suffix: "a.b.duz" looks for "a.b.ini".
  const QString named = folder + "/" + info.completeBaseName() + ".ini";
  if (QFileInfo(named).isFile()) return named;
  const QString shared = folder + "/duz.ini";
  if (QFileInfo(shared).isFile()) return shared;
  return {};
}

}  // namespace

// The image needs a real pixel, because a null QImage ignores the dots-per-metre setters.
DuzSettings::DuzSettings() : m_sampleImage(1, 1, QImage::Format_RGB32) {}

DuzSettings::DuzSettings(const QString& path) : DuzSettings() { load(path); }

QColor DuzSettings::getColor(const QString& colorAsString, QColor defaultColor) const {
  const quint32 v = HexValue(colorAsString);
  // Plain "000000" is 0 and so gives the default; opaque black has to be written "FF000000".
  return v == 0 ? defaultColor : ColorOf(v);
}

QSharedPointer<QPen> DuzSettings::getBoundaryPen(int /*tileSize*/, double scaleFactor) const {
  auto pen = QSharedPointer<QPen>::create();
  if (m_drawBoundaryPen) {
    // With a thickness of 1.5 and a scaleFactor of 2 the pen is 3 wide.
    pen->setColor(m_boundaryPenColor);
    pen->setWidthF(scaleFactor * m_boundaryPenThickness);
  }
  return pen;
}

void DuzSettings::setDisplayPixelsPerMeter(int ppm) {
  if (ppm == m_displayPixelsPerMeter) return;
  m_displayPixelsPerMeter = ppm;
  m_sampleImage.setDotsPerMeterX(ppm);
  m_sampleImage.setDotsPerMeterY(ppm);
}

void DuzSettings::load(const QString& path) {
  const QString file = SettingsFileFor(path);
  // Without a file nothing changes, and m_duzIniFound keeps its value.
  if (file.isEmpty()) return;
  m_duzIniFound = true;
  QSettings ini(file, QSettings::IniFormat);
  // The keys below are looked up inside this group, so every read has to come before endGroup.
  ini.beginGroup("DuzLib");

  m_displayTileId = ini.value("display_tile_id", m_displayTileId).toBool();
  m_displayRenderTime = ini.value("display_render_time", m_displayRenderTime).toBool();
  m_displayPivotPoint = ini.value("display_pivot_point", m_displayPivotPoint).toBool();
  m_antiAlias = ini.value("anti_alias", m_antiAlias).toBool();
  m_defaultChart = ini.value("default_chart", QStringLiteral("test.duz")).toString();
  m_defaultTheme = ini.value("default_theme", m_defaultTheme).toString();
  m_uniqueStringPerTile = ini.value("unique_string_per_tile", m_uniqueStringPerTile).toBool();
  m_uniqueStringPerFrame = ini.value("unique_string_per_frame", m_uniqueStringPerFrame).toBool();
  m_defaultLineOffset = ini.value("default_line_offset", m_defaultLineOffset).toInt();
  const float thickness = ini.value("boundary_pen_thickness", 0.0).toFloat();
  QString boundaryColor = ini.value("boundary_pen_colour", QString()).toString();
  // The "colour" spelling serves as the fallback here, so "color" wins when both are present.
  boundaryColor = ini.value("boundary_pen_color", boundaryColor).toString();
  m_contourGridSize = ini.value("contour_grid_size", m_contourGridSize).toInt();
  m_contourGridDeadspace = ini.value("contour_grid_deadspace", m_contourGridDeadspace).toDouble();
  m_contourChainsPerFeature = ini.value("contour_chains_per_feature", m_contourChainsPerFeature).toInt();
  m_contourLabelsPerChain = ini.value("contour_labels_per_chain", m_contourLabelsPerChain).toInt();
  m_contourDistanceBetween = ini.value("contour_distance_between_labels", m_contourDistanceBetween).toInt();
  m_contourOverzoomLevels = ini.value("contour_overzoom_levels", m_contourOverzoomLevels).toInt();
  m_renderTimesFilename = ini.value("render_times_filename", m_renderTimesFilename).toString();
  m_encMinLevelAdjustment = ini.value("enc_minlevel_adjustment", m_encMinLevelAdjustment).toInt();
  m_minimumZOrder = ini.value("minimum_z_order_rendering", m_minimumZOrder).toFloat();
  // -100 is the member's initial value and means no minimum; any other number turns the limit on.
  m_useMinimumZOrder = m_minimumZOrder != -100.0f;
  const bool haveDisabled = ini.contains("disabled_layers");
  // QSettings splits an INI value at its commas, so "3, 7" arrives as two texts; they are trimmed
  // before conversion below.
  const QStringList disabled = ini.value("disabled_layers").toStringList();
  m_rasterTransparency = ini.value("use_raster_transparency", m_rasterTransparency).toBool();
  m_renderEnc = ini.value("render_enc", m_renderEnc).toBool();
  m_renderUnprocessedEncCs = ini.value("render_unprocessed_enc_cs", m_renderUnprocessedEncCs).toBool();
  m_renderSCvector = ini.value("render_scvector", m_renderSCvector).toBool();
  m_depthAreaMinimum = ini.value("depth_area_minimum_feet", m_depthAreaMinimum).toInt();
  m_depthAreaMaximum = ini.value("depth_area_maximum_feet", m_depthAreaMaximum).toInt();
  const QString minColor = ini.value("depth_area_minimum_color", QString()).toString();
  const QString maxColor = ini.value("depth_area_maximum_color", QString()).toString();
  const QString outlineColor = ini.value("hazard_text_outline_color", QString()).toString();
  const QString hazardColor = ini.value("hazard_text_color", QString()).toString();

  const quint32 boundary = HexValue(boundaryColor);
  // The boundary is drawn only with both a non-zero colour and a positive thickness; either one
  // alone leaves the three members as they were.
  if (boundary != 0 && thickness > 0.0f) {
    m_boundaryPenThickness = thickness;
    m_drawBoundaryPen = true;
    m_boundaryPenColor = ColorOf(boundary);
  }
  m_defaultDepthAreaMinimumColor = getColor(minColor, m_defaultDepthAreaMinimumColor);
  m_defaultDepthAreaMaximumColor = getColor(maxColor, m_defaultDepthAreaMaximumColor);
  // Unlike the depth colours, the hazard pens fall back to fixed colours, orange-red for the
  // outline and black for the text, and each load replaces them with new pens. A pen handed out
  // earlier stays valid through its shared pointer but keeps its old colour.
  m_hazardOutlinePen = HazardPen(getColor(outlineColor, QColor(255, 64, 0, 255)));
  m_hazardPen = HazardPen(getColor(hazardColor, QColor(0, 0, 0, 255)));
  if (haveDisabled) {
    for (const QString& layer : disabled) m_disabledLayers.push_back(layer.trimmed().toInt());
  }

  m_renderNautical = ini.value("render_nautical", m_renderNautical).toBool();
  m_renderFishing = ini.value("render_fishing", m_renderFishing).toBool();
  m_renderHdBoundary = ini.value("render_hdboundaries", m_renderHdBoundary).toBool();
  m_backgroundColor = getColor(ini.value("background_color", QString()).toString(), m_backgroundColor);
  m_maxContourDepthFeet = ini.value("max_contour_depth", m_maxContourDepthFeet).toInt();
  ini.endGroup();
}

}  // namespace DuzLib

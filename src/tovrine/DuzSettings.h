// The engine settings an installation changes without a rebuild, read from
// the group "DuzLib" of an INI file beside the charts ("duz.ini", or one
// named after the chart): debug displays, default chart and theme, text
// decluttering, contour labels, feature classes, the depth-area colour ramp,
// hazard text pens, the background, disabled layers, the deepest contour.
#pragma once

#include <QColor>
#include <QImage>
#include <QPen>
#include <QSharedPointer>
#include <QString>

#include <vector>

namespace DuzLib {

class DuzSettings {
 public:
  DuzSettings();
  explicit DuzSettings(const QString& path);

  // Chooses the settings file for `path` (a folder: its "duz.ini"; a file:
  // "<base>.ini" beside it, else "duz.ini" beside it; nothing otherwise) and
  // reads it over the current values. A second load appends to the disabled
  // layers.
  void load(const QString& path);

  // The colour rule: the text as an unsigned hexadecimal number, red, green,
  // blue in bits 16-23, 8-15, 0-7 and alpha in bits 24-31 (255 when no alpha
  // byte is written); not a number, or 0, gives `defaultColor`.
  QColor getColor(const QString& colorAsString, QColor defaultColor) const;
  // A new pen: the boundary colour and scaleFactor x thickness when the
  // boundary is drawn, a default pen otherwise. `tileSize` is not used.
  QSharedPointer<QPen> getBoundaryPen(int tileSize, double scaleFactor) const;
  QSharedPointer<QPen> getHazardTextPen() const { return m_hazardPen; }
  QSharedPointer<QPen> getHazardTextOutlinePen() const { return m_hazardOutlinePen; }
  // The display's resolution; the sample image's dots per metre follow it.
  void setDisplayPixelsPerMeter(int ppm);

  bool m_duzIniFound = false;
  bool m_displayTileId = false;
  bool m_displayRenderTime = false;
  bool m_displayPivotPoint = false;
  bool m_antiAlias = false;
  bool m_uniqueStringPerTile = false;
  bool m_uniqueStringPerFrame = false;
  QString m_defaultChart;
  QString m_defaultTheme;
  int m_defaultLineOffset = -1;
  bool m_drawBoundaryPen = false;
  float m_boundaryPenThickness = 0.0f;
  QColor m_boundaryPenColor;
  int m_contourGridSize = 4;
  double m_contourGridDeadspace = 0.3;
  int m_contourChainsPerFeature = 100;
  int m_contourLabelsPerChain = 6;
  int m_contourDistanceBetween = 60;
  int m_contourOverzoomLevels = 3;
  QString m_renderTimesFilename{""};
  int m_encMinLevelAdjustment = 0;
  int m_displayPixelsPerMeter = -1;
  QImage m_sampleImage;
  float m_minimumZOrder = -100.0f;
  bool m_useMinimumZOrder = false;
  std::vector<int> m_disabledLayers;
  bool m_rasterTransparency = false;
  bool m_renderEnc = true;
  bool m_renderUnprocessedEncCs = false;
  bool m_renderSCvector = true;
  int m_depthAreaMinimum = 0;
  int m_depthAreaMaximum = 10000;
  QColor m_defaultDepthAreaMinimumColor{255, 204, 153};
  QColor m_defaultDepthAreaMaximumColor{255, 128, 0};
  QSharedPointer<QPen> m_hazardOutlinePen;
  QSharedPointer<QPen> m_hazardPen;
  bool m_renderNautical = true;
  bool m_renderFishing = true;
  bool m_renderHdBoundary = false;
  QColor m_backgroundColor;
  int m_maxContourDepthFeet = 36000;
};
using DuzSettingsPtr = QSharedPointer<DuzSettings>;

}  // namespace DuzLib

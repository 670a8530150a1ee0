// The drawing objects of one chart file, built from its presentation on first
// use and kept: line pens by definition and exact scale factor, area brushes,
// and the fonts, font metrics, text pens and outline pens of the text styles.
// Beside them the engine settings, a reference image whose resolution the
// font metrics are measured at, and the display options of the current render.
//
// DuzEncRenderAssets is the small bundle one S-52 instruction hands to the
// geometry drawing: its own pen, brushes, pattern images and view boxes, and
// the chart's DuzRenderAssets for everything else.
//
// No lock: every render of a frame runs in the chart task, and the query paths
// build assets of their own. Cached objects are handed out as shared pointers,
// so a holder keeps its object after the cache is emptied.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzSettings.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzViewOptions.h"

#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QSharedPointer>

#include <map>
#include <vector>

namespace DuzLib {


class DuzRenderAssets {
 public:
  // Null presentation, empty caches, no view options, a null reference image
  // and default settings. Every getter that needs the presentation throws
  // "Object is not initialized yet!".
  DuzRenderAssets();
  // Caches sized by the presentation's line, area and text definitions and
  // its named ENC colours. The presentation must not be null.
  DuzRenderAssets(DuzPresentationPtr presentation, DuzSettingsPtr settings, QImage dpiImage);
  ~DuzRenderAssets();
  DuzRenderAssets(const DuzRenderAssets&) = delete;
  DuzRenderAssets& operator=(const DuzRenderAssets&) = delete;

  // Resizes the lists; new slots are empty, slots within the size keep theirs.
  void init(int pens, int brushes, int fonts, int encPens, int encBrushes);
  // Empties all nine lists.
  void clear();
  // Empties every cache and gives each list its former size again.
  void reset();

  // Line-definition pens, one per index and exact float scale factor. A null
  // pen is remembered like any other: the definition is asked once.
  QPenPtr GetPen(Int32 index, qreal scaleFactor);
  QPenPtr GetBackgroundPen(Int32 index, qreal scaleFactor);
  // Area brush, text pens and font of an index. A null answer is not kept:
  // the presentation is asked again next time.
  QBrushPtr GetBrush(Int32 index);
  QPenPtr GetTextPen(Int32 index);
  QPenPtr GetTextOutlinePen(Int32 index);
  QFontPtr GetFont(Int32 index);
  // Measured on the reference image; also fills the font slot. Null when the
  // text style yields no font.
  QFontMetricsPtr GetFontMetrics(Int32 index);
  // ENC colours: a new object on every call, nothing cached.
  QPenPtr GetEncPen(UInt32 index);
  QBrushPtr GetEncBrush(UInt32 index, byte alphaChannel);
  // The depth shading brush of a range under the attached display options;
  // null when none applies or no options are attached.
  QBrushPtr GetDepthBrush(const DuzDepth& shallow, const DuzDepth& deep, bool checkAll);

  DuzPresentationPtr presentation() const { return m_presentation; }
  DuzViewOptionsPtr viewOptions() const { return m_viewOptions; }
  DuzSettingsPtr settings() const { return m_settings; }
  void SetViewOptions(DuzViewOptionsPtr viewOptions) { m_viewOptions = std::move(viewOptions); }
  // The attached options' units; meters (the options' default) when none are attached.
  DuzDepthUnits getDepthUnits() const;
  QImage& getDpiImage() { return m_dpiImage; }

  DuzPresentationPtr m_presentation;
  std::vector<std::map<float, QPenPtr>> m_backgroundPens;
  std::vector<std::map<float, QPenPtr>> m_foregroundPens;
  std::vector<QBrushPtr> m_brushes;
  std::vector<QFontPtr> m_fonts;
  std::vector<QFontMetricsPtr> m_fontMetrics;
  std::vector<QPenPtr> m_textPens;
  std::vector<QPenPtr> m_textOutlinePens;
  std::vector<QPenPtr> m_encPens;       // never filled: see GetEncPen
  std::vector<QBrushPtr> m_encBrushes;  // never filled: see GetEncBrush
  DuzViewOptionsPtr m_viewOptions;
  QImage m_dpiImage;
  DuzSettingsPtr m_settings;

 private:
  void RequirePresentation() const;
  QPenPtr ScaledPen(Int32 index, qreal scaleFactor, bool background);
  // The presentation's own answers, asked for an index without a cache slot.
  QPenPtr LinePen(Int32 index, qreal scaleFactor, bool background) const;
  QBrushPtr AreaBrush(Int32 index) const;
  QPenPtr TextPen(Int32 index, bool outline) const;
  QFontPtr TextFont(Int32 index) const;
};
using DuzRenderAssetsPtr = QSharedPointer<DuzRenderAssets>;

class DuzEncRenderAssets {
 public:
  // Images only (conditional procedures).
  DuzEncRenderAssets(DuzRenderAssetsPtr renderAssets, DuzQImagePtr lineImage, DuzQImagePtr areaImage);
  // Brush only (area colour, area pattern).
  DuzEncRenderAssets(DuzRenderAssetsPtr renderAssets, QBrushPtr brush);
  // Pen only (simple line, conditional procedures).
  DuzEncRenderAssets(DuzRenderAssetsPtr renderAssets, QPenPtr pen);
  // Pen and brush (wrecks, obstructions, quality of data).
  DuzEncRenderAssets(DuzRenderAssetsPtr renderAssets, QPenPtr pen, QBrushPtr brush);
  // Everything (complex lines and the procedures that draw patterns).
  DuzEncRenderAssets(DuzRenderAssetsPtr renderAssets, QPenPtr pen, QBrushPtr brush, DuzQImagePtr lineImage,
                     DuzQImagePtr areaImage);
  ~DuzEncRenderAssets() = default;

  // The instruction's own pen, else the chart's line-definition pen at that
  // scale (null without chart assets).
  QPenPtr GetPen(Int32 lineIndex, qreal scaleFactor);
  QPenPtr GetPen() const { return m_pen; }
  QBrushPtr GetBrush() const { return m_brush; }
  DuzQImagePtr GetLineImage() const { return m_lineImage; }
  DuzQImagePtr GetAreaImage() const { return m_areaImage; }
  QBrushPtr overlayBrush() const { return m_overlayBrush; }
  QRect viewBox() const { return m_viewBox; }
  QRect overlayViewBox() const { return m_overlayViewBox; }

  bool hasPen() const { return !m_pen.isNull(); }
  bool hasBrush() const { return !m_brush.isNull(); }
  bool hasLineImage() const { return !m_lineImage.isNull(); }
  bool hasAreaImage() const { return !m_areaImage.isNull(); }
  bool hasOverlayBrush() const { return !m_overlayBrush.isNull(); }
  bool hasViewBox() const { return m_viewBox.isValid(); }
  bool hasOverlayViewBox() const { return m_overlayViewBox.isValid(); }

  void setViewBox(QRect viewBox) { m_viewBox = viewBox; }
  void setOverlayBrush(QBrushPtr brush) { m_overlayBrush = std::move(brush); }
  void setOverlayViewBox(QRect viewBox) { m_overlayViewBox = viewBox; }

  DuzRenderAssetsPtr GetRenderAssets() const { return m_renderAssets; }
  // The chart's depth shading brush of the range (checkAll false); null
  // without chart assets or display options.
  QBrushPtr GetDepthBrush(const DuzDepth& shallow, const DuzDepth& deep);

  QPenPtr m_pen;
  QBrushPtr m_brush;
  QBrushPtr m_overlayBrush;
  DuzQImagePtr m_lineImage;
  DuzQImagePtr m_areaImage;
  QRect m_viewBox;
  QRect m_overlayViewBox;
  DuzRenderAssetsPtr m_renderAssets;
};
using DuzEncRenderAssetsPtr = QSharedPointer<DuzEncRenderAssets>;

}  // namespace DuzLib

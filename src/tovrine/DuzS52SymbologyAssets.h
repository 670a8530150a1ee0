// The drawing assets of the S-52 symbology that no chart carries: hatch
// brushes for drying areas and for depth areas the water-level offset makes
// shallow, a dotted brush for obstruction and wreck areas, and the default
// depth-contour pen. One process-wide object makes each on first use in the
// day or night colours of the selected theme and keeps it until clear(),
// which the presentation calls on every theme selection and cache clearing.
//
// Beside it the symbology's other process-wide constants: the placeholder
// symbol of a procedure that produced nothing, and (DuzS57Values.h) the named
// S-57 attribute values the procedures compare against.
//
// No lock: every user runs on the render path or in the presentation's theme
// and cache operations, one thread at a time, as the presentation itself.
#pragma once

#include "tovrine/DuzEncObjl.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzS57Values.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QString>

#include <mutex>

namespace DuzLib {

class DuzRenderAssets;
using DuzRenderAssetsPtr = QSharedPointer<DuzRenderAssets>;
class DuzFeature;
using DuzFeaturePtr = QSharedPointer<DuzFeature>;

// A 25 x 25 SVG document of an orange (#f1ac1e) cog wheel, drawn for a point
// feature whose conditional procedure produced no symbol.
extern const QString ENC_SYMBOL_DEFAULT;

class DuzS52SymbologyAssets {
 public:
  // Four empty fields. Objects are meant to be made by instance() only: a
  // getter refuses to run before instance() has made the shared one.
  DuzS52SymbologyAssets();
  ~DuzS52SymbologyAssets();
  DuzS52SymbologyAssets(const DuzS52SymbologyAssets&) = delete;
  DuzS52SymbologyAssets& operator=(const DuzS52SymbologyAssets&) = delete;

  // The process-wide object, made (empty) on the first call; safe from
  // several threads.
  static QSharedPointer<DuzS52SymbologyAssets> instance();

  // The theme's brush or pen, made on the first call that finds it missing
  // and kept until clear(). The night bit of the theme type of the render
  // assets' presentation decides the colours (the text bits only size
  // texts); without a presentation the result is empty and the field stays
  // empty, so a later call tries again. The brushes are rendered at the view
  // options' symbol scale factor. Safe from several threads (the chart task
  // draws while the chart information queries). Throw "Use instance() to
  // access" before instance() ever ran.
  QBrushPtr DryingAreaBrush(DuzRenderAssetsPtr renderAssets);
  QBrushPtr ObstructionBrush(DuzRenderAssetsPtr renderAssets);
  QPenPtr DefaultContourPen(DuzRenderAssetsPtr renderAssets);
  QBrushPtr WaterLevelOffsetAreaBrush(DuzRenderAssetsPtr renderAssets);

  // Empties the four fields; the next getter makes its asset again.
  void clear();

  // True when a symbol or text of the feature keeps a fixed orientation to
  // the chart: bridges, caution areas, lights and overhead pipelines.
  bool forceChartUp(DuzFeaturePtr feature);

  // The object instance() hands out; empty until its first call.
  static QSharedPointer<DuzS52SymbologyAssets> m_instance;

 private:
  std::mutex m_mutex;  // guards the four fields below
  QBrushPtr m_dryingAreaBrush;
  QBrushPtr m_obstructionBrush;
  QPenPtr m_defaultContourPen;
  QBrushPtr m_waterLevelOffsetAreaBrush;
};

}  // namespace DuzLib

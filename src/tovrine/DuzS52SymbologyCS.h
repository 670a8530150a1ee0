// The S-52 conditional symbology instruction, CS(name): a procedure that
// looks at a feature's S-57 attributes and the mariner's display options and
// then chooses the symbols, patterns, pens and texts to draw.
//
// DuzS52SymbologyCS is both the plain instruction the factory makes for a CS
// record (one per instruction index, kept in the store and shared by every
// feature that carries that index) and the base of the procedure classes
// that a feature makes for itself (one fresh object per feature, never in
// the store). It keeps what a procedure decided (an image, a pen, a brush and
// a few flags) and offers the helpers that turn a decision into render items
// of the vector tile.
//
// The procedures live by family:
//   DuzS52SymbologyCS.cpp          the framework: construction, dispatch,
//                                  placeholders, helpers, the factory's branch
//   DuzS52SymbologyCSDepths.cpp    DEPARE02, DEPVAL02, UDWHAZ04, OBSTRN06,
//                                  WRECKS04, SNDFRM03 and the classes
//                                  Depare02, Obstrn06, Wrecks04
//   DuzS52SymbologyCSLights.cpp    LIGHTS05 and its helpers, the class Lights05
//                                  (the light description has a module of its own)
//   DuzS52SymbologyCSAreas.cpp     RESARE04, RESCSP02, SLCONS03, QUALIN01,
//                                  TOPMAR01 and the classes Resarea03, Slcons03,
//                                  Qualin01, Topmar01
//
// No lock: everything runs on the rendering path, one thread at a time.
#pragma once

#include "tovrine/DuzAttribute.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzS52Symbology.h"

#include <QColor>
#include <QString>

namespace DuzLib {

// An ENC asset, named through the presentation's asset lookup dictionary.
using DuzS52EncAssetId = byte;

class DuzS52SymbologyCS : public DuzS52Symbology {
 public:
  // Every field as after construction; no name and no instruction text (the
  // form a feature makes for itself).
  DuzS52SymbologyCS();
  // From an instruction text such as "CS(DEPARE02)" (the factory). The
  // render assets are not kept. Throws "Invalid CS instruction" unless the
  // text holds exactly one parameter; CS() holds one empty parameter.
  DuzS52SymbologyCS(QString instruction, DuzRenderAssetsPtr renderAssets);
  ~DuzS52SymbologyCS() override;

  DuzS52SymbologyType Type() const override;
  // The plain instruction: the geometry with the decided pen and brush, or,
  // when nothing was decided and the settings ask for it, the placeholders.
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  // The plain instruction: runs the named procedure once, then places the
  // symbol image.
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
  // Drops the image and makes the procedure run again; the pen, the brush,
  // the second image and the flags stay.
  void ClearPrerenderedAssets() override;

  // ---- Helpers of the procedures ----

  // The view options' symbol scale factor; 1 without render assets or options.
  static double SymbolScale(const DuzRenderAssetsPtr& renderAssets);
  // Draws the geometry with the procedure's pen and brush (and an area image)
  // at the symbol scale; with neither pen nor brush, in the chart's own style.
  void renderWithOwnStyle(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                          DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context,
                          DuzQImagePtr areaImage) const;
  // The image of an S-52 symbol name, trimmed and offset, through the
  // presentation's icon cache; empty for an empty or unknown name.
  DuzQImagePtr renderSymbolSvg(QString svgName, DuzRenderAssetsPtr renderAssets, double scaleFactor);
  // The same for an asset id; empty while the presentation has no asset
  // lookup dictionary (it never fills one).
  DuzQImagePtr renderSymbolSvg(DuzS52EncAssetId assetId, DuzRenderAssetsPtr renderAssets, double encScaleFactor);
  // The image of an S-52 area pattern at encScaleFactor times the symbol
  // scale factor; empty for an empty name. Throws "renderPatternSvginvalid
  // pattern name:" followed by the name for a name the chart lacks.
  DuzQImagePtr renderPatternSvg(QString svgName, DuzRenderAssetsPtr renderAssets, double encScaleFactor);
  // Places m_image as an image render item at the geometry's render
  // positions (areas: only on tiles whose x + y is odd).
  void addImage(Int32 featureId, DuzFeaturePtr feature, DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                DuzPointFlags orientationFlag);
  // Places m_image as an image render item, with a depth label when depth
  // is valid (the label shows depth plus the water-level offset).
  void addHazard(Int32 featureId, DuzDepth depth, DuzFeaturePtr feature, DuzRenderAssetsPtr renderAssets,
                 DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile, DuzPointFlags orientationFlag);
  // Places a centred text render item at the geometry's render positions.
  void addText(Int32 featureId, QString text, DuzFeaturePtr feature, DuzRenderAssetsPtr renderAssets,
               DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile);

  // ---- Depths and hazards (DuzS52SymbologyCSDepths.cpp) ----

  void processDepval02(Int32 featureId, DuzFeaturePtr feature, DuzDepth& seabedDepth, DuzDepth& leastDepth);
  // "ISODGR01" or empty.
  QString processUdwhaz04(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                          DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile, DuzDepth depthValue);
  void processDepare02(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                       DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile, float encScaleFactor);
  // obstrn06: true for OBSTRN, false for UWTROC.
  void processObstrn06(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                       DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile, bool obstrn06);
  // Throws "This geometry type is not supported for WRECKS04" for a line.
  void processWrecks04(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                       DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile);
  // Does nothing: soundings are drawn by the tile's sounding items.
  void processSndfrm03(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                       DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile);

  // ---- Lights (DuzS52SymbologyCSLights.cpp) ----

  void processLights05(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                       DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile, DuzPointFlags& orientationFlag);
  // The flare symbol's name for a COLOUR attribute (null: "LIGHTS_GENERAL").
  QString getLightSymbol(DuzAttributePtr colour);
  // Attribute 65002 present with a non-zero value.
  bool hasNoSectorLights(DuzFeaturePtr feature);

  // ---- Restricted areas, shoreline, data quality, topmarks (DuzS52SymbologyCSAreas.cpp) ----

  // Sets m_image (centre symbol) and m_lineImage (boundary pattern).
  void processResare04(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                       DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile);
  // The restriction symbol's name; empty without RESTRN. Changes nothing.
  QString processRescsp02(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                          DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile);
  // Set m_pen.
  void processSlcons03(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                       DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile);
  void processQualin01(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                       DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile);
  // Sets m_image unless it is set already.
  void processTopmar01(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                       DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile);

  Int16 m_symbolIndex = -1;  // kept for the record; nothing reads it
  QString m_name;            // the procedure's name, as written
  DuzQImagePtr m_image;      // symbol, pattern or light-sector image
  DuzQImagePtr m_lineImage;  // boundary pattern image (restricted areas)
  QPenPtr m_pen;
  QBrushPtr m_brush;
  bool m_processed = false;
  double m_rotation = 0.0;  // degrees, for conditional orientation
  bool m_lightsector = false;
  bool m_dryingArea = false;
  bool m_renderLightSectorText = false;
  QString m_instruction;
};
using DuzS52SymbologyCSPtr = QSharedPointer<DuzS52SymbologyCS>;

// The procedure classes. A feature makes one for itself and calls its
// PreRender, which runs the procedure directly whatever the name.

// DEPARE02: depth and dredged areas.
class DuzS52SymbologyDepare02 : public DuzS52SymbologyCS {
 public:
  ~DuzS52SymbologyDepare02() override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
};

// OBSTRN06: obstructions and underwater rocks.
class DuzS52SymbologyObstrn06 : public DuzS52SymbologyCS {
 public:
  ~DuzS52SymbologyObstrn06() override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
};

// WRECKS04: wrecks.
class DuzS52SymbologyWrecks04 : public DuzS52SymbologyCS {
 public:
  ~DuzS52SymbologyWrecks04() override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
};

// LIGHTS05: lights, their sectors and descriptions.
class DuzS52SymbologyLights05 : public DuzS52SymbologyCS {
 public:
  ~DuzS52SymbologyLights05() override;
  // Draws nothing: everything is placed at pre-render.
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;

  // One sector: arc and legs in a square image centred on the light.
  static DuzQImagePtr drawLightSector(int sectr1, int sectr2, int radius, int leglineLength, QColor arcColor,
                                      bool fullSector);
  // The light's description, such as "Dir Fl(2)WR 10s15m12M (temp)".
  static QString getLightSectorText(DuzFeaturePtr feature);
};

// RESARE04: restricted areas (with exactly one S-52 record).
class DuzS52SymbologyResarea03 : public DuzS52SymbologyCS {
 public:
  ~DuzS52SymbologyResarea03() override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
};

// SLCONS03: shoreline constructions.
class DuzS52SymbologySlcons03 : public DuzS52SymbologyCS {
 public:
  ~DuzS52SymbologySlcons03() override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
};

// QUALIN01: coastlines and land-area edges.
class DuzS52SymbologyQualin01 : public DuzS52SymbologyCS {
 public:
  ~DuzS52SymbologyQualin01() override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
};

// TOPMAR01: topmarks.
class DuzS52SymbologyTopmar01 : public DuzS52SymbologyCS {
 public:
  ~DuzS52SymbologyTopmar01() override;
  // Draws nothing: the symbol is placed at pre-render.
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
};

// The factory's construction of the CS instruction (command 8); an empty
// pointer for any other command. Constructor errors reach the caller.
DuzS52SymbologyPtr CreateS52ConditionalInstruction(byte command, const QString& instruction,
                                                   DuzRenderAssetsPtr renderAssets);

}  // namespace DuzLib

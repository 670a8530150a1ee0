// The S-52 drawing instructions other than text: AC (fill an area with a
// colour), AP (fill an area with a pattern), LS (a line of a simple style),
// LC (a line of a complex line symbol) and SY (a point symbol, added to the
// tile as a render item). The factory builds them from instruction texts;
// the conditional procedures build AC, AP, LS and LC from names directly.
//
// Each resolves its names to presentation indices when constructed, builds
// its brush, pen or image once (PreRender or GetBrush/GetPen) and keeps it
// until ClearPrerenderedAssets. Constructor errors are DuzException.
#pragma once

#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzEncSvgDefinition.h"
#include "tovrine/DuzS52Symbology.h"

#include <QRect>

namespace DuzLib {

// Area colour: AC(colour) or AC(colour,transparency).
class DuzS52SymbologyAC : public DuzS52SymbologyArea {
 public:
  DuzS52SymbologyAC();
  // From an instruction text (the factory). Throws "Invalid colour index.".
  DuzS52SymbologyAC(QString instruction, DuzRenderAssetsPtr renderAssets);
  // From a colour token (the procedures). Throws "Render assets missing",
  // "Invalid colour index.".
  DuzS52SymbologyAC(DuzRenderAssetsPtr renderAssets, QString colour, Int16 transparency);
  ~DuzS52SymbologyAC() override;

  DuzS52SymbologyType Type() const override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
  void ClearPrerenderedAssets() override;
  QBrushPtr GetBrush(double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                     bool useTransparency) override;
  void SetBrushStyle(QBrushPtr brush) override;

  Int16 m_colourIndex = -1;
  Int16 m_transparency = 0;
  QBrushPtr m_brush;
  QString m_instruction;
};

// Area pattern: AP(pattern).
class DuzS52SymbologyAP : public DuzS52SymbologyArea {
 public:
  DuzS52SymbologyAP();
  // Throws "Invalid AP instruction", "Invalid pattern.".
  DuzS52SymbologyAP(QString instruction, DuzRenderAssetsPtr renderAssets);
  // Throws "Render assets missing", "Invalid pattern.".
  DuzS52SymbologyAP(DuzRenderAssetsPtr renderAssets, QString patternName);
  ~DuzS52SymbologyAP() override;

  DuzS52SymbologyType Type() const override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
  void ClearPrerenderedAssets() override;
  QBrushPtr GetBrush(double encScaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                     bool useTransparency) override;
  void SetBrushStyle(QBrushPtr brush) override;

  Int16 m_svgPatternIndex = -1;
  QBrushPtr m_brush;
  QString m_instruction;
  QRect m_viewBox;
  QString m_name;
};

// Simple line: LS(style,width,colour).
class DuzS52SymbologyLS : public DuzS52Symbology {
 public:
  DuzS52SymbologyLS();
  // Throws "Invalid LS instruction" followed by the text.
  DuzS52SymbologyLS(QString instruction, DuzRenderAssetsPtr renderAssets);
  // Throws "Invalid render assets".
  DuzS52SymbologyLS(DuzRenderAssetsPtr renderAssets, LineStyle style, sbyte width, QString colourName);
  ~DuzS52SymbologyLS() override;

  DuzS52SymbologyType Type() const override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
  void ClearPrerenderedAssets() override;

  QPenPtr GetPen(double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature);
  // Styles any pen the LS way: round cap and join, the line style, the width.
  void SetPenStyle(QPenPtr pen) const;

  LineStyle m_style = LineStyle_None;
  sbyte m_width = -1;
  UInt32 m_colourIndex = 0xFFFFFFFF;
  QPenPtr m_pen;
  QString m_instruction;
};

// Complex line: LC(line).
class DuzS52SymbologyLC : public DuzS52Symbology {
 public:
  DuzS52SymbologyLC();
  // Throws "Invalid LC instruction" followed by the text; an unknown line
  // name constructs and draws nothing.
  DuzS52SymbologyLC(QString instruction, DuzRenderAssetsPtr renderAssets);
  // Throws "Invalid line pattern name" followed by the name.
  DuzS52SymbologyLC(DuzRenderAssetsPtr renderAssets, QString linePattern);
  ~DuzS52SymbologyLC() override;

  DuzS52SymbologyType Type() const override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
  void ClearPrerenderedAssets() override;

  // Round cap and join.
  void SetPenStyle(QPenPtr pen) const;

  UInt16 m_svgLineIndex = 0xFFFF;
  DuzEncSvgDefinitionPtr m_lineDefinitions;
  DuzDictionaryPtr m_svgDictionary;
  DuzQImagePtr m_image;
  QString m_instruction;
};

// Point symbol: SY(symbol) or SY(symbol,ORIENT).
class DuzS52SymbologySY : public DuzS52Symbology {
 public:
  DuzS52SymbologySY();
  // Throws "Invalid symbol/unable to find symbol. " followed by the name.
  DuzS52SymbologySY(QString instruction, DuzRenderAssetsPtr renderAssets);
  ~DuzS52SymbologySY() override;

  DuzS52SymbologyType Type() const override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
  void ClearPrerenderedAssets() override;

  Int16 m_symbolIndex = -1;
  DuzEncSvgDefinitionPtr m_symbolDefinitions;
  QString m_instruction;
  DuzQImagePtr m_image;
  bool m_useOrientation = false;
};

// The factory's construction of the five kinds above (commands 1 to 5): a
// new object from the instruction text, or an empty pointer for any other
// command. Constructor errors reach the caller.
DuzS52SymbologyPtr CreateS52DrawInstruction(byte command, const QString& instruction, DuzRenderAssetsPtr renderAssets);

}  // namespace DuzLib

// The S-52 text instructions: TX (an attribute's value or a literal text)
// and TE (attribute values through a format). Both become text render items
// of the tile in PreRender; their Render draws nothing and they cache no
// drawing assets. The factory builds them from instruction texts; the light
// procedure builds its own.
#pragma once

#include "tovrine/DuzS52Symbology.h"

namespace DuzLib {

// TX(string,hjust,vjust,space,'chars',xoffs,yoffs,colour,display).
class DuzS52SymbologyTX : public DuzS52Symbology {
 public:
  DuzS52SymbologyTX();
  explicit DuzS52SymbologyTX(DuzEncAttributeAcronym acronym);
  // Throws "Invalid TX instruction" followed by the text, "Invalid colour
  // index.".
  DuzS52SymbologyTX(QString instruction, DuzRenderAssetsPtr renderAssets);
  // The same with the attribute given; "Invalid TX instruction" alone.
  DuzS52SymbologyTX(QString instruction, DuzRenderAssetsPtr renderAssets, DuzEncAttributeAcronym acronym);
  ~DuzS52SymbologyTX() override;

  DuzS52SymbologyType Type() const override;
  void Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;
  void ClearPrerenderedAssets() override;

  // The layout fields from the parameters starting at `index` (1 for TX, 2
  // for TE), then the font and pens.
  void init(QStringList parsed, DuzRenderAssetsPtr renderAssets, int index);
  // The label text of a feature; empty for no label.
  QString GetText(const QString& textFormat, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature);
  // Builds the text render item and adds it to the tile.
  void CreateRenderItem(Int32 featureId, const QString& textFormat, DuzRenderAssetsPtr renderAssets,
                        DuzFeaturePtr feature, DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                        double encScaleFactor);
  // A fallback font set-up when no font is set.
  void SetupFont(DuzRenderAssetsPtr renderAssets);
  QString toNatureOfSeabedAbbreviated(byte natsur) const;
  DuzTextJustificationType toDuzTextJustification(byte justification) const;
  DuzTextVerticalJustificationType toDuzTextVerticalJustification(byte justification) const;

  QString m_instruction;
  QString m_text;
  byte m_horizontalJustification = 0;
  byte m_verticalJustification = 0;
  byte m_characterSpacing = 0;
  TextCharacterSpecification m_characterSpecification;
  sbyte m_xoffset = 0;
  sbyte m_yoffset = 0;
  Int16 m_colourIndex = -1;
  sbyte m_textGrouping = -1;
  DuzEncAttributeAcronym m_acronym = DuzEncAttributeAcronym_UNKNOWN;
  QFontPtr m_font;
  QPenPtr m_foregroundPen;
  QPenPtr m_outlinePen;
};

// TE('format','attributes',hjust,vjust,space,'chars',xoffs,yoffs,colour,display).
class DuzS52SymbologyTE : public DuzS52SymbologyTX {
 public:
  DuzS52SymbologyTE();
  // Throws "Invalid TE instruction" followed by the text, "Invalid colour
  // index.".
  DuzS52SymbologyTE(QString instruction, DuzRenderAssetsPtr renderAssets);
  // The same with the attribute given; "Invalid TE instruction" alone.
  DuzS52SymbologyTE(QString instruction, DuzRenderAssetsPtr renderAssets, DuzEncAttributeAcronym acronym);
  ~DuzS52SymbologyTE() override;

  DuzS52SymbologyType Type() const override;
  void PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, double encScaleFactor) override;

  QString m_format;
};

// The factory's construction of the two text kinds (commands 6 TE and 7 TX):
// a new object from the instruction text, or an empty pointer for any other
// command. Constructor errors reach the caller.
DuzS52SymbologyPtr CreateS52TextInstruction(byte command, const QString& instruction, DuzRenderAssetsPtr renderAssets);

}  // namespace DuzLib

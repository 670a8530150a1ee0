// One decoded chart feature: a feature definition together with the
// attribute values of one object. It answers what it is (its definition's
// properties, its S-57 object class and attributes), what depth it has (its
// own depth attributes or the S-57 DRVAL1, DRVAL2 and VALDCO, and a separate
// hazard depth) and whether it shows at a level under given view options.
//
// Features exist only through Create and are shared through DuzFeaturePtr
// (between the feature tables' cache, tiles and threads). A feature takes no
// lock: everything the queries read is fixed at construction.
#pragma once

#include "tovrine/DuzAttribute.h"
#include "tovrine/DuzContext.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzEncAttributeAcronym.h"
#include "tovrine/DuzEncObjl.h"
#include "tovrine/DuzFeatureDefinition.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzS52Symbology.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzViewOptions.h"

#include <QByteArray>
#include <QDataStream>
#include <QSharedPointer>
#include <QString>
#include <QTransform>
#include <QWeakPointer>

#include <vector>

namespace DuzLib {

class DuzFeature;
using DuzFeaturePtr = QSharedPointer<DuzLib::DuzFeature>;
class DuzBaseVectorTile;
using DuzBaseVectorTilePtr = QSharedPointer<DuzLib::DuzBaseVectorTile>;

// Where a feature's depth data comes from (a bit set).
using DuzDepthSource = Int32;
inline constexpr DuzDepthSource DuzDepthSource_None = 0;
inline constexpr DuzDepthSource DuzDepthSource_ENC = 1;
inline constexpr DuzDepthSource DuzDepthSource_HD = 2;

// One S-57 attribute of a feature under its attribute code.
struct DuzS52Attribute {
  UInt16 m_acronym;
  DuzAttributePtr m_attribute;
};

class DuzFeature {
 public:
  // A feature whose attribute values are read from the stream where it
  // stands. Attribute decoding errors propagate and leave no feature.
  static DuzFeaturePtr Create(DuzFeatureDefinitionPtr definition, QDataStream& attributeStream,
                              DuzDictionaryPtr dictionary, DuzDictionaryPtr encDictionary);
  // The same with the value bytes given whole.
  static DuzFeaturePtr Create(DuzFeatureDefinitionPtr definition, QByteArray attributeData, DuzDictionaryPtr dictionary,
                              DuzDictionaryPtr encDictionary);
  ~DuzFeature() = default;
  DuzFeature(const DuzFeature&) = delete;
  DuzFeature& operator=(const DuzFeature&) = delete;

  // ---- The definition's properties ----
  QString name() const { return m_definition->name(); }
  QString featureName() const { return m_definition->featureName(); }
  DuzFeatureTypes featureType() const { return m_definition->featureType(); }
  sbyte minLevel() const { return m_definition->minLevel(); }
  sbyte maxLevel() const { return m_definition->maxLevel(); }
  UInt32 categories() const { return m_definition->categories(); }
  UInt32 findNearestCategories() const { return m_definition->findNearestCategories(); }
  float zOrder() const { return m_definition->zorder(); }
  DuzQueryFlags queryFlags() const { return static_cast<DuzQueryFlags>(m_definition->definition().QueryFlags); }
  Int32 hazardPointDefinitionIndex() const { return m_definition->hazardPointDefinitionIndex(); }
  Int32 hazardLineDefinitionIndex() const { return m_definition->hazardLineDefinitionIndex(); }
  Int32 hazardAreaDefinitionIndex() const { return m_definition->hazardAreaDefinitionIndex(); }
  bool hasFeatureName() const { return m_definition->featureNameIndex() >= 0; }
  bool hasDepth() const { return m_definition->depthAttributeIndex() >= 0; }
  UInt32 nameIndex() const { return m_definition->nameIndex(); }
  UInt32 attributionIndex() const { return m_definition->attributionIndex(); }
  float priority() const { return m_definition->priority(); }
  DuzRenderFlags renderFlags() const { return m_definition->renderFlags(); }
  UInt16 sourceId() const { return m_definition->sourceId(); }
  UInt32 dataCreditIndex() const { return m_definition->dataCreditIndex(); }
  // 0xFFFFFFFF names no text.
  bool hasDataCredit() const { return dataCreditIndex() != 0xFFFFFFFF; }
  // The data-credit text in the given dictionary; empty without one.
  QString dataCreditText(DuzDictionaryPtr dictionary) const;
  DuzFeatureDefinitionFlags featureDefinitionFlags() const { return m_definition->featureDefinitionFlags(); }
  bool isEncGroup1Land() const { return featureDefinitionFlags() == DuzFeatureDefinitionFlags_ENC_Group1_Land; }
  bool isEncGroup1Water() const { return featureDefinitionFlags() == DuzFeatureDefinitionFlags_ENC_Group1_Water; }
  bool isEncGroup1Structure() const {
    return featureDefinitionFlags() == DuzFeatureDefinitionFlags_ENC_Group1_Structures;
  }
  bool hasCategories() const { return categories() != 0; }
  bool hasHazardPoint() const { return hazardPointDefinitionIndex() >= 0; }
  bool hasHazardLine() const { return hazardLineDefinitionIndex() >= 0; }
  // A hazard area definition.
  bool hasAreaLine() const { return hazardAreaDefinitionIndex() >= 0; }
  const DuzFeatureDefinitionPtr& definition() const { return m_definition; }

  // ---- Resolved values ----
  Int32 pointDefinitionIndex() const { return m_pointDefinitionIndex; }
  Int32 lineDefinitionIndex() const { return m_lineDefinitionIndex; }
  Int32 areaDefinitionIndex() const { return m_areaDefinitionIndex; }
  Int32 colorDefinitionIndex() const { return m_colorDefinitionIndex; }
  Int32 textDefinitionIndex() const { return m_textDefinitionIndex; }
  Int32 compilationScale() const { return m_compilationScale; }
  DuzDepthSource depthSource() const { return m_DepthSource; }
  // The TextLabel attribute's text; empty without one.
  QString textLabel() const;
  int attributeCount() const { return static_cast<int>(m_attributes.size()); }
  // Null outside 0..attributeCount() - 1.
  DuzAttributePtr attribute(int index) const;
  const std::vector<DuzAttributePtr>& attributes() const { return m_attributes; }
  const std::vector<DuzS52Attribute>& encAttributes() const { return m_s52AttributesList; }
  // The S-52 instruction references copied from the definition.
  const std::vector<DuzS52SymbologyStruct>& getEncSymbology() const { return m_s52Symbologies; }
  // The procedure object the last PreRender made; null when it made none.
  const DuzS52SymbologyPtr& s52Symbology() const { return m_s52Symbology; }

  // ---- Queries ----
  // An ENC feature: feature types 10 to 13 and 16 to 18.
  bool hasEnc() const;
  // The definition's SourceId for an ENC feature; 0xFFFF otherwise.
  DuzEncObjl EncObjl() const;
  bool hasEncObjl() const;
  bool isEncObjlNavAid() const;
  bool hasEncDepthArea() const;
  bool hasEncDepthContours() const;
  bool isInternalBoundary() const;
  bool isExternalBoundary() const;
  bool hasDepthFilter() const;
  bool hasEncDepthSource() const { return (m_DepthSource & DuzDepthSource_ENC) != 0; }
  bool hasHDDepthSource() const { return (m_DepthSource & DuzDepthSource_HD) != 0; }
  bool isEncGroup1Feature() const;
  // The first S-57 attribute of the code; null when there is none.
  DuzAttributePtr encAttribute(DuzEncAttributeAcronym attribute) const;
  // With S-52 records these answer from DRVAL1, DRVAL2 and VALDCO; without,
  // from the feature's own depth attributes. hasDuzDepth() is true when the
  // own depth is valid, else when VALDCO holds a valid depth.
  bool hasDuzShallowDepth() const;
  bool hasDuzDeepDepth() const;
  bool hasDuzDepth() const;
  DuzDepth duzShallowDepth() const;
  DuzDepth duzDeepDepth() const;
  DuzDepth duzDepth() const;
  bool hasHazardDuzDepth() const;
  bool hasHazardDepth() const;
  // The first attribute of its kind; an invalid depth when there is none.
  DuzDepth hazardDuzDepth() const;
  DuzDepth hazardDepth() const;
  // The depth in metres: the depth attribute (Single or Double, else
  // "depths must be floating point"), else the hazard depth, else "no depth??".
  double depth() const;

  // ---- Visibility ----
  // Whether the feature is drawn at the context's level under its view
  // options, settings and presentation, for the object's geometry.
  bool isVisible(DuzContextPtr context, DuzGeometryPtr geometry) const;

  // ---- Drawing ----
  // Prepares the feature's S-52 presentation for one tile before drawing.
  // High-definition data the view does not show, and a feature whose
  // categories the view hides (unless hazards are forced), are passed over
  // (true). False only for a feature without S-52 records that no earlier
  // step took. ENC depth areas, and some object classes by geometry, get a
  // conditional symbology procedure object of their own (kept until the next
  // PreRender); other features run each S-52 instruction of the instruction
  // store in order. `id` and `encScaleFactor` are for the S-52 objects;
  // `transform` is not used.
  bool PreRender(Int32 id, DuzRenderAssetsPtr renderAssets, DuzGeometryPtr geometry,
                 DuzBaseVectorTilePtr vectorTile, QTransform transform, double encScaleFactor);
  // Draws the feature: contours and boundaries by their geometry in pass 1,
  // shoalcraft land in pass 0; ENC depth areas and the classes with a
  // procedure object through that object (or their geometry without one);
  // other features only with S-52 records and ENC drawing on, through the
  // S-52 instructions of the instruction store. True when the feature took a
  // drawing path: the tile then draws its render items.
  bool Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzGeometryPtr geometry,
              DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const;

 protected:
  DuzFeature(DuzFeatureDefinitionPtr definition, QDataStream& attributeStream, DuzDictionaryPtr dictionary,
             DuzDictionaryPtr encDictionary);
  DuzFeature(DuzFeatureDefinitionPtr definition, QByteArray attributeData, DuzDictionaryPtr dictionary,
             DuzDictionaryPtr encDictionary);
  void SetSelf(QWeakPointer<DuzLib::DuzFeature> ref);
  // The depth-filter test of contours: true without filters for the type,
  // else when the contour, shallow or deep depth (offset added) lies in one.
  bool shouldDrawContour(DuzViewOptionsPtr viewOptions) const;

 private:
  using AttributeIterator = std::vector<DuzAttributePtr>::const_iterator;

  // Steps shared by both constructors once the attributes are decoded.
  void ResolveAttributes();
  // The S-57 entry of a code, or null.
  const DuzS52Attribute* FindEncEntry(UInt16 acronym) const;
  // Own attribute, or S-57 entry with S-52 records (see the queries).
  bool HasLayeredDepth(AttributeIterator own, UInt16 acronym) const;
  DuzDepth LayeredDepth(AttributeIterator own, UInt16 acronym) const;
  DuzDepth FirstDepthOfFlags(DuzAttributeFlag flags) const;
  bool HasAttributeOfFlags(DuzAttributeFlag flags) const;

  const DuzFeatureDefinitionPtr m_definition;
  Int32 m_pointDefinitionIndex;
  Int32 m_lineDefinitionIndex;
  Int32 m_areaDefinitionIndex;
  Int32 m_textLabelAttributeIndex = -1;
  Int32 m_colorDefinitionIndex = -1;
  Int32 m_textDefinitionIndex = -1;
  Int32 m_compilationScale = -1;
  QWeakPointer<DuzLib::DuzFeature> m_self;
  std::vector<DuzAttributePtr> m_attributes;
  std::vector<DuzS52Attribute> m_s52AttributesList;
  std::vector<DuzS52SymbologyStruct> m_s52Symbologies;
  AttributeIterator m_duzDepthAttributeIterator;
  AttributeIterator m_duzShallowDepthAttributeIterator;
  AttributeIterator m_duzDeepDepthAttributeIterator;
  // The conditional symbology procedure object PreRender made last; null
  // until then.
  DuzS52SymbologyPtr m_s52Symbology;
  DuzDepthSource m_DepthSource = DuzDepthSource_None;
};

}  // namespace DuzLib

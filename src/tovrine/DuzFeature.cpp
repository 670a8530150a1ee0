/*
 * Builds a feature from its definition and decoded attribute values, then answers queries from the
 * result. Both Create overloads run a constructor that decodes the values and calls
 * ResolveAttributes, which sorts the attributes by flag into index overrides, depth positions and
 * the S-57 list. The shallow, deep and plain depth queries read what that pass stored, choosing
 * between the feature's own attributes and the S-57 entries. isVisible combines these answers with
 * the context's level, settings and view options in a fixed series of tests with early exits.
 */
#include "tovrine/DuzFeature.h"

#include "tovrine/DuzContourInterval.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzLineGeometry.h"

#include <algorithm>
#include <utility>

namespace DuzLib {

namespace {

constexpr UInt16 kDrval1 = DuzEncAttributeAcronym_DRVAL1;
constexpr UInt16 kDrval2 = DuzEncAttributeAcronym_DRVAL2;
constexpr UInt16 kValdco = DuzEncAttributeAcronym_VALDCO;
// The name index that marks an S-57 attribute carrying the depth source.
constexpr UInt32 kDepthSourceNameIndex = 0xFDEE;

bool IsEncType(DuzFeatureTypes type) {
  return (type >= DuzFeatureTypes_ENC_Point && type <= DuzFeatureTypes_ENC) ||
         (type >= DuzFeatureTypes_ENC_DEPARE && type <= DuzFeatureTypes_ENC_SOUNDG);
}

// Point and sounding kinds, whose depth the ENC depth filters test.
bool IsPointOrSounding(DuzGeometryType type) {
  switch (type) {
    case DuzGeometryType_Point:
    case DuzGeometryType_Point63:
    case DuzGeometryType_VirtualPoint:
    case DuzGeometryType_VirtualPoint63:
    case DuzGeometryType_Sounding:
    case DuzGeometryType_Sounding63:
    case DuzGeometryType_VirtualSounding:
    case DuzGeometryType_VirtualSounding63:
      return true;
    default:
      return false;
  }
}

// Gives false for an empty list, so a caller for whom no filters means no restriction must test
// for emptiness first.
template <typename Ranges>
bool AnyContains(const Ranges& ranges, const DuzDepth& depth) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const DuzDepthRange& r) { return r.contains(depth); });
}

}  // namespace

// ---- Creation ----

DuzFeaturePtr DuzFeature::Create(DuzFeatureDefinitionPtr definition, QDataStream& attributeStream,
                                 DuzDictionaryPtr dictionary, DuzDictionaryPtr encDictionary) {
  // The weak self reference needs a shared pointer that already owns the object, so it is set here
  // and not in the constructor.
  DuzFeaturePtr feature(
      new DuzFeature(std::move(definition), attributeStream, std::move(dictionary), std::move(encDictionary)));
  feature->SetSelf(feature.toWeakRef());
  return feature;
}

DuzFeaturePtr DuzFeature::Create(DuzFeatureDefinitionPtr definition, QByteArray attributeData,
                                 DuzDictionaryPtr dictionary, DuzDictionaryPtr encDictionary) {
  DuzFeaturePtr feature(
      new DuzFeature(std::move(definition), std::move(attributeData), std::move(dictionary), std::move(encDictionary)));
  feature->SetSelf(feature.toWeakRef());
  return feature;
}

// Members are initialised in the order the class declares them, with m_definition first. The
// parameter is empty once moved from, so the later initialisers read m_definition instead. The
// definition must not be null, as it is followed at once.
DuzFeature::DuzFeature(DuzFeatureDefinitionPtr definition, QDataStream& attributeStream, DuzDictionaryPtr dictionary,
                       DuzDictionaryPtr encDictionary)
    : m_definition(std::move(definition)),
      m_pointDefinitionIndex(m_definition->pointDefinitionIndex()),
      m_lineDefinitionIndex(m_definition->lineDefinitionIndex()),
      m_areaDefinitionIndex(m_definition->areaDefinitionIndex()),
      m_attributes(m_definition->decodeAttributes(attributeStream, dictionary, encDictionary)) {
  ResolveAttributes();
}

DuzFeature::DuzFeature(DuzFeatureDefinitionPtr definition, QByteArray attributeData, DuzDictionaryPtr dictionary,
                       DuzDictionaryPtr encDictionary)
    : m_definition(std::move(definition)),
      m_pointDefinitionIndex(m_definition->pointDefinitionIndex()),
      m_lineDefinitionIndex(m_definition->lineDefinitionIndex()),
      m_areaDefinitionIndex(m_definition->areaDefinitionIndex()),
      m_attributes(m_definition->decodeAttributes(attributeData, dictionary, encDictionary)) {
  ResolveAttributes();
}

void DuzFeature::SetSelf(QWeakPointer<DuzLib::DuzFeature> ref) {
  if (m_self == ref) return;
  m_self = std::move(ref);
}

// Runs once, after m_attributes is complete. The depth iterators and the text label index refer
// into that vector, so it must not grow or be reordered afterwards. Where several attributes share
// a flag, the last one wins, except that an index attribute holding -1 changes nothing.
void DuzFeature::ResolveAttributes() {
  // The end iterator stands for "no such attribute" in the depth queries.
  m_duzDepthAttributeIterator = m_attributes.cend();
  m_duzShallowDepthAttributeIterator = m_attributes.cend();
  m_duzDeepDepthAttributeIterator = m_attributes.cend();
  m_s52AttributesList.reserve(m_attributes.size());

  const bool encDepthArea = hasEncDepthArea();
  for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it) {
    const DuzAttributePtr& attribute = *it;
    // The whole flag value is compared, not single bits, so an S-57 attribute whose usage is one
    // of these kinds is left to the default branch, where its S-57 bit is masked off.
    switch (attribute->flags()) {
      case DuzAttributeFlag_TextLabel:
        m_textLabelAttributeIndex = static_cast<Int32>(it - m_attributes.cbegin());
        break;
      case DuzAttributeFlag_Point:
        // -1 means no override. With a definition index of 7, an attribute value of 12 gives 12,
        // while -1 leaves 7.
        if (const int v = attribute->toInt(); v != -1) m_pointDefinitionIndex = v;
        break;
      case DuzAttributeFlag_Line:
        if (const int v = attribute->toInt(); v != -1) m_lineDefinitionIndex = v;
        break;
      case DuzAttributeFlag_Area:
        if (const int v = attribute->toInt(); v != -1) m_areaDefinitionIndex = v;
        break;
      case DuzAttributeFlag_DuzDepth:
        m_duzDepthAttributeIterator = it;
        break;
      case DuzAttributeFlag_DuzShallowDepth:
        m_duzShallowDepthAttributeIterator = it;
        break;
      case DuzAttributeFlag_DuzDeepDepth:
        m_duzDeepDepthAttributeIterator = it;
        break;
      case DuzAttributeFlag_CompilationScale:
        m_compilationScale = attribute->toInt();
        break;
      case DuzAttributeFlag_DepthSources:
        // Replaces the whole bit set and does not add to it: a value of 3 makes the feature both
        // an ENC and an HD source, and a later depth source attribute overwrites it.
        m_DepthSource = attribute->value().toInt();
        break;
      default:
        // Attributes that are neither S-57 nor of a kind handled above have no effect here; they
        // stay reachable through m_attributes.
        if (!attribute->isEnc()) break;
        // An S-57 attribute always carries the S-57 bit: its usage is the rest.
        if (const DuzAttributeFlag usage = attribute->flags() & static_cast<DuzAttributeFlag>(~DuzAttributeFlag_EncAttribute);
            usage == DuzAttributeFlag_Color) {
          m_colorDefinitionIndex = attribute->toInt();
        } else if (usage == DuzAttributeFlag_Text) {
          m_textDefinitionIndex = attribute->toInt();
        }
        // Entries keep the order of the attributes, which is what lets FindEncEntry answer with
        // the first one of a code.
        m_s52AttributesList.push_back({static_cast<UInt16>(attribute->attributeAcronym()), attribute});
        // The last S-57 attribute of a depth area decides its area definition.
        if (encDepthArea) m_areaDefinitionIndex = attribute->toInt();
        if (attribute->NameIndex() == kDepthSourceNameIndex) m_DepthSource = attribute->toInt();
        break;
    }
  }

  // Whether this list is empty also decides where LayeredDepth and HasLayeredDepth look for a
  // depth.
  const int count = m_definition->s52SymbologyCount();
  m_s52Symbologies.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) m_s52Symbologies.push_back(m_definition->S52SymbologyStruct(static_cast<uint>(i)));
}

// ---- Accessors ----

QString DuzFeature::dataCreditText(DuzDictionaryPtr dictionary) const {
  if (!hasDataCredit() || dictionary.isNull()) return QString();
  return dictionary->GetText(dataCreditIndex());
}

QString DuzFeature::textLabel() const {
  if (m_textLabelAttributeIndex < 0) return QString();
  return m_attributes[static_cast<std::size_t>(m_textLabelAttributeIndex)]->toString();
}

DuzAttributePtr DuzFeature::attribute(int index) const {
  if (index < 0 || index >= attributeCount()) return DuzAttributePtr();
  return m_attributes[static_cast<std::size_t>(index)];
}

// ---- Queries ----

bool DuzFeature::hasEnc() const { return IsEncType(featureType()); }

DuzEncObjl DuzFeature::EncObjl() const { return hasEnc() ? sourceId() : DuzEncObjl_None; }

bool DuzFeature::hasEncObjl() const { return hasEnc() && sourceId() != DuzEncObjl_None; }

// Covers the class codes 5 to 9 (beacons), 14 to 19 (buoys) and 39 (daymarks); a bridge, code 11,
// falls between the ranges and is not one.
bool DuzFeature::isEncObjlNavAid() const {
  if (!hasEnc()) return false;
  const UInt16 objl = sourceId();
  return (objl >= DuzEncObjl_BCNCAR && objl <= DuzEncObjl_BCNSPP) ||
         (objl >= DuzEncObjl_BOYCAR && objl <= DuzEncObjl_BOYSPP) || objl == DuzEncObjl_DAYMAR;
}

// The source id counts as an object class only with an ENC feature type, so 42 on another feature
// is no depth area.
bool DuzFeature::hasEncDepthArea() const { return hasEnc() && sourceId() == DuzEncObjl_DEPARE; }

bool DuzFeature::hasEncDepthContours() const { return hasEnc() && sourceId() == DuzEncObjl_DEPCNT; }

// The feature type alone is not enough: the depth source comes from the attributes, so two
// features of one definition can answer differently.
bool DuzFeature::isInternalBoundary() const {
  return hasHDDepthSource() && featureType() == DuzFeatureTypes_InternalBoundary;
}

bool DuzFeature::isExternalBoundary() const {
  return hasHDDepthSource() && featureType() == DuzFeatureTypes_ExternalBoundary;
}

// Tests for equality, so a definition with a further render flag set does not count.
bool DuzFeature::hasDepthFilter() const { return m_definition->definition().RenderFlags == DuzRenderFlags_DepthFilter; }

bool DuzFeature::isEncGroup1Feature() const {
  const byte flags = m_definition->definition().FeatureDefinitionFlags;
  return flags == DuzFeatureDefinitionFlags_ENC_Group1_Land || flags == DuzFeatureDefinitionFlags_ENC_Group1_Water ||
         flags == DuzFeatureDefinitionFlags_ENC_Group1_Structures;
}

// The pointer leads into m_s52AttributesList and is good only as long as this feature lives.
const DuzS52Attribute* DuzFeature::FindEncEntry(UInt16 acronym) const {
  for (const DuzS52Attribute& entry : m_s52AttributesList) {
    if (entry.m_acronym == acronym) return &entry;
  }
  return nullptr;
}

DuzAttributePtr DuzFeature::encAttribute(DuzEncAttributeAcronym attribute) const {
  const DuzS52Attribute* entry = FindEncEntry(attribute);
  return entry ? entry->m_attribute : DuzAttributePtr();
}

// Tells whether an attribute is present, not whether its depth is valid.
bool DuzFeature::HasLayeredDepth(AttributeIterator own, UInt16 acronym) const {
  if (!m_s52Symbologies.empty()) {
    const DuzS52Attribute* entry = FindEncEntry(acronym);
    return entry && !entry->m_attribute.isNull();
  }
  return own != m_attributes.cend();
}

// S-52 records switch the source completely: if the S-57 entry is then missing, the result is an
// invalid depth, even when the feature has an own depth attribute.
DuzDepth DuzFeature::LayeredDepth(AttributeIterator own, UInt16 acronym) const {
  if (!m_s52Symbologies.empty()) {
    const DuzS52Attribute* entry = FindEncEntry(acronym);
    if (!entry || entry->m_attribute.isNull()) return DuzDepth();
    return entry->m_attribute->toDuzDepth();
  }
  if (own == m_attributes.cend()) return DuzDepth();
  return (*own)->toDuzDepth();
}

bool DuzFeature::hasDuzShallowDepth() const { return HasLayeredDepth(m_duzShallowDepthAttributeIterator, kDrval1); }

bool DuzFeature::hasDuzDeepDepth() const { return HasLayeredDepth(m_duzDeepDepthAttributeIterator, kDrval2); }

// Tries both sources whether or not there are S-52 records, unlike duzDepth(). A feature with S-52
// records and a valid own depth but no VALDCO answers true here, yet duzDepth() is invalid, so
// callers that need a usable value test IsValid() too.
bool DuzFeature::hasDuzDepth() const {
  if (m_duzDepthAttributeIterator != m_attributes.cend() && (*m_duzDepthAttributeIterator)->toDuzDepth().IsValid()) {
    return true;
  }
  const DuzS52Attribute* entry = FindEncEntry(kValdco);
  return entry && !entry->m_attribute.isNull() && entry->m_attribute->toDuzDepth().IsValid();
}

DuzDepth DuzFeature::duzShallowDepth() const { return LayeredDepth(m_duzShallowDepthAttributeIterator, kDrval1); }

DuzDepth DuzFeature::duzDeepDepth() const { return LayeredDepth(m_duzDeepDepthAttributeIterator, kDrval2); }

DuzDepth DuzFeature::duzDepth() const { return LayeredDepth(m_duzDepthAttributeIterator, kValdco); }

// Matches the complete flag value; an attribute of the same kind with another bit set is not
// found.
bool DuzFeature::HasAttributeOfFlags(DuzAttributeFlag flags) const {
  return std::any_of(m_attributes.begin(), m_attributes.end(),
                     [flags](const DuzAttributePtr& a) { return a->flags() == flags; });
}

DuzDepth DuzFeature::FirstDepthOfFlags(DuzAttributeFlag flags) const {
  for (const DuzAttributePtr& attribute : m_attributes) {
    if (attribute->flags() == flags) return attribute->toDuzDepth();
  }
  return DuzDepth();
}

bool DuzFeature::hasHazardDuzDepth() const { return HasAttributeOfFlags(DuzAttributeFlag_HazardDuzDepth); }

bool DuzFeature::hasHazardDepth() const { return HasAttributeOfFlags(DuzAttributeFlag_HazardDepth); }

DuzDepth DuzFeature::hazardDuzDepth() const { return FirstDepthOfFlags(DuzAttributeFlag_HazardDuzDepth); }

DuzDepth DuzFeature::hazardDepth() const { return FirstDepthOfFlags(DuzAttributeFlag_HazardDepth); }

double DuzFeature::depth() const {
  const Int32 index = m_definition->depthAttributeIndex();
  if (index >= 0) {
    // The index is the definition's; a feature always carries one attribute
    // per record, but an index past them is refused rather than followed.
    if (index >= attributeCount()) throw DuzException("no depth??");
    const DuzAttributePtr& attribute = m_attributes[static_cast<std::size_t>(index)];
    // The mask leaves the storage type alone, so the attribute's other flag bits do not disturb
    // the choice.
    switch (attribute->flags() & DuzAttributeFlag_ValueType) {
      case DuzAttributeFlag_Single:
        return static_cast<double>(attribute->toFloat());
      case DuzAttributeFlag_Double:
        return attribute->toDouble();
      default:
        throw DuzException("depths must be floating point");
    }
  }
  // Reached only when the definition names no depth attribute. A named one of another type has
  // thrown above and does not fall back to the hazard depth.
  if (hasHazardDepth()) return hazardDepth().Meters();
  throw DuzException("no depth??");
}

// ---- Visibility ----

bool DuzFeature::isVisible(DuzContextPtr context, DuzGeometryPtr geometry) const {
  // The context and its view options must be set, as they are followed unchecked; the settings are
  // needed only for a feature with HD depth.
  const DuzViewOptionsPtr& viewOptions = context->m_viewOptions;
  // The bits match DuzDepthSource_HD (2) and DuzDepthSource_ENC (1).
  const bool hdSelected = (viewOptions->m_depthSources & 2) != 0;
  const bool encSelected = (viewOptions->m_depthSources & 1) != 0;

  // 1. The minimum level (the maximum is not tested here).
  if (minLevel() > context->m_level) return false;

  // 2. High-definition data needs both the engine switch and the view's choice.
  if (hasHDDepthSource() && !(context->m_settings->m_renderFishing && hdSelected)) return false;

  // 3. By feature type.
  const DuzFeatureTypes type = featureType();
  // A type that returns here skips all the later steps. The rest leave through break and go on to
  // the depth filters.
  switch (type) {
    case DuzFeatureTypes_DepthSounding:
    case DuzFeatureTypes_DepthContour:
    case DuzFeatureTypes_ENC_DEPARE:
      return true;
    // Decided by the ENC choice and the contour filters alone, so the contour line switch and the
    // offset test of step 5 do not apply. Step 5 still catches DEPCNT objects that have another
    // ENC feature type.
    case DuzFeatureTypes_ENC_DEPCNT:
      if (!encSelected) return false;
      return shouldDrawContour(viewOptions);
    case DuzFeatureTypes_ExternalBoundary:
    case DuzFeatureTypes_ShoalcraftLand:
      return hdSelected;
    case DuzFeatureTypes_InternalBoundary:
      // Step 2 holds back only features that have an HD source, so one without it must be turned
      // away here.
      if (!hasHDDepthSource()) return false;
      return viewOptions->m_fishingBoundary && hdSelected;
    case DuzFeatureTypes_ShoalcraftContour: {
      // The chart's contour interval sets decide which of its contours the
      // user's interval shows at this level. Until a render has built the
      // checker there is nothing to ask.
      const DuzPresentationPtr& presentation = context->m_presentation;
      // The order matters: each pointer is tested before it is followed, and the checker is asked
      // last. If any condition is missing, the contour is not hidden here but still has to pass
      // step 5.
      if (hdSelected && hasDuzDepth() && presentation && presentation->m_contourIntervals &&
          presentation->m_contourIntervalChecker &&
          !presentation->m_contourIntervalChecker->shouldDrawContour(duzDepth(), context->m_level)) {
        return false;
      }
      break;
    }
    default:
      break;
  }

  // 4. ENC depth filters of point and sounding objects, compared in the
  // depth's own units.
  if (hasDuzDepth() && !geometry.isNull() && IsPointOrSounding(geometry->Type())) {
    const DuzDepth d = duzDepth();
    // hasDuzDepth() may have found its depth in a source that duzDepth() does not read, so the
    // value is tested again before it is compared.
    if (d.IsValid()) {
      // No filters for the object class means no restriction; otherwise one range that contains
      // the depth is enough.
      const auto filters = viewOptions->getEncDepthFilters(EncObjl());
      if (!filters.isEmpty() && !AnyContains(filters, d)) return false;
    }
  }

  // 5. Contours.
  if (type == DuzFeatureTypes_ShoalcraftContour || EncObjl() == DuzEncObjl_DEPCNT) {
    if (!viewOptions->m_contourLinesVisible) return false;
    // The view's offset is added before the test, so a contour is hidden only when the adjusted
    // depth is negative; one that comes to exactly 0 passes.
    if (hasDuzDepth() && (duzDepth() + viewOptions->offset()) < 0) return false;
    if (!shouldDrawContour(viewOptions)) return false;
  }

  // 6. Stations follow their own switch.
  if (type == DuzFeatureTypes_TideStation || type == DuzFeatureTypes_CurrentStation ||
      type == DuzFeatureTypes_TideCurrentStation) {
    // The switch is the whole answer for a station that has come this far, that is, one that
    // passed the level, HD and depth filter tests.
    return viewOptions->m_tideStationsVisible;
  }
  return true;
}

bool DuzFeature::shouldDrawContour(DuzViewOptionsPtr viewOptions) const {
  // The DuzLib:: prefix is needed: inside the class the plain name finds this member first and
  // hides the free function. The view options must not be null, as they are dereferenced.
  return DuzLib::shouldDrawContour(*this, *viewOptions);
}

}  // namespace DuzLib

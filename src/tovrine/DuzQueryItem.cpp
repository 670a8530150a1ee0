/*
 * Turns one object found by a chart query into a record of its own, compares two such records and
 * prints one as text. The constructor holds the chart, takes defaults from the feature and the
 * presentation, then lets the attributes overwrite them or add title and value lines. The name is
 * settled last, because its fallbacks need the description, label and display name in their final
 * state. Comparison and printing work on the finished fields and need no chart.
 */
#include "tovrine/DuzQueryItem.h"

#include "tovrine/DuzAttribute.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/WebMercator.h"

#include <cmath>
#include <optional>

namespace DuzLib {

bool operator==(const DuzQueryItemAttribute& a, const DuzQueryItemAttribute& b) {
  return a.title == b.title && a.description == b.description;
}

DuzQueryItem::DuzQueryItem(FoundObjectPtr foundObject, const DuzQueryFlags& /*queryFlags*/) {
  // The strong reference keeps the chart alive until the constructor ends, since its dictionary,
  // presentation and icon source are read further down. The check comes before any field is
  // filled.
  const DuzFilePtr file = foundObject->m_duzFile.toStrongRef();
  if (file.isNull()) throw DuzException("file lost");
  const DuzFeaturePtr feature = foundObject->VectorObject.m_feature;
  const DuzPresentationPtr presentation = file->GetPresentation();
  const DuzEnumCollectionPtr enums = presentation ? presentation->m_encAttributeEnums : DuzEnumCollectionPtr();
  const DuzDictionaryPtr attributeNames =
      presentation ? presentation->m_encAttributeDescriptionDictionary : DuzDictionaryPtr();

  QString displayName;
  if (feature) {
    featureType = feature->featureType();
    categories = feature->categories();
    findNearestCategories = feature->findNearestCategories();

    // The code 0xFFFF is not looked up. The text found here is a default: an attribute flagged as
    // description replaces it in the loop below.
    if (feature->hasEncObjl() && feature->EncObjl() != 0xFFFF && presentation &&
        presentation->m_encObjectDescriptionDictionary) {
      description = presentation->m_encObjectDescriptionDictionary->GetText(static_cast<UInt32>(feature->EncObjl()));
    }
    if (feature->hasDataCredit()) dataCredit = feature->dataCreditText(file->m_dictionary);

    // A negative index means the feature has no point definition; iconIndex then keeps its preset
    // -1, which ToString prints as "(No Icon)". The display name is kept apart in a local, as it
    // serves only as the last text tried for the name.
    if (feature->pointDefinitionIndex() >= 0 && presentation) {
      const DuzPointDefinitionStruct point = presentation->GetPointDefinition(feature->pointDefinitionIndex());
      if (point.DisplayNameIndex >= 0 && file->m_dictionary) {
        displayName = file->m_dictionary->Lookup(point.DisplayNameIndex);
      }
      iconIndex = point.IconIndex;
      uuid = presentation->GetQueryIconTableUuid(file->m_pfileSource);
    }
  }

  icon = foundObject->m_icon;
  WebMercator::RootToLatLon(foundObject->m_location.x(), foundObject->m_location.y(), latitude, longitude);

  if (feature) {
    attributes.reserve(static_cast<size_t>(feature->attributeCount()));
    // The textual description's line (TXTDSC) is held back and ends the
    // list; a later one replaces an earlier one.
    std::optional<DuzQueryItemAttribute> heldBack;
    for (const DuzAttributePtr& attribute : feature->attributes()) {
      if (attribute.isNull()) continue;
      // Only an ENC attribute is asked for its acronym; others carry 0xFFFF into the comparisons
      // below.
      const DuzEncAttributeAcronym acronym =
          attribute->isEnc() ? attribute->attributeAcronym() : static_cast<DuzEncAttributeAcronym>(0xFFFF);
      // Tested before the switch, so an attribute of any flag can supply the pop-up text and still
      // fill its own field. With several, the last one wins.
      if (attribute->popup()) popUp = attribute->toString(enums);
      switch (attribute->flags()) {
        case DuzAttributeFlag_Point:
          break;
        case DuzAttributeFlag_Depth:
          depth = attribute->toDouble();
          break;
        case DuzAttributeFlag_DuzDepth:
        case DuzAttributeFlag_DuzShallowDepth:
        case DuzAttributeFlag_DuzDeepDepth:
          depth = attribute->toDuzDepth().Meters();
          break;
        case DuzAttributeFlag_Name:
          name = attribute->toString();
          break;
        case DuzAttributeFlag_Description:
          description = attribute->toString();
          break;
        case DuzAttributeFlag_TextLabel:
          label = attribute->toString();
          break;
        case DuzAttributeFlag_ObjectIndex:
          objectIndex = attribute->toInt();
          break;
        default: {
          // Excluded, NaN and empty values leave no line, so the list may end up shorter than the
          // attribute count reserved above.
          if (attribute->excludeFromQueries() || attribute->isNaN()) break;
          const QString value = attribute->toString(enums);
          if (value.isEmpty()) break;
          // OBJNAM fills the name instead of adding a line. It shares the field with the name
          // flag, so whichever comes later in the list stands.
          if (acronym == DuzEncAttributeAcronym_OBJNAM) {
            name = value;
          } else if (acronym == DuzEncAttributeAcronym_TXTDSC) {
            heldBack = DuzQueryItemAttribute{attribute->name(attributeNames), value};
          } else {
            attributes.push_back(DuzQueryItemAttribute{attribute->name(attributeNames), value});
          }
          break;
        }
      }
    }
    if (heldBack) attributes.push_back(*heldBack);
  }

  // The first non-empty text wins: description, label, display name, then the feature definition.
  // With description "Buoy" and label "B4", an unnamed object is called "Buoy". Without a feature
  // the name can stay empty.
  if (name.isEmpty()) {
    if (!description.isEmpty()) {
      name = description;
    } else if (!label.isEmpty()) {
      name = label;
    } else if (!displayName.isEmpty()) {
      name = displayName;
    } else if (feature) {
      const DuzFeatureDefinitionPtr& definition = feature->definition();
      name = definition->featureNameIndex() < 0 ? definition->name() : definition->featureName();
    }
  }
  resultType = name;
}

bool operator==(const DuzQueryItem& a, const DuzQueryItem& b) {
  if (a.resultType != b.resultType) return false;
  if (a.iconIndex != b.iconIndex) return false;
  // NaN never equals itself, so two items without a depth need this test to compare equal. A NaN
  // against 5.0 still differs, through the next line.
  const bool bothNaN = std::isnan(a.depth) && std::isnan(b.depth);
  if (!bothNaN && a.depth != b.depth) return false;
  if (a.name != b.name || a.description != b.description || a.label != b.label) return false;
  if (a.attributes.size() != b.attributes.size()) return false;
  // Lines are compared by position: the same lines in another order make the items unequal.
  for (size_t i = 0; i < a.attributes.size(); ++i) {
    if (!(a.attributes[i] == b.attributes[i])) return false;
  }
  return true;
}

QString DuzQueryItem::ToString() const {
  QString lines;
  for (const DuzQueryItemAttribute& attribute : attributes) {
    // One substitution pass each: a '%' in a text is never read as a marker.
    lines += QStringLiteral(" %1;").arg(QStringLiteral("[%1 : %2]").arg(attribute.title, attribute.description));
  }
  const QString type = resultType + (iconIndex == -1 ? QStringLiteral(" (No Icon); ") : QStringLiteral(" (Icon); "));
  // Coordinates have ten decimals, so 1.5 prints as 1.5000000000; depth has six significant
  // digits, so 12.3456789 prints as 12.3457.
  return QStringLiteral("%1 Lat=%2 Lon=%3; Depth=%4 ObjIdx=%5 Attributes:%6")
      .arg(type, QString::number(latitude, 'f', 10), QString::number(longitude, 'f', 10),
           QString::number(depth, 'g', 6), QString::number(objectIndex), lines);
}

}  // namespace DuzLib

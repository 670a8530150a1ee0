// The result items of a point query: one self-contained record per found
// chart object (position, icon, names and texts, depth, type, categories,
// object index and one title/value line per displayable attribute). Items
// outlive the query, its tiles and its search; the C interface reads them
// for the chart-information window.
#pragma once

#include "tovrine/DuzFeatureDefinition.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzFoundObject.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzTypes.h"

#include <QSharedPointer>
#include <QString>
#include <QUuid>

#include <limits>
#include <vector>

namespace DuzLib {

// One attribute line: its display name and its value as text.
struct DuzQueryItemAttribute {
  QString title;
  QString description;
};
bool operator==(const DuzQueryItemAttribute& a, const DuzQueryItemAttribute& b);

struct DuzQueryItem {
  DuzQueryItem() = default;
  // The item of a found object. Throws DuzException "file lost" when the
  // object's chart has been closed. The flags do not change the item.
  DuzQueryItem(FoundObjectPtr foundObject, const DuzQueryFlags& queryFlags);
  DuzQueryItem(const DuzQueryItem& other) = default;
  DuzQueryItem& operator=(const DuzQueryItem& other) = default;
  ~DuzQueryItem() = default;

  // "<type> (No Icon); Lat=… Lon=…; Depth=… ObjIdx=… Attributes: [title : value]; …"
  QString ToString() const;

  QString resultType;
  Int32 iconIndex = -1;
  QUuid uuid;
  DuzQImagePtr icon;
  QString name;
  QString label;
  QString description;
  QString dataCredit;
  QString popUp;
  double latitude = 0.0;
  double longitude = 0.0;
  double depth = std::numeric_limits<double>::quiet_NaN();
  DuzFeatureTypes featureType = DuzFeatureTypes_Unknown;
  UInt32 categories = 0;
  UInt32 findNearestCategories = 0;
  Int32 objectIndex = -1;
  std::vector<DuzQueryItemAttribute> attributes;
};

// Equal type, icon index, depth (two NaN depths equal), name, description,
// label and attribute lines; position, icon, uuid, data credit, pop-up text,
// feature type, categories and object index are not compared.
bool operator==(const DuzQueryItem& a, const DuzQueryItem& b);

using DuzQueryItems = std::vector<DuzQueryItem>;
using DuzQueryItemsPtr = QSharedPointer<DuzQueryItems>;

}  // namespace DuzLib

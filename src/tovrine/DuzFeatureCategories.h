// Feature categories: the chart's own category bits, read from a feature
// categories block (517) or a find-nearest categories block (518), and their
// translation from the fixed set of 16 category bits the rest of the system
// speaks of. Bit i of a chart mask stands for the i-th name of the block;
// names from the 33rd on are listed but have no bit.
//
// The tables are written once by the chain walk before the object is shared;
// afterwards every operation only reads them, from any thread.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzTypes.h"

#include <QHash>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVector>

namespace DuzLib {

enum DuzTarrowFeatureCategories : UInt32 {
  DuzTarrowFeatureCategories_None = 0,
  DuzTarrowFeatureCategories_Ports = 1,
  DuzTarrowFeatureCategories_POI = 2,
  DuzTarrowFeatureCategories_NaturalFeaturesWater = 4,
  DuzTarrowFeatureCategories_NauticalObjects = 8,
  DuzTarrowFeatureCategories_FishingObjects = 16,
  DuzTarrowFeatureCategories_ShorelineObjects = 32,
  DuzTarrowFeatureCategories_Wrecks = 64,
  DuzTarrowFeatureCategories_OilGasProductionAreas = 128,
  DuzTarrowFeatureCategories_Roads = 256,
  DuzTarrowFeatureCategories_CautionRoutingData = 512,
  DuzTarrowFeatureCategories_Navaids = 1024,
  DuzTarrowFeatureCategories_Anchorage = 2048,
  DuzTarrowFeatureCategories_Obstructions = 4096,
  DuzTarrowFeatureCategories_NatureOfSeabed = 8192,
  DuzTarrowFeatureCategories_NaturalFeaturesLand = 16384,
  DuzTarrowFeatureCategories_Rocks = 32768,
};

// The category text a block names for each fixed bit (bit value 1 << i at i).
inline constexpr int DuzTarrowFeatureCategoryCount = 16;
extern const char* const DuzTarrowFeatureCategoryTexts[DuzTarrowFeatureCategoryCount];

class DuzFeatureCategories : public DuzBlockProcessorInterface {
 public:
  // Empty tables until the chain walk hands over the block of `blockType`.
  DuzFeatureCategories(DuzBlockId blockType, DuzDictionaryPtr dictionary);
  ~DuzFeatureCategories() override = default;

  bool CheckBlockId(DuzBlockId blockId) override { return blockId == m_blockType; }
  // Reads the names of the block and lets the dictionary go; answers true.
  // Throws "Incorrect category block" for a block of another id. A later
  // block of the same id is passed over, and so are the last bytes of a
  // payload that do not make a whole index.
  bool ProcessBlock(DuzBlockPtr block, Int64 offset, DuzFileSourcePtr fileSource) override;

  // The chart mask of a set of fixed bits: the OR of the bits of the names
  // that stand for them; bits above the 16 fixed ones count for nothing.
  UInt32 maskByCategories(DuzTarrowFeatureCategories categories) const;
  Int32 Count() const { return static_cast<Int32>(m_categoryNames.size()); }
  // The index-th name; an empty text outside 0 .. Count() - 1.
  QString at(int index) const;
  // 1 << index for an index of 0 .. 31, else 0.
  UInt32 mask(int index) const;
  // The chart mask of the name, 0 for a name the block does not hold.
  UInt32 mask(const QString& name) const;

 private:
  QVector<QString> m_categoryNames;
  QMap<QString, unsigned int> m_nameToMask;
  QHash<unsigned int, unsigned int> m_categoryToMask;
  DuzDictionaryPtr m_dictionary;
  DuzBlockId m_blockType;
  bool m_read = false;  // the first block of the id has been taken
};
using DuzFeatureCategoriesPtr = QSharedPointer<DuzFeatureCategories>;

}  // namespace DuzLib

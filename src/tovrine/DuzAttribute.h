// A feature's attributes: the flag values of an attribute record, the plain
// and the S-57 attribute with their lazily resolved names and string values,
// the packed list values, the factory that decodes one value from a
// feature's values stream, and the S-57 attribute value lists (block 800)
// that turn enumerated codes into texts.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzEncAttributeAcronym.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzTypes.h"

#include <QDataStream>
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include <type_traits>
#include <vector>

namespace DuzLib {

// ---- Flags: value type in bits 0-3, usage in bits 8-14, bit 15 an S-57 attribute ----

inline constexpr DuzAttributeFlag DuzAttributeFlag_ValueType = 0x000F;
inline constexpr DuzAttributeFlag DuzAttributeFlag_None = 0;
inline constexpr DuzAttributeFlag DuzAttributeFlag_String = 1;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Integer = 2;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Int64 = 3;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Single = 4;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Double = 5;
inline constexpr DuzAttributeFlag DuzAttributeFlag_UsageMask = 0x7F00;
inline constexpr DuzAttributeFlag DuzAttributeFlag_EncAttribute = 0x8000;

inline constexpr DuzAttributeFlag DuzAttributeFlag_Color = 0x0102;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Point = 0x0202;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Line = 0x0302;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Area = 0x0402;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Text = 0x0502;
inline constexpr DuzAttributeFlag DuzAttributeFlag_DuzDepth = 0x0602;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Depth = 0x0604;
inline constexpr DuzAttributeFlag DuzAttributeFlag_DuzHeight = 0x0702;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Height = 0x0704;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Distance = 0x0804;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Speed = 0x0904;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Direction = 0x0A04;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Description = 0x0B01;
inline constexpr DuzAttributeFlag DuzAttributeFlag_TextLabel = 0x0C01;
inline constexpr DuzAttributeFlag DuzAttributeFlag_Name = 0x0D01;
inline constexpr DuzAttributeFlag DuzAttributeFlag_AttachmentName = 0x0E01;
inline constexpr DuzAttributeFlag DuzAttributeFlag_DuzShallowDepth = 0x0F02;
inline constexpr DuzAttributeFlag DuzAttributeFlag_ShallowDepth = 0x0F04;
inline constexpr DuzAttributeFlag DuzAttributeFlag_DuzDeepDepth = 0x1002;
inline constexpr DuzAttributeFlag DuzAttributeFlag_CompilationScale = 0x1102;
inline constexpr DuzAttributeFlag DuzAttributeFlag_EncCellName = 0x1201;
inline constexpr DuzAttributeFlag DuzAttributeFlag_ObjectIndex = 0x1302;
inline constexpr DuzAttributeFlag DuzAttributeFlag_ByteList32 = 0x1502;
inline constexpr DuzAttributeFlag DuzAttributeFlag_ByteList64 = 0x1503;
inline constexpr DuzAttributeFlag DuzAttributeFlag_NibbleList32 = 0x1602;
inline constexpr DuzAttributeFlag DuzAttributeFlag_NibbleList64 = 0x1603;
inline constexpr DuzAttributeFlag DuzAttributeFlag_DepthSources = 0x1702;
inline constexpr DuzAttributeFlag DuzAttributeFlag_HazardDuzDepth = 0x1802;
inline constexpr DuzAttributeFlag DuzAttributeFlag_HazardDepth = 0x1804;

// ---- Packed lists ----

class AttributeList {
 public:
  virtual int at(int i) const = 0;
  // Whether any entry, from entry 0 upward, equals v.
  virtual bool contains(unsigned char v) const = 0;
  virtual ~AttributeList() = default;
};

// Count groups of Bits bits packed in one integer, lowest first. at()
// throws "Index out of range" outside 0..Count - 1.
template <typename Data, int Count, int Bits>
class PackedAttributeList : public AttributeList {
 public:
  explicit PackedAttributeList(Data data) : m_data(data) {}
  int at(int i) const override {
    if (i < 0 || i >= Count) throw DuzException("Index out of range");
    using Raw = std::make_unsigned_t<Data>;
    return static_cast<int>((static_cast<Raw>(m_data) >> (Bits * i)) & ((Raw{1} << Bits) - 1));
  }
  bool contains(unsigned char v) const override {
    for (int i = 0; i < Count; ++i) {
      if (at(i) == v) return true;
    }
    return false;
  }

  Data m_data;
};

// Four bytes, eight 4-bit groups, sixteen 4-bit groups.
class ByteList32 : public PackedAttributeList<Int32, 4, 8> {
 public:
  using PackedAttributeList::PackedAttributeList;
};
class NibbleList32 : public PackedAttributeList<Int32, 8, 4> {
 public:
  using PackedAttributeList::PackedAttributeList;
};
class NibbleList64 : public PackedAttributeList<Int64, 16, 4> {
 public:
  using PackedAttributeList::PackedAttributeList;
};

// ---- S-57 attribute value lists ----

// The value texts of one S-57 attribute: one dictionary index per code,
// 0xFFFFFFFF for a code without text.
class DuzEnum {
 public:
  DuzEnum() = default;
  DuzEnum(UInt32 nameDictionaryIndex, UInt32 descriptionDictionaryIndex, DuzDictionaryPtr dictionary)
      : m_nameDictionaryIndex(nameDictionaryIndex),
        m_descriptionDictionaryIndex(descriptionDictionaryIndex),
        m_dictionary(dictionary) {}

  UInt32 m_nameDictionaryIndex = 0xFFFFFFFF;
  UInt32 m_descriptionDictionaryIndex = 0xFFFFFFFF;
  QVector<unsigned int> m_dictionaryIndices;
  DuzDictionaryPtr m_dictionary;
};

// The value lists of block 800, keyed by S-57 attribute code (an entry's
// position in the block); codes without values have no entry. Built once
// and not changed afterwards.
class DuzEnumCollection {
 public:
  // Throws the record readers' DuzException for a header or entry that the
  // payload does not hold, and "Invalid enumeration" for a value list that
  // lies outside it.
  DuzEnumCollection(QSharedPointer<DuzBlock> block, DuzDictionaryPtr dictionary);

  QMap<int, DuzLib::DuzEnum> m_enumsDict;
  DuzDictionaryPtr m_dictionary;
  DuzEnumCollectionHeaderStruct collectionHeaderStruct;
};
using DuzEnumCollectionPtr = QSharedPointer<DuzEnumCollection>;

// ---- Attributes ----

class DuzAttributeBase {
 public:
  virtual QString name() = 0;
  virtual QString name(DuzDictionaryPtr dictionary) = 0;
  virtual QVariant value() = 0;
  virtual QString toString() = 0;
  virtual QString toString(DuzEnumCollectionPtr enums) = 0;
  virtual DuzAttributeFlag flags() const = 0;
  virtual int toInt() = 0;
  virtual Int64 toInt64() = 0;
  virtual float toFloat() = 0;
  virtual double toDouble() = 0;
  virtual void toBytes(std::vector<unsigned char>& bytes) = 0;
  virtual bool includes(unsigned char v) = 0;
  virtual bool contains(unsigned char v) = 0;
  virtual QSet<int> toIntQSet() = 0;
  virtual DuzDepth toDuzDepth() = 0;
  virtual DuzHeight toDuzHeight() = 0;
  virtual DuzEncAttributeAcronym attributeAcronym() const = 0;
  virtual bool isEnc() const { return (flags() & DuzAttributeFlag_EncAttribute) != 0; }
  virtual ~DuzAttributeBase() = default;
  virtual UInt32 NameIndex() const = 0;

  // One value read from the stream as the flags say (little-endian raw
  // bytes). Throws "Unrecognized attribute value type", reading nothing,
  // for a value type outside 1..5.
  QVariant decodeAttributeValue(QDataStream& stream, DuzDictionaryPtr dictionary);
  // The text split at ",", every part that is a base-10 integer; empty
  // unless the attribute carries the set-list marker.
  QSet<int> toQSet(const QString& text);
  bool isList() const;
  bool isQSet() const { return m_hasQSet; }
  bool isNaN();

  int valueType() const { return flags() & DuzAttributeFlag_ValueType; }
  int usage() const { return flags() & DuzAttributeFlag_UsageMask; }
  bool popup() const { return (m_processingFlags & DuzAttributeProcessingFlag_Popup) != 0; }
  bool excludeFromQueries() const { return (m_processingFlags & DuzAttributeProcessingFlag_ExcludeFromQueries) != 0; }
  bool isString() const { return valueType() == DuzAttributeFlag_String; }
  bool isInteger() const { return valueType() == DuzAttributeFlag_Integer; }
  bool isInt64() const { return valueType() == DuzAttributeFlag_Int64; }
  bool isSingle() const { return valueType() == DuzAttributeFlag_Single; }
  bool isDouble() const { return valueType() == DuzAttributeFlag_Double; }

  // Usage tests: the whole of flags(), the S-57 bit included, against one value.
  bool isColor() const { return flags() == DuzAttributeFlag_Color; }
  bool isPoint() const { return flags() == DuzAttributeFlag_Point; }
  bool isLine() const { return flags() == DuzAttributeFlag_Line; }
  bool isArea() const { return flags() == DuzAttributeFlag_Area; }
  bool isText() const { return flags() == DuzAttributeFlag_Text; }
  bool isDuzDepth() const {
    return flags() == DuzAttributeFlag_DuzDepth || flags() == DuzAttributeFlag_DuzShallowDepth ||
           flags() == DuzAttributeFlag_DuzDeepDepth;
  }
  bool isDepth() const { return flags() == DuzAttributeFlag_Depth; }
  bool isDuzHeight() const { return flags() == DuzAttributeFlag_DuzHeight; }
  bool isHeight() const { return flags() == DuzAttributeFlag_Height; }
  bool isDistance() const { return flags() == DuzAttributeFlag_Distance; }
  bool isSpeed() const { return flags() == DuzAttributeFlag_Speed; }
  bool isDirection() const { return flags() == DuzAttributeFlag_Direction; }
  bool isDescription() const { return flags() == DuzAttributeFlag_Description; }
  bool isTextLabel() const { return flags() == DuzAttributeFlag_TextLabel; }
  bool isName() const { return flags() == DuzAttributeFlag_Name; }
  bool isAttachmentName() const { return flags() == DuzAttributeFlag_AttachmentName; }
  bool isDuzShallowDepth() const { return flags() == DuzAttributeFlag_DuzShallowDepth; }
  bool isShallowDepth() const { return flags() == DuzAttributeFlag_ShallowDepth; }
  bool isDuzDeepDepth() const { return flags() == DuzAttributeFlag_DuzDeepDepth; }
  bool isCompilationScale() const { return flags() == DuzAttributeFlag_CompilationScale; }
  bool isEncCellName() const { return flags() == DuzAttributeFlag_EncCellName; }
  bool isObjectIndex() const { return flags() == DuzAttributeFlag_ObjectIndex; }
  bool isByteList32() const { return flags() == DuzAttributeFlag_ByteList32; }
  bool isByteList64() const { return flags() == DuzAttributeFlag_ByteList64; }
  bool isNibbleList32() const { return flags() == DuzAttributeFlag_NibbleList32; }
  bool isNibbleList64() const { return flags() == DuzAttributeFlag_NibbleList64; }
  bool isDepthSources() const { return flags() == DuzAttributeFlag_DepthSources; }
  bool hasHazardDuzDepth() const { return flags() == DuzAttributeFlag_HazardDuzDepth; }
  bool hasHazardDepth() const { return flags() == DuzAttributeFlag_HazardDepth; }

 protected:
  DuzAttributeBase(DuzAttributeFlag flags, DuzAttributeProcessingFlag processingFlags)
      : m_flags(flags), m_processingFlags(processingFlags) {}
  // The value as built: a String keeps its dictionary index (and the
  // dictionary in `held`) for the first use; any other type is decoded now.
  void readValue(QDataStream& stream, const DuzDictionaryPtr& dictionary, QVariant& value, DuzDictionaryPtr& held,
                 int& dictionaryIndex);

  DuzAttributeFlag m_flags;
  DuzAttributeProcessingFlag m_processingFlags;
  bool m_hasQSet = false;
};
using DuzAttributePtr = QSharedPointer<DuzAttributeBase>;

// A plain attribute. A String value and the name are looked up in the one
// dictionary on first use; the dictionary is let go once both are resolved.
// Not locked: one thread resolves an attribute at a time.
class DuzAttribute : public DuzAttributeBase {
 public:
  DuzAttribute(DuzAttributeStruct definition, QDataStream& stream, DuzDictionaryPtr dictionary);

  QString name() override;
  QString name(DuzDictionaryPtr dictionary) override;
  QVariant value() override;
  QString toString() override;
  QString toString(DuzEnumCollectionPtr enums) override;
  DuzAttributeFlag flags() const override { return m_flags; }
  int toInt() override;
  Int64 toInt64() override;
  float toFloat() override;
  double toDouble() override;
  // Throws DuzNotImplementedException "Not implemented yet!".
  void toBytes(std::vector<unsigned char>& bytes) override;
  virtual bool includes(int v);
  bool includes(unsigned char v) override { return includes(static_cast<int>(v)); }
  bool contains(unsigned char v) override { return includes(v); }
  QSet<int> toIntQSet() override { return {}; }
  DuzDepth toDuzDepth() override;
  DuzHeight toDuzHeight() override;
  // Throws DuzNotImplementedException "Attribute acronym not valid".
  DuzEncAttributeAcronym attributeAcronym() const override;
  UInt32 NameIndex() const override { return m_nameIndex; }

 private:
  QString m_name;
  QVariant m_value;
  UInt32 m_nameIndex;
  [[maybe_unused]] Int32 m_index = -1;  // kept as read; the attribute does not use it
  DuzDictionaryPtr m_dictionary;
  int m_dictionaryIndex = -1;
};

// An S-57 attribute: its name is an S-57 attribute code looked up in the ENC
// dictionary, a String value in the other one; each dictionary is let go
// once what it resolves is resolved. Depths and heights are metres.
class DuzEncAttribute : public DuzAttributeBase {
 public:
  DuzEncAttribute(DuzAttributeStruct definition, QDataStream& stream, DuzDictionaryPtr dictionary,
                  DuzDictionaryPtr encDictionary);

  QString name() override;
  // The name in the given dictionary; the stored name when it is null or throws.
  QString name(DuzDictionaryPtr dictionary) override;
  QVariant value() override;
  QString toString() override;
  // The texts of the value's codes joined by ","; the plain text when none has one.
  QString toString(DuzEnumCollectionPtr enums) override;
  DuzAttributeFlag flags() const override { return m_flags; }
  int toInt() override;
  Int64 toInt64() override;
  float toFloat() override;
  double toDouble() override;
  // Appends the colour codes of COLOUR; nothing for other attributes.
  void toBytes(std::vector<unsigned char>& bytes) override;
  bool includes(unsigned char v) override;
  bool contains(unsigned char v) override { return m_decodedValues.contains(v); }
  QSet<int> toIntQSet() override { return m_decodedValues; }
  DuzDepth toDuzDepth() override;
  DuzHeight toDuzHeight() override;
  DuzEncAttributeAcronym attributeAcronym() const override {
    return static_cast<DuzEncAttributeAcronym>(m_nameIndex & 0xFFFF);
  }
  UInt32 NameIndex() const override { return m_nameIndex; }

 private:
  QString m_name;
  QVariant m_value;
  UInt32 m_nameIndex;
  QSet<int> m_decodedValues;
  [[maybe_unused]] Int32 m_index = -1;  // kept as read; the attribute does not use it
  DuzDictionaryPtr m_dictionary;
  DuzDictionaryPtr m_encDictionary;
  int m_dictionaryIndex = -1;
};

class DuzAttributeFactory {
 public:
  // An S-57 attribute when the record's flags have bit 15, else a plain one;
  // its value is read from the stream.
  static DuzAttributePtr Create(DuzAttributeStruct definition, QDataStream& stream, DuzDictionaryPtr dictionary,
                                DuzDictionaryPtr encDictionary);
};

}  // namespace DuzLib

/*
 * Reads attribute values from a little-endian stream and serves them as QVariants that convert on
 * demand to numbers, texts, depths, heights or colour bytes. The factory picks the S-57 or the
 * plain class by one flag bit. Both constructors run through readValue, which takes the value's
 * bytes at once but keeps a String as a dictionary index. value() later swaps that index for its
 * text, and the number and text getters go through value(). The value lists built at the end let
 * an S-57 attribute turn its codes into texts.
 */
#include "tovrine/DuzAttribute.h"

#include "tovrine/DuzByteOrder.h"
#include "tovrine/DuzException.h"

#include <QBuffer>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <mutex>
#include <limits>

namespace DuzLib {

namespace {

// The text of a dictionary value is looked up on first use. A feature is
// shared by the threads that draw and query the chart: the lookup and the
// copy of the value are made under this lock, so that no thread reads a
// value while another replaces it or drops the dictionary.
std::mutex& LazyValueMutex() {
  // One mutex serves all attributes, not one per object. It is not recursive, so code that holds
  // it must not call value() or a getter built on it.
  static std::mutex lazy;
  return lazy;
}

constexpr UInt32 kColourCode = DuzEncAttributeAcronym_COLOUR;
constexpr UInt32 kNoText = 0xFFFFFFFF;

// n raw bytes from the stream into a zeroed image, read as a little-endian
// integer; `got` is how many arrived.
UInt64 readRaw(QDataStream& stream, int n, int& got) {
  // The image holds 8 bytes, so n must not exceed 8. Bytes that did not arrive stay zero: 34 12
  // out of four wanted reads as 0x1234.
  unsigned char raw[8] = {};
  got = stream.readRawData(reinterpret_cast<char*>(raw), n);
  if (got < 0) got = 0;
  return ByteOrder::LoadLittle(raw, static_cast<std::size_t>(n));
}

// The cast keeps the sign: four bytes FF read as -1.
Int32 readInt32(QDataStream& stream, int& got) { return static_cast<Int32>(readRaw(stream, 4, got)); }

// The list usages, recognised on the flags without the S-57 bit.
bool isListFlags(DuzAttributeFlag flags) {
  // With the S-57 bit cleared, 0x9502 is recognised as ByteList32 (0x1502).
  const DuzAttributeFlag f = flags & static_cast<DuzAttributeFlag>(~DuzAttributeFlag_EncAttribute);
  return f == DuzAttributeFlag_ByteList32 || f == DuzAttributeFlag_ByteList64 || f == DuzAttributeFlag_NibbleList32 ||
         f == DuzAttributeFlag_NibbleList64;
}

// `count` groups of `bits` bits, lowest first, as a list of int variants.
QVariant unpack(UInt64 data, int count, int bits) {
  QVariantList list;
  list.reserve(count);
  // For 8-bit groups the mask is 255, and 0x04030201 unpacks to 1, 2, 3, 4. The list has `count`
  // entries even after a short read, the missing ones being 0.
  const UInt64 mask = (UInt64{1} << bits) - 1;
  for (int i = 0; i < count; ++i) list.append(QVariant(static_cast<int>((data >> (bits * i)) & mask)));
  return list;
}

bool isListValue(const QVariant& v) { return v.typeId() == QMetaType::QVariantList; }

// A string value still waiting for its text (or never given one) is null.
bool isNullValue(const QVariant& v) {
  return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isNull());
}

QString lookup(const DuzDictionaryPtr& dictionary, UInt32 index) {
  return dictionary->Lookup(static_cast<Int32>(index));
}

// Whether the low 8 bits of the value's (or any element's) integer equal v.
bool lowByteIncludes(const QVariant& value, unsigned char v) {
  // Only the low 8 bits count, so 259 (0x103) matches 3. A value that does not convert to an
  // integer counts as 0.
  if (!isListValue(value)) return (value.toInt() & 0xFF) == v;
  const QVariantList list = value.toList();
  for (const QVariant& e : list) {
    if ((e.toInt() & 0xFF) == v) return true;
  }
  return false;
}

bool anyLowByte(const QVariant& value, unsigned char v) { return isListValue(value) && lowByteIncludes(value, v); }

}  // namespace

// ---- The base ---------------------------------------------------------------------------

QVariant DuzAttributeBase::decodeAttributeValue(QDataStream& stream, DuzDictionaryPtr dictionary) {
  int got = 0;
  // Lists must be tested before the value type: ByteList32 is 0x1502, whose low four bits are
  // those of Integer, so the switch would return one number instead of four entries.
  if (isListFlags(m_flags)) {
    const DuzAttributeFlag f = m_flags & static_cast<DuzAttributeFlag>(~DuzAttributeFlag_EncAttribute);
    if (f == DuzAttributeFlag_ByteList32) return unpack(readRaw(stream, 4, got), 4, 8);
    if (f == DuzAttributeFlag_ByteList64) return unpack(readRaw(stream, 8, got), 8, 8);
    if (f == DuzAttributeFlag_NibbleList32) return unpack(readRaw(stream, 4, got), 8, 4);
    return unpack(readRaw(stream, 8, got), 16, 4);
  }
  switch (m_flags & DuzAttributeFlag_ValueType) {
    case DuzAttributeFlag_String: {
      const Int32 index = readInt32(stream, got);
      if (NameIndex() == DuzEncAttributeAcronym_CATREA || NameIndex() == DuzEncAttributeAcronym_RESTRN) {
        m_hasQSet = true;
      }
      // The index bytes are consumed either way. A partly read index could name some other text,
      // hence the null string.
      if (got < 4 || !dictionary) return QVariant(QString());
      return QVariant(dictionary->Lookup(index));
    }
    case DuzAttributeFlag_Integer:
      return QVariant(readInt32(stream, got));
    case DuzAttributeFlag_Int64:
      return QVariant(static_cast<qlonglong>(readRaw(stream, 8, got)));
    case DuzAttributeFlag_Single: {
      const UInt32 bits = static_cast<UInt32>(readRaw(stream, 4, got));
      // Bits from a cut-off read would form an arbitrary number; NaN lets isNaN() report the value
      // as missing.
      if (got < 4) return QVariant(std::numeric_limits<float>::quiet_NaN());
      float f = 0.0f;
      // The bit pattern is copied, not converted as a number: 0x3F800000 becomes 1.0f.
      std::memcpy(&f, &bits, sizeof f);
      return QVariant(f);
    }
    case DuzAttributeFlag_Double: {
      const UInt64 bits = readRaw(stream, 8, got);
      double d = 0.0;
      std::memcpy(&d, &bits, sizeof d);
      return QVariant(d);
    }
    default:
      throw DuzException("Unrecognized attribute value type");
  }
}

QSet<int> DuzAttributeBase::toQSet(const QString& text) {
  QSet<int> set;
  if (!m_hasQSet) return set;
  const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
  for (const QString& part : parts) {
    bool ok = false;
    // Empty and non-numeric parts are dropped and duplicates merge: "1,,x,7,1" gives {1, 7}.
    const int v = part.toInt(&ok, 10);
    if (ok) set.insert(v);
  }
  return set;
}

// True with or without the S-57 bit, unlike isByteList32() and its siblings, which compare the
// whole of the flags.
bool DuzAttributeBase::isList() const { return isListFlags(flags()); }

void DuzAttributeBase::readValue(QDataStream& stream, const DuzDictionaryPtr& dictionary, QVariant& value,
                                 DuzDictionaryPtr& held, int& dictionaryIndex) {
  if ((m_flags & DuzAttributeFlag_ValueType) == DuzAttributeFlag_String) {
    held = dictionary;
    // The null string stands for a text not looked up yet; isNullValue() relies on it to tell
    // whether the dictionary is still needed.
    value = QVariant(QString());
    int got = 0;
    const Int32 index = readInt32(stream, got);
    // An index with its top bit set is negative as well, so value() does not look it up and the
    // value stays a null string.
    dictionaryIndex = got == 4 ? index : -1;  // a cut-off index names no text
    return;
  }
  value = decodeAttributeValue(stream, dictionary);
  // -1 tells value() that there is nothing to resolve.
  dictionaryIndex = -1;
}

bool DuzAttributeBase::isNaN() {
  if (isDouble()) return std::isnan(toDouble());
  if (isSingle()) return std::isnan(toFloat());
  const DuzAttributeFlag f = flags();
  // The whole of the flags is compared here, so an attribute with the S-57 bit does not match; the
  // two tests above look at the value type alone and do cover it.
  if (f == DuzAttributeFlag_DuzDepth || f == DuzAttributeFlag_DuzShallowDepth || f == DuzAttributeFlag_DuzDeepDepth) {
    return toDuzDepth().IsInvalid();
  }
  if (f == DuzAttributeFlag_DuzHeight) return toDuzHeight().IsInvalid();
  return false;
}

// ---- Plain attribute ----------------------------------------------------------------------

DuzAttribute::DuzAttribute(DuzAttributeStruct definition, QDataStream& stream, DuzDictionaryPtr dictionary)
    : DuzAttributeBase(definition.Flags, static_cast<DuzAttributeProcessingFlag>(definition.ProcessingFlags)),
      m_nameIndex(definition.NameIndex) {
  readValue(stream, dictionary, m_value, m_dictionary, m_dictionaryIndex);
}

QString DuzAttribute::name() {
  if (m_name.isNull() && m_dictionary) {
    m_name = lookup(m_dictionary, m_nameIndex);
    // Name and value share this dictionary. While the value is still a null string, value() needs
    // it for the lookup, so it is kept.
    if (!isNullValue(m_value)) m_dictionary.reset();
  }
  return m_name;
}

// The argument is ignored; the name comes from the dictionary given at construction.
QString DuzAttribute::name(DuzDictionaryPtr) { return name(); }

QVariant DuzAttribute::value() {
  const std::lock_guard<std::mutex> lock(LazyValueMutex());
  // The index is set to -1 only after the lookup has returned, so the text is looked up once, and
  // a lookup that throws is tried again on the next call.
  if (m_dictionaryIndex >= 0 && m_dictionary) {
    m_value = QVariant(m_dictionary->Lookup(m_dictionaryIndex));
    m_dictionaryIndex = -1;
    // The counterpart of the test in name(): whichever of the two resolves last lets the
    // dictionary go.
    if (!m_name.isNull()) m_dictionary.reset();
  }
  return m_value;
}

QString DuzAttribute::toString() { return value().toString(); }
QString DuzAttribute::toString(DuzEnumCollectionPtr) { return toString(); }
// QVariant does the conversion: a value it cannot convert, such as a list or a text that is no
// number, gives 0 rather than an error.
int DuzAttribute::toInt() { return value().toInt(); }
Int64 DuzAttribute::toInt64() { return value().toLongLong(); }
float DuzAttribute::toFloat() { return value().toFloat(); }
double DuzAttribute::toDouble() { return value().toDouble(); }

void DuzAttribute::toBytes(std::vector<unsigned char>&) { throw DuzNotImplementedException("Not implemented yet!"); }

bool DuzAttribute::includes(int v) {
  // A single value never matches, even when equal to v. List entries are compared as whole
  // integers, and a list can be read without value() because it is decoded at construction and not
  // replaced later.
  if (!isListValue(m_value)) return false;
  const QVariantList list = m_value.toList();
  for (const QVariant& e : list) {
    if (e.toInt() == v) return true;
  }
  return false;
}

DuzDepth DuzAttribute::toDuzDepth() {
  // The flags decide the unit: the integer usages pass their number to DuzDepth unchanged, the
  // float ones are converted from metres. Flags with the S-57 bit match no case.
  switch (flags()) {
    case DuzAttributeFlag_DuzDepth:
    case DuzAttributeFlag_DuzShallowDepth:
    case DuzAttributeFlag_DuzDeepDepth:
    case DuzAttributeFlag_HazardDuzDepth:
      return DuzDepth(toInt());
    case DuzAttributeFlag_Depth:
    case DuzAttributeFlag_HazardDepth:
      return DuzDepth::FromMeters(toFloat());
    default:
      return DuzDepth::InvalidDepth();
  }
}

DuzHeight DuzAttribute::toDuzHeight() {
  if (flags() == DuzAttributeFlag_DuzHeight) return DuzHeight(toInt());
  return DuzHeight::InvalidHeight();
}

DuzEncAttributeAcronym DuzAttribute::attributeAcronym() const {
  throw DuzNotImplementedException("Attribute acronym not valid");
}

// ---- S-57 attribute ------------------------------------------------------------------------

DuzEncAttribute::DuzEncAttribute(DuzAttributeStruct definition, QDataStream& stream, DuzDictionaryPtr dictionary,
                                 DuzDictionaryPtr encDictionary)
    : DuzAttributeBase(definition.Flags, static_cast<DuzAttributeProcessingFlag>(definition.ProcessingFlags)),
      m_nameIndex(definition.NameIndex),
      m_encDictionary(encDictionary) {
  readValue(stream, dictionary, m_value, m_dictionary, m_dictionaryIndex);
}

QString DuzEncAttribute::name() {
  if (m_name.isNull() && m_encDictionary) {
    m_name = lookup(m_encDictionary, m_nameIndex);
    // The ENC dictionary resolves nothing but the name, so no check of the value is needed here.
    m_encDictionary.reset();
  }
  return m_name;
}

QString DuzEncAttribute::name(DuzDictionaryPtr dictionary) {
  // The fallback is m_name as it stands, which is null until name() has resolved it. A name found
  // here is not stored, so different dictionaries can be asked in turn.
  if (!dictionary) return m_name;
  try {
    return lookup(dictionary, m_nameIndex);
  } catch (const DuzException&) {
    return m_name;
  }
}

QVariant DuzEncAttribute::value() {
  const std::lock_guard<std::mutex> lock(LazyValueMutex());
  if (m_dictionaryIndex >= 0 && m_dictionary) {
    m_value = QVariant(m_dictionary->Lookup(m_dictionaryIndex));
    m_dictionaryIndex = -1;
    // Unlike in the plain attribute, the name does not depend on this dictionary, so it can go at
    // once.
    m_dictionary.reset();
  }
  return m_value;
}

QString DuzEncAttribute::toString() { return value().toString(); }
int DuzEncAttribute::toInt() { return value().toInt(); }
Int64 DuzEncAttribute::toInt64() { return value().toLongLong(); }
float DuzEncAttribute::toFloat() { return value().toFloat(); }
double DuzEncAttribute::toDouble() { return value().toDouble(); }

QString DuzEncAttribute::toString(DuzEnumCollectionPtr enums) {
  if (!enums || !enums->m_enumsDict.contains(static_cast<int>(m_nameIndex))) return value().toString();
  const DuzEnum entry = enums->m_enumsDict.value(static_cast<int>(m_nameIndex));

  QVector<int> codes;
  const QVariant v = value();
  if (isList()) {
    const QVariantList list = v.toList();
    for (const QVariant& e : list) codes.append(e.toInt());
  } else if (!isString()) {
    codes.append(v.toInt());
  } else {
    const QStringList parts = v.toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
    // A part that is no number is looked up as code 0.
    for (const QString& part : parts) codes.append(part.toInt(nullptr, 10));
  }

  QString result;
  bool first = true;
  for (const int code : codes) {
    // Codes outside the list or without text are skipped, and the rest keep their order. With
    // indices {0xFFFFFFFF, 10, 11}, the value "1,5,2" gives the texts at 10 and 11 joined by a
    // comma.
    if (code < 0 || code >= entry.m_dictionaryIndices.size()) continue;
    const UInt32 index = entry.m_dictionaryIndices.at(code);
    if (index == kNoText || !entry.m_dictionary) continue;
    const QString text = lookup(entry.m_dictionary, index);
    if (text.isEmpty()) continue;
    if (!first) result += QLatin1Char(',');
    result += text;
    first = false;
  }
  return result.isEmpty() ? v.toString() : result;
}

void DuzEncAttribute::toBytes(std::vector<unsigned char>& bytes) {
  if (m_nameIndex != kColourCode) return;
  if (isListValue(m_value)) {
    const QVariantList list = m_value.toList();
    bytes.reserve(static_cast<std::size_t>(list.size()));
    for (const QVariant& e : list) bytes.push_back(static_cast<unsigned char>(e.toInt()));
    return;
  }
  // toInt() goes through value(), so a String is looked up before its number is taken.
  bytes.push_back(static_cast<unsigned char>(toInt()));
}

bool DuzEncAttribute::includes(unsigned char v) {
  // For COLOUR a single value can match as well as a list entry.
  if (m_nameIndex == kColourCode) return lowByteIncludes(m_value, v);
  if (!m_decodedValues.isEmpty()) return contains(v);
  // Here only list entries can match; a single 3 does not include 3.
  return anyLowByte(m_value, v);
}

DuzDepth DuzEncAttribute::toDuzDepth() {
  DuzDepth depth;
  // No flags are checked, unlike in the plain attribute: an integer 5 becomes 5 metres just as a
  // float 5.0 does.
  depth.setMeters(toDouble());
  return depth;
}

DuzHeight DuzEncAttribute::toDuzHeight() {
  DuzHeight height;
  height.setMeters(toDouble());
  return height;
}

// ---- Factory -------------------------------------------------------------------------------

DuzAttributePtr DuzAttributeFactory::Create(DuzAttributeStruct definition, QDataStream& stream,
                                            DuzDictionaryPtr dictionary, DuzDictionaryPtr encDictionary) {
  // Creating an attribute moves the stream past its value, so attributes must be created in the
  // order in which their values are stored.
  if ((definition.Flags & DuzAttributeFlag_EncAttribute) != 0) {
    return DuzAttributePtr(new DuzEncAttribute(definition, stream, dictionary, encDictionary));
  }
  return DuzAttributePtr(new DuzAttribute(definition, stream, dictionary));
}

// ---- Value lists of block 800 ----------------------------------------------------------------

DuzEnumCollection::DuzEnumCollection(QSharedPointer<DuzBlock> block, DuzDictionaryPtr dictionary)
    : m_dictionary(dictionary) {
  if (!block) return;  // a chart without value lists: every value reads as its plain text
  const QSharedPointer<QBuffer> buffer = block->Buffer();
  const DuzDevicePtr device(buffer);
  collectionHeaderStruct = DuzEnumCollectionHeaderStruct(device);
  const Int64 size = block->Data().size();
  const Int64 first = collectionHeaderStruct.DuzEnumCollectionHeaderSize;
  const Int64 step = collectionHeaderStruct.DuzEnumHeaderSize;
  // Entries read at size 0 hold no values and are never stored: nothing to read.
  if (step == 0) return;

  for (Int32 i = 0; i < collectionHeaderStruct.Count; ++i) {
    const Int64 at = first + i * step;
    // The entry size comes from the block's own header, and the position is computed in 64 bits. A
    // position equal to the size passes here and is left to the header's reader to reject.
    if (at < 0 || at > size || !buffer->seek(at)) throw DuzException("Invalid enumeration");
    const DuzEnumHeaderStruct header(device, collectionHeaderStruct.DuzEnumHeaderSize);
    // An empty entry still uses up its position i, so the entries after it keep their attribute
    // codes as keys.
    if (header.Count == 0) continue;
    // With 32-bit arithmetic a count of 0x40000000 times 4 would wrap to 0 and pass. In a payload
    // of 100 bytes, offset 80 with 5 values just fits, and 6 values throw.
    if (header.Count < 0 || header.Offset < 0 || Int64{header.Offset} + Int64{header.Count} * 4 > size) {
      throw DuzException("Invalid enumeration");
    }
    DuzEnum entry(header.NameDictionaryIndex, header.DescriptionDictionaryIndex, m_dictionary);
    entry.m_dictionaryIndices.reserve(header.Count);
    const auto* values = reinterpret_cast<const unsigned char*>(block->Data().constData()) + header.Offset;
    for (Int32 k = 0; k < header.Count; ++k) {
      // The position k is the value's code, which toString() uses as the index, so no value may be
      // skipped here.
      entry.m_dictionaryIndices.append(static_cast<unsigned int>(ByteOrder::LoadLittle(values + 4 * k, 4)));
    }
    m_enumsDict.insert(i, entry);
  }
}

}  // namespace DuzLib

// The fixed records of the presentation blocks: the point, line, area and
// text definitions with their block headers, the icon texture map, line
// patterns, vector options, vector symbol tables, the ENC SVG symbol tables,
// the S-52 symbology instruction of ENC feature definitions and the ENC
// mariner settings; with the flag predicates the definitions answer.
#pragma once

#include "tovrine/DuzException.h"
#include "tovrine/DuzReadStruct.h"
#include "tovrine/DuzTypes.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QSharedPointer>

namespace DuzLib {

// The 8-byte headers of the point, line and area definition blocks: the
// on-disk size of each definition that follows. Read at a declared size
// (callers pass 8).
struct DuzPointDefinitionBlockHeaderStruct {
  static constexpr char kLayout[] = "44";
  DuzPointDefinitionBlockHeaderStruct() = default;
  // Throws "Error reading Point Definition Block Header.".
  DuzPointDefinitionBlockHeaderStruct(const DuzDevicePtr& device, Int64 size);
  bool Read(const DuzDevicePtr& device, Int64 size);

  Int32 HeaderSize = 0;
  Int32 DefinitionSize = 0;
};
DUZ_RECORD_SIZE(DuzPointDefinitionBlockHeaderStruct, 8);

struct DuzLineDefinitionBlockHeaderStruct {
  static constexpr char kLayout[] = "44";
  DuzLineDefinitionBlockHeaderStruct() = default;
  // Throws "Error reading Line Defintion Block Header." (spelled so).
  DuzLineDefinitionBlockHeaderStruct(const DuzDevicePtr& device, Int64 size);
  bool Read(const DuzDevicePtr& device, Int64 size);

  Int32 HeaderSize = 0;
  Int32 DefinitionSize = 0;
};
DUZ_RECORD_SIZE(DuzLineDefinitionBlockHeaderStruct, 8);

struct DuzAreaDefinitionBlockHeaderStruct {
  static constexpr char kLayout[] = "44";
  DuzAreaDefinitionBlockHeaderStruct() = default;
  // Throws "Error reading Area Definition Block Header.".
  DuzAreaDefinitionBlockHeaderStruct(const DuzDevicePtr& device, Int64 size);
  bool Read(const DuzDevicePtr& device, Int64 size);

  Int32 HeaderSize = 0;
  Int32 DefinitionSize = 0;
};
DUZ_RECORD_SIZE(DuzAreaDefinitionBlockHeaderStruct, 8);

// The header of a text definitions block. All its constructors throw
// "Error reading Text Definition Block Header.".
struct DuzTextDefinitionBlockHeaderStruct {
  static constexpr char kLayout[] = "444";
  DuzTextDefinitionBlockHeaderStruct() = default;
  DuzTextDefinitionBlockHeaderStruct(const QSharedPointer<QFile>& file, Int64 size);
  // The size peeked from the buffer's first four bytes, taken as a 64-bit size.
  explicit DuzTextDefinitionBlockHeaderStruct(const QSharedPointer<QBuffer>& buffer);
  // The first 12 bytes of a block payload; the array must hold the header
  // size given and the whole header.
  DuzTextDefinitionBlockHeaderStruct(const QByteArray& payload, Int64 headerSize);
  bool Read(const DuzDevicePtr& device, Int64 size);

  Int32 HeaderSize = 0;
  UInt32 ThemeNameIndex = 0xFFFFFFFF;
  Int32 TextDefinitionSize = 0;
};
DUZ_RECORD_SIZE(DuzTextDefinitionBlockHeaderStruct, 12);

enum DuzPointFlags : Int32 {
  DuzPointFlags_ORIENTATION_SCREEN_UP = 0,
  DuzPointFlags_ORIENTATION_NORTH_UP = 1,
  DuzPointFlags_ORIENTATION_DIRECTION_UP = 2,
  DuzPointFlags_ORIENTATION_CONDITIONAL = 4,
  DuzPointFlags_ORIENTATION_MASK = 15,
  DuzPointFlags_LINK_TEXT = 16,
  DuzPointFlags_SNAP_TO = 32,
  DuzPointFlags_USE_SVG_ICON = 64,
};

// How a point feature is drawn. Read at the block's DefinitionSize.
struct DuzPointDefinitionStruct {
  static constexpr char kLayout[] = "44444";
  DuzPointDefinitionStruct() = default;
  // Throws "Error reading Point Definition.".
  DuzPointDefinitionStruct(const DuzDevicePtr& device, Int32 size);
  bool Read(const DuzDevicePtr& device, Int32 size);

  bool HasText() const { return TextIndex >= 0; }
  bool HasIcon() const { return IconIndex >= 0 && (Flags & DuzPointFlags_USE_SVG_ICON) == 0; }
  bool HasSvgIcon() const { return IconIndex < 0 && (Flags & DuzPointFlags_USE_SVG_ICON) != 0; }
  bool HasDisplayName() const { return DisplayNameIndex >= 0; }
  bool HasVectorSymbolNameIndex() const { return VectorSymbolNameIndex >= 0; }
  bool LinkTextAndIcon() const { return (Flags & DuzPointFlags_LINK_TEXT) != 0; }
  bool isOrientationScreenUp() const { return (Flags & DuzPointFlags_ORIENTATION_MASK) == DuzPointFlags_ORIENTATION_SCREEN_UP; }
  bool isOrientationNorthUp() const { return (Flags & DuzPointFlags_ORIENTATION_MASK) == DuzPointFlags_ORIENTATION_NORTH_UP; }
  bool isOrientationDirectionUp() const { return (Flags & DuzPointFlags_ORIENTATION_MASK) == DuzPointFlags_ORIENTATION_DIRECTION_UP; }

  Int32 TextIndex = -1;
  Int32 IconIndex = -1;
  Int32 Flags = 0;  // DuzPointFlags
  Int32 DisplayNameIndex = -1;
  Int32 VectorSymbolNameIndex = -1;
};
DUZ_RECORD_SIZE(DuzPointDefinitionStruct, 20);

enum DuzLineDefintionFlags : UInt16 {
  DuzLineDefinitionFlags_BackgroundPattern = 1,
  DuzLineDefinitionFlags_All = 65535,
};

// How a line feature is drawn. Read at the block's DefinitionSize.
struct DuzLineDefinitionStruct {
  static constexpr char kLayout[] = "44444" "222" "11" "444";
  DuzLineDefinitionStruct() = default;
  // Throws "Error reading Line Definition.".
  DuzLineDefinitionStruct(const DuzDevicePtr& device, Int32 size);
  bool Read(const DuzDevicePtr& device, Int32 size);

  bool HasForeground() const { return Thickness >= 1 && ColorIndex >= 0; }
  bool HasBackground() const { return BackgroundThickness >= 1 && BackgroundColorIndex >= 0; }
  bool HasText() const { return TextIndex >= 0; }
  bool HasLinePattern() const { return LinePatternIndex != 0xFFFF; }
  bool HasDisplayName() const { return DisplayNameIndex >= 0; }
  bool HasNativeLevel() const { return NativeLevel != 0; }
  bool HasVectorPatternIndex() const { return VectorPatternNameIndex != 0xFFFFFFFF; }
  bool HasName() const { return NameIndex != 0xFFFFFFFF; }

  Int32 TextIndex = -1;
  Int32 ColorIndex = -1;
  Int32 Thickness = 0;
  Int32 BackgroundColorIndex = -1;
  Int32 BackgroundThickness = 0;
  UInt16 LinePatternIndex = 0xFFFF;
  UInt16 Flags = 0;  // DuzLineDefintionFlags
  UInt16 BackgroundPatternIndex = 0xFFFF;
  byte NativeLevel = 0;
  byte Reserved = 0;
  Int32 DisplayNameIndex = -1;
  UInt32 VectorPatternNameIndex = 0xFFFFFFFF;
  UInt32 NameIndex = 0xFFFFFFFF;
};
DUZ_RECORD_SIZE(DuzLineDefinitionStruct, 40);

// How an area feature is drawn. Read at the block's DefinitionSize.
struct DuzAreaDefinitionStruct {
  static constexpr char kLayout[] = "444";
  DuzAreaDefinitionStruct() = default;
  // Throws "Error reading Area Definition.".
  DuzAreaDefinitionStruct(const DuzDevicePtr& device, Int32 size);
  bool Read(const DuzDevicePtr& device, Int32 size);

  bool HasText() const { return TextIndex >= 0; }
  bool HasDisplayName() const { return DisplayNameIndex >= 0; }

  Int32 TextIndex = -1;
  Int32 ColorIndex = -1;
  Int32 DisplayNameIndex = -1;
};
DUZ_RECORD_SIZE(DuzAreaDefinitionStruct, 12);

enum DuzTextLayoutType : byte {
  DuzTextLayoutType_Point = 0,
  DuzTextLayoutType_Line = 1,
  DuzTextLayoutType_Splined = 2,
  DuzTextLayoutType_Polygon = 3,
};

enum DuzTextJustificationType : byte {
  DuzTextJustificationType_Left = 0,
  DuzTextJustificationType_Centered = 1,
  DuzTextJustificationType_Right = 2,
};

// Where a text sits vertically on its anchor.
enum DuzTextVerticalJustificationType : byte {
  DuzTextVerticalJustificationType_Bottom = 0,
  DuzTextVerticalJustificationType_Centered = 1,
  DuzTextVerticalJustificationType_Top = 2,
};

enum DuzTextStyle : byte {
  DuzTextStyle_Light = 0,
  DuzTextStyle_Normal = 1,
  DuzTextStyle_DemiBold = 2,
  DuzTextStyle_Bold = 3,
  DuzTextStyle_Black = 4,
  DuzTextStyle_WeightMask = 7,
  DuzTextStyle_Italic = 16,
  DuzTextStyle_Underline = 32,
  DuzTextStyle_Overline = 64,
  DuzTextStyle_Pyrel = 128,
};

// A text style. Only the last four bytes have presets (0); the others are
// cleared too, so a short record leaves nothing undefined.
struct DuzTextDefinitionStruct {
  static constexpr char kLayout[] = "4" "2222" "1111" "1111" "1111" "2" "11";
  DuzTextDefinitionStruct() = default;
  // Throws "Error reading Text Definition.".
  DuzTextDefinitionStruct(const DuzDevicePtr& device, Int32 size);
  bool Read(const DuzDevicePtr& device, Int32 size);

  Int32 OrvantaFont = 0;
  Int16 ColorIndex = 0;
  Int16 BackgroundColorIndex = 0;
  Int16 BackgroundOutlineColorIndex = 0;
  Int16 OutlineColorIndex = 0;
  byte OutlineThickness = 0;
  byte Background = 0;
  byte BackgroundPadding = 0;
  byte BackgroundOutlineThickness = 0;
  byte BackgroundTransparency = 0;
  byte TextType = DuzTextLayoutType_Point;
  byte TextJustification = DuzTextJustificationType_Left;
  byte UpperCase = 0;
  sbyte HorizontalOffset = 0;
  sbyte VerticalOffset = 0;
  sbyte MinLevel = 0;
  sbyte MaxLevel = 0;
  Int16 PyrelFontSize = 0;
  sbyte FontSpacing = 0;
  byte FontStyle = 0;  // DuzTextStyle
};
DUZ_RECORD_SIZE(DuzTextDefinitionStruct, 28);

// The header of the texture map block; IconCount TextureInfoStruct follow.
// All its constructors throw "Error reading Texture Map Header.".
struct TextureMapHeaderStruct {
  static constexpr char kLayout[] = "44";
  TextureMapHeaderStruct() = default;
  TextureMapHeaderStruct(const DuzDevicePtr& device, Int64 size);
  // The first 8 bytes of a block payload; the array must hold the header
  // size given and the whole header.
  TextureMapHeaderStruct(const QByteArray& payload, Int64 headerSize);
  bool Read(const DuzDevicePtr& device, Int64 size);

  UInt32 ThemeNameIndex = 0xFFFFFFFF;
  Int32 IconCount = 0;
};
DUZ_RECORD_SIZE(TextureMapHeaderStruct, 8);

// One icon's cell in the texture atlas.
struct TextureInfoStruct {
  static constexpr char kLayout[] = "444444";
  TextureInfoStruct() = default;
  // Throws "Error reading Texture Info.".
  explicit TextureInfoStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  Int32 OriginX = 0;
  Int32 OriginY = 0;
  Int32 Width = 0;
  Int32 Height = 0;
  float DeltaX = 0.0f;
  float DeltaY = 0.0f;
};
DUZ_RECORD_SIZE(TextureInfoStruct, 24);

enum DuzLinePatternType : byte {
  DuzLinePatternType_Solid = 0,
  DuzLinePatternType_Dash = 1,
};

enum DuzLinePatternFlags : byte {
  DuzLinePatternFlags_None = 0,
};

// The header of one line pattern; the pattern data starts HeaderSize bytes
// after its start.
struct DuzLinePatternDefinitionHeaderStruct {
  static constexpr char kLayout[] = "1111" "4";
  DuzLinePatternDefinitionHeaderStruct() = default;
  // Throws "Error reading Line Pattern Header.".
  DuzLinePatternDefinitionHeaderStruct(const DuzDevicePtr& device, Int64 size);
  bool Read(const DuzDevicePtr& device, Int64 size);

  bool IsDashed() const { return Type == DuzLinePatternType_Dash; }
  bool IsSolid() const { return Type == DuzLinePatternType_Solid; }

  byte HeaderSize = 0;
  byte Type = DuzLinePatternType_Solid;
  byte Flags = DuzLinePatternFlags_None;
  byte reserved = 0;
  Int32 PatternSize = 0;
};
DUZ_RECORD_SIZE(DuzLinePatternDefinitionHeaderStruct, 8);
using DuzLinePatternHeaderDefinitionStruct = DuzLinePatternDefinitionHeaderStruct;

// One dash or gap length of a dashed pattern.
struct DuzLinePatternDefinitionStruct {
  static constexpr char kLayout[] = "4";
  DuzLinePatternDefinitionStruct() = default;
  // Throws "Error reading Line Pattern Definition.".
  explicit DuzLinePatternDefinitionStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  float PatternLength = 0.0f;
};
DUZ_RECORD_SIZE(DuzLinePatternDefinitionStruct, 4);

// The header of the vector options block.
struct VectorOptionsBlockHeaderStruct {
  static constexpr char kLayout[] = "44";
  VectorOptionsBlockHeaderStruct() = default;
  // Throws "Error reading Vector Options Block Header.".
  VectorOptionsBlockHeaderStruct(const DuzDevicePtr& device, Int64 size);
  bool Read(const DuzDevicePtr& device, Int64 size);

  Int32 HeaderSize = 0;
  Int32 VectorOptionsSize = 0;
};
DUZ_RECORD_SIZE(VectorOptionsBlockHeaderStruct, 8);

// The chart-wide vector options, read at VectorOptionsSize.
struct DuzVectorOptionsStruct {
  static constexpr char kLayout[] = "44444";
  DuzVectorOptionsStruct() = default;
  // Throws "Error reading Vector Options.".
  DuzVectorOptionsStruct(const DuzDevicePtr& device, Int32 size);
  bool Read(const DuzDevicePtr& device, Int32 size);

  Int32 BackgroundColorIndex = -1;
  Int32 SoundingRadius = 0;
  UInt32 QueryThemeName = 0xFFFFFFFF;
  Int32 SoundingTextIndex = -1;
  Int32 DefaultTextIndex = -1;
};
DUZ_RECORD_SIZE(DuzVectorOptionsStruct, 20);

enum DuzVectorSymbolType : byte {
  DuzVectorSymbolType_Unknown = 0,
  DuzVectorSymbolType_Point = 1,
  DuzVectorSymbolType_Line = 2,
  DuzVectorSymbolType_Area = 3,
};

// The header of a vector symbol table block, carrying its size in its first
// field (peeked, then the size rule with it as an Int32 size).
struct DuzVectorSymbolTableHeaderStruct {
  static constexpr char kLayout[] = "44" "11" "2";
  DuzVectorSymbolTableHeaderStruct() = default;
  // Throws "Error reading DuzVectorSymbolTableHeaderStruct".
  explicit DuzVectorSymbolTableHeaderStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  Int32 HeaderSize = 0;
  UInt32 ThemeNameIndex = 0;
  byte RecordSize = 0;
  byte VectorSymbolType = DuzVectorSymbolType_Unknown;
  Int16 Reserved = 0;
};
DUZ_RECORD_SIZE(DuzVectorSymbolTableHeaderStruct, 12);

// One symbol of a vector symbol table, read at the table's RecordSize.
struct DuzVectorSymbolRecordStruct {
  static constexpr char kLayout[] = "44";
  DuzVectorSymbolRecordStruct() = default;
  // Throws "Error reading vector symbol record".
  DuzVectorSymbolRecordStruct(const DuzDevicePtr& device, Int32 size);
  bool Read(const DuzDevicePtr& device, Int32 size);

  UInt32 NameIndex = 0xFFFFFFFF;
  UInt32 SvgIndex = 0xFFFFFFFF;
};
DUZ_RECORD_SIZE(DuzVectorSymbolRecordStruct, 8);

using EncColorPaletteId = byte;
using EncSvgSymbolFlags = UInt32;

// The header of an ENC SVG symbol block, carrying its size in its first
// field; a longer header is skipped to its start plus that size.
struct EncSvgSymbolTableStruct {
  static constexpr char kLayout[] = "4112";
  EncSvgSymbolTableStruct() = default;
  // Throw "Error reading ENC SVG symbol table".
  explicit EncSvgSymbolTableStruct(const QSharedPointer<QFile>& file);
  explicit EncSvgSymbolTableStruct(const QSharedPointer<QBuffer>& buffer);
  bool Read(const QSharedPointer<QFile>& file);
  bool Read(const QSharedPointer<QBuffer>& buffer);

  Int32 HeaderSize = 8;
  EncColorPaletteId EncColorPalette = 255;
  byte reserved1 = 0;
  UInt16 reserved2 = 0;

 private:
  bool ReadFrom(const DuzDevicePtr& device);
};
DUZ_RECORD_SIZE(EncSvgSymbolTableStruct, 8);

// One ENC SVG symbol.
struct EncSvgSymbolStruct {
  static constexpr char kLayout[] = "4444" "2222" "2222";
  EncSvgSymbolStruct() = default;
  // Throw "Error reading ENC SVG symbol information".
  explicit EncSvgSymbolStruct(const QSharedPointer<QFile>& file);
  explicit EncSvgSymbolStruct(const QSharedPointer<QBuffer>& buffer);
  bool Read(const QSharedPointer<QFile>& file);
  bool Read(const QSharedPointer<QBuffer>& buffer);

  UInt32 NameIndex = 0xFFFFFFFF;
  UInt32 SvgIndex = 0xFFFFFFFF;
  EncSvgSymbolFlags Flags = 0;
  float ScaleFactor = 1.0f;
  Int16 PivotX = 0;
  Int16 PivotY = 0;
  Int16 BoundingBoxX = 0;
  Int16 BoundingBoxY = 0;
  Int16 BoundingBoxWidth = 0;
  Int16 BoundingBoxHeight = 0;
  Int16 MinimumSpacingDistance = 0;
  Int16 MaximumSpacingDistance = 0;
};
DUZ_RECORD_SIZE(EncSvgSymbolStruct, 32);

enum DuzS52SymbologyCommand : byte {
  DuzS52SymbologyCommand_Uknown = 0,
  DuzS52SymbologyCommand_AC = 1,
  DuzS52SymbologyCommand_AP = 2,
  DuzS52SymbologyCommand_LS = 3,
  DuzS52SymbologyCommand_LC = 4,
  DuzS52SymbologyCommand_SY = 5,
  DuzS52SymbologyCommand_TE = 6,
  DuzS52SymbologyCommand_TX = 7,
  DuzS52SymbologyCommand_CS = 8,
};

// One S-52 symbology instruction of an ENC feature definition.
struct DuzS52SymbologyStruct {
  static constexpr char kLayout[] = "1124";
  DuzS52SymbologyStruct() = default;
  // Throw "Error reading S-52 symbology instruction".
  explicit DuzS52SymbologyStruct(const QSharedPointer<QFile>& file);
  explicit DuzS52SymbologyStruct(const QSharedPointer<QBuffer>& buffer);
  bool Read(const QSharedPointer<QFile>& file);
  bool Read(const QSharedPointer<QBuffer>& buffer);

  byte Command = DuzS52SymbologyCommand_Uknown;
  byte Reserved1 = 0;
  UInt16 Reserved2 = 0;
  UInt32 InstructionIndex = 0;
};
DUZ_RECORD_SIZE(DuzS52SymbologyStruct, 8);

using DuzMarinerSettingsFlags = UInt32;

// The ENC mariner settings, carrying their size in DataSize. The default
// constructor gives the defaults; the reading constructors start from zeros,
// so fields a short record does not reach read 0.
struct EncMarinerSettingsStruct {
  static constexpr char kLayout[] = "22" "4" "4444444";
  EncMarinerSettingsStruct() = default;
  // Throw "Error reading ENC Mariner setting".
  explicit EncMarinerSettingsStruct(const QSharedPointer<QFile>& file);
  explicit EncMarinerSettingsStruct(const QSharedPointer<QBuffer>& buffer);
  // DataSize alone; true when both bytes arrived.
  bool ReadDataSize(const QSharedPointer<QFile>& file);
  bool ReadDataSize(const QSharedPointer<QBuffer>& buffer);
  // DataSize, then the rest up to 36 bytes (a longer record's surplus is left
  // unread). A DataSize below 2 fails.
  bool Read(const QSharedPointer<QFile>& file);
  bool Read(const QSharedPointer<QBuffer>& buffer);

  UInt16 DataSize = 36;
  UInt16 reserved = 0;
  DuzMarinerSettingsFlags Flags = 2;
  float SAFETY_DEPTH = 30.0f;
  float SHALLOW_CONTOUR = 2.0f;
  float SAFETY_CONTOUR = 30.0f;
  float DEEP_CONTOUR = 30.0f;
  float DISTANCE_TAGS = 0.0f;
  float TIME_TAGS = 0.0f;
  float LightsNominalRange = 9.0f;

 private:
  bool ReadDataSizeFrom(const DuzDevicePtr& device);
  bool ReadFrom(const DuzDevicePtr& device);
  void Clear();
};
DUZ_RECORD_SIZE(EncMarinerSettingsStruct, 36);

}  // namespace DuzLib

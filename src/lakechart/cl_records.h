// The object records of a lake-chart card and the drawing of a contour
// depth label.
//
// Point record, 76 bytes, little-endian: object id U32, value S16 (a
// negative value is a shield number), text flag U16, x U16, y U16 (ten-
// thousandths of the cell from its west and south edges), inline name
// char[64]. Name record, 84 bytes: population U32, kind U16 (1 city, 2
// lake), name length U16, x U16, y U16, code char[2], two bytes unused, name
// char[68].
//
// "text.bin" after folder and prefix: index blocks and data runs as in the
// tile files keyed by object id, the texts stored plainly, and a header of
// five S32 as its last 20 bytes (unused, entries a block, index levels,
// first block, record count).
#pragma once

#include <cstdint>

#include "lakechart/chartlib.h"

struct ClRenderContext;

inline constexpr int POINT_RECORD_BYTES = 76;
inline constexpr int NAME_RECORD_BYTES = 84;
inline constexpr int TEXT_RECORD_BYTES = 12;
inline constexpr int TEXT_FILE_HEADER_BYTES = 20;
inline constexpr int POINT_NAME_BYTES = 64;
inline constexpr int PLACE_NAME_BYTES = 68;

// Kinds of a decoded point object.
inline constexpr int KIND_SYMBOL = 3;
inline constexpr int KIND_TEXT = 4;
inline constexpr int KIND_SHIELD = 13;

struct PointObject {
  std::uint32_t objectId;
  std::uint16_t value;     // symbol or shield number
  std::uint16_t textFlag;
  std::uint16_t kind;
  std::uint16_t x;
  std::uint16_t y;
  char name[POINT_NAME_BYTES + 1];  // always terminated
};

struct NameObject {
  std::uint32_t population;
  std::uint16_t kind;
  std::uint16_t nameLength;  // as stored; the name's own length may be less
  std::uint16_t x;
  std::uint16_t y;
  char code[3];
  char name[PLACE_NAME_BYTES + 1];  // up to the first NUL, always terminated
};

void DecodePointRec(PointObject* out, const unsigned char* in);
void DecodeNameRec(NameObject* out, const unsigned char* in);
// Copies a 12-byte text record: the 16-bit fields at 0, 4, 6, 8 and 10, and
// the low byte of the one at 2 into byte 2; byte 3 of `out` is kept.
void DecodeTextRec(unsigned char* out, const unsigned char* in);

// Switched on by the text enumeration, the depth query and the contour-track
// commands, off at the start of every label pass: texts of objects are read
// from "text.bin" only while it is on.
extern int WantExtendedText;

// The object's text in a new heap block (cl_free), terminated, and its
// length; 0 and no block when it has none. A null object closes "text.bin"
// (`text` is not touched then and may be null).
int GetObjectText(const PointObject* obj, char** text);

// Declutter of depth labels: up to 2,048 placed labels in UTM metres.
inline constexpr int MAX_TEXT_IN_IMAGE = 2048;
struct TextInImageEntry {
  std::int32_t x;
  std::int32_t y;
  std::int32_t value;
};
extern TextInImageEntry* TextInImageBuffer;  // heap block; null: nothing recorded
extern int nTextInImage;
extern int DoFilter;
extern int FlipText;

// 1 when a label of `value` at (x, y) is to be dropped; 0 when it stays (and
// is recorded while there is room).
int FilterNearbyText(std::int32_t value, std::int32_t x, std::int32_t y);

// The text of depth `d` (offset applied) in the display unit; `out` holds 16.
void FormatDepthText(int d, char* out, int size);
// The halo colour of a label of depth `d`, red in the low byte.
int DepthLabelColor(int d);
// Draws the depth label of `count` digits at (x, y) UTM metres, `angle` in
// tenths of a degree; `exempt` skips the declutter.
void DisplayTextChar(ClRenderContext* ctx, const char* chars, std::int32_t count, std::int32_t x, std::int32_t y,
                     std::int32_t angle, std::int32_t fontSize, std::int32_t exempt);

/*
 * Decodes point, name and text records, fetches the text of an object and draws contour depth
 * labels. A label runs through DisplayTextChar: digits become a number, the offset is added, close
 * neighbours are weeded out, then halo colour and text are made and handed to QVDisplayTextChar.
 * The label table and its count outlive a call, so the order of calls decides which of two close
 * labels stays. GetObjectText prefers the inline name and otherwise looks the object id up in
 * "text.bin", whose handle and header are kept in this namespace.
 */
#include "lakechart/cl_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_grid.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_tiles.h"

int WantExtendedText = 0;
TextInImageEntry* TextInImageBuffer = nullptr;
int nTextInImage = 0;
// At 0 FilterNearbyText keeps each label and records none.
int DoFilter = 1;
// At 0 the label angle is passed on as it came; TextDegrees still turns the text upright when it
// is drawn.
int FlipText = 1;

namespace {

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Up to `n` bytes of `src` and no further than its first NUL, terminated.
void copy_text(char* dst, const unsigned char* src, int n) {
  // `dst` needs room for n + 1 bytes, as the NUL may land at index n.
  int i = 0;
  for (; i < n && src[i] != 0; ++i) dst[i] = static_cast<char>(src[i]);
  dst[i] = '\0';
}

FILE* TextFid = nullptr;            // "text.bin" while open
GRIDFILEHEADER TextHeader{};        // its index, as the tile reader takes it

void close_text_file() {
  if (TextFid != nullptr) db_fclose(TextFid);
  TextFid = nullptr;
}

// Tells whether reads go through the db_ buffer or plain stdio. read_bytes and seek_to both ask
// it, so that a seek and the read after it use the same file position.
CL_BOOL buffered() { return CurrentOpenFile >= 0 ? TRUE : FALSE; }

bool read_bytes(FILE* f, void* buf, int len) {
  if (buffered() != FALSE) return db_fread(buf, 4, len, f) == len;
  return std::fread(buf, 1, static_cast<std::size_t>(len), f) == static_cast<std::size_t>(len);
}

int seek_to(FILE* f, long offset, int whence) {
  return buffered() != FALSE ? db_fseek(f, offset, whence) : std::fseek(f, offset, whence);
}

// Opens "text.bin" and reads its header; FALSE (file closed) when either
// fails or the header is one the index walk cannot follow.
bool open_text_file() {
  if (TextFid != nullptr) return true;
  char path[256];
  const int n = std::snprintf(path, sizeof path, "%s%stext.bin", SCFPath, MapPrefix);
  // snprintf returns the length it needed, so a value of 256 or more means a path cut short.
  if (n <= 0 || n >= static_cast<int>(sizeof path)) return false;
  TextFid = db_fopen2(path, "rb");
  if (TextFid == nullptr) return false;
  unsigned char bytes[TEXT_FILE_HEADER_BYTES];
  if (seek_to(TextFid, -TEXT_FILE_HEADER_BYTES, SEEK_END) != 0 || !read_bytes(TextFid, bytes, TEXT_FILE_HEADER_BYTES)) {
    close_text_file();
    return false;
  }
  // The header stores no tile size, and its first four bytes are skipped.
  TextHeader.TileWidth = 1;
  TextHeader.TileHeight = 1;
  TextHeader.NumPerIndexRec = static_cast<std::int32_t>(cl_le32(bytes + 4));
  TextHeader.NumIndexLevs = static_cast<std::int32_t>(cl_le32(bytes + 8));
  TextHeader.FirstIndexLoc = static_cast<std::int32_t>(cl_le32(bytes + 12));
  TextHeader.NumRecs = static_cast<std::int32_t>(cl_le32(bytes + 16));
  // These numbers steer the index walk in SearchTileIndex, so they are bounded before its first
  // use.
  if (TextHeader.NumPerIndexRec < 0 || TextHeader.NumPerIndexRec > MAX_INDEX_PER_BLOCK || TextHeader.NumIndexLevs < 0 ||
      TextHeader.NumIndexLevs > MAX_INDEX_LEVELS || TextHeader.FirstIndexLoc < 0) {
    SCFErrorTrace("text.bin: unreadable header\n");
    close_text_file();
    return false;
  }
  return true;
}

}  // namespace

void DecodePointRec(PointObject* out, const unsigned char* in) {
  out->objectId = cl_le32(in);
  // The sign picks the kind: stored 60535 reads as -5001 and becomes shield 5001.
  const auto value = static_cast<std::int16_t>(le16(in + 4));
  out->textFlag = le16(in + 6);
  out->x = le16(in + 8);
  out->y = le16(in + 10);
  copy_text(out->name, in + 12, POINT_NAME_BYTES);
  // Later tests override earlier ones: symbol by default, text with an inline name or a flag of
  // exactly 1, shield for a negative value even when it has a name.
  out->kind = KIND_SYMBOL;
  if (out->name[0] != '\0' || out->textFlag == 1) out->kind = KIND_TEXT;
  if (value < 0) {
    out->kind = KIND_SHIELD;
    out->value = static_cast<std::uint16_t>(-static_cast<int>(value));
  } else {
    out->value = static_cast<std::uint16_t>(value);
  }
}

void DecodeNameRec(NameObject* out, const unsigned char* in) {
  out->population = cl_le32(in);
  out->kind = le16(in + 4);
  out->nameLength = le16(in + 6);
  out->x = le16(in + 8);
  out->y = le16(in + 10);
  copy_text(out->code, in + 12, 2);
  copy_text(out->name, in + 16, PLACE_NAME_BYTES);
}

void DecodeTextRec(unsigned char* out, const unsigned char* in) {
  // The bytes are moved in file order, so the fields in `out` stay little-endian.
  for (const int at : {0, 4, 6, 8, 10}) {
    out[at] = in[at];
    out[at + 1] = in[at + 1];
  }
  out[2] = in[2];
}

int GetObjectText(const PointObject* obj, char** text) {
  // Tested before `*text` is written, because `text` may be null in this case.
  if (obj == nullptr) {
    close_text_file();
    return 0;
  }
  *text = nullptr;
  if (obj->name[0] != '\0') {
    const int len = static_cast<int>(std::strlen(obj->name));
    char* block = static_cast<char*>(cl_malloc(POINT_NAME_BYTES + 2));
    if (block == nullptr) return 0;
    std::memcpy(block, obj->name, static_cast<std::size_t>(len) + 1);
    *text = block;
    return len;
  }
  if (obj->textFlag == 0 || WantExtendedText == 0) return 0;
  if (!open_text_file()) return 0;
  std::int32_t length = 0;
  std::int32_t next = -1;
  // The search takes a signed key, so an id above INT32_MAX counts as not found. There is no seek
  // before the read below: it relies on the search leaving the file at the text.
  if (obj->objectId > static_cast<std::uint32_t>(INT32_MAX) ||
      SearchTileIndex(TextFid, &TextHeader, static_cast<int>(obj->objectId), buffered(), &length, &next) != kIndexFound) {
    return 0;
  }
  // A length the heap cannot hold is a damaged file, not a reason to stop.
  if (length < 0 || length >= ClFreeMemorySize() - 8) return 0;
  char* block = static_cast<char*>(cl_malloc(static_cast<unsigned>(length) + 1));
  if (block == nullptr) return 0;
  int result = length;
  if (length > 0 && !read_bytes(TextFid, block, length)) result = 0;
  block[result] = '\0';
  close_text_file();
  *text = block;
  return result;
}

// The label placed first wins; a later one too close to it is dropped.
int FilterNearbyText(std::int32_t value, std::int32_t x, std::int32_t y) {
  if (DoFilter == 0) return 0;
  // Done before the table is touched, so labels outside the image take up no entry.
  if (x < QVImageBounds.xmn || x > QVImageBounds.xmx || y < QVImageBounds.ymn || y > QVImageBounds.ymx) return 1;
  if (TextInImageBuffer == nullptr) return 0;
  for (int i = 0; i < nTextInImage; ++i) {
    const TextInImageEntry& e = TextInImageBuffer[i];
    // Distance is the sum of both axes: 30 m east and 40 m north count as 70, not 50. The 64-bit
    // terms keep the differences from overflowing.
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(y) - e.y) + std::llabs(static_cast<std::int64_t>(x) - e.x);
    if (d < (value == e.value ? SameDepthFilter : DiffDepthFilter)) return 1;
  }
  if (nTextInImage < MAX_TEXT_IN_IMAGE) TextInImageBuffer[nTextInImage++] = {x, y, value};
  return 0;
}

void FormatDepthText(int d, char* out, int size) {
  // Read once, so a unit change from the other task cannot mix two units in one text.
  const int unit = g_eUnitType.load();
  float m = 0.0f;
  if (isMetricEncoded == 0) {
    if (unit != 1 && unit != 2) {
      std::snprintf(out, static_cast<std::size_t>(size), "%i", d);
      return;
    }
    m = static_cast<float>(d) * 0.3048f;
  } else {
    // Depths are quarter metres here and feet in the branch above. In metres 8 gives "2", 6 gives
    // "1.5" and 5 gives "1.25".
    if (unit == 1) {
      if (d % 4 == 0) {
        std::snprintf(out, static_cast<std::size_t>(size), "%i", d / 4);
      } else if (d % 4 == 2) {
        std::snprintf(out, static_cast<std::size_t>(size), "%.1f", d * 0.25);
      } else {
        std::snprintf(out, static_cast<std::size_t>(size), "%.2f", d * 0.25);
      }
      return;
    }
    m = static_cast<float>(d) * 0.25f;
  }
  double v = m;
  if (unit == 2) {
    v = m * 0.5470160377285899;
  } else if (unit != 1) {
    v = m * 3.2808398544653277;
  }
  std::snprintf(out, static_cast<std::size_t>(size), "%.1f", v);
  // Drops a zero decimal after a single digit only: 10 feet in metres is 3.048, "3.0", then "3";
  // 59 feet is 17.98 and stays "18.0".
  if (std::strlen(out) == 3 && out[2] == '0') out[1] = '\0';
}

int DepthLabelColor(int d) {
  int c = 0;
  // The hazard colour takes precedence over the depth colours. Red sits in the high byte until the
  // swap at the end: 0x112233 leaves as 0x332211.
  if (ShowHazardAreas != 0 && d <= HazardDepth) {
    c = (HazardDepthColor.rgbRed << 16) | (HazardDepthColor.rgbGreen << 8) | HazardDepthColor.rgbBlue;
  } else {
    c = DepthColor(d, d, HighlightDepth, HighlightDepthRange, ShowDepthColors);
  }
  // handed on with red in the low byte
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void DisplayTextChar(ClRenderContext* ctx, const char* chars, std::int32_t count, std::int32_t x, std::int32_t y,
                     std::int32_t angle, std::int32_t fontSize, std::int32_t exempt) {
  // Seven digits and the NUL fill `digits`; `chars` itself need not be terminated.
  if (count < 1 || count > 7) return;
  // A lone zero is left out before the offset is added, so a positive offset does not bring it
  // back.
  if (count == 1 && chars[0] == '0') return;
  char digits[8];
  std::memcpy(digits, chars, static_cast<std::size_t>(count));
  digits[count] = '\0';
  const long d = std::strtol(digits, nullptr, 10) + DepthOffset;
  // With an offset of -15 the digits "12" give -3, and no label is drawn.
  if (d <= 0) return;
  const int depth = static_cast<int>(d);
  // An exempt label is not recorded either, so it pushes no later label out.
  if (exempt == 0 && FilterNearbyText(depth, x, y) != 0) return;
  const int halo = DepthLabelColor(depth);
  char text[32];
  FormatDepthText(depth, text, sizeof text);
  // Half a turn for 90.1 to 269.9 degrees: 1200 becomes 3000. An angle of 1800 becomes 3600, not
  // 0, so it still turns with the view, while 0 means level.
  if (FlipText != 0 && ((angle >= 901 && angle <= 2699) || angle < 0)) angle += 1800;
  QVDisplayTextChar(ctx, text, static_cast<int>(std::strlen(text)), x, y, angle, fontSize, 0, halo);
}

/*
 * Loads a card folder's description files into globals and turns the colour codes of tile palettes
 * into display colours. SCFToQVInit keeps a fixed order: the prefix from setup.bin names
 * grddef.bin, the grid identifiers in that name the tile files, and the optional parameters and
 * symbol list come last. ConvertQVlinColors later combines the symbol table and the configured
 * colours with the depth and overlay settings of the current render. Set-up, new parameters and
 * another prefix each empty the decoded tiles first.
 */
#include "lakechart/cl_card.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_tilecell.h"
#include "lakechart/cl_tiles.h"
#include "runtime/l_utils.h"

// The two trailing zeros end the string, which card_file prints with %s.
char MapPrefix[4] = {'m', 'n', 0, 0};
char ImageLibraryIndex[128] = {};
int UTMZone = 0;
int s_lUTMZoneHemisphere = 1;
char MaxSubFileID = 'D';
int MaxDepthLayer = 0;
int NumGrids = 0;
GRIDDEF GridDefs[MAX_GRIDS] = {};
int GridDefsValid[MAX_GRIDS] = {};
int isFTCChip = 0;
int isMetricEncoded = 0;
int bSCFInitialised = 0;

// From here to the scale limits, these values hold until a QVParm.txt names their key.
int AllowDbug = 0;
int MAXBUFFEREDIMAGETILES = 0;
int SameDepthFilterBase = 300;
int DiffDepthFilterBase = 48;
int ChartTextSize = 14;
int CityTextSize = 16;
int LakeTextSize = 14;
unsigned char ChartTextColor[4] = {0, 0, 0, 0};
unsigned char CityTextColor[4] = {112, 112, 112, 0};
unsigned char LakeTextColor[4] = {0, 0, 255, 0};
// Palette entries start with blue, unlike the text colours above, which start with red: this one
// is red 236, green 0, blue 5.
CL_RGBQUAD HazardDepthColor = {5, 0, 236, 0};
CL_RGBQUAD DepthOffsetColor = {99, 165, 178, 0};
CL_RGBQUAD StandardResColor = {229, 196, 106, 0};
CL_RGBQUAD HiDefColor = {255, 128, 0, 0};
int MAX_CHARTOBJECT_SCALE = 10;
int MAX_CHARTTEXT_SCALE = 20;
int MIN_LAKENAME_TEXT_SCALE = 10;
int MIN_CITY_TEXT_SCALE = 20;
int MAX_CONTOURLINE_SCALE = 10;
int MAX_CONTOURTEXT_SCALE = 5;

std::int16_t minsym = 0;
std::int16_t maxsym = 0;
std::int16_t SymDep[MAX_SYMBOLS][2] = {};

namespace {

// Statistics rows of the grid-definition reads.
constexpr int kGridIntsCategory = 25;
constexpr int kGridDoubleCategory = 26;

// `folder` + (prefix) + `name` into out; FALSE when it does not fit.
bool card_file(char* out, std::size_t size, const char* folder, bool prefixed, const char* name) {
  // snprintf returns the length the whole name needs, so a result of size or more means it was
  // cut. A 256-byte buffer takes 255 characters.
  const int n = prefixed ? std::snprintf(out, size, "%s%s%s", folder, MapPrefix, name)
                         : std::snprintf(out, size, "%s%s", folder, name);
  return n >= 0 && static_cast<std::size_t>(n) < size;
}

std::int32_t le32(const unsigned char* p) { return static_cast<std::int32_t>(cl_le32(p)); }

// The 16-bit step keeps the sign: bytes FF FF become −1, not 65535.
std::int16_t le16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// The whole of a small file opened plainly: its length, or −1.
long file_length(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(f);
  // The stream goes back to the start, since the callers read from byte 0 next.
  if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return length;
}

// The NUL-padded card name of a setup head, at most 12 characters, into dst.
void copy_card_name(const unsigned char* head, char* dst, int len) {
  if (dst == nullptr || len <= 0) return;
  int n = 0;
  // The name takes bytes 12 to 23 of the head and may fill them without a NUL, so the count of 12
  // must end the loop too. One byte of dst is kept for the terminator.
  while (n < 12 && n < len - 1 && head[12 + n] != 0) {
    dst[n] = static_cast<char>(head[12 + n]);
    ++n;
  }
  dst[n] = '\0';
}

// Reads the head and tail of "setup.bin": FALSE on any failure.
bool read_setup(const char* folder, unsigned char* head, int* hemisphere) {
  char path[256];
  if (!card_file(path, sizeof path, folder, false, "setup.bin")) return false;
  FILE* f = db_fopen(path, "rb");
  if (f == nullptr) return false;
  unsigned char bytes[29] = {};
  const long length = file_length(f);
  bool ok = length >= SETUPDATA_BYTES;
  if (ok) {
    // Up to 29 bytes cover the 24-byte head and a tail word at offset 24 or 25. A 26-byte file is
    // read as 26 bytes and still counts as whole.
    const std::size_t want = static_cast<std::size_t>(length < 29 ? length : 29);
    ok = std::fread(bytes, 1, want, f) == want;
  }
  if (db_fclose(f) != 0) ok = false;
  if (!ok) return false;
  std::memcpy(head, bytes, SETUPDATA_BYTES);
  *hemisphere = SetupHemisphere(bytes, length);
  return true;
}

// Parses one integer value after a key: FALSE when no digits follow.
bool parse_int(const char* at, int* out) {
  char* end = nullptr;
  // strtol stops at the first character that is no digit, so "12abc" gives 12. Its long may be
  // wider than int, hence the clamp below.
  const long v = std::strtol(at, &end, 10);
  if (end == at) return false;
  *out = v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
  return true;
}

// %i also takes hexadecimal and octal, so "0x10" is 16 and "010" is 8. Fewer than three numbers
// refuse the whole colour.
bool parse_rgb(const char* at, int* r, int* g, int* b) { return std::sscanf(at, "%i %i %i", r, g, b) == 3; }

// A key with its equals sign and the global it sets; the two structs below do the same for the two
// colour layouts.
struct IntKey {
  const char* key;
  int* value;
};
struct TextColorKey {
  const char* key;
  unsigned char* value;
};
struct QuadKey {
  const char* key;
  CL_RGBQUAD* value;
};

const IntKey kIntKeys[] = {
    {"DBUG=", &AllowDbug},
    {"READBUF=", &READ_BUFFER_SIZE},
    {"IMAGEBUF=", &MAXBUFFEREDIMAGETILES},
    {"SDF=", &SameDepthFilterBase},
    {"DDF=", &DiffDepthFilterBase},
    {"CHARTTS=", &ChartTextSize},
    {"CITYTS=", &CityTextSize},
    {"LAKETS=", &LakeTextSize},
    {"MXCOS=", &MAX_CHARTOBJECT_SCALE},
    {"MXCTS=", &MAX_CHARTTEXT_SCALE},
    {"MNLTS=", &MIN_LAKENAME_TEXT_SCALE},
    {"MNCTYTS=", &MIN_CITY_TEXT_SCALE},
    {"MXCTLS=", &MAX_CONTOURLINE_SCALE},
    {"MXCTTS=", &MAX_CONTOURTEXT_SCALE},
};
const TextColorKey kTextColorKeys[] = {
    {"CHARTTC=", ChartTextColor},
    {"CITYTC=", CityTextColor},
    {"LAKETC=", LakeTextColor},
};
const QuadKey kQuadKeys[] = {
    {"HDC=", &HazardDepthColor},
    {"DOC=", &DepthOffsetColor},
    {"SRC=", &StandardResColor},
    {"PMC=", &HiDefColor},
};

// Symbol-list files: entry bytes and the most symbols each may hold.
struct SymListFile {
  const char* name;
  int entryBytes;
  int maxSymbols;
};
// In the order LoadQVSymList tries them: pairs of 16-bit depths first, then pairs of single bytes.
constexpr SymListFile kSymLists[] = {{"symls2.bin", 4, MAX_SYMBOLS}, {"symlst.bin", 2, MAX_SYMBOLS_BYTE}};

// Reads one symbol list into the table: 1, 0 when it is unusable (the table
// keeps its contents).
int read_sym_list(FILE* f, const SymListFile& kind) {
  unsigned char range[4];
  if (db_fread(range, 0, 4, f) != 4) return 0;
  const int lo = le16(range);
  const int hi = le16(range + 2);
  // Both ends are included: symbols 100 to 199 are 100 entries, or 400 bytes in symls2.bin. The
  // int arithmetic cannot wrap, so a range of −32768 to 32767 gives 65536 and is refused.
  const int count = hi - lo + 1;
  if (count < 1 || count > kind.maxSymbols) {
    log_me("%s: symbols %d to %d refused", kind.name, lo, hi);
    return 0;
  }
  const int bytes = count * kind.entryBytes;
  auto* body = static_cast<unsigned char*>(cl_malloc(static_cast<unsigned>(bytes)));
  if (body == nullptr) return 0;
  const bool whole = db_fread(body, 0, bytes, f) == bytes;
  // The range and the table change together, and only once the whole body has arrived; a short
  // file leaves the former list in use.
  if (whole) {
    minsym = static_cast<std::int16_t>(lo);
    maxsym = static_cast<std::int16_t>(hi);
    for (int i = 0; i < count; ++i) {
      if (kind.entryBytes == 4) {
        SymDep[i][0] = le16(body + 4 * i);
        SymDep[i][1] = le16(body + 4 * i + 2);
      } else {
        SymDep[i][0] = body[2 * i];
        SymDep[i][1] = body[2 * i + 1];
      }
    }
  }
  cl_free(body);
  return whole ? 1 : 0;
}

void set_entry(CL_RGBQUAD* c, const CL_RGBQUAD& to) { *c = to; }

bool overlay_type2() { return g_bRenderingOverlay != 0 && g_eLayerType == 2; }
bool overlay_type12() { return g_bRenderingOverlay != 0 && (g_eLayerType == 1 || g_eLayerType == 2); }

// A depth below the lake level: the dry colour, or unpainted on an overlay of type 2.
CL_RGBQUAD dry_color() { return overlay_type2() ? TRANSPARENT_KEY : DepthOffsetColor; }

// Takes the highlight and depth-colour settings from the globals, so the result holds for the
// current render only.
CL_RGBQUAD depth_quad(int d1, int d2) {
  return QuadOfColor(DepthColor(d1, d2, HighlightDepth, HighlightDepthRange, ShowDepthColors));
}

// The display colour of a depth symbol's pair (a, b).
CL_RGBQUAD symbol_color(int a, int b) {
  // A second depth other than 0 makes the symbol an area between two depths; 0 makes it a single
  // contour depth. The lake-level offset is added before any test, and dry comes before hazard:
  // for (3, 5) with an offset of −4, d1 is −1 and the area is dry.
  if (b != 0) {
    const int d1 = a + DepthOffset;
    const int d2 = b + DepthOffset;
    if (d1 < 0 || d2 < 0) return dry_color();
    if (ShowHazardAreas != 0 && (d1 < HazardDepth || d2 < HazardDepth)) return HazardDepthColor;
    return depth_quad(d1, d2);
  }
  const int d = a + DepthOffset;
  // With contour lines off, the contour's pixels are painted like an area whose two depths are
  // equal, so the line vanishes into the water.
  if (ShowContourLines == 0) {
    if (d < 0) return dry_color();
    if (ShowHazardAreas != 0 && d < HazardDepth) return HazardDepthColor;
    return depth_quad(d, d);
  }
  if (d == HighlightDepth && HighlightDepthRange == 0) return QuadOfColor(HighlightDepthColor);
  if (d < 0) return DepthOffsetColor;
  // A value above 1 sets the spacing plus one: with 5, depth 8 stays a line and depth 6 is painted
  // as water. The first test also keeps a value of 1 from dividing by zero.
  if (ShowContourLines > 1 && d % (ShowContourLines - 1) != 0) return depth_quad(d, d);
  return CL_RGBQUAD{0, 0, 0, 0};  // a contour line
}

}  // namespace

// The tail word has two places: offset 24 in a file of exactly 28 bytes, offset 25 in one of 29 or
// more. Any shorter length gives 1.
int SetupHemisphere(const unsigned char* bytes, long length) {
  if (length == 28) return le32(bytes + 24);
  if (length >= 29) return le32(bytes + 25);
  return 1;
}

void SetCardFlags(std::int32_t word1, std::int32_t word2) {
  // Either word may carry either flag. Both flags are assigned each time, so none is left over
  // from an earlier call.
  isFTCChip = (word1 == FTC_CHIP_FLAG || word2 == FTC_CHIP_FLAG) ? 1 : 0;
  isMetricEncoded = (word1 == METRIC_ENCODED_FLAG || word2 == METRIC_ENCODED_FLAG) ? 1 : 0;
}

CL_BOOL GridDefUsable(const GRIDDEF& g) {
  // The finite test is needed besides the last one, because infinity is also greater than 0.
  return g.GridWidth > 0 && g.GridHeight > 0 && g.nGridCol > 0 && g.nGridRow > 0 && std::isfinite(g.MetersPerPixel) &&
                 g.MetersPerPixel > 0.0
             ? TRUE
             : FALSE;
}

int SCFGetCardName(const char* folder, char* dst, int len) {
  // Emptied before the first exit, so each failure leaves an empty string. The card globals are
  // not touched, so another card may be set up meanwhile.
  if (dst != nullptr && len > 0) dst[0] = '\0';
  if (folder == nullptr) return 0;
  unsigned char head[SETUPDATA_BYTES];
  int hemisphere = 1;
  if (!read_setup(folder, head, &hemisphere)) return 0;
  copy_card_name(head, dst, len);
  return 1;
}

// Each required step returns 0 when it fails, and the globals set by earlier steps keep their new
// values. A card name already copied stays too if the grid definitions fail afterwards.
int SCFToQVInit(ClInstance* instance, char* cardName) {
  bSCFInitialised = 1;
  EmptyDecodedTiles();  // another card, or the same one written again
  CurSubFileLev = -1;
  InitReadBuffer(1);
  std::snprintf(SCFPath, sizeof SCFPath, "%s", instance != nullptr ? instance->szPath : "");
  if (cardName != nullptr) cardName[0] = '\0';

  unsigned char head[SETUPDATA_BYTES];
  int hemisphere = 1;
  if (!read_setup(SCFPath, head, &hemisphere)) return 0;
  // The prefix must be in place before grddef.bin is opened, since card_file builds that name from
  // MapPrefix.
  MapPrefix[0] = static_cast<char>(head[8]);
  MapPrefix[1] = static_cast<char>(head[9]);
  MapPrefix[2] = '\0';
  MapPrefix[3] = '\0';
  // Letters past the 32 sub-files the bounds file can list would keep the
  // letter loops running.
  const int letter = static_cast<signed char>(head[10]);
  MaxSubFileID = static_cast<char>(letter > LAST_SUBFILE_ID ? LAST_SUBFILE_ID : letter);
  MaxDepthLayer = le32(head + 4);
  UTMZone = le32(head);
  s_lUTMZoneHemisphere = hemisphere;
  copy_card_name(head, cardName, 13);

  char path[256];
  if (!card_file(path, sizeof path, SCFPath, true, "grddef.bin")) return 0;
  FILE* f = db_fopen(path, "rb");
  if (f == nullptr) return 0;
  unsigned char word[4];
  if (db_fread(word, kGridIntsCategory, 4, f) != 4) {
    db_fclose(f);
    return 0;
  }
  const std::int32_t n = le32(word);
  // The count bounds the writes into the array of MAX_GRIDS records below. Zero grids pass.
  if (n < 0 || n > MAX_GRIDS) {
    log_me("grddef.bin: %d grids refused", static_cast<int>(n));
    db_fclose(f);
    return 0;
  }
  // Records are gathered here first, so a bad one leaves GridDefs and NumGrids as they were. The
  // zeroed rest clears levels of a previous card that had more of them.
  GRIDDEF grids[MAX_GRIDS] = {};
  for (int i = 0; i < n; ++i) {
    unsigned char rec[GRIDDEF_BYTES];
    // A record is 44 bytes on the card, 36 of integers and 8 of the double, each part counted
    // under its own statistics row. GRIDDEF may have padding before the double, so the record
    // cannot be read straight into it.
    if (db_fread(rec, kGridIntsCategory, 36, f) != 36 || db_fread(rec + 36, kGridDoubleCategory, 8, f) != 8) {
      db_fclose(f);
      return 0;
    }
    GRIDDEF& g = grids[i];
    // The order must follow the card: field k lies at byte 4k of the record.
    std::int32_t* fields[] = {&g.GridID,    &g.GridMinX,   &g.GridMinY, &g.GridMaxX, &g.GridMaxY,
                              &g.GridWidth, &g.GridHeight, &g.nGridCol, &g.nGridRow};
    for (int k = 0; k < 9; ++k) *fields[k] = le32(rec + 4 * k);
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k) bits = (bits << 8) | rec[36 + k];
    std::memcpy(&g.MetersPerPixel, &bits, sizeof bits);
    if (GridDefUsable(g) == FALSE) {
      log_me("grddef.bin: grid %d refused", i);
      db_fclose(f);
      return 0;
    }
  }
  NumGrids = n;
  std::memcpy(GridDefs, grids, sizeof grids);
  // This 128-byte stem is a tighter limit than the 256-byte paths: with a two-letter prefix the
  // folder may have 125 characters.
  if (!card_file(ImageLibraryIndex, sizeof ImageLibraryIndex, SCFPath, true, "")) {
    db_fclose(f);
    return 0;
  }

  bool earlierMissing = false;
  for (int i = 0; i < NumGrids; ++i) {
    char probe[300];
    // For grid 3 and prefix "mn" the name ends in "mn3A.bin". A level whose sub-file A cannot be
    // opened is marked 0.
    std::snprintf(probe, sizeof probe, "%s%ldA.bin", ImageLibraryIndex, static_cast<long>(GridDefs[i].GridID));
    FILE* p = std::fopen(probe, "rb");
    if (p == nullptr) {
      GridDefsValid[i] = 0;
      earlierMissing = true;
      continue;
    }
    if (std::fclose(p) != 0) {
      db_fclose(f);
      return 0;
    }
    if (earlierMissing) GridDefsValid[i] = 1;
  }

  // Cleared first because the two flag words may be absent: a short read leaves both flags at 0
  // and the set-up goes on.
  isFTCChip = 0;
  isMetricEncoded = 0;
  unsigned char words[8];
  if (db_fread(words, kGridIntsCategory, 8, f) == 8) SetCardFlags(le32(words), le32(words + 4));
  if (db_fclose(f) != 0) return 0;

  AllocateImageTileBuffer(MAXBUFFEREDIMAGETILES);
  InitialImageTileSize = MAXBUFFEREDIMAGETILES;
  // The results of both loads are ignored, as a card works without these files.
  LoadQVParms(SCFPath);
  LoadQVSymList(SCFPath);
  // Zone 0 reads as failure to the caller, even though everything has been loaded by then.
  return UTMZone;
}

void ApplyQVParms(const char* text) {
  EmptyDecodedTiles();  // the colours drawn from the tiles may change
  // A key is searched for anywhere in the text and its first occurrence counts. A missing key, or
  // one without a number, leaves the value as it was.
  for (const IntKey& k : kIntKeys) {
    const char* at = std::strstr(text, k.key);
    int v = 0;
    if (at != nullptr && parse_int(at + std::strlen(k.key), &v)) *k.value = v;
  }
  if (READ_BUFFER_SIZE < 0) READ_BUFFER_SIZE = 0;
  for (const TextColorKey& k : kTextColorKeys) {
    const char* at = std::strstr(text, k.key);
    int r = 0, g = 0, b = 0;
    if (at != nullptr && parse_rgb(at + std::strlen(k.key), &r, &g, &b)) {
      // Just the low 8 bits are kept, so 256 becomes 0.
      k.value[0] = static_cast<unsigned char>(r);
      k.value[1] = static_cast<unsigned char>(g);
      k.value[2] = static_cast<unsigned char>(b);
      k.value[3] = 0;
    }
  }
  for (const QuadKey& k : kQuadKeys) {
    const char* at = std::strstr(text, k.key);
    int r = 0, g = 0, b = 0;
    // The text gives red, green, blue and the entry stores them reversed: "HDC=236 0 5" yields {5,
    // 0, 236, 0}, the default hazard colour.
    if (at != nullptr && parse_rgb(at + std::strlen(k.key), &r, &g, &b)) {
      *k.value = CL_RGBQUAD{static_cast<unsigned char>(b), static_cast<unsigned char>(g),
                            static_cast<unsigned char>(r), 0};
    }
  }
}

int LoadQVParms(const char* folder) {
  char path[256];
  if (folder == nullptr || !card_file(path, sizeof path, folder, false, "QVParm.txt")) return 0;
  FILE* f = db_fopen(path, "rb");
  if (f == nullptr) return 0;
  const long length = file_length(f);
  // The limit keeps length + 2 within int.
  if (length < 0 || length > INT32_MAX - 2) {
    db_fclose(f);
    return 0;
  }
  auto* text = static_cast<char*>(cl_malloc(static_cast<unsigned>(length + 2)));
  if (text == nullptr) {
    db_fclose(f);
    return 0;
  }
  // At most length + 1 bytes are read into length + 2, so the NUL at text[got] always fits.
  // ApplyQVParms relies on that terminator.
  const std::size_t got = std::fread(text, 1, static_cast<std::size_t>(length) + 1, f);
  text[got] = '\0';
  db_fclose(f);
  ApplyQVParms(text);
  cl_free(text);
  return 1;
}

int LoadQVSymList(const char* folder) {
  if (folder == nullptr) return 0;
  for (const SymListFile& kind : kSymLists) {
    char path[256];
    if (!card_file(path, sizeof path, folder, true, kind.name)) return 0;
    FILE* f = db_fopen2(path, "rb");
    // The second name is tried just when the first file cannot be opened; a file that opens
    // decides the result.
    if (f == nullptr) continue;
    const int ok = read_sym_list(f, kind);
    db_fclose(f);
    return ok;
  }
  return 0;
}

// The tests run from special codes to symbols to plain colours, and the first match wins. Convert
// a palette once: depth colours have blue 255 themselves, so a second pass could take them for
// symbols.
int ConvertQVlinColors(int count, CL_RGBQUAD* colors) {
  if (g_eLayerType == 3 || colors == nullptr) return 1;
  // A palette of 8-bit pixels has at most 256 entries.
  if (count > 256) count = 256;
  for (int i = 0; i < count; ++i) {
    CL_RGBQUAD* c = &colors[i];
    if (g_bRenderingOverlay != 0 && c->rgbReserved == 1) {
      set_entry(c, TRANSPARENT_KEY);
      continue;
    }
    // The value includes the reserved byte, so an entry matches a code only when that byte is 0.
    const std::uint32_t value = QuadValue(*c);
    if (value == STANDARD_RES_CODE || value == HI_DEF_CODE) {
      set_entry(c, overlay_type2() ? TRANSPARENT_KEY : (value == STANDARD_RES_CODE ? StandardResColor : HiDefColor));
      continue;
    }
    // Blue 254 or 255 marks a symbol, with its number in green and red. Green and red both 255
    // would be 32767, which is kept for no data.
    if (c->rgbBlue == 254 || c->rgbBlue == 255) {
      if (c->rgbGreen == 255 && c->rgbRed == 255) {  // no data
        if (overlay_type12()) set_entry(c, TRANSPARENT_KEY);
        continue;
      }
      // Green is the high byte and the number is offset by 32768: green 128 and red 5 give 32773 −
      // 32768 = 5.
      const int s = c->rgbGreen * 256 + c->rgbRed - 32768;
      // A symbol outside the loaded range keeps its stored colour. The last test guards the index
      // into SymDep.
      if (s < minsym || s > maxsym || s - minsym >= MAX_SYMBOLS) continue;
      set_entry(c, symbol_color(SymDep[s - minsym][0], SymDep[s - minsym][1]));
      continue;
    }
    // On overlays of type 1 and 2 this is the one plain colour that stays visible; the reserved
    // byte is not compared.
    const bool keep = c->rgbBlue == UNCHANGED_PLAIN_COLOR.rgbBlue && c->rgbGreen == UNCHANGED_PLAIN_COLOR.rgbGreen &&
                      c->rgbRed == UNCHANGED_PLAIN_COLOR.rgbRed;
    if (!keep && overlay_type12()) set_entry(c, TRANSPARENT_KEY);
  }
  return 1;
}

void SCFSelectMap(const char* prefix) {
  if (prefix == nullptr) return;
  EmptyDecodedTiles();
  // Copied through a buffer of its own: a caller may pass the selection it
  // already has (MapPrefix itself), which clearing first would lose.
  char next[sizeof MapPrefix] = {};
  // At most three characters are copied into a zeroed buffer, so the fourth byte stays NUL.
  std::strncpy(next, prefix, 3);
  std::memcpy(MapPrefix, next, sizeof MapPrefix);
}

int ScfQv_lGetUtmZoneHemisphere() { return s_lUTMZoneHemisphere; }

/*
 * Turns the shoreline of a ScMaster card into points for a latitude/longitude box. Loading reads
 * the set-up, grid definitions and symbol depths and picks a shoreline level; preparing a box
 * lists the grid cells it covers and the bounds of the sub-files; fetching then finds, expands and
 * classifies each listed cell and appends its shoreline pixels as points of depth 0. The three
 * steps must run in that order, since they hand their results on through ScfSLWrapper. The parsers
 * in the middle work on bytes and arguments alone, apart from log lines.
 */
#include "livemap/u_scfslwrapper.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_utm.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"

// __VA_OPT__ puts in the comma only when arguments follow, so a message without any still
// compiles.
#define SCF_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

// One path buffer, one file handle and one set of tile buffers serve every call here, so two calls
// must not overlap.
ScfSLWrapper_Struct ScfSLWrapper;

namespace {

constexpr S32 kHeaderBytes = GRIDFILEHEADER_BYTES;
constexpr S32 kGridIndexBytes = GRIDINDEXREC_BYTES;
constexpr S32 kIdLengthBytes = IDLENGTH_BYTES;
constexpr double kStep = 0.001953125;  // 1/512: the mean of two edges over 256 pixels

// The shoreline levels in the order they are probed.
struct Level {
  const char* probe;
  S32 zoom;
  S32 index;
  double res;
};
// Finest first, since the loader takes the first probe file that exists. From entry to entry zoom
// and res double while the index into GridDefs drops by one.
constexpr Level kLevels[] = {{"mw20A.bin", 20, 12, 0.78125}, {"mw40A.bin", 40, 11, 1.5625}, {"mw80A.bin", 80, 10, 3.125}};

// A word with its top bit set comes out negative, so lengths, counts and locations are tested for
// sign where they are used.
S32 le32(const U8* p) { return static_cast<S32>(cl_le32(p)); }
S16 le16(const U8* p) { return static_cast<S16>(cl_le16(p)); }

// Clearing the pointer makes a second call harmless; each open is preceded by this call so that a
// handle left over is not leaked.
void close_read_file() {
  if (ScfSLWrapper.ReadFile != nullptr) std::fclose(ScfSLWrapper.ReadFile);
  ScfSLWrapper.ReadFile = nullptr;
}

// Up to `cap` bytes of a card file into buf; -1 when it cannot be opened.
S64 read_file(const char* unit, U8* buf, size_t cap) {
  close_read_file();
  ScfSLWrapper.ReadFile = std::fopen(path_map::map(unit).c_str(), "rb");
  if (ScfSLWrapper.ReadFile == nullptr) return -1;
  // A short file or a read error gives a smaller count and a longer file is cut at cap; the
  // parsers judge the count.
  const size_t n = std::fread(buf, 1, cap, ScfSLWrapper.ReadFile);
  close_read_file();
  return static_cast<S64>(n);
}

BOOLEAN exists(const char* unit) {
  struct stat st {};
  return stat(path_map::map(unit).c_str(), &st) == 0 ? TRUE : FALSE;
}

// strTempPath = strScMasterPath + "/" + the formatted name.
template <typename... A>
BOOLEAN card_file(const char* fmt, A... args) {
  char name[64];
  // snprintf returns the length it wanted to write, so a result at or above the buffer size means
  // a cut name, which could open the wrong file. The same test guards the whole path below.
  const int k = std::snprintf(name, sizeof name, fmt, args...);
  if (k <= 0 || static_cast<size_t>(k) >= sizeof name) return FALSE;
  const int n = std::snprintf(ScfSLWrapper.strTempPath, sizeof ScfSLWrapper.strTempPath, "%s/%s",
                              ScfSLWrapper.strScMasterPath, name);
  return n > 0 && static_cast<size_t>(n) < sizeof ScfSLWrapper.strTempPath ? TRUE : FALSE;
}

// Characters 0 and 1 begin the names of most card files; character 2 encodes the file levels.
char prefix(int i) { return ScfSLWrapper.SetupData.cMapPrefix[i]; }

// A double truncated toward zero into *out; FALSE when it is not a number or
// lies outside 32 bits.
BOOLEAN trunc32(double v, S32* out) {
  // Truncation lets -2147483648.9 still become the lowest S32, hence the exclusive limit one below
  // it. A cast from beyond these limits would be undefined behaviour.
  if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0) return FALSE;
  *out = static_cast<S32>(v);
  return TRUE;
}

// The read callback handed to the cell search, with an open FILE as ctx. A partial read counts as
// a failure, so the search does not parse stale bytes left in its buffers.
BOOLEAN source_read(void* ctx, S64 offset, U8* buf, S32 n) {
  FILE* f = static_cast<FILE*>(ctx);
  if (offset < 0 || n < 0 || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return FALSE;
  return std::fread(buf, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n) ? TRUE : FALSE;
}

// Whether the n bytes at offset lie inside the file.
bool inside(const SCF_SOURCE& src, S64 offset, S64 n) { return offset >= 0 && n >= 0 && offset <= src.size - n; }

GRIDFILEHEADER parse_header(const U8* p) {
  return GRIDFILEHEADER{le32(p), le32(p + 4), le32(p + 8), le32(p + 12), le32(p + 16), le32(p + 20)};
}

// The walk's location of the cell in one index level; -1 when the level
// rules the cell out.
S64 search_block(const U8* block, S32 perBlock, S32 nCellID) {
  // Entries are taken as ascending by cell number, so a first entry above the wanted cell rules
  // out the whole block.
  if (le32(block) > nCellID) return -1;
  S64 loc = -1;
  for (S32 j = 0; j < perBlock; ++j) {
    const U8* r = block + static_cast<size_t>(j) * kGridIndexBytes;
    // Keeps the last entry not above the cell: with entries 10, 20 and 30, cell 25 gets the
    // location of 20. A negative location ends the used part of the block.
    if (le32(r) > nCellID || le32(r + 4) < 0) break;
    loc = le32(r + 4);
  }
  return loc;
}

// Tests nothing itself: U_SCFSLWRAPPER_bGridUsable must have accepted s32ZoomSLIndex before, as
// callers divide by this grid's sizes.
const GRIDDEF& shore_grid() { return ScfSLWrapper.GridDefs[ScfSLWrapper.s32ZoomSLIndex]; }

}  // namespace

// ---- Pure parsers ----

BOOLEAN U_SCFSLWRAPPER_bParseSetup(const U8* p, size_t n, SETUPDATA* pSetup, S32* ps32Hemisphere) {
  // A short head is refused before any output is written.
  if (n < static_cast<size_t>(SETUPDATA_BYTES)) return FALSE;
  pSetup->iUTMZone = le32(p);
  pSetup->iMaxDepthLayer = le32(p + 4);
  std::memcpy(pSetup->cMapPrefix, p + 8, sizeof pSetup->cMapPrefix);
  std::memcpy(pSetup->cCardName, p + 12, sizeof pSetup->cCardName);
  // The hemisphere word follows the head, after one byte when the file has it.
  *ps32Hemisphere = SetupHemisphere(p, static_cast<long>(n));
  return TRUE;
}

void U_SCFSLWRAPPER_vFileLevels(char cLevels, S32 (&levels)[SCF_FILE_LEVELS]) {
  // The unsigned cast keeps bytes above 127 positive. 'P' (80) gives n = 16, quarter = 4 and
  // eighth = 2, so levels 11 to 17 get 16, levels 7 to 10 get 4 and levels 0 to 6 get 2. The two
  // smaller values do not fall below 1.
  const S32 n = static_cast<S32>(static_cast<unsigned char>(cLevels)) - 64;
  const S32 quarter = n / 4 > 1 ? n / 4 : 1;
  const S32 eighth = quarter / 2 > 1 ? quarter / 2 : 1;
  for (S32 i = 17; i >= 11; --i) levels[i] = n;
  for (S32 i = 10; i >= 7; --i) levels[i] = quarter;
  for (S32 i = 6; i >= 0; --i) levels[i] = eighth;
}

BOOLEAN U_SCFSLWRAPPER_bParseGridDefs(const U8* p, size_t n, GRIDDEF (&defs)[SCF_MAX_GRIDS], S32* ps32Count) {
  if (n < 4) return FALSE;
  // Stored before it is tested, so that the loader can log a count that was refused. A count of
  // zero or less parses as an empty table, which the usability test then turns down.
  const S32 count = le32(p);
  *ps32Count = count;
  if (count > SCF_MAX_GRIDS) return FALSE;
  for (S32 g = 0; g < count; ++g) {
    const size_t at = 4 + static_cast<size_t>(g) * GRIDDEF_BYTES;
    // Each record is tested before it is read; a file that ends early fails as a whole, though the
    // records before the cut are already in defs.
    if (n < at + GRIDDEF_BYTES) return FALSE;
    const U8* r = p + at;
    GRIDDEF& d = defs[g];
    d.GridID = le32(r);
    d.GridMinX = le32(r + 4);
    d.GridMinY = le32(r + 8);
    d.GridMaxX = le32(r + 12);
    d.GridMaxY = le32(r + 16);
    d.GridWidth = le32(r + 20);
    d.GridHeight = le32(r + 24);
    d.nGridCol = le32(r + 28);
    d.nGridRow = le32(r + 32);
    // The double is rebuilt from two little-endian words, low word first, and copied bit for bit.
    const std::uint64_t bits = static_cast<std::uint64_t>(cl_le32(r + 36)) |
                               static_cast<std::uint64_t>(cl_le32(r + 40)) << 32;
    std::memcpy(&d.MetersPerPixel, &bits, sizeof bits);
  }
  return TRUE;
}

// Guards the divisions by cell width, cell height and column count made later. A grid of zero rows
// passes and simply yields no cells.
BOOLEAN U_SCFSLWRAPPER_bGridUsable(const GRIDDEF* defs, S32 s32Count, S32 s32Index) {
  if (s32Index < 0 || s32Index >= s32Count || s32Index >= SCF_MAX_GRIDS) return FALSE;
  const GRIDDEF& g = defs[s32Index];
  if (g.GridWidth <= 0 || g.GridHeight <= 0 || g.nGridCol <= 0 || g.nGridRow < 0) return FALSE;
  // Cell numbers are row × columns + column, so this bound keeps the highest of them within an
  // S32.
  return static_cast<S64>(g.nGridCol) * g.nGridRow <= INT32_MAX ? TRUE : FALSE;
}

BOOLEAN U_SCFSLWRAPPER_bParseSymbols(const U8* p, size_t n, S16* pMin, S16* pMax, S16 (&dep)[SCF_MAX_SYMBOLS][2]) {
  if (n < 4) return FALSE;
  *pMin = le16(p);
  *pMax = le16(p + 2);
  // Symbols -2 to 3 make 6 entries and need 4 + 24 bytes; entry k belongs to symbol minimum + k. A
  // maximum one below the minimum gives an empty table, which is accepted.
  const S32 count = static_cast<S32>(*pMax) - *pMin + 1;
  if (count < 0 || count >= SCF_MAX_SYMBOLS) return FALSE;
  if (n < 4 + static_cast<size_t>(count) * 4) return FALSE;
  for (S32 k = 0; k < count; ++k) {
    dep[k][0] = le16(p + 4 + 4 * k);
    dep[k][1] = le16(p + 6 + 4 * k);
  }
  return TRUE;
}

S32 U_SCFSLWRAPPER_s32ParseBounds(const U8* p, size_t n, MNMXCORL (&bounds)[SCF_MAX_SUBFILES]) {
  S32 count = 0;
  // Takes whole records only and ignores a partial one at the end. The position of a record
  // matters: it selects the letter of the sub-file name later.
  for (; count < SCF_MAX_SUBFILES && n >= static_cast<size_t>(count + 1) * SCF_MNMXCORL_BYTES; ++count) {
    const U8* r = p + static_cast<size_t>(count) * SCF_MNMXCORL_BYTES;
    bounds[count] = MNMXCORL{le32(r), le32(r + 4), le32(r + 8), le32(r + 12)};
  }
  return count;
}

// The header lies at the end of the file, or just before a trailing block when the file closes
// with the mark.
S64 U_SCFSLWRAPPER_s64HeaderOffset(const SCF_SOURCE& src) {
  if (src.size < kHeaderBytes) return -1;
  // The mark is looked for only when header and trailing block both fit, so the offset computed
  // from it cannot be negative.
  if (src.size >= SCF_TRAILING_BLOCK + kHeaderBytes) {
    U8 mark[SCF_TRAILING_MARK_BYTES];
    if (src.read(src.ctx, src.size - SCF_TRAILING_MARK_BYTES, mark, SCF_TRAILING_MARK_BYTES) == FALSE) return -1;
    if (std::memcmp(mark, SCF_TRAILING_MARK, SCF_TRAILING_MARK_BYTES) == 0) {
      return src.size - SCF_TRAILING_BLOCK - kHeaderBytes;
    }
  }
  return src.size - kHeaderBytes;
}

// Goes from the header down the index levels to a run of cell records. Returns the record's
// length, or 0 when the cell is absent, its record is empty or the file is damaged. pOut must hold
// SCF_TILE_BUFFER bytes.
S32 U_SCFSLWRAPPER_s32FindCell(const SCF_SOURCE& src, S32 nCellID, U8* pOut) {
  const S64 at = U_SCFSLWRAPPER_s64HeaderOffset(src);
  U8 head[kHeaderBytes];
  if (at < 0 || src.read(src.ctx, at, head, kHeaderBytes) == FALSE) return 0;
  const GRIDFILEHEADER h = parse_header(head);
  if (h.NumIndexLevs <= 0) return 0;  // no index: nothing can be found
  // The entry limit keeps a block within the fixed buffer below; the level limit bounds the number
  // of reads.
  if (h.NumPerIndexRec < 1 || h.NumPerIndexRec > MAX_INDEX_PER_BLOCK || h.NumIndexLevs > MAX_INDEX_LEVELS) {
    log_me("[%d]%s: index of %d levels of %d entries refused\n", __LINE__, __func__, static_cast<int>(h.NumIndexLevs),
           static_cast<int>(h.NumPerIndexRec));
    return 0;
  }
  // A block in the file has one entry more than NumPerIndexRec; the search looks at the first
  // NumPerIndexRec of them.
  const S32 blockBytes = (h.NumPerIndexRec + 1) * kGridIndexBytes;
  U8 block[(MAX_INDEX_PER_BLOCK + 1) * GRIDINDEXREC_BYTES];
  S64 loc = h.FirstIndexLoc;
  for (S32 level = 0; level < h.NumIndexLevs; ++level) {
    if (!inside(src, loc, blockBytes) || src.read(src.ctx, loc, block, blockBytes) == FALSE) return 0;
    // On every level but the last the result locates the next block; on the last it locates the
    // run of cell records.
    loc = search_block(block, h.NumPerIndexRec, nCellID);
    if (loc < 0) return 0;
  }
  // The run of cell records; every step moves on by at least 8 bytes, and
  // the walk ends with the file.
  for (S64 pos = loc; inside(src, pos, kIdLengthBytes);) {
    U8 rec[kIdLengthBytes];
    if (src.read(src.ctx, pos, rec, kIdLengthBytes) == FALSE) return 0;
    const S32 id = le32(rec);
    const S32 length = le32(rec + 4);
    // A negative length would move the walk backwards and could keep it going for ever.
    if (length < 0) return 0;
    if (id == nCellID) {
      // Tested before the read, as pOut has room for no more than this.
      if (length > SCF_TILE_BUFFER) {
        log_me("[%d]%s: record of cell %d has %d bytes, refused\n", __LINE__, __func__, static_cast<int>(id),
               static_cast<int>(length));
        return 0;
      }
      if (!inside(src, pos + kIdLengthBytes, length) || src.read(src.ctx, pos + kIdLengthBytes, pOut, length) == FALSE) {
        return 0;
      }
      return length;
    }
    pos += kIdLengthBytes + static_cast<S64>(length);
  }
  return 0;
}

// Expands signed counts: a positive one copies that many bytes, a negative one repeats the next
// byte. 03 10 20 30 FE 07 (hex) becomes 10 20 30 07 07 and returns 5. Output beyond cap returns
// -1.
S32 U_SCFSLWRAPPER_s32RunLength(const U8* in, S32 n, U8* out, S32 cap) {
  S32 o = 0;
  for (S32 i = 0; i < n;) {
    const S32 c = static_cast<S8>(in[i++]);
    if (c > 0) {
      // A literal run cut off by the end of the input is shortened to the bytes that are left.
      const S32 take = c < n - i ? c : n - i;
      if (o + take > cap) return -1;
      std::memcpy(out + o, in + i, static_cast<size_t>(take));
      o += take;
      i += take;
    } else if (c < 0) {
      if (i >= n) break;
      // c is negative here, so o - c is the length after the repeat.
      if (o - c > cap) return -1;
      std::memset(out + o, in[i++], static_cast<size_t>(-c));
      o -= c;
    } else {
      ++i;  // a zero count skips itself and the next byte
    }
  }
  return o;
}

// Two stages: comp is decompressed into temp, then temp is run-length expanded into tile. Both
// buffers need SCF_TILE_BYTES and must not overlap.
BOOLEAN U_SCFSLWRAPPER_bExpandCell(const U8* comp, S32 n, U8* temp, U8* tile) {
  const int packed = DecompressBinaryRecord(temp, SCF_TILE_BYTES, comp, n);
  if (packed <= 0) return FALSE;
  // Anything short of a whole image would leave pixels undefined.
  return U_SCFSLWRAPPER_s32RunLength(temp, packed, tile, SCF_TILE_BYTES) == SCF_TILE_BYTES ? TRUE : FALSE;
}

// Finds the colour indexes of shore and marked pixels in the tile's own colour table, gives every
// pixel a class, then widens the shore and the borders by w. An index left at -1 matches no pixel.
void U_SCFSLWRAPPER_vClassMap(const U8* tile, S16 minsym, S16 maxsym, const S16 (*dep)[2], S32 w, U8* cls) {
  S32 zero = -1;
  S32 marked = -1;
  for (S32 i = 0; i < 256; ++i) {
    const U8* q = tile + SCF_COLOR_TABLE_AT + 4 * i;
    if (zero < 0 && (q[0] == 254 || q[0] == 255) && !(q[1] == 255 && q[2] == 255)) {
      // Bytes 1 and 2 hold the symbol number with 32768 added: 128 and 5 give 32773 - 32768 = 5.
      // The first entry whose symbol has both depths 0 becomes the shore.
      const S32 sym = q[1] * 256 + q[2] - 32768;
      // The range test must come first, because dep holds entries for minsym to maxsym only.
      if (sym >= minsym && sym <= maxsym && dep[sym - minsym][0] == 0 && dep[sym - minsym][1] == 0) zero = i;
    }
    if (marked < 0 && q[0] == 251 && q[1] == 128 && q[2] == 0) marked = i;
  }
  const U8* px = tile + SCF_TILE_HEAD;
  constexpr S32 side = SCF_TILE_SIDE;
  for (S32 i = 0; i < side * side; ++i) {
    cls[i] = px[i] == zero ? SCF_CLASS_SHORE : (px[i] == marked ? SCF_CLASS_MARKED : SCF_CLASS_NONE);
  }
  // The band around the shore.
  for (S32 r = 0; r < side; ++r) {
    for (S32 c = 0; c < side; ++c) {
      // Growth starts from shore pixels alone, so band pixels set on the way do not spread
      // further. With w = 2 each shore pixel gets a 5 × 5 square, clipped at the tile's sides.
      if (cls[r * side + c] != SCF_CLASS_SHORE) continue;
      for (S32 rr = r - w > 0 ? r - w : 0; rr <= r + w && rr < side; ++rr) {
        for (S32 cc = c - w > 0 ? c - w : 0; cc <= c + w && cc < side; ++cc) {
          // Shore and marked pixels keep their class.
          if (cls[rr * side + cc] == SCF_CLASS_NONE) cls[rr * side + cc] = SCF_CLASS_BAND;
        }
      }
    }
  }
  // The borders, each with up to w pixels straight inward.
  auto edge = [&](S32 r, S32 c, S32 dr, S32 dc) {
    // Nothing grows from a border pixel that already has a class; this also settles corners, which
    // are visited from two sides.
    if (cls[r * side + c] != SCF_CLASS_NONE) return;
    cls[r * side + c] = SCF_CLASS_BAND;
    for (S32 s = 1; s <= w; ++s) {
      U8& p = cls[(r + s * dr) * side + c + s * dc];
      // Growth stops at the first classified pixel and does not jump over it.
      if (p != SCF_CLASS_NONE) break;
      p = SCF_CLASS_BAND;
    }
  };
  // A tile without shore still gets this frame, and band pixels become points: with w = 1 and no
  // other class present it is two pixels wide.
  for (S32 k = 0; k < side; ++k) {
    edge(0, k, 1, 0);
    edge(k, 0, 0, 1);
    edge(side - 1, k, -1, 0);
    edge(k, side - 1, 0, -1);
  }
}

// ---- The card ----

BOOLEAN U_SCFSLWRAPPER_bInvalidateMWZeroCard() {
  // Drops the flag alone; path, grids and symbols stay until the next load overwrites them.
  ScfSLWrapper.bHasScfMW = FALSE;
  return FALSE;
}

BOOLEAN U_SCFSLWRAPPER_bEdgeMarkSLAviable() { return ScfSLWrapper.bHasScfMW; }

// The flag is cleared first and set as the last step, so a refusal at any point leaves the card
// unavailable even though some fields are already new. strPath must bring its own closing
// separator, as "ScMaster" is appended directly.
BOOLEAN U_SCFSLWRAPPER_bLoadMWEdgeMarkCardScf(const char* strPath) {
  ScfSLWrapper_Struct& s = ScfSLWrapper;
  s.bHasScfMW = FALSE;
  const int k = std::snprintf(s.strScMasterPath, sizeof s.strScMasterPath, "%sScMaster", strPath);
  if (k <= 0 || static_cast<size_t>(k) >= sizeof s.strScMasterPath) return FALSE;

  // Set-up: the head, and the hemisphere word when the file has one.
  U8 setup[SCF_SETUP_READ];
  if (card_file("%s", "setup.bin") == FALSE) return FALSE;
  const S64 nSetup = read_file(s.strTempPath, setup, sizeof setup);
  if (nSetup < 0 || U_SCFSLWRAPPER_bParseSetup(setup, static_cast<size_t>(nSetup), &s.SetupData,
                                               &s.nUTMZoneHemisphere) == FALSE) {
    return FALSE;
  }
  // UTM zones run from 1 to 60. The two prefix characters go into file names, where a zero would
  // end the name and a slash would change the directory.
  if (s.SetupData.iUTMZone < 1 || s.SetupData.iUTMZone > 60 || prefix(0) == '\0' || prefix(0) == '/' ||
      prefix(1) == '\0' || prefix(1) == '/') {
    SCF_LOG("card refused: zone %d, prefix %02x %02x\n", static_cast<int>(s.SetupData.iUTMZone),
            static_cast<unsigned char>(prefix(0)), static_cast<unsigned char>(prefix(1)));
    return FALSE;
  }
  U_SCFSLWRAPPER_vFileLevels(prefix(2), s.nFileLevels);

  // Grid definitions: the count, then whole records.
  static U8 grids[4 + SCF_MAX_GRIDS * GRIDDEF_BYTES + 1];
  if (card_file("%c%cgrddef.bin", prefix(0), prefix(1)) == FALSE) return FALSE;
  const S64 nGrids = read_file(s.strTempPath, grids, sizeof grids);
  if (nGrids < 0) return FALSE;
  if (U_SCFSLWRAPPER_bParseGridDefs(grids, static_cast<size_t>(nGrids), s.GridDefs, &s.nNumGrids) == FALSE) {
    if (s.nNumGrids > SCF_MAX_GRIDS) SCF_LOG("card refused: %d grid levels\n", static_cast<int>(s.nNumGrids));
    return FALSE;
  }

  // The shoreline level: the first probe that exists.
  const Level* level = nullptr;
  for (const Level& l : kLevels) {
    if (card_file("%s", l.probe) != FALSE && exists(s.strTempPath) != FALSE) {
      level = &l;
      break;
    }
  }
  if (level == nullptr) return FALSE;
  s.s32ZoomSL = level->zoom;
  s.s32ZoomSLIndex = level->index;
  s.dResPixSL = level->res;
  // The file behind mw20A.bin uses grid index 12, so it needs at least 13 definitions. An unusable
  // grid refuses the card; the coarser levels are not tried.
  if (U_SCFSLWRAPPER_bGridUsable(s.GridDefs, s.nNumGrids, s.s32ZoomSLIndex) == FALSE) {
    SCF_LOG("card refused: level %d (grid %d of %d) unusable\n", static_cast<int>(s.s32ZoomSL),
            static_cast<int>(s.s32ZoomSLIndex), static_cast<int>(s.nNumGrids));
    return FALSE;
  }

  // Symbol depths.
  static U8 symbols[4 + SCF_MAX_SYMBOLS * 4];
  if (card_file("%c%csymls2.bin", prefix(0), prefix(1)) == FALSE) return FALSE;
  const S64 nSymbols = read_file(s.strTempPath, symbols, sizeof symbols);
  if (nSymbols < 0 ||
      U_SCFSLWRAPPER_bParseSymbols(symbols, static_cast<size_t>(nSymbols), &s.minsym, &s.maxsym, s.SymDep) == FALSE) {
    return FALSE;
  }

  // The precision in %.12s bounds the card name, which need not end in a zero.
  SCF_LOG("MW EM card ok. %.12s,  m_nNumGrids: %d, Zoom: %d, Res: %f, minsym: %d, maxsym: %d, Nsym: %d \n",
          s.SetupData.cCardName, static_cast<int>(s.nNumGrids), static_cast<int>(s.s32ZoomSL), s.dResPixSL,
          static_cast<int>(s.minsym), static_cast<int>(s.maxsym), static_cast<int>(s.maxsym - s.minsym));
  s.bHasScfMW = TRUE;
  return TRUE;
}

// Projects the box into the card's zone, lists the cells under it row by row and reads the
// sub-file bounds. The lists are emptied first, so after a failure no cells of an earlier box
// remain.
BOOLEAN U_SCFSLWRAPPER_bPrepareSLTiling(double dLatMin, double dLatMax, double dLongMin, double dLongMax) {
  ScfSLWrapper_Struct& s = ScfSLWrapper;
  s.dLoadLatMin = dLatMin;
  s.dLoadLatMax = dLatMax;
  s.dLoadLongMin = dLongMin;
  s.dLoadLongMax = dLongMax;
  // Starts inside out, so the first corner sets all four sides.
  s.shoreExtractGridBounds = MNMXCORL{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  s.s32NumSLTiles = 0;
  s.s32NextSLTiles = 0;
  s.NumIndexBounds = 0;
  if (U_SCFSLWRAPPER_bGridUsable(s.GridDefs, s.nNumGrids, s.s32ZoomSLIndex) == FALSE) return FALSE;

  MNMXCORL& b = s.shoreExtractGridBounds;
  // All four corners count, because lines of equal latitude or longitude are generally not
  // straight along the UTM axes.
  const double corners[4][2] = {{dLatMin, dLongMin}, {dLatMin, dLongMax}, {dLatMax, dLongMin}, {dLatMax, dLongMax}};
  for (const auto& c : corners) {
    double northing = 0.0;
    double easting = 0.0;
    char zone[8];
    LLtoUTM(WGS84, c[0], c[1], &northing, &easting, s.SetupData.iUTMZone, zone, s.nUTMZoneHemisphere);
    S32 x = 0;
    S32 y = 0;
    if (trunc32(easting, &x) == FALSE || trunc32(northing, &y) == FALSE) {
      SCF_LOG("box out of the card's zone\n");
      return FALSE;
    }
    b.xmn = x < b.xmn ? x : b.xmn;
    b.xmx = x > b.xmx ? x : b.xmx;
    b.ymn = y < b.ymn ? y : b.ymn;
    b.ymx = y > b.ymx ? y : b.ymx;
  }

  const GRIDDEF& g = shore_grid();
  // First is included and end is not: with GridMinX 0 and width 1000, eastings 1500 to 3200 give
  // first 1 and end 4, thus columns 1 to 3. 64-bit arithmetic keeps the differences from
  // overflowing.
  const S64 colFirst = std::max<S64>(0, (static_cast<S64>(b.xmn) - g.GridMinX) / g.GridWidth);
  const S64 colEnd = std::min<S64>((static_cast<S64>(b.xmx) - g.GridMinX) / g.GridWidth + 1, g.nGridCol);
  const S64 rowFirst = std::max<S64>(0, (static_cast<S64>(b.ymn) - g.GridMinY) / g.GridHeight);
  const S64 rowEnd = std::min<S64>((static_cast<S64>(b.ymx) - g.GridMinY) / g.GridHeight + 1, g.nGridRow);
  for (S64 row = rowFirst; row < rowEnd; ++row) {
    for (S64 col = colFirst; col < colEnd; ++col) {
      if (s.s32NumSLTiles == SCF_MAX_SL_CELLS) {
        SCF_LOG("box holds more than %d cells, the first %d taken\n", static_cast<int>(SCF_MAX_SL_CELLS),
                static_cast<int>(SCF_MAX_SL_CELLS));
        // The break leaves the inner loop only; this ends the outer one.
        row = rowEnd;
        break;
      }
      s.s32CellIDArraySL[s.s32NumSLTiles++] = static_cast<S32>(row * g.nGridCol + col);
    }
  }

  // Sub-file bounds; one record more than the array shows that some are left out.
  U8 bounds[(SCF_MAX_SUBFILES + 1) * SCF_MNMXCORL_BYTES];
  if (card_file("%c%c%dX.bin", prefix(0), prefix(1), static_cast<int>(s.s32ZoomSL)) != FALSE) {
    const S64 n = read_file(s.strTempPath, bounds, sizeof bounds);
    if (n > 0) s.NumIndexBounds = U_SCFSLWRAPPER_s32ParseBounds(bounds, static_cast<size_t>(n), s.IndexBounds);
    if (n == static_cast<S64>(sizeof bounds)) SCF_LOG("more than %d sub-files, the first taken\n", SCF_MAX_SUBFILES);
  }
  // Without a sub-file or without a cell there is nothing to fetch.
  return s.NumIndexBounds >= 1 && s.s32NumSLTiles >= 1 ? TRUE : FALSE;
}

// Tries the sub-files whose bounds meet the cell, in letter order, until one yields a record. The
// bytes go to pTileCompressed and their count to nLengthTileC; 0 means none had it.
S32 U_SCFSLWRAPPER_s32GetScfTile(S32 nCellID) {
  ScfSLWrapper_Struct& s = ScfSLWrapper;
  const GRIDDEF& g = shore_grid();
  const S64 col = nCellID % g.nGridCol;
  const S64 row = nCellID / g.nGridCol;
  const S64 xmn = g.GridMinX + col * g.GridWidth;
  const S64 ymn = g.GridMinY + row * g.GridHeight;
  const S64 xmx = xmn + g.GridWidth;
  const S64 ymx = ymn + g.GridHeight;
  for (S32 i = 0; i < s.NumIndexBounds && i < SCF_MAX_SUBFILES; ++i) {
    const MNMXCORL& ib = s.IndexBounds[i];
    // Touching edges count as a meeting, so a neighbouring sub-file may be searched in vain before
    // the right one.
    if (ib.xmn > xmx || ib.xmx < xmn || ib.ymn > ymx || ib.ymx < ymn) continue;
    // The record's position gives the letter: prefix "ab", zoom 20 and i = 2 name ab20C.bin.
    if (card_file("%c%c%d%c.bin", prefix(0), prefix(1), static_cast<int>(s.s32ZoomSL), 'A' + i) == FALSE) continue;
    close_read_file();
    s.ReadFile = std::fopen(path_map::map(s.strTempPath).c_str(), "rb");
    if (s.ReadFile == nullptr) continue;
    struct stat st {};
    S32 length = 0;
    if (fstat(fileno(s.ReadFile), &st) == 0) {
      // The source borrows the open handle, so the file is closed only after the search.
      const SCF_SOURCE src{s.ReadFile, static_cast<S64>(st.st_size), source_read};
      length = U_SCFSLWRAPPER_s32FindCell(src, nCellID, s.pTileCompressed);
    }
    close_read_file();
    if (length > 0) {
      s.nLengthTileC = length;
      return length;
    }
  }
  return 0;
}

// Appends points to four parallel arrays from s32AddIndex on and returns how many were added.
// Cells that are not found or do not expand are passed over; a full buffer ends the work early
// with the points so far.
S32 U_SCFSLWRAPPER_s32GetSL(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT, S32 s32AddIndex,
                            S32 s32AddBufferSize) {
  ScfSLWrapper_Struct& s = ScfSLWrapper;
  if (U_SCFSLWRAPPER_bGridUsable(s.GridDefs, s.nNumGrids, s.s32ZoomSLIndex) == FALSE || s32AddIndex < 0) return 0;
  const GRIDDEF& g = shore_grid();
  // Half-width of the shore band in pixels: 1 gives a 3 × 3 square around a shore pixel, 3 gives 7
  // × 7.
  const S32 w = s.s32ZoomSL == 20 ? 1 : (s.s32ZoomSL == 40 ? 2 : 3);
  const int zone = s.SetupData.iUTMZone;
  const int hemi = s.nUTMZoneHemisphere;
  S32 n = 0;
  auto full = [&] {
    // With s32AddIndex 10 and a buffer of 12, two points fit and the third is stopped here.
    if (s32AddIndex + n < s32AddBufferSize) return false;
    SCF_LOG("max no points reached! exiting! \n");
    return true;
  };
  for (S32 c = 0; c < s.s32NumSLTiles && c < SCF_MAX_SL_CELLS; ++c) {
    const S32 id = s.s32CellIDArraySL[c];
    if (U_SCFSLWRAPPER_s32GetScfTile(id) > 0) {
      s.nLengthTileDC = SCF_TILE_BYTES;
      if (U_SCFSLWRAPPER_bExpandCell(s.pTileCompressed, s.nLengthTileC, s.pTileTemp, s.pTile) != FALSE) {
        // Remainder and quotient are taken as integers, undoing row × columns + column, before
        // they become doubles.
        const double col = id % g.nGridCol;
        const double row = id / g.nGridCol;
        const double west = g.GridMinX + col * g.GridWidth;
        const double east = west + g.GridWidth;
        const double south = g.GridMinY + row * g.GridHeight;
        const double north = south + g.GridHeight;
        double nw[2], ne[2], se[2], sw[2];  // latitude, longitude
        UTMtoLL(WGS84, north, west, zone, hemi, &nw[0], &nw[1]);
        UTMtoLL(WGS84, north, east, zone, hemi, &ne[0], &ne[1]);
        UTMtoLL(WGS84, south, east, zone, hemi, &se[0], &se[1]);
        UTMtoLL(WGS84, south, west, zone, hemi, &sw[0], &sw[1]);
        double dE[2], dS[2], p0[2];
        for (int k = 0; k < 2; ++k) {
          // Mean step per pixel: the north and south edges are averaged for the step east, the
          // west and east edges for the step south. An average edge of 0.0256 degrees gives 0.0001
          // per pixel.
          dE[k] = ((ne[k] - nw[k]) + (se[k] - sw[k])) * kStep;
          dS[k] = ((sw[k] - nw[k]) + (se[k] - ne[k])) * kStep;
          // Pixel centres lie up to 127.5 steps either side of the cell's centre, so this is the
          // centre of the north-west pixel, half a pixel in from the corner.
          p0[k] = (nw[k] + ne[k] + se[k] + sw[k]) * 0.25 - 127.5 * dE[k] - 127.5 * dS[k];
        }
        // pTileTemp can take the class map now, because pTile is complete and the packed bytes in
        // it are no longer needed.
        U_SCFSLWRAPPER_vClassMap(s.pTile, s.minsym, s.maxsym, s.SymDep, w, s.pTileTemp);
        for (S32 i = 0; i < SCF_TILE_SIDE * SCF_TILE_SIDE; ++i) {
          const U8 cls = s.pTileTemp[i];
          if (cls != SCF_CLASS_SHORE && cls != SCF_CLASS_BAND) continue;
          if (full()) return n;
          const double u = i % SCF_TILE_SIDE;
          // Rows are stored bottom-up: the first row of the image is the southernmost, the most
          // steps from p0.
          const double t = SCF_TILE_SIDE - 1 - i / SCF_TILE_SIDE;
          const double lat = p0[0] + u * dE[0] + t * dS[0];
          const double lon = p0[1] + u * dE[1] + t * dS[1];
          // Cells at the rim reach beyond the requested box, so each point is tested against it.
          if (lat < s.dLoadLatMin || lat > s.dLoadLatMax || lon < s.dLoadLongMin || lon > s.dLoadLongMax) continue;
          pdAddLat[s32AddIndex + n] = lat;
          pdAddLong[s32AddIndex + n] = lon;
          pfAddDpt[s32AddIndex + n] = 0.0F;
          pfAddBT[s32AddIndex + n] = -1.0F;
          ++n;
        }
      }
    }
    // Tested after each cell too, so that a full buffer stops the loop before another file is
    // opened.
    if (full()) return n;
  }
  return n;
}

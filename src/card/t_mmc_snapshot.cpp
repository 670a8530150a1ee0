// Screen snapshots: the PNG and thumbnail writer, the steering remote's
// screenshots and the thumbnail load.
#include "card/t_mmc_snapshot.h"

#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "card/card_hooks.h"
#include "card/t_mmc.h"
#include "card/t_mmc_devices.h"
#include "graphics/g_pixel.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_file.h"
#include "runtime/u_reset.h"

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_mmc";
// Numbers run from 1 to 99999, the five digits of a file name; 0 is kept to mean that no number
// was found.
constexpr U32 kNumbers = 100000;
// These three settings go into both deflateInit2 calls, the measuring one and the writing one; if
// they differed, the pool would be measured for another state than the one it has to hold.
constexpr int kLevel = 1;
constexpr int kWindowBits = 12;
constexpr int kMemLevel = 5;
constexpr U8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// ---- The compression pool ----
// The pool holds exactly one deflate state of the parameters above; its
// size is measured once from this host's deflate (the unit's fixed 38,584
// bytes are too few for a 64-bit zlib).
size_t s_poolBytes = 0;
std::vector<U8> s_CompressMemory;
size_t s_poolTop = 0;  // allocations are taken below this offset
std::once_flag s_poolOnce;

// Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8. Measuring and allocating share it,
// so the measured sum is exactly what the pool hands out.
size_t rounded(size_t n) { return (n + 3u) & ~static_cast<size_t>(3u); }

// Serves the request from the heap and adds its rounded size to the counter behind `opaque`.
voidpf counting_alloc(voidpf opaque, uInt items, uInt size) {
  *static_cast<size_t*>(opaque) += rounded(static_cast<size_t>(items) * size);
  return std::calloc(items, size);
}
void counting_free(voidpf, voidpf address) { std::free(address); }

// Sets up a deflate state once and throws it away, only to add up what zlib asks for. That sum is
// enough because deflate takes its memory during initialisation and none while compressing.
void measure_pool() {
  size_t need = 0;
  z_stream z{};
  z.zalloc = counting_alloc;
  z.zfree = counting_free;
  z.opaque = &need;
  if (deflateInit2(&z, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK) deflateEnd(&z);
  s_poolBytes = need;
  s_CompressMemory.assign(s_poolBytes + 4, 0);
}

// Gives up every block of the previous image at once. It has to run before each deflateInit2 on
// the pool, whose free function does nothing.
void reset_pool() {
  std::call_once(s_poolOnce, measure_pool);
  s_poolTop = s_poolBytes;
}

// ---- Database ----
bool fetch_u32(const char (&id)[5], U32* v) {
  BOOLEAN valid = FALSE;
  // The value counts only when the fetch succeeded and the entry is valid; callers fall back to
  // their defaults otherwise.
  return H_DATABASE_bFetchU32(FOURCC(id), v, &valid, nullptr) != FALSE && valid != FALSE;
}
bool fetch_float(const char (&id)[5], float* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(FOURCC(id), v, &valid, nullptr) != FALSE && valid != FALSE;
}
void put_sfid(U32 v, ITEM_PRIORITY priority) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("SFID"), v, priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void put_be16(U8* p, U32 v) {
  p[0] = static_cast<U8>(v >> 8);
  p[1] = static_cast<U8>(v);
}
void put_be32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v >> 24);
  p[1] = static_cast<U8>(v >> 16);
  p[2] = static_cast<U8>(v >> 8);
  p[3] = static_cast<U8>(v);
}
U32 get_be32(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

bool write_all(BUFFERED_IO_CONTROL* f, const void* data, U32 n) {
  // An empty chunk such as IEND passes no data, which is a success. Otherwise a short write is a
  // failure.
  if (n == 0) return true;
  return U_MMC_nBufferedWrite(data, static_cast<int>(n), f) == static_cast<int>(n);
}

// Writes one PNG chunk: length, type, data and checksum. The length covers the data alone, while
// the checksum covers type and data but not the length.
bool write_chunk(BUFFERED_IO_CONTROL* f, const char* type, const U8* data, U32 n) {
  U8 head[8];
  put_be32(head, n);
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, head + 4, 4);
  // The guard matters: crc32 with a null buffer returns the start value and would lose the
  // checksum of the type.
  if (n > 0) crc = crc32(crc, data, n);
  U8 tail[4];
  put_be32(tail, static_cast<U32>(crc));
  return write_all(f, head, 8) && write_all(f, data, n) && write_all(f, tail, 4);
}

// A screen pixel widened by shifting (the low bits zero).
inline void expand(COLOR c, U8* out) {
  // White, 0xFFFF, becomes 248, 252, 248 and not 255 in each channel.
  out[0] = static_cast<U8>((c >> 11) << 3);
  out[1] = static_cast<U8>(((c >> 5) & 0x3F) << 2);
  out[2] = static_cast<U8>((c & 0x1F) << 3);
}

// The folder's entries (names only); false when it cannot be listed.
bool list_folder(const char* folder, std::vector<std::string>* names) {
  // Names are added to the caller's list, which is not cleared first.
  TORVEX_DIR* dir = FS_OpenDir(folder);
  if (dir == nullptr) return false;
  while (TORVEX_DIRENT* e = FS_ReadDir(dir)) {
    char name[U_FILE_NAME_SIZE * 4] = {};
    FS_DirEnt2Name(e, name);
    names->emplace_back(name);
  }
  FS_CloseDir(dir);
  return true;
}

// Writes the PNG of the screen; false on a write or deflate error.
bool write_png(BUFFERED_IO_CONTROL* f, const BITMAP* bmp, U8* out, U8* row) {
  U8 ihdr[13];
  put_be32(ihdr, SNAPSHOT_WIDTH);
  put_be32(ihdr + 4, SNAPSHOT_HEIGHT);
  // 8 bits per channel and colour type 2 (RGB), matching the three bytes per pixel that `expand`
  // writes.
  ihdr[8] = 8;
  ihdr[9] = 2;
  ihdr[10] = ihdr[11] = ihdr[12] = 0;
  if (!write_all(f, kSignature, sizeof kSignature) || !write_chunk(f, "IHDR", ihdr, sizeof ihdr)) return false;

  z_stream z{};
  z.zalloc = T_MMC_pvCompressMalloc;
  z.zfree = T_MMC_vCompressFree;
  if (deflateInit2(&z, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  bool ok = true;
  // Compressed bytes gather in `out`; each time it fills up it leaves as one IDAT chunk and is
  // used again.
  z.next_out = out;
  z.avail_out = SNAPSHOT_IDAT_BYTES;
  for (U32 r = 0; r < SNAPSHOT_HEIGHT && ok; ++r) {
    const COLOR* src = G_PIXEL_pcolRow(bmp, static_cast<S32>(r));
    // Each PNG row starts with its filter type, here 0 for none, so the pixels begin at `row + 1`
    // and the buffer needs 1 + 3 × SNAPSHOT_WIDTH bytes.
    row[0] = 0;
    for (U32 x = 0; x < SNAPSHOT_WIDTH; ++x) expand(src[x], row + 1 + 3 * x);
    z.next_in = row;
    z.avail_in = SNAPSHOT_ROW_BYTES;
    // The row must be used up completely before the next one overwrites it. Emptying a full output
    // buffer inside the loop gives deflate room to go on.
    while (ok && z.avail_in > 0) {
      if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR) ok = false;
      if (ok && z.avail_out == 0) {
        ok = T_MMC_bWritePngIDATSection(f, out, SNAPSHOT_IDAT_BYTES) != FALSE;
        z.next_out = out;
        z.avail_out = SNAPSHOT_IDAT_BYTES;
      }
    }
    T_MMC_vSetLineCount(static_cast<int>(r + 1));
  }
  // The input is complete, but deflate may still hold more than one buffer of output, so finishing
  // repeats until Z_STREAM_END or an error.
  while (ok) {
    const int rc = deflate(&z, Z_FINISH);
    const U32 held = SNAPSHOT_IDAT_BYTES - z.avail_out;
    // With a free output buffer finishing always progresses: anything else is an error.
    if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && held > 0)) ok = false;
    // Written before the end test, since the last pass usually carries the tail of the stream; a
    // pass that holds nothing writes no empty chunk.
    if (ok && held > 0) ok = T_MMC_bWritePngIDATSection(f, out, held) != FALSE;
    z.next_out = out;
    z.avail_out = SNAPSHOT_IDAT_BYTES;
    if (rc == Z_STREAM_END) break;
  }
  // Reached after a failed write too, so every successful initialisation is ended.
  deflateEnd(&z);
  return ok && write_chunk(f, "IEND", nullptr, 0);
}

// Writes the thumbnail file: header, then the decimated screen.
bool write_thumbnail(BUFFERED_IO_CONTROL* f, const BITMAP* bmp, const THUMBNAIL_DATA_FILE& head) {
  // Filled byte by byte, so the layout on the card depends on neither struct padding nor byte
  // order. Byte 3, the reserved one, stays 0.
  U8 h[THUMBNAIL_HEADER_BYTES] = {};
  h[0] = head.Version;
  h[1] = head.WaypointValid;
  h[2] = head.Priority;
  h[4] = head.Image_Waypoint.u8Status;
  h[5] = head.Image_Waypoint.u8Icon;
  put_be16(h + 6, head.Image_Waypoint.u16Depth);
  put_be32(h + 8, head.Image_Waypoint.u32DateTime);
  put_be32(h + 12, static_cast<U32>(head.Image_Waypoint.s32X));
  put_be32(h + 16, static_cast<U32>(head.Image_Waypoint.s32Y));
  std::memcpy(h + 20, head.Image_Waypoint.acName, 12);
  if (!write_all(f, h, sizeof h)) return false;
  U8 line[THUMBNAIL_WIDTH * 2];
  for (U32 r = 0; r < THUMBNAIL_HEIGHT; ++r) {
    // Takes every fourth row from the bottom of the screen upwards: thumbnail row 0 is the last
    // screen row, row 1 lies four rows above it. The thumbnail height times 4 must not exceed the
    // screen height, or the row number turns negative.
    const COLOR* src = G_PIXEL_pcolRow(bmp, static_cast<S32>(SNAPSHOT_HEIGHT - 1 - 4 * r));
    // Every fourth pixel is copied as its 16-bit colour, without averaging its neighbours.
    for (U32 c = 0; c < THUMBNAIL_WIDTH; ++c) put_be16(line + 2 * c, src[4 * c]);
    if (!write_all(f, line, sizeof line)) return false;
  }
  return true;
}

// Clears the caller's pointer whatever happens, so the control cannot be closed twice. A file that
// was never opened counts as closed.
bool close_file(BUFFERED_IO_CONTROL*& f) {
  if (f == nullptr) return true;
  const bool ok = U_MMC_nBufferedClose(f) == 0;
  if (!ok) {
    // The object stays open after a failed close: give up its buffer and file.
    if (f->pFile != nullptr) std::fclose(f->pFile);
    if (f->bAllocated != FALSE) H_MEMORY_vFree(f->pcBuffer);
    H_MEMORY_vFree(f);
  }
  f = nullptr;
  return ok;
}

void no_folder_mark() {
  CARD_hooks().invalidateThumbnails();
  CARD_hooks().handleMark();
  T_MMC_vShowStatus(NO_MMC, nullptr);
}

}  // namespace

size_t T_MMC_uCompressPoolBytes() {
  std::call_once(s_poolOnce, measure_pool);
  return s_poolBytes;
}

// Hands out blocks from the top of the pool downwards: with 100 bytes left, a request for 30 takes
// 32 and leaves 68. Running out resets the unit; should that call return, the null makes
// deflateInit2 fail.
void* T_MMC_pvCompressMalloc(void*, unsigned int uItems, unsigned int uSize) {
  const size_t n = rounded(static_cast<size_t>(uItems) * uSize);
  if (n > s_poolTop) {
    ERROR_error(kSource, __LINE__, "Out of PNG compression memory");
    U_RESET_vReset(FALSE, FALSE);
    return nullptr;
  }
  s_poolTop -= n;
  return s_CompressMemory.data() + s_poolTop;
}

// Single blocks are not given back; `reset_pool` reclaims the whole pool before the next image.
void T_MMC_vCompressFree(void*, void*) {}

BOOLEAN T_MMC_bWritePngIDATSection(BUFFERED_IO_CONTROL* pFile, const U8* pData, U32 u32Length) {
  return write_chunk(pFile, "IDAT", pData, u32Length) ? TRUE : FALSE;
}

// Finds the first free number after the last one used. It returns 0 when the folder is null or
// cannot be listed, or when every number is taken, so callers must test for 0 before building a
// name.
U32 T_MMC_u32NextSnapshotNumber(const char* pcFolder) {
  std::vector<std::string> names;
  if (pcFolder == nullptr || !list_folder(pcFolder, &names)) return 0;
  U32 n = 0;
  // "SFID" holds the last number used, so the search starts one above it; without a valid entry it
  // starts at 1 and the entry is created.
  if (fetch_u32("SFID", &n)) {
    n += 1;
  } else {
    n = 1;
    put_sfid(1, P_NORMAL);
  }
  for (U32 tries = 0; tries < kNumbers; ++tries, ++n) {
    // After 99999 comes 100000, which wraps to 0 and is moved on to 1. Writing the result back to
    // `n` lets the loop count on from there, and the bound on the tries ends the search after a
    // full round.
    U32 candidate = n % kNumbers;
    if (candidate == 0) candidate = 1;
    n = candidate;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "S%05u", static_cast<unsigned>(candidate));
    bool taken = false;
    for (const std::string& name : names) {
      // Only the prefix is compared, without regard to case, so a lone "s00012.dat" is enough to
      // keep number 12 from being used for a new pair.
      if (strncasecmp(name.c_str(), prefix, std::strlen(prefix)) == 0) {
        taken = true;
        break;
      }
    }
    if (!taken) return candidate;
  }
  return 0;
}

// Saves the screen as a PNG with a thumbnail file beside it; the two are kept or deleted together.
// The bitmap must stay valid until SEMA_VIEW_RELEASE_BITMAP is signalled at the end, which happens
// on every path, as does the completion hook.
void T_MMC_vScreenDump(const BITMAP* pBitmap) {
  // 1.
  T_MMC_vShowStatus(BUSY, "");
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Without this the pool would still be used up by the previous dump.
  reset_pool();
  T_MMC_vSetLineCount(0);
  // An unusable bitmap does not end the dump here: it goes on with the default sizes, and
  // `screen_ok` later makes it a failure that removes the files.
  const bool screen_ok = pBitmap != nullptr && pBitmap->pBuffer != nullptr &&
                         pBitmap->pixels_wide_full_screen >= static_cast<S32>(SNAPSHOT_WIDTH) &&
                         pBitmap->pixels_high_full_screen >= static_cast<S32>(SNAPSHOT_HEIGHT) &&
                         pBitmap->__u32PixelWidthOfBuffer >= SNAPSHOT_WIDTH;
  // 2.
  const U32 w = screen_ok ? static_cast<U32>(pBitmap->pixels_wide_full_screen) : SNAPSHOT_WIDTH;
  const U32 h = screen_ok ? static_cast<U32>(pBitmap->pixels_high_full_screen) : SNAPSHOT_HEIGHT;
  // Space to ask for per folder, closed by a 0: the uncompressed picture, then the thumbnail. For
  // a screen of 800 × 480 the second is (200 × 120 + 16) × 2 = 48032 bytes, where the 16 extra
  // pixels make room for the 32-byte header.
  const U32 sizes[] = {SNAPSHOT_HEIGHT * SNAPSHOT_ROW_BYTES, ((w + 3) / 4 * ((h + 3) / 4) + 16) * 2, 0};
  static const char* const kFolders[] = {"SNAPSHOT", "IMAGES", nullptr};
  char* folder = T_MMC_pcDeviceMakeDirectory(kFolders, sizes);
  // 3.
  const U32 number = folder != nullptr ? T_MMC_u32NextSnapshotNumber(folder) : 0;
  // Covers a missing folder as well as a folder that cannot be listed or has no free number.
  if (number == 0) {
    no_folder_mark();
  } else {
    // The number is stored before anything is written, so a dump that fails later has still used
    // it up.
    T_MMC_vSetStatus(BUSY);
    // 4.
    put_sfid(number, P_NORMAL);
    char base[16];
    std::snprintf(base, sizeof base, "S%05u", static_cast<unsigned>(number));
    THUMBNAIL_DATA_FILE head{};
    U32 scsc = 0;
    // The position is filled in only when "SCSC" is set and the hook reports a valid one;
    // otherwise it stays 0 and WaypointValid stays FALSE.
    if (fetch_u32("SCSC", &scsc) && scsc != 0) {
      char mark[12];
      T_MMC_vHandleWaypointLanguage(mark, base);
      POINT at{0, 0};
      BOOLEAN valid = FALSE;
      CARD_hooks().handleNamedMarkWithIcon(mark, SNAPSHOT_MARK_ICON, &at, &valid);
      head.WaypointValid = valid != FALSE ? TRUE : FALSE;
      if (valid != FALSE) {
        head.Image_Waypoint.s32X = at.x;
        head.Image_Waypoint.s32Y = at.y;
      }
    }
    // 5.
    char png_name[24];
    std::snprintf(png_name, sizeof png_name, "%s.PNG", base);
    // The thumbnail carries the picture's file name with its extension, while the mark above got
    // the bare name. `head` starts zeroed and one byte is left over, so the name stays terminated.
    std::memcpy(head.Image_Waypoint.acName, png_name,
                std::min(std::strlen(png_name), sizeof head.Image_Waypoint.acName - 1));
    T_MMC_vShowStatus(BUSY, png_name);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    const std::string png_path = std::string(folder) + "/" + png_name;
    const std::string dat_path = std::string(folder) + "/" + base + ".DAT";
    BUFFERED_IO_CONTROL* png = U_MMC_psBufferedOpen(png_path.c_str(), "wb", nullptr, 0);
    BUFFERED_IO_CONTROL* dat = U_MMC_psBufferedOpen(dat_path.c_str(), "wb", nullptr, 0);
    auto* out = static_cast<U8*>(H_MEMORY_pvMalloc(SNAPSHOT_IDAT_BYTES));
    auto* row = static_cast<U8*>(H_MEMORY_pvMalloc(SNAPSHOT_ROW_BYTES));
    // 6.-10.
    bool ok = screen_ok && png != nullptr && dat != nullptr && out != nullptr && row != nullptr;
    // The thumbnail is written only after the whole PNG went through.
    if (ok) ok = write_png(png, pBitmap, out, row);
    if (ok) {
      float depth = 0.0f;
      if (fetch_float("IDEP", &depth) && depth > 0.0f) {
        // A depth of 12.34 is stored as 1234; anything above 655.35 is held at 65535, the most 16
        // bits can carry.
        head.Image_Waypoint.u16Depth = static_cast<U16>(std::lround(std::fmin(depth * 100.0f, 65535.0f)));
      }
      U32 when = 0;
      if (fetch_u32("IDTM", &when)) head.Image_Waypoint.u32DateTime = when;
      ok = write_thumbnail(dat, pBitmap, head);
    }
    // Provisional: the closes below can still turn it into a failure.
    if (ok) T_MMC_vSetStatus(SUCCESS);
    // 11. A failed close loses the file's end: a failure too.
    const bool png_created = png != nullptr, dat_created = dat != nullptr;
    // Both closes run whatever the first one returns, so neither file stays open. The created
    // flags are taken beforehand because `close_file` clears the pointers.
    if (!close_file(png)) ok = false;
    if (!close_file(dat)) ok = false;
    // The status is read again, so a change made since SUCCESS was set discards the files too.
    if (!ok || T_MMC_eStatus() != SUCCESS) {
      if (png_created) FS_Remove(png_path.c_str());
      if (dat_created) FS_Remove(dat_path.c_str());
      T_MMC_vSetStatus(FAILURE);
      log_me("[%d]%s: %s not saved", __LINE__, "T_MMC_vScreenDump", png_name);
    }
    H_MEMORY_vFree(out);
    H_MEMORY_vFree(row);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    CARD_hooks().invalidateThumbnails();
  }
  if (folder != nullptr) H_MEMORY_vFree(folder);
  // 12.
  if (T_MMC_bMessageRegistered() == FALSE) T_MMC_vShowStatus(T_MMC_eStatus(), nullptr);
  L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
  CARD_hooks().snapshotSaveComplete();
}

// Stores a finished image from the remote just as it arrived, in its own folder but with the
// numbering of the screen dumps. It owns the message's data and frees it on every path once the
// message itself is not null.
void T_MMC_vIhelmoScreenshot(MSG_IHELMO_SCREENSHOT* pMsg) {
  if (pMsg == nullptr) return;
  T_MMC_vShowStatus(BUSY, "");
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  static const char* const kFolders[] = {"IHELMO", nullptr};
  const U32 sizes[] = {pMsg->u32Length, 0};
  // Empty data asks for no folder and so ends in the NO_MMC status, like a missing card.
  char* folder = pMsg->pData != nullptr && pMsg->u32Length > 0 ? T_MMC_pcDeviceMakeDirectory(kFolders, sizes) : nullptr;
  const U32 number = folder != nullptr ? T_MMC_u32NextSnapshotNumber(folder) : 0;
  if (number == 0) {
    T_MMC_vShowStatus(NO_MMC, nullptr);
  } else {
    put_sfid(number, P_NORMAL);
    char name[16];
    std::snprintf(name, sizeof name, "S%05u.PNG", static_cast<unsigned>(number));
    T_MMC_vShowStatus(BUSY, name);
    const std::string path = std::string(folder) + "/" + name;
    BUFFERED_IO_CONTROL* f = U_MMC_psBufferedOpen(path.c_str(), "wb", nullptr, 0);
    const bool created = f != nullptr;
    bool ok = created && write_all(f, pMsg->pData, pMsg->u32Length);
    // Closes after a failed write as well, and before the file is removed.
    if (!close_file(f)) ok = false;
    if (ok) {
      T_MMC_vSetStatus(SUCCESS);
    } else {
      if (created) FS_Remove(path.c_str());
      T_MMC_vSetStatus(FAILURE);
    }
  }
  if (folder != nullptr) H_MEMORY_vFree(folder);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  H_MEMORY_vFree(pMsg->pData);
  // Cleared so that whoever releases the message cannot free the data a second time.
  pMsg->pData = nullptr;
}

// Decodes whatever bytes there are and returns TRUE only for the exact file size. The output is
// filled even on FALSE: a short file is padded with zeros, and the excess of a long one is
// ignored.
BOOLEAN T_MMC_bParseThumbnail(const U8* pu8Bytes, U32 u32Size, THUMBNAIL_DATA_FILE* pOut) {
  if (pOut == nullptr) return FALSE;
  // The bytes the file has, the rest 0.
  std::vector<U8> bytes(THUMBNAIL_FILE_BYTES, 0);
  if (pu8Bytes != nullptr) std::memcpy(bytes.data(), pu8Bytes, std::min<size_t>(u32Size, THUMBNAIL_FILE_BYTES));
  const U8* b = bytes.data();
  THUMBNAIL_DATA_FILE* t = pOut;
  t->Version = b[0];
  t->WaypointValid = b[1];
  t->Priority = b[2];
  t->u8Reserved = b[3];
  t->Image_Waypoint.u8Status = b[4];
  t->Image_Waypoint.u8Icon = b[5];
  t->Image_Waypoint.u16Depth = static_cast<U16>((b[6] << 8) | b[7]);
  t->Image_Waypoint.u32DateTime = get_be32(b + 8);
  t->Image_Waypoint.s32X = static_cast<S32>(get_be32(b + 12));
  t->Image_Waypoint.s32Y = static_cast<S32>(get_be32(b + 16));
  // Copied as 12 raw bytes; no terminator is added.
  std::memcpy(t->Image_Waypoint.acName, b + 20, 12);
  for (U32 i = 0; i < THUMBNAIL_PIXELS; ++i) {
    t->ImageData[i] =
        static_cast<U16>((b[THUMBNAIL_HEADER_BYTES + 2 * i] << 8) | b[THUMBNAIL_HEADER_BYTES + 2 * i + 1]);
  }
  return u32Size == THUMBNAIL_FILE_BYTES ? TRUE : FALSE;
}

// Takes over `pcName` and frees it, even when there is no destination to fill.
void T_MMC_vLoad_Snapshot_Thumbnail(char* pcName, THUMBNAIL_HEADER_TYPE* pDest) {
  if (pcName == nullptr) return;
  if (pDest != nullptr && pDest->snapshot != nullptr) {
    // One byte more than the file's size tells a longer file.
    std::vector<U8> bytes(THUMBNAIL_FILE_BYTES + 1, 0);
    size_t got = 0;
    // A file that cannot be opened leaves `got` at 0, so it ends as a blank thumbnail with the
    // wrong-size flag set.
    if (FILE* f = std::fopen(pcName, "rb")) {
      got = std::fread(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    if (T_MMC_bParseThumbnail(bytes.data(), static_cast<U32>(got), pDest->snapshot) == FALSE) {
      // Only ever set here, so the caller has to start from a cleared flag.
      pDest->bWrongSizeThumbnail = TRUE;
    }
    char device[U_FILE_NAME_SIZE + 1];
    std::snprintf(device, sizeof device, "%s", pcName);
    U_FILE_vMarkDeviceName(device);
    VOL_INFO vol{};
    // Without volume information both sizes are reported as 0, not as leftovers of a failed query.
    if (T_MMC_bGetVolumeInfoFromDeviceName(device, &vol) == FALSE) vol = VOL_INFO{};
    pDest->u32CardSizeKB = vol.u32TotalKB;
    pDest->u32CardAvailableKB = vol.u32FreeKB;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  H_MEMORY_vFree(pcName);
}

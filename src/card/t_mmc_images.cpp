// The image readers: snapshots and the built-in lake-chart picture.
#include "card/t_mmc_images.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "card/t_mmc.h"
#include "card/t_mmc_snapshot.h"
#include "graphics/g_bmp.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/u_file.h"
#include "runtime/u_mmc.h"

namespace {

// Turns stored pictures into 16-bit pixels of a BITMAP, reporting through the message status. The
// two readers at the end set BUSY, fill the bitmap with the background colour, wrap their source
// in a PNG_READ callback and finish with SUCCESS or FAILURE. T_MMC_bDecodePng pulls bytes through
// a Cursor, inflates one row at a time and hands each row to a callback, which chooses where its
// pixels go. T_MMC_bDecodeBmp serves as the fallback for a snapshot whose own file cannot be
// opened.
constexpr U8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr U32 kMaxChunk = 0x7FFFFFFFu;
constexpr U32 kData = SNAPSHOT_WIDTH * 3;  // 2400
constexpr U32 kBmpHeaders = 54;

U32 be32(const U8* p) {
  // The casts come before the shifts because a promoted byte of 0x80 or more shifted by 24 would
  // not fit a signed int.
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

COLOR background() { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[34] : 0; }

// Keeps the top 5, 6 and 5 bits: (255, 128, 8) gives 0xF800 | 0x0400 | 0x0001 = 0xFC01.
inline COLOR rgb565(U8 r, U8 g, U8 b) { return static_cast<COLOR>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

// A byte cursor over the source with the data's size as its bound.
class Cursor {
 public:
  // Only a reference to the callback is kept, so the callback must outlive the cursor.
  Cursor(const PNG_READ& read, U64 size) : m_read(read), m_size(size) {}
  bool take(void* out, U64 n) {
    // m_pos never exceeds m_size, so the subtraction cannot wrap, whereas m_pos + n could.
    if (n > m_size - m_pos) return false;
    auto* p = static_cast<U8*>(out);
    U64 done = 0;
    while (done < n) {
      // A source may deliver less than asked, so reading goes on until n bytes are in. When it
      // stops early, m_pos stays put although the source has moved, so a cursor that returned
      // false must not be used further.
      const int got = m_read(p + done, static_cast<int>(n - done));
      if (got <= 0) return false;
      done += static_cast<U64>(got);
    }
    m_pos += n;
    return true;
  }
  bool skip(U64 n) {
    U8 scratch[4096];
    while (n > 0) {
      const U64 k = n < sizeof scratch ? n : sizeof scratch;
      if (!take(scratch, k)) return false;
      n -= k;
    }
    return true;
  }
  U64 left() const { return m_size - m_pos; }

 private:
  const PNG_READ& m_read;
  U64 m_size;
  U64 m_pos = 0;
};

// Picks the neighbour (a left, b above, c above left) closest to a + b - c; ties go to a, then b.
// For a = 50, b = 60, c = 52 the estimate is 58, the distances are 8, 2 and 6, and b is returned.
U8 paeth(U8 a, U8 b, U8 c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the row's filter in place (bytes after the filter byte); false for
// a filter type above 4.
bool unfilter(U8 type, U8* cur, const U8* prior) {
  switch (type) {
    case 0:
      return true;
    case 1:
      // Starts at 3 because the first pixel has no left neighbour. The loop must run upwards:
      // cur[i - 3] has to be restored already.
      for (U32 i = 3; i < kData; ++i) cur[i] = static_cast<U8>(cur[i] + cur[i - 3]);
      return true;
    case 2:
      for (U32 i = 0; i < kData; ++i) cur[i] = static_cast<U8>(cur[i] + prior[i]);
      return true;
    case 3:
      for (U32 i = 0; i < kData; ++i) {
        // Held in 32 bits so that the sum keeps its carry: 200 and 100 average to 150, where a
        // byte sum would wrap to 44 and give 22.
        const U32 left = i >= 3 ? cur[i - 3] : 0;
        cur[i] = static_cast<U8>(cur[i] + ((left + prior[i]) >> 1));
      }
      return true;
    case 4:
      for (U32 i = 0; i < kData; ++i) {
        const U8 left = i >= 3 ? cur[i - 3] : 0;
        const U8 upleft = i >= 3 ? prior[i - 3] : 0;
        cur[i] = static_cast<U8>(cur[i] + paeth(left, prior[i], upleft));
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

// Rows reach the callback in file order as they are decoded, so a false result can follow rows
// already delivered. The source must start at the signature.
bool T_MMC_bDecodePng(const PNG_READ& read, U64 u64Size, bool bFilters, const PNG_ROW& row) {
  Cursor in(read, u64Size);
  U8 head[8];
  if (!in.take(head, 8) || std::memcmp(head, kSignature, 8) != 0) return false;
  U8 ihdr[8 + 13];
  if (!in.take(ihdr, sizeof ihdr)) return false;
  if (be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return false;
  const U8* d = ihdr + 8;
  // Accepts just one form: the snapshot size, 8 bits per channel, RGB, no interlace. The fixed row
  // buffers and the 3-byte pixel step in unfilter depend on it.
  if (be32(d) != SNAPSHOT_WIDTH || be32(d + 4) != SNAPSHOT_HEIGHT || d[8] != 8 || d[9] != 2 || d[10] != 0 ||
      d[11] != 0 || d[12] != 0) {
    return false;
  }
  if (!in.skip(4)) return false;

  std::vector<U8> chunk(SNAPSHOT_IDAT_BYTES);
  // The prior row starts as zeros, which is what the filters expect above the first row.
  std::vector<U8> cur(SNAPSHOT_ROW_BYTES), prior(SNAPSHOT_ROW_BYTES, 0);
  z_stream z{};
  // From here on failures leave the loops by break instead of returning, so that inflateEnd
  // releases the stream.
  if (inflateInit2(&z, 15) != Z_OK) return false;
  U64 chunk_left = 0;
  bool ended = false;
  bool ok = true;
  for (U32 r = 0; r < SNAPSHOT_HEIGHT && ok; ++r) {
    z.next_out = cur.data();
    z.avail_out = SNAPSHOT_ROW_BYTES;
    while (ok && z.avail_out > 0) {
      // Input from the current IDAT, or the next chunk's header.
      while (ok && z.avail_in == 0 && !ended) {
        if (chunk_left > 0) {
          // A long IDAT is fed in pieces of at most the buffer's size; chunk_left carries the rest
          // over to later passes, across row boundaries too.
          const U64 n = chunk_left < SNAPSHOT_IDAT_BYTES ? chunk_left : SNAPSHOT_IDAT_BYTES;
          ok = in.take(chunk.data(), n);
          chunk_left -= n;
          z.next_in = chunk.data();
          z.avail_in = static_cast<uInt>(n);
          // The chunk's CRC follows its last piece and must be passed before the next chunk header
          // can be read.
          if (ok && chunk_left == 0) ok = in.skip(4);
          break;
        }
        U8 ch[8];
        ok = in.take(ch, 8);
        if (!ok) break;
        const U32 len = be32(ch);
        // The length must leave room for the CRC within the source; the sum is taken in 64 bits so
        // it cannot wrap.
        if (len > kMaxChunk || static_cast<U64>(len) + 4 > in.left()) {
          ok = false;
          break;
        }
        if (std::memcmp(ch + 4, "IDAT", 4) == 0) {
          chunk_left = len;
          // An empty IDAT never enters the chunk_left branch, so its CRC is skipped here.
          if (len == 0) ok = in.skip(4);
        } else if (std::memcmp(ch + 4, "IEND", 4) == 0) {
          ended = true;
        } else {
          ok = in.skip(static_cast<U64>(len) + 4);
        }
      }
      if (!ok) break;
      const int rc = inflate(&z, ended ? Z_FINISH : Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        // The stream may end exactly with a full row; ending inside one means that pixel data is
        // missing.
        if (z.avail_out > 0) ok = false;
      } else if (rc == Z_BUF_ERROR) {
        // With input used up and IEND not yet seen, this result only asks for more, and the loop
        // fetches the next piece.
        if (ended || z.avail_in > 0) ok = false;  // no input left to finish the row
      } else if (rc != Z_OK) {
        ok = false;
      }
    }
    if (!ok) break;
    U8* data = cur.data() + 1;
    if (bFilters) {
      // Without bFilters this step is left out and the inflated bytes go to the callback
      // unchanged.
      if (!unfilter(cur[0], data, prior.data() + 1)) {
        ok = false;
        break;
      }
      std::memcpy(prior.data(), cur.data(), SNAPSHOT_ROW_BYTES);
    }
    row(r, data);
  }
  inflateEnd(&z);
  return ok;
}

bool T_MMC_bDecodeBmp(const PNG_READ& read, U64 u64Size, BITMAP* pBitmap) {
  if (pBitmap == nullptr) return false;
  const U32 w = static_cast<U32>(pBitmap->pixels_wide_full_screen);
  const U32 h = static_cast<U32>(pBitmap->pixels_high_full_screen);
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, padded to 16.
  const U32 padded = (w * 3 + 3) & ~3u;
  // The size must match exactly, e.g. 54 + 480 * 2400 = 1152054 for 800 by 480, and the picture
  // must fit the buffer because rows are written directly.
  if (u64Size != kBmpHeaders + static_cast<U64>(h) * padded || w > pBitmap->__u32PixelWidthOfBuffer ||
      h > pBitmap->__u32PixelHeightOfBuffer) {
    return false;
  }
  // The buffer also takes the headers, which are longer than a row of a very narrow bitmap.
  std::vector<U8> line(padded > kBmpHeaders ? padded : kBmpHeaders);
  if (read(line.data(), static_cast<int>(kBmpHeaders)) != static_cast<int>(kBmpHeaders)) return false;
  for (U32 r = 0; r < h; ++r) {
    if (read(line.data(), static_cast<int>(padded)) != static_cast<int>(padded)) return false;
    COLOR* dst = G_PIXEL_pcolRow(pBitmap, static_cast<S32>(h - 1 - r));
    for (U32 x = 0; x < w; ++x) {
      const U8 blue = line[3 * x], green = line[3 * x + 1], red = line[3 * x + 2];
      dst[x] = static_cast<COLOR>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
    }
  }
  return true;
}

// Takes ownership of pcFileName and hands it to H_MEMORY_vFree on every path, so the caller must
// not use it afterwards.
void T_MMC_vReadBMP16(char* pcFileName, BITMAP* pBitmap, U32 u32RequestID, U32* pu32LatestRequestID) {
  // 1.
  T_MMC_vSetStatus(BUSY);
  // A request overtaken by a newer one ends as SUCCESS with the bitmap untouched. The check is
  // made once, before any drawing.
  if (pu32LatestRequestID != nullptr && u32RequestID != *pu32LatestRequestID) {
    T_MMC_vSetStatus(SUCCESS);
    H_MEMORY_vFree(pcFileName);
    return;
  }
  if (pBitmap == nullptr || pcFileName == nullptr) {
    T_MMC_vSetStatus(FAILURE);
    H_MEMORY_vFree(pcFileName);
    return;
  }
  // 2.
  G_BMP_vSet(pBitmap, background());
  bool ok = false;
  // 3.
  char path[U_FILE_NAME_SIZE * 2];
  if (!U_FILE_bResolveCardName(pcFileName, path, sizeof path)) std::snprintf(path, sizeof path, "%s", pcFileName);
  struct stat st {};
  BUFFERED_IO_CONTROL* f =
      stat(path, &st) == 0 && S_ISREG(st.st_mode) ? U_MMC_psBufferedOpen(path, "rb", nullptr, 0) : nullptr;
  if (f != nullptr) {
    const PNG_READ read = [f](void* p, int n) { return U_MMC_nBufferedRead(p, n, f); };
    ok = T_MMC_bDecodePng(read, static_cast<U64>(st.st_size), true, [pBitmap](U32 r, const U8* rgb) {
      // Row 0 of the file goes to the highest y, the last row to y 0.
      const PIXEL y = static_cast<PIXEL>(SNAPSHOT_HEIGHT - 1 - r);
      for (U32 x = 0; x < SNAPSHOT_WIDTH; ++x) {
        G_PIXEL_vPut(pBitmap, static_cast<PIXEL>(x), y, rgb565(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]));
      }
    });
    U_MMC_nBufferedClose(f);
  } else {
    // 4. The BMP form of the screen's size.
    std::string bmp = pcFileName;
    const size_t dot = bmp.rfind('.');
    const size_t slash = bmp.rfind('/');
    // The extension is cut only when the dot lies after the last slash: "a.b/PIC" becomes
    // "a.b/PIC.BMP", not "a.BMP".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) bmp.resize(dot);
    bmp += ".BMP";
    char bpath[U_FILE_NAME_SIZE * 2];
    if (!U_FILE_bResolveCardName(bmp.c_str(), bpath, sizeof bpath))
      std::snprintf(bpath, sizeof bpath, "%s", bmp.c_str());
    struct stat bst {};
    if (stat(bpath, &bst) == 0 && S_ISREG(bst.st_mode)) {
      if (BUFFERED_IO_CONTROL* b = U_MMC_psBufferedOpen(bpath, "rb", nullptr, 0)) {
        const PNG_READ read = [b](void* p, int n) { return U_MMC_nBufferedRead(p, n, b); };
        ok = T_MMC_bDecodeBmp(read, static_cast<U64>(bst.st_size), pBitmap);
        U_MMC_nBufferedClose(b);
      }
    }
  }
  T_MMC_vSetStatus(ok ? SUCCESS : FAILURE);
  // 5.
  H_MEMORY_vFree(pcFileName);
}

void T_MMC_vReadShoalcraftBMP(BITMAP* pBitmap) {
  T_MMC_vSetStatus(BUSY);
  if (pBitmap == nullptr) {
    T_MMC_vSetStatus(FAILURE);
    return;
  }
  G_BMP_vSet(pBitmap, background());
  const int size = U_MMC_nShoalcraftImageSize();
  if (size <= 0) {
    T_MMC_vSetStatus(FAILURE);
    return;
  }
  const S32 width = pBitmap->pixels_wide;
  const S32 height = pBitmap->pixels_high;
  // From 835 pixels up the 800-pixel picture starts at x 35 and just fits (35 + 800); below that
  // it is aligned to the right edge, so a width of 800 gives 0.
  const S32 left = width >= 835 ? 35 : width - static_cast<S32>(SNAPSHOT_WIDTH);
  // This is the y of the first file row, and later rows count down from it: at a height of 624 row
  // 0 lands on 623 and row 479 on 144.
  const S32 top = height >= 624 ? 144 + 479 : (height - static_cast<S32>(SNAPSHOT_HEIGHT)) + 479;
  // The read position lives here and is passed by address on each call, so it must outlive the
  // decoding.
  int pos = 0;
  const PNG_READ read = [&pos](void* p, int n) { return U_MMC_nShoalcraftImageRead(p, n, &pos); };
  const bool ok = T_MMC_bDecodePng(read, static_cast<U64>(size), false, [&](U32 r, const U8* rgb) {
    const PIXEL y = static_cast<PIXEL>(top - static_cast<S32>(r));
    for (U32 x = 0; x < SNAPSHOT_WIDTH; ++x) {
      G_PIXEL_vPut(pBitmap, static_cast<PIXEL>(left + static_cast<S32>(x)), y,
                   rgb565(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]));
    }
  });
  T_MMC_vSetStatus(ok ? SUCCESS : FAILURE);
}

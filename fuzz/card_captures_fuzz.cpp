// Capture files on a card: a thumbnail file's bytes into its record, a
// snapshot and a recording header read into the list, and a snapshot's BMP
// form drawn into a bitmap. Byte 0 picks the reader; the rest is the file.
// The thumbnail and the BMP go through their readers' pure entries (bytes in,
// record or bitmap out); only the list reads files, as it reads a folder.
// A thumbnail of any size but the exact one is flagged and its record holds
// the bytes there are; the list never holds more entries than files; a BMP
// is drawn exactly when it has the screen's size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "card/t_mmc.h"
#include "card/t_mmc_images.h"
#include "card/t_mmc_list.h"
#include "card/t_mmc_snapshot.h"
#include "fuzz_env.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/path_map.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  fuzz_env::use_temp_root(
      {"/mnt", "/mnt/mmc0", "/mnt/mmc0/SNAPSHOT", "/mnt/mmc0/RECORD"},
      {"/mnt/mmc0/SNAPSHOT/S00001.DAT", "/mnt/mmc0/RECORD/R00001.DAT"});
  T_MMC_vSetCardFlags(0, MMC_FLAG_CARD_PRESENT | MMC_FLAG_WRITE_ENABLED);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* bytes = data + 1;
  const size_t n = size - 1;
  const std::string snap = path_map::map("/mnt/mmc0/SNAPSHOT");
  const std::string rec = path_map::map("/mnt/mmc0/RECORD");
  switch (data[0] % 3) {
    case 0: {
      static THUMBNAIL_DATA_FILE record;
      const BOOLEAN exact = T_MMC_bParseThumbnail(bytes, static_cast<U32>(n), &record);
      FUZZ_CHECK((exact != FALSE) == (n == THUMBNAIL_FILE_BYTES));
      FUZZ_CHECK(record.Version == (n > 0 ? bytes[0] : 0));
      if (n >= THUMBNAIL_HEADER_BYTES + 2) {
        FUZZ_CHECK(record.ImageData[0] == ((bytes[THUMBNAIL_HEADER_BYTES] << 8) | bytes[THUMBNAIL_HEADER_BYTES + 1]));
      }
      break;
    }
    case 1: {
      fuzz_env::write_file(snap + "/S00001.DAT", bytes, n);
      fuzz_env::write_file(rec + "/R00001.DAT", bytes, n);
      T_MMC_vInvalidateThumbNailList();
      FUZZ_CHECK(T_MMC_u32ThumbNailsInList() <= 2);
      char name[U_FILE_NAME_SIZE];
      U32 pos = 0;
      if (T_MMC_eFindFirstThumbNail(name, &pos) != THUMBNAIL_NONE) FUZZ_CHECK(pos == 1);
      break;
    }
    default: {
      // The bitmap's screen is small (bytes 1 and 2 give its width and
      // height, 1 to 32), so that a file of its exact size is small too; odd
      // first bytes pad the file (from byte 3 on) to that size.
      const U32 w = 1 + (n > 0 ? bytes[0] % 32 : 0);
      const U32 h = 1 + (n > 1 ? bytes[1] % 32 : 0);
      const size_t exact = 54 + static_cast<size_t>(h) * ((w * 3 + 3) & ~3u);
      std::vector<uint8_t> b(bytes + std::min<size_t>(n, 2), bytes + n);
      if (data[0] & 1) b.resize(exact, 0x5A);
      static std::vector<U32> pixels(32 * 32);
      BITMAP bmp{};
      bmp.pBuffer = pixels.data();
      bmp.pixels_wide = bmp.pixels_wide_full_screen = static_cast<S32>(w);
      bmp.pixels_high = bmp.pixels_high_full_screen = static_cast<S32>(h);
      bmp.s32ClipRight = static_cast<S32>(w) - 1;
      bmp.s32ClipTop = static_cast<S32>(h) - 1;
      bmp.__u32PixelWidthOfBuffer = (w + 1) & ~1u;  // even, as every buffer's
      bmp.__u32PixelHeightOfBuffer = h;
      size_t at = 0;
      const PNG_READ read = [&](void* p, int want) {
        const size_t take = std::min(b.size() - at, static_cast<size_t>(want < 0 ? 0 : want));
        std::memcpy(p, b.data() + at, take);
        at += take;
        return static_cast<int>(take);
      };
      const bool ok = T_MMC_bDecodeBmp(read, b.size(), &bmp);
      FUZZ_CHECK(ok == (b.size() == exact));
      FUZZ_CHECK(!ok || at == b.size());
      break;
    }
  }
  return 0;
}

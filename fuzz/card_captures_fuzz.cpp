// Capture files on a card: a thumbnail file loaded for the browser, a
// snapshot and a recording header read into the list, and a snapshot's BMP
// form drawn into a bitmap. Byte 0 picks the reader; the rest is the file.
// The list never holds more entries than files, a thumbnail of the wrong
// size is flagged, and every read ends with a status.
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

namespace {

void put(const std::string& path, const uint8_t* data, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (n > 0) std::fwrite(data, 1, n, f);
  std::fclose(f);
}

char* name_block(const std::string& s) {
  auto* p = static_cast<char*>(H_MEMORY_pvCalloc(1, U_FILE_NAME_SIZE * 2));
  std::snprintf(p, U_FILE_NAME_SIZE * 2, "%s", s.c_str());
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  fuzz_env::use_temp_root(
      {"/mnt", "/mnt/mmc0", "/mnt/mmc0/SNAPSHOT", "/mnt/mmc0/RECORD"},
      {"/mnt/mmc0/SNAPSHOT/S00001.DAT", "/mnt/mmc0/SNAPSHOT/S00001.BMP", "/mnt/mmc0/RECORD/R00001.DAT"});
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
      put(snap + "/S00001.DAT", bytes, n);
      static THUMBNAIL_DATA_FILE data_file;
      THUMBNAIL_HEADER_TYPE h{};
      h.snapshot = &data_file;
      T_MMC_vLoad_Snapshot_Thumbnail(name_block(snap + "/S00001.DAT"), &h);
      FUZZ_CHECK(n == THUMBNAIL_FILE_BYTES || h.bWrongSizeThumbnail != FALSE);
      break;
    }
    case 1: {
      put(snap + "/S00001.DAT", bytes, n);
      put(rec + "/R00001.DAT", bytes, n);
      T_MMC_vInvalidateThumbNailList();
      FUZZ_CHECK(T_MMC_u32ThumbNailsInList() <= 2);
      char name[U_FILE_NAME_SIZE];
      U32 pos = 0;
      if (T_MMC_eFindFirstThumbNail(name, &pos) != THUMBNAIL_NONE) FUZZ_CHECK(pos == 1);
      break;
    }
    default: {
      // Odd first bytes pad the file to the BMP size, so the pixels are read.
      std::vector<uint8_t> b(bytes, bytes + n);
      if (data[0] & 1) b.resize(54 + 480 * 2400, 0x5A);
      std::remove((snap + "/S00001.PNG").c_str());
      put(snap + "/S00001.BMP", b.data(), b.size());
      static std::vector<U32> pixels(800 * 480 / 2);
      BITMAP bmp{};
      bmp.pBuffer = pixels.data();
      bmp.pixels_wide = bmp.pixels_wide_full_screen = 800;
      bmp.pixels_high = bmp.pixels_high_full_screen = 480;
      bmp.s32ClipRight = 799;
      bmp.s32ClipTop = 479;
      bmp.__u32PixelWidthOfBuffer = 800;
      bmp.__u32PixelHeightOfBuffer = 480;
      U32 latest = 1;
      T_MMC_vReadBMP16(name_block(snap + "/S00001.PNG"), &bmp, 1, &latest);
      const SAVE_STATUS s = T_MMC_eStatus();
      FUZZ_CHECK(s == SUCCESS || s == FAILURE);
      FUZZ_CHECK(s == FAILURE || b.size() == 54 + 480 * 2400);
      break;
    }
  }
  return 0;
}

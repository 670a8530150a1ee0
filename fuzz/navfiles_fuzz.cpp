// Stored navigation files: exchange records from a card or the PC link,
// current-track journals and item files of the internal flash. Byte 0 picks
// the reader, the rest is the file. No reader may read or write outside its
// buffers, and what it gives back must be usable: a decoded track iterates
// within its ring, a replayed track stays in the plane with a count of at
// most a full ring, an item file fills no slot beyond its table.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_env.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/u_nav_track.h"
#include "runtime/path_map.h"

namespace {

std::string s_root;

void check_track(const TRACK& t) {
  U16 it = 0;
  POINT p{};
  int n = 0;
  while (U_NAV_eScanTrack(&t, &it, &p, nullptr) != TRACKPOINT_INVALID && n < 70000) ++n;
}

void decode(const uint8_t* data, size_t size) {
  if (size < 2) return;
  NAV_DATA_STRUCTURE_HEADER h{static_cast<U8>(data[0] % 5), static_cast<U8>(data[1] % 5), 0, 0, 0};
  void* item = T_NAV_DATA_pvDecodeItem(&h, data + 2, static_cast<U32>(size - 2));
  if (item != nullptr && h.u8Type == NAV_DATA_TYPE_TRACK) check_track(*static_cast<TRACK*>(item));
  T_NAV_DATA_vFreeItem(item);
}

void convert(const uint8_t* data, size_t size) {
  if (size < 8) return;
  std::unique_ptr<U8[]> copy(new U8[size]);
  std::memcpy(copy.get(), data, size);
  auto* h = reinterpret_cast<NAV_DATA_STRUCTURE_HEADER*>(copy.get());
  T_NAV_DATA_vBigEndianToHost(h, copy.get() + 8, static_cast<U32>(size - 8));
  h->u8Type = data[0];
  T_NAV_DATA_vHostToBigEndian(copy.get(), static_cast<U32>(size - 8));
  auto track = std::make_unique<TRACK>();
  NAV_DATA_STRUCTURE_HEADER src{data[0], data[1], 0, 0, 0};
  T_NAV_DATA_nConvertRecord(nullptr, track.get(), &src, data + 8, static_cast<U32>(size - 8));
  check_track(*track);
}

// Byte 0: bit 0 replays onto a track that is already full; the rest is the journal.
void replay(const uint8_t* flags, size_t total) {
  if (total < 1) return;
  const uint8_t* data = flags + 1;
  const size_t size = total - 1;
  auto t = std::make_unique<TRACK>();
  if ((flags[0] & 1) != 0) {
    for (U32 i = 0; i < NAV_TRACK_FULL_COUNT; ++i) U_NAV_vAddTrackPoint(t.get(), POINT{S32(i % 2), 0}, 0, FALSE);
  }
  BOOLEAN invalid = FALSE;
  const FS_I32 used = T_NAV_NVRAM_nReplayJournal(t.get(), data, static_cast<U32>(size), &invalid);
  FUZZ_CHECK(used >= 0 && static_cast<size_t>(used) <= size);
  FUZZ_CHECK(t->header.u16Count <= NAV_TRACK_FULL_COUNT);
  FUZZ_CHECK(t->header.ptLast.x >= -NV_X_LIMIT && t->header.ptLast.x <= NV_X_LIMIT);
  FUZZ_CHECK(t->header.ptLast.y >= -NV_Y_LIMIT && t->header.ptLast.y <= NV_Y_LIMIT);
  check_track(*t);
  if (t->header.u16Count > 0) U_NAV_bRemoveTrackPoint(t.get(), t->header.ptFirst);
}

// One item file in one of the three folders, read by the start-up reader
// into tables with guard bytes after them.
void item_file(const uint8_t* data, size_t size) {
  if (size < 1) return;
  static const char* const kDirs[3] = {NAV_WPTS_DIR, NAV_ROUTES_DIR, NAV_TRACKS_DIR};
  const char* dir = kDirs[data[0] % 3];
  const std::string path = path_map::map(dir) + "/1";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  constexpr size_t kTable = sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS;
  static U8 table[kTable + 64];
  std::memset(table + kTable, 0xA5, 64);
  S32 used = 0;
  T_NAV_NVRAM_vScanData(table, dir, &used);
  for (size_t i = 0; i < 64; ++i) FUZZ_CHECK(table[kTable + i] == 0xA5);
  FUZZ_CHECK(used >= 0 && used <= NAV_WAYPOINT_SLOTS);
  std::remove(path.c_str());
  FILE_HEADER h{};
  T_NAV_NVRAM_eCheckItemFile(data + 1, static_cast<U32>(size - 1), 2, &h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  s_root = fuzz_env::make_temp_folder("navfiles_fuzz.");
  ::setenv("TORVEX_ROOT", s_root.c_str(), 1);
  path_map::reset_for_tests();
  // The unit's root has its /usr; the navigation folders are made below it.
  ::mkdir(path_map::map("/usr").c_str(), 0755);
  T_NAV_NVRAM_vInit();
  // Without its folders the item-file reader never reads: stop at once
  // rather than fuzz a quarter of the inputs into nothing.
  for (const char* dir : {NAV_WPTS_DIR, NAV_ROUTES_DIR, NAV_TRACKS_DIR}) {
    struct stat st{};
    FUZZ_CHECK(::stat(path_map::map(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 4) {
    case 0:
      decode(data + 1, size - 1);
      break;
    case 1:
      convert(data + 1, size - 1);
      break;
    case 2:
      replay(data + 1, size - 1);
      break;
    default:
      item_file(data + 1, size - 1);
      break;
  }
  return 0;
}

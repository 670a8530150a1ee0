// The contour-track module over a card whose tile file comes from the
// fuzzer: the input is the whole of "cc42A.bin", the finest level (13 × 13
// cells of 32 m at 0.5 m a pixel) of a card laid out as our builder's lake
// of circular contours. A pick near the big contour, then a track from it
// and a re-offset copy; every record is whole and every byte taken from the
// heap comes back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "lake_heap_env.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_helmo.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_tilecell.h"
#include "lakechart/cl_tiles.h"
#include "lakechart/cl_walk.h"

namespace {

// The centre of the level 42 square, in metres. The level's corner and the pick point are both
// offsets from it, so moving it moves the card and the pick together.
constexpr int kE0 = 500000;
constexpr int kN0 = 5000000;
std::string g_folder;
ClInstance* g_inst = nullptr;

// Emits the low 32 bits of v, lowest byte first, whatever the byte order of the host: 15 becomes
// 0F 00 00 00. The cast to unsigned makes the shift well defined for a negative value, which comes
// out as two's complement.
void put32(std::vector<std::uint8_t>& out, std::int64_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
}

void put_double(std::vector<std::uint8_t>& out, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The name is appended to g_folder as it stands, so the folder has to be set and end in a slash
// before the first call.
void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  fuzz_env::write_file(g_folder + name, bytes.data(), bytes.size());
}

// Everything of the card but its tile file: set-up, two levels (the coarse
// one without tiles), the depth symbols, parameters and sub-file bounds.
void write_card() {
  std::vector<std::uint8_t> setup;
  put32(setup, 15);
  put32(setup, 0);
  const char prefix[16] = {'c', 'c', 'A', 0, 'F', 'U', 'Z', 'Z'};
  setup.insert(setup.end(), prefix, prefix + 16);
  write("setup.bin", setup);
  std::vector<std::uint8_t> grids;
  put32(grids, 2);
  // Half of 13 cells of 32 m is 208 m, so level 42 runs from 499792 to 500208 east. Level 40
  // shares this corner but spans 4 × 128 = 512 m.
  const int gx = kE0 - 208;
  const int gy = kN0 - 208;
  struct Level {
    int id, cell, n;
    double mpp;
  } levels[] = {{40, 128, 4, 2.0}, {42, 32, 13, 0.5}};
  for (const Level& l : levels) {
    // Each level takes nine 32-bit fields and a double, 44 bytes: id, lower corner, upper corner,
    // cell size twice, cell count twice, metres per pixel. The upper corner is derived from count
    // and cell size so that they agree.
    for (std::int64_t v : {std::int64_t{l.id}, std::int64_t{gx}, std::int64_t{gy}, std::int64_t{gx} + l.n * l.cell,
                           std::int64_t{gy} + l.n * l.cell, std::int64_t{l.cell}, std::int64_t{l.cell},
                           std::int64_t{l.n}, std::int64_t{l.n}}) {
      put32(grids, v);
    }
    put_double(grids, l.mpp);
  }
  put32(grids, FTC_CHIP_FLAG);
  put32(grids, 0);
  write("ccgrddef.bin", grids);
  std::vector<std::uint8_t> sym;
  // Two 16-bit values, 0 and 199, the first and last index of the 200 entries below; a change to
  // the loop's count has to change them too.
  sym.push_back(0);
  sym.push_back(0);
  sym.push_back(199);
  sym.push_back(0);
  for (int s = 0; s < 200; ++s) {
    // Entry 3 becomes the pair 30, 40 and entry 150 the pair 50, 0; entries 10 to 99 are 0, 0.
    const int a = s < 10 ? 10 * s : (s >= 100 ? s - 100 : 0);
    const int b = s < 10 ? 10 * s + 10 : 0;
    sym.push_back(static_cast<std::uint8_t>(a));
    sym.push_back(static_cast<std::uint8_t>(a >> 8));
    sym.push_back(static_cast<std::uint8_t>(b));
    sym.push_back(static_cast<std::uint8_t>(b >> 8));
  }
  write("ccsymls2.bin", sym);
  const std::string parms = "READBUF=1048576\nIMAGEBUF=0\n";
  write("QVParm.txt", std::vector<std::uint8_t>(parms.begin(), parms.end()));
  std::vector<std::uint8_t> bounds;
  for (std::int64_t v : {gx, gy, gx + 13 * 32, gy + 13 * 32}) put32(bounds, v);
  write("cc42X.bin", bounds);
}

// The sum reads every coordinate the counts promise, two per track point, so that a count larger
// than its array shows under a sanitizer. The last comparison gives the sum a use.
void check(const IHELMOCONTOUR* r) {
  FUZZ_CHECK(r->nCrossPoints >= 0 && r->nCrossPoints <= r->iMaxCrossPoints);
  FUZZ_CHECK(r->nTrackPoints >= 0 && r->nTrackPoints <= r->iMaxTrackPoints);
  FUZZ_CHECK(r->iInCount >= 0);
  FUZZ_CHECK((r->nTrackPoints == 0) == (r->pTrackLonLat == nullptr));
  long long sum = 0;
  for (int i = 0; i < 2 * r->nTrackPoints; ++i) sum += r->pTrackLonLat[i];
  for (int i = 0; i < r->nCrossPoints; ++i) sum += r->pCrossPoints[i].x;
  FUZZ_CHECK(sum != 0x7FFFFFFFFFFFFFFFLL);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::use_temp_root({"/card", "/card/ScMaster"},
                          {"/card/ScMaster/cc42A.bin", "/card/ScMaster/cc42X.bin", "/card/ScMaster/setup.bin",
                           "/card/ScMaster/ccgrddef.bin", "/card/ScMaster/ccsymls2.bin", "/card/ScMaster/QVParm.txt"});
  g_folder = path_map::map("/card/ScMaster") + "/";
  // The heap has to be in place before cl_malloc below. The instance is kept for the whole run,
  // and BmInit must follow the memset, which would wipe what it sets.
  fuzz_env::install_lake_heap(16u << 20);
  write_card();
  g_inst = static_cast<ClInstance*>(cl_malloc(sizeof(ClInstance)));
  std::memset(g_inst, 0, sizeof(ClInstance));
  BmInit(&g_inst->renderBuffer);
  std::snprintf(g_inst->szPath, sizeof g_inst->szPath, "%s", g_folder.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::write_file(g_folder + "cc42A.bin", data, size);
  char name[13];
  if (SCFToQVInit(g_inst, name) == 0) return 0;
  InitReadBuffer(1);
  // The baseline is taken after set-up and a fresh read buffer, so only what the pick and tracks
  // take is measured.
  const int free = ClFreeMemorySize();
  char text[IHELMO_PICK_TEXT];
  int depth = 0;
  int az[2];
  int deeper[2];
  int user[2];
  IHELMOCONTOUR* pick = SCFiHelmoInit(kE0 + 98, kN0 + 1, 20.0, 40, 10.0, text, &depth, az, deeper, user);
  if (pick != nullptr) {
    check(pick);
    FUZZ_CHECK(std::memchr(text, '\0', sizeof text) != nullptr);
    IHELMOCONTOUR* track = SCFiHelmoRequestTrack(pick, 1, 0, 0, 0, 0, 2.0, 8, 1, 1);
    if (track != nullptr) {
      check(track);
      int n = 0;
      GetFTCTrackDepths(track, &n);
      FUZZ_CHECK(n == track->nTrackPoints);
      // This copy is made from track, not from pick, so track must stay alive until the call
      // returns. The result may be null when it reaches SCFiHelmoClear.
      IHELMOCONTOUR* moved = SCFiHelmoRequestTrack(track, 5, 0, 0, 0, 0, -3.0, 8, 2, 0);
      if (moved != nullptr) check(moved);
      SCFiHelmoClear(moved);
      SCFiHelmoClear(track);
    }
    SCFiHelmoClear(pick);
  }
  // Buffers still held would count as lost bytes, so they are emptied before the comparison, and
  // the read buffer is reset just as it was before the baseline.
  GetSCFImageTerminate();
  CleariHelmoTileBuffer();
  EmptySCFTileBuffer();
  InitReadBuffer(1);
  FUZZ_CHECK(ClFreeMemorySize() == free);
  return 0;
}

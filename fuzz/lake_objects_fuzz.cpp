// The lake-chart object enumeration over fuzzed object files: the input is
// written as "pnts.bin", "lnames.bin", the shield file of 16 m a pixel and
// "objlst.txt" of a card of eight levels (our builder's grids). Every kind
// is enumerated around the lake, the type names of a few ids are looked up,
// and the heap is whole again after each enumeration.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_env.h"
#include "lake_grids_env.h"
#include "lake_heap_env.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_enum.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_records.h"

namespace {

std::string g_folder;
constexpr const char* kFiles[] = {"mnpnts.bin", "mnlnames.bin", "mncities.bin", "mn25S.bin", "mnobjlst.txt"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::use_temp_root({"/card", "/card/ScMaster"},
                          {"/card/ScMaster/mnpnts.bin", "/card/ScMaster/mnlnames.bin", "/card/ScMaster/mncities.bin",
                           "/card/ScMaster/mn25S.bin", "/card/ScMaster/mnobjlst.txt"});
  g_folder = path_map::map("/card/ScMaster") + "/";
  fuzz_env::install_lake_heap(8u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* name : kFiles) fuzz_env::write_file(g_folder + name, data, size);
  fuzz_env::use_lake_grids(g_folder);
  WantExtendedText = 1;
  MinPopulation = 0;
  MaxNamesPerTile = 1000;
  QVImageBounds = MNMXCORL{490000, 4990000, 510000, 5010000};
  const int before = ClFreeMemorySize();
  for (const int kind : {3, -3, 4, 13, 11, 12}) {
    SCFObjectEnum* e = nullptr;
    if (SCFBeginEnumObjects(500000, 5000000, 4000.0, 16.0, kind, &e) == 0) {
      FUZZ_CHECK(e == nullptr);
      continue;
    }
    const bool names = kind == 11 || kind == 12;
    SCFObjectRecord* r = nullptr;
    int n = 0;
    while ((names ? SCFEnumNextName(e, &r) : SCFEnumNextObject(e, &r)) != 0) {
      FUZZ_CHECK(r->textLength >= 0 && static_cast<int>(std::strlen(r->text)) == r->textLength);
      FUZZ_CHECK(r->kind == (kind < 0 ? -kind : kind));
      if (names) FUZZ_CHECK(r->textLength <= 67);
      cl_free(r);
      FUZZ_CHECK(++n < 1000000);
    }
    SCFEndEnumObjects(e);
    FUZZ_CHECK(ClFreeMemorySize() == before);
  }
  for (const int id : {0, 1, 7, 17, 123456}) {
    char dst[8];
    const int found = SCFGetObjectNameFromID(id, dst, sizeof dst);
    FUZZ_CHECK(std::strlen(dst) < sizeof dst);
    FUZZ_CHECK(found == 1 || dst[0] == '\0');
  }
  return 0;
}

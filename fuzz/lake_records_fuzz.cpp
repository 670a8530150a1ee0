// The lake-chart object records and "text.bin" over fuzzed bytes: the input
// is decoded as point and name records, then written as a card's text file
// from which a few object ids are looked up; every text handed out is
// terminated at its length.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_env.h"
#include "lake_heap_env.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_records.h"

namespace {

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::use_temp_root({"/card", "/card/ScMaster"}, {"/card/ScMaster/mntext.bin"});
  g_folder = path_map::map("/card/ScMaster") + "/";
  fuzz_env::install_lake_heap(4u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + NAME_RECORD_BYTES <= size; at += NAME_RECORD_BYTES) {
    PointObject p{};
    DecodePointRec(&p, data + at);
    FUZZ_CHECK(std::strlen(p.name) <= POINT_NAME_BYTES);
    FUZZ_CHECK(p.kind == KIND_SYMBOL || p.kind == KIND_TEXT || p.kind == KIND_SHIELD);
    NameObject n{};
    DecodeNameRec(&n, data + at);
    FUZZ_CHECK(std::strlen(n.name) <= PLACE_NAME_BYTES && std::strlen(n.code) <= 2);
  }
  fuzz_env::write_file(g_folder + "mntext.bin", data, size);
  std::snprintf(SCFPath, sizeof SCFPath, "%s", g_folder.c_str());
  std::strcpy(MapPrefix, "mn");
  InitReadBuffer(1);
  WantExtendedText = 1;
  int before = -1;  // taken once the file layer holds its cache
  for (const std::uint32_t id : {0u, 0u, 1u, 10u, 17u, 1000u, 0x7FFFFFFFu}) {
    PointObject p{};
    p.objectId = id;
    p.textFlag = 1;
    char* text = nullptr;
    const int n = GetObjectText(&p, &text);
    FUZZ_CHECK(n >= 0);
    if (text != nullptr) {
      FUZZ_CHECK(static_cast<int>(std::strlen(text)) <= n);
      cl_free(text);
    } else {
      FUZZ_CHECK(n == 0);
    }
    GetObjectText(nullptr, nullptr);
    if (before < 0) before = ClFreeMemorySize();
    FUZZ_CHECK(ClFreeMemorySize() == before);
  }
  return 0;
}

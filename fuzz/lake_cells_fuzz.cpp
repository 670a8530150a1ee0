// A lake's cell file and its package header: any bytes walked as 16-byte
// records. Every placed cell lies at or after the one before it, the walk
// reads whole records only and ends, and the fields keep their widths.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fishspot/CFishSearch.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<U8> bytes(data, data + size);
  CFishSearch::COutputHeader h{};
  FUZZ_CHECK((CFS_bReadOutputHeader(bytes.data(), bytes.size(), &h) != 0) == (size >= CFS_OUTPUT_HEADER_BYTES));

  CFS_CELL_CURSOR cursor{};
  CFishSearch::CCfsData cell{};
  U64 previous = 0;
  size_t cells = 0;
  while (CFS_bNextCell(bytes.data(), bytes.size(), &cursor, &cell) != 0) {
    FUZZ_CHECK(cursor.offset <= size && cursor.offset % CFS_CELL_RECORD_BYTES == 0);
    FUZZ_CHECK(cursor.position >= previous);
    previous = cursor.position;
    FUZZ_CHECK(cell.plan <= 15 && cell.prof <= 15 && cell.region <= 15 && cell.mainlakeDist <= 15);
    FUZZ_CHECK(cell.springMorning <= 3 && cell.autumnAfternoon <= 3);
    FUZZ_CHECK(++cells <= size / CFS_CELL_RECORD_BYTES);
  }
  return 0;
}

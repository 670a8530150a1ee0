// The lake-chart cards' grid-shift file: the first 100 bytes are its header,
// the rest one record. Neither is terminated. A sound header has at least one
// column, a record length the read buffer holds and positive cell sizes; the
// record of a point lies on a record boundary after the header; a record
// shifts only a point inside its bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "lakechart/cl_utm.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t headerBytes = size < LLTRAN_HEADER_BYTES ? size : LLTRAN_HEADER_BYTES;
  // Copies of exactly the given bytes: AddressSanitizer sees a read past them.
  const std::vector<char> header(data, data + headerBytes);
  const std::vector<char> record(data + headerBytes, data + size);

  LLTRANHEADER h{};
  if (LLTranParseHeader(header.data(), header.size(), &h) != 0) {
    FUZZ_CHECK(h.n >= 1);
    FUZZ_CHECK(h.L >= 1 && h.L <= LLTRAN_RECORD_MAX);
    FUZZ_CHECK(h.cellWidth > 0 && h.cellHeight > 0);
    const double probes[][2] = {{h.xOrigin, h.yOrigin},
                                {h.xOrigin + h.cellWidth * 1.5, h.yOrigin + h.cellHeight * 0.5},
                                {h.xOrigin - h.cellWidth, h.yOrigin},
                                {h.xOrigin + h.cellWidth * h.n, h.yOrigin + h.cellHeight * h.n},
                                {1e308, -1e308}};
    for (const auto& p : probes) {
      long offset = 0;
      if (LLTranRecordOffset(&h, p[0], p[1], &offset) != 0) {
        FUZZ_CHECK(offset >= LLTRAN_HEADER_BYTES);
        FUZZ_CHECK((offset - LLTRAN_HEADER_BYTES) % h.L == 0);
      }
    }
  }

  LLTRANCELL cell{};
  if (LLTranParseRecord(record.data(), record.size(), &cell) != 0) {
    FUZZ_CHECK(record.size() >= 3 && record.size() <= LLTRAN_RECORD_MAX);
    const double probes[][2] = {{cell.xMin, cell.yMin}, {cell.xMax, cell.yMax}, {0, 0}};
    for (const auto& p : probes) {
      double point[2] = {p[0], p[1]};
      const bool inside = cell.xMin <= p[0] && p[0] <= cell.xMax && cell.yMin <= p[1] && p[1] <= cell.yMax;
      FUZZ_CHECK((LLTranApply(&cell, point) != 0) == inside);
      if (!inside) FUZZ_CHECK(std::memcmp(point, p, sizeof point) == 0);
    }
  }
  return 0;
}

// A live-map log image (header, sub-header, records, check value) through
// the log reader. Every record handed on lies whole inside the image (the
// image is held in a buffer exactly as long as the input, so a read past its
// end is caught), records are only read from an acceptable header, and the
// count handed on never exceeds what the header claims or the bytes hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "livemap/u_datafilemng_format.h"

namespace {

struct Seen {
  size_t count = 0;
  double sum = 0;
};

void on_point(const DataFileMng_LogPoint& p, void* ctx) {
  auto* seen = static_cast<Seen*>(ctx);
  ++seen->count;
  seen->sum += static_cast<double>(p.fDpt) + p.dLat;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<U8> image(data, data + size);
  Seen seen;
  DataFileMng_LogRead read{};
  const DATAFILEMNG_LOG_READ result = U_DATAFILEMNG_eReadLog(image.data(), image.size(), &read, on_point, &seen);
  if (result != DATAFILEMNG_LOG_OK) {
    if (seen.count != 0) std::abort();
    return 0;
  }
  if (U_DATAFILEMNG_bHeaderAcceptable(read.header) == FALSE) std::abort();
  if (seen.count != static_cast<size_t>(read.s32Records)) std::abort();
  if (read.s32Records > read.header.s32Data && read.s32Records != 0) std::abort();
  const size_t offset = read.header.u32vers == DATAFILEMNG_VERSION_11 ? DATAFILEMNG_V11_DATA_OFFSET
                                                                       : DATAFILEMNG_V10_DATA_OFFSET;
  const size_t record = U_DATAFILEMNG_uRecordSize(read.header.u32vers, read.sub.nSampleFields);
  if (offset + record * seen.count > size) std::abort();
  return 0;
}

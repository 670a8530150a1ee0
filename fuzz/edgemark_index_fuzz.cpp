// The index walk of an edge-mark sub-file: the first four bytes are the cell
// looked for, the rest the file. Every read stays inside the file, and a
// found record fits the reader's buffer and is the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "livemap/u_scfslwrapper.h"

namespace {
struct File {
  const uint8_t* p;
  size_t n;
};
BOOLEAN read_at(void* ctx, S64 offset, U8* buf, S32 n) {
  const File& f = *static_cast<File*>(ctx);
  if (offset < 0 || n < 0 || static_cast<uint64_t>(offset) + static_cast<uint64_t>(n) > f.n) std::abort();
  std::memcpy(buf, f.p + offset, static_cast<size_t>(n));
  return TRUE;
}
U8 s_out[SCF_TILE_BUFFER];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  S32 cell = 0;
  std::memcpy(&cell, data, 4);
  File f{data + 4, size - 4};
  const SCF_SOURCE src{&f, static_cast<S64>(f.n), read_at};
  const S32 n = U_SCFSLWRAPPER_s32FindCell(src, cell, s_out);
  if (n < 0 || n > SCF_TILE_BUFFER || static_cast<size_t>(n) > f.n) std::abort();
  return 0;
}

/*
 * Reads little-endian card fields through db_fread: read_le builds an integer from the bytes, and
 * the typed readers narrow it to a signed value or take its bits as a double.
 */
#include "lakechart/cl_byteorder.h"

#include <bit>
#include <cstdint>

#include "lakechart/cl_fileio.h"

int nCalls = 0;

namespace {

// Category of the statistics under which these reads are counted.
constexpr int kReadCategory = 0;

std::uint64_t read_le(FILE* f, int bytes) {
  unsigned char b[8] = {};
  db_fread(b, kReadCategory, bytes, f);
  std::uint64_t v = 0;
  // Highest byte first: 34 12 gives 0x12, then 0x1234.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

}  // namespace

CL_BOOL IsByteSwapNeeded() { return FALSE; }

void swap16(void*) {}

void swap32(void*) {}

short cl_freadS16(FILE* f) { return static_cast<short>(static_cast<std::uint16_t>(read_le(f, 2))); }

int cl_freadS32(FILE* f) {
  ++nCalls;
  return static_cast<int>(static_cast<std::uint32_t>(read_le(f, 4)));
}

double cl_freadF64(FILE* f) { return std::bit_cast<double>(read_le(f, 8)); }

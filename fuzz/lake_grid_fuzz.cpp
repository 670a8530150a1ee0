// A lake package's "grid.txt": any bytes read as lines of key and value.
// The zone and datum the record held before stay unless a zone token sets
// the zone; the projection flag is set only by a "proj=utm" token.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fishspot/CReadGridFile.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the given bytes: AddressSanitizer sees a read past them.
  const std::vector<char> text(data, data + size);
  CReadGridFile::Lake_Data d{};
  d.s32UtmZone = -12345;
  d.m_eDatum = CReadGridFile::GRS80;
  CReadGridFile::vParseLakeGrid(text.data(), text.size(), d);
  FUZZ_CHECK(d.m_eDatum == CReadGridFile::GRS80);
  // Centres are whole metres.
  FUZZ_CHECK(d.dUtmXCenter == static_cast<double>(static_cast<S32>(d.dUtmXCenter)));
  FUZZ_CHECK(d.dUtmYCenter == static_cast<double>(static_cast<S32>(d.dUtmYCenter)));
  bool zoneToken = false;
  for (size_t i = 0; i + 5 < size; ++i) zoneToken |= data[i] == '+' && std::memcmp(data + i + 1, "zone=", 5) == 0;
  if (!zoneToken) FUZZ_CHECK(d.s32UtmZone == -12345);
  return 0;
}

// A lake-chart card's lake-list lines over fuzzed bytes: the input is cut at
// line feeds into lines of at most 255 characters, as the file reader takes
// them, and each goes through the line reader. A line read keeps its name and
// county within their fields; a line refused leaves the record empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chart/u_chart_generic_shoalcraft.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::size_t at = 0;
  while (at < size) {
    std::string line;
    while (at < size && line.size() < 255) {
      const char c = static_cast<char>(data[at++]);
      line.push_back(c);
      if (c == '\n') break;
    }
    SCLakeListItem item;
    std::memset(&item, 0x5A, sizeof item);
    if (U_CHART_GENERIC_bParseLakeListLine(line.c_str(), &item) != FALSE) {
      if (std::memchr(item.cLakeName, 0, sizeof item.cLakeName) == nullptr) std::abort();
      if (std::memchr(item.cCounty, 0, sizeof item.cCounty) == nullptr) std::abort();
      if (item.cLakeName[0] == '\0') std::abort();
    } else if (item.cLakeName[0] != '\0' || item.cCounty[0] != '\0' || item.u32Acres != 0) {
      std::abort();
    }
  }
  return 0;
}

// Deleting around a position in one recorded log of arbitrary bytes. The file
// never grows, keeps its first 52 header bytes, loses exactly the records it
// reports, leaves no temporary file behind, and stays whole when unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "livemap_store_env.h"

namespace {

std::vector<U8> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const U8 settings = livemap_fuzz::take_input(data, size);
  const std::string path = path_map::map(livemap_fuzz::kLog);
  DataFileMng_Struct& d = DataFileMng;
  // A circle of up to 26 m around the origin, in a box that takes any log box.
  U_DATAFILEMNG_vSetCursor(0.0, 0.0, 1.0 + (settings >> 4) * 4.0);
  d.dLoadLatMin = d.dLoadLongMin = -1e300;
  d.dLoadLatMax = d.dLoadLongMax = 1e300;
  const S32 removed = U_DATAFILEMNG_s32DeleteDataFromFile(livemap_fuzz::kLogName);
  const std::vector<U8> after = read_all(path);
  FUZZ_CHECK(removed >= 0);
  FUZZ_CHECK(after.size() <= size);
  FUZZ_CHECK(access(path_map::map(livemap_fuzz::kTemp).c_str(), F_OK) != 0);
  if (removed == 0) {
    FUZZ_CHECK(after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0));
  } else {
    FUZZ_CHECK(after.size() >= 56 && std::memcmp(after.data(), data, 52) == 0);
    const auto count = [](const U8* p) {
      return static_cast<S64>(static_cast<S32>(p[52] | p[53] << 8 | p[54] << 16 | static_cast<U32>(p[55]) << 24));
    };
    FUZZ_CHECK(count(after.data()) == count(data) - removed);
  }
  FUZZ_CHECK(d.fpLoadLogFile == nullptr);
  return 0;
}

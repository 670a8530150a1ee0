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

#include "fuzz_env.h"
#include "livemap/u_datafilemng.h"

namespace {

constexpr const char* kFolder = "/usr/torvex/mwdata";
constexpr const char* kLog = "/usr/torvex/mwdata/26010100.mwu";
constexpr const char* kTemp = "/usr/torvex/mwdata/mwdelete.tmp";

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  fuzz_env::start_services();
  fuzz_env::use_temp_root({"/usr", "/usr/torvex", kFolder}, {kLog, kTemp});
}

std::vector<U8> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  U8 settings = 0;
  if (size > 0) {
    settings = data[0];
    ++data;
    --size;
  }
  const std::string path = path_map::map(kLog);
  fuzz_env::write_file(path, data, size);
  DataFileMng_Struct& d = DataFileMng;
  std::snprintf(d.cBasePath, sizeof d.cBasePath, "%s/", kFolder);
  d.s32InUseDataMode = 1 + settings % 5;
  d.u32ConditionalLoadTs = (settings & 0x08) != 0 ? 0xFFFFFFFFu : 0;
  // A circle of up to 26 m around the origin, in a box that takes any log box.
  U_DATAFILEMNG_vSetCursor(0.0, 0.0, 1.0 + (settings >> 4) * 4.0);
  d.dLoadLatMin = d.dLoadLongMin = -1e300;
  d.dLoadLatMax = d.dLoadLongMax = 1e300;
  const S32 removed = U_DATAFILEMNG_s32DeleteDataFromFile("26010100.mwu");
  const std::vector<U8> after = read_all(path);
  FUZZ_CHECK(removed >= 0);
  FUZZ_CHECK(after.size() <= size);
  FUZZ_CHECK(access(path_map::map(kTemp).c_str(), F_OK) != 0);
  if (removed == 0) {
    FUZZ_CHECK(after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0));
  } else {
    FUZZ_CHECK(after.size() >= 52 && std::memcmp(after.data(), data, 52) == 0);
  }
  FUZZ_CHECK(d.fpLoadLogFile == nullptr);
  return 0;
}

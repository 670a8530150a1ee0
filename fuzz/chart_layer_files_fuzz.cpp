// The chart layer list's card files over fuzzed bytes. The input is four
// parts, each of the first three after a 16-bit little-endian length (the
// last takes the rest): "setup.bin", "<pp>mdata.bin", "<pp>minfo.txt" and
// "partial.txt" (none when empty). The pure readers take each part; then the
// same files stand as one layer folder on both card slots and the list is
// rebuilt from them (the dual-slot pass reads the information file and the
// metadata twice). Every text of the list stays within its field, and each
// slot's layer folder gives at most one entry.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "chart/u_chart_generic_layers.h"
#include "fuzz_env.h"
#include "runtime/path_map.h"

namespace {

std::string g_scmaster[2];

bool ended(const char* text, std::size_t size) { return std::memchr(text, 0, size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::start_services();
  fuzz_env::use_temp_root({"/mnt", "/mnt/mmc0", "/mnt/mmc0/lake", "/mnt/mmc0/lake/scmaster", "/mnt/mmc1",
                           "/mnt/mmc1/lake", "/mnt/mmc1/lake/scmaster"},
                          {});
  for (int s = 0; s < 2; ++s) g_scmaster[s] = path_map::map("/mnt/mmc" + std::to_string(s) + "/lake/scmaster/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const U8* parts[4] = {};
  size_t lengths[4] = {};
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    size_t n = size - at;
    if (part < 3) {
      if (size - at < 2) {
        n = 0;
      } else {
        n = data[at] | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        if (n > size - at) n = size - at;
      }
    }
    parts[part] = data + at;
    lengths[part] = n;
    at += n;
  }

  // The pure readers.
  LAYERITEM item{};
  BOOLEAN valid = FALSE;
  if (U_CHART_GENERIC_bParseMetaData(parts[1], static_cast<U32>(lengths[1]), &item, &valid, TRUE, nullptr, nullptr)) {
    FUZZ_CHECK(valid == TRUE);
    FUZZ_CHECK(ended(item.cLakeName, sizeof item.cLakeName) && ended(item.cCountyName, sizeof item.cCountyName) &&
               ended(item.cStateName, sizeof item.cStateName) && ended(item.cLayerType, sizeof item.cLayerType) &&
               ended(item.cGroupLakeId, sizeof item.cGroupLakeId) && ended(item.cLayerId, sizeof item.cLayerId) &&
               ended(item.cVersion, sizeof item.cVersion) &&
               ended(item.cLayerDescriptor, sizeof item.cLayerDescriptor));
  }
  char group[20];
  char version[64];
  if (U_CHART_GENERIC_bParseMetaData(parts[1], static_cast<U32>(lengths[1]), nullptr, &valid, FALSE, group,
                                     version)) {
    FUZZ_CHECK(ended(group, sizeof group) && ended(version, sizeof version));
  }
  char lake[64];
  char county[32];
  char state[32];
  char type[16];
  if (U_CHART_GENERIC_bParseLayerInfo(parts[2], static_cast<U32>(lengths[2]), lake, county, state, type)) {
    FUZZ_CHECK(ended(lake, sizeof lake) && ended(county, sizeof county) && ended(state, sizeof state) &&
               ended(type, sizeof type));
  }
  char id[64];
  if (U_CHART_GENERIC_bParsePartialLine(parts[3], static_cast<U32>(lengths[3]), id)) {
    FUZZ_CHECK(ended(id, sizeof id) && id[0] != 0);
  }

  // The same files as one layer folder on both slots.
  char prefix[2] = {'m', 'p'};
  if (lengths[0] >= 10) {
    prefix[0] = static_cast<char>(parts[0][8]);
    prefix[1] = static_cast<char>(parts[0][9]);
  }
  const bool usable = prefix[0] > ' ' && prefix[0] < 0x7F && prefix[0] != '/' && prefix[1] > ' ' &&
                      prefix[1] < 0x7F && prefix[1] != '/';
  std::string written[2][4];
  for (int s = 0; s < 2; ++s) {
    const std::string& folder = g_scmaster[s];
    written[s][0] = folder + "setup.bin";
    fuzz_env::write_file(written[s][0], parts[0], lengths[0]);
    if (usable) {
      written[s][1] = folder + prefix[0] + prefix[1] + "mdata.bin";
      written[s][2] = folder + prefix[0] + prefix[1] + "minfo.txt";
      fuzz_env::write_file(written[s][1], parts[1], lengths[1]);
      fuzz_env::write_file(written[s][2], parts[2], lengths[2]);
    }
    if (lengths[3] > 0) {
      written[s][3] = folder + "partial.txt";
      fuzz_env::write_file(written[s][3], parts[3], lengths[3]);
    }
  }
  BOOLEAN mp0 = FALSE;
  BOOLEAN mp1 = FALSE;
  BOOLEAN cg0 = FALSE;
  BOOLEAN cg1 = FALSE;
  U_CHART_GENERIC_vSetupMapPicker(1, 1, &mp0, &mp1, &cg0, &cg1);
  const U32 n = U_CHART_GENERIC_u32NumOfRecords();
  FUZZ_CHECK(n <= 2);
  FUZZ_CHECK(U_CHART_GENERIC_u32NumOfDuplicateRecords() <= 1);
  FUZZ_CHECK(U_CHART_GENERIC_u32NumOfPartialRecords() <= 2);
  for (U32 i = 0; i < n; ++i) {
    const char* cacheId = U_CHART_GENERIC_pGetChartCacheID(i);
    FUZZ_CHECK(cacheId != nullptr && (std::strcmp(cacheId, "0AA") == 0 || std::strcmp(cacheId, "1AA") == 0));
    FUZZ_CHECK(ended(U_CHART_GENERIC_pGetLayerID(i), 16));
  }
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfDuplicateRecords(); ++i) {
    FUZZ_CHECK(ended(U_CHART_GENERIC_pGetDuplicateProductLayerVersion(i), 64));
  }
  FUZZ_CHECK(U_CHART_GENERIC_pGetDuplicateProductLayerID(U_CHART_GENERIC_u32NumOfDuplicateRecords()) == nullptr);
  for (const auto& slot : written) {
    for (const std::string& file : slot) {
      if (!file.empty()) std::remove(file.c_str());
    }
  }
  U_CHART_GENERIC_vResetLayerListForTests();
  return 0;
}

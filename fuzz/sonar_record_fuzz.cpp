// The card's sonar recordings as the playback reader takes them. Byte 0
// picks the modes; with bit 7 clear the rest is one ping record parsed from
// memory, else two bytes give the index file's length, the index follows
// and the rest is the data file of one beam slot, played through the reader
// from files of the run's own folder. A delivered ping carries at most
// 89,000 samples, its count matching, and a beam of the pipeline's five;
// every read ends with a known result and a bounded delay.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "card/t_mmc_playback.h"
#include "card/t_mmc_record_format.h"
#include "fuzz_env.h"
#include "runtime/h_database.h"
#include "sonar/sonar_states.h"

namespace {

std::string s_folder;
std::vector<U8> s_samples(MAX_SAMPLES_PER_PING);

std::string file(const char* name) { return s_folder + "/R00001/" + name; }

void remove_root() {
  for (const char* name : {"B001.SON", "B001.IDX"}) std::remove(file(name).c_str());
  rmdir((s_folder + "/R00001").c_str());
  rmdir(s_folder.c_str());
}

void put(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(file(name).c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void check_ping(const PING_DESCRIPTOR& p) {
  FUZZ_CHECK(p.u32NumberOfSamples <= MAX_SAMPLES_PER_PING);
  FUZZ_CHECK(p.Beam < NUMBER_OF_BEAMS);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  s_folder = fuzz_env::make_temp_folder("torvex_sonar_record_fuzz_");
  mkdir((s_folder + "/R00001").c_str(), 0755);
  std::atexit(remove_root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  PING_DESCRIPTOR p{};
  p.pu8RawSonarData = s_samples.data();
  if ((data[0] & 0x80) == 0) {
    SON_MEMORY_SOURCE source(data + 1, size - 1);
    SON_RECORD_FIELDS fields{};
    if (T_MMC_eParsePingRecord(source, &p, &fields) == SON_PARSE_OK) {
      check_ping(p);
      FUZZ_CHECK(p.u32NumberOfSamples == (fields.u32RecordedSamples < MAX_SAMPLES_PER_PING
                                               ? fields.u32RecordedSamples
                                               : MAX_SAMPLES_PER_PING));
      FUZZ_CHECK(source.position() <= size - 1);
    }
    return 0;
  }
  if (size < 3) return 0;
  const size_t index = std::min<size_t>(static_cast<size_t>(data[1] | (data[2] << 8)), size - 3);
  put("B001.IDX", data + 3, index);
  put("B001.SON", data + 3 + index, size - 3 - index);
  if (T_MMC_bOpenPlaybackFile((s_folder + "/R00001.DAT").c_str(), TRUE) == FALSE) return 0;
  static const U32 kModes[] = {PLAYBACK_MODE_FORWARD_SLOW, 8, PLAYBACK_MODE_4XFORWARD, PLAYBACK_MODE_REVERSE,
                               PLAYBACK_MODE_2XREVERSE, PLAYBACK_MODE_END_FILL, PLAYBACK_MODE_BEGIN,
                               PLAYBACK_MODE_2XFORWARD};
  for (int i = 0; i < 48; ++i) {
    const U32 mode = kModes[((data[0] >> (i % 3)) + i / 6) & 7];
    S32 delay = -1;
    BOOLEAN seek = FALSE;
    const U32 r = T_MMC_u32ReadPingFromMMC(&p, &delay, mode, &seek);
    FUZZ_CHECK(r == MMC_READ_NOTHING || r == MMC_READ_PING || r == MMC_READ_END_OF_SLOT || r == MMC_READ_BLANK);
    FUZZ_CHECK(delay >= 0 && delay <= 4000);
    if (r == MMC_READ_PING) check_ping(p);
  }
  T_MMC_bOpenPlaybackFile(nullptr, FALSE);
  return 0;
}

// Shared set-up of the recording and playback tests: card 0 mounted by the
// card task, pings to record, the recording's files read back, recordings
// written by our own python writer (tools/sonarrec), and the view task's
// notices taken from its mailbox.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "card/t_mmc_playback.h"
#include "card/t_mmc_record.h"
#include "card_env.h"
#include "file_bytes.h"
#include "sonar/sonar_states.h"
#include "support/test_paths.h"

namespace card_test {

inline U32 be32(const std::vector<U8>& b, size_t at) {
  return (static_cast<U32>(b[at]) << 24) | (static_cast<U32>(b[at + 1]) << 16) | (static_cast<U32>(b[at + 2]) << 8) |
         b[at + 3];
}

inline void set_float(const char (&item)[5], float value, bool valid = true) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(item), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  if (!valid) H_DATABASE_vDeleteEntry(FOURCC(item));
}
inline float get_float(const char (&item)[5], float absent = -12345.0f) {
  float v = absent;
  H_DATABASE_bFetchFloat(FOURCC(item), &v, nullptr, nullptr);
  return v;
}

// A ping with its own sample buffer.
struct Ping {
  std::vector<U8> samples = std::vector<U8>(MAX_SAMPLES_PER_PING + 16, 0);
  PING_DESCRIPTOR d{};
  Ping(BEAM beam = 1, U32 stamp = 0, U32 count = 100, U8 transducer = 1) {
    d.Beam = beam;
    d.u32TimeStampMilliSeconds = stamp;
    d.u32NumberOfSamples = count;
    d.u8Transducer = transducer;
    d.u8TransmitCycles = 8;
    d.u8TransmitPower = 3;
    d.u32TransmitFrequencyHertz = 200000;
    d.u32SamplePeriodMicroSeconds = 26;
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<U8>(i);
    d.pu8RawSonarData = samples.data();
  }
};

class RecordTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ASSERT_TRUE(insert(0));
    start();
    poll();
    traffic();
    ASSERT_NE(T_MMC_u8CardFlags(0) & MMC_FLAG_CARD_PRESENT, 0);
  }
  void TearDown() override {
    T_MMC_vCloseSonarMMCFiles(FALSE);
    T_MMC_bOpenPlaybackFile(nullptr, FALSE);
    take_view_start();
    CardTest::TearDown();
  }

  static std::string record_folder() { return host("/mnt/mmc0/RECORD"); }
  static std::string rec(const std::string& name) { return record_folder() + "/" + name; }

  // Starts a recording, driven on the virtual clock.
  BOOLEAN open_recording() {
    BOOLEAN ok = FALSE;
    drive([&] { ok = T_MMC_bOpenSonarMMCFiles(); });
    return ok;
  }

  // The view task's start notices posted since the last look (file names).
  static std::vector<std::string> take_view_start() {
    std::vector<std::string> names;
    while (MSGHEADER* msg = L_MBOX_Receive(M_VIEW)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      if (g->Cmd == CMD_ID_PING_START) names.emplace_back(reinterpret_cast<const MSG_PING_VIEW_START*>(msg)->sFileName);
      H_MEMORY_vDumpMail(msg);
    }
    return names;
  }

  // Writes a recording into `folder` with the python writer from a JSON layout.
  static void python_write(const std::string& folder, const std::string& layout_json) {
    fs::create_directories(folder);
    const std::string layout = folder + "/layout.json";
    std::ofstream(layout) << layout_json;
    const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tools/sonarrec/sonar_recording.py write '" +
                            folder + "' '" + layout + "'";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
    fs::remove(layout);
  }
  // The python reader's verdict on a recording (0: sound); `cut`: one ended by
  // a refused write, whose header counts that record too.
  static int python_check(const std::string& dat, bool cut = false) {
    const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR +
                            "/tools/sonarrec/sonar_recording.py check '" + dat + "'" + (cut ? " cut" : "") + " >&2";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
};

}  // namespace card_test

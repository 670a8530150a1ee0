// The in-line test's commands: the test station's line through the frame
// machine, each completed frame to T_INLINETEST_bProcessCommand and its
// handler, "#t" with a test number and its parameters to the test runner.
// The board is the simulated one; the platform paths and the working folder
// are a root of the run's own; sleeps and timed waits run on the virtual
// clock, moved on by a thread of the harness.
//
// Three commands are not run, and the harness turns their letter into 'p'
// (the GPU query): 'l', which hands its text to the shell; 'x', which ends
// the process; and 'f' with 3, which waits for the GPS task's answer.
//
// The properties: the reply is a text within the buffer; the runner is only
// ever in one of the tests the unit has, with a result of the three; the
// status texts stay terminated within their fields.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "inlinetest/t_inlinetest.h"
#include "inlinetest/t_inlinetest_state.h"
#include "runtime/h_database.h"
#include "runtime/path_map.h"

namespace {

const std::set<U32> kTests = {WAITING_FOR_TEST,
                              TESTING_KEYPAD,
                              TESTING_DISPLAY,
                              TESTING_CONTRAST,
                              TESTING_BACK_LIGHT,
                              TESTING_BUZZER,
                              TESTING_SONAR,
                              TESTING_SPEED,
                              TESTING_TRANSDUCER_WATER_TEMPERATURE,
                              TESTING_SPEED_WATER_TEMPERATURE,
                              TESTING_BATTERY_VOLTAGE,
                              TESTING_NAND_MAP,
                              TESTING_NAND_SIM,
                              TESTING_INTERNAL_GPS,
                              TESTING_MMC,
                              TESTING_IF_MMC_CARD_PRESENT,
                              TESTING_EXTERNAL_NMEA,
                              TEST_SONAR_TUNING,
                              TESTING_TRANSDUCER_ID,
                              TESTING_FINISHED_PASS,
                              TESTING_FINISHED_FAIL,
                              TESTING_MFI,
                              TESTING_BLUETOOTH,
                              TESTING_WIFI};

std::string s_root;
int s_cwd = -1;

bool excluded(const INLINETEST_RX& rx) {
  const U8 code = inlinetest::s_tLookupCommand[rx.nCommand].u8FunctionCode;
  if (code == 'l' || code == 'x') return true;
  return code == 'f' && std::strtol(reinterpret_cast<const char*>(rx.au8Buffer), nullptr, 10) == 3;
}

template <size_t N>
bool terminated(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  fuzz_env::use_temp_root({"/tmp", "/usr", "/usr/torvex", "/usr/torvex/wpts", "/usr/torvex/routes",
                           "/usr/torvex/tracks", "/usr/torvex/cr_track", "/mnt", "/mnt/mmc0", "/mnt/mmc1"},
                          {"/root_fsVersion.txt"});
  s_root = path_map::map("/");
  s_cwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (s_cwd < 0) std::abort();
  L_MBOX_DefineSema(M_INLINETEST, SEMA_MBOX_INLINETEST);
  fuzz_env::start_line_peer(10);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  T_INLINETEST_vResetForTests();
  std::vector<U8> line(data, data + size);
  // First the excluded commands' letters are turned into the query.
  for (bool again = true; again;) {
    again = false;
    INLINETEST_RX rx{};
    T_INLINETEST_vRxInit(&rx);
    size_t letter = 0;
    for (size_t i = 0; i < line.size() && !again; ++i) {
      const auto was = rx.eState;
      const BOOLEAN call = T_INLINETEST_bRxByte(&rx, line[i]);
      if (was == inlinetest::RX_WAIT_COMMAND) letter = i;
      if (call != FALSE && excluded(rx)) {
        line[letter] = 'p';
        again = true;
      }
    }
  }
  INLINETEST_RX rx{};
  T_INLINETEST_vRxInit(&rx);
  for (const U8 byte : line) {
    if (T_INLINETEST_bRxByte(&rx, byte) == FALSE) continue;
    // The software-version query writes its file into the working folder:
    // the root's while the command runs (libFuzzer's own paths are relative
    // to the folder it was started in).
    FUZZ_CHECK(::chdir(s_root.c_str()) == 0);
    T_INLINETEST_bProcessCommand(rx.nCommand, rx.au8Buffer);
    FUZZ_CHECK(::fchdir(s_cwd) == 0);
    FUZZ_CHECK(std::memchr(rx.au8Buffer, 0, INLINETEST_BUFFER_BYTES) != nullptr);
    rx.au8Buffer[0] = 0;
    inlinetest_detail::TASK_STATE& s = inlinetest_detail::state();
    FUZZ_CHECK(kTests.count(s.eCurrentTest) == 1);
    FUZZ_CHECK(s.eTestResult == PENDING || s.eTestResult == PASS || s.eTestResult == FAIL);
    FUZZ_CHECK(terminated(s.acStartingTest) && terminated(s.acLastKeyAction) && terminated(s.acPrevKeyAction));
    FUZZ_CHECK(terminated(s.acSonarResult));
  }
  T_INLINETEST_vResetForTests();
  fuzz_env::drain_mailboxes();
  return 0;
}

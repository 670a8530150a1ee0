// Values from outside the unit that the board reads: a key-script file is
// read up to its bound and a folder or unreadable file is logged; invalid
// TORVEX_FB and TORVEX_UARTn values are reported in one line each and the
// default is used.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "board/dd_uart.h"
#include "board/fb_device.h"
#include "board/h_uart.h"
#include "board/sim_keys.h"
#include "board/sim_serial.h"
#include "support/log_capture.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

namespace {

std::string file_of(const std::string& path, size_t bytes, char fill) {
  std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
  return path;
}

TEST(KeyScriptFile, ReadUpToItsBound) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  const U32 max = SIM_KEYS_SCRIPT_MAX_BYTES;
  struct Case {
    std::string path;
    size_t expect;
    bool cut;
  };
  const Case cases[] = {
      {file_of(dir.path() + "/short", 20, '#'), 20, false},
      {file_of(dir.path() + "/empty", 0, '#'), 0, false},
      {file_of(dir.path() + "/below", max - 1, '#'), max - 1, false},
      {file_of(dir.path() + "/at", max, '#'), max, false},
      {file_of(dir.path() + "/above", max + 1, '#'), max, true},
      // Endless: memory stays bounded.
      {"/dev/zero", max, true},
  };
  for (const Case& c : cases) {
    test_support::LogCapture log;
    std::string text = "stale";
    EXPECT_EQ(TRUE, SIM_KEYS_bReadScriptFile(c.path.c_str(), &text)) << c.path;
    EXPECT_EQ(c.expect, text.size()) << c.path;
    EXPECT_EQ(c.cut ? 1 : 0, log.count("key script: " + c.path + " is longer than 65536 bytes: the rest is ignored"))
        << c.path;
  }
  // The file's own text comes back as it is.
  std::ofstream(dir.path() + "/keys") << "100 view 50\n200 exit 0";
  std::string text;
  ASSERT_EQ(TRUE, SIM_KEYS_bReadScriptFile((dir.path() + "/keys").c_str(), &text));
  EXPECT_EQ("100 view 50\n200 exit 0", text);
}

TEST(KeyScriptFile, FolderOrUnreadableFileIsLogged) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  struct Case {
    std::string path;
    std::string line;
  };
  const Case cases[] = {
      {dir.path(), "key script: " + dir.path() + " is a folder, not a file"},
      {dir.path() + "/missing", "key script: " + dir.path() + "/missing cannot be read (No such file or directory)"},
  };
  for (const Case& c : cases) {
    test_support::LogCapture log;
    std::string text = "stale";
    EXPECT_EQ(FALSE, SIM_KEYS_bReadScriptFile(c.path.c_str(), &text)) << c.path;
    EXPECT_TRUE(text.empty()) << c.path;
    EXPECT_EQ(1, log.count(c.line)) << log.text();
  }
}

TEST(FrameBufferChoice, ValueNeitherSimNorDevIsReportedOnce) {
  test_support::TempRoot root;
  for (const char* bad : {"SIM", "", "simulated", "dev "}) {
    test_support::LogCapture log;
    setenv("TORVEX_FB", bad, 1);
    FB_DEVICE_vUse(nullptr);
    EXPECT_EQ(&g_fbDeviceSimulated, FB_DEVICE_pOps()) << bad;
    FB_DEVICE_pOps();
    EXPECT_EQ(1, log.count(std::string("display: TORVEX_FB \"") + bad +
                           "\" is neither sim nor dev: the device at /dev/fb0 decides"))
        << log.text();
  }
  test_support::LogCapture log;
  for (const char* good : {"sim", "dev"}) {
    setenv("TORVEX_FB", good, 1);
    FB_DEVICE_vUse(nullptr);
    FB_DEVICE_pOps();
  }
  EXPECT_EQ(0, log.count("TORVEX_FB"));
  unsetenv("TORVEX_FB");
  FB_DEVICE_vUse(nullptr);
}

TEST(UartFromTheEnvironment, InvalidDeviceIsReportedAndTheLineSimulated) {
  test_support::TempRoot root;
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string plain = file_of(dir.path() + "/plain", 3, 'x');
  struct Case {
    std::string value;
    const char* why;
  };
  const Case cases[] = {
      {"", "is empty"},
      {dir.path() + "/missing", "names nothing that exists"},
      {plain, "names no character device"},
      {dir.path(), "names no character device"},
  };
  for (const Case& c : cases) {
    test_support::LogCapture log;
    setenv("TORVEX_UART2", c.value.c_str(), 1);
    H_UART_u32Setup(2, 9600, FALSE);
    unsetenv("TORVEX_UART2");
    EXPECT_EQ(1, log.count("uart 2: TORVEX_UART2 \"" + c.value + "\" " + c.why + ": the simulated line is used"))
        << log.text();
    EXPECT_GT(DD_UART_psInfo(2)->dev_handle, 0) << c.value;
    EXPECT_FALSE(sim_serial::peer_path(2).empty()) << c.value;
    DD_UART_vKill(2);
    sim_serial::shutdown();
    std::filesystem::remove(root.host("/dev/ttyO3"));
  }
}

// A unit device link left under the root by an earlier run (here naming
// /dev/null, a character device that opens) is not the line: the simulated
// line replaces it and is listed for its peer.
TEST(UartLink, ALinkLeftByAnEarlierRunIsReplacedByThisRunsLine) {
  test_support::TempRoot root;
  const std::string link = root.host("/dev/ttyO3");
  std::filesystem::create_directories(std::filesystem::path(link).parent_path());
  std::filesystem::create_symlink("/dev/null", link);
  EXPECT_TRUE(sim_serial::needs_line(2, link));
  H_UART_u32Setup(2, 9600, FALSE);
  EXPECT_GT(DD_UART_psInfo(2)->dev_handle, 0);
  EXPECT_FALSE(sim_serial::needs_line(2, link)) << "this run's own link";
  EXPECT_FALSE(sim_serial::peer_path(2).empty());
  EXPECT_NE(std::filesystem::read_symlink(link), "/dev/null");
  EXPECT_EQ(std::filesystem::read_symlink(link).string().rfind("/dev/pts/", 0), 0u)
      << std::filesystem::read_symlink(link);
  DD_UART_vKill(2);
  sim_serial::shutdown();
  std::filesystem::remove(link);
  // A device node of its own (not a link) is the unit's and is kept; a
  // missing one is made.
  EXPECT_TRUE(sim_serial::needs_line(2, link));
  EXPECT_FALSE(sim_serial::needs_line(2, "/dev/null"));
}

}  // namespace

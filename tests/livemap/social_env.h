// Shared set-up of the shared-tile tests: a root of their own with card slot
// 0's folders, the manager's folders pointing at it, the log caught, and the
// manager's state forgotten afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "livemap/u_socialdatamng.h"
#include "support/command_output.h"
#include "support/log_capture.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace social_test {

namespace fs = std::filesystem;

// Puts the one global manager back to an unloaded state, so that no test sees the folders,
// inventory or load box of another. It can be called repeatedly, since the file pointer is nulled
// once closed.
inline void reset_social_state() {
  SocialDataMng_Struct& s = SocialDataMng;
  if (s.fpLoadTileFile != nullptr) std::fclose(s.fpLoadTileFile);
  s.fpLoadTileFile = nullptr;
  s.cBasePath[0] = s.cRootPath[0] = s.cMwPath[0] = s.cLoadTilePath[0] = '\0';
  s.bHasInventory = FALSE;
  // The keys stay in the array; the zero count is what marks them as unused.
  s.u32InventoryEntries = 0;
  s.bUseSocialData = FALSE;
  s.bDisplaySocialFrames = FALSE;
  s.nSLcnt = 0;
  s.s32TilesThisArea = s.s32NextTile = s.s32SplitX = s.s32SplitY = 0;
  s.dLoadLatMin = s.dLoadLatMax = s.dLoadLongMin = s.dLoadLongMax = 0.0;
}

class SocialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come first, because it empties the folder paths that the next call sets.
    reset_social_state();
    U_SOCIALDATAMNG_vSetCardFolders(0);
  }
  // Runs before root_ is destroyed, so a tile file still open is closed while its folder exists.
  void TearDown() override { reset_social_state(); }

  std::string host(const std::string& unit) const { return root_.host(unit); }
  std::string base() const { return host("/mnt/mmc0/mwsocial"); }
  std::string card() const { return host("/mnt/mmc0"); }
  std::string recordings() const { return host("/mnt/mmc0/mwdata"); }

  static void write_text(const std::string& path, const std::string& text) {
    // The parent folders are made first, since an ofstream does not create them.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read_text(const std::string& path) {
    // A missing file reads as an empty string, just like an empty one.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Runs the test-data writer (tools/socialtiles) with a JSON description.
  void writer(const std::string& what, const std::string& desc, const std::string& out) {
    const std::string descPath = root_.path() + "/desc.json";
    write_text(descPath, desc);
    fs::create_directories(fs::path(out).parent_path());
    std::string output;
    // Error output is merged into the captured text so that a failed run shows its cause in the
    // assertion below.
    const int rc = test_support::command_output(std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR +
                                                    "/tools/socialtiles/socialtiles.py " + what + " " + descPath +
                                                    " '" + out + "' 2>&1",
                                                &output);
    // A failure here ends only this helper, not the calling test.
    ASSERT_EQ(rc, 0) << output;
  }
  // A package holding text entries {name, text}.
  void package(const std::string& out, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string desc = "{\"entries\": [";
    for (size_t i = 0; i < entries.size(); ++i) {
      // Name and text go in unescaped, so they must already be valid inside a JSON string. The
      // entry {a, x} becomes {"name": "a", "text": "x"}, with a comma before each entry but the
      // first.
      desc += (i ? ", " : "") + std::string("{\"name\": \"") + entries[i].first + "\", \"text\": \"" +
              entries[i].second + "\"}";
    }
    writer("package", desc + "]}", out);
  }

  test_support::TempRoot root_;
  test_support::LogCapture log_;
};

}  // namespace social_test

// The simulated internal flash's raw sectors: a regular file under the
// mapped root, written and read by sector, as long as the file; nothing at
// all under the root "/".
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "board/h_movinand.h"
#include "runtime/path_map.h"
#include "support/temp_root.h"

namespace {

TEST(MovinandFlash, SectorsLandAtTheirOffsetsInTheRootsFile) {
  test_support::TempRoot root;
  EXPECT_EQ(H_MOVINAND_sImagePath(), root.path() + "/movinand.img");
  std::vector<U8> buf(1000, 0xEE);
  // A missing file is an empty flash.
  EXPECT_EQ(H_MOVINAND_u32ReadSectors(0, buf.data(), 512), 0u);
  const std::vector<U8> a(700, 0x11), b(512, 0x22);
  ASSERT_EQ(H_MOVINAND_bWriteSectors(2, a.data(), 700), TRUE);
  ASSERT_EQ(H_MOVINAND_bWriteSectors(0, b.data(), 512), TRUE);
  std::ifstream in(root.path() + "/movinand.img", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(raw.size(), 1024u + 700u);
  EXPECT_EQ(raw.substr(0, 512), std::string(512, '\x22'));
  EXPECT_EQ(raw.substr(512, 512), std::string(512, '\0'));  // never written
  EXPECT_EQ(raw.substr(1024), std::string(700, '\x11'));
  // Reads stop at the end of the flash.
  EXPECT_EQ(H_MOVINAND_u32ReadSectors(2, buf.data(), 1000), 700u);
  EXPECT_EQ(buf[699], 0x11);
  EXPECT_EQ(buf[700], 0xEE);
  EXPECT_EQ(H_MOVINAND_u32ReadSectors(4, buf.data(), 1000), 0u);
  EXPECT_EQ(H_MOVINAND_u32ReadSectors(0, nullptr, 10), 0u);
}

TEST(MovinandFlash, NoRawFlashUnderTheRootSlash) {
  ::setenv("TORVEX_ROOT", "/", 1);
  path_map::reset_for_tests();
  std::vector<U8> buf(512, 1);
  EXPECT_EQ(H_MOVINAND_sImagePath(), "");
  EXPECT_EQ(H_MOVINAND_bWriteSectors(0, buf.data(), 512), FALSE);
  EXPECT_EQ(H_MOVINAND_u32ReadSectors(0, buf.data(), 512), 0u);
  ::unsetenv("TORVEX_ROOT");
  path_map::reset_for_tests();
}

}  // namespace

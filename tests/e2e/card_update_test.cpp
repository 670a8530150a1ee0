// End to end: a signed software update on the card in slot 1 and the
// platform's key in the mapped root. The unit asks the first question (a
// dialog over the view), right ("Yes") and left ("No, do not abort") hand
// the update over: the process ends with status 21 and the hand-over file
// names the file as the unit does. The card also gets its "profile.txt".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "card/update_files.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

bool decode_copy(const std::string& png, test_support::DecodedPng* img) {
  const std::string copy = png + ".copy.png";
  std::error_code ec;
  fs::copy_file(png, copy, fs::copy_options::overwrite_existing, ec);
  std::string error;
  return !ec && test_support::decode_png(copy, img, &error);
}

// Pixels of the screen's middle that differ between two screens.
int changed_middle(const test_support::DecodedPng& a, const test_support::DecodedPng& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = a.height / 4; y < a.height * 3 / 4; ++y) {
    for (int x = a.width / 4; x < a.width * 3 / 4; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
  }
  return n;
}

TEST(CardUpdate, SignedUpdateAskedAndHandedOver) {
  test_support::TempRoot root{test_support::kFolderOnly};
  card_test::Signer signer(root.path() + "/keys");
  ASSERT_TRUE(signer.ok());
  fs::create_directories(root.path() + "/usr/torvex/sbin");
  fs::copy_file(signer.pub(), root.path() + "/usr/torvex/sbin/PublicKey.key");
  const card_test::Bytes update = signer.update(4096, {"model=all", "version=2400"});
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // Each answer is pressed once its question is up and the card task holds
  // the keys. quit_sec only ends a unit the test lost; each wait allows a
  // minute (was 35-40 s), as the unit is seconds late on a loaded machine.
  TorvexProcess unit(root.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}});
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.output("system started")) << unit.out();
  // The view before the card: a whole screen.
  ASSERT_TRUE(wait.screen_changes(test_support::DecodedPng{})) << unit.out();
  const test_support::DecodedPng before = wait.screen();
  const size_t inserted = unit.out().size();
  card_test::write_bytes(root.path() + "/cards/sd1/UPDATE.BIN", update);
  ASSERT_TRUE(wait.output("update question \"Replacing the software on this unit")) << unit.out();
  // The card task holds the keys for its questions.
  ASSERT_TRUE(wait.until([inserted](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_MMC claims", inserted) != std::string::npos;
  })) << unit.out();
  EXPECT_TRUE(wait.until([&before](const std::string&, const test_support::DecodedPng& s) {
    return s.width == 800 && changed_middle(before, s) > 20000;
  })) << "the question's dialog over the view";
  // RIGHT ("Yes") asks the second question; LEFT ("No, do not abort") hands
  // the update over, and the unit ends itself.
  ASSERT_TRUE(pad.press("right")) << pad.error();
  ASSERT_TRUE(wait.output("update question \"Abort software update to version 2.400\"")) << unit.out();
  ASSERT_TRUE(pad.press("left")) << pad.error();
  EXPECT_EQ(unit.wait_exit(40s), 21) << unit.out();
  std::ifstream hand_over(root.path() + "/tmp/up_fname.txt", std::ios::binary);
  const std::string named((std::istreambuf_iterator<char>(hand_over)), std::istreambuf_iterator<char>());
  EXPECT_EQ(named, "/mnt/mmc1/UPDATE.BIN");
  EXPECT_TRUE(fs::exists(root.path() + "/cards/sd1/profile.txt"));
  EXPECT_NE(unit.out().find("exit from file"), std::string::npos);
  // The last screen is the progress screen: one colour from edge to edge
  // around the centred progress line.
  test_support::DecodedPng last;
  ASSERT_TRUE(decode_copy(png, &last));
  int off = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < last.width; ++x) off += last.at(x, y) != last.at(0, 0) ? 1 : 0;
  }
  EXPECT_EQ(off, 0) << "the top rows in the progress screen's colour\n" << unit.out();
  EXPECT_EQ(last.at(last.width - 1, last.height - 1), last.at(0, 0));
}

}  // namespace

// The flash maintenance run whole in a temporary root, in process: the view
// task on the simulated panel, the card task's slot running the routine,
// the virtual clock. What it does and shows for each method, what it leaves
// alone when the signatures do not call for a method, and the simulated
// flash's raw file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "board/h_movinand.h"
#include "board/png_write.h"
#include "board/sim_fb.h"
#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "support/language_env.h"
#include "support/log_capture.h"
#include "support/png_decode.h"
#include "support/svc_fixture.h"
#include "ui/u_view.h"
#include "unit/u_movinand.h"
#include "movinand_env.h"

namespace movinand_test {
namespace {

// The image copy moves the flash in steps of this size, so sizes such as MiB + 5 or MiB + 100
// reach a short second step.
constexpr U32 MiB = 1024u * 1024u;

// Bytes that differ at every position of a few MiB.
std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  // 131 is odd, so 256 neighbouring bytes take all 256 values, and the (i >> 9) * 7 term shifts
  // each run of 512 bytes by 7 against the one before. With seed 1, byte 0 is 1, byte 1 is 132 and
  // byte 512 is 8, so a block written in its neighbour's place shows up.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + (i >> 9) * 7 + seed) & 0xFF);
  return s;
}

// The last log line of the maintenance that starts with `prefix`.
std::string last_line(const test_support::LogCapture& log, const std::string& prefix) {
  const std::string text = log.text();
  const std::string key = "movinand: " + prefix;
  // Progress is logged again at each step with a new figure; searching from the end gives the
  // final one.
  const size_t at = text.rfind(key);
  if (at == std::string::npos) return "";
  const size_t end = text.find_first_of("\r\n", at);
  // 10 is the length of "movinand: ", so the result still begins with the prefix. A last line
  // without a line end is taken up to the end of the text.
  return text.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10);
}

// The contents depend on fixed seeds only, so two calls give equal trees. The files cover a small
// one, one that passes 1 MiB by five bytes, one two folders down and an empty one.
void make_tree(const std::string& top) {
  write_file(top + "/a.bin", pattern(3000, 1));
  write_file(top + "/big.bin", pattern(MiB + 5, 2));
  write_file(top + "/sub/deep/b.bin", pattern(700, 3));
  write_file(top + "/sub/empty.bin", "");
}

// Names the suite; the set-up, the root and the run helpers come from MovinandRun.
class Movinand : public MovinandRun {};

// COMPARE runs only when the card's SIGNATURE equals the flash's signature file, hence "SIG 1" on
// both sides. The flash then holds movinand.sig, which the card's folder lacks, and the compare
// still succeeds.
TEST_F(Movinand, FolderCompareOfEqualTreesIsDoneOnTheMaintenanceScreen) {
  make_tree(card("maps"));
  make_tree(flash(""));
  write_file(flash("movinand.sig"), "SIG 1");
  card_inf("FILE = maps\r\nMETHOD = COMPARE\r\nSIGNATURE = SIG 1\r\n");
  const std::string line = run();
  EXPECT_EQ(line, "DONE: Directory /mnt/mmc0/maps was compared successfully");
  // A result signals one of two clicks: the good one for DONE, the bad one for ERROR.
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(signalled(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(item("CCST"), STATE_UPDATING_CODE);
  EXPECT_EQ(item("CVEW"), static_cast<U32>(COLOR_TEST9_PRIORITY));
  EXPECT_EQ(item("SVL9"), static_cast<U32>(TRUE));
  // The view task shows the result's dialog on 0x2080: the screen is the
  // maintenance view's drawing of the result line.
  std::vector<U32> words(800 * 480 / 2 + 2, 0);
  BITMAP reference{};
  // The bitmap draws into words, which must live as long as reference is read. Two 16-bit pixels
  // share a U32, so the picture takes 192000 words.
  G_BUFFERS_pCreateBitmap(800, 480, &reference, words.data());
  U_MOVINAND_vDrawProgressScreen(&reference, nullptr);
  auto same_as_reference = [&] {
    for (S32 y = 0; y < 480; ++y) {
      for (S32 x = 0; x < 800; ++x) {
        if (shown(x, y) != G_PIXEL_colorGetPhysicalPixel(&reference, x, G_PIXEL_s32Row(&reference, 479 - y))) return false;
      }
    }
    return true;
  };
  // The view task draws it on its own time; a loaded machine may take a while.
  ASSERT_TRUE(test_support::eventually(same_as_reference, 30000));
  EXPECT_EQ(shown(2, 2), 0x2080);
  // Two blank pictures would also have matched, so the middle line must hold more than 300 pixels
  // that are not background, which only a wide dialog gives.
  int dialog = 0;
  for (S32 x = 0; x < 800; ++x) dialog += shown(x, 240) != 0x2080 ? 1 : 0;
  EXPECT_GT(dialog, 300);
  // And its PNG.
  std::string png = root.path() + "/movinand.png";
  // With TORVEX_UI_PNG_DIR set, the picture goes to that folder instead of the temporary root.
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR")) png = std::string(dir) + "/movinand.png";
  ASSERT_EQ(PNG_bWriteRgb565(png.c_str(), SIM_FB_pcolShown(), 800, 480, SIM_FB_LINE_BYTES), TRUE);
  test_support::DecodedPng picture;
  std::string why;
  ASSERT_TRUE(test_support::decode_png(png, &picture, &why)) << why;
  // Two opposite corners show the background and the centre shows the dialog. The PNG holds 8 bits
  // per channel, so the expected 16-bit colours are widened first.
  EXPECT_EQ(picture.at(0, 0), test_support::rgb565_to_rgb888(0x2080));
  EXPECT_EQ(picture.at(799, 479), test_support::rgb565_to_rgb888(0x2080));
  EXPECT_NE(picture.at(400, 240), test_support::rgb565_to_rgb888(0x2080));
}

// Each row starts from equal trees and spoils one thing on the flash side. The error gives the
// bare file name, without its folder. An empty line marks the row where the routine must not start
// a compare.
TEST_F(Movinand, FolderCompareNamesWhatDiffers) {
  const struct {
    const char* why;
    // A lambda without captures converts to this plain pointer, so the test object comes in as an
    // argument.
    void (*spoil)(const Movinand& t);
    const char* line;
  } cases[] = {
      {"a changed byte deep in the tree",
       [](const Movinand& t) {
         std::string b = read_file(t.flash("sub/deep/b.bin"));
         // b.bin has 700 bytes, so this flips a bit in its very last one and leaves the size
         // alone.
         b[699] ^= 1;
         write_file(t.flash("sub/deep/b.bin"), b);
       },
       "ERROR: File data mismatch on compare b.bin"},
      {"a byte in the second MiB",
       [](const Movinand& t) {
         std::string b = read_file(t.flash("big.bin"));
         // Offset MiB + 2 lies in the five bytes after the first MiB, so a compare that ends after
         // one step would miss it.
         b[MiB + 2] ^= 0x80;
         write_file(t.flash("big.bin"), b);
       },
       "ERROR: File data mismatch on compare big.bin"},
      {"a size difference", [](const Movinand& t) { write_file(t.flash("a.bin"), pattern(2999, 1)); },
       "ERROR: File size mismatch on compare a.bin"},
      {"a missing file", [](const Movinand& t) { std::filesystem::remove(t.flash("sub/empty.bin")); },
       "ERROR: Open file failed on compare empty.bin"},
      {"a wrong signature", [](const Movinand& t) { write_file(t.flash("movinand.sig"), "SIG 1 "); },
       ""},  // the signatures differ: no compare at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove_all(card("maps"));
    make_tree(card("maps"));
    // Writing the four files again repairs whatever the previous row changed, shortened or removed
    // on the flash.
    make_tree(flash(""));
    write_file(flash("movinand.sig"), "SIG 1");
    card_inf("FILE=maps\nMETHOD=COMPARE\nSIGNATURE=SIG 1\n");
    // This must follow the signature's writing, because the last row replaces the signature with
    // one that has a trailing blank. That blank counts: "SIG 1 " does not equal "SIG 1".
    c.spoil(*this);
    // The flash state is read once and then kept, so without a reset a row would go on with what
    // an earlier row left.
    U_MOVINAND_vResetForTests();
    if (c.line[0] == '\0') {
      EXPECT_TRUE(returned_nothing_done());
      continue;
    }
    EXPECT_EQ(run(), c.line);
    EXPECT_TRUE(signalled(SEMA_KEYCLICK_BAD));
    // The routine stays on its result; end it for the next case.
    L_TASK_Terminate(MMCTASK);
    // The next row deletes and rewrites the trees, so the old task has to be gone first.
    ASSERT_TRUE(test_support::task_ended(MMCTASK));
  }
}

TEST_F(Movinand, ImageStopsAtTheBlockHoldingTheMarker) {
  // The marker at the start of the third 16 KiB block of the second MiB.
  std::string raw = pattern(3 * MiB, 9);
  // The marker has 25 characters and replaces 25 bytes, so the flash stays 3 MiB long.
  raw.replace(MiB + 2 * 16384, 25, "MOVINAND_SIGNATURE_NVBMAP");
  write_file(H_MOVINAND_sImagePath(), raw);
  // The first 25 bytes of this text tell the kind of flash, but the card's SIGNATURE must equal
  // the whole of it, " v2" included.
  write_file(flash("movinand.sig"), "MOVINAND_SIGNATURE_NVBMAP v2");
  card_inf("FILE=flash.img\nMETHOD=IMAGE\nSIGNATURE=MOVINAND_SIGNATURE_NVBMAP v2\n");
  test_support::LogCapture log;
  EXPECT_EQ(run(), "DONE: Image /mnt/mmc0/flash.img was created successfully");
  const std::string image = read_file(card("flash.img"));
  // The block with the marker is still part of the image: 1048576 + 3 * 16384 = 1097728.
  EXPECT_EQ(image.size(), 1097728u);
  EXPECT_EQ(image, raw.substr(0, 1097728));
  // The figure is rounded up: one MiB and three blocks show as 2 MB.
  EXPECT_EQ(last_line(log, "Copying MoviNAND"), "Copying MoviNAND to SD Image (2 MB)");
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_GOOD));
}

TEST_F(Movinand, ImageWithoutAMarkerStopsAtTheEndOfTheFlash) {
  const std::string raw = pattern(2 * MiB + MiB / 2, 4);
  write_file(H_MOVINAND_sImagePath(), raw);
  write_file(flash("movinand.sig"), "MOVINAND_SIGNATURE_KORVEL");
  card_inf("FILE=whole.img\nMETHOD=IMAGE\nSIGNATURE=MOVINAND_SIGNATURE_KORVEL\n");
  test_support::LogCapture log;
  EXPECT_EQ(run(), "DONE: Image /mnt/mmc0/whole.img was created successfully");
  EXPECT_EQ(read_file(card("whole.img")), raw);
  EXPECT_EQ(last_line(log, "Copying MoviNAND"), "Copying MoviNAND to SD Image (3 MB)");
}

// The signatures are equal, so the routine does take the unit over, and it is the method that
// refuses this kind of flash. That gives an ERROR line, and no image is left on the card.
TEST_F(Movinand, ImageOfABathorixFlashHasNothingToImage) {
  write_file(flash("movinand.sig"), "MOVINAND_SIGNATURE_BRXMAP");
  card_inf("FILE=x.img\nMETHOD=IMAGE\nSIGNATURE=MOVINAND_SIGNATURE_BRXMAP\n");
  EXPECT_EQ(run(), "ERROR: Nothing to image");
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(std::filesystem::exists(card("x.img")));
}

// FILE names a plain file here, so COMPARE takes it as an image. Equal signatures are enough for
// that; "S" is none of the known markers.
TEST_F(Movinand, ImageCompareReadsTheSameRangesOfTheFlash) {
  const std::string img = pattern(2 * MiB + 100, 6);
  write_file(card("maps.img"), img);
  // The flash is 17 bytes longer than the image. The compare ends with the image, so these bytes
  // do not matter and the progress reaches 100%.
  write_file(H_MOVINAND_sImagePath(), img + "tail of the flash");
  write_file(flash("movinand.sig"), "S");
  card_inf("FILE=maps.img\nMETHOD=COMPARE\nSIGNATURE=S\n");
  test_support::LogCapture log;
  EXPECT_EQ(run(), "DONE: Image /mnt/mmc0/maps.img was compared successfully");
  EXPECT_EQ(last_line(log, "Comparing SD Image"), "Comparing SD Image to MoviNAND (100%)");
}

TEST_F(Movinand, ImageCompareFindsADifference) {
  std::string img = pattern(MiB + 100, 6);
  write_file(card("maps.img"), img);
  // The card already has its copy, so the flip reaches the flash only. Offset MiB + 50 falls in
  // the short second step of 100 bytes.
  img[MiB + 50] ^= 1;
  write_file(H_MOVINAND_sImagePath(), img);
  write_file(flash("movinand.sig"), "S");
  card_inf("FILE=maps.img\nMETHOD=COMPARE\nSIGNATURE=S\n");
  EXPECT_EQ(run(), "ERROR: File data mismatch on compare image /mnt/mmc0/maps.img");
}

// The equal signatures let the method start, so a missing item is reported on the screen rather
// than passed over in silence.
TEST_F(Movinand, CompareOfAMissingItem) {
  write_file(flash("movinand.sig"), "S");
  card_inf("FILE=nothing\nMETHOD=COMPARE\nSIGNATURE=S\n");
  EXPECT_EQ(run(), "ERROR: Couldn't find image/directory /mnt/mmc0/nothing for compare");
}

// COPY needs signatures that differ, COMPARE and IMAGE need equal ones, and a missing signature
// file counts as unequal. The rows break one of these rules each, or give an inf that is refused
// or absent.
TEST_F(Movinand, SignaturesThatDoNotCallForTheMethodTouchNothing) {
  const struct {
    const char* why;
    const char* inf;
    const char* flash_sig;  // null: no signature file
  } cases[] = {
      {"COPY with an equal signature", "FILE=maps\nMETHOD=COPY\nSIGNATURE=S\n", "S"},
      {"COMPARE with an unequal one", "FILE=maps\nMETHOD=COMPARE\nSIGNATURE=S\n", "T"},
      {"COMPARE with none", "FILE=maps\nMETHOD=COMPARE\nSIGNATURE=S\n", nullptr},
      {"IMAGE with an unequal one", "FILE=maps\nMETHOD=IMAGE\nSIGNATURE=S\n", "S2"},
      {"IMAGE with none", "FILE=maps\nMETHOD=IMAGE\nSIGNATURE=S\n", nullptr},
      {"MOVE", "FILE=maps\nMETHOD=MOVE\nSIGNATURE=S\n", "S"},
      {"a FILE outside the card", "FILE=../maps\nMETHOD=COPY\nSIGNATURE=S\n", "T"},
      {"no movinand.inf", nullptr, "T"},
  };
  // The flash gets no tree in this test, so finding a.bin there later would mean that something
  // was copied.
  make_tree(card("maps"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(card("movinand.inf"));
    if (c.inf != nullptr) card_inf(c.inf);
    // Removed for each row, so that a null flash_sig really means no file and not the previous
    // row's text.
    std::filesystem::remove(flash("movinand.sig"));
    if (c.flash_sig != nullptr) write_file(flash("movinand.sig"), c.flash_sig);
    EXPECT_TRUE(returned_nothing_done());
    // The routine returns by itself here; nothing has to terminate it.
    ASSERT_TRUE(test_support::task_ended(MMCTASK));
    EXPECT_EQ(item("CCST"), 0xDEADu);
    EXPECT_EQ(item("CVEW") == static_cast<U32>(COLOR_TEST9_PRIORITY), false);
    EXPECT_FALSE(std::filesystem::exists(flash("a.bin")));
    // A missing file reads as "", so this also covers the rows without a signature.
    EXPECT_EQ(read_file(flash("movinand.sig")), c.flash_sig != nullptr ? c.flash_sig : "");
  }
  // The routine of each row has ended by itself, so the fixture must not count one as started.
  started = false;
}

// Host file names are case-sensitive, so the routine has to search for the name. The refused image
// is a short way to a result line that proves the inf was read.
TEST_F(Movinand, TheInfFileIsFoundInAnyLetterCase) {
  write_file(flash("movinand.sig"), "MOVINAND_SIGNATURE_BRXMAP");
  write_file(card("MOVINAND.INF"), "FILE=x.img\nMETHOD=IMAGE\nSIGNATURE=MOVINAND_SIGNATURE_BRXMAP\n");
  EXPECT_EQ(run(), "ERROR: Nothing to image");
}

// A folder COPY through the whole routine ends in the reset (status 10): it
// runs in a process of its own, which checks what the copy left while the
// result is on the screen and says so on its standard error.
std::string g_child_root;

TEST_F(Movinand, FolderCopyIsDoneAndResetsTheUnit) {
  // In this style the child starts the program afresh and runs the test from its set-up, so the
  // fixture's threads exist there. A plain fork would keep only the calling thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the unit's log where the death test reads
        g_child_root = root.path();
        std::atexit([] { std::filesystem::remove_all(g_child_root); });
        make_tree(card("maps"));
        card_inf("FILE=maps\nMETHOD=COPY\nSIGNATURE=SIG 2\n");
        // The clock moves on to the reset only once the result is checked.
        std::atomic<bool> checked{false};
        nudging.store(false);
        nudger.join();
        std::thread clock([&] {
          // Stands in for the fixture's nudger, which would run straight on to the reset. Sleeps
          // that end in less than 5 virtual seconds are skipped at once; a longer one is held
          // until checked is set.
          for (;;) {
            U64 deadline = 0;
            const U64 now = svc_clock::mono_ns();
            // deadline is filled only when a task sleeps, and it must lie ahead of now, or the
            // unsigned subtraction below would wrap.
            const bool sleeping = svc_clock::next_sleep_deadline(&deadline) && deadline > now;
            if (sleeping && (checked.load() || deadline - now < 5000000000ull)) svc_clock::advance_ns(deadline - now);
            // A real pause of 0.2 ms, so that the loop does not take a whole processor.
            timespec ts{0, 200000};
            nanosleep(&ts, nullptr);
          }
        });
        clock.detach();
        std::thread watch([&] {
          if (!test_support::eventually([] { return progress_line().rfind("DONE: ", 0) == 0; }, 20000)) return;
          // The files are also tested for existence, because a missing empty.bin would read the
          // same as an empty one.
          bool same = read_file(flash("movinand.sig")) == "SIG 2";
          for (const char* f : {"a.bin", "big.bin", "sub/deep/b.bin", "sub/empty.bin"}) {
            same = same && std::filesystem::exists(flash(f)) &&
                   read_file(flash(f)) == read_file(card(std::string("maps/") + f));
          }
          // The parent matches this text on standard error, together with the exit status.
          std::fprintf(stderr, "copy checked: tree %s, good click %s, CCST %u, CVEW %u\n", same ? "copied" : "NOT copied",
                       signalled(SEMA_KEYCLICK_GOOD) ? "yes" : "no", item("CCST"), item("CVEW"));
          // Comes last: from here on the clock may reach the reset, which ends the process, so the
          // report has to be out already.
          checked.store(true);
        });
        watch.detach();
        L_TASK_Start(MMCTASK);
        for (;;) pause();
      },
      ::testing::ExitedWithCode(10),
      "DONE: Directory /mnt/mmc0/maps was copied successfully.*"
      "copy checked: tree copied, good click yes, CCST 12, CVEW 88");
}

// The folder and image copies, called as the routine calls them.
TEST_F(Movinand, FolderCopyCopiesTheTreeAndWritesTheSignatureLast) {
  make_tree(card("maps"));
  // A signature file inside the copied folder must not stand for the flash's signature; "SIG 9"
  // from the call has to be there at the end.
  write_file(card("maps/movinand.sig"), "from the card");
  const std::string sig = flash("movinand.sig");
  // Called directly, the copy is not followed by the reset, so this test can stay in its own
  // process.
  ASSERT_EQ(U_MOVINAND_bCopyDirectoryToMovinand(card("maps").c_str(), "SIG 9", sig.c_str()), TRUE);
  for (const char* f : {"a.bin", "big.bin", "sub/deep/b.bin", "sub/empty.bin"}) {
    EXPECT_EQ(read_file(flash(f)), read_file(card(std::string("maps/") + f))) << f;
    EXPECT_TRUE(std::filesystem::exists(flash(f))) << f;
  }
  EXPECT_EQ(read_file(sig), "SIG 9");
  char d[MOVINAND_MESSAGE_BYTES];
  U_MOVINAND_vGetResultDetail(d, sizeof d);
  // The detail has no "DONE: " in front and gives the path as the unit sees it, although the call
  // passed the host's path.
  EXPECT_STREQ(d, "Directory /mnt/mmc0/maps was copied successfully");
  // Then the same card calls for nothing.
  card_inf("FILE=maps\nMETHOD=COPY\nSIGNATURE=SIG 9\n");
  // Drops the kept flash state, so the routine sees the signature just written. It now equals the
  // card's, and COPY needs a different one.
  U_MOVINAND_vResetForTests();
  EXPECT_TRUE(returned_nothing_done());
}

TEST_F(Movinand, ImageCopyWritesTheRawFlashFromSectorZeroInSteps) {
  const std::string img = pattern(2 * MiB + MiB / 2, 5);
  write_file(card("maps.img"), img);
  // The flash is larger than the image and filled with one value, so a write past the image's end
  // would be seen.
  write_file(H_MOVINAND_sImagePath(), std::string(4 * MiB, '\x55'));
  test_support::LogCapture log;
  ASSERT_EQ(U_MOVINAND_bCopyImageToMovinand(card("maps.img").c_str()), TRUE);
  const std::string raw = read_file(H_MOVINAND_sImagePath());
  EXPECT_EQ(raw.substr(0, img.size()), img);
  EXPECT_EQ(raw.substr(img.size()), std::string(4 * MiB - img.size(), '\x55'));
  // Three steps: 1 MiB, 1 MiB and the last half.
  EXPECT_EQ(log.count("movinand: Copying SD Image to MoviNAND ("), 3);
  // The percentages are of the image's size: 1 of 2.5 MiB is 40%, 2 of 2.5 is 80%.
  EXPECT_EQ(log.count("movinand: Copying SD Image to MoviNAND (40%)"), 1);
  EXPECT_EQ(log.count("movinand: Copying SD Image to MoviNAND (80%)"), 1);
  EXPECT_EQ(log.count("movinand: Copying SD Image to MoviNAND (100%)"), 1);
  EXPECT_EQ(U_MOVINAND_bCopyImageToMovinand(card("none.img").c_str()), FALSE);
  char d[MOVINAND_MESSAGE_BYTES];
  U_MOVINAND_vGetResultDetail(d, sizeof d);
  EXPECT_STREQ(d, "Couldn't open image /mnt/mmc0/none.img");
}

TEST_F(Movinand, APipeAmongTheEntriesFailsWithoutStallingTheMethod) {
  make_tree(card("maps"));
  make_tree(flash(""));
  // Opening a pipe for reading normally waits for a writer, and none ever comes here. Both sides
  // get one, so neither open may block.
  ASSERT_EQ(mkfifo(card("maps/sub/pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(flash("sub/pipe").c_str(), 0600), 0);
  EXPECT_EQ(U_MOVINAND_bCompareDirectory(card("maps").c_str(), flash("").c_str(), TRUE), FALSE);
  char d[MOVINAND_MESSAGE_BYTES];
  U_MOVINAND_vGetResultDetail(d, sizeof d);
  EXPECT_STREQ(d, "Open file failed on compare pipe");
  // Nor does the copy of a pipe, or an image written onto one.
  EXPECT_EQ(U_MOVINAND_bCopyImageToMovinand(card("maps/sub/pipe").c_str()), FALSE);
  U_MOVINAND_vGetResultDetail(d, sizeof d);
  EXPECT_STREQ(d, "Couldn't open image /mnt/mmc0/maps/sub/pipe");
  EXPECT_EQ(U_MOVINAND_bCopyDirectoryToMovinand(card("maps").c_str(), "S", flash("movinand.sig").c_str()), FALSE);
  U_MOVINAND_vGetResultDetail(d, sizeof d);
  EXPECT_STREQ(d, "Couldn't open pipe for copy");
}

TEST_F(Movinand, APathTooLongFailsTheCompareWithItsDetail) {
  // Folder names that together pass the 256 bytes of a joined path.
  std::string rel = "maps";
  // Each turn adds 41 characters, 246 in all. Behind "/mnt/mmc0/maps" that makes 260, past the
  // limit, while each single name is short enough for the file system.
  for (int i = 0; i < 6; ++i) rel += "/" + std::string(40, static_cast<char>('a' + i));
  write_file(card(rel + "/f.bin"), "x");
  // Cuts off "maps/", since the flash's root is compared with the card's maps folder.
  write_file(flash(rel.substr(5) + "/f.bin"), "x");
  EXPECT_EQ(U_MOVINAND_bCompareDirectory(card("maps").c_str(), flash("").c_str(), TRUE), FALSE);
  char d[MOVINAND_MESSAGE_BYTES];
  U_MOVINAND_vGetResultDetail(d, sizeof d);
  EXPECT_EQ(std::string(d).rfind("Path too long on compare ", 0), 0u) << d;
  // Short enough, and not recursive: equal.
  EXPECT_EQ(U_MOVINAND_bCompareDirectory(card("maps").c_str(), flash("").c_str(), FALSE), TRUE);
  EXPECT_EQ(U_MOVINAND_bCompareDirectory(card("none").c_str(), flash("").c_str(), TRUE), FALSE);
  U_MOVINAND_vGetResultDetail(d, sizeof d);
  // The folder went in without a closing slash, and the detail shows it with one.
  EXPECT_EQ(std::string(d), "Couldn't find directories /mnt/mmc0/none/ /usr/torvex/");
}

}  // namespace
}  // namespace movinand_test

namespace movinand_test {
namespace {

// The progress line drawn by itself: in the Latin bold face, and in the
// Unicode face (the text widened) while a Unicode language is current.
TEST_F(Movinand, TheProgressLineIsDrawnInTheCurrentLanguagesFace) {
  // Draws the current result line into a bitmap of its own and returns the pixels in bitmap order,
  // so index 0 is the left end of the bottom line.
  auto draw = [](U32 language) {
    language_env::set_language(language);
    std::vector<U32> words(800 * 480 / 2 + 2, 0);
    BITMAP bmp{};
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    U_MOVINAND_vDrawProgressScreen(&bmp, nullptr);
    std::vector<COLOR> pixels;
    for (S32 y = 0; y < 480; ++y)
      for (S32 x = 0; x < 800; ++x) pixels.push_back(G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)));
    return pixels;
  };
  write_file(flash("movinand.sig"), "MOVINAND_SIGNATURE_BRXMAP");
  card_inf("FILE=x.img\nMETHOD=IMAGE\nSIGNATURE=MOVINAND_SIGNATURE_BRXMAP\n");
  // Leaves a result line behind for the two drawings; without it they would have no known text to
  // show.
  ASSERT_EQ(run(), "ERROR: Nothing to image");
  const std::vector<COLOR> latin = draw(LANGUAGE_ENGLISH);
  const std::vector<COLOR> wide = draw(LANGUAGE_JAPANESE);
  // The language outlasts the drawing, so it is put back before the checks.
  language_env::set_language(LANGUAGE_ENGLISH);
  // Both show a dialog (text pixels on its grey) on 0x2080, and they differ.
  auto text_pixels = [](const std::vector<COLOR>& p) {
    int n = 0;
    for (COLOR c : p) n += (c == 0xFFFF) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(latin[0], 0x2080);
  EXPECT_EQ(wide[0], 0x2080);
  EXPECT_GT(text_pixels(latin), 100);
  EXPECT_GT(text_pixels(wide), 100);
  // The text is the same both times, so a difference can only come from the face.
  EXPECT_NE(latin, wide);
}

}  // namespace
}  // namespace movinand_test

// The display: device layer, page manager and facade, driven against the
// simulated frame buffer (and against a device that refuses).
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "board/dd_lcd.h"
#include "board/fb_device.h"
#include "board/h_display.h"
#include "board/omapfb.h"
#include "board/sim_fb.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

namespace {

// Checks the display stack against a simulated frame buffer by comparing page states, pixels and
// request counters after calls into it. The fixture selects the simulated device and initialises
// the page manager, so a test starts with four idle pages and nothing shown. A page is requested,
// filled and then shown, which pans the panel and turns the page shown before it idle. Other tests
// swap in device tables whose open or mapping fails, and a second fixture checks how the device is
// chosen. The device choice, page table and surface are globals, so both fixtures drop the choice
// on teardown.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TORVEX_HEADLESS", "1", 1);
    unsetenv("TORVEX_SCREEN_PNG");
    // The device table has to be selected and the simulated state reset before DD_LCD_vInit,
    // because initialisation opens and maps through the table in force at that moment.
    FB_DEVICE_vUse(&g_fbDeviceSimulated);
    SIM_FB_vResetForTests();
    DD_LCD_vInit();
    // Here 1 means the device was opened and mapped; a failed initialisation leaves 0. A fatal
    // failure in SetUp makes gtest skip the test body, so no test goes on to use page pointers
    // that were not mapped.
    ASSERT_EQ(frame_buffer_fd.load(), 1);
  }
  // A null table drops the forced choice, so the next lookup picks a device from the environment
  // again.
  void TearDown() override { FB_DEVICE_vUse(nullptr); }

  static U32* page(int k) { return g_displayBuffers[k].buf.buffer; }
  static int status(int k) {
    // The states are shared with tasks that take and give back pages, so even a single read takes
    // the manager's lock.
    std::lock_guard<std::mutex> lock(g_displayBuffersMutex);
    return g_displayBuffers[k].bufferStatus;
  }
  static SIM_FB_STATE device() {
    SIM_FB_STATE s{};
    SIM_FB_vGetState(&s);
    return s;
  }
  static void fill(U32* p, COLOR c) {
    COLOR* px = reinterpret_cast<COLOR*>(p);
    // A pixel is 16 bits, so the byte count is halved: 768000 bytes give 384000 pixels.
    for (U32 i = 0; i < DD_LCD_SCREEN_BYTES / 2; ++i) px[i] = c;
  }
  static bool all(const U32* p, COLOR c) {
    const COLOR* px = reinterpret_cast<const COLOR*>(p);
    for (U32 i = 0; i < DD_LCD_SCREEN_BYTES / 2; ++i) {
      if (px[i] != c) return false;
    }
    return true;
  }
};

TEST_F(Display, FourPagesQuarterTheMappingAndStartIdle) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(status(k), BUFFER_IS_IDLE);
    EXPECT_EQ(g_displayBuffers[k].buf.displayIdx, k);
    // One page is 800 x 480 pixels of 2 bytes, 768000 bytes, and the pages lie back to back; page
    // 3 starts at byte 2304000.
    EXPECT_EQ(reinterpret_cast<U8*>(page(k)) - reinterpret_cast<U8*>(page(0)), k * 768000);
  }
  EXPECT_EQ(g_lcdSurface.s.displaySize, 768000);
  // The virtual height stacks the four pages: 4 x 480 = 1920 lines.
  EXPECT_EQ(g_lcdSurface.varInfo.yres_virtual, 1920u);
}

TEST_F(Display, NothingIsOnDisplayRightAfterInitialisation) {
  EXPECT_EQ(DD_LCD_pu32GetFrameBufferPointer(), nullptr);
  EXPECT_EQ(H_DISPLAY_psbGetFrameBufferPointer(), nullptr);

  // 192000 words of 4 bytes make exactly one page. The pattern has to survive the dump, which
  // shows that nothing is copied while no page is on display.
  std::vector<U32> dump(192000, 0xA5A5A5A5u);
  DD_LCD_vScreenDump(dump.data());
  for (U32 w : dump) ASSERT_EQ(w, 0xA5A5A5A5u);

  // A foreign buffer is not shown at all before the first page was.
  std::vector<U32> foreign(192000, 0x12341234u);
  DD_LCD_vDisplayScreen(foreign.data());
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(all(page(k), 0x0000)) << k;
  EXPECT_EQ(device().u32Pans, 0u);
}

TEST_F(Display, ColourKeyIs8401WithKeyType2) {
  const SIM_FB_STATE s = device();
  EXPECT_EQ(s.u32TransKey, 0x8401u);
  EXPECT_EQ(s.u8KeyType, OMAPFB_COLOR_KEY_VID_SRC);
  EXPECT_EQ(s.u8KeyType, 2);
  // -1 turns the key off.
  omapfb_set_chromakey(&g_lcdSurface, -1);
  // Key type 0 is the disabled state, as opposed to type 2 set during initialisation.
  EXPECT_EQ(device().u8KeyType, 0);
}

TEST_F(Display, PagesAreHandedOutLowestFirst) {
  U32* p0 = DD_LCD_pu32GetDisplayBuffer();
  ASSERT_EQ(p0, page(0));
  DD_LCD_vDisplayScreen(p0);
  EXPECT_EQ(status(0), BUFFER_IS_ON_DISPLAY);
  U32* p1 = DD_LCD_pu32GetDisplayBuffer();
  ASSERT_EQ(p1, page(1));
  DD_LCD_vDisplayScreen(p1);
  EXPECT_EQ(status(1), BUFFER_IS_ON_DISPLAY);
  // Showing page 1 releases page 0, so the next request returns page 0 again and not page 2, the
  // lowest page not used so far.
  EXPECT_EQ(status(0), BUFFER_IS_IDLE);
  EXPECT_EQ(DD_LCD_pu32GetDisplayBuffer(), page(0));
  EXPECT_EQ(DD_LCD_pu32GetFrameBufferPointer(), page(1));
}

TEST_F(Display, FifthRequestIsRefusedUntilAPageComesBack) {
  DD_LCD_vDisplayScreen(DD_LCD_pu32GetDisplayBuffer());  // page 0 on display
  U32* taken[3];
  for (U32*& t : taken) {
    t = H_DISPLAY_pu32GetDisplayBuffer();
    ASSERT_NE(t, nullptr);
  }
  // One page on display and three taken account for all four, so this fifth request gets null
  // instead of waiting.
  EXPECT_EQ(H_DISPLAY_pu32GetDisplayBuffer(), nullptr);
  H_DISPLAY_vFreeDisplayBuffer(taken[1]);
  // The page just given back is the sole idle one, so the request must return exactly that
  // pointer.
  EXPECT_EQ(H_DISPLAY_pu32GetDisplayBuffer(), taken[1]);
  EXPECT_EQ(H_DISPLAY_pu32GetDisplayBuffer(), nullptr);
}

TEST_F(Display, ShowPansToThePageAndWaitsForVerticalSync) {
  U32* p = DD_LCD_pu32GetDisplayBuffer();
  // The first request leaves page 0 allocated, which forces page 1 here. Its offset of 480 lines
  // can be told apart from the panel's initial offset of 0.
  p = DD_LCD_pu32GetDisplayBuffer();  // page 1
  fill(p, 0x07E0);
  const SIM_FB_STATE before = device();
  DD_LCD_vDisplayScreen(p);
  const SIM_FB_STATE after = device();
  EXPECT_EQ(after.u32YOffset, 480u);
  EXPECT_EQ(after.u32XOffset, 0u);
  // The counters run on from the device reset, so the test compares against a snapshot taken just
  // before the show.
  EXPECT_EQ(after.u32Pans, before.u32Pans + 1);
  EXPECT_EQ(after.u32VSyncWaits, before.u32VSyncWaits + 1);
  EXPECT_TRUE(all(reinterpret_cast<const U32*>(SIM_FB_pcolShown()), 0x07E0));

  // Showing the page already on display changes nothing and issues no request.
  DD_LCD_vDisplayScreen(p);
  const SIM_FB_STATE again = device();
  EXPECT_EQ(again.u32Pans, after.u32Pans);
  EXPECT_EQ(again.u32VSyncWaits, after.u32VSyncWaits);
  EXPECT_EQ(status(1), BUFFER_IS_ON_DISPLAY);
}

TEST_F(Display, ForeignBufferIsCopiedIntoThePageOnDisplay) {
  U32* p = DD_LCD_pu32GetDisplayBuffer();
  DD_LCD_vDisplayScreen(p);
  const SIM_FB_STATE before = device();
  // Both halves of the word hold the same pixel, so the comparison with 0xF81F does not depend on
  // byte order.
  std::vector<U32> foreign(192000, 0xF81FF81Fu);
  DD_LCD_vDisplayScreen(foreign.data());
  EXPECT_TRUE(all(p, 0xF81F));
  EXPECT_EQ(device().u32Pans, before.u32Pans);  // no pan, no vertical sync
  EXPECT_EQ(device().u32VSyncWaits, before.u32VSyncWaits);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(status(k), k == 0 ? BUFFER_IS_ON_DISPLAY : BUFFER_IS_IDLE);

  // The facade shows a bitmap by its buffer.
  BITMAP b{};
  // Page 2 was not requested first. Showing works from the pointer alone, so an idle page goes on
  // display and page 0 is released; the offset becomes 2 x 480 = 960.
  b.pBuffer = page(2);
  fill(page(2), 0x001F);
  H_DISPLAY_vDisplayBitmap(&b);
  EXPECT_EQ(status(2), BUFFER_IS_ON_DISPLAY);
  EXPECT_EQ(status(0), BUFFER_IS_IDLE);
  EXPECT_EQ(device().u32YOffset, 960u);
}

TEST_F(Display, DumpCopiesThePageOnDisplay) {
  U32* p = DD_LCD_pu32GetDisplayBuffer();
  fill(p, 0x1234);
  DD_LCD_vDisplayScreen(p);
  auto dump = std::make_unique<SCREEN_BUFFER>();
  std::memset(dump.get(), 0, sizeof(SCREEN_BUFFER));
  H_DISPLAY_vScreenDump(dump.get());
  EXPECT_TRUE(all(dump->au32Words, 0x1234));
  EXPECT_EQ(reinterpret_cast<U32*>(H_DISPLAY_psbGetFrameBufferPointer()), p);
}

TEST_F(Display, GivingBackAForeignPointerOrThePageOnDisplay) {
  U32* p = DD_LCD_pu32GetDisplayBuffer();
  DD_LCD_vDisplayScreen(p);
  U32* q = DD_LCD_pu32GetDisplayBuffer();
  std::vector<U32> foreign(16);
  // Neither this pointer nor null is the start of a page, so both calls must leave the page states
  // as they were.
  DD_LCD_vFreeDisplayBuffer(foreign.data());
  DD_LCD_vFreeDisplayBuffer(nullptr);
  EXPECT_EQ(status(0), BUFFER_IS_ON_DISPLAY);
  EXPECT_EQ(status(1), BUFFER_IS_ALLOCATED);
  // The page on display becomes idle but stays on the screen.
  DD_LCD_vFreeDisplayBuffer(p);
  EXPECT_EQ(status(0), BUFFER_IS_IDLE);
  EXPECT_EQ(device().u32YOffset, 0u);
  // Page 0 is now the lowest idle page and is handed out again, although the panel's offset still
  // points at it.
  EXPECT_EQ(DD_LCD_pu32GetDisplayBuffer(), p);
  (void)q;
}

TEST_F(Display, ClearFillsAllFourPagesBlackAndShowsPageZero) {
  // The pages get 0x1111, 0x2222, 0x3333 and 0x4444, none of them black, so a page that the clear
  // skipped would show up.
  for (int k = 0; k < 4; ++k) fill(page(k), static_cast<COLOR>(0x1111 * (k + 1)));
  U32* a = DD_LCD_pu32GetDisplayBuffer();
  U32* b = DD_LCD_pu32GetDisplayBuffer();
  DD_LCD_vDisplayScreen(b);  // page 1 shown, page 0 held by a task
  H_DISPLAY_vPowerDown();
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(all(page(k), 0x0000)) << k;
  // The clear overrides the earlier states: page 0 goes from allocated to on display, and page 1
  // from on display to idle.
  EXPECT_EQ(status(0), BUFFER_IS_ON_DISPLAY);
  EXPECT_EQ(status(1), BUFFER_IS_IDLE);
  EXPECT_EQ(device().u32YOffset, 0u);
  (void)a;
}

TEST_F(Display, FirstScreenShowsABlackPageZero) {
  fill(page(0), 0xFFFF);
  H_DISPLAY_vShowFirstScreen();
  EXPECT_EQ(DD_LCD_pu32GetFrameBufferPointer(), page(0));
  EXPECT_EQ(device().u32YOffset, 0u);
  // Initialisation issues no pan, so the single pan since the reset belongs to the first screen,
  // even though the offset was 0 already.
  EXPECT_EQ(device().u32Pans, 1u);
  EXPECT_TRUE(all(reinterpret_cast<const U32*>(SIM_FB_pcolShown()), 0x0000));
}

// Several tasks taking and giving back pages at once are never handed the
// same page.
TEST_F(Display, TwoTasksNeverGetTheSamePage) {
  // Page 0 stays on display and out of the pool, leaving six threads to compete for three pages.
  // Requests that find none idle return null, and the worker just tries again.
  DD_LCD_vDisplayScreen(DD_LCD_pu32GetDisplayBuffer());
  std::atomic<bool> held[4] = {false, false, false, false};
  std::atomic<int> doubles{0};
  std::atomic<int> taken{0};
  auto worker = [&] {
    for (int i = 0; i < 5000; ++i) {
      U32* p = DD_LCD_pu32GetDisplayBuffer();
      if (p == nullptr) continue;
      // The byte distance from page 0 divided by the page size gives the index, for example
      // 1536000 / 768000 = 2.
      const int k = static_cast<int>((reinterpret_cast<U8*>(p) - reinterpret_cast<U8*>(page(0))) / 768000);
      // The exchange returns the previous flag, so true means that another worker holds this page
      // at the same moment.
      if (held[k].exchange(true)) doubles.fetch_add(1);
      taken.fetch_add(1);
      // The flag is cleared before the page is given back. In the other order another worker could
      // receive the page while the flag was still set and count a false double.
      held[k].store(false);
      DD_LCD_vFreeDisplayBuffer(p);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  EXPECT_EQ(doubles.load(), 0);
  // Without this check the test would also pass if every request had returned null.
  EXPECT_GT(taken.load(), 0);
  EXPECT_EQ(status(0), BUFFER_IS_ON_DISPLAY);
}

// The vertical sync comes at the panel's rate on the application clock.
TEST_F(Display, ShowWaitsForTheNextVerticalSyncOnTheApplicationClock) {
  U32* p = DD_LCD_pu32GetDisplayBuffer();
  svc_clock::use_virtual();
  const U64 frame = 1000000000ull / SIM_FB_PANEL_HZ;
  const U64 start = svc_clock::mono_ns();
  std::atomic<bool> done{false};
  std::atomic<U64> doneAt{0};
  std::thread shower([&] {
    DD_LCD_vDisplayScreen(p);
    // The time is stored before the done flag, so whoever sees done set also reads the final time.
    doneAt.store(svc_clock::mono_ns());
    done.store(true);
  });
  using test_support::eventually;
  using test_support::settle;
  // The show pauses 200 us, then sleeps to the next frame boundary: the
  // clock moves once the thread waits on it (its deadline is seen), however
  // late a loaded machine starts it.
  U64 deadline = 0;
  // Checks up to the join do not return from the test on failure, because destroying a thread that
  // is still joinable ends the process.
  EXPECT_TRUE(eventually([&] { return svc_clock::next_deadline(&deadline) && deadline == start + 200000; }))
      << "the pause's deadline " << deadline << ", start " << start;
  EXPECT_FALSE(done.load());  // the virtual clock has not moved
  // The first frame boundary after the 200 us pause.
  const U64 boundary = ((start + 200000) / frame + 1) * frame;
  svc_clock::advance_ns(200000);
  EXPECT_TRUE(eventually([&] { return svc_clock::next_deadline(&deadline) && deadline == boundary; }))
      << "the vertical sync's deadline " << deadline << ", boundary " << boundary;
  EXPECT_FALSE(done.load());
  svc_clock::advance_ns(boundary - 1000 - svc_clock::mono_ns());
  settle();
  EXPECT_FALSE(done.load());  // a microsecond before the vertical sync
  svc_clock::advance_ns(1000);
  EXPECT_TRUE(eventually([&] { return done.load(); }));
  // A show that missed its wait is let go, so that the test ends.
  for (int i = 0; i < 100 && !done.load(); ++i) {
    svc_clock::advance_ns(frame);
    settle();
  }
  shower.join();
  // The real clock comes back after the join, so the thread reads its finishing time on the
  // virtual one. The fatal check follows both steps and cannot skip them.
  svc_clock::use_real();
  ASSERT_TRUE(done.load());
  EXPECT_EQ(doneAt.load(), boundary);
}

// A device that is missing: nothing is idle, nothing shows, nothing crashes.
int refuse_open(const char*, int) {
  errno = ENOENT;
  return -1;
}
int refuse_ioctl(int, unsigned long, void*) {
  errno = ENOTTY;
  return -1;
}
void* refuse_mmap(int, size_t) {
  errno = ENOMEM;
  return MAP_FAILED;
}
int ok_munmap(void*, size_t) { return 0; }
// The count runs on over both failing devices, so the test subtracts the value it read before each
// initialisation.
std::atomic<int> s_closes{0};
int count_close(int) {
  s_closes.fetch_add(1);
  return 0;
}
// These forwarders look up the simulated device when called, so the constant tables below do not
// depend on the order in which globals of different source files are initialised.
int sim_like_open(const char* p, int f) { return g_fbDeviceSimulated.open(p, f); }
int sim_like_ioctl(int fd, unsigned long r, void* a) { return g_fbDeviceSimulated.ioctl(fd, r, a); }

const FB_DEVICE_OPS kMissing = {"missing", refuse_open, refuse_ioctl, refuse_mmap, ok_munmap, count_close};
const FB_DEVICE_OPS kNoMapping = {"no mapping", sim_like_open, sim_like_ioctl, refuse_mmap, ok_munmap, count_close};

TEST_F(Display, MissingDeviceLeavesEveryPageStateZero) {
  for (const FB_DEVICE_OPS* ops : {&kMissing, &kNoMapping}) {
    FB_DEVICE_vUse(ops);
    const int closes = s_closes.load();
    DD_LCD_vInit();
    EXPECT_EQ(frame_buffer_fd.load(), 0) << ops->pcName;
    // SetUp left these pages idle, so the failing initialisation has to reset their states; a
    // stale idle state could hand out a page of a device that is not there.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(status(k), 0) << ops->pcName;
    EXPECT_EQ(DD_LCD_pu32GetDisplayBuffer(), nullptr);
    std::vector<U32> foreign(192000, 1);
    DD_LCD_vDisplayScreen(foreign.data());
    EXPECT_EQ(DD_LCD_pu32GetFrameBufferPointer(), nullptr);
    std::vector<U32> dump(192000, 7);
    DD_LCD_vScreenDump(dump.data());
    EXPECT_EQ(dump[0], 7u);
    // With no page to draw on, these two calls just have to return.
    DD_LCD_vCLS();
    H_DISPLAY_vShowFirstScreen();
    // A failed mapping closes the device it opened.
    EXPECT_EQ(s_closes.load() - closes, ops == &kNoMapping ? 2 : 0) << ops->pcName;
  }
}

TEST_F(Display, SetFormatKeepsTheSimulatedPanelAt16BitsAndRefusesOthers) {
  EXPECT_EQ(omapfb_setformat(&g_lcdSurface, 800, 480, OSAL_VIDEO_RGB565), 0);
  EXPECT_EQ(g_lcdSurface.s.displaySize, 768000);
  testing::internal::CaptureStdout();
  EXPECT_EQ(omapfb_setformat(&g_lcdSurface, 800, 480, OSAL_VIDEO_ARGB32), -1);
  EXPECT_EQ(omapfb_setformat(&g_lcdSurface, 800, 480, OSAL_VIDEO_YUYV), -1);
  testing::internal::GetCapturedStdout();
}

}  // namespace

namespace {

// The device-layer calls the program keeps but does not use.
TEST_F(Display, FillRgbTakesTheSurfacesNextPageFillsAndShowsIt) {
  // Read before the call, because the fill uses this index and then moves it on, wrapping from 3
  // to 0.
  const int next = g_lcdSurface.displayIdx;
  omapfb_fillrgb(&g_lcdSurface, 0xF800F800u);
  EXPECT_TRUE(all(page(next), 0xF800));
  EXPECT_EQ(device().u32YOffset, 480u * static_cast<U32>(next));
  EXPECT_EQ(g_lcdSurface.displayIdx, (next + 1) % 4);
}

TEST_F(Display, DumpPrintsTheScreenInformation) {
  testing::internal::CaptureStdout();
  omapfb_dump(&g_lcdSurface);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("xres = 800\n"), std::string::npos) << out;
  EXPECT_NE(out.find("yres_virtual = 1920\n"), std::string::npos) << out;
  EXPECT_NE(out.find("bits_per_pixel = 16\n"), std::string::npos) << out;
  EXPECT_LT(out.find("red.length"), out.find("transp.offset"));
}

}  // namespace

namespace {

// Which device: the Linux one at the mapped "/dev/fb0" when asked or when it
// is a character device there, the simulated one otherwise.
class DeviceChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TORVEX_ROOT", m_root.path().c_str(), 1);
    // The path map is reset after the variable is set, so that it maps from this test's folder;
    // teardown does the same after removing it.
    path_map::reset_for_tests();
    std::filesystem::create_directories(m_root.path() + "/dev");
  }
  void TearDown() override {
    unsetenv("TORVEX_ROOT");
    unsetenv("TORVEX_FB");
    path_map::reset_for_tests();
    FB_DEVICE_vUse(nullptr);
  }
  // As a member, the folder exists before SetUp and is removed after TearDown, so it outlasts the
  // mapping that points to it.
  test_support::TempRoot m_root{test_support::kFolderOnly};
};

TEST_F(DeviceChoice, SimulatedPanelWithoutACharacterDevice) {
  unsetenv("TORVEX_FB");
  FB_DEVICE_vUse(nullptr);
  EXPECT_EQ(FB_DEVICE_pOps(), &g_fbDeviceSimulated);
  // A plain file in the device's place is no frame buffer either.
  std::ofstream(m_root.path() + "/dev/fb0") << "not a device";
  FB_DEVICE_vUse(nullptr);
  EXPECT_EQ(FB_DEVICE_pOps(), &g_fbDeviceSimulated);
  // The explicit request wins over the look at the path: the plain file is still there, yet the
  // Linux device is chosen.
  setenv("TORVEX_FB", "dev", 1);
  FB_DEVICE_vUse(nullptr);
  EXPECT_EQ(FB_DEVICE_pOps(), &g_fbDeviceLinux);
}

TEST_F(DeviceChoice, LinuxDeviceIsOpenedAtTheMappedPathAndItsRefusalLogged) {
  setenv("TORVEX_FB", "dev", 1);
  FB_DEVICE_vUse(nullptr);
  // Missing: the open fails.
  testing::internal::CaptureStderr();
  DD_LCD_vInit();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("omapfb_open"), std::string::npos);
  EXPECT_EQ(frame_buffer_fd.load(), 0);

  // A plain file opens but answers no frame-buffer request.
  std::ofstream(m_root.path() + "/dev/fb0") << "not a device";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  DD_LCD_vInit();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // On Linux errno 25 is ENOTTY, the answer of a plain file to a device request it does not know.
  EXPECT_NE(out.find("errno 25 FBIOGET_FSCREENINFO"), std::string::npos) << out;
  EXPECT_NE(err.find("FBIOGET_FSCREENINFO"), std::string::npos) << err;
  EXPECT_EQ(frame_buffer_fd.load(), 0);
  EXPECT_EQ(DD_LCD_pu32GetDisplayBuffer(), nullptr);
  // Closes a descriptor that the failed initialisation may have left in the surface, while the
  // Linux table is still selected.
  if (g_lcdSurface.s.fd >= 0) omapfb_close(&g_lcdSurface);
}

}  // namespace

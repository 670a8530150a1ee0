#include "board/sim_fb.h"

#include <SDL.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/draw_log.h"
#include "board/fb_device.h"
#include "board/omapfb.h"
#include "board/png_write.h"
#include "board/sim_x11.h"
#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

namespace {

constexpr U32 kPanelWide = 800;
constexpr U32 kPanelHigh = 480;
constexpr size_t kMemBytes = static_cast<size_t>(SIM_FB_LINE_BYTES) * SIM_FB_VIRTUAL_ROWS;
constexpr int kSimFd = 0x7B0;  // the handle the simulated open gives
constexpr U64 kFrameNs = 1000000000ull / SIM_FB_PANEL_HZ;

// Guards s_var and s_key. The memory is allocated once and never moves.
std::mutex s_mutex;
fb_var_screeninfo s_var{};
omapfb_color_key s_key{};
std::once_flag s_memOnce;
U8* s_mem = nullptr;

std::atomic<bool> s_open{false};
std::atomic<U32> s_xOffset{0};
std::atomic<U32> s_yOffset{0};
std::atomic<U32> s_pans{0};
std::atomic<U32> s_vsyncs{0};
std::atomic<U32> s_pngWrites{0};
std::atomic<U32> s_pngPans{0};
std::atomic<void (*)(U32, BOOLEAN)> s_keyHook{nullptr};
std::atomic<void (*)()> s_closeHook{nullptr};
// Set at the first close of the window (or loss of the display): the unit is
// told only once.
std::atomic<bool> s_closed{false};
std::atomic<U32> s_presents{0};

void set_default_var() {
  s_var = fb_var_screeninfo{};
  s_var.xres = kPanelWide;
  s_var.yres = kPanelHigh;
  s_var.xres_virtual = kPanelWide;
  s_var.yres_virtual = kPanelHigh;
  s_var.bits_per_pixel = 16;
  s_var.red = {11, 5, 0};
  s_var.green = {5, 6, 0};
  s_var.blue = {0, 5, 0};
  s_var.height = 0xFFFFFFFFu;  // size in millimetres unknown
  s_var.width = 0xFFFFFFFFu;
}

void ensure_memory() {
  std::call_once(s_memOnce, [] {
    // Kept for the life of the process, like the device's mapping.
    s_mem = static_cast<U8*>(std::aligned_alloc(64, kMemBytes));
    std::memset(s_mem, 0, kMemBytes);
    std::lock_guard<std::mutex> lock(s_mutex);
    set_default_var();
  });
}

const COLOR* shown_pixels() {
  if (s_mem == nullptr) return nullptr;
  return reinterpret_cast<const COLOR*>(s_mem + static_cast<size_t>(s_yOffset.load()) * SIM_FB_LINE_BYTES +
                                        static_cast<size_t>(s_xOffset.load()) * sizeof(COLOR));
}

// Sleeps to the next vertical sync of the panel on the application clock.
void wait_vsync() {
  const U64 now = svc_clock::mono_ns();
  const U64 next = (now / kFrameNs + 1) * kFrameNs;
  svc_clock::sleep_ns(next - now);
}

bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

// ---- The panel: window and screen PNG ----------------------------------

// The window was closed (or its display lost): the unit is told once, through
// the close hook; without one the unit runs on and only the line says so.
void window_closed(const char* why) {
  if (s_closed.exchange(true)) return;
  log_me("display: %s", why);
  if (auto hook = s_closeHook.load()) {
    hook();
  } else {
    log_me("display: no power-off is installed; the unit runs on");
  }
}

// The connection to the X server broke (board/sim_x11.h); defined below.
void display_lost();

class Window {
 public:
  bool open() {
    // SIGTERM and SIGINT keep the meaning the command line gives them: SDL
    // must not turn them into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      log_me("display: no window (%s), running headless", SDL_GetError());
      return false;
    }
    // SDL falls back on drivers without a screen; they count as a desktop
    // only when asked for by name (SDL_VIDEODRIVER), as tests do.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool screenless =
        driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (screenless && std::getenv("SDL_VIDEODRIVER") == nullptr) {
      log_me("display: no desktop (SDL driver %s), running headless", driver);
      SDL_Quit();
      return false;
    }
    const int scale = choose_scale();
    m_window = SDL_CreateWindow("Torvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                static_cast<int>(kPanelWide) * scale, static_cast<int>(kPanelHigh) * scale, 0);
    if (m_window != nullptr) m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (m_renderer == nullptr && m_window != nullptr) {
      m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (m_renderer != nullptr) {
      m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                    static_cast<int>(kPanelWide), static_cast<int>(kPanelHigh));
    }
    if (m_texture == nullptr) {
      log_me("display: no window (%s), running headless", SDL_GetError());
      close();
      return false;
    }
    log_me("display: window %ux%u, scale %d (SDL driver %s)", kPanelWide * scale, kPanelHigh * scale, scale,
           driver != nullptr ? driver : "?");
    // A broken connection to the X server would otherwise end the process
    // through exit() under running tasks.
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) SIM_X11_vCatchLostDisplay(display_lost);
    return true;
  }

  void close() {
    if (m_texture != nullptr) SDL_DestroyTexture(m_texture);
    if (m_renderer != nullptr) SDL_DestroyRenderer(m_renderer);
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    m_texture = nullptr;
    m_renderer = nullptr;
    m_window = nullptr;
    SDL_Quit();
  }

  // One turn of the panel: serves the window's events, then presents the
  // shown page when it differs from the picture on the window or the window
  // asked to be repainted. A still screen costs one comparison a frame.
  void frame(const COLOR* pixels) {
    bool repaint = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
      if (ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)) {
        window_closed("the window was closed: powering off");
      } else if (ev.type == SDL_WINDOWEVENT) {
        const U8 what = ev.window.event;
        repaint = repaint || what == SDL_WINDOWEVENT_EXPOSED || what == SDL_WINDOWEVENT_SHOWN ||
                  what == SDL_WINDOWEVENT_RESTORED || what == SDL_WINDOWEVENT_SIZE_CHANGED ||
                  what == SDL_WINDOWEVENT_MAXIMIZED;
      } else if (ev.type == SDL_RENDER_TARGETS_RESET || ev.type == SDL_RENDER_DEVICE_RESET) {
        repaint = true;
      } else if ((ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) && ev.key.repeat == 0) {
        if (auto hook = s_keyHook.load()) {
          hook(static_cast<U32>(ev.key.keysym.sym), ev.type == SDL_KEYDOWN ? TRUE : FALSE);
        }
      }
    }
    if (pixels == nullptr) return;
    if (!take_if_changed(pixels) && !repaint) return;
    SDL_UpdateTexture(m_texture, nullptr, m_picture.data(), static_cast<int>(kPanelWide * sizeof(COLOR)));
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
    s_presents.fetch_add(1);
  }

 private:
  // Copies the shown page into m_picture when it differs from it (the first
  // time always); true when it did.
  bool take_if_changed(const COLOR* pixels) {
    const size_t row_pixels = kPanelWide;
    bool changed = m_picture.empty();
    if (changed) m_picture.resize(row_pixels * kPanelHigh);
    for (U32 row = 0; row < kPanelHigh; ++row) {
      const COLOR* src = reinterpret_cast<const COLOR*>(reinterpret_cast<const U8*>(pixels) + row * SIM_FB_LINE_BYTES);
      COLOR* dst = &m_picture[row * row_pixels];
      if (!changed && std::memcmp(src, dst, row_pixels * sizeof(COLOR)) == 0) continue;
      std::memcpy(dst, src, row_pixels * sizeof(COLOR));
      changed = true;
    }
    return changed;
  }

  static int choose_scale() {
    if (const char* s = std::getenv("TORVEX_SCALE")) {
      U32 n = 0;
      if (SIM_FB_bReadScale(s, &n) != FALSE) return static_cast<int>(n);
      log_me("display: TORVEX_SCALE \"%.40s\" is not a scale of 1 to 8: the largest that fits is used", s);
    }
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    const int k = std::min(usable.w / static_cast<int>(kPanelWide), usable.h / static_cast<int>(kPanelHigh));
    return std::max(1, k);
  }

  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  SDL_Texture* m_texture = nullptr;
  std::vector<COLOR> m_picture;  // what the window shows, row after row
};

struct Panel {
  std::once_flag started;
  std::thread thread;
  std::string pngPath;  // TORVEX_SCREEN_PNG, read at start
  std::atomic<bool> window{false};
  // s_stop with its condition wakes the panel thread for the end.
  pthread_mutex_t stopMutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t stopCond{};
  std::atomic<bool> stop{false};
  // The picture last written to pngPath (panel thread and the exit only).
  std::vector<COLOR> lastPng;
  U32 lastPngYOffset = ~0u;
};
// Never destroyed: a library that ends the process through exit() must not
// find a joinable thread in a static destructor.
Panel& s_panel = *new Panel;

void display_lost() {
  // Called on the panel thread, which never returns to the window.
  s_panel.window.store(false);
  window_closed("the X display was lost: powering off as a closed window does");
}

std::atomic<bool> s_panelDark{false};  // SIM_FB_vPanelPowersDown
// Guards lastPng and the file between the panel thread, the exit and the
// power-down's last capture.
std::mutex s_pngMutex;

bool write_png_if_changed() {
  std::lock_guard<std::mutex> lock(s_pngMutex);
  if (s_panelDark.load()) return false;
  const U32 pans = s_pans.load();
  const COLOR* shown = shown_pixels();
  if (shown == nullptr) return false;
  const U32 yoff = s_yOffset.load();
  bool same = s_panel.lastPng.size() == static_cast<size_t>(kPanelWide) * kPanelHigh && s_panel.lastPngYOffset == yoff;
  for (U32 row = 0; same && row < kPanelHigh; ++row) {
    const COLOR* src = reinterpret_cast<const COLOR*>(reinterpret_cast<const U8*>(shown) + row * SIM_FB_LINE_BYTES);
    same = std::memcmp(src, &s_panel.lastPng[row * kPanelWide], kPanelWide * sizeof(COLOR)) == 0;
  }
  if (same) return false;
  s_panel.lastPng.resize(static_cast<size_t>(kPanelWide) * kPanelHigh);
  for (U32 row = 0; row < kPanelHigh; ++row) {
    const COLOR* src = reinterpret_cast<const COLOR*>(reinterpret_cast<const U8*>(shown) + row * SIM_FB_LINE_BYTES);
    std::memcpy(&s_panel.lastPng[row * kPanelWide], src, kPanelWide * sizeof(COLOR));
  }
  s_panel.lastPngYOffset = yoff;
  // Written from the copy: the picture in the file is one whole frame.
  if (PNG_bWriteRgb565(s_panel.pngPath.c_str(), s_panel.lastPng.data(), kPanelWide, kPanelHigh,
                       kPanelWide * sizeof(COLOR)) == TRUE) {
    s_pngPans.store(pans);
    s_pngWrites.fetch_add(1);
    // The drawing log of the same frame (testing aid), when it is on.
    DRAW_LOG_bWriteShown(shown);
  }
  return true;
}

void panel_main(bool wantWindow, std::shared_ptr<std::atomic<int>> ready) {
  pthread_setname_np(pthread_self(), "panel");
  Window window;
  const bool haveWindow = wantWindow && window.open();
  s_panel.window.store(haveWindow);
  ready->store(1);
  // Joins once its creator, which waits for `ready` above, may go on.
  svc_clock::sim_join_expected("panel");
  if (!haveWindow && s_panel.pngPath.empty()) return;

  U64 lastPngMs = 0;
  pthread_mutex_lock(&s_panel.stopMutex);
  while (!s_panel.stop.load()) {
    // The next frame; without a window, the first frame at which the PNG is
    // due (no frame before it has anything to do).
    U64 from = svc_clock::mono_ns();
    if (!haveWindow) from = std::max<U64>(from, (lastPngMs + SIM_FB_PNG_PERIOD_MS) * 1000000ull - 1);
    const U64 next = (from / kFrameNs + 1) * kFrameNs;
    while (!s_panel.stop.load() && svc_clock::wait_until(&s_panel.stopCond, &s_panel.stopMutex, next)) {
    }
    if (s_panel.stop.load()) break;
    pthread_mutex_unlock(&s_panel.stopMutex);
    if (haveWindow) window.frame(shown_pixels());
    const U64 nowMs = svc_clock::mono_ms();
    if (!s_panel.pngPath.empty() && nowMs - lastPngMs >= SIM_FB_PNG_PERIOD_MS) {
      lastPngMs = nowMs;
      write_png_if_changed();
    }
    pthread_mutex_lock(&s_panel.stopMutex);
  }
  pthread_mutex_unlock(&s_panel.stopMutex);
  if (haveWindow) window.close();
}

void panel_at_exit() {
  if (s_panel.thread.joinable() && s_panel.thread.get_id() != std::this_thread::get_id()) {
    pthread_mutex_lock(&s_panel.stopMutex);
    s_panel.stop.store(true);
    svc_clock::notify(&s_panel.stopCond);
    pthread_mutex_unlock(&s_panel.stopMutex);
    s_panel.thread.join();
  }
  if (!s_panel.pngPath.empty()) write_png_if_changed();
}

// Started with the first open of the device.
void start_panel() {
  std::call_once(s_panel.started, [] {
    if (const char* p = std::getenv("TORVEX_SCREEN_PNG")) s_panel.pngPath = p;
    // The drawing log is written beside the screen PNG only.
    if (!s_panel.pngPath.empty()) {
      DRAW_LOG_vInit();
    } else if (std::getenv("TORVEX_DRAW_LOG") != nullptr) {
      log_me("draw log: TORVEX_DRAW_LOG needs TORVEX_SCREEN_PNG: no log");
    }
    const bool wantWindow = !env_flag("TORVEX_HEADLESS");
    if (!wantWindow && s_panel.pngPath.empty()) {
      log_me("display: headless");
      return;
    }
    svc_clock::cond_init(&s_panel.stopCond);
    auto ready = std::make_shared<std::atomic<int>>(0);
    svc_clock::sim_expect();
    s_panel.thread = std::thread(panel_main, wantWindow, ready);
    // The window (or its absence) is settled before the device answers.
    while (ready->load() == 0) std::this_thread::yield();
    std::atexit(panel_at_exit);
    // An exit through lm_exit skips atexit: the panel's last picture is
    // kept there too (the progress screen of a software hand-over, say),
    // captured as at a power-down, without waiting for the panel thread.
    lm_set_exit_hook([] {
      if (!s_panel.pngPath.empty()) write_png_if_changed();
    });
  });
}

// ---- The device table ---------------------------------------------------

int sim_open(const char* /*pcPath*/, int /*nFlags*/) {
  ensure_memory();
  s_open.store(true);
  start_panel();
  return kSimFd;
}

bool var_fits(const fb_var_screeninfo& v) {
  return v.bits_per_pixel == 16 && v.xres >= 1 && v.xres <= kPanelWide && v.yres >= 1 && v.xres_virtual >= v.xres &&
         v.xres_virtual * 2 <= SIM_FB_LINE_BYTES && v.yres_virtual >= v.yres && v.yres_virtual <= SIM_FB_VIRTUAL_ROWS &&
         v.xoffset + v.xres <= v.xres_virtual && v.yoffset + v.yres <= v.yres_virtual;
}

int fail(int err) {
  errno = err;
  return -1;
}

int sim_ioctl(int fd, unsigned long ulRequest, void* pArg) {
  if (fd != kSimFd) return fail(EBADF);
  if (ulRequest == FBIO_WAITFORVSYNC) {
    wait_vsync();
    s_vsyncs.fetch_add(1);
    return 0;
  }
  if (pArg == nullptr) return fail(EFAULT);
  std::lock_guard<std::mutex> lock(s_mutex);
  switch (ulRequest) {
    case FBIOGET_FSCREENINFO: {
      fb_fix_screeninfo fix{};
      std::strncpy(fix.id, "torvex-sim", sizeof fix.id - 1);
      fix.smem_len = static_cast<U32>(kMemBytes);
      fix.type = FB_TYPE_PACKED_PIXELS;
      fix.visual = FB_VISUAL_TRUECOLOR;
      fix.ypanstep = 1;
      fix.line_length = SIM_FB_LINE_BYTES;
      std::memcpy(pArg, &fix, sizeof fix);
      return 0;
    }
    case FBIOGET_VSCREENINFO:
      std::memcpy(pArg, &s_var, sizeof s_var);
      return 0;
    case FBIOPUT_VSCREENINFO: {
      fb_var_screeninfo v;
      std::memcpy(&v, pArg, sizeof v);
      if (!var_fits(v)) return fail(EINVAL);
      s_var = v;
      s_xOffset.store(v.xoffset);
      s_yOffset.store(v.yoffset);
      std::memcpy(pArg, &s_var, sizeof s_var);
      return 0;
    }
    case FBIOPAN_DISPLAY: {
      fb_var_screeninfo v;
      std::memcpy(&v, pArg, sizeof v);
      if (v.xoffset + s_var.xres > s_var.xres_virtual || v.yoffset + s_var.yres > s_var.yres_virtual) {
        return fail(EINVAL);
      }
      s_var.xoffset = v.xoffset;
      s_var.yoffset = v.yoffset;
      s_xOffset.store(v.xoffset);
      s_yOffset.store(v.yoffset);
      s_pans.fetch_add(1);
      return 0;
    }
    case OMAPFB_GET_COLOR_KEY:
      std::memcpy(pArg, &s_key, sizeof s_key);
      return 0;
    case OMAPFB_SET_COLOR_KEY:
      std::memcpy(&s_key, pArg, sizeof s_key);
      return 0;
    default:
      return fail(ENOTTY);
  }
}

void* sim_mmap(int fd, size_t nLength) {
  if (fd != kSimFd || s_mem == nullptr) {
    errno = EBADF;
    return MAP_FAILED;
  }
  if (nLength > kMemBytes) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return s_mem;
}

int sim_munmap(void* pAddress, size_t /*nLength*/) { return pAddress == s_mem ? 0 : fail(EINVAL); }
int sim_close(int fd) { return fd == kSimFd ? 0 : fail(EBADF); }

}  // namespace

const FB_DEVICE_OPS g_fbDeviceSimulated = {"simulated", sim_open, sim_ioctl, sim_mmap, sim_munmap, sim_close};

void SIM_FB_vGetState(SIM_FB_STATE* pState) {
  std::lock_guard<std::mutex> lock(s_mutex);
  pState->bOpen = s_open.load() ? TRUE : FALSE;
  pState->bWindow = s_panel.window.load() ? TRUE : FALSE;
  pState->u32XOffset = s_xOffset.load();
  pState->u32YOffset = s_yOffset.load();
  pState->u32Pans = s_pans.load();
  pState->u32VSyncWaits = s_vsyncs.load();
  pState->u32TransKey = s_key.trans_key;
  pState->u8KeyType = s_key.key_type;
  pState->u32PngWrites = s_pngWrites.load();
  pState->u32PngPans = s_pngPans.load();
  pState->u32Presents = s_presents.load();
}

const COLOR* SIM_FB_pcolShown() { return s_open.load() ? shown_pixels() : nullptr; }

BOOLEAN SIM_FB_bWritePng(const char* pcPath) {
  const COLOR* shown = SIM_FB_pcolShown();
  if (shown == nullptr) return FALSE;
  const U32 pans = s_pans.load();
  if (PNG_bWriteRgb565(pcPath, shown, kPanelWide, kPanelHigh, SIM_FB_LINE_BYTES) != TRUE) return FALSE;
  s_pngPans.store(pans);
  s_pngWrites.fetch_add(1);
  return TRUE;
}

void SIM_FB_vSetKeyHook(void (*pfnKey)(U32 u32Key, BOOLEAN bDown)) { s_keyHook.store(pfnKey); }

void SIM_FB_vSetCloseHook(void (*pfnClosed)()) { s_closeHook.store(pfnClosed); }

BOOLEAN SIM_FB_bReadScale(const char* pcText, U32* pu32Scale) {
  if (pcText == nullptr || pcText[0] < '1' || pcText[0] > '8' || pcText[1] != '\0') return FALSE;
  *pu32Scale = static_cast<U32>(pcText[0] - '0');
  return TRUE;
}

void SIM_FB_vPanelPowersDown() {
  // The picture on the panel now is the last lit one: captured before dark.
  if (!s_panel.pngPath.empty()) write_png_if_changed();
  s_panelDark.store(true);
}

void SIM_FB_vResetForTests() {
  s_panelDark.store(false);
  ensure_memory();
  std::lock_guard<std::mutex> lock(s_mutex);
  std::memset(s_mem, 0, kMemBytes);
  set_default_var();
  s_key = omapfb_color_key{};
  s_xOffset.store(0);
  s_yOffset.store(0);
  s_pans.store(0);
  s_vsyncs.store(0);
  s_pngPans.store(0);
}

/*
 * Runs a frame-buffer device as four stacked 800x480 pages and flips between them by panning.
 * omapfb_open reads the geometry and sets the mode, then omapfb_start maps the memory and fills in
 * the page pointers. After that omapfb_getpbuff and omapfb_putpbuff form the drawing cycle: take
 * the next page, draw into it, show it. omapfb_stop unmaps and omapfb_close closes the device, in
 * that order. The horizontal offset in g_offset belongs to no one surface and goes into each show.
 */
#include "board/omapfb.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "runtime/l_utils.h"
#include "board/fb_device.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"

namespace {

omapfb_osal_surface_t* g_pS = nullptr;  // the surface opened last; the pan works on it
int g_offset = 0;                       // horizontal pan offset used by every show

constexpr U32 kScreenWide = 800;
constexpr U32 kScreenHigh = 480;

}  // namespace

int xioctl_trace(int fd, unsigned long req, const char* reqstr, void* arg) {
  int r;
  do {
    r = FB_DEVICE_pOps()->ioctl(fd, req, arg);
  } while (r == -1 && errno == EINTR);
  if (r == -1) {
    // The logging call may change errno, so the value is put back for perror to name the right
    // failure.
    const int err = errno;
    log_me("errno %d %s\n", err, reqstr);
    errno = err;
    std::perror(reqstr);
  }
  return r;
}

int omapfb_open(omapfb_osal_surface_t* pS) {
  g_pS = pS;
  const std::string path = path_map::map("/dev/fb0");
  pS->s.fd = FB_DEVICE_pOps()->open(path.c_str(), O_RDWR);
  if (pS->s.fd < 0) {
    std::perror("omapfb_open");
    return -1;
  }
  if (xioctl_trace(pS->s.fd, FBIOGET_FSCREENINFO, "FBIOGET_FSCREENINFO", &pS->fixInfo) == -1) return -1;
  if (xioctl_trace(pS->s.fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &pS->varInfo) == -1) return -1;

  pS->displayIdx = 0;
  // Bytes in one page: with 480 rows and a line length of 1600 bytes this is 768000.
  pS->s.displaySize = static_cast<int>(pS->varInfo.yres * pS->fixInfo.line_length);

  if (xioctl_trace(pS->s.fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &pS->varInfo) == -1) return -1;
  pS->varInfo.xres = kScreenWide;
  pS->varInfo.yres = kScreenHigh;
  pS->varInfo.xres_virtual = kScreenWide;
  // Four screens one above the other: 480 * 4 = 1920 virtual rows, so a page is chosen by the
  // vertical offset alone.
  pS->varInfo.yres_virtual = kScreenHigh * OMAPFB_PAGES;
  pS->varInfo.xoffset = 0;
  pS->varInfo.yoffset = 0;
  g_offset = 0;
  // The pixel format stays as the device has it (16 bits per pixel).
  if (xioctl_trace(pS->s.fd, FBIOPUT_VSCREENINFO, "FBIOPUT_VSCREENINFO", &pS->varInfo) == -1) return -1;
  return 0;
}

int omapfb_start(omapfb_osal_surface_t* pS) {
  // omapfb_stop works out the same product for munmap, so yres_virtual and line_length must hold
  // the same values then as here.
  const size_t length = static_cast<size_t>(pS->varInfo.yres_virtual) * pS->fixInfo.line_length;
  void* p = FB_DEVICE_pOps()->mmap(pS->s.fd, length);
  if (p == MAP_FAILED) {
    std::perror("omapfb_start");
    return -1;
  }
  for (int k = 0; k < OMAPFB_PAGES; ++k) {
    // The offset is added on a byte pointer, since displaySize counts bytes: with 768000 bytes per
    // page, page 2 starts 1536000 bytes into the mapping.
    pS->s.virtDisplays[k] = reinterpret_cast<U32*>(static_cast<U8*>(p) + static_cast<size_t>(k) * pS->s.displaySize);
  }
  return 0;
}

// Hands out pages in turn, 0, 1, 2, 3 and 0 again. Nothing marks a page as taken: each call
// advances the turn whether or not the page before was shown.
void omapfb_getpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf) {
  pBuf->displayIdx = pS->displayIdx;
  pBuf->buffer = pS->s.virtDisplays[pS->displayIdx];
  pS->displayIdx = (pS->displayIdx + 1) % OMAPFB_PAGES;
}

// Shows a page by moving the visible window onto it: page 2 of 480-row pages gives a yoffset of
// 960. The call returns after the vertical-sync request, which paces a caller that draws in a
// loop.
void omapfb_putpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf) {
  pS->varInfo.xoffset = static_cast<U32>(g_offset);
  pS->varInfo.yoffset = pS->varInfo.yres * static_cast<U32>(pBuf->displayIdx);
  // A failed pan is logged; the vertical-sync wait still follows.
  (void)xioctl_trace(pS->s.fd, FBIOPAN_DISPLAY, "FBIOPAN_DISPLAY", &pS->varInfo);
  svc_clock::svc_usleep(200);
  (void)xioctl_trace(pS->s.fd, FBIO_WAITFORVSYNC, "FBIO_WAITFORVSYNC", nullptr);
}

// Reads the present record first, so that the fields not set here go back to the device as it
// reported them. A chroma_val of -1 switches the key off; any other value becomes the key colour.
void omapfb_set_chromakey(omapfb_osal_surface_t* pS, int chroma_val) {
  omapfb_color_key key{};
  (void)xioctl_trace(pS->s.fd, OMAPFB_GET_COLOR_KEY, "OMAPFB_GET_COLOR_KEY", &key);
  key.trans_key = static_cast<U32>(chroma_val);
  key.key_type = (chroma_val == -1) ? OMAPFB_COLOR_KEY_DISABLED : OMAPFB_COLOR_KEY_VID_SRC;
  (void)xioctl_trace(pS->s.fd, OMAPFB_SET_COLOR_KEY, "OMAPFB_SET_COLOR_KEY", &key);
}

// Works on the surface opened last, not on the one passed in, and does nothing before the first
// open. The offset is also kept for later shows, because omapfb_putpbuff overwrites xoffset from
// g_offset.
void omapfb_pan(omapfb_osal_surface_t* /*pS*/, int xoffset, int /*yoffset*/) {
  if (g_pS == nullptr) return;
  // The vertical offset stays at the page shown last.
  g_offset = xoffset;
  g_pS->varInfo.xoffset = static_cast<U32>(xoffset);
  (void)xioctl_trace(g_pS->s.fd, FBIOPAN_DISPLAY, "FBIOPAN_DISPLAY", &g_pS->varInfo);
}

// Fills the next page in turn and shows it at once. The value is stored as whole 32-bit words, so
// at 16 bits per pixel one word covers two pixels and the colour has to stand in both halves:
// 0xF800F800 for red in RGB565.
void omapfb_fillrgb(omapfb_osal_surface_t* pS, U32 rgbValue) {
  osal_buf_t buf{};
  omapfb_getpbuff(pS, &buf);
  const int words = pS->s.displaySize / 4;
  for (int i = 0; i < words; ++i) buf.buffer[i] = rgbValue;
  omapfb_putpbuff(pS, &buf);
}

// Asks for a format and size, reads back what the device made of it and succeeds only when both
// agree. The formats without field() calls leave the channel layout as it was, and a format not
// listed returns -1 before varInfo is touched.
int omapfb_setformat(omapfb_osal_surface_t* pS, int w, int h, osalcolorspaceenum_t pixfmt) {
  fb_var_screeninfo& v = pS->varInfo;
  auto field = [](fb_bitfield& f, U32 offset, U32 length) {
    f.offset = offset;
    f.length = length;
    f.msb_right = 0;
  };
  switch (pixfmt) {
    case OSAL_VIDEO_RGB24:
      v.bits_per_pixel = 24;
      v.nonstd = 7;
      break;
    case OSAL_VIDEO_ARGB32:
      v.bits_per_pixel = 32;
      v.nonstd = 13;
      field(v.red, 16, 8);
      field(v.green, 8, 8);
      field(v.blue, 0, 8);
      field(v.transp, 24, 8);
      break;
    case OSAL_VIDEO_RGBA32:
      v.bits_per_pixel = 32;
      v.nonstd = 13;
      field(v.red, 8, 8);
      field(v.green, 16, 8);
      field(v.blue, 24, 8);
      field(v.transp, 0, 8);
      break;
    case OSAL_VIDEO_RGB565:
      v.bits_per_pixel = 16;
      v.nonstd = 0;
      break;
    case OSAL_VIDEO_YCBCR:
      v.bits_per_pixel = 16;
      v.nonstd = 1;
      break;
    default:
      return -1;
  }
  // Kept aside because the read-back below overwrites v, and the comparison needs the depth that
  // was asked for.
  const U32 bpp = v.bits_per_pixel;
  v.xres = static_cast<U32>(w);
  v.yres = static_cast<U32>(h);
  v.xoffset = 0;
  v.yoffset = 0;
  v.activate = 128;
  v.yres_virtual = 4u * static_cast<U32>(h);
  (void)xioctl_trace(pS->s.fd, FBIOPUT_VSCREENINFO, "FBIOPUT_VSCREENINFO", &v);
  (void)xioctl_trace(pS->s.fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &v);
  if (v.xres == static_cast<U32>(w) && v.yres == static_cast<U32>(h) && v.bits_per_pixel == bpp &&
      v.yres_virtual == 4u * static_cast<U32>(h)) {
    pS->s.displaySize = h * static_cast<int>(pS->fixInfo.line_length);
    return 0;
  }
  std::printf("%d, %d, %d\n", static_cast<int>(v.xres), static_cast<int>(v.yres), static_cast<int>(v.bits_per_pixel));
  return -1;
}

void omapfb_dump(omapfb_osal_surface_t* pS) {
  const fb_var_screeninfo& v = pS->varInfo;
  const struct {
    const char* name;
    U32 value;
  } rows[] = {
      {"xres", v.xres},
      {"yres", v.yres},
      {"xres_virtual", v.xres_virtual},
      {"yres_virtual", v.yres_virtual},
      {"xoffset", v.xoffset},
      {"yoffset", v.yoffset},
      {"bits_per_pixel", v.bits_per_pixel},
      {"nonstd", v.nonstd},
      {"activate", v.activate},
      {"height", v.height},
      {"width", v.width},
      {"red.length", v.red.length},
      {"blue.length", v.blue.length},
      {"green.length", v.green.length},
      {"transp.length", v.transp.length},
      {"red.offset", v.red.offset},
      {"blue.offset", v.blue.offset},
      {"green.offset", v.green.offset},
      {"transp.offset", v.transp.offset},
  };
  // Values are printed as signed numbers, so an offset set from a negative pan shows as negative.
  for (const auto& row : rows) std::printf("%s = %d\n", row.name, static_cast<int>(row.value));
}

int omapfb_stop(omapfb_osal_surface_t* pS) {
  const size_t length = static_cast<size_t>(pS->varInfo.yres_virtual) * pS->fixInfo.line_length;
  // Page 0 lies at offset 0, so its pointer is also the start of the whole mapping.
  if (FB_DEVICE_pOps()->munmap(pS->s.virtDisplays[0], length) != 0) {
    std::perror("omapfb_stop");
    return -1;
  }
  return 0;
}

void omapfb_close(omapfb_osal_surface_t* pS) { (void)FB_DEVICE_pOps()->close(pS->s.fd); }

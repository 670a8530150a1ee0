// Device layer of the display: the frame-buffer device of the OMAP display
// controller, set up with a virtual height of four screens and mapped once;
// each quarter of the mapping is a display page.
//
// The requests go through the device table of board/fb_device.h, so the same
// code drives the Linux device or the simulated frame buffer.
#pragma once

#include <linux/fb.h>
#include <sys/ioctl.h>

#include "runtime/types.h"

inline constexpr int OMAPFB_PAGES = 4;

// One display page handed out by the device layer.
struct osal_buf_t {
  U32* buffer;     // first pixel of the page
  int displayIdx;  // page number 0..3
};

struct osal_surface_t {
  U32* virtDisplays[OMAPFB_PAGES];  // start of each page inside the mapping
  int displaySize;                  // bytes per page: visible rows x line length
  int fd;                           // the open device
};

struct omapfb_osal_surface_t {
  osal_surface_t s;
  int displayIdx;  // page the next hand-out gives; advances modulo 4
  fb_var_screeninfo varInfo;
  fb_fix_screeninfo fixInfo;
};

enum osalcolorspaceenum_t {
  OSAL_VIDEO_RGB24 = 0,
  OSAL_VIDEO_BGR24 = 1,
  OSAL_VIDEO_ARGB32 = 2,
  OSAL_VIDEO_RGBA32 = 3,
  OSAL_VIDEO_RGB565 = 4,
  OSAL_VIDEO_YCBCR = 5,
  OSAL_VIDEO_YUYV = 6,
  OSAL_VIDEO_UYVY = 7,
  OSAL_VIDEO_YUY422 = 8,
  OSAL_VIDEO_YUV420 = 9,
};

// The colour-key record of the OMAP display controller's two requests.
struct omapfb_color_key {
  U8 channel_out;
  U32 background;
  U32 trans_key;
  U8 key_type;  // 0 off, 2 video-source key
};
static_assert(sizeof(omapfb_color_key) == 16, "the requests carry a 16-byte record");

inline constexpr unsigned long OMAPFB_SET_COLOR_KEY = 0x40104F32ul;
inline constexpr unsigned long OMAPFB_GET_COLOR_KEY = 0x40104F33ul;
inline constexpr U8 OMAPFB_COLOR_KEY_DISABLED = 0;
inline constexpr U8 OMAPFB_COLOR_KEY_VID_SRC = 2;

// Every result: 0 for success, -1 (or the failing request's result) for failure.
int omapfb_open(omapfb_osal_surface_t* pS);
int omapfb_start(omapfb_osal_surface_t* pS);
void omapfb_getpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf);
void omapfb_putpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf);
void omapfb_set_chromakey(omapfb_osal_surface_t* pS, int chroma_val);
void omapfb_pan(omapfb_osal_surface_t* pS, int xoffset, int yoffset);
void omapfb_fillrgb(omapfb_osal_surface_t* pS, U32 rgbValue);
int omapfb_setformat(omapfb_osal_surface_t* pS, int w, int h, osalcolorspaceenum_t pixfmt);
void omapfb_dump(omapfb_osal_surface_t* pS);
int omapfb_stop(omapfb_osal_surface_t* pS);
void omapfb_close(omapfb_osal_surface_t* pS);

// One device request, retried while a signal interrupts it; any other
// failure is logged and reported under the request's name.
int xioctl_trace(int fd, unsigned long req, const char* reqstr, void* arg);

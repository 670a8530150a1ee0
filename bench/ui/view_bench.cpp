// One full refresh of the view task with three layers (a full-screen view, a
// readout column and a blended alarm box), against a memcpy of one
// 768,000-byte page measured in the same run.
//
// The page is shown on the simulated panel without its wait for vertical
// sync (as the tests do): what is measured is the composition and the show's
// own work, not the 60 Hz of the panel. The show still pauses 200 us on the
// application clock before its sync wait, as the device layer does on the
// unit; BM_RefreshCompositionOnly leaves the show out.
#include <benchmark/benchmark.h>
#include <sys/ioctl.h>
#include <linux/fb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/fb_device.h"
#include "board/h_display.h"
#include "board/sim_fb.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "ui/t_view.h"

namespace {

void view_layer(BITMAP* page, WINDOW_SPECIFICATION* window) {
  const WINDOW_LOCATION& w = window->drawWindow;
  const POINT at{w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilled(page, 0x3186, &at, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                    static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}

void readout_column(BITMAP* page, WINDOW_SPECIFICATION*) {
  const POINT at{0, 0};
  G_BOX_vDrawFilled(page, 0x0010, &at, 160, 480);
}

void alarm_box(BITMAP* page, WINDOW_SPECIFICATION*) {
  const POINT at{250, 190};
  G_BOX_vDrawFilledAlpha(page, 0xF800, &at, 300, 100, 0x40);
}

int fast_ioctl(int fd, unsigned long request, void* arg) {
  if (request == FBIO_WAITFORVSYNC) return 0;
  return g_fbDeviceSimulated.ioctl(fd, request, arg);
}

void register_layer(LAYER_ID layer, LAYER_ID where, DRAW_FUNCTION* fn) {
  MSG_REGISTER_LAYER msg{};
  msg.layer = layer;
  msg.where_used = where;
  msg.pDrawFunction = fn;
  msg.bDisplay = TRUE;
  msg.eLocation = SPLIT_FULL_WINDOW;
  T_VIEW_bInsertLayer(&msg);
}

void set_up_once() {
  static const bool done = [] {
    setenv("TORVEX_HEADLESS", "1", 1);
    TASK_Init();
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    H_DATABASE_vInit();
    static const FB_DEVICE_OPS ops = {"fast simulated",         g_fbDeviceSimulated.open,   fast_ioctl,
                                      g_fbDeviceSimulated.mmap, g_fbDeviceSimulated.munmap, g_fbDeviceSimulated.close};
    FB_DEVICE_vUse(&ops);
    H_DISPLAY_vInitScreen(0);
    T_VIEW_vInit();
    register_layer(SONAR_VIEW_PRIORITY, USED_BY_NONE, view_layer);
    register_layer(INFO_SONAR_VIEW_LAYER, SONAR_VIEW_PRIORITY, readout_column);
    register_layer(ALARM_LAYER, USED_BY_ALL, alarm_box);
    T_VIEW_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
    return true;
  }();
  (void)done;
}

void BM_RefreshThreeLayers(benchmark::State& state) {
  set_up_once();
  for (auto _ : state) T_VIEW_vHandleRefreshDisplay();
}
BENCHMARK(BM_RefreshThreeLayers)->UseRealTime();

// The same three draw calls into a page, without taking, showing or
// freeing it: the cost of the composition alone.
void BM_RefreshCompositionOnly(benchmark::State& state) {
  set_up_once();
  BITMAP* page = G_BUFFERS_pCreateFullScreenBitmap();
  WINDOW_SPECIFICATION window{SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 479, 799, 0}, FALSE, 0};
  for (auto _ : state) {
    view_layer(page, &window);
    readout_column(page, &window);
    alarm_box(page, &window);
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(page);
}
BENCHMARK(BM_RefreshCompositionOnly);

}  // namespace

// The store demo's script (a card's "POSDemo.txt"): any bytes played step by
// step must stop or go on within their bounds, never hang, crash or over-run;
// the balloon it leaves is drawn too.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_env.h"
#include "graphics/g_buffers.h"
#include "runtime/h_database.h"
#include "ui/t_keyboard_pos.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  fuzz_env::use_temp_root({"/mnt", "/mnt/mmc0"}, {});
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueBoolean(FOURCC("SDBV"), TRUE, P_NORMAL);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > POS_SCRIPT_MAX_BYTES) return 0;
  T_POS_vResetForTests();
  T_POS_vSetScriptForTests(reinterpret_cast<const char*>(data), static_cast<U32>(size));
  for (int step = 0; step < 64; ++step) T_KEYBOARD_vProcessPOSScript();
  const POS_STATE st = T_POS_sState();
  FUZZ_CHECK(st.s8StackTop >= -1 && st.s8StackTop < static_cast<S32>(POS_CHAPTER_STACK));
  FUZZ_CHECK(st.s8ActiveChapter >= -1 && st.s8ActiveChapter <= st.s8StackTop);
  FUZZ_CHECK(st.u32CurOffset <= size);
  FUZZ_CHECK(st.eScriptError < MAX_ERROR_CODES);
  FUZZ_CHECK(st.lastDelayMs <= static_cast<TICKS>(POS_WAIT_MAX_TENTHS) * 100);
  const D_BALLOON* b = T_POS_psBalloon();
  FUZZ_CHECK(std::strlen(b->title) < POS_BALLOON_TITLE_CHARS);
  FUZZ_CHECK(std::strlen(b->text) < POS_BALLOON_TEXT_CHARS);
  FUZZ_CHECK(b->widthPixels <= POS_BALLOON_MAX_WIDTH && b->heightLines <= POS_BALLOON_MAX_LINES);
  static BITMAP* page = G_BUFFERS_pCreateFullScreenBitmap();
  T_KEYBOARD_vDrawBalloon(page);
  return 0;
}

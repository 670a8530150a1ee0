// A lake's "preview.bmp": any bytes through the preview reader. A picture it
// takes is a whole number of 4-pixel rows within the size limit, and a file it
// refuses leaves the picture before it as it was.
#include <cstddef>
#include <cstdint>

#include "fishspot/CFishSearch.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFishSearch* engine = CFishSearch::instance();
  const int width = engine->m_bitmapWidth;
  const int height = engine->m_bitmapHeight;
  if (engine->bLoadBmpBytes(data, size)) {
    FUZZ_CHECK(engine->m_bitmapWidth > 0 && engine->m_bitmapWidth % 4 == 0);
    FUZZ_CHECK(engine->m_bitmapHeight > 0);
    FUZZ_CHECK(static_cast<long long>(engine->m_bitmapWidth) * engine->m_bitmapHeight <= CFS_PREVIEW_MAX_PIXELS);
    FUZZ_CHECK(engine->m_bitPerPixel == 32);
  } else {
    FUZZ_CHECK(engine->m_bitmapWidth == width && engine->m_bitmapHeight == height);
  }
  int w = 0;
  int h = 0;
  unsigned char* pixels = nullptr;
  FUZZ_CHECK(engine->bGetPreViewIcon(&w, &h, &pixels) && pixels == bitmapBuffer32);
  return 0;
}

// The cards' fonts: the bytes up to the first NUL are a "fonts.txt", the rest
// a font image file (its length field first). A list parses to entries of
// names within 127 characters or to an error; a font image loads only when
// every glyph's mask lies inside its bytes, so drawing every code at any
// angle reads nothing outside them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "lake_heap_env.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::install_lake_heap(4u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t listBytes = nul != nullptr ? static_cast<size_t>(nul - data) : size;
  const int freeBefore = ClFreeMemorySize();

  TextImages ti;
  std::memset(&ti, 0, sizeof ti);
  std::string list(reinterpret_cast<const char*>(data), listBytes);
  const ClError listResult = TextParseFontList(&ti, list.data());
  if (listResult == clError_Success) {
    FUZZ_CHECK(ti.nFontCount >= 1);
    for (int i = 0; i < ti.nFontCount; ++i) FUZZ_CHECK(std::strlen(ti.pFontList[i].name) <= 127);
  } else {
    FUZZ_CHECK(ti.pFontList == nullptr);
  }

  // The font image: exactly the bytes after the NUL, read as its file would be.
  if (nul != nullptr && size - listBytes - 1 >= 4) {
    const std::vector<std::uint8_t> file(nul + 1, data + size);
    std::int32_t L = 0;
    std::memcpy(&L, file.data(), 4);
    if (L >= 0 && static_cast<size_t>(L) <= file.size() - 4) {
      const std::vector<std::uint8_t> block(file.begin() + 4, file.begin() + 4 + L);
      const ClError e = TextParseFontImage(&ti, block.data(), L);
      FUZZ_CHECK(e == clError_Success || e == clError_FontFileInvalid);
      FUZZ_CHECK((e == clError_Success) == (TextImagesAreValid(&ti) != FALSE));
      if (e == clError_Success) {
        BmBitmap bm;
        if (BmCreate(&bm, 40, 30, nullptr) != FALSE) {
          BmClear(&bm, 0);
          char text[258];
          for (int c = 0; c < 256; ++c) text[c] = static_cast<char>(c);
          text[256] = '\n';
          text[257] = 'A';
          for (const int angle : {0, 37, 90, 180}) {
            TextRender(&ti, &bm, text, static_cast<int>(sizeof text), TRUE, 20, 15, angle, 0, 0x0000FF, 0x00FF00);
          }
          BmDestroy(&bm);
        }
      }
    }
  }
  TextImagesDestroy(&ti);
  FUZZ_CHECK(ClFreeMemorySize() == freeBefore);
  return 0;
}

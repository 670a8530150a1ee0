// Pilot-book input: the bytes as a page file through the page toolkit (laid
// out, every link walked both ways, the page drawn from its top and its last
// row, every anchor looked up), and the same bytes as a link resolved against
// a page URL and alone. Every call must end with a result, never a read out
// of bounds or a crash; a laid-out page keeps its lines inside the window.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chart/t_html_url.h"
#include "fuzz_env.h"
#include "runtime/h_memory.h"
#include "vendorkit/htk_page.h"

namespace {

HTML_PAGE_INFO s_page;
GR_CONTEXT s_gc;
COLOR s_pixels[160 * 120];
COLOR s_palette[GR_PALETTE_ENTRIES];

void page(const uint8_t* data, size_t size) {
  htk_initHtml_Page_Info(&s_page);
  s_page.page_details.left_margin = 3;
  s_page.page_details.right_margin = 5;
  if (htk_loadPageFromBytes(s_gc.width, s_gc.height, data, size, &s_page) != VENDOR_OK) {
    FUZZ_CHECK(s_page.num_display_elements == 0 && s_page.num_hyper_links == 0);
    return;
  }
  for (U32 i = 0; i < s_page.num_display_elements; ++i) {
    const HTK_DISPLAY_ELEMENT& e = s_page.display_elements[i];
    const HTK_DIMENSION cell = htk_fontCell(e.font);
    FUZZ_CHECK(e.x + static_cast<SINT>(e.length) * cell.width <= s_gc.width - 5);
    FUZZ_CHECK(e.y + cell.height <= s_page.page_details.max_height);
  }
  HYPER_LINK_INFO link{};
  for (ERRORCODE e = htk_activateHyperLink(&s_page, HTK_LINK_FIRST, &link); e == VENDOR_OK;
       e = htk_activateHyperLink(&s_page, HTK_LINK_NEXT, &link)) {
  }
  for (ERRORCODE e = htk_activateHyperLink(&s_page, HTK_LINK_LAST, &link); e == VENDOR_OK;
       e = htk_activateHyperLink(&s_page, HTK_LINK_PREVIOUS, &link)) {
  }
  htk_drawPage(&s_page, &s_gc, PIXELPOS{0, 0}, nullptr, 1);
  htk_drawPage(&s_page, &s_gc, PIXELPOS{0, s_page.page_details.max_height - 1}, nullptr, 1);
  for (U32 i = 0; i < s_page.num_comments; ++i) {
    PIXELPOS pos{};
    FUZZ_CHECK(htk_getCommentPos(&s_page, 0, s_page.text.data() + s_page.comments[i].name, &pos) == VENDOR_OK);
  }
}

void url(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* base : {"file:////mnt/mmc0/vendor/charts/pb/12.pbp", ""}) {
    char* local = HTWWWToLocal(text.c_str(), base);
    if (local != nullptr) {
      FUZZ_CHECK(std::string(local).rfind("//mnt/mmc", 0) != 0);
      H_MEMORY_vFree(local);
    }
  }
  HTURL_isAbsolute(text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) s_palette[i] = static_cast<COLOR>(i);
  gr_SetColorPalette(s_palette);
  gr_InitGC(&s_gc, 160, 120, s_pixels);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  page(data, size);
  url(data, size);
  return 0;
}

// The kit's small bitmaps: the installed ones, our own drawings of the port,
// tide and current symbols, and their printing at the pen.
#include <cstring>
#include <mutex>

#include "vendorkit/gr_graphics.h"
#include "vendorkit/gr_pen_record.h"
#include "vendorkit/gr_raster.h"
#include "vendorkit/pl_navaids.h"

namespace {

// Keeps a table of small bitmaps, packed at 4 bits a pixel, and prints them at the pen. The
// install function draws each built-in symbol into a local bitmap and hands it to the store, which
// copies it into its slot under the lock. Printing takes a private copy through the lookup, then
// draws without the lock. A width of 0 marks an empty slot, so forgetting the bitmaps only clears
// their sizes.
constexpr U32 kSlots = 32;

// Guards s_bitmaps.
std::mutex s_mutex;
vendor_kit::KIT_BITMAP s_bitmaps[kSlots];

// Two pixels share a byte and an odd width rounds up to a whole byte: 25 pixels take (100 + 7) / 8
// = 13 bytes.
U32 row_bytes(U32 width) { return (width * 4 + 7) / 8; }

// Replaces one half of the byte and keeps the neighbour's: even x is the high half, odd x the low.
// v must stay below 16, or at odd x it spills into the pixel on its left. The caller keeps x and y
// in range.
void put(vendor_kit::KIT_BITMAP* b, U32 x, U32 y, U8 v) {
  U8& byte = b->data[y * row_bytes(b->width) + x / 2];
  byte = (x % 2 == 0) ? static_cast<U8>((byte & 0x0F) | (v << 4)) : static_cast<U8>((byte & 0xF0) | v);
}

// The port: a ring of colour 1 with a dot of colour 2 in its middle.
void draw_port(vendor_kit::KIT_BITMAP* b) {
  const int c = 12;
  for (U32 y = 0; y < b->height; ++y) {
    for (U32 x = 0; x < b->width; ++x) {
      // Squared distances avoid a root: the ring spans radius 9 to 12, the dot reaches 3. At (12,
      // 0) r2 is 144, the ring's outer edge.
      const int dx = static_cast<int>(x) - c, dy = static_cast<int>(y) - c, r2 = dx * dx + dy * dy;
      if (r2 <= 144 && r2 >= 81) put(b, x, y, 1);
      if (r2 <= 9) put(b, x, y, 2);
    }
  }
}

// The tide: a vertical gauge of colour 1 with three marks of colour 3.
void draw_tide(vendor_kit::KIT_BITMAP* b) {
  for (U32 y = 1; y < 19; ++y) {
    put(b, 9, y, 1);
    put(b, 10, y, 1);
  }
  // Drawn after the gauge, so the marks replace its colour where they cross columns 9 and 10.
  for (U32 y : {4u, 9u, 14u}) {
    for (U32 x = 5; x < 15; ++x) put(b, x, y, 3);
  }
}

// The current: an arrow of colour 1 pointing up.
void draw_current(vendor_kit::KIT_BITMAP* b) {
  for (U32 y = 6; y < 19; ++y) {
    put(b, 9, y, 1);
    put(b, 10, y, 1);
  }
  for (U32 k = 0; k < 6; ++k) {
    // The head widens downwards from columns 9-10 in row 1 to columns 4-15 in row 6.
    for (U32 x = 9 - k; x <= 10 + k; ++x) put(b, x, 1 + k, 1);
  }
}

void draw_point(vendor_kit::KIT_BITMAP* b, U8 v) {
  for (U32 y = 0; y < 3; ++y) {
    for (U32 x = 0; x < 3; ++x) put(b, x, y, v);
  }
}

}  // namespace

namespace vendor_kit {

bool store_bitmap(U32 id, U32 width, U32 height, const U8* data) {
  if (id >= kSlots || width == 0 || height == 0 || width > KIT_BITMAP_MAX_SIDE || height > KIT_BITMAP_MAX_SIDE) {
    return false;
  }
  std::lock_guard<std::mutex> lock(s_mutex);
  KIT_BITMAP& b = s_bitmaps[id];
  b.width = width;
  b.height = height;
  std::memset(b.data, 0, sizeof b.data);
  // Null data still fills the slot: it can be found, with every pixel 0. Otherwise data must hold
  // the packed rows in full.
  if (data != nullptr) std::memcpy(b.data, data, row_bytes(width) * height);
  return true;
}

bool find_bitmap(U32 id, KIT_BITMAP* out) {
  if (id >= kSlots || out == nullptr) return false;
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_bitmaps[id].width == 0) return false;
  *out = s_bitmaps[id];
  return true;
}

void forget_bitmaps() {
  std::lock_guard<std::mutex> lock(s_mutex);
  for (KIT_BITMAP& b : s_bitmaps) b.width = b.height = 0;
}

void install_own_bitmaps() {
  struct OWN {
    U32 id, width, height;
    void (*draw)(KIT_BITMAP*);
  };
  static const OWN kOwn[] = {
      {4, 3, 3, [](KIT_BITMAP* b) { draw_point(b, 1); }},
      {5, 3, 3, [](KIT_BITMAP* b) { draw_point(b, 2); }},
      {10, 25, 25, draw_port},
      {11, 20, 20, draw_tide},
      {12, 20, 20, draw_current},
  };
  for (const OWN& own : kOwn) {
    KIT_BITMAP b;
    b.width = own.width;
    b.height = own.height;
    own.draw(&b);
    store_bitmap(own.id, own.width, own.height, b.data);
  }
  install_navaid_bitmaps();
}

}  // namespace vendor_kit

ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* gc, U32 type, U32 flags) {
  if (gc == nullptr || gc->pixels == nullptr) return VENDOR_ERR_ARGUMENT;
  GR_PEN_RECORD::note(GR_PEN_OP::PRINT_BITMAP, gc, type, flags);
  // One copy per thread, so another thread may store or forget bitmaps while this one draws.
  static thread_local vendor_kit::KIT_BITMAP b;
  if (!vendor_kit::find_bitmap(type, &b)) return VENDOR_ERR_ARGUMENT;
  const U32 row = row_bytes(b.width);
  for (U32 r = 0; r < b.height; ++r) {
    // Row 0 is the top row: it lands zoomY * (height - 1 - r) above the pen.
    const SINT y = gc->penY + static_cast<SINT>((b.height - 1 - r) * static_cast<U32>(gc->zoomY));
    for (U32 c = 0; c < b.width; ++c) {
      const U8 byte = b.data[r * row + c / 2];
      const U32 v = (c % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
      // With the context's defaults (value 0, mask 0xF) pixels of value 0 are left out.
      if ((v & gc->transpMask) == gc->transpValue) continue;
      COLOR rgb = 0;
      // A pixel whose colour does not resolve is skipped, and the call still succeeds.
      if (gr_ResolveColor(v, &rgb) != VENDOR_OK) continue;
      const SINT x = gc->penX + static_cast<SINT>(c * static_cast<U32>(gc->zoomX));
      // Each pixel becomes a zoomX by zoomY block: at zoom 2 with the pen at 100, column 3 covers
      // x 106 to 107.
      for (SINT zy = 0; zy < gc->zoomY; ++zy) vendor_kit::span(*gc, x, x + gc->zoomX - 1, y + zy, rgb);
    }
  }
  return VENDOR_OK;
}

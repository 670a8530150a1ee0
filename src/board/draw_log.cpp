/*
 * Keeps one log per display page in four slots and writes the shown page's log to a text file. A
 * frame goes through DRAW_LOG_vBeginPage, which empties the page's slot and opens it, then
 * DRAW_LOG_vRecord, which adds boxes while it is open, then DRAW_LOG_vEndPage, which closes it and
 * keeps the pixel checksum. DRAW_LOG_bWriteShown accepts only a page that has been ended and not
 * begun again. The slots and the path are shared under s_mutex, while the on switch and the
 * current layer are atomics.
 */
#include "board/draw_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/l_utils.h"

namespace draw_log_detail {
std::atomic<bool> g_bOn{false};
}

namespace {

constexpr S32 kWide = 800;
constexpr S32 kHigh = 480;
constexpr size_t kPages = 4;
constexpr size_t kTextBytes = 60;

struct Record {
  DRAW_LOG_KIND kind;
  S32 layer;
  S32 left, top, right, bottom;
  std::string text;
};

struct PageLog {
  // nullptr marks a free slot. A search for nullptr can return one, but its open and whole are
  // false, so the callers refuse it.
  const U32* page = nullptr;
  bool open = false;   // between begin and end
  bool whole = false;  // ended: checksum valid
  S32 view = 0;
  U64 checksum = 0;
  // When the frame's drawing began and ended, on the log's clock (ms).
  S32 began = 0;
  S32 ended = 0;
  U32 dropped = 0;
  std::vector<Record> records;
};

// Guards s_path and s_pages between the view task (records) and the panel
// thread (the file).
std::mutex s_mutex;
std::string s_path;
PageLog s_pages[kPages];
// One layer number for all pages, copied into each record as it is added; beginning any page sets
// it back to 0.
std::atomic<S32> s_layer{0};

PageLog* find(const U32* page) {
  for (PageLog& p : s_pages) {
    if (p.page == page) return &p;
  }
  return nullptr;
}

// The page's log; a new page takes a free slot, or the first (the unit has
// as many pages as slots).
PageLog* claim(const U32* page) {
  if (PageLog* p = find(page)) return p;
  PageLog* slot = &s_pages[0];
  for (PageLog& p : s_pages) {
    if (p.page == nullptr) {
      slot = &p;
      break;
    }
  }
  *slot = PageLog{};
  // When no slot was free, the page that held the first slot loses its log, and its later records
  // find no slot and are ignored.
  slot->page = page;
  return slot;
}

// The text as a log line holds it: printable ASCII, the rest '?'; a wide
// text by its units.
std::string printable(const char* text, bool wide) {
  std::string out;
  if (text == nullptr) return out;
  if (wide) {
    // The text ends at a unit with both bytes zero, since a single zero byte is normal: 00 41
    // gives 0x0041, 'A', while 01 41 gives 0x0141 and so '?'.
    for (size_t i = 0; out.size() < kTextBytes && (text[i] != 0 || text[i + 1] != 0); i += 2) {
      const unsigned u = (static_cast<U8>(text[i]) << 8) | static_cast<U8>(text[i + 1]);
      out.push_back(u >= 0x20 && u < 0x7F ? static_cast<char>(u) : '?');
    }
    return out;
  }
  for (size_t i = 0; out.size() < kTextBytes && text[i] != 0; ++i) {
    // Unsigned, so a byte such as 0xE9 compares as 233 and becomes '?'. A line break becomes '?'
    // too, which keeps a record on one line.
    const U8 c = static_cast<U8>(text[i]);
    out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  return out;
}

const char* kind_name(DRAW_LOG_KIND k) {
  switch (k) {
    case DRAW_LOG_TEXT:
      return "text";
    case DRAW_LOG_FILL:
      return "fill";
    case DRAW_LOG_EDGE:
      return "edge";
    case DRAW_LOG_PAINT:
      return "paint";
  }
  return "?";
}

}  // namespace

void DRAW_LOG_vInit() {
  const char* path = std::getenv("TORVEX_DRAW_LOG");
  if (path == nullptr) return;
  if (*path == 0) {
    log_me("draw log: TORVEX_DRAW_LOG is empty: no log");
    return;
  }
  std::lock_guard<std::mutex> lock(s_mutex);
  s_path = path;
  draw_log_detail::g_bOn.store(true);
  log_me("draw log: %s", path);
}

void DRAW_LOG_vBeginPage(U32* pu32Page) {
  if (DRAW_LOG_bOn() == FALSE || pu32Page == nullptr) return;
  auto* px = reinterpret_cast<COLOR*>(pu32Page);
  // Done before taking the lock, so the panel thread need not wait while 384000 pixels are filled.
  std::fill(px, px + static_cast<size_t>(kWide) * kHigh, DRAW_LOG_MARKER);
  const S32 now = lm_gettime(nullptr);
  std::lock_guard<std::mutex> lock(s_mutex);
  s_layer.store(0, std::memory_order_relaxed);
  PageLog* p = claim(pu32Page);
  p->records.clear();
  p->dropped = 0;
  p->view = 0;
  p->whole = false;
  p->open = true;
  p->began = now;
  p->ended = now;
}

void DRAW_LOG_vEndPage(const U32* pu32Page) {
  if (DRAW_LOG_bOn() == FALSE || pu32Page == nullptr) return;
  // The pixels must be final here: a page drawn into later would no longer match the checksum in
  // its log.
  const U64 sum = DRAW_LOG_u64Checksum(reinterpret_cast<const COLOR*>(pu32Page), kWide);
  const S32 now = lm_gettime(nullptr);
  std::lock_guard<std::mutex> lock(s_mutex);
  PageLog* p = find(pu32Page);
  if (p == nullptr || !p->open) return;
  p->open = false;
  p->whole = true;
  p->checksum = sum;
  p->ended = now;
}

void DRAW_LOG_vSetLayer(S32 s32Layer) { s_layer.store(s32Layer, std::memory_order_relaxed); }

void DRAW_LOG_vSetView(const U32* pu32Page, S32 s32View) {
  if (DRAW_LOG_bOn() == FALSE) return;
  std::lock_guard<std::mutex> lock(s_mutex);
  PageLog* p = find(pu32Page);
  if (p != nullptr && p->open) p->view = s32View;
}

void DRAW_LOG_vRecord(const U32* pu32Page, DRAW_LOG_KIND eKind, S32 s32Left, S32 s32Top, S32 s32Right, S32 s32Bottom,
                      const char* pcText, BOOLEAN bWide) {
  if (DRAW_LOG_bOn() == FALSE) return;
  // Clips the box to the screen: columns -5 to 900 become 0 to 799. Columns 810 to 850 become 810
  // to 799, which is reversed, so that box is dropped.
  s32Left = std::max<S32>(s32Left, 0);
  s32Top = std::max<S32>(s32Top, 0);
  s32Right = std::min<S32>(s32Right, kWide - 1);
  s32Bottom = std::min<S32>(s32Bottom, kHigh - 1);
  if (s32Left > s32Right || s32Top > s32Bottom) return;
  std::lock_guard<std::mutex> lock(s_mutex);
  PageLog* p = find(pu32Page);
  if (p == nullptr || !p->open) return;
  if (p->records.size() >= DRAW_LOG_MAX_RECORDS) {
    ++p->dropped;
    return;
  }
  p->records.push_back(Record{eKind, s_layer.load(std::memory_order_relaxed), s32Left, s32Top, s32Right, s32Bottom,
                              eKind == DRAW_LOG_TEXT ? printable(pcText, bWide != FALSE) : std::string()});
}

BOOLEAN DRAW_LOG_bWriteShown(const COLOR* pcolShown) {
  if (DRAW_LOG_bOn() == FALSE) return FALSE;
  std::string body;
  std::string path;
  {
    // Held only while the log is copied into body; the slower file work below runs without it, so
    // drawing is not blocked.
    std::lock_guard<std::mutex> lock(s_mutex);
    const PageLog* p = find(reinterpret_cast<const U32*>(pcolShown));
    if (p == nullptr || !p->whole) return FALSE;
    path = s_path;
    char line[160];
    std::snprintf(line, sizeof line, "frame %016llx marker %04x view %d\n",
                  static_cast<unsigned long long>(p->checksum), static_cast<unsigned>(DRAW_LOG_MARKER),
                  static_cast<int>(p->view));
    body += line;
    std::snprintf(line, sizeof line, "drawn %d %d\n", static_cast<int>(p->began), static_cast<int>(p->ended));
    body += line;
    if (p->dropped != 0) {
      std::snprintf(line, sizeof line, "dropped %u\n", static_cast<unsigned>(p->dropped));
      body += line;
    }
    for (const Record& r : p->records) {
      std::snprintf(line, sizeof line, "%s %d %d %d %d %d", kind_name(r.kind), static_cast<int>(r.layer),
                    static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                    static_cast<int>(r.bottom));
      body += line;
      if (r.kind == DRAW_LOG_TEXT) body += " " + r.text;
      body += "\n";
    }
  }
  const std::string tmp = path + ".part";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr) return FALSE;
  const bool written = std::fwrite(body.data(), 1, body.size(), f) == body.size();
  // fclose comes first so that the file is closed even after a short write, and because it flushes
  // buffered bytes and can itself fail. Only a complete file is renamed; otherwise the previous
  // log stays in place.
  if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return FALSE;
  }
  return TRUE;
}

U64 DRAW_LOG_u64Checksum(const COLOR* pcolPixels, U32 u32StridePixels) {
  U64 h = 1469598103934665603ull;
  for (S32 row = 0; row < kHigh; ++row) {
    // The stride is in pixels, not bytes, and only the first 800 of each row are hashed, so
    // padding does not change the result.
    const COLOR* px = pcolPixels + static_cast<size_t>(row) * u32StridePixels;
    for (S32 x = 0; x < kWide; ++x) {
      h = (h ^ (px[x] & 0xFFu)) * 1099511628211ull;
      h = (h ^ (px[x] >> 8)) * 1099511628211ull;
    }
  }
  return h;
}

void DRAW_LOG_vSetPathForTests(const char* pcPath) {
  std::lock_guard<std::mutex> lock(s_mutex);
  for (PageLog& p : s_pages) p = PageLog{};
  s_path = pcPath == nullptr ? "" : pcPath;
  s_layer.store(0);
  draw_log_detail::g_bOn.store(pcPath != nullptr);
}

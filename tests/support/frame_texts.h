// What end-to-end tests read of a frame the unit showed: its texts from the
// drawing log (TORVEX_DRAW_LOG), a frame that a test's condition accepts,
// and the screen left for a person to look at (TORVEX_UI_PNG_DIR).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/layout_check.h"
#include "support/png_decode.h"

namespace test_support {

inline std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The frame's first text whose trimmed text is `text` and that `where`
// accepts (when given); null when there is none.
inline const DrawRecord* text_record(const DrawLog& log, const std::string& text,
                                     const std::function<bool(const DrawRecord&)>& where = {}) {
  for (const auto& r : log.records) {
    if (r.kind == DrawRecord::kText && trimmed(r.text) == text && (!where || where(r))) return &r;
  }
  return nullptr;
}

// Every text of the frame, for a failure's message.
inline std::string all_texts(const DrawLog& log) {
  std::string s;
  for (const auto& r : log.records) {
    if (r.kind == DrawRecord::kText) s += "[" + r.text + "]";
  }
  return s + "\n";
}

// Reads the screen and its drawing log, frame after frame, until `ready`
// accepts one or `limit` passes; `pump` keeps the unit's output drained (or
// lets a unit on simulated time run), and the limit counts on `now` (the
// unit's clock, TorvexProcess::now) when given, else on the real clock. The
// last frame read stays in *img and *out.
inline bool frame_until(const std::string& png, const std::string& drawLog, DecodedPng* img, DrawLog* out,
                        const std::function<bool(const DrawLog&, const DecodedPng&)>& ready,
                        std::chrono::milliseconds limit, const std::function<void(int)>& pump,
                        const std::function<std::chrono::steady_clock::time_point()>& now = {}) {
  const auto clock = [&now] { return now ? now() : std::chrono::steady_clock::now(); };
  const auto end = clock() + limit;
  while (clock() < end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock());
    if (!grab_logged_screen(png, drawLog, img, out, std::max(left, std::chrono::milliseconds(1)),
                            [&pump] { pump(20); }, {}, now)) {
      return false;
    }
    if (ready(*out, *img)) return true;
    pump(50);
  }
  return false;
}

// With TORVEX_UI_PNG_DIR set, the screen is left there as `name`.
inline void keep_screen(const std::string& png, const char* name) {
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR"); dir != nullptr) {
    std::error_code ec;
    std::filesystem::copy_file(png, std::string(dir) + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
}

}  // namespace test_support

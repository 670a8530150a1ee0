#include "support/layout_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace test_support {

namespace {

struct Box {
  int left, top, right, bottom;
  bool empty() const { return left > right || top > bottom; }
};

Box box_of(const DrawRecord& r) { return {r.left, r.top, r.right, r.bottom}; }

Box meet(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool holds(const Box& outer, const Box& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

std::string where(const Box& b) {
  char s[64];
  std::snprintf(s, sizeof s, "(%d,%d)-(%d,%d)", b.left, b.top, b.right, b.bottom);
  return s;
}

std::string named(const DrawRecord& t) { return "\"" + t.text + "\" (layer " + std::to_string(t.layer) + ")"; }

// A text drawn again one or two pixels off (a shadow) is not two texts.
bool shadow_of(const DrawRecord& a, const DrawRecord& b) {
  return a.text == b.text && std::abs(a.left - b.left) <= 2 && std::abs(a.top - b.top) <= 2 &&
         std::abs(a.right - b.right) <= 2 && std::abs(a.bottom - b.bottom) <= 2;
}

// The first fill after record `after` that holds all of `area`, or -1.
int later_fill_holding(const std::vector<DrawRecord>& r, size_t after, const Box& area) {
  for (size_t k = after + 1; k < r.size(); ++k) {
    if (r[k].kind == DrawRecord::kFill && holds(box_of(r[k]), area)) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace

bool covering_layer(int layer) {
  // The menu and dialog layers up to the power-key menu, and the date dialog.
  return (layer >= 283 && layer <= 343) || layer == 351;
}

bool parse_draw_log(const std::string& body, DrawLog* out, std::string* error) {
  *out = DrawLog{};
  std::istringstream in(body);
  std::string line;
  bool framed = false;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream f(line);
    std::string kind;
    f >> kind;
    if (kind == "frame") {
      std::string sum, word, marker, view;
      f >> sum >> word >> marker >> view >> out->view;
      if (word != "marker" || view != "view" || sum.size() != 16) break;
      out->checksum = std::stoull(sum, nullptr, 16);
      out->marker = static_cast<std::uint16_t>(std::stoul(marker, nullptr, 16));
      framed = true;
      continue;
    }
    if (kind == "drawn") {
      if (!(f >> out->drawn_from_ms >> out->drawn_to_ms) || out->drawn_to_ms < out->drawn_from_ms) {
        *error = "line " + std::to_string(number) + " without its two times: " + line;
        return false;
      }
      out->drawn = true;
      continue;
    }
    if (kind == "dropped") {
      f >> out->dropped;
      continue;
    }
    DrawRecord r;
    if (kind == "text") {
      r.kind = DrawRecord::kText;
    } else if (kind == "fill") {
      r.kind = DrawRecord::kFill;
    } else if (kind == "edge") {
      r.kind = DrawRecord::kEdge;
    } else if (kind == "paint") {
      r.kind = DrawRecord::kPaint;
    } else {
      *error = "line " + std::to_string(number) + " not understood: " + line;
      return false;
    }
    if (!(f >> r.layer >> r.left >> r.top >> r.right >> r.bottom)) {
      *error = "line " + std::to_string(number) + " without its box: " + line;
      return false;
    }
    if (r.kind == DrawRecord::kText) {
      std::getline(f, r.text);
      if (!r.text.empty() && r.text[0] == ' ') r.text.erase(0, 1);
    }
    out->records.push_back(r);
  }
  if (!framed) {
    *error = "no frame line";
    return false;
  }
  return true;
}

std::uint64_t screen_checksum(const DecodedPng& img) {
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const std::uint32_t c = rgb888_to_rgb565(img.at(x, y));
      h = (h ^ (c & 0xFFu)) * 1099511628211ull;
      h = (h ^ (c >> 8)) * 1099511628211ull;
    }
  }
  return h;
}

std::vector<std::string> layout_faults(const DrawLog& log, const DecodedPng& img) {
  std::vector<std::string> faults;
  const std::vector<DrawRecord>& r = log.records;
  if (log.dropped != 0) faults.push_back(std::to_string(log.dropped) + " records of the frame were not logged");

  // Pixels nothing painted.
  Box unpainted{img.width, img.height, -1, -1};
  long marked = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (rgb888_to_rgb565(img.at(x, y)) != log.marker) continue;
      ++marked;
      unpainted = {std::min(unpainted.left, x), std::min(unpainted.top, y), std::max(unpainted.right, x),
                   std::max(unpainted.bottom, y)};
    }
  }
  if (marked != 0) {
    faults.push_back(std::to_string(marked) +
                     " pixels were not painted in the frame (they keep an earlier picture) in " + where(unpainted));
  }

  // A menu's or dialog's pictures stay within what it draws itself.
  std::map<int, Box> extent;
  for (const DrawRecord& d : r) {
    if (d.kind == DrawRecord::kPaint || !covering_layer(d.layer)) continue;
    auto [at, fresh] = extent.try_emplace(d.layer, box_of(d));
    if (!fresh)
      at->second = {std::min(at->second.left, d.left), std::min(at->second.top, d.top),
                    std::max(at->second.right, d.right), std::max(at->second.bottom, d.bottom)};
  }
  for (const DrawRecord& d : r) {
    if (d.kind != DrawRecord::kPaint || !covering_layer(d.layer)) continue;
    const auto at = extent.find(d.layer);
    if (at != extent.end() && holds(at->second, box_of(d))) continue;
    faults.push_back("layer " + std::to_string(d.layer) + " puts a picture at " + where(box_of(d)) +
                     " beyond its own drawing " + (at == extent.end() ? std::string("(none)") : where(at->second)) +
                     ": the view under it is hidden there");
  }

  // Texts cut by a later fill. Out of sight and out of the other checks: a
  // text under a menu's or dialog's fill, and one that a later fill of its
  // own layer paints over whole (the layer drawing that part again).
  std::vector<bool> seen(r.size(), false);
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i].kind != DrawRecord::kText) continue;
    seen[i] = true;
    bool cut_told = false;
    for (size_t k = i + 1; k < r.size(); ++k) {
      if (r[k].kind != DrawRecord::kFill) continue;
      const Box cut = meet(box_of(r[i]), box_of(r[k]));
      if (cut.empty()) continue;
      const bool repaint = r[k].layer == r[i].layer && holds(box_of(r[k]), box_of(r[i]));
      if ((covering_layer(r[k].layer) && r[k].layer != r[i].layer) || repaint) {
        seen[i] = false;
        break;
      }
      if (!cut_told) {
        faults.push_back("text " + named(r[i]) + " at " + where(box_of(r[i])) + " is cut by a later fill of layer " +
                         std::to_string(r[k].layer) + " at " + where(box_of(r[k])));
        cut_told = true;  // once; a menu drawn later may still cover it
      }
    }
  }

  for (size_t i = 0; i < r.size(); ++i) {
    if (!seen[i]) continue;
    const Box a = box_of(r[i]);
    for (size_t j = i + 1; j < r.size(); ++j) {
      if (!seen[j] || shadow_of(r[i], r[j])) continue;
      const Box b = box_of(r[j]);
      const Box both = meet(a, b);
      // Boxes of ink sharing one column or row may hold no pixel in common
      // (a round digit beside a point): two of each is an overlap.
      if (!both.empty() && both.right > both.left && both.bottom > both.top) {
        faults.push_back("texts " + named(r[i]) + " at " + where(a) + " and " + named(r[j]) + " at " + where(b) +
                         " overlap");
        continue;
      }
      // On one line (half the lower text's height shared) with no gap: a
      // label run into its value. A number's unit or decimals may follow it
      // at once.
      const int shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
      const int lower = std::min(a.bottom - a.top, b.bottom - b.top) + 1;
      const int gap = std::max(a.left, b.left) - std::min(a.right, b.right) - 1;
      const DrawRecord& left = a.left <= b.left ? r[i] : r[j];
      const DrawRecord& right = a.left <= b.left ? r[j] : r[i];
      const bool follows_number = (!left.text.empty() && std::isdigit(static_cast<unsigned char>(left.text.back()))) ||
                                  (!right.text.empty() && (right.text[0] == '.' || right.text[0] == ','));
      if (2 * shared >= lower && gap >= -1 && gap < 2 && !follows_number) {
        faults.push_back("texts " + named(r[i]) + " at " + where(a) + " and " + named(r[j]) + " at " + where(b) +
                         " touch: " + std::to_string(gap) + " columns between them");
      }
    }
  }

  // Lines through texts, where the line stays on the screen.
  for (size_t i = 0; i < r.size(); ++i) {
    if (!seen[i]) continue;
    for (size_t e = 0; e < r.size(); ++e) {
      if (r[e].kind != DrawRecord::kEdge) continue;
      const Box cross = meet(box_of(r[i]), box_of(r[e]));
      if (cross.empty()) continue;
      // A text drawn over another layer's picture may stand on its lines
      // (a readout over the sonar's depth lines); a menu's frame may run
      // over the view under it.
      if (r[e].layer != r[i].layer && (e < i || covering_layer(r[e].layer))) continue;
      if (later_fill_holding(r, e, cross) >= 0) continue;
      faults.push_back("text " + named(r[i]) + " at " + where(box_of(r[i])) + " is crossed by a line of layer " +
                       std::to_string(r[e].layer) + " at " + where(box_of(r[e])));
    }
  }
  return faults;
}

bool grab_logged_screen(const std::string& png, const std::string& log, DecodedPng* img, DrawLog* out,
                        std::chrono::milliseconds limit, const std::function<void()>& pump,
                        const std::function<bool(const DrawLog&)>& ready,
                        const std::function<std::chrono::steady_clock::time_point()>& now) {
  const auto clock = [&now] { return now ? now() : std::chrono::steady_clock::now(); };
  const auto until = clock() + limit;
  const std::string copy = png + ".grab.png";
  // The two files' sizes and times at the last try that failed.
  std::string tried;
  const auto stamp = [](const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::string("-");
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec);
  };
  do {
    const std::string files = stamp(png) + " " + stamp(log);
    if (files == tried) {
      if (pump) pump();
      continue;
    }
    tried = files;
    // The log is read at once after the copy of the picture: the decoding
    // takes long enough for both files to be rewritten meanwhile.
    std::error_code ec;
    std::filesystem::copy_file(png, copy, std::filesystem::copy_options::overwrite_existing, ec);
    std::ifstream in(log);
    std::stringstream body;
    body << in.rdbuf();
    DecodedPng shot;
    DrawLog parsed;
    std::string error;
    if (!ec && in && parse_draw_log(body.str(), &parsed, &error) && (!ready || ready(parsed)) &&
        decode_png(copy, &shot, &error) && shot.width == 800 && shot.height == 480 &&
        parsed.checksum == screen_checksum(shot)) {
      *img = std::move(shot);
      *out = std::move(parsed);
      return true;
    }
    if (pump) pump();
  } while (clock() < until);
  return false;
}

}  // namespace test_support

// Writes pilot-book pages in the kit's page format for the tests: "PBP1", a
// 32-bit record count, then records of a kind byte, a 16-bit length and the
// payload (all little-endian).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pbp_test {

// Builds a page by chaining calls that append records to body_ and count them in records_. The
// header is made only when bytes() runs, so a page can be extended after being serialised.
class PAGE {
 public:
  PAGE& text(std::uint8_t font, const std::string& s) {
    std::vector<std::uint8_t> p{font};
    p.insert(p.end(), s.begin(), s.end());
    return record(1, p);
  }
  // Only the target carries its own length; the visible text is whatever remains of the payload. A
  // two-byte target with three bytes of text gives 1 + 2 + 2 + 3 = 8 payload bytes.
  PAGE& link(std::uint8_t font, const std::string& target, const std::string& s) {
    std::vector<std::uint8_t> p{font, static_cast<std::uint8_t>(target.size()),
                                static_cast<std::uint8_t>(target.size() >> 8)};
    p.insert(p.end(), target.begin(), target.end());
    p.insert(p.end(), s.begin(), s.end());
    return record(2, p);
  }
  PAGE& anchor(const std::string& name) { return record(3, std::vector<std::uint8_t>(name.begin(), name.end())); }
  // Every kind ends up here, which keeps records_ in step with body_. The length field has 16
  // bits, so a payload must not exceed 65535 bytes.
  PAGE& record(std::uint8_t kind, const std::vector<std::uint8_t>& payload) {
    body_.push_back(kind);
    body_.push_back(static_cast<std::uint8_t>(payload.size()));
    body_.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    body_.insert(body_.end(), payload.begin(), payload.end());
    ++records_;
    return *this;
  }
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out{'P', 'B', 'P', '1'};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(records_ >> (8 * i)));
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
  }
  void write(const std::string& path) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const auto b = bytes();
    // The temporary stream closes at the end of this statement, so the file is flushed before
    // write() returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                 static_cast<std::streamsize>(b.size()));
  }

 private:
  std::vector<std::uint8_t> body_;
  std::uint32_t records_ = 0;
};

}  // namespace pbp_test

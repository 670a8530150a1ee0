// Update files for the tests, made with the `openssl` command: a key pair
// (genrsa 1024, rsa -pubout) and files of a payload, a 512-byte description
// block of zero-terminated "key=value" lines ended by an empty line, and the
// signature (dgst -sha1 -sign) over both.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_bytes.h"

namespace card_test {

using Bytes = std::vector<unsigned char>;

inline void write_bytes(const std::string& path, const Bytes& b) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                              static_cast<std::streamsize>(b.size()));
}
inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A description block: the lines, each ended by its zero, then the empty
// line, zero-padded to 512 bytes.
inline Bytes description(const std::vector<std::string>& lines) {
  Bytes b;
  for (const std::string& l : lines) {
    b.insert(b.end(), l.begin(), l.end());
    b.push_back(0);
  }
  b.push_back(0);
  b.resize(512, 0);
  return b;
}

class Signer {
 public:
  // Makes the key pair in `folder` (created).
  explicit Signer(const std::string& folder) : dir_(folder) {
    std::filesystem::create_directories(dir_);
    ok_ = run("openssl genrsa -out '" + key() + "' 1024") &&
          run("openssl rsa -in '" + key() + "' -pubout -out '" + pub() + "'");
  }
  bool ok() const { return ok_; }
  std::string key() const { return dir_ + "/private.pem"; }
  std::string pub() const { return dir_ + "/public.pem"; }

  // The 128-byte signature of `data`.
  Bytes sign(const Bytes& data) const {
    write_bytes(dir_ + "/body.bin", data);
    if (!run("openssl dgst -sha1 -sign '" + key() + "' -out '" + dir_ + "/sig.bin' '" + dir_ + "/body.bin'")) return {};
    return read_bytes(dir_ + "/sig.bin");
  }
  // openssl's own verdict on a file whose last 128 bytes sign the rest,
  // with the key file given.
  bool openssl_verifies(const Bytes& file, const std::string& key_file) const {
    if (file.size() < 128) return false;
    write_bytes(dir_ + "/v_body.bin", Bytes(file.begin(), file.end() - 128));
    write_bytes(dir_ + "/v_sig.bin", Bytes(file.end() - 128, file.end()));
    return run("openssl dgst -sha1 -verify '" + key_file + "' -signature '" + dir_ + "/v_sig.bin' '" + dir_ +
               "/v_body.bin'");
  }
  // A signed update file: `payload` bytes of a pattern, the description, the
  // signature. A signature whose first byte is 0 counts as absent, and one
  // in 256 is: the pattern then starts elsewhere (without a payload, the
  // description gets a line the unit does not read) until the signature does
  // not begin with 0 (the key is new each run).
  Bytes update(size_t payload, const std::vector<std::string>& lines) const {
    for (unsigned start = 3;; ++start) {
      std::vector<std::string> described = lines;
      if (payload == 0 && start > 3) described.push_back("retry=" + std::to_string(start));
      const Bytes d = description(described);
      Bytes b(payload);
      for (size_t i = 0; i < payload; ++i) b[i] = static_cast<unsigned char>(i * 7 + start);
      b.insert(b.end(), d.begin(), d.end());
      const Bytes sig = sign(b);
      if (!sig.empty() && sig[0] == 0 && start < 3 + 16) continue;
      b.insert(b.end(), sig.begin(), sig.end());
      return b;
    }
  }

 private:
  std::string dir_;
  bool ok_ = false;
};

}  // namespace card_test

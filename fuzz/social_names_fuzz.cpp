// Folder entry names through the two name parsers of the shared tiles: the
// package test passes exactly the 12-character names "mws" + digit + five
// characters + "zip" (any case), and the tile-name test takes exactly the
// names of 5 to 128 characters ending in "mws" (any case), giving key 0 to
// those shorter than 12.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_env.h"
#include "livemap/u_socialdatamng.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool ends_mws(const std::string& s) {
  const size_t n = s.size();
  return n >= 3 && std::tolower(static_cast<unsigned char>(s[n - 3])) == 'm' &&
         std::tolower(static_cast<unsigned char>(s[n - 2])) == 'w' &&
         std::tolower(static_cast<unsigned char>(s[n - 1])) == 's';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A name as the folder listing gives it: up to 255 bytes, no zero inside.
  std::string name(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  name = name.c_str();
  const int pass = U_SOCIALDATAMNG_s32VerifyMwsZipName(name.c_str());
  const auto lower = [&name](size_t i) { return std::tolower(static_cast<unsigned char>(name[i])); };
  const bool want = name.size() == 12 && lower(0) == 'm' && lower(1) == 'w' && lower(2) == 's' &&
                    std::isdigit(static_cast<unsigned char>(name[3])) && lower(9) == 'z' && lower(10) == 'i' &&
                    lower(11) == 'p';
  check(pass == (want ? 1 : 0));
  U32 key = 0xA5A5A5A5u;
  const BOOLEAN tile = U_SOCIALDATAMNG_bTileNameKey(name.c_str(), &key);
  check((tile != FALSE) == (name.size() >= 5 && name.size() <= 128 && ends_mws(name)));
  if (tile != FALSE && name.size() < 12) check(key == 0);
  if (tile == FALSE) check(key == 0xA5A5A5A5u);
  return 0;
}

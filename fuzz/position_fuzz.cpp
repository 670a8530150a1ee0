// Position text typed in an edit field. First byte: bit 0 latitude or
// longitude, bits 1-2 the format (5, 6, 7 or a date format, read as 6), bits
// 3-7 the language. Then eight bytes of a value for the round trip, then the
// text, ended by two zero bytes as the edit field's buffer is.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "navdata/u_nav.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::Reader in{data, size};
  const unsigned mode = in.byte();
  const DATA_TYPE type = (mode & 1) != 0 ? D_POSITION_LAT : D_POSITION_LON;
  static constexpr NAV_FORMAT_ENUM kFormats[4] = {F_DD_DDDDD, F_DD_MM_MMM, F_DD_MM_SS, F_24HOUR};
  const NAV_FORMAT_ENUM format = kFormats[(mode >> 1) & 3];
  const U32 language = (mode >> 3) % 27;

  // What the unit prints it reads back, within the format's last digit.
  U64 bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<U64>(in.byte()) << (8 * i);
  const double limit = type == D_POSITION_LAT ? 90.0 : 180.0;
  const double shown = (static_cast<double>(bits % 2000000001ULL) / 1000000000.0 - 1.0) * limit;
  char text[U_NAV_POSITION_TEXT_BYTES] = {};
  U_NAV_vFormatPosition(type, shown, text, format, language, IPS_SPACE);
  double back = 1e9;
  FUZZ_CHECK(U_NAV_bParsePosition(type, text, &back, format, language) == TRUE);
  FUZZ_CHECK(std::fabs(back - shown) <= 1.0 / 3600.0);

  // Whatever is typed: no read past the buffer, and a stored value is a number.
  std::vector<char> typed(data + in.pos, data + size);
  typed.push_back('\0');
  typed.push_back('\0');
  double value = 0.0;
  U_NAV_bParsePosition(type, typed.data(), &value, format, language);
  FUZZ_CHECK(!std::isnan(value));
  return 0;
}

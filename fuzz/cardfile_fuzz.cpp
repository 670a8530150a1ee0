// Block-buffered card files: a file's bytes read through a buffered-file
// object in reads, seeks and position queries. Byte 0 picks the buffer size,
// byte 1 the number of three-byte steps that follow; the rest is the file.
// Every read must give the file's bytes at the position the object reports.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "runtime/u_mmc.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Zero, the last entry, is passed on as the size while the buffer itself gets
  // U_MMC_DEFAULT_BUFFER bytes.
  constexpr int kSizes[8] = {1, 2, 7, 16, 100, 512, 4096, 0};
  const int buffer_size = kSizes[data[0] & 7];
  const size_t steps = data[1] % 33;
  // All steps must be present before any is read: a second byte of 35 gives 35 % 33 = 2 steps, so
  // at least 8 bytes.
  if (size < 2 + 3 * steps) return 0;
  const uint8_t* program = data + 2;
  std::vector<char> file(data + 2 + 3 * steps, data + size);
  if (file.empty()) return 0;
  // The stream reads straight from the vector's storage, so the vector must stay unchanged until
  // fclose.
  FILE* f = fmemopen(file.data(), file.size(), "rb");
  if (f == nullptr) return 0;

  std::vector<char> buffer(static_cast<size_t>(buffer_size != 0 ? buffer_size : U_MMC_DEFAULT_BUFFER));
  BUFFERED_IO_CONTROL ctl{};
  const BOOLEAN started = U_MMC_bBufferedIO(INITIALIZE_READ, &ctl, buffer.data(), buffer_size, f);
  FUZZ_CHECK(started == TRUE);
  const long total = static_cast<long>(file.size());
  for (size_t i = 0; i < steps; ++i) {
    const U8 op = program[3 * i];
    const int arg = static_cast<int>(program[3 * i + 1]) | (static_cast<int>(program[3 * i + 2]) << 8);
    // Taken before the step, this is the offset the read checks compare from; it also bounds where
    // the previous step left the position.
    const int at = U_MMC_nBufferedTell(&ctl);
    FUZZ_CHECK(at >= 0 && at <= total);
    switch (op % 4) {
      case 0: {
        const int n = arg % 5000;
        std::vector<char> out(static_cast<size_t>(n));
        // All or nothing: at 8 of 10 bytes, a read of 2 must succeed and one of 3 must fail.
        const BOOLEAN ok = U_MMC_bBufferedIO(BUFFERED_READ, &ctl, out.data(), n, nullptr);
        if (ok != FALSE) {
          FUZZ_CHECK(at + n <= total);
          FUZZ_CHECK(n == 0 || std::memcmp(out.data(), file.data() + at, static_cast<size_t>(n)) == 0);
        } else {
          FUZZ_CHECK(at + n > total);
        }
        break;
      }
      case 1: {
        const int n = arg % 5000;
        std::vector<char> out(static_cast<size_t>(n));
        // Unlike the read above, this one may come up short: at 8 of 10 bytes, asking for 3 must
        // return 2.
        const int got = U_MMC_nBufferedRead(out.data(), n, &ctl);
        FUZZ_CHECK(got >= 0 && got <= n);
        FUZZ_CHECK(got == std::min<long>(n, total - at));
        FUZZ_CHECK(got == 0 || std::memcmp(out.data(), file.data() + at, static_cast<size_t>(got)) == 0);
        break;
      }
      case 2: {
        const int origin = (op >> 2) % 3;
        // The signed cast allows backward seeks: argument bytes FF FF give -1.
        const int offset = static_cast<S16>(arg);
        const int r = U_MMC_nBufferedSeek(&ctl, offset, origin);
        FUZZ_CHECK(r == 0 || r == -1);
        break;
      }
      default:
        break;
    }
  }
  fclose(f);
  return 0;
}

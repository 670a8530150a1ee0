// Card input: the simulated board's space marker, the names the card task
// looks for on a card and the source paths of a transfer. Byte 0 picks the
// reader; the rest is its input. A marker read must hold three numbers with
// free blocks not above the total, and its own numbers printed back must read
// the same; a transfer path let through has no "." or ".." part.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/sim_card.h"
#include "card/t_mmc.h"
#include "card/t_mmc_devices.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;
  switch (data[0] % 3) {
    case 0: {
      card_port::VOLUME v{};
      if (sim_card::parse_space(text, n, &v)) {
        FUZZ_CHECK(v.u64FreeBlocks <= v.u64TotalBlocks);
        char again[80];
        std::snprintf(again, sizeof again, "%llu %llu %llu", static_cast<unsigned long long>(v.u64BlockSize),
                      static_cast<unsigned long long>(v.u64TotalBlocks),
                      static_cast<unsigned long long>(v.u64FreeBlocks));
        card_port::VOLUME w{};
        FUZZ_CHECK(sim_card::parse_space(again, std::strlen(again), &w));
        FUZZ_CHECK(std::memcmp(&v, &w, sizeof v) == 0);
      }
      break;
    }
    case 1: {
      const std::string name(text, strnlen(text, n));
      const BOOLEAN is = T_MMC_bIsNavigationExportName(name.c_str());
      if (is != FALSE) FUZZ_CHECK(name.size() >= 3);
      break;
    }
    default: {
      const std::string path(text, strnlen(text, n));
      if (T_MMC_bSafeTransferPath(path.c_str()) != FALSE) {
        FUZZ_CHECK(!path.empty() && path[0] == '/');
        FUZZ_CHECK(path.find("/../") == std::string::npos && path.find("/./") == std::string::npos);
        FUZZ_CHECK(path.size() < 3 || (path.compare(path.size() - 3, 3, "/..") != 0));
      }
      break;
    }
  }
  return 0;
}

// The "movinand.inf" parse of a card: any bytes give a refusal or a FILE
// that stays inside the card's folder, a signature and a known method, and
// every block goes back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "runtime/h_memory.h"
#include "unit/u_movinand.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text in a block of exactly its length.
  const std::vector<char> text(data, data + size);
  MOVINAND_INF_DATA inf{};
  const BOOLEAN ok = U_MOVINAND_bParseMovinandText(text.empty() ? nullptr : text.data(), text.size(), &inf);
  if (ok == FALSE) return 0;
  FUZZ_CHECK(inf.pFileName != nullptr && inf.pSignature != nullptr);
  FUZZ_CHECK(inf.eMethod == MOVINAND_METHOD_COPY || inf.eMethod == MOVINAND_METHOD_COMPARE ||
             inf.eMethod == MOVINAND_METHOD_IMAGE);
  FUZZ_CHECK(inf.pFileName[0] != '\0' && inf.pFileName[0] != '/' && inf.pFileName[0] != '\\');
  FUZZ_CHECK(std::strlen(inf.pFileName) < MOVINAND_INF_BYTES && std::strlen(inf.pSignature) < MOVINAND_INF_BYTES);
  // No ".." part.
  const char* p = inf.pFileName;
  for (const char* q = p;; ++q) {
    if (*q == '/' || *q == '\\' || *q == '\0') {
      FUZZ_CHECK(!(q - p == 2 && p[0] == '.' && p[1] == '.'));
      if (*q == '\0') break;
      p = q + 1;
    }
  }
  H_MEMORY_vFree(inf.pFileName);
  H_MEMORY_vFree(inf.pSignature);
  return 0;
}

// The command line: words separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"

namespace {

// Builds an argument list from the input, hands it to the option parser twice from the same
// starting options, and requires both runs to agree. This helper decides whether two option sets
// match field by field, so an option missing from it would go uncompared between the runs.
bool same(const L_UTILS_OPTIONS& a, const L_UTILS_OPTIONS& b) {
  if (a.u64QuitMs != b.u64QuitMs || a.u32DebugSeconds != b.u32DebugSeconds || a.u32FakeKey != b.u32FakeKey ||
      a.u64SleeperUs != b.u64SleeperUs || a.bFakeTransducer != b.bFakeTransducer || a.bNoLog != b.bNoLog ||
      a.bNoAdc != b.bNoAdc || a.bFsync != b.bFsync || a.bNoDisclaimer != b.bNoDisclaimer || a.bNoTone != b.bNoTone) {
    return false;
  }
  for (size_t i = 0; i < sizeof a.abTaskDisabled / sizeof a.abTaskDisabled[0]; ++i) {
    if (a.abTaskDisabled[i] != b.abTaskDisabled[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each word in a block of its own size, so a read past one is seen.
  std::vector<std::vector<char>> words;
  // The program name takes the first place, so at most 63 words come from the input. The bytes
  // "a", 0, 0, "b" give four words: the name, "a", an empty word and "b".
  words.push_back({'t', 'o', 'r', 'v', 'e', 'x', 0});
  std::vector<char> word;
  for (size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      word.push_back(0);
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty() && words.size() < 64) {
    word.push_back(0);
    words.push_back(word);
  }
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.data());
  // The closing null pointer is not counted in the argument count passed below, which is
  // words.size().
  argv.push_back(nullptr);

  const L_UTILS_OPTIONS before = L_UTILS_sCurrentOptions();
  L_UTILS_OPTIONS o = before;
  char refused[32];
  const L_UTILS_OPTIONS_RESULT r =
      L_UTILS_eParseOptions(static_cast<int>(words.size()), argv.data(), &o, refused, sizeof refused);
  // The buffer starts uninitialised, so the parser has to terminate it on success as well as on
  // refusal.
  FUZZ_CHECK(std::strlen(refused) < sizeof refused);
  FUZZ_CHECK(o.u32FakeKey == before.u32FakeKey || o.u32FakeKey <= 12);
  if (r == L_UTILS_OPTIONS_OK) {
    FUZZ_CHECK(refused[0] == 0);
  } else {
    // A refusal may leave the text empty only if some word followed the program name, since that
    // word can itself be empty.
    FUZZ_CHECK(refused[0] != 0 || words.size() > 1);
  }
  // The same line read again gives the same options and the same answer.
  L_UTILS_OPTIONS again = before;
  char again_word[32];
  FUZZ_CHECK(
      L_UTILS_eParseOptions(static_cast<int>(words.size()), argv.data(), &again, again_word, sizeof again_word) == r);
  FUZZ_CHECK(same(o, again));
  FUZZ_CHECK(std::strcmp(again_word, refused) == 0);
  return 0;
}

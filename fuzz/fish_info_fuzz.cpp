// A lake's "fish.xml": any bytes read into the species table. Every count
// stays within its limit and every stored name is terminated within its
// field and as long as its limit allows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fishspot/cfs_fish_info.h"
#include "fuzz_env.h"

// Each input is parsed into one long-lived table, which is then walked from species to season to
// time of day to search conditions. Each count is checked before it bounds a loop, so the walk
// itself stays inside the arrays. A failed check aborts the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

namespace {

// N comes from the array type, and strnlen returns N when no NUL is found: four letters in a
// char[4] give 4 and fail, three give 3 and pass.
template <std::size_t N>
bool name_fits(const char (&name)[N], std::size_t min) {
  const std::size_t n = strnlen(name, N);
  return n < N && n >= min;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<CFS_FISH_SEARCH_INFO> table = std::make_unique<CFS_FISH_SEARCH_INFO>();
  // The copy has exactly the input's length and no added NUL, so the parser has only the passed
  // size to mark the end.
  const std::vector<char> text(data, data + size);
  // The table is reused, so names and counts left by the previous input could otherwise satisfy
  // the checks below.
  std::memset(table.get(), 0, sizeof *table);
  CFishSpeciesFile file(*table, nullptr, 0);
  file.vParseFishSearchInfoMemory(text.data(), text.size());
  const CFS_FISH_SEARCH_INFO& t = *table;
  FUZZ_CHECK(t.s32MaxFishInfo >= 0 && t.s32MaxFishInfo <= CFS_MAX_SPECIES);
  for (int s = 0; s < t.s32MaxFishInfo; ++s) {
    const SINGLE_FISH_INFO& sp = t.sFishInfo[s];
    FUZZ_CHECK(name_fits(sp.cFishSpeciesName, 1));
    FUZZ_CHECK(!CFishSpeciesFile::bCheckInvalidSpecies(sp.cFishSpeciesName));
    // Zero species is accepted, but a stored species needs at least one season.
    FUZZ_CHECK(sp.s32FishSeason >= 1 && sp.s32FishSeason <= CFS_MAX_SEASONS);
    for (int n = 0; n < sp.s32FishSeason; ++n) {
      const FISH_INFO_SEASON& se = sp.sFishSeason[n];
      FUZZ_CHECK(name_fits(se.cFishInfoSeasonName, 1));
      FUZZ_CHECK(se.s32FishTimeofDay >= 1 && se.s32FishTimeofDay <= CFS_MAX_TIMES_OF_DAY);
      for (int d = 0; d < se.s32FishTimeofDay; ++d) {
        const FISH_INFO_TIME_OF_DAY& td = se.sFishTimeofDay[d];
        FUZZ_CHECK(name_fits(td.cFishInfoTimeofDay, 1));
        const FISH_INFO_SPECIES_CONDITION& c = td.sSpeciesCondition;
        FUZZ_CHECK(c.sFishSpeciesSearchInfo.s32SearchInfo >= 0 &&
                   c.sFishSpeciesSearchInfo.s32SearchInfo <= CFS_MAX_REGULAR_CONDITIONS);
        FUZZ_CHECK(c.sFishSpeciesSearchInfo.cMsg == nullptr);
        FUZZ_CHECK(c.s32SearchInfoOthers >= 0 && c.s32SearchInfoOthers <= CFS_MAX_OTHER_CONDITIONS);
        for (int o = 0; o < c.s32SearchInfoOthers; ++o) {
          // A minimum of 0 lets this name be empty; only its termination is checked.
          FUZZ_CHECK(name_fits(c.sOtherInfo[o].cSearchInfoName, 0));
          FUZZ_CHECK(c.sOtherInfo[o].cMsg == nullptr);
        }
      }
    }
  }
  return 0;
}

// A lake in the fishing-spot engine for the tests: the installed form of a
// lake (its folder, alone under the unit's lake root, written by the package
// generator) loaded by the engine's own loader. The engine is left without a
// lake at the end, as a fresh process has it, its result cleared.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fishspot/CFishSearch.h"

namespace fishspot_test {

// Puts the engine's lake state back to the start state: no lake, no species,
// no summary, nothing searched.
inline void reset_engine(CFishSearch& e) {
  e.vInitLakeData();
  std::memset(&e.m_singleLakeInfo, 0, sizeof e.m_singleLakeInfo);
  std::memset(&e.m_sFishSearchInfo, 0, sizeof e.m_sFishSearchInfo);
  e.vClearSearchResult();
}

class EngineLake {
 public:
  EngineLake() : e_(*CFishSearch::instance()) {}
  ~EngineLake() { reset_engine(e_); }
  EngineLake(const EngineLake&) = delete;
  EngineLake& operator=(const EngineLake&) = delete;

  // Loads the installed lake of the active root; TRUE when the loader took
  // the lake `folder`.
  bool take(const std::string& folder) {
    e_.vLoadLakeFromInternal();
    return e_.bIsLakeLoaded() && folder == e_.m_pcCurrentLakePathName;
  }

  CFishSearch& engine() { return e_; }

 private:
  CFishSearch& e_;
};

// TRUE when the result bitmap holds the cell at column x, height position y.
inline bool marked(int x, int y) { return (CfsResult[x / 8][y] & (0x80u >> (x % 8))) != 0; }

}  // namespace fishspot_test

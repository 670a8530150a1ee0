// What a call into the chart engine throws, as a text a test can compare:
// the exception's kind and message, or "nothing".
#pragma once

#include <string>

#include "tovrine/DuzException.h"

namespace duz_test {

template <typename F>
std::string KindThrownBy(F f) {
  try {
    f();
  } catch (const DuzLib::DuzException& e) {
    return std::string("DuzException: ") + e.what();
  } catch (const DuzLib::DuzNotImplementedException& e) {
    return std::string("DuzNotImplementedException: ") + e.what();
  }
  return "nothing";
}

}  // namespace duz_test

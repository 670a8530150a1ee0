// The objects our card builder placed on the synthetic lake, as its oracle
// "objects.txt" lists them (tools/lakecard/objects.py).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lakecard_tiles_env.h"

namespace lakecard_objects {

// Kind, symbol (or population), UTM position, text.
struct Placed {
  int kind;
  int value;
  int x;
  int y;
  std::string text;
};

inline std::vector<Placed> placed_objects() {
  std::vector<Placed> out;
  std::ifstream in(lakecard_tiles_test::oracle_dir() + "objects.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Placed p{};
    s >> p.kind >> p.value >> p.x >> p.y;
    std::getline(s, p.text);
    if (!p.text.empty() && p.text[0] == ' ') p.text.erase(0, 1);
    out.push_back(p);
  }
  return out;
}

}  // namespace lakecard_objects

// The two name orders against Python's sort of the same random names: A to Z
// is the bytes' order, Z to A the descending order of the bytes with the
// capitals A to Z folded to lower case (the raw byte deciding between a
// capital and its small letter). Names are bytes 0x20 to 0xFE, 0 to 12 long,
// the longest filling the waypoint's name field with no terminator.
#include <cstdio>
#include <fstream>
#include <random>

#include "manager_env.h"

namespace sort_oracle_test {
namespace {

using manager_env::ManagerTest;
namespace g = t_nav_group;

class SortOracle : public ManagerTest {};

std::string hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Python's order of the names (one hex name a line), as hex lines.
std::vector<std::string> python_order(const std::string& file, bool descending) {
  const std::string script =
      "import sys\n"
      "names=[bytes.fromhex(l.strip()) for l in open(sys.argv[1])]\n"
      "fold=lambda b: b+32 if 65<=b<=90 else b\n"
      "key=(lambda n: [(fold(b), b) for b in n]) if sys.argv[2]=='d' else (lambda n: n)\n"
      "for n in sorted(names, key=key, reverse=sys.argv[2]=='d'): print(n.hex())\n";
  const std::string py = file + ".py";
  std::ofstream(py) << script;
  const std::string cmd = "/usr/bin/python3 " + py + " " + file + " " + (descending ? "d" : "a");
  std::vector<std::string> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char line[128];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    out.push_back(s);
  }
  pclose(p);
  return out;
}

TEST_F(SortOracle, BothNameOrdersMatchPython) {
  std::mt19937 rng(20261214);
  const U16 grp = group("Oracle", root_);
  std::vector<std::string> names;
  // Few letters and capitals, so that equal and case-twin names occur.
  const std::string alphabet = "aAbBcCzZ _\x7e\xe9\xfe";
  for (int i = 0; i < 400; ++i) {
    const int len = static_cast<int>(rng() % 13);
    std::string n;
    for (int k = 0; k < len; ++k) {
      n += rng() % 4 == 0 ? static_cast<char>(0x20 + rng() % 0xDF) : alphabet[rng() % alphabet.size()];
    }
    // Each at its own place: equal names are still two waypoints.
    WAYPOINT w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 100 * i, 0, nav_tables::kNow, nullptr);
    std::memcpy(w.sName, n.data(), n.size());
    const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
    ASSERT_NE(id, 0xFFFF);
    link(grp, id);
    names.push_back(n);
  }
  const std::string file = folder() + "/names.txt";
  {
    std::ofstream out(file);
    for (const std::string& n : names) out << (n.empty() ? std::string("") : hex(n)) << "\n";
  }
  g::s_u16MaxShowItems = 6;
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "Z to A" : "A to Z");
    g::s_SortByOrder = descending ? SORTBY_ZTOA : SORTBY_ATOZ;
    T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
    std::vector<std::string> ours;
    for (U16 id : list()) {
      const char* s = T_NAV_pWaypointTable()[id].sName;
      ours.push_back(hex(std::string(s, strnlen(s, NAV_WAYPOINT_NAME_BYTES))));
    }
    const std::vector<std::string> theirs = python_order(file, descending);
    ASSERT_EQ(theirs.size(), names.size());
    EXPECT_EQ(ours, theirs);
  }
}

}  // namespace
}  // namespace sort_oracle_test

// Card input read without threads or files: the simulated board's space
// marker and the names the card task looks for.
#include <gtest/gtest.h>

#include <string>

#include "board/sim_card.h"
#include "card/t_mmc.h"

namespace {

TEST(SpaceMarker, ThreeNumbersAndNothingElse) {
  struct Case {
    std::string text;
    bool ok;
    U64 size, total, free;
  };
  // Spaces, commas, tabs and line ends separate the three numbers. Only 256 bytes are looked at,
  // so 254 spaces leave room for "1 " alone, while 250 spaces plus five characters end at byte
  // 255.
  const Case cases[] = {
      {"32768 1000 10", true, 32768, 1000, 10},
      {"512,20000000,10000000\n", true, 512, 20000000, 10000000},
      {" 4096\t5\r\n5 ", true, 4096, 5, 5},
      {"0 0 0", true, 0, 0, 0},
      {"18446744073709551615 18446744073709551615 18446744073709551615", true, ~0ull, ~0ull, ~0ull},
      {"18446744073709551616 1 1", false, 0, 0, 0},  // beyond 64 bits
      {"1 2 3", false, 0, 0, 0},                     // more free than total
      {"", false, 0, 0, 0},
      {"1 2", false, 0, 0, 0},
      {"1 2 2 4", false, 0, 0, 0},
      {"1 2 x", false, 0, 0, 0},
      {"-1 2 1", false, 0, 0, 0},
      {"1.5 2 1", false, 0, 0, 0},
      {std::string("1 2\0 1", 6), false, 0, 0, 0},
      {std::string(254, ' ') + "1 2 1", false, 0, 0, 0},  // past the 256 bytes looked at
      {std::string(250, ' ') + "1 2 1", true, 1, 2, 1},
  };
  for (const Case& c : cases) {
    // Sevens mark the result as unwritten: a refused text must leave 7 + 7 + 7 = 21, and "0 0 0"
    // shows that accepted zeros are really stored.
    card_port::VOLUME v{7, 7, 7};
    // The length goes beside the pointer, so the text with a NUL inside reaches the parser as all
    // six bytes.
    EXPECT_EQ(sim_card::parse_space(c.text.data(), c.text.size(), &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v.u64BlockSize, c.size) << c.text;
      EXPECT_EQ(v.u64TotalBlocks, c.total) << c.text;
      EXPECT_EQ(v.u64FreeBlocks, c.free) << c.text;
    } else {
      EXPECT_EQ(v.u64BlockSize + v.u64TotalBlocks + v.u64FreeBlocks, 21u) << "untouched: " << c.text;
    }
  }
  EXPECT_FALSE(sim_card::parse_space(nullptr, 3, nullptr));
}

TEST(CardNames, NavigationExportFiles) {
  struct Case {
    const char* name;
    BOOLEAN is;
  };
  // Case is ignored but the dot is required: ".QT" passes with nothing before it, "A_QT" does not,
  // and "A.QT." fails because the name must end with the extension.
  const Case cases[] = {{"A.QT", TRUE},   {"b.qwr", TRUE},  {"ROUTES.Qwr", TRUE}, {"A.QTX", FALSE},
                        {"QT", FALSE},    {".QT", TRUE},    {"A_QT", FALSE},      {"A.Q", FALSE},
                        {"", FALSE},      {"A.QT.", FALSE}, {"A.WQR", FALSE}};
  for (const Case& c : cases) EXPECT_EQ(T_MMC_bIsNavigationExportName(c.name), c.is) << c.name;
  EXPECT_EQ(T_MMC_bIsNavigationExportName(nullptr), FALSE);
}

}  // namespace

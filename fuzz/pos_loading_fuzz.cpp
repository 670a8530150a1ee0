// The store demo's script loading: the card's "POSDemo.txt" read when the
// tutorial starts (its size, its bytes, the test for a command line) before
// the script parser, which pos_script fuzzes, plays a few steps of it.
//
// Input: byte 0 bit 0 set leaves the card without the file; with bit 1 set
// the file is padded with line ends to one byte short of the longest script,
// to the longest (bits 2-3 one) or one byte beyond it (two or three); the
// rest of the input is the file. The property: the card's script plays exactly when it is not empty,
// not longer than POS_SCRIPT_MAX_BYTES, and holds a line that is neither
// blank nor a "//" comment (by the harness's own reading); otherwise the
// built-in script of the language plays. What plays is never longer than
// what was loaded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/path_map.h"
#include "ui/t_keyboard_pos.h"

namespace {

std::string s_file;

bool space(U8 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A line that is not blank and does not begin (after blanks) with "//".
bool has_command_line(const uint8_t* p, size_t n) {
  size_t i = 0;
  for (;;) {
    while (i < n && space(p[i])) ++i;
    if (i >= n) return false;
    if (i + 1 < n && p[i] == '/' && p[i + 1] == '/') {
      while (i < n && p[i] != '\n') ++i;
      continue;
    }
    return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  fuzz_env::use_temp_root({"/mnt", "/mnt/mmc0"}, {"/mnt/mmc0/POSDemo.txt"});
  G_TRUETYPE_bInit();
  s_file = path_map::map("/mnt/mmc0/POSDemo.txt");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> file(data + 1, data + size);
  if ((data[0] & 2) != 0) {
    const size_t extra = std::min<size_t>((data[0] >> 2) & 3, 2);
    if (file.size() < POS_SCRIPT_MAX_BYTES - 1 + extra) file.resize(POS_SCRIPT_MAX_BYTES - 1 + extra, '\n');
  }
  const uint8_t* bytes = file.data();
  const size_t n = file.size();
  std::remove(s_file.c_str());
  if ((data[0] & 1) == 0) {
    FILE* f = std::fopen(s_file.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    if (n > 0) std::fwrite(bytes, 1, n, f);
    std::fclose(f);
  }
  // A script played before may have changed the unit's settings (its
  // language, the ice model): every input starts from the same ones.
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SDBV"), TRUE, P_NORMAL);
  T_POS_vResetForTests();
  T_POS_vHandleTimer();  // the tutorial starts: the script is loaded
  const POS_STATE st = T_POS_sState();
  const bool card = (data[0] & 1) == 0 && n > 0 && n <= POS_SCRIPT_MAX_BYTES && has_command_line(bytes, n);
  FUZZ_CHECK((st.bUsingExtScript != FALSE) == card);
  U32 builtin = 0;
  T_POS_pcInternalScript(nCurrentLanguage(), &builtin);
  FUZZ_CHECK(st.u32ScriptSize == (card ? n : builtin));
  for (int step = 0; step < 8; ++step) T_POS_vHandleTimer();
  FUZZ_CHECK(T_POS_sState().u32CurOffset <= st.u32ScriptSize);
  T_POS_vResetForTests();
  fuzz_env::drain_mailboxes();
  return 0;
}

// The information window's port content from outside bytes: the input as a
// ".BP2" port section (sites, services, texts, other data, files, service
// data, tide and current stations) served through the kit's read hook, a read
// beyond the end jumping back out as a read error does in the unit. Every
// site's telephone and services, and every station's daily tide and current
// table, go into an open line window as the window's fill puts them there,
// in a narrow and in a wide-text language (the window a photo window, so
// that no graph is drawn). The window must keep at most its
// 286 lines, each text and label terminated within its block; never a read
// out of bounds or a crash.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chart/t_nav_info.h"
#include "chart/t_nav_info_state.h"
#include "chart/t_nav_info_vendor.h"
#include "fuzz_env.h"
#include "runtime/h_database.h"
#include "runtime/u_wstring.h"
#include "vendorkit/bp_ports.h"
#include "vendorkit/vendorkit_hooks.h"

namespace {

std::vector<uint8_t> s_file;
std::jmp_buf s_back;
BPTABLE s_table;
VENDORKIT_HOOKS s_hooks;

void read_block(UCHAR* buffer, SINT n, CHARTCONTEXT2* ctx) {
  if (n < 0 || ctx->ChartId != 0 || uint64_t{ctx->Address} + static_cast<uint64_t>(n) > s_file.size()) {
    std::longjmp(s_back, 1);
  }
  std::memcpy(buffer, s_file.data() + ctx->Address, static_cast<size_t>(n));
  ctx->Address += static_cast<UINT32>(n);
}

// The lines of the window: within bounds, each text terminated within the
// bytes it may hold (a narrow zero or a wide zero unit).
void check_window() {
  NavInfoGuard guard;
  const NAV_INFO_LINE_WINDOW& w = t_nav_info::s_Info;
  FUZZ_CHECK(w.nCount <= NAV_INFO_MAX_LINES);
  for (U32 i = 0; i < w.nCount; ++i) {
    for (const char* text : {w.sLine[i], w.sLineLeft[i]}) {
      if (text == nullptr) continue;
      FUZZ_CHECK(std::memchr(text, 0, NAV_INFO_LINE_BLOCK_BYTES) != nullptr);
    }
  }
}

void fill(bool wide) {
  U_WSTRING_vSetUnicodeLanguageForTests(wide ? TRUE : FALSE);
  // A photo window takes lines but no graph: the graph reads the kit's day
  // series under the chart information task's jump buffer, which a fuzz
  // run has not.
  T_NAV_INFO_vSetup(TRUE, TRUE);
  for (SINT code = 0; code < s_table.iNoOfSites; ++code) {
    if (setjmp(s_back) != 0) continue;
    T_NAV_INFO_eGetPortServices(&s_table, &s_table, code);
    T_NAV_INFO_eGetTideInfo(&s_table, code);
    T_NAV_INFO_eGetCurrentInfo(&s_table, code);
  }
  check_window();
  T_NAV_INFO_vReset(0);
  U_WSTRING_vSetUnicodeLanguageForTests(FALSE);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  s_hooks = VENDORKIT_defaultHooks();
  s_hooks.ch2_ReadBlock = read_block;
  VENDORKIT_vSetHooks(&s_hooks);
  H_DATABASE_vInit();
  // A day, a zone and the units the tables are written in.
  H_DATABASE_bUpdateEverythingU32(FOURCC("IDTM"), 1773662400u, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("SLTZ"), 330, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SDST"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SUDP"), U_FEET, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SUSP"), U_KNOTS, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SUHD"), U_DEG_MAGNETIC, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IMGV"), 10.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_file.assign(data, data + size);
  bp_ResetBPTable(&s_table);
  bp_SetBluePagesStatus(&s_table, BP_STATUS_BP2, 0);
  if (setjmp(s_back) != 0) return 0;
  if (bp_ReadBPTableAddr(&s_table, 0) != VENDOR_OK) return 0;
  fill(false);
  fill(true);
  return 0;
}

// The kit's port sections: the input as a ".BP2" file, and the same bytes
// as the port section of a chart file found through its header. The input
// is served through the kit's read hook as the chart-file cache serves it: a
// read beyond the end jumps back out, as a read error does in the unit. A
// table read must end in success with every site inside its limits, or in an
// error with no sites; never a read out of bounds or a crash. Every site's
// services, texts, other data, files, service data, tides and streams are
// then read as the information window reads them.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "vendorkit/bp_ports.h"
#include "vendorkit/tc_tides.h"

namespace {

std::vector<uint8_t> s_file;
std::jmp_buf s_back;

void read_block(UCHAR* buffer, SINT n, CHARTCONTEXT2* ctx) {
  if (n < 0 || ctx->ChartId != 0 || uint64_t{ctx->Address} + static_cast<uint64_t>(n) > s_file.size()) {
    std::longjmp(s_back, 1);
  }
  std::memcpy(buffer, s_file.data() + ctx->Address, static_cast<size_t>(n));
  ctx->Address += static_cast<UINT32>(n);
}

BPTABLE s_table;

bool result_ok(ERRORCODE code) {
  return code == VENDOR_OK || code == BP_NOT_PRESENT || code == VENDOR_ERR_FORMAT;
}

bool terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

// Every site's details through every call that reads them: a result of the
// calls' own, texts terminated within their fields, a tree whose
// sub-services name principal ones, tables and series of sound values.
void check_details() {
  s_table.HarmonicInfoTable.LocalTimeOffset = 19800;
  for (SINT code = 0; code < s_table.iNoOfSites; ++code) {
    char name[8];
    FUZZ_CHECK(bp_GetPortName(&s_table, code, name, sizeof name) == VENDOR_OK && terminated(name, sizeof name));
    static BPSERVICETREE tree;
    const ERRORCODE services = bp_GetPortBPServices(&s_table, code, &tree, BP_MAX_SERVICES);
    FUZZ_CHECK(result_ok(services));
    if (services == VENDOR_OK) {
      static BPSERVICELIST principal, sub;
      FUZZ_CHECK(bp_GetPortPrincipalServices(&tree, &principal, BP_MAX_SERVICES) == VENDOR_OK);
      for (SINT i = 0; i < principal.iNoOfServices; ++i) {
        char text[88];
        const ERRORCODE token = bp_GetToken(&s_table, principal.aiService[i], text, sizeof text);
        FUZZ_CHECK((token == VENDOR_OK || token == BP_NO_TEXT || token == VENDOR_ERR_FORMAT) &&
                   terminated(text, sizeof text));
        FUZZ_CHECK(bp_GetPortSubServices(&tree, principal.aiService[i], &sub, BP_MAX_SERVICES) == VENDOR_OK);
      }
    }
    BPOTHERDATA other{};
    FUZZ_CHECK(result_ok(bp_GetOtherDataByName(&s_table, code, "Tel.", &other)));
    FUZZ_CHECK(terminated(other.AttribValue, sizeof other.AttribValue));
    BPEXTFILEINFO file{};
    FUZZ_CHECK(result_ok(bp_GetExternFileName(&s_table, code, BP_EXTFILE_PILOT_BOOK, &file)));
    FUZZ_CHECK(terminated(file.ExtFileName, sizeof file.ExtFileName));
    BPXF2DATA data{};
    FUZZ_CHECK(result_ok(bp_GetXF2ServiceData(&s_table, code, BP_XF2_PHOTO, 1, &data)));
    DAILY_TIDES tides{};
    if (tc_DailyTidesByPortCode(&s_table, code, 20260316, &tides) == VENDOR_OK) {
      for (const TIDE& t : tides.Tide) FUZZ_CHECK(t.Type <= TC_NO_TIDE && t.Time >= 0 && t.Time <= 235900);
    }
    DAILY_CURRENTS currents{};
    if (tc_DailyCurrentsByPortCode(&s_table, code, 20260316, &currents) == VENDOR_OK) {
      for (const CURRENT& c : currents.Curr) FUZZ_CHECK(c.Type <= TC_NO_CURRENT && c.Intensity >= 0.0);
    }
    static TIDE heights[TC_MAX_SAMPLES];
    static CURRENT streams[TC_MAX_SAMPLES];
    UT_DATETIME day{};
    FUZZ_CHECK(ut_mkdatetime(&day, 20260316, 0) == 0);
    if (tc_GetTidesByPortCode(&s_table, code, day, 25, 5, heights) == VENDOR_OK) {
      for (SINT i = 0; i < 97; ++i) FUZZ_CHECK(std::fabs(heights[i].Intensity) <= 1700.0);
    }
    if (tc_GetCurrentsByPortCode(&s_table, code, day, 25, 5, streams) == VENDOR_OK) {
      for (SINT i = 0; i < 97; ++i) FUZZ_CHECK(streams[i].Intensity >= 0.0 && streams[i].Intensity <= 1700.0);
    }
  }
}

void check_table(ERRORCODE code) {
  FUZZ_CHECK(code == VENDOR_OK || code == VENDOR_ERR_FORMAT);
  if (code != VENDOR_OK) {
    FUZZ_CHECK(s_table.iNoOfSites == 0);
    return;
  }
  FUZZ_CHECK(s_table.iNoOfSites >= 0 && s_table.iNoOfSites <= BP_MAX_SITES);
  FUZZ_CHECK((s_table.ulLanguages & 2u) != 0 && (s_table.ulLanguages & ~0x3Eu) == 0);
  for (SINT i = 0; i < s_table.iNoOfSites; ++i) {
    const BPSITE& s = s_table.aSites[i];
    FUZZ_CHECK(s.slX >= -20038300 && s.slX <= 20038300 && s.slY >= -15433198 && s.slY <= 15433198);
    FUZZ_CHECK(s.iQualifier >= PORT && s.iQualifier <= CURRENT_STATION);
    FUZZ_CHECK(std::memchr(s.acName, 0, BP_NAME_BYTES) != nullptr);
  }
  for (SINT language = 0; language <= 6; ++language) {
    const SINT before = s_table.iLanguage;
    const ERRORCODE set = bp_SetLanguage(&s_table, language);
    const bool there = language >= 1 && language <= 5 && (s_table.ulLanguages & (1u << language)) != 0;
    FUZZ_CHECK((set == VENDOR_OK) == there);
    FUZZ_CHECK(s_table.iLanguage == (there ? language : before));
  }
  // The site walk: every kind, then each kind alone; the walks of the kinds
  // add up to the whole, and each site, listed by the nearest-site search,
  // reads back as loaded.
  FUZZ_CHECK(bp_SetSiteFilters(&s_table, GENERIC_SITE, ALL_SITES, nullptr) == VENDOR_OK);
  FUZZ_CHECK(bp_GetNumberOfSites(&s_table) == s_table.iNoOfSites);
  SINT sum = 0;
  for (SINT kind = PORT; kind <= CURRENT_STATION; ++kind) {
    FUZZ_CHECK(bp_SetSiteFilters(&s_table, kind, ALL_SITES, nullptr) == VENDOR_OK);
    const SINT n = bp_GetNumberOfSites(&s_table);
    sum += n;
    SINT list[BP_MAX_SITES + 1] = {};
    FUZZ_CHECK(bp_GetClosestPortCodes(&s_table, 0, 0, list, BP_MAX_SITES) == VENDOR_OK && list[0] == n);
    for (SINT j = 1; j <= n; ++j) {
      SINT qualifier = 0;
      POINT pt{0, 0};
      FUZZ_CHECK(bp_GetSiteQualifier(&s_table, list[j], &qualifier) == VENDOR_OK && qualifier == kind);
      FUZZ_CHECK(bp_GetPortCoord(&s_table, list[j], &pt) == VENDOR_OK);
      const BPSITE& s = s_table.aSites[list[j]];
      FUZZ_CHECK(pt.x == s.slX && pt.y == s.slY);
    }
  }
  FUZZ_CHECK(sum == s_table.iNoOfSites);
  check_details();
}

void as_bp2() {
  bp_ResetBPTable(&s_table);
  FUZZ_CHECK(bp_SetBluePagesStatus(&s_table, BP_STATUS_BP2, 0) == VENDOR_OK);
  check_table(bp_ReadBPTableAddr(&s_table, 0));
}

void as_chart() {
  BPDIRECTORY2 directory{};
  const ERRORCODE code = ch2_LoadBluePagesDirectory(0, &directory);
  FUZZ_CHECK(code == VENDOR_OK || (code & 0xF0000000u) == 0);
  UINT32 address = 0;
  if (code != VENDOR_OK) {
    FUZZ_CHECK(ch2_GetBluePagesAddress(&directory, &address, 1) != VENDOR_OK);
    return;
  }
  FUZZ_CHECK(ch2_GetBluePagesAddress(&directory, &address, 1) == VENDOR_OK);
  FUZZ_CHECK(address >= 32 && uint64_t{address} + 16 <= s_file.size());
  bp_ResetBPTable(&s_table);
  FUZZ_CHECK(bp_SetBluePagesStatus(&s_table, BP_STATUS_IN_CHART, address) == VENDOR_OK);
  check_table(bp_ReadBPTableAddr(&s_table, 0));
}

VENDORKIT_HOOKS s_hooks;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  s_hooks = VENDORKIT_defaultHooks();
  s_hooks.ch2_ReadBlock = read_block;
  VENDORKIT_vSetHooks(&s_hooks);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_file.assign(data, data + size);
  if (setjmp(s_back) == 0) as_bp2();
  // The same bytes behind a chart header that names them: a section at 32.
  std::vector<uint8_t> chart(32, 0);
  std::memcpy(chart.data(), "TVKC", 4);
  chart[4] = 1;
  chart[6] = 32;
  const uint32_t total = static_cast<uint32_t>(32 + size);
  for (int i = 0; i < 4; ++i) {
    chart[8 + i] = static_cast<uint8_t>(total >> (8 * i));
    chart[28 + i] = static_cast<uint8_t>(32u >> (8 * i));
  }
  // Every other section at 32 too, empty: the header's checks pass.
  for (const int at : {12, 16, 20}) chart[at] = 32;
  chart.insert(chart.end(), data, data + size);
  s_file = chart;
  if (setjmp(s_back) == 0) as_chart();
  return 0;
}

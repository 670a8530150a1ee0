/*
 * Keeps one process-wide pointer to the table of calls the kit makes into its surroundings,
 * starting at a built-in table of fallbacks. VENDORKIT_vSetHooks swaps the pointer and
 * VENDORKIT_hooks reads it, so a call made before any table is installed lands in a fallback. The
 * fallbacks for chart data end the process, as their results have no value set aside for failure.
 * The others report failure through the return value or the page record.
 */
#include "vendorkit/vendorkit_hooks.h"

#include <atomic>

#include "runtime/l_utils.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "vendorkit/htk_page.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/vendorkit_hooks";

// A chart-file read does not return when it cannot be served; with no cache
// there is no jump buffer either, so the unit ends.
[[noreturn]] void no_chart_files(U32 line) {
  ERROR_error(kSourceName, line, "Chart-file read with no chart-file cache.");
  // The noreturn promise rests on this call not coming back: the readers below have no return
  // statement of their own.
  U_RESET_vReset(FALSE, FALSE);
}
[[noreturn]] void no_table_readers(U32 line) {
  ERROR_error(kSourceName, line, "Chart table read with no chart readers.");
  U_RESET_vReset(FALSE, FALSE);
}

// Each stub passes its own __LINE__, so the reported line tells which read was attempted.
void read_block(UCHAR*, SINT, CHARTCONTEXT2*) { no_chart_files(__LINE__); }
SINT read_byte(CHARTCONTEXT2*) { no_chart_files(__LINE__); }
SINT read_word(CHARTCONTEXT2*) { no_chart_files(__LINE__); }
UINT32 read_long(CHARTCONTEXT2*) { no_chart_files(__LINE__); }
void old_read_block(CHART_CONTEXT*, UINT, UCHAR*) { no_chart_files(__LINE__); }
SINT old_read_byte(CHART_CONTEXT*) { no_chart_files(__LINE__); }
SINT old_read_word(CHART_CONTEXT*) { no_chart_files(__LINE__); }
UINT32 old_read_udword(CHART_CONTEXT*) { no_chart_files(__LINE__); }
SLONG old_read_sdword(CHART_CONTEXT*) { no_chart_files(__LINE__); }

SINT table_byte(UCHAR**) { no_table_readers(__LINE__); }
SINT table_word(UCHAR**) { no_table_readers(__LINE__); }
UINT32 table_udword(UCHAR**) { no_table_readers(__LINE__); }
SLONG table_sdword(UCHAR**) { no_table_readers(__LINE__); }
double table_float(UCHAR**) { no_table_readers(__LINE__); }

BOOL no_photo(SINT, STRING) { return 0; }
void* no_chart_memory(U32 nBytes) {
  log_me("vendor kit: no chart memory for %u bytes", static_cast<unsigned>(nBytes));
  return nullptr;
}
ERRORCODE no_clip(GL_POLYFILL_PTR, const SINT*, SINT) { return VENDOR_ERR_UNAVAILABLE; }
ERRORCODE no_degr_to_meter(double, double, POINT*) { return VENDOR_ERR_UNAVAILABLE; }
ERRORCODE no_meter_to_degr(const POINT*, double*, double*) { return VENDOR_ERR_UNAVAILABLE; }

// Clears the record even though the open fails, so a caller that ignores the -1 does not go on
// with stale offsets.
int no_page_open(unsigned char*, ht_file* fp) {
  if (fp != nullptr) {
    fp->fileid = nullptr;
    fp->start = 0;
    fp->end = 0;
    fp->offset = 0;
  }
  return -1;
}
int no_page_close(ht_file*) { return -1; }
// Setting `end` lets a loop that reads until the end of the file stop after its first read; the
// zero returned by the typed reads cannot signal that.
void no_page_read(ht_file* fp) {
  if (fp != nullptr) fp->end = 1;
}
unsigned char no_page_byte(ht_file* fp) {
  no_page_read(fp);
  return 0;
}
unsigned short no_page_word(ht_file* fp) {
  no_page_read(fp);
  return 0;
}
unsigned long no_page_long(ht_file* fp) {
  no_page_read(fp);
  return 0;
}
void no_page_block(unsigned char*, unsigned* size, ht_file* fp) {
  if (size != nullptr) *size = 0;
  no_page_read(fp);
}

// Every entry needs a function here: one left out would be a null pointer, and the kit would crash
// on calling it.
constexpr VENDORKIT_HOOKS kDefaults = {
    .ch2_ReadBlock = read_block,
    .ch2_ReadByte = read_byte,
    .ch2_ReadWord = read_word,
    .ch2_ReadLong = read_long,
    .ch_ReadBlock = old_read_block,
    .ch_ReadByte = old_read_byte,
    .ch_ReadWord = old_read_word,
    .ch_GetChUDblWord = old_read_udword,
    .ch_GetChSDblWord = old_read_sdword,
    .ch_ReadByteCache = table_byte,
    .ch_ReadWordCache = table_word,
    .ch_GetChUDblWordCache = table_udword,
    .ch_GetChSDblWordCache = table_sdword,
    .ch_ReadFloatCache = table_float,
    .ap_CheckFile = no_photo,
    .T_CHART_pvMalloc = no_chart_memory,
    .U_POLY_eClipSegment = no_clip,
    .nv_DegrToMeter = no_degr_to_meter,
    .nv_MeterToDegr = no_meter_to_degr,
    .pb_fileopen = no_page_open,
    .pb_fileclose = no_page_close,
    .pb_readbyte = no_page_byte,
    .pb_readword = no_page_word,
    .pb_readlong = no_page_long,
    .pb_readblock = no_page_block,
};

// Holds a pointer to a table, not a copy. It is constant-initialised, so start-up code in other
// files already finds the defaults.
std::atomic<const VENDORKIT_HOOKS*> s_hooks{&kDefaults};

}  // namespace

// The reference stays with the table loaded at this moment; a caller that keeps it does not see a
// later swap.
const VENDORKIT_HOOKS& VENDORKIT_hooks() { return *s_hooks.load(); }
void VENDORKIT_vSetHooks(const VENDORKIT_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const VENDORKIT_HOOKS& VENDORKIT_defaultHooks() { return kDefaults; }

// Port sections of chart files and ".BP2" files.
#include "vendorkit/bp_ports.h"

#include <cstring>

#include "vendorkit/ch2_read.h"

using namespace vendor_kit;

namespace {

// Site record i starts at ulAddress + 16 + 40 * i, so record 2 lies 96 bytes into the section.
constexpr UINT32 kSectionHeader = 16;
constexpr UINT32 kSiteRecord = 40;
constexpr SLONG kHalfTurn = 20038300;
constexpr SLONG kMaxY = 15433198;
// The languages a section may name: bits 1 to 5.
constexpr UINT32 kLanguageBits = 0x3Eu;

// Reads site record i of the table's section and checks it; false when it
// breaks the format.
bool read_site(const BPTABLE* pTable, SINT i, BPSITE* pSite) {
  UCHAR b[kSiteRecord];
  // The read may jump back to the caller instead of returning, so no resource may be held here.
  read(pTable->iChartId, pTable->ulAddress + kSectionHeader + kSiteRecord * static_cast<UINT32>(i), b, sizeof b);
  BPSITE s{};
  s.slX = s32at(b);
  s.slY = s32at(b + 4);
  s.iCode = u16at(b + 8);
  s.iQualifier = b[10];
  // The name starts at byte 12 of a 40-byte record, so BP_NAME_BYTES must not exceed 28.
  std::memcpy(s.acName, b + 12, BP_NAME_BYTES);
  // The name needs a zero within its own field, or later string use would run past acName. *pSite
  // is written only after every check has passed.
  if (s.slX < -kHalfTurn || s.slX > kHalfTurn || s.slY < -kMaxY || s.slY > kMaxY || s.iQualifier < PORT ||
      s.iQualifier > CURRENT_STATION || std::memchr(s.acName, 0, BP_NAME_BYTES) == nullptr) {
    return false;
  }
  *pSite = s;
  return true;
}

// Site iCode, one the filters take, read again from the chart.
ERRORCODE walk_site(const BPTABLE* pTable, SINT iCode, BPSITE* pSite) {
  if (pTable == nullptr || iCode < 0 || iCode >= pTable->iNoOfSites || iCode >= BP_MAX_SITES) {
    return VENDOR_ERR_ARGUMENT;
  }
  // The walk holds record indices, not the iCode field stored in a record. A site outside the
  // current filter is refused even when its record exists.
  const SINT walk = pTable->iWalkSites < BP_MAX_SITES ? pTable->iWalkSites : BP_MAX_SITES;
  bool taken = false;
  for (SINT j = 0; j < walk && !taken; ++j) taken = pTable->aiWalk[j] == iCode;
  if (!taken) return VENDOR_ERR_ARGUMENT;
  return read_site(pTable, iCode, pSite) ? VENDOR_OK : VENDOR_ERR_FORMAT;
}

// The extras' header: "TVKX", the site count again, the tokens and one
// details offset a site (tools/charts/README.md).
constexpr UINT32 kExtrasHeader = 12;
constexpr U16 kMaxTokens = 4096;

bool extras_ok(const BPTABLE* pTable, U16 sites) {
  if (pTable->ulExtrasSize == 0) return true;
  // With 3 sites the header and offsets take 12 + 4 * 3 = 24 bytes: smaller extras fail, and the
  // tokens may not start before byte 24. With no tokens their offset is not checked.
  const UINT32 table = kExtrasHeader + 4u * sites;
  if (pTable->ulExtrasSize < table) return false;
  // The extras' last byte: a section whose extras leave the file stops here
  // (the read jumps back) rather than at some later call.
  UCHAR last = 0;
  read(pTable->iChartId, pTable->ulExtrasAddress + pTable->ulExtrasSize - 1, &last, 1);
  UCHAR h[kExtrasHeader];
  read(pTable->iChartId, pTable->ulExtrasAddress, h, sizeof h);
  const UINT32 tokens = u32at(h + 8);
  return h[0] == 'T' && h[1] == 'V' && h[2] == 'K' && h[3] == 'X' && u16at(h + 4) == sites &&
         u16at(h + 6) <= kMaxTokens && (u16at(h + 6) == 0 || (tokens >= table && tokens < pTable->ulExtrasSize));
}

}  // namespace

ERRORCODE bp_ResetBPTable(BPTABLE* pTable) {
  if (pTable == nullptr) return VENDOR_ERR_ARGUMENT;
  std::memset(pTable, 0, sizeof *pTable);
  // Zero would pass as a chart id, so -1 marks a table not yet read; bp_SetSiteFilters refuses it.
  pTable->iChartId = -1;
  pTable->iLanguage = 1;
  return VENDOR_OK;
}

ERRORCODE bp_SetBluePagesStatus(BPTABLE* pTable, SINT iStatus, UINT32 ulAddress) {
  if (pTable == nullptr) return VENDOR_ERR_ARGUMENT;
  // A ".BP2" section is read from the start of its file, so only address 0 goes with that status.
  if (iStatus == BP_STATUS_BP2 && ulAddress != 0) return VENDOR_ERR_ARGUMENT;
  if (iStatus != BP_STATUS_IN_CHART && iStatus != BP_STATUS_BP2) return VENDOR_ERR_ARGUMENT;
  pTable->ulStatus = static_cast<UINT32>(iStatus);
  pTable->ulAddress = ulAddress;
  return VENDOR_OK;
}

// Needs the status and address from bp_SetBluePagesStatus first. Afterwards the walk is empty
// until bp_SetSiteFilters fills it.
ERRORCODE bp_ReadBPTableAddr(BPTABLE* pTable, SINT iChartId) {
  if (pTable == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pTable->ulStatus != BP_STATUS_IN_CHART && pTable->ulStatus != BP_STATUS_BP2) return VENDOR_ERR_ARGUMENT;
  // Cleared before the first read, so that a read which jumps back leaves a table without sites
  // rather than those of an earlier chart.
  pTable->iNoOfSites = 0;
  pTable->iWalkSites = 0;
  pTable->ulLanguages = 0;
  pTable->iChartId = iChartId;
  UCHAR h[kSectionHeader];
  read(iChartId, pTable->ulAddress, h, sizeof h);
  const U16 sites = u16at(h + 6);
  const U16 languages = u16at(h + 8);
  pTable->ulExtrasSize = 0;
  pTable->ulExtrasAddress = 0;
  // Language bit 1 is mandatory and bits outside 1 to 5 are refused: 0x06 passes, 0x04 lacks bit
  // 1, and 0x42 has the unknown bit 6.
  if (h[0] != 'T' || h[1] != 'V' || h[2] != 'K' || h[3] != 'P' || u16at(h + 4) != 1 || sites > BP_MAX_SITES ||
      (languages & ~kLanguageBits) != 0 || (languages & 2u) == 0) {
    return VENDOR_ERR_FORMAT;
  }
  // Extras follow the last site record: at address 1000 with 3 sites they start at 1000 + 16 + 120
  // = 1136. The sum is 64 bits wide so that the limit test below cannot wrap.
  const U64 extras = U64{pTable->ulAddress} + kSectionHeader + U64{kSiteRecord} * sites;
  if (u32at(h + 12) != 0 && extras + u32at(h + 12) <= 0xFFFFFFFFu) {
    pTable->ulExtrasAddress = static_cast<UINT32>(extras);
    pTable->ulExtrasSize = u32at(h + 12);
  } else if (u32at(h + 12) != 0) {
    return VENDOR_ERR_FORMAT;
  }
  // extras_ok reads the address and size from the table, so both must be stored before this call.
  if (!extras_ok(pTable, sites)) {
    pTable->ulExtrasSize = 0;
    return VENDOR_ERR_FORMAT;
  }
  for (SINT i = 0; i < sites; ++i) {
    if (!read_site(pTable, i, &pTable->aSites[i])) {
      pTable->iNoOfSites = 0;
      return VENDOR_ERR_FORMAT;
    }
  }
  // The count is published only once every record has been read and checked.
  pTable->iNoOfSites = sites;
  pTable->ulLanguages = languages;
  return VENDOR_OK;
}

ERRORCODE bp_SetLanguage(BPTABLE* pTable, SINT iLanguage) {
  if (pTable == nullptr) return VENDOR_ERR_ARGUMENT;
  // The range is tested before the shift. With ulLanguages 0x06, language 2 tests bit 0x04 and is
  // taken, while 3 tests 0x08 and is not found; a refusal keeps the previous language.
  if (iLanguage < 1 || iLanguage > BP_MAX_LANGUAGE || (pTable->ulLanguages & (1u << iLanguage)) == 0) {
    return VENDOR_ERR_NOT_FOUND;
  }
  pTable->iLanguage = iLanguage;
  return VENDOR_OK;
}

ERRORCODE ch2_LoadBluePagesDirectory(SINT iChartId, BPDIRECTORY2* pDirectory) {
  if (pDirectory == nullptr) return VENDOR_ERR_ARGUMENT;
  pDirectory->iChartId = iChartId;
  // Stays 0 on every failure below, which ch2_GetBluePagesAddress reports as not found.
  pDirectory->ulPortsOffset = 0;
  FILE_HEADER h;
  const ERRORCODE code = read_header(iChartId, &h);
  if (code != VENDOR_OK) return code;
  UCHAR b[4];
  read(iChartId, 28, b, sizeof b);
  const UINT32 offset = u32at(b);
  if (offset == 0) return VENDOR_ERR_NOT_FOUND;
  if (!section_ok(h, offset, kSectionHeader)) return VENDOR_ERR_FORMAT;
  pDirectory->ulPortsOffset = offset;
  return VENDOR_OK;
}

ERRORCODE ch2_GetBluePagesAddress(const BPDIRECTORY2* pDirectory, UINT32* pulAddress, SINT iIndex) {
  if (pDirectory == nullptr || pulAddress == nullptr || iIndex != 1) return VENDOR_ERR_ARGUMENT;
  if (pDirectory->ulPortsOffset == 0) return VENDOR_ERR_NOT_FOUND;
  *pulAddress = pDirectory->ulPortsOffset;
  return VENDOR_OK;
}

ERRORCODE bp_SetSiteFilters(BPTABLE* pTable, SINT iSiteFilter, SINT iSubFilter, const void* /*pReserved*/) {
  if (pTable == nullptr) return VENDOR_ERR_ARGUMENT;
  // Emptied first, so a refused filter leaves no sites to walk.
  pTable->iWalkSites = 0;
  if (pTable->iChartId < 0) return VENDOR_ERR_NOT_FOUND;
  if (iSiteFilter <= VOID_QUALIFIER || iSiteFilter > GENERIC_SITE || iSubFilter != ALL_SITES) {
    pTable->slSiteFilter = VOID_QUALIFIER;
    return VENDOR_ERR_ARGUMENT;
  }
  pTable->slSiteFilter = iSiteFilter;
  pTable->slSubFilter = iSubFilter;
  const SINT sites = pTable->iNoOfSites < BP_MAX_SITES ? pTable->iNoOfSites : BP_MAX_SITES;
  for (SINT i = 0; i < sites; ++i) {
    // GENERIC_SITE takes every site. If only records 0 and 2 of three match the filter, aiWalk
    // becomes 0, 2 and iWalkSites 2.
    if (iSiteFilter == GENERIC_SITE || pTable->aSites[i].iQualifier == iSiteFilter) {
      pTable->aiWalk[pTable->iWalkSites++] = i;
    }
  }
  return VENDOR_OK;
}

SINT bp_GetNumberOfSites(const BPTABLE* pTable) { return pTable != nullptr ? pTable->iWalkSites : 0; }

ERRORCODE bp_GetSiteQualifier(const BPTABLE* pTable, SINT iCode, SINT* piQualifier) {
  if (piQualifier == nullptr) return VENDOR_ERR_ARGUMENT;
  BPSITE site{};
  const ERRORCODE code = walk_site(pTable, iCode, &site);
  // The output changes only on success; the qualifier comes from a fresh read of the record, not
  // from aSites.
  if (code == VENDOR_OK) *piQualifier = site.iQualifier;
  return code;
}

ERRORCODE bp_GetPortCoord(const BPTABLE* pTable, SINT iCode, POINT* pptMM) {
  if (pptMM == nullptr) return VENDOR_ERR_ARGUMENT;
  BPSITE site{};
  const ERRORCODE code = walk_site(pTable, iCode, &site);
  if (code == VENDOR_OK) *pptMM = POINT{site.slX, site.slY};
  return code;
}

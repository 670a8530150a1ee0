// Port sections of chart files and ".BP2" files.
#include "vendorkit/bp_ports.h"

#include <cstring>

#include "vendorkit/ch2_read.h"

using namespace vendor_kit;

namespace {

constexpr UINT32 kSectionHeader = 16;
constexpr UINT32 kSiteRecord = 40;
constexpr SLONG kHalfTurn = 20038300;
constexpr SLONG kMaxY = 15433198;
// The languages a section may name: bits 1 to 5.
constexpr UINT32 kLanguageBits = 0x3Eu;

}  // namespace

ERRORCODE bp_ResetBPTable(BPTABLE* pTable) {
  if (pTable == nullptr) return VENDOR_ERR_ARGUMENT;
  std::memset(pTable, 0, sizeof *pTable);
  pTable->iChartId = -1;
  pTable->iLanguage = 1;
  return VENDOR_OK;
}

ERRORCODE bp_SetBluePagesStatus(BPTABLE* pTable, SINT iStatus, UINT32 ulAddress) {
  if (pTable == nullptr) return VENDOR_ERR_ARGUMENT;
  if (iStatus == BP_STATUS_BP2 && ulAddress != 0) return VENDOR_ERR_ARGUMENT;
  if (iStatus != BP_STATUS_IN_CHART && iStatus != BP_STATUS_BP2) return VENDOR_ERR_ARGUMENT;
  pTable->ulStatus = static_cast<UINT32>(iStatus);
  pTable->ulAddress = ulAddress;
  return VENDOR_OK;
}

ERRORCODE bp_ReadBPTableAddr(BPTABLE* pTable, SINT iChartId) {
  if (pTable == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pTable->ulStatus != BP_STATUS_IN_CHART && pTable->ulStatus != BP_STATUS_BP2) return VENDOR_ERR_ARGUMENT;
  pTable->iNoOfSites = 0;
  pTable->ulLanguages = 0;
  pTable->iChartId = iChartId;
  UCHAR h[kSectionHeader];
  read(iChartId, pTable->ulAddress, h, sizeof h);
  const U16 sites = u16at(h + 6);
  const U16 languages = u16at(h + 8);
  if (h[0] != 'T' || h[1] != 'V' || h[2] != 'K' || h[3] != 'P' || u16at(h + 4) != 1 || sites > BP_MAX_SITES ||
      (languages & ~kLanguageBits) != 0 || (languages & 2u) == 0) {
    return VENDOR_ERR_FORMAT;
  }
  for (U16 i = 0; i < sites; ++i) {
    UCHAR b[kSiteRecord];
    read(iChartId, pTable->ulAddress + kSectionHeader + kSiteRecord * i, b, sizeof b);
    BPSITE s{};
    s.slX = s32at(b);
    s.slY = s32at(b + 4);
    s.iCode = u16at(b + 8);
    s.iQualifier = b[10];
    std::memcpy(s.acName, b + 12, BP_NAME_BYTES);
    if (s.slX < -kHalfTurn || s.slX > kHalfTurn || s.slY < -kMaxY || s.slY > kMaxY || s.iQualifier < PORT ||
        s.iQualifier > CURRENT_STATION || std::memchr(s.acName, 0, BP_NAME_BYTES) == nullptr) {
      pTable->iNoOfSites = 0;
      return VENDOR_ERR_FORMAT;
    }
    pTable->aSites[i] = s;
  }
  pTable->iNoOfSites = sites;
  pTable->ulLanguages = languages;
  return VENDOR_OK;
}

ERRORCODE bp_SetLanguage(BPTABLE* pTable, SINT iLanguage) {
  if (pTable == nullptr) return VENDOR_ERR_ARGUMENT;
  if (iLanguage < 1 || iLanguage > BP_MAX_LANGUAGE || (pTable->ulLanguages & (1u << iLanguage)) == 0) {
    return VENDOR_ERR_NOT_FOUND;
  }
  pTable->iLanguage = iLanguage;
  return VENDOR_OK;
}

ERRORCODE ch2_LoadBluePagesDirectory(SINT iChartId, BPDIRECTORY2* pDirectory) {
  if (pDirectory == nullptr) return VENDOR_ERR_ARGUMENT;
  pDirectory->iChartId = iChartId;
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

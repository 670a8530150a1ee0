// The chart-source switch and the card services of the current source.
#include "chart/u_chart_generic.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "card/t_mmc_images.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "lakechart/cl_interface.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_file.h"
#include "tovrine/DuzOrvantaInterface.h"

namespace {

constexpr FOURCHARID kIPCS = FOURCC("IPCS");
constexpr FOURCHARID kIPCG = FOURCC("IPCG");
constexpr FOURCHARID kCCST = FOURCC("CCST");
constexpr FOURCHARID kTMMC = FOURCC("TMMC");
constexpr FOURCHARID kCSL0 = FOURCC("CSL0");
constexpr FOURCHARID kCSL1 = FOURCC("CSL1");

// Requests to the card task go at this message priority.
constexpr PRIORITY kRequestPriority = 3;
// Lines of a card's information file read at most, and the line that names it.
constexpr U32 kInfoLines = 6;
constexpr U32 kInfoLineBytes = 256;
// The part of a name kept: 14 bytes, of which the last is always cut.
constexpr U32 kNameBytes = 14;

// The active source; the queries read it without a lock.
std::atomic<U_CHART_GENERIC_CHART_SOURCE_MODE> s_ChartInstanceType{CSM_TOVRINEBASEMAP};
// The slots' card names (guarded by RES_CHART_GENERIC).
char cppCardName[2][U_CHART_GENERIC_CARD_NAME_BYTES];
// The last lake-chart scale correction.
std::atomic<double> s_dScaleAdjustment{1.0};

void write_mode(U_CHART_GENERIC_CHART_SOURCE_MODE mode) {
  s_ChartInstanceType.store(mode);
  H_DATABASE_bUpdateValueU32(kIPCS, mode, P_NORMAL);
}

// The slot's card kind, FALSE when it cannot be read.
bool slot_kind(U32 u32Device, S32* pKind) {
  return H_DATABASE_bFetchS32(u32Device == 0 ? kCSL0 : kCSL1, pKind, nullptr, nullptr) != FALSE;
}

// A host file of the slot's card, its letter case matched as on FAT; null
// when the name does not fit. The caller frees it.
char* card_file(const char* pcDeviceFolder, const char* pcName) {
  char* composed = U_FILE_psComposeFileName(pcDeviceFolder, pcName);
  if (composed == nullptr) return nullptr;
  char* resolved = static_cast<char*>(H_MEMORY_pvMalloc(U_FILE_NAME_SIZE));
  const bool ok = U_FILE_bResolveCardName(composed, resolved, U_FILE_NAME_SIZE);
  H_MEMORY_vFree(composed);
  if (!ok) {
    H_MEMORY_vFree(resolved);
    return nullptr;
  }
  return resolved;
}

bool file_exists(const char* pcPath) {
  struct stat st {};
  return ::stat(pcPath, &st) == 0;
}

// The lake-chart library's card name of the device folder: its result, the
// name emptied unless it is 1.
int library_name(const char* pcDeviceFolder, char* pcName) {
  const int result = ClChartCardName(pcDeviceFolder, pcName, static_cast<int>(kNameBytes));
  pcName[kNameBytes] = '\0';
  if (result != 1) pcName[0] = '\0';
  return result;
}

// The name of a lake-chart card from its setup and information files; left
// empty when the setup file is missing or unreadable.
void lake_card_name(const char* pcDeviceFolder, S32 s32Kind, char* pcName) {
  char* setupPath = card_file(pcDeviceFolder, "ScMaster/setup.bin");
  if (setupPath == nullptr) return;
  FILE* setupFile = std::fopen(setupPath, "rb");
  H_MEMORY_vFree(setupPath);
  if (setupFile == nullptr) return;
  U8 bytes[U_CHART_GENERIC_SETUPDATA_BYTES];
  const size_t got = std::fread(bytes, 1, sizeof bytes, setupFile);
  std::fclose(setupFile);
  SETUPDATA setup{};
  if (U_CHART_GENERIC_bParseSetupData(bytes, static_cast<U32>(got), &setup) == FALSE) {
    log_me("card name: the setup file of %s is short (%zu bytes)", pcDeviceFolder, got);
    return;
  }
  char infoName[32];
  std::snprintf(infoName, sizeof infoName, "ScMaster/%c%cminfo.txt", setup.cMapPrefix[0], setup.cMapPrefix[1]);
  char* infoPath = card_file(pcDeviceFolder, infoName);
  if (infoPath == nullptr) return;
  const bool present = file_exists(infoPath);
  FILE* info = present ? std::fopen(infoPath, "r") : nullptr;
  H_MEMORY_vFree(infoPath);
  if (present && info == nullptr) {
    // There but not readable: the library's name as it is.
    library_name(pcDeviceFolder, pcName);
    return;
  }
  if (info != nullptr) {
    char text[kInfoLines * (kInfoLineBytes - 1)];
    const size_t got = std::fread(text, 1, sizeof text, info);
    const bool failed = std::ferror(info) != 0;
    std::fclose(info);
    if (failed) {
      library_name(pcDeviceFolder, pcName);
      return;
    }
    U_CHART_GENERIC_bNameFromInfo(reinterpret_cast<const U8*>(text), static_cast<U32>(got), pcName);
    return;
  }
  // No information file: the library's name marked with the card's extras.
  const int result = library_name(pcDeviceFolder, pcName);
  if (result == 0) return;
  char suffixed[U_CHART_GENERIC_CARD_NAME_BYTES + 8];
  if (s32Kind == SHOALCRAFT_PLUS) {
    std::snprintf(suffixed, sizeof suffixed, "%s+", pcName);
  } else if (s32Kind == CATCHSIGNAL) {
    std::snprintf(suffixed, sizeof suffixed, "%s-CG", pcName);
  } else {
    return;
  }
  std::memcpy(pcName, suffixed, kNameBytes);
  pcName[kNameBytes] = '\0';
}

}  // namespace

BOOLEAN U_CHART_GENERIC_bParseSetupData(const U8* pu8Bytes, U32 u32Length, SETUPDATA* pSetup) {
  if (pu8Bytes == nullptr || pSetup == nullptr || u32Length < U_CHART_GENERIC_SETUPDATA_BYTES) return FALSE;
  const auto s32 = [pu8Bytes](U32 at) {
    return static_cast<S32>(static_cast<U32>(pu8Bytes[at]) | (static_cast<U32>(pu8Bytes[at + 1]) << 8) |
                            (static_cast<U32>(pu8Bytes[at + 2]) << 16) | (static_cast<U32>(pu8Bytes[at + 3]) << 24));
  };
  pSetup->iUTMZone = s32(0);
  pSetup->iMaxDepthLayer = s32(4);
  std::memcpy(pSetup->cMapPrefix, pu8Bytes + 8, sizeof pSetup->cMapPrefix);
  std::memcpy(pSetup->cCardName, pu8Bytes + 12, sizeof pSetup->cCardName);
  return TRUE;
}

BOOLEAN U_CHART_GENERIC_bNameFromInfo(const U8* pu8Bytes, U32 u32Length, char* pcName) {
  // Six lines at most, read one after another into the same buffer as a
  // line reader does (up to 255 characters, the line feed kept): the name is
  // the first 14 bytes of the sixth, or of the last one read. A file without
  // a line names nothing.
  char line[kInfoLineBytes] = {};
  U32 at = 0;
  U32 read = 0;
  for (; read < kInfoLines && at < u32Length; ++read) {
    U32 n = 0;
    while (n < kInfoLineBytes - 1 && at < u32Length) {
      const char c = static_cast<char>(pu8Bytes[at++]);
      line[n++] = c;
      if (c == '\n') break;
    }
    line[n] = '\0';
  }
  if (read == 0) return FALSE;
  std::memcpy(pcName, line, kNameBytes);
  pcName[kNameBytes] = '\0';
  return TRUE;
}

ERRORCODE U_CHART_GENERIC_vRenderChart(NAV_VIEW_INFO* pNVI, BOOLEAN bRight, S32* pRenderingPercentage) {
  MutexGuard lock(RES_CHART_GENERIC);
  U32 state = 0;
  BOOLEAN stateValid = FALSE;
  H_DATABASE_bFetchU32(kCCST, &state, &stateValid, nullptr);
  if (stateValid != FALSE && state == STATE_POINT_OF_SALE) {
    BOOLEAN wanted = FALSE;
    BOOLEAN wantedValid = FALSE;
    H_DATABASE_bFetchBoolean(kIPCG, &wanted, &wantedValid, nullptr);
    if (wantedValid != FALSE && wanted != FALSE) {
      // The card task draws its demonstration picture instead of a chart.
      ERRORCODE result = CHART_STOPPED;
      MBOX card = 0;
      if (H_DATABASE_bFetchMailbox(kTMMC, &card) != FALSE) {
        auto* msg = H_MEMORY_pNewMessage<MSG_LOAD_SHOALCRAFT_IMAGE>(CMD_ID_LOAD_SHOALCRAFT_IMAGE);
        msg->pBitmap = pNVI->pBitmap;
        H_MEMORY_eSendMail(card, reinterpret_cast<MsgHeader*>(msg), kRequestPriority);
        result = CHART_OK;
      }
      *pRenderingPercentage = 100;
      return result;
    }
  }
  switch (s_ChartInstanceType.load()) {
    case CSM_SHOALCRAFT: {
      if (U_CHART_GENERIC_bShoalcraftInstanceOpen() == FALSE) return CHART_STOPPED;
      ERRORCODE result = U_CHART_GENERIC_vRenderChart_Shoalcraft(pNVI, bRight);
      *pRenderingPercentage = 100;
      // The lake-chart render may have closed the card meanwhile.
      if (s_ChartInstanceType.load() == CSM_TOVRINEBASEMAP) {
        result = U_CHART_GENERIC_vRenderChart_Tovrine(pNVI, bRight, pRenderingPercentage);
      }
      return result;
    }
    case CSM_TOVRINEBASEMAP:
      return U_CHART_GENERIC_vRenderChart_Tovrine(pNVI, bRight, pRenderingPercentage);
    default:
      return CHART_STOPPED;
  }
}

U_CHART_GENERIC_CHART_SOURCE_MODE U_CHART_GENERIC_eGetChartSourceMode() { return s_ChartInstanceType.load(); }

BOOLEAN U_CHART_GENERIC_bIsChartTovrine() { return s_ChartInstanceType.load() == CSM_TOVRINEBASEMAP ? TRUE : FALSE; }

BOOLEAN U_CHART_GENERIC_bIsChartShoalcraft() { return s_ChartInstanceType.load() == CSM_SHOALCRAFT ? TRUE : FALSE; }

BOOLEAN U_CHART_GENERIC_bIsChartVendor() { return s_ChartInstanceType.load() == CSM_NORMAL ? TRUE : FALSE; }

void U_CHART_GENERIC_vSetChartSourceVendor() { write_mode(CSM_NORMAL); }

void U_CHART_GENERIC_vSetChartSourceMode(U_CHART_GENERIC_CHART_SOURCE_MODE eMode) { write_mode(eMode); }

void U_CHART_GENERIC_vChartCardClose() {
  MutexGuard lock(RES_CHART_GENERIC);
  switch (s_ChartInstanceType.load()) {
    case CSM_NORMAL:
      return;
    case CSM_SHOALCRAFT:
      U_CHART_GENERIC_vChartCardClose_Shoalcraft();
      break;
    case CSM_TOVRINEBASEMAP:
      vCloseDuzChart();
      break;
    default:
      break;
  }
  write_mode(CSM_TOVRINEBASEMAP);
}

void U_CHART_GENERIC_vChartCardOpenTovrine(U32 /*u32Index*/, U32 /*nMapX*/, U32 /*nMapY*/, BOOLEAN /*bBaseMap*/) {
  U_CHART_GENERIC_vChartCardClose();
  if (U_CHART_GENERIC_bHasTovrineData() != FALSE) {
    s_ChartInstanceType.store(CSM_TOVRINEBASEMAP);
    U_CHART_GENERIC_vRequestTovrineMapData();
  }
  H_DATABASE_bUpdateValueU32(kIPCS, s_ChartInstanceType.load(), P_NORMAL);
}

void U_CHART_GENERIC_vChartCardOpen(U32 u32Index, U32 nMapX, U32 nMapY, BOOLEAN bBaseMap) {
  U_CHART_GENERIC_vChartCardClose();
  U_CHART_GENERIC_vChartCardOpen_Shoalcraft(u32Index, nMapX, nMapY, bBaseMap);
}

BOOLEAN U_CHART_GENERIC_bIsChartCardValid(U32 u32Device) {
  MutexGuard lock(RES_CHART_GENERIC);
  S32 kind = UNKNOWN;
  if (!slot_kind(u32Device, &kind)) return FALSE;
  return kind > 0 ? TRUE : FALSE;
}

char* U_CHART_GENERIC_pcChartCardName(U32 u32Device) {
  if (u32Device > 1) return nullptr;
  MutexGuard lock(RES_CHART_GENERIC);
  char* pcName = cppCardName[u32Device];
  std::memset(pcName, 0, U_CHART_GENERIC_CARD_NAME_BYTES);
  char* device = U_FILE_psCreateDeviceName("mmc", static_cast<int>(u32Device));
  S32 kind = UNKNOWN;
  slot_kind(u32Device, &kind);
  if (device != nullptr && kind > 0) {
    if (kind == MAPPICKER) {
      std::strcpy(pcName, "MapPicker");
    } else {
      lake_card_name(device, kind, pcName);
    }
  }
  H_MEMORY_vFree(device);
  if (pcName[0] != '\0') {
    // The name ends at its first line break and holds 13 characters at most.
    for (U32 i = 0; i < kNameBytes - 1; ++i) {
      if (pcName[i] == '\r' || pcName[i] == '\n') pcName[i] = '\0';
    }
    pcName[kNameBytes - 1] = '\0';
  }
  log_me("[%u]%s: cpCardName %s length %zu", u32Device, __func__, pcName, std::strlen(pcName));
  return pcName;
}

BOOLEAN U_CHART_GENERIC_bIsPOSMode() {
  U32 state = 0;
  BOOLEAN stateValid = FALSE;
  if (H_DATABASE_bFetchU32(kCCST, &state, &stateValid, nullptr) == FALSE || stateValid == FALSE ||
      state != STATE_POINT_OF_SALE) {
    return FALSE;
  }
  BOOLEAN wanted = FALSE;
  BOOLEAN wantedValid = FALSE;
  if (H_DATABASE_bFetchBoolean(kIPCG, &wanted, &wantedValid, nullptr) == FALSE || wantedValid == FALSE) return FALSE;
  return wanted != FALSE ? TRUE : FALSE;
}

void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bPOSMode) {
  U32 state = 0;
  BOOLEAN stateValid = FALSE;
  H_DATABASE_bFetchU32(kCCST, &state, &stateValid, nullptr);
  const BOOLEAN value = (stateValid != FALSE && state == STATE_POINT_OF_SALE) ? bPOSMode : FALSE;
  H_DATABASE_bUpdateEverythingBoolean(kIPCG, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

double U_CHART_GENERIC_fScaleAdjustment(const NAV_VIEW_INFO* pNVI) {
  if (s_ChartInstanceType.load() != CSM_SHOALCRAFT) {
    s_dScaleAdjustment.store(1.0);
    return 1.0;
  }
  if (pNVI == nullptr) return s_dScaleAdjustment.load();
  const double metresPerPixel =
      (1024.0 / U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) * 1048576.0 / pNVI->nPixelsPerMMM;
  const double scale = ClAdjustToClosestScale(metresPerPixel);
  const double adjustment = metresPerPixel / scale;
  s_dScaleAdjustment.store(adjustment);
  return adjustment;
}

void U_CHART_GENERIC_vResetForTests() {
  MutexGuard lock(RES_CHART_GENERIC);
  s_ChartInstanceType.store(CSM_TOVRINEBASEMAP);
  std::memset(cppCardName, 0, sizeof cppCardName);
  s_dScaleAdjustment.store(1.0);
}

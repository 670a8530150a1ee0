// The anchor protocol's message layer (version 2): framing of the received
// bytes, the parser with its checks, the executor, the composer, the release
// of a parsed message and the anchor kind setting. The parser, executor and
// composer are the shared layer's, run on this version's tables.
#include "accessory/u_bluetooth_anchor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "accessory/anchorlayer.h"
#include "runtime/h_database.h"

namespace {
// The text of the last composed MAC address.
char cMacAddress[20];
}  // namespace

namespace u_bluetooth_anchor {
// Designated initialisers have to follow the member order of anchor_layer::Tables. The extern
// declaration in the header gives this const object external linkage, which the catalogue's
// parameter lookups rely on. macText is one shared 20-byte buffer, enough for the 17 characters of
// an address and its terminator, and the next address composed there replaces the last.
const anchor_layer::Tables kTables = {
    .logName = "anchor",
    .apiVerMin = 1,
    .apiVerMax = 2,
    .header = s_braskHeaderTable,
    .msg = s_braskMsgTable,
    .result = s_braskResultCodeTable,
    .method = s_braskMethodTable,
    .params = s_braskParamTable,
    .paramCount = kParamRows,
    .mode = s_braskModeTable,
    .target = s_braskTargetTable,
    .designation = s_braskDesignationTable,
    .state = s_braskStateTable,
    .led = s_braskLedTable,
    .intensity = s_braskIntensityTable,
    .power = s_braskPowerTable,
    .speed = s_braskSpeedTable,
    .activeAnchoring = s_braskActiveAnchoringTable,
    .pairing = s_braskPairingEventTable,
    .peer = s_braskPeerTable,
    .expected = s_braskExpectedParamMask,
    .execute = s_braskExecuteMethod,
    .executeRows = braskMethodCount,
    .macNullIsSource = true,
    .zeroMacIsSource = true,
    .written = ~0ull,
    .reportSize = false,
    .macText = cMacAddress,
};
}  // namespace u_bluetooth_anchor

using u_bluetooth_anchor::kTables;

// Skips to the first opening brace and counts the nesting until it closes. For xx{"a":{}} the
// depth runs 1, 2, 1, 0, which gives start 2 and size 8. Without the closing brace the start stays
// set and the size stays 0, so the owner can wait for more bytes.
BOOLEAN U_BLUETOOTH_ANCHOR_bCompleteBraskMessage(const U8* pu8Data, int nDataSize, int* pnStartIndex,
                                                 int* pnMessageSize) {
  *pnStartIndex = 0;
  *pnMessageSize = 0;
  if (pu8Data == nullptr || nDataSize <= 0) return FALSE;
  int start = 0;
  while (start < nDataSize && pu8Data[start] != '{') ++start;
  if (start == nDataSize) return FALSE;
  *pnStartIndex = start;
  int depth = 0;
  for (int i = start; i < nDataSize; ++i) {
    if (pu8Data[i] == '{') {
      ++depth;
    } else if (pu8Data[i] == '}') {
      if (--depth == 0) {
        *pnMessageSize = i - start + 1;
        return TRUE;
      }
    }
  }
  return FALSE;
}

// The bytes are collected in a local array and copied only after all six have parsed, so a failure
// halfway leaves the cleared address. A separator is whatever character stops strtoul; the next
// read begins one past it.
int U_BLUETOOTH_ANCHOR_nParseMacAddress(const char* pcText, BD_ADDR_t* pAddr, const braskAddress* pSrcAddress) {
  *pAddr = BD_ADDR_t{};
  if (pcText == nullptr || *pcText == '\0') return -1;
  U8 bytes[6] = {};
  const char* at = pcText;
  for (int i = 0; i < 6; ++i) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(at, &end, 16);
    if (end == at) return -1;  // no digits
    bytes[i] = static_cast<U8>(value & 0xFF);
    if (i == 5) break;
    // One separator, then more text.
    if (end[0] == '\0' || end[1] == '\0') return -1;
    at = end + 1;
  }
  // All zeros is a successful parse: it stands for the source address when one is given, otherwise
  // the cleared address is the result.
  if ((bytes[0] | bytes[1] | bytes[2] | bytes[3] | bytes[4] | bytes[5]) == 0) {
    if (pSrcAddress != nullptr) *pAddr = pSrcAddress->addr;
    return 0;
  }
  pAddr->BD_ADDR5 = bytes[0];
  pAddr->BD_ADDR4 = bytes[1];
  pAddr->BD_ADDR3 = bytes[2];
  pAddr->BD_ADDR2 = bytes[3];
  pAddr->BD_ADDR1 = bytes[4];
  pAddr->BD_ADDR0 = bytes[5];
  return 0;
}

int U_BLUETOOTH_ANCHOR_nParseBraskParams(JSON_decoder params, braskMethod eMethod, braskMsgType eType, braskParams* p,
                                         braskAddress* src) {
  return anchor_layer::parse_params(kTables, params, eMethod, eType, p, src);
}

void U_BLUETOOTH_ANCHOR_vInitBraskMessage(braskMessage* pBraskMsg) {
  // This overwrites without releasing, so a message that still holds transfer data has to go
  // through vFreeBraskMessage first.
  if (pBraskMsg != nullptr) std::memset(static_cast<void*>(pBraskMsg), 0, sizeof *pBraskMsg);
}

void U_BLUETOOTH_ANCHOR_vFreeBraskMessage(braskMessage* pBraskMsg) { anchor_layer::release_message(pBraskMsg); }

S32 U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(void) { return anchor_layer::outstanding_transfers(); }

U32 U_BLUETOOTH_ANCHOR_u32GetAnchorType(void) {
  U32 value = ANCHOR_BRASK;
  // The preset kind remains the answer when the fetch stores nothing; its return value is not
  // looked at.
  H_DATABASE_bFetchU32(FOURCC("SATL"), &value, nullptr, nullptr);
  return value;
}

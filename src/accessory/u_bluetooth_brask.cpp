// The anchor protocol's message layer (version 1): the shared parser,
// executor and composer run on this version's tables. Version 1 accepts
// "apiver" 1 only, refuses a "macAddress" given as null, keeps the all-zero
// address text zero, writes only the parameters of bits 0 to 25 and prints
// the length of every text it composes.
#include "accessory/u_bluetooth_brask.h"

#include "accessory/u_bluetooth_anchor.h"

namespace {
// The text of the last composed MAC address.
char cMacAddress[20];
}  // namespace

namespace u_bluetooth_brask {
// Version 2's set with version 1's tables and rules.
const anchor_layer::Tables kTables = [] {
  anchor_layer::Tables t = u_bluetooth_anchor::kTables;
  t.logName = "brask";
  t.apiVerMax = 1;
  t.result = s_braskResultCodeTable;
  t.method = s_braskMethodTable;
  t.params = s_braskParamTable;
  t.paramCount = kParamRows;
  t.mode = s_braskModeTable;
  t.state = s_braskStateTable;
  t.speed = {};
  t.activeAnchoring = {};
  t.peer = s_braskPeerTable;
  t.expected = s_braskExpectedParamMask;
  t.execute = s_braskExecuteMethod;
  t.executeRows = kMethods;
  t.macNullIsSource = false;
  t.zeroMacIsSource = false;
  t.written = kParamBits;
  t.reportSize = true;
  t.macText = cMacAddress;
  return t;
}();
}  // namespace u_bluetooth_brask

using u_bluetooth_brask::kTables;

BOOLEAN U_BLUETOOTH_BRASK_bCompleteBraskMessage(const U8* pu8Data, int nDataSize, int* pnStartIndex,
                                                int* pnMessageSize) {
  return U_BLUETOOTH_ANCHOR_bCompleteBraskMessage(pu8Data, nDataSize, pnStartIndex, pnMessageSize);
}

int U_BLUETOOTH_BRASK_nParseMacAddress(const char* pcText, BD_ADDR_t* pAddr) {
  return U_BLUETOOTH_ANCHOR_nParseMacAddress(pcText, pAddr, nullptr);
}

int U_BLUETOOTH_BRASK_nParseBraskParams(JSON_decoder params, braskMethod eMethod, braskMsgType eType,
                                        braskParams* pParams) {
  return anchor_layer::parse_params(kTables, params, eMethod, eType, pParams, nullptr);
}

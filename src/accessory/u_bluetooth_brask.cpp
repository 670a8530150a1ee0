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
const anchor_layer::Tables kTables = {
    .logName = "brask",
    .apiVerMin = 1,
    .apiVerMax = 1,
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
    .speed = {},
    .activeAnchoring = {},
    .pairing = s_braskPairingEventTable,
    .peer = s_braskPeerTable,
    .expected = s_braskExpectedParamMask,
    .execute = s_braskExecuteMethod,
    .executeRows = kMethods,
    .macNullIsSource = false,
    .zeroMacIsSource = false,
    .written = kParamBits,
    .reportSize = true,
    .macText = cMacAddress,
};
}  // namespace u_bluetooth_brask

using u_bluetooth_brask::kTables;

BOOLEAN U_BLUETOOTH_BRASK_bCompleteBraskMessage(const U8* pu8Data, int nDataSize, int* pnStartIndex,
                                                int* pnMessageSize) {
  return U_BLUETOOTH_ANCHOR_bCompleteBraskMessage(pu8Data, nDataSize, pnStartIndex, pnMessageSize);
}

int U_BLUETOOTH_BRASK_nParseMacAddress(const char* pcText, BD_ADDR_t* pAddr) {
  return U_BLUETOOTH_ANCHOR_nParseMacAddress(pcText, pAddr, nullptr);
}

const char* U_BLUETOOTH_BRASK_pcComposeMacAddress(const BD_ADDR_t* pAddr) {
  return anchor_layer::compose_mac(kTables, pAddr);
}

int U_BLUETOOTH_BRASK_nParseBraskHeader(JSON_decoder jo, braskMessage* pBraskMsg, JSON_decoder* pParamObject) {
  return anchor_layer::parse_header(kTables, jo, pBraskMsg, pParamObject);
}

int U_BLUETOOTH_BRASK_nParseBraskParams(JSON_decoder params, braskMethod eMethod, braskMsgType eType,
                                        braskParams* pParams) {
  return anchor_layer::parse_params(kTables, params, eMethod, eType, pParams, nullptr);
}

int U_BLUETOOTH_BRASK_nParseBraskMessage(braskAddress* pSrcAddress, const U8* pu8Data, int nDataSize,
                                         braskMessage* pBraskMsg) {
  (void)nDataSize;
  return anchor_layer::parse(kTables, pSrcAddress, pu8Data, pBraskMsg);
}

int U_BLUETOOTH_BRASK_nExecuteBraskMessage(braskMessage* pBraskMsg) {
  return anchor_layer::execute(kTables, pBraskMsg);
}

int U_BLUETOOTH_BRASK_nComposeBraskMessage(braskMessage* pBraskMsg, U8* pu8Buffer, int nBufferSize) {
  return anchor_layer::compose(kTables, pBraskMsg, pu8Buffer, nBufferSize);
}

// The operations both anchor protocol versions offer alike, written once for
// a version's prefix, table set and link: ANCHOR_DECLARE_COMMON_OPERATIONS(P)
// declares and ANCHOR_DEFINE_COMMON_OPERATIONS(P, tables, link) defines
//   P_nParseBraskMessage, P_nParseBraskHeader, P_pcComposeMacAddress,
//   P_nExecuteBraskMessage, P_nComposeBraskMessage, P_vTimerTick,
//   P_nClearAllCallbacks, P_nSetBraskControlMsgCallback, P_nSetDeviceInfo,
//   P_nGetDeviceInfoRsp, P_nHandleError, P_nHandleNak,
//   P_vResetForTests, P_u32NextMsgIdForTests, P_vSetNextMsgIdForTests.
#pragma once

#include "accessory/anchorlayer.h"

#define ANCHOR_DECLARE_COMMON_OPERATIONS(P)                                                                         \
  /* Parses one zero-terminated object received from pSrcAddress; 0 when the message is valid, -1 otherwise     \
     (nDataSize is not consulted). */   \
  int P##_nParseBraskMessage(braskAddress* pSrcAddress, const U8* pu8Data, int nDataSize, braskMessage* pBraskMsg); \
  /* The header keys of the object: 0 with the parameter object (or null), -1 at the first fault. */                \
  int P##_nParseBraskHeader(JSON_decoder jo, braskMessage* pBraskMsg, JSON_decoder* pParamObject);                  \
  /* "%02X:..." of BD_ADDR5 down to BD_ADDR0 in the module's own text buffer. */                                    \
  const char* P##_pcComposeMacAddress(const BD_ADDR_t* pAddr);                                                      \
  /* Runs the message's handler; -1 for a method or type out of range. */                                           \
  int P##_nExecuteBraskMessage(braskMessage* pBraskMsg);                                                            \
  /* The message's JSON text into pu8Buffer (no terminating zero); its length, or -1 when the temporary file    \
     cannot be used or the text does not fit nBufferSize (nothing is copied then). */   \
  int P##_nComposeBraskMessage(braskMessage* pBraskMsg, U8* pu8Buffer, int nBufferSize);                            \
  void P##_vTimerTick(void);                                                                                        \
  int P##_nClearAllCallbacks(braskAddress* pBraskAddress);                                                          \
  int P##_nSetBraskControlMsgCallback(braskControlMsgCallback pfCallback, void* pParam);                            \
  /* No MAC address gives the zero address; the texts are cut at 32 and 16 characters. */                           \
  int P##_nSetDeviceInfo(BD_ADDR_t* pBdMacAddress, braskPeerType ePeerType, const char* pcDeviceName,               \
                         const char* pcSerialNumber, int nSoftwareVersionX1000);                                    \
  int P##_nGetDeviceInfoRsp(braskAddress* pDestAddress, U32 u32MsgId, braskResultCode eResult,                      \
                            BD_ADDR_t* pBdMacAddress, braskPeerType ePeerType, const char* pDeviceName,             \
                            const char* pSerialNumber, int nSoftwareVersion, int nBattery, BOOLEAN bConnected,      \
                            braskDesignationType eDesignation);                                                     \
  int P##_nHandleError(braskMessage* pBraskMsg);                                                                    \
  int P##_nHandleNak(braskMessage* pBraskMsg);                                                                      \
  /* Tests only: every entry free, no transmit callback, the first description. */                                  \
  void P##_vResetForTests(void);                                                                                    \
  /* The id the next command will carry. */                                                                         \
  U32 P##_u32NextMsgIdForTests(void);                                                                               \
  /* Tests only: sets the id of the next command (the unit starts at 1001). */                                      \
  void P##_vSetNextMsgIdForTests(U32 u32Id);

#define ANCHOR_DEFINE_COMMON_OPERATIONS(P, tables, link)                                                               \
  int P##_nParseBraskMessage(braskAddress* pSrcAddress, const U8* pu8Data, int, braskMessage* pBraskMsg) {             \
    return anchor_layer::parse(tables, pSrcAddress, pu8Data, pBraskMsg);                                               \
  }                                                                                                                    \
  int P##_nParseBraskHeader(JSON_decoder jo, braskMessage* pBraskMsg, JSON_decoder* pParamObject) {                    \
    return anchor_layer::parse_header(tables, jo, pBraskMsg, pParamObject);                                            \
  }                                                                                                                    \
  const char* P##_pcComposeMacAddress(const BD_ADDR_t* pAddr) { return anchor_layer::compose_mac(tables, pAddr); }     \
  int P##_nExecuteBraskMessage(braskMessage* pBraskMsg) { return anchor_layer::execute(tables, pBraskMsg); }           \
  int P##_nComposeBraskMessage(braskMessage* pBraskMsg, U8* pu8Buffer, int nBufferSize) {                              \
    return anchor_layer::compose(tables, pBraskMsg, pu8Buffer, nBufferSize);                                           \
  }                                                                                                                    \
  void P##_vTimerTick(void) { anchor_layer::tick(link); }                                                              \
  int P##_nClearAllCallbacks(braskAddress* pBraskAddress) { return anchor_layer::clear_all(link, pBraskAddress); }     \
  int P##_nSetBraskControlMsgCallback(braskControlMsgCallback pfCallback, void* pParam) {                              \
    link.pfBraskControlMsgCallback = pfCallback; \
    link.pvBraskControlMsgParam = pParam;                                                                              \
    return 0;                                                                                                          \
  }                                                                                                                    \
  int P##_nSetDeviceInfo(BD_ADDR_t* pBdMacAddress, braskPeerType ePeerType, const char* pcDeviceName,                  \
                         const char* pcSerialNumber, int nSoftwareVersionX1000) {                                      \
    return anchor_layer::set_device_info(link, pBdMacAddress, ePeerType, pcDeviceName, pcSerialNumber,                 \
                                         nSoftwareVersionX1000);                                                       \
  }                                                                                                                    \
  int P##_nGetDeviceInfoRsp(braskAddress* pDestAddress, U32 u32MsgId, braskResultCode eResult,                         \
                            BD_ADDR_t* pBdMacAddress, braskPeerType ePeerType, const char* pDeviceName,                \
                            const char* pSerialNumber, int nSoftwareVersion, int nBattery, BOOLEAN bConnected,         \
                            braskDesignationType eDesignation) {                                                       \
    return anchor_layer::device_info_rsp(link, pDestAddress, u32MsgId, eResult, pBdMacAddress, ePeerType, pDeviceName, \
                                         pSerialNumber, nSoftwareVersion, nBattery, bConnected, eDesignation);         \
  }                                                                                                                    \
  int P##_nHandleError(braskMessage* pBraskMsg) {                                                                      \
    return anchor_layer::handle_error(link, #P "_nHandleError", pBraskMsg);                                            \
  }                                                                                                                    \
  int P##_nHandleNak(braskMessage* pBraskMsg) { return anchor_layer::handle_nak(link, pBraskMsg); }                    \
  void P##_vResetForTests(void) { anchor_layer::reset(link); }                                                         \
  U32 P##_u32NextMsgIdForTests(void) { return link.u32NextMsgId; }                                                     \
  void P##_vSetNextMsgIdForTests(U32 u32Id) { link.u32NextMsgId = u32Id; }

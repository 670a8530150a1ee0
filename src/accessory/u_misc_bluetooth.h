// The identity the unit shows a phone when it identifies itself as an
// external accessory over Bluetooth: names, serial number, versions, the
// message identifiers, power capabilities, the external-accessory protocol of
// the maker's phone app and the Bluetooth transport with the adapter's
// address. Texts and blocks are static and stay valid.
//
// Parameter blocks: parameters of a 4-byte header (length including the
// header, identifier; both U16 big-endian) and their data. The block
// functions set *iLength to 0 and add the block's length.
#pragma once

#include "runtime/model.h"
#include "runtime/types.h"

// The protocol name of the maker's phone app link (20 characters).
inline constexpr char MISC_BLUETOOTH_PROTOCOL_NAME[] = "com.kelvardan.torvex";
static_assert(sizeof(MISC_BLUETOOTH_PROTOCOL_NAME) == 21);
inline constexpr int MISC_BLUETOOTH_PROTOCOL_BLOCK_BYTES = 35;
inline constexpr int MISC_BLUETOOTH_TRANSPORT_BLOCK_BYTES = 34;

// 'SMDL', or MODEL_DEFAULT (594) when the item is absent.
MODEL_TYPE U_MISC_BLUETOOTH_eFetchModelNumber();
const char* U_MISC_BLUETOOTH_pcFetchUnitName();
const char* U_MISC_BLUETOOTH_pcFetchModelName();
// "Kelvardan Marine".
const char* U_MISC_BLUETOOTH_pcFetchManufacturerName();
// "%05u%02u%04u" of 'SEDU', 'SEIU' and 'SENU' (0 for an absent item).
const char* U_MISC_BLUETOOTH_pcFetchSerialNumber();
// The software version text of the running version record.
const char* U_MISC_BLUETOOTH_pcFetchFirmwareVersion();
// From 'CREV': "1.0" when absent, "1.0." when 0, else the number.
const char* U_MISC_BLUETOOTH_pcFetchHardwareVersion();
// The message identifiers the accessory sends: none (length 0).
const U8* U_MISC_BLUETOOTH_pu8FetchExternalAccessoryMessageIDs(int* iLength);
// The identifiers it receives: 0xEA00 and 0xEA01, big-endian (length 4).
const U8* U_MISC_BLUETOOTH_pu8FetchDeviceMessageIDs(int* iLength);
// One byte 0: provides no power.
const U8* U_MISC_BLUETOOTH_pu8FetchPowerProvidingCapability(int* iLength);
// Two bytes 0: draws no current.
const U8* U_MISC_BLUETOOTH_pu8MaximumCurrentDrawnFromDevice(int* iLength);
// The supported external-accessory protocol block (35 bytes).
const U8* U_MISC_BLUETOOTH_pu8SupportedExternalAccessoryProtocol(int* iLength);
// "en".
const char* U_MISC_BLUETOOTH_pcFetchCurrentLanguage();
const char* U_MISC_BLUETOOTH_pcFetchSupportedLanguages();
// The Bluetooth transport component block (34 bytes).
const U8* U_MISC_BLUETOOTH_pu8BluetoothTransportComponent(int* iLength);
// TRUE; the adapter's address in buffer (6 bytes, most significant first):
// that of the last adapter listed (read by command for one in raw mode that
// reports the all-zero address), all zero when none can be queried.
BOOLEAN U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(U8* buffer);

// The identity the unit shows a phone.
#include "accessory/u_misc_bluetooth.h"

#include <cstdio>
#include <cstring>

#include "board/bt_port.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/version.h"

namespace {

constexpr int kReadAddressTimeoutMs = 1000;
constexpr U16 kStartExternalAccessoryLink = 0xEA00;
constexpr U16 kStopExternalAccessoryLink = 0xEA01;

// Each call of the serial number function rewrites this buffer, so a pointer kept from an earlier
// call shows the newer text. Three 32-bit numbers need at most 30 digits and a NUL, which fits.
char s_acSerial[40];
char s_acHardware[16];
U8 s_au8DeviceIds[4];
// An array needs at least one element; this one gives callers a valid pointer to go with the
// length 0.
const U8 s_au8NoIds[1] = {0};
const U8 s_au8PowerProviding[1] = {0};
const U8 s_au8MaximumCurrent[2] = {0, 0};
U8 s_au8Protocol[MISC_BLUETOOTH_PROTOCOL_BLOCK_BYTES];
U8 s_au8Transport[MISC_BLUETOOTH_TRANSPORT_BLOCK_BYTES];

// The optional flag tells a stored value equal to the fallback from an absent item, a difference
// the hardware version text depends on.
U32 fetch_or(FOURCHARID id, U32 fallback, bool* present = nullptr) {
  U32 v = 0;
  const bool found = H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) != FALSE;
  if (present != nullptr) *present = found;
  return found ? v : fallback;
}

// Writing byte by byte gives big-endian order whatever the processor's own order: 0xEA01 becomes
// EA 01.
void put16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v >> 8);
  p[1] = static_cast<U8>(v & 0xFF);
}

// One parameter: header and data; returns the bytes written.
int put_parameter(U8* at, U16 id, const U8* data, int bytes) {
  // The length counts the 4 header bytes too, so one data byte gives 00 05. Nothing here checks
  // the room left: the destination blocks are sized for exactly the parameters their builders
  // write, and a new parameter needs a larger block constant.
  put16(at, static_cast<U16>(bytes + 4));
  put16(at + 2, id);
  // A parameter without data is passed with a null pointer, so the copy is skipped for it.
  if (bytes > 0) std::memcpy(at + 4, data, static_cast<size_t>(bytes));
  return bytes + 4;
}

}  // namespace

MODEL_TYPE U_MISC_BLUETOOTH_eFetchModelNumber() { return static_cast<MODEL_TYPE>(fetch_or(FOURCC("SMDL"), MODEL_DEFAULT)); }

// The unit name and the model name come from the same lookup, so a phone sees identical text for
// both.
const char* U_MISC_BLUETOOTH_pcFetchUnitName() { return MODEL_pcFetchModelText(U_MISC_BLUETOOTH_eFetchModelNumber()); }

const char* U_MISC_BLUETOOTH_pcFetchModelName() { return MODEL_pcFetchModelText(U_MISC_BLUETOOTH_eFetchModelNumber()); }

const char* U_MISC_BLUETOOTH_pcFetchManufacturerName() { return "Kelvardan Marine"; }

const char* U_MISC_BLUETOOTH_pcFetchSerialNumber() {
  // The widths are minimums padded with zeros: 7, 3 and 42 give "00007030042". A larger number is
  // not cut but lengthens the text.
  std::snprintf(s_acSerial, sizeof s_acSerial, "%05u%02u%04u", static_cast<unsigned>(fetch_or(FOURCC("SEDU"), 0)),
                static_cast<unsigned>(fetch_or(FOURCC("SEIU"), 0)), static_cast<unsigned>(fetch_or(FOURCC("SENU"), 0)));
  return s_acSerial;
}

const char* U_MISC_BLUETOOTH_pcFetchFirmwareVersion() { return VERSION_pversion_infoGetCurrentVersion()->version; }

const char* U_MISC_BLUETOOTH_pcFetchHardwareVersion() {
  bool present = false;
  const U32 revision = fetch_or(FOURCC("CREV"), 0, &present);
  // Absence is tested before the value, because fetch_or returns 0 both for an absent item and for
  // a stored 0.
  if (!present) return "1.0";
  if (revision == 0) return "1.0.";
  // An int takes at most 11 characters with its sign, so the text and its NUL fit the 16-byte
  // buffer.
  std::snprintf(s_acHardware, sizeof s_acHardware, "%d", static_cast<int>(revision));
  return s_acHardware;
}

const U8* U_MISC_BLUETOOTH_pu8FetchExternalAccessoryMessageIDs(int* iLength) {
  if (iLength != nullptr) *iLength = 0;
  return s_au8NoIds;
}

const U8* U_MISC_BLUETOOTH_pu8FetchDeviceMessageIDs(int* iLength) {
  put16(s_au8DeviceIds, kStartExternalAccessoryLink);
  put16(s_au8DeviceIds + 2, kStopExternalAccessoryLink);
  if (iLength != nullptr) *iLength = static_cast<int>(sizeof s_au8DeviceIds);
  return s_au8DeviceIds;
}

const U8* U_MISC_BLUETOOTH_pu8FetchPowerProvidingCapability(int* iLength) {
  if (iLength != nullptr) *iLength = static_cast<int>(sizeof s_au8PowerProviding);
  return s_au8PowerProviding;
}

const U8* U_MISC_BLUETOOTH_pu8MaximumCurrentDrawnFromDevice(int* iLength) {
  if (iLength != nullptr) *iLength = static_cast<int>(sizeof s_au8MaximumCurrent);
  return s_au8MaximumCurrent;
}

const U8* U_MISC_BLUETOOTH_pu8SupportedExternalAccessoryProtocol(int* iLength) {
  int n = 0;
  const U8 identifier = 1;
  const U8 match_action = 0;
  n += put_parameter(s_au8Protocol + n, 0, &identifier, 1);
  // sizeof counts the terminating NUL, which is sent as part of the name: 21 data bytes, 25 with
  // the header. The block adds up to 5 + 25 + 5 = 35 bytes, the size of s_au8Protocol.
  n += put_parameter(s_au8Protocol + n, 1, reinterpret_cast<const U8*>(MISC_BLUETOOTH_PROTOCOL_NAME),
                     static_cast<int>(sizeof MISC_BLUETOOTH_PROTOCOL_NAME));
  n += put_parameter(s_au8Protocol + n, 2, &match_action, 1);
  if (iLength != nullptr) *iLength = n;
  return s_au8Protocol;
}

const char* U_MISC_BLUETOOTH_pcFetchCurrentLanguage() { return "en"; }

const char* U_MISC_BLUETOOTH_pcFetchSupportedLanguages() { return "en"; }

const U8* U_MISC_BLUETOOTH_pu8BluetoothTransportComponent(int* iLength) {
  static const char name[] = "Bluetooth";
  int n = 0;
  const U8 component[2] = {0, 0};
  U8 address[board::BT_ADDRESS_BYTES];
  // The result needs no check: for a non-null buffer all the address bytes are written, zeros when
  // no adapter could be queried.
  U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(address);
  n += put_parameter(s_au8Transport + n, 0, component, 2);
  n += put_parameter(s_au8Transport + n, 1, reinterpret_cast<const U8*>(name), static_cast<int>(sizeof name));
  // This parameter is a bare header, 00 04 00 02. With the 6-byte address the block adds up to 6 +
  // 14 + 4 + 10 = 34 bytes, the size of s_au8Transport.
  n += put_parameter(s_au8Transport + n, 2, nullptr, 0);
  n += put_parameter(s_au8Transport + n, 3, address, board::BT_ADDRESS_BYTES);
  if (iLength != nullptr) *iLength = n;
  return s_au8Transport;
}

BOOLEAN U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(U8* buffer) {
  if (buffer == nullptr) return TRUE;
  // Starting from zeros lets the failure paths below just log and fall through: the caller then
  // gets the all-zero address.
  U8 hci_order[board::BT_ADDRESS_BYTES] = {};
  board::BluetoothPort& port = board::bluetooth_port();
  const int handle = port.open_control();
  if (handle < 0) {
    log_me("KLV - Can't open HCI socket.");
  } else {
    auto* ids = static_cast<U16*>(H_MEMORY_pvMallocNoWait(board::BT_MAX_DEVICES * sizeof(U16)));
    if (ids == nullptr) {
      log_me("KLV - Can't allocate memory");
    } else {
      const int count = port.device_list(handle, ids, board::BT_MAX_DEVICES);
      if (count < 0) log_me("KLV - Can't get device list");
      // A negative count skips the loop and still reaches the free and the close. The second bound
      // keeps the index inside ids, which has room for BT_MAX_DEVICES entries.
      for (int i = 0; i < count && i < board::BT_MAX_DEVICES; ++i) {
        board::BT_DEVICE_INFO info{};
        if (!port.device_info(handle, ids[i], &info)) {
          log_me("KLV - Can't get information of device %u", static_cast<unsigned>(ids[i]));
          // Skipping a device that cannot be queried keeps the address found for an earlier one.
          continue;
        }
        static const U8 zero[board::BT_ADDRESS_BYTES] = {};
        // Both conditions are needed: a raw-mode adapter that already reports an address is not
        // asked again, which spares a command that may take up to the timeout.
        if (info.bRaw && std::memcmp(info.au8Address, zero, sizeof zero) == 0) {
          // A raw-mode adapter reports no address: ask it directly.
          if (!port.read_address(ids[i], kReadAddressTimeoutMs, info.au8Address)) {
            log_me("KLV - Can't read the address of device %u", static_cast<unsigned>(ids[i]));
          }
        }
        // Each adapter that gets here replaces the one before, so the last one in the list decides
        // the result.
        std::memcpy(hci_order, info.au8Address, sizeof hci_order);
      }
      H_MEMORY_vFree(ids);
    }
    // The control handle is closed on every path that opened it, including a failed allocation or
    // listing.
    port.close_control(handle);
  }
  // The port delivers the least significant byte first, and the caller expects the opposite: 66 55
  // 44 33 22 11 becomes 11 22 33 44 55 66.
  for (int i = 0; i < board::BT_ADDRESS_BYTES; ++i) buffer[i] = hci_order[board::BT_ADDRESS_BYTES - 1 - i];
  return TRUE;
}

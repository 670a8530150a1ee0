// The downrigger protocol's devices: the device table and its descriptions,
// subscriptions to them, the mirror tables of the network's items, the
// handlers of received messages, the challenge answer and the senders.
#include <cstring>

#include "accessory/u_authentication.h"
#include "accessory/u_bluetooth_json.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"

// Keeps a fixed table of network devices, indexed by device id, and answers or sends the protocol
// messages about them. Received descriptions go through U_BLUETOOTH_JSON_nSetDeviceInfo into the
// table. A notify mask in each entry records which subscribers still have to be told of it, and
// U_BLUETOOTH_JSON_vSendPendingDeviceInfo works those bits off. Received item values land in the
// mirror tables, whose ids must first be filled by U_BLUETOOTH_JSON_vResetDevices; that runs once
// during static initialisation. Outgoing messages are built by U_BLUETOOTH_JSON_pPopulateMessage
// and handed to U_BLUETOOTH_JSON_nSendMessage.
jsonDeviceInfoEntry s_jsonDeviceInfoTable[jsonDeviceIdCount];
// An entry with the zero address is free; writing an address claims it, and resetting the entry
// releases it.
jsonNotificationEntry s_jsonNotificationTable[JSON_NOTIFICATION_ENTRIES];
// Stands for a device whose address is not known yet. It is not the zero address, so a slot
// holding it still counts as in use.
const BD_ADDR_t s_bdUnknownAddress = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
jsonDbItemInfoEntry s_jsonMasterStatusTable[JSON_MASTER_STATUS_ITEMS];
// The row is the device id minus 1, so downrigger 3 has row 2. The client settings table is
// indexed the same way.
jsonDbItemInfoEntry s_jsonClientStatusTable[JSON_CLIENT_ROWS][JSON_CLIENT_STATUS_ITEMS];
jsonDbItemInfoEntry s_jsonMasterSettingsTable[JSON_MASTER_SETTINGS_ITEMS];
jsonDbItemInfoEntry s_jsonClientSettingsTable[JSON_CLIENT_ROWS][JSON_CLIENT_SETTINGS_ITEMS];
jsonDbItemInfoEntry s_jsonSharedSettingsTable[JSON_SHARED_SETTINGS_ITEMS];

namespace {

constexpr int kMasterSlot = jsonDeviceIdDownrigger1;
constexpr int kHeadUnitSlot = jsonDeviceIdControlHead;

bool valid_slot(int id) { return id >= 0 && id < jsonDeviceIdCount; }

// Only the address decides this. A deleted or forgotten device keeps its address, so its slot
// stays in use although its id no longer names a slot.
bool in_use(const jsonDeviceInfoEntry& e) { return !U_BLUETOOTH_JSON_bIsZeroAddress(&e.sDeviceInfo.bdAddress); }

// Clearing the whole buffer first and copying at most JSON_TEXT_BYTES - 1 characters guarantees a
// terminator: longer text is cut and a null source gives an empty text. The destination must
// really have JSON_TEXT_BYTES bytes, and must not be the source.
void copy_text(char* dst, const char* src) {
  std::memset(dst, 0, JSON_TEXT_BYTES);
  if (src != nullptr) std::strncpy(dst, src, JSON_TEXT_BYTES - 1);
}

void empty_slot(int slot) { s_jsonDeviceInfoTable[slot] = jsonDeviceInfoEntry{}; }

// The address and the notify mask are left alone. The slot therefore stays in use, and a
// subscriber whose bit is still set receives the entry with the deleted id, which is how it can
// learn of the removal. No bits are set here.
void mark_deleted(int slot) {
  jsonDeviceInfo& d = s_jsonDeviceInfoTable[slot].sDeviceInfo;
  d.bConnected = FALSE;
  d.eDeviceId = jsonDeviceIdDeleted;
  d.cName[0] = '\0';
  d.cSerial[0] = '\0';
  d.nVersion = 0;
}

// The first slot in use holding the address; -1 for none or no address.
int slot_of(const BD_ADDR_t* address) {
  if (U_BLUETOOTH_JSON_bIsZeroAddress(address)) return -1;
  for (int i = 0; i < jsonDeviceIdCount; ++i) {
    if (in_use(s_jsonDeviceInfoTable[i]) &&
        U_BLUETOOTH_JSON_bSameAddress(s_jsonDeviceInfoTable[i].sDeviceInfo.bdAddress, *address)) {
      return i;
    }
  }
  return -1;
}

// The device id the slot holding the address carries; -1 when none.
int device_id_of(const BD_ADDR_t* address) {
  const int slot = slot_of(address);
  return slot < 0 ? -1 : s_jsonDeviceInfoTable[slot].sDeviceInfo.eDeviceId;
}

// The slot holding the address gets an empty name and serial, the id -1 and
// not connected.
void forget_by_address(const BD_ADDR_t* address) {
  const int slot = slot_of(address);
  if (slot < 0) return;
  jsonDeviceInfo& d = s_jsonDeviceInfoTable[slot].sDeviceInfo;
  d.cName[0] = '\0';
  d.cSerial[0] = '\0';
  d.eDeviceId = jsonDeviceIdUnknown;
  d.bConnected = FALSE;
}

// The connected flag of the device at the address (no address: the head
// unit). A device in no slot, or in one whose id is no slot of the table
// (-1, or 86 for a deleted one), becomes the master in slot 1.
void set_connected(const BD_ADDR_t* address, BOOLEAN connected) {
  if (U_BLUETOOTH_JSON_bIsZeroAddress(address)) {
    s_jsonDeviceInfoTable[kHeadUnitSlot].sDeviceInfo.bConnected = connected;
    return;
  }
  // The id, not the slot where the address was found, serves as the index here. This relies on the
  // setters storing an entry under its own id.
  const int id = device_id_of(address);
  if (valid_slot(id)) {
    s_jsonDeviceInfoTable[id].sDeviceInfo.bConnected = connected;
    return;
  }
  // Slot 1 is wiped completely, so the name, serial, version and notify mask of its previous
  // holder do not pass to the new device.
  empty_slot(kMasterSlot);
  jsonDeviceInfo& d = s_jsonDeviceInfoTable[kMasterSlot].sDeviceInfo;
  d.bdAddress = *address;
  d.eDeviceId = jsonDeviceIdDownrigger1;
  d.bConnected = connected;
}

// Means "nothing to describe": zero address, empty texts and the downriggerAll id. It fills
// answers that have to be sent but have no device to report.
jsonDeviceInfo empty_description() {
  jsonDeviceInfo d{};
  d.eDeviceId = jsonDeviceIdDownriggerAll;
  return d;
}

// Used for responses and notifications alike; the caller passes the id of the command or
// subscription the message belongs to. No callback is attached.
S32 send_description(const BD_ADDR_t* dest, U32 id, jsonMsgType type, jsonResultCode result,
                     const jsonDeviceInfo& d, const char* caller) {
  jsonMessage* m = U_BLUETOOTH_JSON_pPopulateMessage(
      dest, id, type, jsonMethodNotifyDeviceInfo, result, jsonNoCallback(), nullptr,
      {{jsonParamMaskDeviceId, static_cast<S32>(d.eDeviceId)},
       {jsonParamMaskAddress, d.bdAddress},
       {jsonParamMaskName, d.cName},
       {jsonParamMaskSerial, d.cSerial},
       {jsonParamMaskVersion, d.nVersion},
       {jsonParamMaskConnected, static_cast<S32>(d.bConnected)}});
  return U_BLUETOOTH_JSON_nSendMessage(m, caller);
}

// A response of the command's id and method with result failure.
S32 answer_failure(jsonMessage* command, const char* caller, std::initializer_list<jsonParamValue> params) {
  // Without a command there is neither an address nor an id to answer to, so nothing is sent.
  if (command == nullptr) return -1;
  jsonMessage* m = U_BLUETOOTH_JSON_pPopulateMessage(&command->bdAddress, command->u32MsgId, jsonMsgResponse,
                                                     command->eMethod, jsonResultFailure, jsonNoCallback(), nullptr,
                                                     params);
  return U_BLUETOOTH_JSON_nSendMessage(m, caller);
}

// Starts from the empty union and sets the one member that fits methods answered by a plain
// result. Methods with another callback type fill their own member in their sender.
jsonCallbackUnion as_result(jsonResultCallback cb) {
  jsonCallbackUnion u = jsonNoCallback();
  u.pfResultCallback = cb;
  return u;
}

// Passes message id 0, unlike the answers in this file, which pass on the id of the command they
// belong to.
S32 send_command(const BD_ADDR_t* dest, jsonMethod method, jsonCallbackUnion cb, void* pParam,
                 std::initializer_list<jsonParamValue> params, const char* caller) {
  jsonMessage* m = U_BLUETOOTH_JSON_pPopulateMessage(dest, 0, jsonMsgCommand, method, jsonResultOk, cb, pParam, params);
  return U_BLUETOOTH_JSON_nSendMessage(m, caller);
}

// The mirror entry of an id in a row of entries; null when it is not there.
jsonDbItemInfoEntry* mirror(jsonDbItemInfoEntry* row, int count, FOURCHARID fcid) {
  for (int i = 0; i < count; ++i) {
    if (row[i].fcid == fcid) return &row[i];
  }
  return nullptr;
}

// Accepts the null that mirror returns for an id without an entry, so an item that is not mirrored
// is dropped quietly.
void store(jsonDbItemInfoEntry* entry, U32 value) {
  if (entry != nullptr && entry->u32Value != value) entry->u32Value = value;
}

// Fills a mirror table's ids from the valid-item table's group, in its order.
void fill_ids(jsonDbItemInfoEntry* row, int count, jsonDbItemGroup group) {
  int n = 0;
  for (const jsonValidDbItemEntry& v : s_jsonValidDbItemTable) {
    // Once the row is full, further items of the group are left out. With fewer items than
    // entries, the remaining entries keep what they held.
    if (v.eDbItemGroup != group || n >= count) continue;
    row[n].fcid = v.fcid;
    // Marks the entry as not received yet, so a reader can tell that from a real value.
    row[n].u32Value = JSON_NO_DB_VALUE;
    row[n].u32NotifyMask = 0;
    ++n;
  }
}

}  // namespace

// ---- Device table ----

S32 U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(jsonDeviceId eDeviceId, jsonDeviceInfo* pDeviceInfo) {
  // A deleted device still passes this test, since its slot keeps the address; the caller then
  // gets a description whose id is 86.
  if (!valid_slot(eDeviceId) || !in_use(s_jsonDeviceInfoTable[eDeviceId])) return -1;
  // A null destination is allowed and turns the call into a mere test for presence.
  if (pDeviceInfo != nullptr) *pDeviceInfo = s_jsonDeviceInfoTable[eDeviceId].sDeviceInfo;
  return 0;
}

// The address argument is ignored. The address to look for is read from pDeviceInfo itself, which
// is then overwritten with the description found; on failure it stays unchanged.
S32 U_BLUETOOTH_JSON_nGetDeviceInfoByAddress(const BD_ADDR_t*, jsonDeviceInfo* pDeviceInfo) {
  if (pDeviceInfo == nullptr) return -1;
  const int slot = slot_of(&pDeviceInfo->bdAddress);
  if (slot < 0) return -1;
  *pDeviceInfo = s_jsonDeviceInfoTable[slot].sDeviceInfo;
  return 0;
}

// Packs the slots in use without gaps, so a position in the array is not a device id. With slots 1
// and 4 in use, the entries land at 0 and 1 and the result is 2. Deleted devices are included.
S32 U_BLUETOOTH_JSON_nGetDeviceInfoArray(jsonDeviceInfoArray* pDeviceInfoArray) {
  if (pDeviceInfoArray == nullptr) return 0;
  *pDeviceInfoArray = jsonDeviceInfoArray{};
  for (const jsonDeviceInfoEntry& e : s_jsonDeviceInfoTable) {
    if (in_use(e)) pDeviceInfoArray->aDeviceInfo[pDeviceInfoArray->nSize++] = e.sDeviceInfo;
  }
  return pDeviceInfoArray->nSize;
}

// Drops addresses and notify masks too, so unlike a deletion this leaves nothing behind that could
// still be reported to a subscriber.
S32 U_BLUETOOTH_JSON_nClearDeviceInfo() {
  for (int i = 0; i < jsonDeviceIdCount; ++i) empty_slot(i);
  return 0;
}

// Covers slots 1 to 9 only; slot 0 and slots above 9 are not touched. Free slots are skipped, so
// they do not take on the deleted id.
S32 U_BLUETOOTH_JSON_nClearOtherDeviceInfo() {
  for (int i = 1; i <= 9; ++i) {
    if (in_use(s_jsonDeviceInfoTable[i])) mark_deleted(i);
  }
  return 0;
}

// Starts at 2 so that the master in slot 1 survives; otherwise it does the same as
// U_BLUETOOTH_JSON_nClearOtherDeviceInfo.
S32 U_BLUETOOTH_JSON_nDeleteOtherClientDeviceInfo() {
  for (int i = 2; i <= 9; ++i) {
    if (in_use(s_jsonDeviceInfoTable[i])) mark_deleted(i);
  }
  return 0;
}

// Deleting a free slot succeeds without any change; only an id outside the table gives -1.
S32 U_BLUETOOTH_JSON_nDeleteDeviceInfo(jsonDeviceId eDeviceId) {
  if (!valid_slot(eDeviceId)) return -1;
  if (in_use(s_jsonDeviceInfoTable[eDeviceId])) mark_deleted(eDeviceId);
  return 0;
}

S32 U_BLUETOOTH_JSON_nSetDeviceInfo(const BD_ADDR_t* pBdAddress, jsonDeviceId eDeviceId, const char* pcName,
                                    const char* pcSerial, S32 nVersion, BOOLEAN bConnected,
                                    jsonDeviceId eSrcDeviceId, jsonDeviceId eLocalDeviceId) {
  // The deleted id names no slot, so the device has to be found by its address. This counts as
  // success here, while U_BLUETOOTH_JSON_nSetNewDeviceInfo and U_BLUETOOTH_JSON_nUpdateDeviceId
  // return -1 for it.
  if (eDeviceId == jsonDeviceIdDeleted) {
    forget_by_address(pBdAddress);
    return 0;
  }
  if (!valid_slot(eDeviceId)) return -1;
  // Storing the zero address would make the slot look free and lose the description, so the
  // unknown address takes its place.
  const BD_ADDR_t address = U_BLUETOOTH_JSON_bIsZeroAddress(pBdAddress) ? s_bdUnknownAddress : *pBdAddress;
  // The device leaves the "downriggerAll" slot once it has its own id.
  if (eDeviceId != jsonDeviceIdDownriggerAll && in_use(s_jsonDeviceInfoTable[0]) &&
      U_BLUETOOTH_JSON_bSameAddress(s_jsonDeviceInfoTable[0].sDeviceInfo.bdAddress, address)) {
    empty_slot(0);
  }
  // The entry is overwritten field by field and not emptied first, which keeps its notify mask:
  // subscribers still waiting for this device now get the newer description.
  jsonDeviceInfoEntry& e = s_jsonDeviceInfoTable[eDeviceId];
  e.sDeviceInfo.bdAddress = address;
  e.sDeviceInfo.eDeviceId = eDeviceId;
  copy_text(e.sDeviceInfo.cName, pcName);
  copy_text(e.sDeviceInfo.cSerial, pcSerial);
  e.sDeviceInfo.nVersion = nVersion;
  e.sDeviceInfo.bConnected = bConnected != 0 ? TRUE : FALSE;
  // When the local device describes itself, its entry is marked for downrigger 1. The plain
  // assignment gives 1 << 1 = 2 and drops the bits of other subscribers. The master receives it
  // only if it has subscribed.
  if (eDeviceId == eLocalDeviceId && eSrcDeviceId == eLocalDeviceId) e.u32NotifyMask = 1u << jsonDeviceIdDownrigger1;
  return 0;
}

// Starts the slot afresh: name, serial, version, connected flag and notify mask of the previous
// holder are lost. With a null address the id is stored, but the slot still counts as free.
S32 U_BLUETOOTH_JSON_nSetNewDeviceInfo(const BD_ADDR_t* pBdAddress, jsonDeviceId eDeviceId) {
  if (eDeviceId == jsonDeviceIdDeleted) {
    forget_by_address(pBdAddress);
    return -1;
  }
  if (!valid_slot(eDeviceId)) return -1;
  empty_slot(eDeviceId);
  if (pBdAddress != nullptr) s_jsonDeviceInfoTable[eDeviceId].sDeviceInfo.bdAddress = *pBdAddress;
  s_jsonDeviceInfoTable[eDeviceId].sDeviceInfo.eDeviceId = eDeviceId;
  return 0;
}

// Moves a device to the slot of its new id. For a device found in slot 0 that gets id 3, the whole
// entry is copied to slot 3, slot 0 is emptied and the id in slot 3 becomes 3. Whatever slot 3
// held before is lost.
S32 U_BLUETOOTH_JSON_nUpdateDeviceId(const BD_ADDR_t* pBdAddress, jsonDeviceId eDeviceId) {
  if (eDeviceId == jsonDeviceIdDeleted) {
    forget_by_address(pBdAddress);
    return -1;
  }
  if (!valid_slot(eDeviceId)) return -1;
  if (U_BLUETOOTH_JSON_bIsZeroAddress(pBdAddress)) {
    // The zero address would leave the new slot free: nothing to move.
    log_me("U_BLUETOOTH_JSON_nUpdateDeviceId: no address for device id %d: refused", static_cast<int>(eDeviceId));
    return -1;
  }
  // The description comes from the slot where the address was found, never
  // from the slot its (possibly -1 or 86) id would name.
  const int from = slot_of(pBdAddress);
  // An address not in the table gets an empty entry, with no name or serial until a description
  // arrives.
  if (from < 0) {
    empty_slot(eDeviceId);
  } else if (from != eDeviceId) {
    // The notify mask travels with the entry, so pending notifications survive the move. The
    // source slot may only be emptied after the copy, and has to be, or the address would stand in
    // two slots.
    s_jsonDeviceInfoTable[eDeviceId] = s_jsonDeviceInfoTable[from];
    empty_slot(from);
  }
  s_jsonDeviceInfoTable[eDeviceId].sDeviceInfo.bdAddress = *pBdAddress;
  // The copied entry still carries its old id. If the device was already in the right slot, this
  // line also gives a deleted or forgotten entry a usable id again.
  s_jsonDeviceInfoTable[eDeviceId].sDeviceInfo.eDeviceId = eDeviceId;
  return 0;
}

void U_BLUETOOTH_JSON_vConnect(const BD_ADDR_t* pBdAddress) { set_connected(pBdAddress, TRUE); }

void U_BLUETOOTH_JSON_vDisconnect(const BD_ADDR_t* pBdAddress) {
  // Without an address nothing is removed: the zero address would select
  // every peer's subscriptions and commands.
  if (!U_BLUETOOTH_JSON_bIsZeroAddress(pBdAddress)) {
    // Must come before set_connected, which can put an unknown device into slot 1. The removal
    // would then find id 1 and clear the bits belonging to downrigger 1.
    U_BLUETOOTH_JSON_nRemoveNotificationEntry(pBdAddress, jsonMethodUnknown, 0);
    U_BLUETOOTH_JSON_nRemoveMessageCallback(pBdAddress, 0, jsonMethodUnknown);
  }
  set_connected(pBdAddress, FALSE);
}

// ---- Subscriptions ----

S32 U_BLUETOOTH_JSON_nRemoveNotificationEntry(const BD_ADDR_t* pBdAddress, jsonMethod eMethod, U32) {
  const bool any_address = U_BLUETOOTH_JSON_bIsZeroAddress(pBdAddress);
  S32 freed = 0;
  for (jsonNotificationEntry& n : s_jsonNotificationTable) {
    if (U_BLUETOOTH_JSON_bIsZeroAddress(&n.bdAddress)) continue;
    if (!any_address && !U_BLUETOOTH_JSON_bSameAddress(n.bdAddress, *pBdAddress)) continue;
    if (eMethod != jsonMethodUnknown && n.eMethod != eMethod) continue;
    if (n.eMethod == jsonMethodNotifyDeviceInfo) {
      // Only ids of the table have a bit; -1 and 86 have none.
      const int id = device_id_of(&n.bdAddress);
      if (valid_slot(id)) {
        // Withdraws what this subscriber was still waiting for. For id 3 the bit is 8, and it is
        // cleared in each slot in use while the other bits stay. Leftover bits would be delivered
        // if the same id subscribed again.
        for (jsonDeviceInfoEntry& e : s_jsonDeviceInfoTable) {
          if (in_use(e)) e.u32NotifyMask &= ~(1u << id);
        }
      }
    }
    // Resetting the entry also clears its address, so the subscriber's id has to be looked up
    // before this point.
    n = jsonNotificationEntry{};
    ++freed;
  }
  return freed;
}

// Sends at most one description per call, that of the lowest slot with the receiver's bit set. A
// response goes out even when nothing is pending, with an empty description; a notification is
// then left out and 0 returned.
S32 U_BLUETOOTH_JSON_nSendDeviceInfoResponseOrNotification(const BD_ADDR_t* pBdDestAddress, U32 u32MsgId,
                                                           BOOLEAN bNotification) {
  U32 bit = 0;
  if (U_BLUETOOTH_JSON_bIsZeroAddress(pBdDestAddress)) {
    bit = 1u << kHeadUnitSlot;
  } else {
    const int id = device_id_of(pBdDestAddress);
    // Limited to 31 because the mask has 32 bits and a larger shift would be undefined. For other
    // ids the bit stays 0 and the search is skipped.
    if (id >= 0 && id <= 31) bit = 1u << id;
  }
  jsonDeviceInfo description = empty_description();
  bool found = false;
  if (bit != 0) {
    for (jsonDeviceInfoEntry& e : s_jsonDeviceInfoTable) {
      if (in_use(e) && (e.u32NotifyMask & bit) != 0) {
        // Clears only this receiver's bit. A mask of 10 stands for ids 1 and 3; after sending to
        // id 1 it is 8, so id 3 still gets its copy. The bit goes before the send and is not
        // restored if the send fails.
        e.u32NotifyMask &= ~bit;
        description = e.sDeviceInfo;
        found = true;
        break;
      }
    }
  }
  if (!found && bNotification) return 0;
  return send_description(pBdDestAddress, u32MsgId, bNotification ? jsonMsgNotify : jsonMsgResponse, jsonResultOk,
                          description, "U_BLUETOOTH_JSON_nSendDeviceInfoResponseOrNotification");
}

// Each call passes on at most one description per subscription, so it has to be called repeatedly:
// a subscriber waiting for three devices needs three calls.
void U_BLUETOOTH_JSON_vSendPendingDeviceInfo() {
  for (int i = 0; i < JSON_NOTIFICATION_ENTRIES; ++i) {
    // Works on a copy, so the address and message id stay the same for the whole send. The id is
    // that of the command that subscribed, and the notifications carry it.
    const jsonNotificationEntry n = s_jsonNotificationTable[i];
    if (U_BLUETOOTH_JSON_bIsZeroAddress(&n.bdAddress) || n.eMethod != jsonMethodNotifyDeviceInfo) continue;
    if (U_BLUETOOTH_JSON_nSendDeviceInfoResponseOrNotification(&n.bdAddress, n.u32MsgId, TRUE) != 0) {
      log_me("Device info notification error.");
    }
  }
}

// ---- Handlers ----

S32 U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoCommand(jsonMessage* pMessage) {
  if (pMessage == nullptr) return -1;
  static const char kName[] = "U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoCommand";
  const BD_ADDR_t src = pMessage->bdAddress;
  const bool no_source = U_BLUETOOTH_JSON_bIsZeroAddress(&src);
  if (pMessage->sParams.bEnable) {
    jsonNotificationEntry* slot = nullptr;
    if (!no_source) {
      // Takes the first free entry without looking for an earlier subscription. A device that
      // enables twice holds two entries, and one disable frees both.
      for (jsonNotificationEntry& n : s_jsonNotificationTable) {
        if (U_BLUETOOTH_JSON_bIsZeroAddress(&n.bdAddress)) {
          slot = &n;
          break;
        }
      }
    }
    if (slot == nullptr) {
      // A full table, or a source without an address, which no slot can hold.
      return send_description(&src, pMessage->u32MsgId, jsonMsgResponse, jsonResultFailure, empty_description(),
                              kName);
    }
    slot->bdAddress = src;
    slot->u32MsgId = pMessage->u32MsgId;
    slot->eMethod = pMessage->eMethod;
    const int id = device_id_of(&src);
    // A subscriber without a usable id has no bit. It keeps its subscription, but the response is
    // empty.
    if (valid_slot(id)) {
      for (jsonDeviceInfoEntry& e : s_jsonDeviceInfoTable) {
        // The subscriber is not told about itself. The bit is added with |= so that other
        // subscribers waiting for the same device are not forgotten.
        if (in_use(e) && !U_BLUETOOTH_JSON_bSameAddress(e.sDeviceInfo.bdAddress, src)) e.u32NotifyMask |= 1u << id;
      }
    }
    return U_BLUETOOTH_JSON_nSendDeviceInfoResponseOrNotification(&src, pMessage->u32MsgId, FALSE);
  }
  // The removal would take a zero address as "every subscriber", so it is not called for a source
  // without one. Disabling when no subscription exists is answered with failure.
  const S32 removed =
      no_source ? 0 : U_BLUETOOTH_JSON_nRemoveNotificationEntry(&src, jsonMethodNotifyDeviceInfo, pMessage->u32MsgId);
  return send_description(&src, pMessage->u32MsgId, jsonMsgResponse, removed > 0 ? jsonResultOk : jsonResultFailure,
                          empty_description(), kName);
}

// The failure answer still carries an item array, with a single entry of value 0. The local array
// stays alive until the message has been built and handed to the sender.
S32 U_BLUETOOTH_JSON_nHandleNotifyDbItemsCommand(jsonMessage* pMessage) {
  jsonDbItemArray none{};
  none.nSize = 1;
  none.aDbItems[0] = {jsonDeviceIdDownriggerAll, FOURCC("SNUL"), 0};
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleNotifyDbItemsCommand", {{jsonParamMaskDbItemArray, &none}});
}

// This handler and the ones after it, up to the identify command, carry nothing out: they answer
// the command with failure, or return -1 for a null message.
S32 U_BLUETOOTH_JSON_nHandleSetDbItemCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleSetDbItemCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleSetWaterZeroCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleSetWaterZeroCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleAutoUpCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleAutoUpCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleManualUpCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleManualUpCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleManualDownCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleManualDownCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleCycleModeCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleCycleModeCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleBottomTrackingCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleBottomTrackingCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandlePowerOffCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandlePowerOffCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleRestoreDefaultsCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleRestoreDefaultsCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleSoftwareUpdateCommand(jsonMessage* pMessage) {
  // Adds a byte count of 0 to the refusal, the same parameter that
  // U_BLUETOOTH_JSON_nSoftwareUpdateProgress reports.
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleSoftwareUpdateCommand", {{jsonParamMaskNumBytes, 0}});
}
S32 U_BLUETOOTH_JSON_nHandleForgetPairingCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleForgetPairingCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleGoToDepthPresetCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleGoToDepthPresetCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleInlineTestModeCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleInlineTestModeCommand", {});
}
S32 U_BLUETOOTH_JSON_nHandleIdentifyDownriggerCommand(jsonMessage* pMessage) {
  return answer_failure(pMessage, "U_BLUETOOTH_JSON_nHandleIdentifyDownriggerCommand", {});
}

// Converts the 64-bit challenge with the key number from the message and sends the result back
// with the same version. If the conversion fails, the answer is a failure with data 0 and the
// device table stays as it was.
S32 U_BLUETOOTH_JSON_nHandleAuthChallengeCommand(jsonMessage* pMessage) {
  if (pMessage == nullptr) return -1;
  static const char kName[] = "U_BLUETOOTH_JSON_nHandleAuthChallengeCommand";
  const U64 challenge = pMessage->sParams.u64AuthData;
  U64* plain = U_AUTHENTICATION_ullConvertToPlaintext(pMessage->sParams.nAuthKey, 1, &challenge);
  if (plain == nullptr) {
    // A key number outside the key table: no answer can be worked out.
    jsonMessage* m = U_BLUETOOTH_JSON_pPopulateMessage(
        &pMessage->bdAddress, pMessage->u32MsgId, jsonMsgResponse, jsonMethodAuthChallenge, jsonResultFailure,
        jsonNoCallback(), nullptr,
        {{jsonParamMaskVersion, pMessage->sParams.nVersion}, {jsonParamMaskAuthData, U64{0}}});
    return U_BLUETOOTH_JSON_nSendMessage(m, kName);
  }
  // The conversion returns a heap block that belongs to this function, so the value is copied out
  // before the block is freed.
  const U64 answer = plain[0];
  H_MEMORY_vFree(plain);
  // A challenger that already has a usable id keeps its slot and description. One without an
  // address is answered but not entered in the table.
  if (!valid_slot(device_id_of(&pMessage->bdAddress)) && !U_BLUETOOTH_JSON_bIsZeroAddress(&pMessage->bdAddress)) {
    // The device that challenges the head unit is the master.
    empty_slot(kMasterSlot);
    s_jsonDeviceInfoTable[kMasterSlot].sDeviceInfo.bdAddress = pMessage->bdAddress;
    s_jsonDeviceInfoTable[kMasterSlot].sDeviceInfo.eDeviceId = jsonDeviceIdDownrigger1;
  }
  jsonMessage* m = U_BLUETOOTH_JSON_pPopulateMessage(
      &pMessage->bdAddress, pMessage->u32MsgId, jsonMsgResponse, jsonMethodAuthChallenge, jsonResultOk,
      jsonNoCallback(), nullptr, {{jsonParamMaskVersion, pMessage->sParams.nVersion}, {jsonParamMaskAuthData, answer}});
  return U_BLUETOOTH_JSON_nSendMessage(m, kName);
}

namespace {

// Shared by the response and the notification. An answer that matches no known command is dropped
// before it can change the table or reach a callback.
S32 handle_device_info_answer(jsonMessage* pMessage, const char* name, int line) {
  if (pMessage == nullptr) return 0;
  if (U_BLUETOOTH_JSON_nMatchResponse(pMessage, name, line) < 0) return 0;
  // Taken before the table is changed, since storing the description can empty slot 0 or overwrite
  // the sender's entry. It is -1 for a sender that is not in the table.
  const jsonDeviceId s = static_cast<jsonDeviceId>(device_id_of(&pMessage->bdAddress));
  const jsonParams& p = pMessage->sParams;
  if (p.eDeviceId == jsonDeviceIdControlHead) {
    const jsonDeviceInfo& head = s_jsonDeviceInfoTable[kHeadUnitSlot].sDeviceInfo;
    // A description of the head unit is accepted only while its slot holds the unknown address and
    // the message brings a real one. After that the condition fails, so the network cannot
    // overwrite the head unit's own entry.
    if (in_use(s_jsonDeviceInfoTable[kHeadUnitSlot]) && U_BLUETOOTH_JSON_bSameAddress(head.bdAddress, s_bdUnknownAddress) &&
        !U_BLUETOOTH_JSON_bSameAddress(p.bdAddress, s_bdUnknownAddress)) {
      // The head unit learns its own address from the network.
      U_BLUETOOTH_JSON_nSetDeviceInfo(&p.bdAddress, head.eDeviceId, p.cName, p.cSerial, p.nVersion, p.bConnected, s,
                                      jsonDeviceIdControlHead);
    }
  } else {
    // Other ids go straight to the table. A description with the deleted id, 86, makes
    // U_BLUETOOTH_JSON_nSetDeviceInfo forget the device at that address.
    U_BLUETOOTH_JSON_nSetDeviceInfo(&p.bdAddress, p.eDeviceId, p.cName, p.cSerial, p.nVersion, p.bConnected, s,
                                    jsonDeviceIdControlHead);
  }
  // Runs last, so the callback already finds the new description in the table.
  T_BLUETOOTH_JSON_nExecuteCallback(pMessage);
  return 0;
}

S32 handle_db_items_answer(jsonMessage* pMessage, const char* name, int line) {
  if (pMessage == nullptr) return 0;
  if (U_BLUETOOTH_JSON_nMatchResponse(pMessage, name, line) < 0) return 0;
  const jsonDbItemArray& a = pMessage->sParams.sDbItemArray;
  // The count comes from the message, so it is also limited to the array's size. The values are
  // stored before the callback runs.
  for (int i = 0; i < a.nSize && i < JSON_DB_ITEMS; ++i) U_BLUETOOTH_JSON_vUpdateDatabaseItemEx(&pMessage->bdAddress, &a.aDbItems[i]);
  T_BLUETOOTH_JSON_nExecuteCallback(pMessage);
  return 0;
}

}  // namespace

// The four wrappers from here on differ only in the handler name and line they pass to
// U_BLUETOOTH_JSON_nMatchResponse.
S32 U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoResponse(jsonMessage* pMessage) {
  return handle_device_info_answer(pMessage, "U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoResponse", __LINE__);
}
S32 U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoNotify(jsonMessage* pMessage) {
  return handle_device_info_answer(pMessage, "U_BLUETOOTH_JSON_nHandleNotifyDeviceInfoNotify", __LINE__);
}
S32 U_BLUETOOTH_JSON_nHandleNotifyDbItemsResponse(jsonMessage* pMessage) {
  return handle_db_items_answer(pMessage, "U_BLUETOOTH_JSON_nHandleNotifyDbItemsResponse", __LINE__);
}
S32 U_BLUETOOTH_JSON_nHandleNotifyDbItemsNotify(jsonMessage* pMessage) {
  return handle_db_items_answer(pMessage, "U_BLUETOOTH_JSON_nHandleNotifyDbItemsNotify", __LINE__);
}

// ---- Mirrors ----

void U_BLUETOOTH_JSON_vUpdateDatabaseItemEx(const BD_ADDR_t* pBdSrcAddress, const jsonDbItem* pDbItem) {
  if (pDbItem == nullptr) return;
  // The item's group decides which mirror it goes to and which checks apply; an id missing from
  // the valid-item table has no group and is ignored.
  const jsonDbItemGroup group = U_BLUETOOTH_JSON_eDbItemGroup(pDbItem->fcid);
  if (group == jsonDbItemGroupUnknown) return;
  // No source address means the head unit itself. A sender not in the table gives -1, which fails
  // the status checks below but does not stop settings.
  const int source = U_BLUETOOTH_JSON_bIsZeroAddress(pBdSrcAddress) ? static_cast<int>(jsonDeviceIdControlHead)
                                                                    : device_id_of(pBdSrcAddress);
  const int device = pDbItem->eDeviceId;
  // Guards the row index device - 1 used below, so that ids such as 0 or that of the head unit
  // cannot reach outside the client tables.
  const bool client = device >= jsonDeviceIdDownrigger1 && device <= jsonDeviceIdDownrigger4;
  switch (group) {
    case jsonDbItemGroupMasterStatus:
      // Status is believed only from the master; the device id in the item plays no part for this
      // group.
      if (source == jsonDeviceIdDownrigger1) {
        store(mirror(s_jsonMasterStatusTable, JSON_MASTER_STATUS_ITEMS, pDbItem->fcid), pDbItem->u32Value);
      }
      break;
    case jsonDbItemGroupClientStatus:
      // The master also reports for the clients, so the item's own device id picks the row: an
      // item for downrigger 2 goes to row 1.
      if (source == jsonDeviceIdDownrigger1 && client) {
        store(mirror(s_jsonClientStatusTable[device - 1], JSON_CLIENT_STATUS_ITEMS, pDbItem->fcid), pDbItem->u32Value);
      }
      break;
    case jsonDbItemGroupMasterSettings:
      // Settings may come from any source, the head unit included; only the device the item
      // belongs to is checked.
      if (device == jsonDeviceIdDownrigger1) {
        store(mirror(s_jsonMasterSettingsTable, JSON_MASTER_SETTINGS_ITEMS, pDbItem->fcid), pDbItem->u32Value);
      }
      break;
    case jsonDbItemGroupClientSettings:
      if (client) {
        store(mirror(s_jsonClientSettingsTable[device - 1], JSON_CLIENT_SETTINGS_ITEMS, pDbItem->fcid),
              pDbItem->u32Value);
      }
      break;
    case jsonDbItemGroupSharedSettings:
      // Shared settings belong to no single device, so neither the source nor the device id is
      // checked.
      store(mirror(s_jsonSharedSettingsTable, JSON_SHARED_SETTINGS_ITEMS, pDbItem->fcid), pDbItem->u32Value);
      break;
    default: break;
  }
}

// Returns devices, subscriptions and mirrors to their starting state without sending anything.
// Because it also runs during static initialisation, s_jsonValidDbItemTable must hold its rows by
// then; otherwise the mirrors get no ids and updates find no entry.
void U_BLUETOOTH_JSON_vResetDevices() {
  U_BLUETOOTH_JSON_nClearDeviceInfo();
  // The entries can be cleared directly, without U_BLUETOOTH_JSON_nRemoveNotificationEntry,
  // because the notify masks went with the device slots.
  for (jsonNotificationEntry& n : s_jsonNotificationTable) n = jsonNotificationEntry{};
  fill_ids(s_jsonMasterStatusTable, JSON_MASTER_STATUS_ITEMS, jsonDbItemGroupMasterStatus);
  for (auto& row : s_jsonClientStatusTable) fill_ids(row, JSON_CLIENT_STATUS_ITEMS, jsonDbItemGroupClientStatus);
  fill_ids(s_jsonMasterSettingsTable, JSON_MASTER_SETTINGS_ITEMS, jsonDbItemGroupMasterSettings);
  for (auto& row : s_jsonClientSettingsTable) fill_ids(row, JSON_CLIENT_SETTINGS_ITEMS, jsonDbItemGroupClientSettings);
  fill_ids(s_jsonSharedSettingsTable, JSON_SHARED_SETTINGS_ITEMS, jsonDbItemGroupSharedSettings);
}

// ---- Senders ----

S32 U_BLUETOOTH_JSON_nNotifyDeviceInfoCommand(const BD_ADDR_t* pBdDestAddress, BOOLEAN bEnable,
                                              jsonDeviceInfoCallback pfCallback, void* pParam) {
  jsonCallbackUnion cb = jsonNoCallback();
  // The answer to this method is a description, so the callback goes into the device info member
  // of the union, not the result member that as_result sets.
  cb.pfDeviceInfoCallback = pfCallback;
  return send_command(pBdDestAddress, jsonMethodNotifyDeviceInfo, cb, pParam,
                      {{jsonParamMaskEnable, static_cast<S32>(bEnable)}}, "U_BLUETOOTH_JSON_nNotifyDeviceInfoCommand");
}

S32 U_BLUETOOTH_JSON_nNotifyDbItemsCommand(const BD_ADDR_t* pBdDestAddress, BOOLEAN bEnable,
                                           jsonDbItemArrayCallback pfCallback, void* pParam) {
  jsonCallbackUnion cb = jsonNoCallback();
  // The subscription is answered with an array of items, which needs its own callback type.
  cb.pfDbItemArrayCallback = pfCallback;
  return send_command(pBdDestAddress, jsonMethodNotifyDbItems, cb, pParam,
                      {{jsonParamMaskEnable, static_cast<S32>(bEnable)}}, "U_BLUETOOTH_JSON_nNotifyDbItemsCommand");
}

// Only sends the request. The local mirror is not changed here; it follows when the new value
// comes back through U_BLUETOOTH_JSON_vUpdateDatabaseItemEx.
S32 U_BLUETOOTH_JSON_nSetDbItemCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId, FOURCHARID fcid,
                                       U32 u32Value, jsonResultCallback pfCallback, void* pParam) {
  return send_command(pBdDestAddress, jsonMethodSetDbItem, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)},
                       {jsonParamMaskFcid, fcid},
                       {jsonParamMaskValue, u32Value}},
                      "U_BLUETOOTH_JSON_nSetDbItemCommand");
}

S32 U_BLUETOOTH_JSON_nSetWaterZeroCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                          jsonResultCallback pfCallback, void* pParam) {
  return send_command(pBdDestAddress, jsonMethodSetWaterZero, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)}}, "U_BLUETOOTH_JSON_nSetWaterZeroCommand");
}

S32 U_BLUETOOTH_JSON_nAutoUpCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                    jsonResultCallback pfCallback, void* pParam) {
  return send_command(pBdDestAddress, jsonMethodAutoUp, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)}}, "U_BLUETOOTH_JSON_nAutoUpCommand");
}

// The press state travels as the enable parameter, so pressing and releasing the button are two
// separate commands. U_BLUETOOTH_JSON_nManualDownCommand works the same way.
S32 U_BLUETOOTH_JSON_nManualUpCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId, BOOLEAN bPress,
                                      jsonResultCallback pfCallback, void* pParam) {
  return send_command(pBdDestAddress, jsonMethodManualUp, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)}, {jsonParamMaskEnable, static_cast<S32>(bPress)}},
                      "U_BLUETOOTH_JSON_nManualUpCommand");
}

S32 U_BLUETOOTH_JSON_nManualDownCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId, BOOLEAN bPress,
                                        jsonResultCallback pfCallback, void* pParam) {
  return send_command(pBdDestAddress, jsonMethodManualDown, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)}, {jsonParamMaskEnable, static_cast<S32>(bPress)}},
                      "U_BLUETOOTH_JSON_nManualDownCommand");
}

S32 U_BLUETOOTH_JSON_nCycleModeCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId, BOOLEAN bEnable,
                                       jsonResultCallback pfCallback, void* pParam) {
  return send_command(pBdDestAddress, jsonMethodCycleMode, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)}, {jsonParamMaskEnable, static_cast<S32>(bEnable)}},
                      "U_BLUETOOTH_JSON_nCycleModeCommand");
}

S32 U_BLUETOOTH_JSON_nBottomTrackingCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                            BOOLEAN bEnable, jsonResultCallback pfCallback, void* pParam) {
  return send_command(pBdDestAddress, jsonMethodBottomTracking, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)}, {jsonParamMaskEnable, static_cast<S32>(bEnable)}},
                      "U_BLUETOOTH_JSON_nBottomTrackingCommand");
}

S32 U_BLUETOOTH_JSON_nPowerOffCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                      jsonResultCallback pfCallback, void* pParam) {
  return send_command(pBdDestAddress, jsonMethodPowerOff, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)}}, "U_BLUETOOTH_JSON_nPowerOffCommand");
}

S32 U_BLUETOOTH_JSON_nRestoreDefaultsCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                             jsonResultCallback pfCallback, void* pParam) {
  return send_command(pBdDestAddress, jsonMethodRestoreDefaults, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)}},
                      "U_BLUETOOTH_JSON_nRestoreDefaultsCommand");
}

// Carries no device id, only the version and the size in bytes; the receiver is chosen by the
// destination address alone.
S32 U_BLUETOOTH_JSON_nSoftwareUpdateCommand(const BD_ADDR_t* pBdDestAddress, S32 nVersion, S32 nNumBytes,
                                            jsonSoftwareUpdateCallback pfCallback, void* pParam) {
  jsonCallbackUnion cb = jsonNoCallback();
  cb.pfSoftwareUpdateCallback = pfCallback;
  return send_command(pBdDestAddress, jsonMethodSoftwareUpdate, cb, pParam,
                      {{jsonParamMaskVersion, nVersion}, {jsonParamMaskNumBytes, nNumBytes}},
                      "U_BLUETOOTH_JSON_nSoftwareUpdateCommand");
}

S32 U_BLUETOOTH_JSON_nForgetPairingCommand(const BD_ADDR_t* pBdDestAddress, const BD_ADDR_t* pBdAddressToForget,
                                           jsonResultCallback pfCallback, void* pParam) {
  // A null address to forget is sent as the zero address, so the parameter is present in the
  // message either way.
  const BD_ADDR_t forget = pBdAddressToForget != nullptr ? *pBdAddressToForget : BD_ADDR_t{};
  return send_command(pBdDestAddress, jsonMethodForgetPairing, as_result(pfCallback), pParam,
                      {{jsonParamMaskAddress, forget}}, "U_BLUETOOTH_JSON_nForgetPairingCommand");
}

S32 U_BLUETOOTH_JSON_nGoToDepthPresetCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                             jsonDepthPreset eDepthPreset, jsonResultCallback pfCallback,
                                             void* pParam) {
  return send_command(pBdDestAddress, jsonMethodGoToDepthPreset, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)},
                       {jsonParamMaskDepthPreset, static_cast<S32>(eDepthPreset)}},
                      "U_BLUETOOTH_JSON_nGoToDepthPresetCommand");
}

S32 U_BLUETOOTH_JSON_nInlineTestModeCommand(const BD_ADDR_t* pBdDestAddress, jsonResultCallback pfCallback,
                                            void* pParam) {
  return send_command(pBdDestAddress, jsonMethodInlineTestMode, as_result(pfCallback), pParam, {},
                      "U_BLUETOOTH_JSON_nInlineTestModeCommand");
}

S32 U_BLUETOOTH_JSON_nIdentifyDownriggerCommand(const BD_ADDR_t* pBdDestAddress, jsonDeviceId eDeviceId,
                                                jsonResultCallback pfCallback, void* pParam) {
  return send_command(pBdDestAddress, jsonMethodIdentifyDownrigger, as_result(pfCallback), pParam,
                      {{jsonParamMaskDeviceId, static_cast<S32>(eDeviceId)}},
                      "U_BLUETOOTH_JSON_nIdentifyDownriggerCommand");
}

// Unlike the senders above, this is a response: the caller must pass the id of the software update
// command it reports on, together with the result and byte count. No callback is attached.
S32 U_BLUETOOTH_JSON_nSoftwareUpdateProgress(const BD_ADDR_t* pBdAddress, U32 u32MsgId, jsonResultCode eResult,
                                             S32 nNumBytes) {
  jsonMessage* m = U_BLUETOOTH_JSON_pPopulateMessage(pBdAddress, u32MsgId, jsonMsgResponse, jsonMethodSoftwareUpdate,
                                                     eResult, jsonNoCallback(), nullptr,
                                                     {{jsonParamMaskNumBytes, nNumBytes}});
  return U_BLUETOOTH_JSON_nSendMessage(m, "U_BLUETOOTH_JSON_nSoftwareUpdateProgress");
}

namespace {

// The mirror tables carry their ids and "no value yet" from the start.
[[maybe_unused]] const bool s_bMirrorsReady = (U_BLUETOOTH_JSON_vResetDevices(), true);

}  // namespace

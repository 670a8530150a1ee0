// The downrigger control profile's database map: the network's items and
// the head unit's own items, both directions, the downrigger labels and the
// relaying of items by the owner's network.
#include <atomic>
#include <cstring>

#include "accessory/u_zenlith_control_profile.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"

namespace {

// The lookups below answer this id when there is no such item, and a row that carried it as its
// network id would not be relayed or sent.
constexpr FOURCHARID kNull = FOURCC("SNUL");

// One id in all four columns lets a column taken from any device 1 to 4 reach the same item, while
// a search by head unit id stops at column 0.
#define ONE(id) {FOURCC(id), FOURCC(id), FOURCC(id), FOURCC(id)}
#define FOUR(a, b, c, d) {FOURCC(a), FOURCC(b), FOURCC(c), FOURCC(d)}

}  // namespace

// The type column decides nearly everything below: how many columns count, which device is
// addressed and whether an item may be sent towards the downriggers. Searches stop at the first
// match, so each network id and each head unit id must stay in a single row.
const ZenlithDatabaseItemMap s_ZenlithDatabaseItemMap[ZENLITH_MAP_ROWS] = {
    {FOURCC("IDEP"), ONE("ODEP"), ZenlithDbTypeMasterStatus, D_DEPTH},
    {FOURCC("RFH1"), ONE("OFPD"), ZenlithDbTypeMasterStatus, D_DEPTH},
    {FOURCC("RFH2"), ONE("OFPT"), ZenlithDbTypeMasterStatus, D_TEMPERATURE},
    {FOURCC("RFH3"), ONE("OFPS"), ZenlithDbTypeMasterStatus, D_SPEED},
    {FOURCC("RFH4"), ONE("OFST"), ZenlithDbTypeMasterStatus, D_TEMPERATURE},
    {FOURCC("RFH5"), ONE("OFSS"), ZenlithDbTypeMasterStatus, D_SPEED},
    {FOURCC("STXS"), ONE("OTXS"), ZenlithDbTypeMasterStatus, D_UNKNOWN},
    {FOURCC("SFBT"), ONE("OFBT"), ZenlithDbTypeMasterStatus, D_UNKNOWN},
    {FOURCC("RDLC"), FOUR("OLC1", "OLC2", "OLC3", "OLC4"), ZenlithDbTypeClientStatus, D_DEPTH},
    {FOURCC("RDRM"), FOUR("ORM1", "ORM2", "ORM3", "ORM4"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("IVLT"), FOUR("OVL1", "OVL2", "OVL3", "OVL4"), ZenlithDbTypeClientStatus, D_VOLTAGE},
    {FOURCC("IBAT"), FOUR("OBA1", "OBA2", "OBA3", "OBA4"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("IACL"), FOUR("OAL1", "OAL2", "OAL3", "OAL4"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("IADC"), FOUR("OAC1", "OAC2", "OAC3", "OAC4"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("IADM"), FOUR("OAM1", "OAM2", "OAM3", "OAM4"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("IADP"), FOUR("OAP1", "OAP2", "OAP3", "OAP4"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("IALV"), FOUR("OAV1", "OAV2", "OAV3", "OAV4"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("IASR"), FOUR("OAS1", "OAS2", "OAS3", "OAS4"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("SD1I"), FOUR("OPI1", "OPI2", "OPI3", "OPI4"), ZenlithDbTypeClientSetting, D_VOLTAGE},
    {FOURCC("SD1U"), FOUR("OUS1", "OUS2", "OUS3", "OUS4"), ZenlithDbTypeClientSetting, D_UNKNOWN},
    {FOURCC("SD1F"), FOUR("ODS1", "ODS2", "ODS3", "ODS4"), ZenlithDbTypeClientSetting, D_UNKNOWN},
    {FOURCC("SD1R"), FOUR("OLR1", "OLR2", "OLR3", "OLR4"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SD1C"), FOUR("OCT1", "OCT2", "OCT3", "OCT4"), ZenlithDbTypeClientSetting, D_UNKNOWN},
    {FOURCC("SD1P"), FOUR("OPT1", "OPT2", "OPT3", "OPT4"), ZenlithDbTypeClientSetting, D_UNKNOWN},
    {FOURCC("SD10"), FOUR("ODR1", "ODR2", "ODR3", "ODR4"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SD11"), FOUR("OP11", "OP12", "OP13", "OP14"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SD12"), FOUR("OP21", "OP22", "OP23", "OP24"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SD13"), FOUR("OP31", "OP32", "OP33", "OP34"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SD14"), FOUR("OP41", "OP42", "OP43", "OP44"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SD15"), FOUR("OP51", "OP52", "OP53", "OP54"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SDCD"), FOUR("OCD1", "OCD2", "OCD3", "OCD4"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SDCT"), FOUR("OCP1", "OCP2", "OCP3", "OCP4"), ZenlithDbTypeClientSetting, D_UNKNOWN},
    {FOURCC("SDCR"), FOUR("OCR1", "OCR2", "OCR3", "OCR4"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SDCU"), FOUR("OCU1", "OCU2", "OCU3", "OCU4"), ZenlithDbTypeClientSetting, D_UNKNOWN},
    {FOURCC("SDCF"), FOUR("OCS1", "OCS2", "OCS3", "OCS4"), ZenlithDbTypeClientSetting, D_UNKNOWN},
    {FOURCC("SDTD"), FOUR("OBO1", "OBO2", "OBO3", "OBO4"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SDTS"), FOUR("OBS1", "OBS2", "OBS3", "OBS4"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("RDTD"), FOUR("OTD1", "OTD2", "OTD3", "OTD4"), ZenlithDbTypeClientSetting, D_DEPTH},
    {FOURCC("SUTE"), ONE("OUTE"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("SUDP"), ONE("OUDP"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("SUSP"), ONE("OUSP"), ZenlithDbTypeClientStatus, D_UNKNOWN},
    {FOURCC("SBL1"), ONE("OBL1"), ZenlithDbTypeGlobalSetting, D_UNKNOWN},
    {FOURCC("SBL2"), ONE("OBL2"), ZenlithDbTypeGlobalSetting, D_UNKNOWN},
    {FOURCC("SBL3"), ONE("OBL3"), ZenlithDbTypeGlobalSetting, D_UNKNOWN},
    {FOURCC("SBL4"), ONE("OBL4"), ZenlithDbTypeGlobalSetting, D_UNKNOWN},
};

#undef ONE
#undef FOUR

namespace {

// The number is written out here, so adding or removing a row means changing ZENLITH_MAP_ROWS and
// this line together.
static_assert(sizeof(s_ZenlithDatabaseItemMap) / sizeof(s_ZenlithDatabaseItemMap[0]) == 45);

// Read by the sonar view's thread: single atomic words.
std::atomic<S32> s_eZenlithLabelLookup[ZENLITH_DEVICES];
// Set by a received 'STXS' and tested in vHandleUpdateDbItem. It can be a plain word because the
// sonar view's queries do not read it.
BOOLEAN s_bZenlithUseDromelTransducer = FALSE;

// 'SUTE', 'SUDP' and 'SUSP' count as per-downrigger too, although their four columns hold one id,
// so loops over the columns meet that id four times.
bool per_downrigger(const ZenlithDatabaseItemMap& r) {
  return r.eZenlithDbType == ZenlithDbTypeClientStatus || r.eZenlithDbType == ZenlithDbTypeClientSetting;
}
// Settings travel in both directions; the status types only come in from the downriggers. The send
// and subscribe decisions below rest on this split.
bool setting(ZenlithDbType t) {
  return t == ZenlithDbTypeMasterSetting || t == ZenlithDbTypeClientSetting || t == ZenlithDbTypeGlobalSetting;
}
int columns(const ZenlithDatabaseItemMap& r) { return per_downrigger(r) ? 4 : 1; }

// The first row carrying the network id, or -1.
int row_of_network_id(FOURCHARID fcid) {
  for (int i = 0; i < ZENLITH_MAP_ROWS; ++i)
    if (s_ZenlithDatabaseItemMap[i].fcidZenlith == fcid) return i;
  return -1;
}

// Decided by the first row with this network id; an unknown id counts as no setting.
bool setting_network_id(FOURCHARID fcid) {
  const int r = row_of_network_id(fcid);
  return r >= 0 && setting(s_ZenlithDatabaseItemMap[r].eZenlithDbType);
}

// A head unit item among the rows (in order) and their four columns.
bool find_head_item(FOURCHARID fcid, int* pRow, int* pColumn) {
  // On a miss the outputs stay untouched. 'OP32' gives the row of 'SD13' and column 1, which
  // target_device turns into downrigger 2.
  for (int i = 0; i < ZENLITH_MAP_ROWS; ++i) {
    for (int c = 0; c < 4; ++c) {
      if (s_ZenlithDatabaseItemMap[i].fcidControlHead[c] == fcid) {
        *pRow = i;
        *pColumn = c;
        return true;
      }
    }
  }
  return false;
}

// The device a head unit item speaks for: its column's downrigger in the
// per-downrigger rows, the master (1) for the master's rows, all (0) for
// global settings.
jsonDeviceId target_device(const ZenlithDatabaseItemMap& r, int column) {
  switch (r.eZenlithDbType) {
    case ZenlithDbTypeClientStatus:
    case ZenlithDbTypeClientSetting:
      return static_cast<jsonDeviceId>(column + 1);
    case ZenlithDbTypeGlobalSetting:
      return jsonDeviceIdDownriggerAll;
    // Besides the master's rows this would take ControllerDisabledSetting, but both callers turn
    // that type away first.
    default:
      return jsonDeviceIdDownrigger1;
  }
}

// The labels and the operating modes among received items.
void apply(FOURCHARID fcid, jsonDeviceId eDeviceId, U32 u32Value) {
  // The ids compared are the network's, 'SBL1' to 'SBL4', so callers holding a head unit item must
  // pass its row's fcidZenlith.
  for (int k = 0; k < ZENLITH_DEVICES; ++k) {
    const char name[5] = {'S', 'B', 'L', static_cast<char>('1' + k), 0};
    if (fcid != FOURCC(name)) continue;
    // The value is a digit character, not a number. The check also keeps the index within the four
    // slots: '4' (52) less '1' (49) is 3.
    if (u32Value >= static_cast<U32>('1') && u32Value <= static_cast<U32>('4')) {
      // The table runs from label to device: 'SBL2' with value '3' stores 2 in slot 2, so label 3
      // means downrigger 2. The store precedes the event so that a handler of LabelChanged reads
      // the new device.
      s_eZenlithLabelLookup[u32Value - '1'].store(k + 1);
      U_ZENLITH_CONTROL_PROFILE_vRaise(ZenlithEventLabelChanged);
    }
    return;
  }
  if (fcid == FOURCC("RDRM")) {
    U_ZENLITH_CONTROL_PROFILE_vSetOpMode(eDeviceId, u32Value);
  }
}

// The sender's immediate return value is dropped; the outcome is left to nResultCallback.
void send_setting(jsonDeviceId eDeviceId, FOURCHARID fcid, U32 u32Value) {
  U_BLUETOOTH_JSON_nSetDbItemCommand(U_ZENLITH_CONTROL_PROFILE_pMaster(), eDeviceId, fcid, u32Value,
                                     U_ZENLITH_CONTROL_PROFILE_nResultCallback, nullptr);
}

}  // namespace

void U_ZENLITH_CONTROL_PROFILE_vResetMap() {
  // With 0 in a slot, eGetDeviceIdFromLabel answers device 0 (all) for that label until an 'SBL'
  // item fills it.
  for (auto& l : s_eZenlithLabelLookup) l.store(0);
  s_bZenlithUseDromelTransducer = FALSE;
}

BOOLEAN U_ZENLITH_CONTROL_PROFILE_bUseDromelTransducer() { return s_bZenlithUseDromelTransducer; }

void U_ZENLITH_CONTROL_PROFILE_vCreateDatabaseItems() {
  for (const ZenlithDatabaseItemMap& r : s_ZenlithDatabaseItemMap) {
    for (int c = 0; c < columns(r); ++c) {
      const FOURCHARID id = r.fcidControlHead[c];
      // The kind decides how the 32-bit word is read later: D_UNKNOWN items hold an integer, the
      // others a float.
      if (r.eDataType == D_UNKNOWN) {
        H_DATABASE_bUpdateEverythingU32(id, 0, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, 4294967295u);
      } else {
        H_DATABASE_bUpdateEverythingFloat(id, 0.0f, P_DEFAULT_SETTING, r.eDataType, nullptr, 4294967295u);
      }
      // Only settings are subscribed, so changes to status items are not delivered to M_BTNC
      // through this registration.
      if (setting(r.eZenlithDbType)) H_DATABASE_bRegisterForDataWithConditions(id, M_BTNC, TRUE, FALSE, FALSE);
    }
  }
}

FOURCHARID U_ZENLITH_CONTROL_PROFILE_fcidGetMappedControlHeadDbItem(FOURCHARID fcidZenlith, jsonDeviceId eDeviceId) {
  const int r = row_of_network_id(fcidZenlith);
  if (r < 0 || eDeviceId < jsonDeviceIdDownriggerAll || eDeviceId > jsonDeviceIdDownrigger4) return kNull;
  // Device 0 shares column 0 with downrigger 1: 'IVLT' gives 'OVL1' for devices 0 and 1, and
  // 'OVL3' for device 3. Only the constant table is read, which lets the sonar view call this from
  // its own thread.
  return s_ZenlithDatabaseItemMap[r].fcidControlHead[eDeviceId == 0 ? 0 : eDeviceId - 1];
}

// Labels are the characters '0' to '4' (48 to 52). Label '3' reads slot 2; a value outside the
// range gives Unknown.
jsonDeviceId U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel(S32 eDeviceLabel) {
  if (eDeviceLabel == ZenlithDeviceLabel_All) return jsonDeviceIdDownriggerAll;
  if (eDeviceLabel >= ZenlithDeviceLabel_1 && eDeviceLabel <= ZenlithDeviceLabel_4) {
    return static_cast<jsonDeviceId>(s_eZenlithLabelLookup[eDeviceLabel - ZenlithDeviceLabel_1].load());
  }
  return jsonDeviceIdUnknown;
}

FOURCHARID U_ZENLITH_CONTROL_PROFILE_fcidGetDownriggerLabel(jsonDeviceId eDeviceId) {
  // These repeat the head unit ids of the 'SBL1' to 'SBL4' rows and must change with them.
  static const FOURCHARID kLabels[4] = {FOURCC("OBL1"), FOURCC("OBL2"), FOURCC("OBL3"), FOURCC("OBL4")};
  if (eDeviceId < jsonDeviceIdDownrigger1 || eDeviceId > jsonDeviceIdDownrigger4) return kNull;
  return kLabels[eDeviceId - 1];
}

// Start with row 0 and column 0 and call until 'SNUL' comes back, which happens once the row
// reaches ZENLITH_MAP_ROWS. A null or out-of-range state gives 'SNUL' too and is left unchanged.
FOURCHARID U_ZENLITH_CONTROL_PROFILE_fcidGetNextNetworkDatabaseItem(NetworkDbItemState* pState) {
  if (pState == nullptr || pState->nRow < 0 || pState->nRow >= ZENLITH_MAP_ROWS || pState->nColumn < 0 ||
      pState->nColumn > 3) {
    return kNull;
  }
  const ZenlithDatabaseItemMap& r = s_ZenlithDatabaseItemMap[pState->nRow];
  const FOURCHARID id = r.fcidControlHead[pState->nColumn];
  // From row 8, column 3 ('OLC4') the state moves to row 9, column 0 ('ORM1'); a single item such
  // as 'ODEP' goes straight to the next row.
  if (per_downrigger(r) && pState->nColumn < 3) {
    ++pState->nColumn;
  } else {
    ++pState->nRow;
    pState->nColumn = 0;
  }
  return id;
}

void U_ZENLITH_CONTROL_PROFILE_vRegisterNetworkDatabaseItems(MBOX mbox, BOOLEAN bNetworkMaster, BOOLEAN bRegister) {
  for (const ZenlithDatabaseItemMap& r : s_ZenlithDatabaseItemMap) {
    // The same filter governs unregistering, so bNetworkMaster must be the value used to register;
    // passing FALSE after TRUE would leave the status items subscribed.
    if (!bNetworkMaster && !setting(r.eZenlithDbType)) continue;
    for (int c = 0; c < columns(r); ++c) {
      const FOURCHARID id = r.fcidControlHead[c];
      if (!bRegister) {
        H_DATABASE_vUnregisterMailbox(id, mbox);
        continue;
      }
      // Off the master the setting is cleared before the subscription, so no earlier value is
      // kept; the master's own values stay as they are.
      if (!bNetworkMaster) H_DATABASE_bUpdateValueU32(id, 0, P_NORMAL);
      H_DATABASE_bRegisterForDataWithConditions(id, mbox, TRUE, FALSE, FALSE);
    }
  }
}

BOOLEAN U_ZENLITH_CONTROL_PROFILE_bIsSendableNetworkSetting(BOOLEAN bNetworkMaster, FOURCHARID fcid) {
  int row = 0;
  int column = 0;
  if (!find_head_item(fcid, &row, &column)) return FALSE;
  const ZenlithDatabaseItemMap& r = s_ZenlithDatabaseItemMap[row];
  // Relies on the enum's order: any type numbered above GlobalSetting is kept off the network.
  if (r.eZenlithDbType > ZenlithDbTypeGlobalSetting || r.fcidZenlith == kNull) return FALSE;
  // The master may send status and settings, others only settings: 'OVL2' passes for the master
  // alone, 'OP12' for both.
  if (bNetworkMaster) return TRUE;
  return setting_network_id(r.fcidZenlith) ? TRUE : FALSE;
}

BOOLEAN U_ZENLITH_CONTROL_PROFILE_bHandleUpdateNetworkDbItem(MBOX mbox, BOOLEAN bNetworkMaster, FOURCHARID fcid,
                                                             U32 u32Value) {
  int row = 0;
  int column = 0;
  if (!find_head_item(fcid, &row, &column)) return FALSE;
  const ZenlithDatabaseItemMap& r = s_ZenlithDatabaseItemMap[row];
  if (r.eZenlithDbType > ZenlithDbTypeGlobalSetting || r.fcidZenlith == kNull) return FALSE;
  const jsonDeviceId device = target_device(r, column);
  if (bNetworkMaster) {
    // The master takes status from its own link to the downriggers, so a status item arriving from
    // the network is refused.
    if (!setting_network_id(r.fcidZenlith)) return FALSE;
    // Written without an exception, so that M_BTNC, subscribed to the settings, is told as well
    // and the change can go on to the downriggers.
    H_DATABASE_bUpdateValueU32(fcid, u32Value, P_NORMAL);
    return TRUE;
  }
  // Leaving out mbox keeps the value from returning to the mailbox it arrived through.
  H_DATABASE_bUpdateValueU32Except(fcid, u32Value, P_NORMAL, mbox);
  apply(r.fcidZenlith, device, u32Value);
  return TRUE;
}

void U_ZENLITH_CONTROL_PROFILE_vHandleUpdateDbItem(FOURCHARID fcid, U32 u32Value) {
  // These three are sent under their own ids, without the map. When the downriggers use their own
  // transducer they fall through to the search, which finds no such head unit item, and nothing is
  // sent.
  if (!s_bZenlithUseDromelTransducer &&
      (fcid == FOURCC("IDEP") || fcid == FOURCC("SSEN") || fcid == FOURCC("RMSD"))) {
    if (fcid == FOURCC("IDEP")) {
      float depth = 0.0f;
      // The word holds the float's bits: 0x41200000 logs as 10.0. The command below still sends
      // the raw word.
      std::memcpy(&depth, &u32Value, sizeof depth);
      log_me("Send IDEP = %f\n", static_cast<double>(depth));
    } else if (fcid == FOURCC("SSEN")) {
      log_me("Send SSEN = %u\n", u32Value);
    } else {
      log_me("Send RMSD = %u\n", u32Value);
    }
    send_setting(jsonDeviceIdDownrigger1, fcid, u32Value);
    return;
  }
  int row = 0;
  int column = 0;
  if (!find_head_item(fcid, &row, &column)) return;
  const ZenlithDatabaseItemMap& r = s_ZenlithDatabaseItemMap[row];
  if (r.eZenlithDbType > ZenlithDbTypeGlobalSetting || r.fcidZenlith == kNull) return;
  // Status items end here; a changed 'OP32' goes on as 'SD13' to downrigger 2.
  if (!setting_network_id(r.fcidZenlith)) return;
  send_setting(target_device(r, column), r.fcidZenlith, u32Value);
}

S32 U_ZENLITH_CONTROL_PROFILE_nDbItemsCallback(const BD_ADDR_t*, U32, jsonMsgType, jsonMethod, jsonResultCode,
                                               const jsonDbItemArray* pDbItemArray, void*) {
  if (pDbItemArray == nullptr || pDbItemArray->nSize <= 0) return 0;
  // Keeps the loop inside aDbItems when nSize claims more than the array holds.
  const S32 n = pDbItemArray->nSize < JSON_DB_ITEMS ? pDbItemArray->nSize : JSON_DB_ITEMS;
  for (S32 i = 0; i < n; ++i) {
    const jsonDbItem& item = pDbItemArray->aDbItems[i];
    const FOURCHARID head = U_ZENLITH_CONTROL_PROFILE_fcidGetMappedControlHeadDbItem(item.fcid, item.eDeviceId);
    // An unmapped id or a device outside 0 to 4 skips the database write only; the steps after it
    // still run. A mapped item proves that its row exists, so r needs no check.
    if (head != kNull) {
      const int r = row_of_network_id(item.fcid);
      if (setting(s_ZenlithDatabaseItemMap[r].eZenlithDbType)) {
        // M_BTNC is subscribed to the settings; leaving it out keeps a value just received from
        // being reported as a change to send back.
        H_DATABASE_bUpdateValueU32Except(head, item.u32Value, P_NORMAL, M_BTNC);
      } else {
        H_DATABASE_bUpdateValueU32(head, item.u32Value, P_NORMAL);
      }
    }
    if (item.fcid == FOURCC("STXS")) {
      // Must be set before the calls below, because vHandleUpdateDbItem sends 'RMSD' and 'SSEN'
      // only while this is FALSE.
      s_bZenlithUseDromelTransducer = item.u32Value != 0 ? TRUE : FALSE;
      if (!s_bZenlithUseDromelTransducer) {
        U32 value = 0;
        // With 'STXS' at 0 the current values are pushed at once instead of waiting for their next
        // change. 'SSTS' is reduced to 0 or 1, so 5 goes out as 'RMSD' 1; a failed fetch sends
        // nothing.
        if (H_DATABASE_bFetchU32(FOURCC("SSTS"), &value, nullptr, nullptr)) {
          U_ZENLITH_CONTROL_PROFILE_vHandleUpdateDbItem(FOURCC("RMSD"), value != 0 ? 1u : 0u);
        }
        if (H_DATABASE_bFetchU32(FOURCC("SSEN"), &value, nullptr, nullptr)) {
          U_ZENLITH_CONTROL_PROFILE_vHandleUpdateDbItem(FOURCC("SSEN"), value);
        }
      }
    } else {
      apply(item.fcid, item.eDeviceId, item.u32Value);
    }
  }
  return 0;
}

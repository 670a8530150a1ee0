/*
 * Keeps a name-sorted linked list of sensors and accessories, decides for each row whether it
 * counts as connected, and draws the list as a diagnostic view. T_ACC_vStart registers the view
 * and inserts the built-in rows; messages drained by T_ACC_vHandle later add rows for the 'X'
 * items found in the database. Drawing first refreshes the status of every row, either from the
 * bus unit table or from the row's own database item. The list is shared between threads through
 * atomic links, so a node must be complete before it is linked in. A second small task just
 * empties its own mailbox.
 */
#include "unit/t_acc.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "board/h_accpower.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "unit/t_info.h"
#include "unit/t_info_layers.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_acc";
// Names are compared over at most this many characters, so two that differ only further on count
// as the same row and the second is dropped.
constexpr U32 kNameChars = 30;
// Wide languages take the first three rows of sArrayAccessory, which leaves out the two remote
// rows, so the order of that array matters.
constexpr U32 kWideBuiltIns = 3;
constexpr S32 kFirstRowY = 411;
constexpr S32 kRowStep = 38;
constexpr S32 kStateRightX = 788;
constexpr U32 kConnectedEntry = 241;
constexpr U32 kUnconnectedEntry = 35;
constexpr COLOR kWhite = 0xFFFF;

struct BUILT_IN {
  const ARRAY_OF_STRING_PTRS* name;
  FOURCHARID id;
};
const BUILT_IN sArrayAccessory[5] = {{&Sensor_Temperature, FOURCC("ITMP")},
                                     {&Sensor_Speed, FOURCC("ISTW")},
                                     {&Accessory_GPS, FOURCC("IPFI")},
                                     {&Accessory_Remote, FOURCC("IBTR")},
                                     {&Accessory_Remote_Dongle, FOURCC("IBTD")}};

// The list: built in the accessory task, read by the view thread.
std::atomic<SUPPORTED_ACCESSORY*> s_SupportedAccessoryList{nullptr};
// Indexed by bus unit number. Index 0 stands for "no bus unit", so T_ACC_vUpdateConnectionStatus
// does not look at it.
UNIT_STATUS s_unit_status[T_ACC_UNITS] = {};
bool s_bDiagnosticMode = false;
// The value "SVAC" had before diagnostic mode set it to TRUE; written back at shutdown.
U32 s_bInitialState = 0;
bool s_bRunning = true;
std::atomic<bool> s_stop{false};
std::atomic<bool> s_adcStop{false};
std::atomic<T_ACC_ROW_PROBE> s_probe{nullptr};

bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
// The modulo keeps the language number inside the table. A null table gives a null text, which
// compare_names, width_of and put accept.
const char* text_of(const ARRAY_OF_STRING_PTRS* p) {
  return p == nullptr ? nullptr : (*p)[nCurrentLanguage() % LANGUAGE_COUNT];
}
COLOR entry(U32 n) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[n & 0xFF] : 0; }

// Name order of two names in the current language: <0, 0 or >0.
int compare_names(const ARRAY_OF_STRING_PTRS* a, const ARRAY_OF_STRING_PTRS* b) {
  const char* ta = text_of(a);
  const char* tb = text_of(b);
  // A missing text sorts before a present one and two missing texts are equal, so the order stays
  // defined.
  if (ta == nullptr || tb == nullptr) return ta == tb ? 0 : (ta == nullptr ? -1 : 1);
  if (wide()) return U_WSTRING_s32w_strncmp(ta, tb, kNameChars);
  char ca[kNameChars + 1] = {};
  char cb[kNameChars + 1] = {};
  // Copying 30 characters into zeroed 31-byte buffers leaves them terminated whatever the length.
  // Just the first letter is upper-cased: "speed" equals "Speed", but "SPEED" differs from both.
  std::strncpy(ca, ta, kNameChars);
  std::strncpy(cb, tb, kNameChars);
  ca[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(ca[0])));
  cb[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cb[0])));
  return std::strcmp(ca, cb);
}

// Inserts a new node in name order; an equal name already listed drops it.
void insert(const ARRAY_OF_STRING_PTRS* name, FOURCHARID id, U8 unit) {
  // link is the pointer that will receive the new node: the list head at first, then the next
  // field of the last node passed. With rows "A" and "C", inserting "B" passes "A", stops at "C"
  // and hangs the node on the next field of "A".
  std::atomic<SUPPORTED_ACCESSORY*>* link = &s_SupportedAccessoryList;
  SUPPORTED_ACCESSORY* at = link->load();
  while (at != nullptr) {
    const int c = compare_names(name, at->pAccessoryName.load());
    if (c == 0) return;
    if (c < 0) break;
    link = &at->next;
    at = link->load();
  }
  auto* node = new SUPPORTED_ACCESSORY{};
  // The name table is kept by pointer, not copied, so it must outlive the list.
  node->pAccessoryName.store(name);
  node->bConnected.store(FALSE);
  node->FourCharId.store(id);
  node->unitID = unit;
  node->bShowVer = FALSE;
  // The node points at its successor before the list points at the node; in the other order a
  // reader could briefly lose the rest of the chain.
  node->next.store(at);
  link->store(node);  // published complete
}

// Both the fetch result and the validity flag must hold, so a stored but invalid value counts as
// absent.
bool fetch_valid(FOURCHARID id, DB_DATA_TYPE* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetch(id, v, &valid, nullptr) != FALSE && valid != FALSE;
}

// Decides a row by the value of its item; an item that cannot be fetched or is not valid means
// unconnected. Ids without a rule of their own, such as "ITMP", are connected as soon as they hold
// a valid value, even 0.
BOOLEAN item_connected(SUPPORTED_ACCESSORY* node) {
  const FOURCHARID id = node->FourCharId.load();
  DB_DATA_TYPE v{};
  if (!fetch_valid(id, &v)) return FALSE;
  if (id == FOURCC("ISTW")) return v.fVal != 0.0f ? TRUE : FALSE;
  if (id == FOURCC("IRDR") || id == FOURCC("IBTR") || id == FOURCC("IBTD")) return v.u32Val != 0 ? TRUE : FALSE;
  // GPS and GPS heading share one row, which swaps its item and name. "IPFI" turns into "GPSC"
  // when that item holds 5; a "GPSC" row whose value is 0 turns back into "IPFI" if that item
  // holds 1 or 2. The node keeps its place in the list.
  if (id == FOURCC("IPFI")) {
    DB_DATA_TYPE gpsc{};
    if (fetch_valid(FOURCC("GPSC"), &gpsc) && gpsc.u32Val == 5) {
      node->FourCharId.store(FOURCC("GPSC"));
      node->pAccessoryName.store(&Accessory_GPS_Heading);
      return TRUE;
    }
    return v.u32Val != 0 ? TRUE : FALSE;
  }
  if (id == FOURCC("GPSC")) {
    if (v.u32Val != 0) return TRUE;
    DB_DATA_TYPE fix{};
    if (H_DATABASE_bFetch(FOURCC("IPFI"), &fix, nullptr, nullptr) != FALSE && (fix.u32Val == 1 || fix.u32Val == 2)) {
      node->FourCharId.store(FOURCC("IPFI"));
      node->pAccessoryName.store(&Accessory_GPS);
      return TRUE;
    }
    return FALSE;
  }
  return TRUE;
}

bool remote_row(FOURCHARID id) { return id == FOURCC("IBTT") || id == FOURCC("IBTD") || id == FOURCC("IBTR"); }

// Wide languages have one face per size, so bold has no effect there. A size other than 19 gives
// the 17 face.
const FONT_DEF* face(U32 size, bool bold) {
  if (wide()) return size == 19 ? arialuni_size19_font_def_ptr : arialuni_size17_font_def_ptr;
  if (size == 19) return bold ? myriad_pro_bold_size19_font_def_ptr : myriad_pro_size19_font_def_ptr;
  return bold ? myriad_pro_bold_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
}
S32 width_of(const char* t, const FONT_DEF* f) {
  return t == nullptr ? 0 : static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(t)));
}
void put(BITMAP* b, const char* t, S32 x, S32 y, COLOR c, const FONT_DEF* f) {
  if (t == nullptr) return;
  POINT at{x, y};
  G_STRING_vPut(b, c, &at, f, reinterpret_cast<const BYTE*>(t));
}

void handle(MSGHEADER* msg) {
  const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
  switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
      // Puts back the value saved on entry to diagnostic mode, so that the forced TRUE does not
      // stay in the database.
      if (s_bDiagnosticMode) H_DATABASE_bUpdateValueU32(FOURCC("SVAC"), s_bInitialState, P_NORMAL);
      H_ACCPOWER_vPowerOff();
      // From here on T_ACC_vHandle still frees messages but no longer acts on them.
      s_bRunning = false;
      break;
    case CMD_ID_NEW_DATA:
      if (reinterpret_cast<const MESSAGE_NEW_DATA*>(msg)->FourCharId == FOURCC("SLNG"))
        T_ACC_vInitSupportedAccessories();
      break;
    case CMD_ID_RESET_POS:
      T_ACC_vInitSupportedAccessories();
      T_ACC_vFindAllSupportedAccessories();
      break;
    case CMD_ID_RUN_SYSTEM: {
      U32 state = 0;
      H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr);
      if (state == STATE_DIAGNOSTIC) {
        s_bDiagnosticMode = true;
        // The old value must be read before the next line overwrites it with TRUE, or shutdown
        // would have nothing to restore.
        H_DATABASE_bFetchU32(FOURCC("SVAC"), &s_bInitialState, nullptr, nullptr);
        H_DATABASE_bUpdateValueU32(FOURCC("SVAC"), TRUE, P_NORMAL);
      }
      T_ACC_vFindAllSupportedAccessories();
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Bits 16 to 23 of an id hold its third character and bits 24 to 31 its fourth. "XA07" gives 7;
// "XA31" gives 31, which is not below T_ACC_UNITS, and so 0.
U8 T_ACC_u8UnitOfItem(FOURCHARID id) {
  const char third = static_cast<char>((id >> 16) & 0xFF);
  const char fourth = static_cast<char>((id >> 24) & 0xFF);
  if (third < '0' || third > '9' || fourth < '0' || fourth > '9') return 0;
  const U32 unit = static_cast<U32>(third - '0') * 10 + static_cast<U32>(fourth - '0');
  return unit < T_ACC_UNITS ? static_cast<U8>(unit) : 0;
}

UNIT_STATUS* T_ACC_psUnitStatus(U32 u32Unit) { return u32Unit < T_ACC_UNITS ? &s_unit_status[u32Unit] : nullptr; }

void T_ACC_vInitSupportedAccessories() {
  const U32 used = wide() ? kWideBuiltIns : 5;
  // Unit 0 makes item_connected decide these rows by their items.
  for (U32 i = 0; i < used; ++i) insert(sArrayAccessory[i].name, sArrayAccessory[i].id, 0);
}

void T_ACC_vFindAllSupportedAccessories() {
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'X';
  while (H_DATABASE_bFetchNextBeginningWith(&walk) != FALSE) {
    // An item without a text has no name to sort by or to show.
    if (walk.extras.ppcText == nullptr) continue;
    insert(reinterpret_cast<const ARRAY_OF_STRING_PTRS*>(walk.extras.ppcText), walk.id, T_ACC_u8UnitOfItem(walk.id));
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_ACC_vUpdateConnectionStatus(SUPPORTED_ACCESSORY* accList) {
  U32 state = 0;
  H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr);
  for (SUPPORTED_ACCESSORY* n = accList; n != nullptr; n = n->next.load()) {
    // A row with a bus unit is decided by its unit record, and its own item is not read. In the
    // point-of-sale state such a row shows as connected whatever the record says.
    if (n->unitID != 0 && n->unitID < T_ACC_UNITS) {
      const UNIT_CONNECT s = s_unit_status[n->unitID].unitStatus;
      n->bConnected.store(state == STATE_POINT_OF_SALE || s == CONNECT_ONLINE || s == CONNECT_GATEWAY ? TRUE : FALSE);
      continue;
    }
    n->bConnected.store(item_connected(n));
  }
}

void T_ACC_vUpdateAccessoryStatus() { T_ACC_vUpdateConnectionStatus(s_SupportedAccessoryList.load()); }
SUPPORTED_ACCESSORY* T_ACC_pGetAccoryList() { return s_SupportedAccessoryList.load(); }

// Rows are drawn from the bottom up: the first name in sort order at y 411, the next at 373, then
// 335. State texts end at x 788, and a thin line fills the space between name and state.
void T_ACC_vDrawInventoryView(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  const S32 origin = static_cast<S32>(T_INFO_u32XOrigin());
  // Clamped at 0 because the width is cast to U32 below, where a negative number would become a
  // huge one.
  const S32 pw = std::max<S32>(0, SCREEN_PIXELS_WIDE - origin);
  G_BMP_vSet(pBitmap, entry(238));
  POINT panel{origin, 0};
  G_BOX_vDrawFilled(pBitmap, entry(236), &panel, static_cast<U32>(pw), 440);
  POINT bar{origin, 440};
  G_BOX_vDrawFilled(pBitmap, entry(237), &bar, static_cast<U32>(pw), 40);
  const FONT_DEF* title = face(19, true);
  const char* t = text_of(&Accessory_Test);
  put(pBitmap, t, origin + (pw - width_of(t, title)) / 2, 452, kWhite, title);
  // Must come before the loop: it sets bConnected and may also rename the GPS row.
  T_ACC_vUpdateAccessoryStatus();
  BOOLEAN ice = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SICE"), &ice, nullptr, nullptr);
  const FONT_DEF* f = face(17, false);
  S32 y = kFirstRowY;
  for (SUPPORTED_ACCESSORY* n = T_ACC_pGetAccoryList(); n != nullptr; n = n->next.load()) {
    // With "SICE" set, remote rows are skipped before y moves, so they leave no gap.
    if (ice != FALSE && remote_row(n->FourCharId.load()) && n->bShowVer == FALSE) continue;
    const char* name = text_of(n->pAccessoryName.load());
    const bool on = n->bConnected.load() != FALSE;
    const char* state = text_of(on ? &Accessory_Connected : &Accessory_Unconnected);
    const COLOR color = entry(on ? kConnectedEntry : kUnconnectedEntry);
    if (T_ACC_ROW_PROBE probe = s_probe.load()) probe(name, state, y, color);
    put(pBitmap, name, origin + 12, y, kWhite, f);
    const S32 sw = width_of(state, f);
    put(pBitmap, state, kStateRightX - sw, y, color, f);
    // The line keeps 10 pixels clear of both texts and is left out when they leave no room for it.
    POINT a{origin + 12 + width_of(name, f) + 10, y + 4};
    POINT e{kStateRightX - sw - 10, y + 4};
    if (e.x > a.x) G_LINE_vDraw(pBitmap, entry(kUnconnectedEntry), &a, &e);
    y -= kRowStep;
  }
  // Frame lines close the panel.
  G_BOX_vDraw(pBitmap, entry(kConnectedEntry), &panel, static_cast<U32>(pw), 480);
  POINT l0{origin, 440};
  POINT l1{origin + pw - 1, 440};
  G_LINE_vDraw(pBitmap, entry(kConnectedEntry), &l0, &l1);
}

void T_ACC_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_ACC_vMain", static_cast<long>(syscall(SYS_gettid)));
  // A result other than FALSE is taken to mean that "TAUX" was already registered, and the unit is
  // reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TAUX"), static_cast<U32>(M_ACCESSORY), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Accessory Communications Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_ACCPOWER_vPowerOn();
  L_MBOX_DefineSema(M_ACC_REPLY, SEMA_ACC_REPLY);
  DB_DATA_TYPE v = DB_U32(FALSE);
  DB_ATTRIBUTES a{D_UNKNOWN, Accessory_Test, DB_NEVER_EXPIRES};
  H_DATABASE_vReadOrSetDefault(FOURCC("SVAC"), &v, P_NORMAL, &a);
  U_VIEW_bRegisterLayer(T_ACC_vDrawInventoryView, DIAGNOSTIC_ACCESSORY_CATALOG, USED_BY_NONE, 0, FOURCC("SVAC"), FALSE,
                        &Accessory_Playback, &Accessory_Simulation, &Accessory_Simulation);
  // The readout column of the info task over it.
  U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_ACCESSORY_LAYER,
                        DIAGNOSTIC_ACCESSORY_CATALOG, 0, 0, TRUE, nullptr, nullptr, nullptr);
  T_ACC_vInitSupportedAccessories();
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SLNG"), M_ACCESSORY, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SDBO"), M_ACCESSORY, TRUE, FALSE, FALSE);
}

// Empties the whole mailbox on each wake-up, so several messages behind one signal are all
// handled. Each message is freed here, so handle must not keep a pointer to it.
void T_ACC_vHandle() {
  while (MSGHEADER* msg = L_MBOX_Receive(M_ACCESSORY)) {
    if (s_bRunning) handle(msg);
    H_MEMORY_vDumpMail(msg);
  }
}

void T_ACC_vMain() {
  T_ACC_vStart();
  while (!s_stop.load()) {
    L_SEMA_Wait(SEMA_MBOX_ACC);
    // T_ACC_vRequestStop wakes the wait through the same semaphore, so the flag is tested again
    // before the mailbox is touched.
    if (s_stop.load()) break;
    T_ACC_vHandle();
  }
}

void T_ADC_vMain() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_ADC_vMain", static_cast<long>(syscall(SYS_gettid)));
  while (!s_adcStop.load()) {
    // The timeout lets the loop look at s_adcStop again, since T_ADC_vRequestStop sends no signal.
    if (MSGHEADER* msg = L_MBOX_ReceiveWaitTicks(M_ADC, 1000)) H_MEMORY_vDumpMail(msg);
  }
}

void T_ACC_vSetRowProbeForTests(T_ACC_ROW_PROBE probe) { s_probe.store(probe); }

void T_ACC_vRequestStop() {
  // The flag goes first: the task woken by the signal must find it set.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_ACC);
}

void T_ADC_vRequestStop() { s_adcStop.store(true); }

// Nodes are freed without a lock, so neither the task nor a drawing view may be using the list
// during this call.
void T_ACC_vResetForTests() {
  SUPPORTED_ACCESSORY* n = s_SupportedAccessoryList.exchange(nullptr);
  while (n != nullptr) {
    SUPPORTED_ACCESSORY* next = n->next.load();
    delete n;
    n = next;
  }
  for (UNIT_STATUS& u : s_unit_status) u = UNIT_STATUS{};
  s_bDiagnosticMode = false;
  s_bInitialState = 0;
  s_bRunning = true;
  s_stop.store(false);
  s_adcStop.store(false);
  s_probe.store(nullptr);
}

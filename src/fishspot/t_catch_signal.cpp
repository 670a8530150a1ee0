// The fishing-spot search task: start-up, the message loop, opening the menu
// for a lake, closing it, shutdown, the navigation task's entry points and the
// wait for the end of a search started from the menu.
#include "fishspot/t_catch_signal.h"

#include <cstring>

#include "fishspot/Cfs.h"
#include "fishspot/t_catch_signal_menu.h"
#include "fishspot/u_cfs.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "text/phrases.h"
#include "ui/u_keyboard.h"

// The flags the menu's files share with the task live with the menu model.
const char* s_pLakeName = nullptr;
std::atomic<BOOLEAN> s_bFirstBoot{TRUE};

namespace {

constexpr FOURCHARID kDepthUnit = MAKE_FOURCHARID('S', 'U', 'D', 'P');
// Subscribed after 'SUDP', in this order; 'CS12' is not.
constexpr FOURCHARID kSubscribed[] = {
    MAKE_FOURCHARID('C', 'S', '0', '9'), MAKE_FOURCHARID('C', 'S', '1', '0'), MAKE_FOURCHARID('C', 'S', '1', '1'),
    MAKE_FOURCHARID('C', 'S', '1', '3'), MAKE_FOURCHARID('C', 'S', '1', '4'), MAKE_FOURCHARID('C', 'S', '2', '8'),
    MAKE_FOURCHARID('C', 'S', '3', '1'), MAKE_FOURCHARID('C', 'S', '3', '3'), MAKE_FOURCHARID('C', 'S', '3', '4'),
    MAKE_FOURCHARID('C', 'S', '3', '5'), MAKE_FOURCHARID('C', 'S', '3', '6'), MAKE_FOURCHARID('C', 'S', '3', '9'),
};

void fatal(const char* pcText) {
  ERROR_error(__FILE__, __LINE__, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

UNIT_TYPE depth_unit_of(U32 u32Unit) { return u32Unit == U_METRES ? U_METRES : U_FEET; }

void register_keys() {
  U_KEYBOARD_bRegisterKeys(M_CATCH_SIGNAL, CATCH_SIGNAL_KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_CATCH_SIGNAL, CATCH_SIGNAL_CURSOR_KEYS, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                           REGISTER_DIALOG_BOX);
}

void write_u32(FOURCHARID fcid, U32 u32Value) { H_DATABASE_bUpdateValueU32(fcid, u32Value, CATCH_SIGNAL_PRIORITY); }

// A selector of the Species tab, written 0.
CFS_menu_item* selector(CFS_PHRASE pTitle, FOURCHARID fcid) {
  CFS_menu_item* p = T_CATCH_SIGNAL_pNewItem(pTitle, SELECTOR, fcid);
  if (p != nullptr) write_u32(fcid, 0);
  return p;
}

void add_or_free(CFS_menu_item* p) {
  if (p != nullptr && T_CATCH_SIGNAL_vAddMenu(CFS_TabIndex(CFS_TabTag::SPECIES), p, nullptr, nullptr) == FALSE) {
    H_MEMORY_vFree(p);
  }
}

void fixed_selector(CFS_PHRASE pTitle, FOURCHARID fcid, const CFS_PHRASE* pTable) {
  CFS_menu_item* p = selector(pTitle, fcid);
  if (p == nullptr) return;
  p->s16NumChoices = CFS_CONDITIONS;
  for (int i = 0; i < CFS_CONDITIONS; ++i) p->pChoices[i] = pTable[i];
  add_or_free(p);
}

// The Species tab for the lake just loaded (tab 1, empty before): the
// lake's species, then the seasons and times of day of species 0, season 0
// (the rebuild that a changed choice runs), at most fifteen choices each.
void build_species_tab() {
  const CFS_FISH_SEARCH_INFO* info = s_pFishSearch;
  if (CFS_menu_item* p = selector(&CFS_Target_Species, MAKE_FOURCHARID('C', 'S', '0', '1'))) {
    const S32 species = info == nullptr                          ? 0
                        : info->s32MaxFishInfo < CFS_MAX_SPECIES ? info->s32MaxFishInfo
                                                                 : CFS_MAX_SPECIES;
    for (S32 i = 0; i < species; ++i) {
      T_CATCH_SIGNAL_s16AddChoice(p, info->sFishInfo[i].cFishSpeciesName, s_AvailableCFSFishTypes, CFS_FISH_TYPES);
    }
    add_or_free(p);
  }
  add_or_free(selector(&CFS_Time_of_Year, MAKE_FOURCHARID('C', 'S', '0', '2')));
  add_or_free(selector(&CFS_Time_of_Day, MAKE_FOURCHARID('C', 'S', '0', '3')));
  T_CATCH_SIGNAL_vModifyMenu(&CFS_Time_of_Year);
  T_CATCH_SIGNAL_vModifyMenu(&CFS_Time_of_Day);
  fixed_selector(&CFS_Weather, MAKE_FOURCHARID('C', 'S', '0', '4'), s_AvailableWeatherCondition);
  fixed_selector(&CFS_Wind, MAKE_FOURCHARID('C', 'S', '0', '5'), s_AvailableWindCondition);
  fixed_selector(&CFS_Water, MAKE_FOURCHARID('C', 'S', '0', '6'), s_AvailableWaterCondition);
  if (CFS_menu_item* p = T_CATCH_SIGNAL_pNewItem(&CFS_Execute_Search, PNG_ACTION, 0)) {
    p->p2Function = T_CATCH_SIGNAL_vExecSpeciesSearch;
    add_or_free(p);
  }
}

// Forgets every highlighted and open item: the lists they point into are
// about to be freed.
void forget_selection() {
  MutexGuard guard(RES_CFS);
  s_pSelectedMenuItem.store(nullptr);
  s_pFirstSubmenu.store(nullptr);
  s_pSelectedSubmenuItem.store(nullptr);
  s_pFirstFlyoutSubmenu.store(nullptr);
  s_pSelectedFlyoutSubmenuItem.store(nullptr);
}

void free_all_tabs() {
  forget_selection();
  for (S16 t = 0; t < CFS_NUM_TABS; ++t) T_CATCH_SIGNAL_vFreeTab(t);
}

void handle_key(const MSG_KEY_CHANGE* pKey) {
  // A key that reaches the menu after it closed (pressed while a search ran
  // and closed it) is not the menu's any more.
  if (s_bCatchSignalMenuUp.load() == FALSE) {
    log_me("[%d]%s: menu closed, key %u dropped\n", __LINE__, "T_CATCH_SIGNAL_vMain", pKey->key);
    return;
  }
  T_CATCH_SIGNAL_vHandleKey(pKey);
}

}  // namespace

// ---- Entry points of the navigation task ----

BOOLEAN T_CATCH_SIGNAL_bMenuIsUp() { return s_bCatchSignalMenuUp.load(); }

void T_CATCH_SIGNAL_vResetCatchSignalMenuStatus(BOOLEAN bUp) { s_bCatchSignalMenuUp.store(bUp); }

void T_CATCH_SIGNAL_vSetupCatchSignalMenu(U32 u32Index) {
  static const char kFn[] = "T_CATCH_SIGNAL_vSetupCatchSignalMenu";
  s_s16CurrentTab.store(CFS_TabIndex(CFS_TabTag::OPTIONS));
  s_bCFSLoadingComplete.store(FALSE);
  const char* name = U_CFS_pGetLakeName(u32Index);
  {
    MutexGuard guard(RES_CFS);
    s_pLakeName = name;
  }
  const BOOLEAN bWasUp = s_bCatchSignalMenuUp.load();
  if (bWasUp == FALSE) {
    log_me("[%d]%s: register NAV_CATCH_SIGNAL_LAYER\n", __LINE__, kFn);
    U_VIEW_bRegisterLayer(T_CATCH_SIGNAL_vDrawCatchSignalMenu, NAV_CATCH_SIGNAL_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
  }
  char loaded[CFS_STATUS_NAME_BYTES];
  vGetCfsStatus(loaded, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  const bool differ = name == nullptr || std::strcmp(loaded, name) != 0;
  if (differ || s_bFirstBoot.load() != FALSE) s_bReloadSpecies.store(TRUE);

  bool ok = name != nullptr;
  if (ok && (Cfs_IsLakeLoaded() == FALSE || differ)) {
    ok =
        Cfs_LoadLakeData(U_CFS_pGetPath(u32Index), U_CFS_pGetLakeDirectory(u32Index), const_cast<char*>(name)) != FALSE;
  }
  if (!ok) {
    log_me("[%d]%s: no lake data\n", __LINE__, kFn);
    log_me("[%d]%s: unregister NAV_CATCH_SIGNAL_LAYER\n", __LINE__, kFn);
    U_VIEW_bUnRegisterLayer(NAV_CATCH_SIGNAL_LAYER);
    if (bWasUp != FALSE) U_KEYBOARD_bUnregisterKeys(M_CATCH_SIGNAL, CATCH_SIGNAL_KEYS_RELEASED);
    s_bCatchSignalMenuUp.store(FALSE);
    return;
  }
  s_pFishSearch = pGetSearchCondition();
  // The drawing shows the loading progress until the Species tab is whole
  // again: it never walks a list being freed.
  if (s_bReloadSpecies.load() != FALSE) {
    T_CATCH_SIGNAL_vClearCriteria();
    forget_selection();
    T_CATCH_SIGNAL_vFreeTab(CFS_TabIndex(CFS_TabTag::SPECIES));
    build_species_tab();
    s_bReloadSpecies.store(FALSE);
    s_bFirstBoot.store(FALSE);
  }
  s_bCFSLoadingComplete.store(TRUE);
  if (bWasUp != FALSE) return;
  register_keys();
  s_bCatchSignalMenuUp.store(TRUE);
}

void T_CATCH_SIGNAL_vResetState() {
  free_all_tabs();
  for (CFS_TAB& t : s_CFSMenuTabs) t.s16CurrentMenuIndex = 0;
  if (s_AdvancedSearch != nullptr) H_MEMORY_vFree(s_AdvancedSearch);
  s_AdvancedSearch = nullptr;
  s_s16CurrentTab.store(CFS_TabIndex(CFS_TabTag::OPTIONS));
  s_bCatchSignalMenuUp.store(FALSE);
  s_bCFSLoadingComplete.store(FALSE);
  {
    MutexGuard guard(RES_CFS);
    s_pLakeName = nullptr;
  }
  s_pFishSearch = nullptr;
  s_bReloadSpecies.store(FALSE);
  s_bFirstBoot.store(TRUE);
  s_eCurrentDepthUnit.store(U_FEET);
  s_bSearching.store(FALSE);
  s_bNoResults.store(FALSE);
}

// ---- The task ----

void T_CATCH_SIGNAL_vHandleMessage(GENERIC_MESSAGE* pMessage) {
  if (pMessage == nullptr) return;
  switch (pMessage->Cmd) {
    case CMD_ID_NEW_DATA: {
      const auto* m = reinterpret_cast<const MESSAGE_NEW_DATA*>(pMessage);
      const U32 value = m->dbValue.u32Val;
      T_CATCH_SIGNAL_vHandleNewData(m->FourCharId, &value);
      break;
    }
    case CMD_ID_KEY_CHANGE:
      handle_key(reinterpret_cast<const MSG_KEY_CHANGE*>(pMessage));
      // Logged once the key's work is done (a search it started has ended),
      // as every task that takes keys does.
      U_KEYBOARD_vLogHandled(M_CATCH_SIGNAL, reinterpret_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_SHUTDOWN:
      if (s_AdvancedSearch != nullptr) H_MEMORY_vFree(s_AdvancedSearch);
      s_AdvancedSearch = nullptr;
      free_all_tabs();
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(&pMessage->msghdr);
}

void T_CATCH_SIGNAL_vStart() {
  Cfs_LoadLakeDataFromInternal();
  if (H_DATABASE_bUpdateEverythingU32(CATCH_SIGNAL_MAILBOX_ITEM, M_CATCH_SIGNAL, CATCH_SIGNAL_PRIORITY, D_MAILBOX,
                                      nullptr, DB_NEVER_EXPIRES) != FALSE) {
    fatal("Somebody else registered the CatchSignal Mailbox");
  }
  H_DATABASE_bRegisterForDataWithConditions(kDepthUnit, M_CATCH_SIGNAL, TRUE, FALSE, FALSE);
  U32 unit = U_FEET;
  if (H_DATABASE_bFetchU32(kDepthUnit, &unit, nullptr, nullptr) == FALSE) unit = U_FEET;
  s_eCurrentDepthUnit.store(depth_unit_of(unit));
  for (FOURCHARID id : kSubscribed) H_DATABASE_bRegisterForDataWithConditions(id, M_CATCH_SIGNAL, TRUE, FALSE, FALSE);
  T_CATCH_SIGNAL_vBuildOptionsTab();
  T_CATCH_SIGNAL_vBuildAdvancedTab();
  s_AdvancedSearch = static_cast<CAdvancedSearchData*>(H_MEMORY_pvMalloc(CATCH_SIGNAL_ADVANCED_BYTES));
}

void T_CATCH_SIGNAL_vServeOneEvent() {
  static const SEMA list[] = {SEMA_MBOX_CATCHSIGNAL, 0};
  if (L_SEMA_WaitMultiple(list) != SEMA_MBOX_CATCHSIGNAL) return;
  while (MsgHeader* m = L_MBOX_Receive(M_CATCH_SIGNAL)) {
    T_CATCH_SIGNAL_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
  }
}

void T_CATCH_SIGNAL_vMain() {
  T_CATCH_SIGNAL_vStart();
  for (;;) T_CATCH_SIGNAL_vServeOneEvent();
}

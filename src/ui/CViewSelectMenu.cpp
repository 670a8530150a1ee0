/*
 * Puts the view choices on the express menu, takes them off again and carries out a choice. The
 * table viewInfo joins each title to its family, layer, database item and action; its flags, set
 * through vSetViewRegisteration, are read when vRegisterMenuItem builds the menu, so a flag
 * changed later shows only at the next registration. Choosing an entry runs the vSetView instance
 * made for its layer, which updates the database and mails the view task. The GUI_ functions reach
 * all this through one instance created on first use.
 */
#include "ui/CViewSelectMenu.h"

#include <mutex>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/l_utils.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"
#include "ui/t_view.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

std::mutex s_create;  // guards the creation of CViewSelectMenu::pInstance

// Families are registered and unregistered under this layer, so both sides must use the same one.
constexpr LAYER_ID kMenuView = VIRTUAL_DISPLAY_VIEW_LAYER;

// Must be constexpr: the table rows use its result as a template argument.
constexpr LAYER_ID L(U32 n) { return static_cast<LAYER_ID>(n); }

// The four NMEA 2000 entries, in the order they are registered.
struct NMEA2K_ENTRY {
  MENU_TITLE title;
  MENU_PRIORITY priority;
  MENU_FUNCTION action;
};

}  // namespace

// Atomic so that pGetInstance can read it without taking the lock once the instance exists.
std::atomic<CViewSelectMenu*> CViewSelectMenu::pInstance{nullptr};

// The families the menu task shows as the views selector's lines (it knows
// them by address, and "NMEA 2000" by its text).
const MENU_TITLE CViewSelectMenu::subname[VIEW_SELECT_SUBNAMES] = {
    &View_Sonar, &View_Chart, &View_Radar, &Select_Sub_NMEA_2000, &Select_Sub_Accessory, &View_System,
};

// Layer and item go into both the row and the template arguments, which gives each row its own
// action without parameters and keeps the two in step. The final FALSE keeps a row off the menu
// until its layer is registered.
#define VIEW_ROW(title, sub, layer, item) \
  { &title, &sub, layer, &CViewSelectMenu::vSetView<L(layer), FOURCC(item)>, FOURCC(item), FALSE }

// Not const, because the registered flags change at run time. The table is static, so the flags
// outlive the instance.
VIEW CViewSelectMenu::viewInfo[VIEW_SELECT_ROWS] = {
    // Sonar (the two rows of one title are the normal and the ice-fishing
    // variant of a view; only the registered one is offered).
    VIEW_ROW(Select_2D_View, View_Sonar, 21, "SVSO"),
    VIEW_ROW(Select_2D_Zoom_View, View_Sonar, 32, "SVSZ"),
    VIEW_ROW(Select_2D_View, View_Sonar, 69, "SV14"),
    VIEW_ROW(Select_2D_Zoom_View, View_Sonar, 70, "SV10"),
    VIEW_ROW(Select_Split_Sonar_View, View_Sonar, 33, "SVSS"),
    VIEW_ROW(Select_Split_Sonar_View, View_Sonar, 72, "SV16"),
    VIEW_ROW(Select_Big_Digits_View, View_Sonar, 22, "SVBD"),
    VIEW_ROW(Select_Big_Digits_View, View_Sonar, 71, "SV15"),
    VIEW_ROW(Select_Flasher_View, View_Sonar, 68, "SV13"),
    VIEW_ROW(Select_Flasher_2D_View, View_Sonar, 66, "SV12"),
    VIEW_ROW(Select_Flasher_2D_Zoom_View, View_Sonar, 67, "SV11"),
    VIEW_ROW(Select_SI_DI_View, View_Sonar, 38, "SVDH"),
    VIEW_ROW(Select_SI_2D_DI_View, View_Sonar, 39, "SSDH"),
    // Chart
    VIEW_ROW(Select_Chart_View, View_Chart, 40, "SVNA"),
    VIEW_ROW(Select_Chart_View, View_Chart, 73, "SV17"),
    VIEW_ROW(Select_Chart_Flasher_View, View_Chart, 74, "SV18"),
    VIEW_ROW(Select_Birds_Eye_View, View_Chart, 44, "SVHI"),
    VIEW_ROW(Select_Chart_Chart_View, View_Chart, 46, "SVCC"),
    VIEW_ROW(Select_Chart_Chart_View, View_Chart, 76, "SV20"),
    VIEW_ROW(Select_Chart_Birds_Eye_Combo_View, View_Chart, 47, "SVCB"),
    VIEW_ROW(Select_Chart_2D_View, View_Chart, 52, "SVCO"),
    VIEW_ROW(Select_Chart_2D_View, View_Chart, 75, "SV19"),
    VIEW_ROW(Select_Chart_Instrument_View, View_Chart, 41, "SVIC"),
    VIEW_ROW(Select_Chart_BE_Instrument_View, View_Chart, 48, "SVI2"),
    // System
    VIEW_ROW(Select_System_Status, View_System, 151, "SVST"),
    VIEW_ROW(Select_Accessory_Test, View_System, 153, "SVAC"),
    VIEW_ROW(Select_GPS_Diagnostic_View, View_System, 152, "SVGD"),
    VIEW_ROW(Select_Snapshot_Recording_View, View_System, 155, "SVCR"),
    VIEW_ROW(Select_Downrigger_View, View_System, 103, "SVDR"),
};

#undef VIEW_ROW

namespace {

const NMEA2K_ENTRY kNmea2k[] = {
    {&Select_NMEA2K_Gauge_View, MENU_NMEA2K_GAUGE_VIEW, &CViewSelectMenu::vSetView<NMEA2K_GAGUE_VIEW, FOURCC("IVNG")>},
    {&Select_NMEA2K_One_Engine_View, MENU_NMEA2K_ONE_ENGINE_VIEW,
     &CViewSelectMenu::vSetView<NMEA2K_ONEENGINE_VIEW, FOURCC("IVN1")>},
    {&Select_NMEA2K_Two_Engine_View, MENU_NMEA2K_TWO_ENGINE_VIEW,
     &CViewSelectMenu::vSetView<NMEA2K_ENGINE_VIEW, FOURCC("IVNE")>},
    {&Select_NMEA2K_Data_Box, MENU_NMEA2K_DATA_VIEW, &CViewSelectMenu::vSetView<NMEA2K_DATA_VIEW, FOURCC("IVND")>},
};

// A family's entry on the express menu: a sub-menu without arrow whose one
// choice is the family.
void register_family(const MENU_TITLE* family, MENU_PRIORITY priority) {
  // The title is passed by value as the menu entry and by address as its single choice.
  U_MENU_bRegisterHotSubMenuWithNoArrow(*family, nullptr, priority, family, family, nullptr, 1, M_BASIC, kMenuView,
                                        SPLIT_FULL_WINDOW);
}

const MENU_TITLE* family(U32 index) { return &CViewSelectMenu::subname[index]; }
// Positions in subname, to be kept in step with its order. Positions 2 and 4 have no constant
// because no entry is registered under them here.
constexpr U32 kSonar = 0;
constexpr U32 kChart = 1;
constexpr U32 kNmea2000 = 3;
constexpr U32 kSystem = 5;

}  // namespace

CViewSelectMenu* CViewSelectMenu::pGetInstance() {
  CViewSelectMenu* p = pInstance.load(std::memory_order_acquire);
  if (p != nullptr) return p;
  std::lock_guard<std::mutex> lock(s_create);
  // Read again under the lock, since another thread may have created the instance in the meantime;
  // the mutex gives the ordering, so relaxed is enough. The release store pairs with the acquire
  // load above, so a thread that sees the pointer also sees the finished object.
  p = pInstance.load(std::memory_order_relaxed);
  if (p == nullptr) {
    p = new CViewSelectMenu();
    pInstance.store(p, std::memory_order_release);
  }
  return p;
}

// Pointers handed out earlier dangle after this call. The next pGetInstance creates a new
// instance, but the flags in viewInfo keep their values.
void CViewSelectMenu::vResetInstanceForTests() {
  std::lock_guard<std::mutex> lock(s_create);
  delete pInstance.exchange(nullptr);
}

void CViewSelectMenu::vRegisterMenuItem() {
  U_MENU_bRegisterExpressMenu(kMenuView, SPLIT_FULL_WINDOW);
  register_family(family(kSonar), MENU_NMEA2K_TO_SONAR_VIEW);
  register_family(family(kChart), MENU_NMEA2K_TO_CHART_VIEW);
  register_family(family(kSystem), MENU_NMEA2K_TO_SYSTEM_VIEW);

  for (const VIEW& row : viewInfo) {
    // Declared inside the loop so that no row starts with the result of the one before.
    DB_DATA_TYPE value{};
    BOOLEAN valid = FALSE;
    // Offered when the view is registered and its item exists and is valid;
    // a view switched off (item FALSE) is offered too: choosing it turns it on.
    if (H_DATABASE_bFetch(row.fcid, &value, &valid, nullptr) == FALSE || valid == FALSE) continue;
    if (row.registered.load() == FALSE) continue;
    // The layer number doubles as the priority, so changing a row's layer also changes the
    // priority it is registered with.
    U_MENU_bRegisterHotSubMenuActionMenu(row.title, row.subMenu, nullptr, static_cast<MENU_PRIORITY>(row.layer),
                                         row.action, FALSE, M_BASIC);
    log_me("view-select menu offers view %u: %s", static_cast<unsigned>(row.layer), (*row.title)[0]);
  }

  BOOLEAN ice = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SICE"), &ice, nullptr, nullptr);
  // From here on only the NMEA 2000 family is at stake, so these early returns leave the entries
  // above in place. Anything to be offered regardless of SICE and SNID has to be registered before
  // this point.
  if (ice != FALSE) return;
  U32 network = 0;
  // The family needs both a successful fetch and a value of exactly 1.
  if (H_DATABASE_bFetchU32(FOURCC("SNID"), &network, nullptr, nullptr) == FALSE || network != 1) return;

  register_family(family(kNmea2000), MENU_NMEA2K_TO_DATA_VIEW);
  for (const NMEA2K_ENTRY& e : kNmea2k) {
    U_MENU_bRegisterHotSubMenuActionMenu(e.title, *family(kNmea2000), nullptr, e.priority, e.action, FALSE, M_BASIC);
  }
}

void CViewSelectMenu::vUnRegisterMenuItem() {
  // Goes through the whole table without looking at flags or items, as these may have changed
  // since the menu was built. Entries are removed before the families they belong to.
  for (const VIEW& row : viewInfo) U_MENU_bUnregisterSubMenuItem(row.subMenu, row.title);
  static const MENU_TITLE kNmea2kOrder[] = {&Select_NMEA2K_Two_Engine_View, &Select_NMEA2K_One_Engine_View,
                                            &Select_NMEA2K_Data_Box, &Select_NMEA2K_Gauge_View};
  for (MENU_TITLE t : kNmea2kOrder) U_MENU_bUnregisterSubMenuItem(*family(kNmea2000), t);
  for (U32 f : {kSonar, kChart, kNmea2000, kSystem}) {
    U_MENU_bUnregisterHotMenuItem(*family(f), kMenuView, SPLIT_FULL_WINDOW);
  }
}

void CViewSelectMenu::vSetViewRegisteration(U32 u32Layer, U8 u8Register) {
  for (VIEW& row : viewInfo) {
    // Any non-zero value counts as TRUE, and a layer without a row changes nothing.
    if (row.layer == u32Layer) row.registered.store(u8Register != 0 ? TRUE : FALSE);
  }
}

// The menu action of one view. A layer that is not active gets only the bad key click, and the
// menus stay open; otherwise the view is requested and the menus are cleared.
template <LAYER_ID layer, FOURCHARID fcid>
void CViewSelectMenu::vSetView() {
  if (T_VIEW_bIsLayerActive(layer) == FALSE) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  auto* msg = H_MEMORY_pNewMessage<MSG_LAYER_FROM_HOT>(CMD_ID_SET_VIEW);
  // The layer is filled in before the message is mailed, as the receiver takes it from there.
  msg->layer = static_cast<U32>(layer);
  // Turns on a view whose item was FALSE, which is why such views can be offered; the update is
  // issued before the mail that asks for the view.
  H_DATABASE_bUpdateValueBoolean(fcid, TRUE, P_NORMAL);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  H_MEMORY_eSendMail(M_VIEW, &msg->header.msghdr, NORMAL_PRIORITY);
  U_MENU_vClearMenus();
}

void GUI_vRegisterSelectViewMenu() { CViewSelectMenu::pGetInstance()->vRegisterMenuItem(); }
void GUI_vUnRegisterSelectViewMenu() { CViewSelectMenu::pGetInstance()->vUnRegisterMenuItem(); }
void GUI_vSetViewRegisteration(U32 LayerID, BOOLEAN bRegister) {
  CViewSelectMenu::pGetInstance()->vSetViewRegisteration(LayerID, bRegister);
}

BOOLEAN bMoreThenOneEngine() { return TRUE; }

// The views menu: holding VIEW opens the select-view express menu on the
// virtual display layer (352), one sub-menu per family of views ("Sonar",
// "Chart", "System", and "NMEA 2000"), each listing the views that are
// registered with the view task and have an on/off item; choosing one turns
// the view on and makes it the current view.
//
// The view-key task builds the menu (GUI_vRegisterSelectViewMenu) when the
// key has been held and takes it down again (GUI_vUnRegisterSelectViewMenu);
// the view task reports which views are registered
// (GUI_vSetViewRegisteration). Those are different threads: the one instance
// is created under a lock on first use, and the `registered` flags are
// atomic.
#pragma once

#include <atomic>

#include "runtime/types.h"
#include "ui/u_menu_msg.h"
#include "ui/u_view.h"

// One selectable view.
struct VIEW {
  MENU_TITLE title;    // the menu entry's text
  MENU_TITLE subMenu;  // the family sub-menu it goes into
  U32 layer;           // its LAYER_ID, also the entry's MENU_PRIORITY
  MENU_FUNCTION action;
  FOURCHARID fcid;                  // its on/off item in the "Views" tab
  std::atomic<BOOLEAN> registered;  // registered with the view task
};

inline constexpr U32 VIEW_SELECT_ROWS = 29;
inline constexpr U32 VIEW_SELECT_SUBNAMES = 6;

class CViewSelectMenu {
 public:
  using pFun = void (*)();

  // The single instance, created on first use (thread-safe).
  static CViewSelectMenu* pGetInstance();

  void vRegisterMenuItem();
  void vUnRegisterMenuItem();
  // Sets `registered` of every row whose layer is u32Layer.
  void vSetViewRegisteration(U32 u32Layer, U8 u8Register);

  // The action behind an entry: the view switched on and made current.
  template <LAYER_ID layer, FOURCHARID fcid>
  static void vSetView();

  // The table and the family names (the menu uses "Sonar", "Chart",
  // "NMEA 2000" and "System").
  static VIEW viewInfo[VIEW_SELECT_ROWS];
  static const MENU_TITLE subname[VIEW_SELECT_SUBNAMES];

  // Tests only: drops the instance (the next pGetInstance creates one); the
  // table's flags stay as they are.
  static void vResetInstanceForTests();

 private:
  CViewSelectMenu() = default;
  [[maybe_unused]] pFun m_Fun = nullptr;  // not used by the operations
  static std::atomic<CViewSelectMenu*> pInstance;
};

// The C entry points of the tasks.
void GUI_vRegisterSelectViewMenu();
void GUI_vUnRegisterSelectViewMenu();
void GUI_vSetViewRegisteration(U32 LayerID, BOOLEAN bRegister);
// TRUE: engine views of more than one engine are offered.
BOOLEAN bMoreThenOneEngine();

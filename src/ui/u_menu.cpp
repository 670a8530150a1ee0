// Client calls of the menu task: build one registration message and post it.
#include "ui/u_menu.h"

#include <cstdio>
#include <cstring>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "ui/t_menu.h"

namespace {

// Shared by send() and by the removal that waits on a semaphore, so the messages built here go out
// at one priority and no call overtakes another by urgency.
constexpr PRIORITY kMenuMessagePriority = NORMAL_PRIORITY;  // 3

// The menu task's mailbox, or 0 while "TMNU" is missing or not valid.
MBOX menu_mailbox() {
  // The lookup is made anew on each call and nothing is cached, so a caller that got FALSE can
  // simply try again once the menu task has published its mailbox. The local starts at 0, and 0 is
  // also what both users of this function test for.
  MBOX mbox = 0;
  return H_DATABASE_bFetchMailbox(FOURCC("TMNU"), &mbox) ? mbox : 0;
}

// Posts a message built by fill(msg); FALSE, nothing allocated, while the
// menu task is not up.
template <class T, class F>
BOOLEAN send(CMD_ID cmd, F&& fill) {
  // The mailbox is fetched before the message is made; in the other order the early return below
  // would have to free a message that nobody receives.
  const MBOX mbox = menu_mailbox();
  if (mbox == 0) return FALSE;
  // T has to be the struct that belongs to cmd. The two are given separately and nothing ties them
  // together, so a wrong pair still compiles and the receiver would read the fields of one struct
  // as those of another.
  T* msg = H_MEMORY_pNewMessage<T>(cmd);
  // fill runs here and is finished before send() returns, which is why the callers may pass
  // lambdas that capture their parameters by reference. It has to come before the post: once
  // posted, the message is the receiver's and must no longer be written from this side.
  fill(*msg);
  H_MEMORY_eSendMail(mbox, &msg->header.msghdr, kMenuMessagePriority);
  // TRUE tells the caller that the message was handed to the mail call. It does not tell what the
  // menu task made of it, since that task handles the message on its own.
  return TRUE;
}

// ---- Placement of a line ----
enum class Place { Express, Quick, Info, MainTab, Sub, TabMenu, Floating };

// Says where a line goes without naming message fields: the small factories below fill it and
// place() translates it. The defaults, USED_BY_ALL and SPLIT_FULL_WINDOW, let the placements that
// have a container name leave out view and split.
struct Placement {
  Place place;
  MENU_TITLE name = nullptr;  // the container's name (tab, sub-menu, info, tabbed or floating menu)
  MENU_TITLE tab = nullptr;   // the tab of a tabbed menu
  LAYER_ID view = USED_BY_ALL;
  SPLIT_WINDOW_TYPE split = SPLIT_FULL_WINDOW;
};

// The one factory that takes view and split from the caller. An express menu has no name, so in
// the message this pair is what identifies the menu.
Placement express(LAYER_ID view, SPLIT_WINDOW_TYPE split) { return {Place::Express, nullptr, nullptr, view, split}; }
// Carries no name either. As quick lines share their command with express lines,
// SPLIT_QUICK_WINDOW is the mark by which the message shows the quick set-up menu.
Placement quick() { return {Place::Quick, nullptr, nullptr, USED_BY_ALL, SPLIT_QUICK_WINDOW}; }
Placement info(MENU_TITLE name) { return {Place::Info, name}; }
Placement main_tab(MENU_TITLE name) { return {Place::MainTab, name}; }
Placement sub(MENU_TITLE name) { return {Place::Sub, name}; }
// Takes two names because a tabbed menu alone does not locate a line. Both are MENU_TITLE, so
// swapped arguments compile: the menu comes first, the tab second.
Placement tab_menu(MENU_TITLE name, MENU_TITLE tab) { return {Place::TabMenu, name, tab}; }
Placement floating(MENU_TITLE name) { return {Place::Floating, name}; }

// Translates a placement into message fields: view and split for every kind, then the name field
// that fits the container. Name fields of the other kinds are not written here and keep what
// H_MEMORY_pNewMessage left in them.
void place(MSG_ADD_MENU_ITEM& m, const Placement& p) {
  m.view = p.view;
  m.splitType = p.split;
  switch (p.place) {
    case Place::Express:
    case Place::Quick:
      // Nothing more to store: the view and split written above already say which menu is meant.
      break;
    case Place::Info:
      m.pInfoMenuName = p.name;
      break;
    case Place::MainTab:
    case Place::Floating:
      // Main tabs and floating menus share this field, so the name alone does not show which of
      // the two is meant. line() keeps them apart by the command it chooses.
      m.pTabName = p.name;
      break;
    case Place::Sub:
      m.pSubMenuName = p.name;
      break;
    case Place::TabMenu:
      m.pTabMenuName = p.name;
      // The tab's name travels inside the descriptor, while the name of the tabbed menu and the
      // other container names sit in the message itself. A removal differs here: its message holds
      // the tab's name directly.
      m.descriptor.pTabMenuTab = p.tab;
      break;
  }
}

// Posts one line: placement, title, priority, level, control and icon; the
// record is filled by record(descriptor.parameters).
template <class F>
BOOLEAN line(const Placement& p, MENU_TITLE title, const ICON* icon, MENU_PRIORITY priority, MENU_USER_LEVEL level,
             MENU_CONTROL control, F&& record) {
  // Floating lines have a command of their own; the other six placements share
  // CMD_ID_REGISTER_MENU_ITEM and are told apart by the fields that place() writes.
  const CMD_ID cmd = p.place == Place::Floating ? CMD_ID_REGISTER_FLOATING_MENU_ITEM : CMD_ID_REGISTER_MENU_ITEM;
  return send<MSG_ADD_MENU_ITEM>(cmd, [&](MSG_ADD_MENU_ITEM& m) {
    // For a tabbed menu this already writes into the descriptor. The assignments below set other
    // members one by one, so that tab name survives; assigning a whole descriptor here would wipe
    // it out.
    place(m, p);
    m.pMenuIcon = icon;
    m.descriptor.pMenuName = title;
    m.descriptor.menuPriority = priority;
    m.descriptor.menuUserLevel = level;
    m.descriptor.control = control;
    // record has to fill the member that belongs to control. They are separate arguments and
    // nothing checks that they agree: M_SLIDER goes with r.slider, for example, and M_CHECK_BOX
    // goes with r.checkList.
    record(m.descriptor.parameters);
  });
}

// ---- The records by control kind ----
auto action(MENU_FUNCTION fn, BOOLEAN confirm, const ICON* selectorIcon = nullptr, MENU_FUNCTION fn2 = nullptr) {
  // Captures by value because the lambda is returned and runs later, inside line(), when the
  // parameters of this function no longer exist. The same holds for the other record builders
  // below. What is copied are the pointers, not the things they point to.
  return [=](CONTROL_PARAMETERS& r) {
    r.action.pt2Function = fn;
    // Null unless the caller gives a second function, which just the hold variant of the tabbed
    // menu's action line does.
    r.action.pt2Function2 = fn2;
    r.action.confirm = confirm;
    r.action.pSelectorIcon = selectorIcon;
  };
}

// Builds the record of a line that offers several actions. choices and fns run in parallel over
// count entries, so entry 2 of one belongs to entry 2 of the other. The record keeps the
// addresses, so the arrays must still exist when the menu task reads them; arrays on the caller's
// stack could be gone by then.
auto action_list(const MENU_TITLE* choices, const MENU_FUNCTION* fns, U32 count, FOURCHARID fcid,
                 const BOOLEAN* confirm, const ICON* selectorIcon = nullptr, BOOLEAN active = FALSE) {
  return [=](CONTROL_PARAMETERS& r) {
    r.actionList.pActionListChoices = choices;
    r.actionList.numberChoices = count;
    r.actionList.pt2Function = fns;
    r.actionList.FourCharId = fcid;
    // A pointer here, where action() takes a single BOOLEAN. It may be null: the sub-menu variant
    // of the action list has no such parameter and passes null.
    r.actionList.bConfirm = confirm;
    r.actionList.pSelectorIcon = selectorIcon;
    // FALSE by default; the floating action list is the one caller that sends TRUE.
    r.actionList.bIsActive = active;
  };
}

// Serves text selectors and icon selectors alike. Callers give either texts or icons and pass null
// for the other, and the control is M_SELECTION_BOX in both cases, so the non-null list is what
// shows the kind. count covers the list that is given as well as values.
auto selector(FOURCHARID fcid, U32 count, const MENU_TITLE* texts, const ICON* const* icons, const U32* values) {
  return [=](CONTROL_PARAMETERS& r) {
    r.selector.FourCharId = fcid;
    r.selector.numberSelections = count;
    r.selector.pSelectionList = texts;
    r.selector.pSelectionIcons = icons;
    r.selector.pSelectionValueArray = values;
  };
}

// Builds one record for plain, immediate and variable-step sliders; the control passed to line()
// or single_centered() tells them apart. levels and multipliers are given together for
// M_SLIDER_VARIABLE_STEP and stay null for the other two.
auto slider(FOURCHARID fcid, const MENU_LIMITS* limits, MENU_TITLE left, MENU_TITLE right, MENU_TITLE suffix,
            const MENU_STEP_LEVELS* levels = nullptr, const MENU_STEP_MULTIPLIER* multipliers = nullptr,
            const ICON* selectorIcon = nullptr) {
  return [=](CONTROL_PARAMETERS& r) {
    r.slider.FourCharId = fcid;
    r.slider.pLimits = limits;
    r.slider.pCtrlTextLeft = left;
    r.slider.pCtrlTextRight = right;
    r.slider.valueStrSuffix = suffix;
    r.slider.pLevels = levels;
    r.slider.pMultipliers = multipliers;
    // Separate from the icon of the line, which line() stores in the message. The slider calls
    // whose names end in WithIcon fill this one.
    r.slider.pSelectorIcon = selectorIcon;
  };
}

// Takes the same five arguments as progress() and as the first part of slider(), but writes
// another member of the record. Changing a line from one kind to another therefore means changing
// both the builder and the control.
auto num_entry(FOURCHARID fcid, const MENU_LIMITS* limits, MENU_TITLE left, MENU_TITLE right, MENU_TITLE suffix) {
  return [=](CONTROL_PARAMETERS& r) {
    r.numEntry.FourCharId = fcid;
    r.numEntry.pLimits = limits;
    r.numEntry.pCtrlTextLeft = left;
    r.numEntry.pCtrlTextRight = right;
    r.numEntry.valueStrSuffix = suffix;
  };
}

// Kept apart from num_entry() although the fields match by name, because M_PROGRESS_BAR goes with
// r.progress. As elsewhere limits is stored as an address, so the MENU_LIMITS must outlive the
// call.
auto progress(FOURCHARID fcid, const MENU_LIMITS* limits, MENU_TITLE left, MENU_TITLE right, MENU_TITLE suffix) {
  return [=](CONTROL_PARAMETERS& r) {
    r.progress.FourCharId = fcid;
    r.progress.pLimits = limits;
    r.progress.pCtrlTextLeft = left;
    r.progress.pCtrlTextRight = right;
    r.progress.valueStrSuffix = suffix;
  };
}

// Describes a line that leads on to sub-menus. choices, names and icons are three lists under one
// count, so a change in the length of one has to be made in the others that are given.
auto sub_menu(const MENU_TITLE* choices, const MENU_TITLE* names, const ICON* const* icons, U32 count,
              MENU_FUNCTION fn = nullptr) {
  return [=](CONTROL_PARAMETERS& r) {
    r.submenu.pSubMenuChoices = choices;
    r.submenu.pSubMenuNames = names;
    r.submenu.pSubMenuIcons = icons;
    r.submenu.numberChoices = count;
    // Null for the sub-menu lines other than the main-tab variant with an action, which passes a
    // function here in addition to its lists.
    r.submenu.pt2Function = fn;
    // Fixed to FALSE with no parameter for it, in contrast to action_list(), where a caller can
    // ask for TRUE.
    r.submenu.bIsActive = FALSE;
  };
}

// Serves check lists and check boxes, which differ in their control alone. There is no FourCharId
// in this record: the state is reached through the two functions, and context travels beside them
// so that one pair of functions can serve several lines.
auto check_list(U32 context, GET_CHECK_FUNC get, SET_CHECK_FUNC set) {
  return [=](CONTROL_PARAMETERS& r) {
    r.checkList.context = context;
    r.checkList.getCheck = get;
    r.checkList.setCheck = set;
  };
}

// The smallest record: the id is all a check mark adds to the title, priority and level that
// line() already stores.
auto check_mark(FOURCHARID fcid) {
  return [=](CONTROL_PARAMETERS& r) { r.checkMark.FourCharId = fcid; };
}

// Copies an alternative title: up to 40 bytes, zero-padded, the last byte
// always zero. Null: no title, and bDisplayAltName goes out FALSE.
void alt_name(char (&dest)[MENU_ALT_NAME_SIZE], BOOLEAN* pDisplay, const char* src) {
  // The callers store their own flag before they call this, so a null title overrides a TRUE. dest
  // is not written in this case, which means that a reader of the message has to look at the flag
  // before the text.
  if (src == nullptr) {
    *pDisplay = FALSE;
    return;
  }
  size_t i = 0;
  // Testing i + 1 keeps the last byte out of the copy. With the 40-byte buffer a title of 60 bytes
  // is cut after 39: bytes 0 to 38 are copied and i stops at 39.
  for (; i + 1 < MENU_ALT_NAME_SIZE && src[i] != '\0'; ++i) dest[i] = src[i];
  // Continues from where the copy stopped. After "ABC" i is 3 and bytes 3 to 39 become zero; after
  // a title that was cut, the loop still runs once and writes the closing zero at byte 39.
  for (; i < MENU_ALT_NAME_SIZE; ++i) dest[i] = '\0';
}

// A removal (command 31 or 25) with the given fields.
BOOLEAN removal(CMD_ID cmd, MENU_TITLE item, MENU_TITLE tab, LAYER_ID view, SPLIT_WINDOW_TYPE split, MENU_TITLE subMenu,
                MENU_TITLE tabMenu, MENU_TITLE tabMenuTab) {
  // Names the container in the same terms as a registration, so that the line can be found again.
  // All the name fields are written, null ones included, whereas place() writes just those that
  // apply.
  return send<MSG_REMOVE_MENU>(cmd, [&](MSG_REMOVE_MENU& m) {
    m.pMenuName = item;
    // Holds a tab or a floating menu, as in place(); again the command says which of the two is
    // meant.
    m.pTabName = tab;
    m.view = view;
    m.splitType = split;
    m.pSubMenuName = subMenu;
    m.pTabMenuName = tabMenu;
    m.pTabMenuTab = tabMenuTab;
  });
}

// A single-centred line (command 28): the menu's name is the line's title.
template <class F>
BOOLEAN single_centered(MENU_TITLE title, const ICON* icon, MENU_CONTROL control, BOOLEAN bDisplay, BOOLEAN bLoop,
                        F&& record) {
  // Bypasses line() and place() because this kind has its own message type and command, and its
  // message carries two display flags that the ordinary line message is not given.
  return send<MSG_ADD_SINGLE_CENTERED_MENU_ITEM>(CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM,
                                                 [&](MSG_ADD_SINGLE_CENTERED_MENU_ITEM& m) {
                                                   // The title serves twice, as the name of the menu
                                                   // and, below, as the title of its line. A caller
                                                   // therefore uses this one name for the later
                                                   // activation and for the removal.
                                                   m.pTabName = title;
                                                   m.view = USED_BY_ALL;
                                                   m.splitType = SPLIT_FULL_WINDOW;
                                                   m.pMenuIcon = icon;
                                                   m.descriptor.pMenuName = title;
                                                   // Priority and level are fixed instead of being
                                                   // parameters: with one line in the menu there is
                                                   // nothing to put in order.
                                                   m.descriptor.menuPriority = MENU_PRIORITY_0;
                                                   m.descriptor.menuUserLevel = M_BASIC;
                                                   m.descriptor.control = control;
                                                   // As in line(), the record must suit control. The
                                                   // callers use the selector() and slider() builders
                                                   // here, so both ways of registering fill the records
                                                   // alike.
                                                   record(m.descriptor.parameters);
                                                   m.bDisplayMenu = bDisplay;
                                                   m.bLoopSelection = bLoop;
                                                 });
}

void header_only(CMD_ID cmd) {
  // Clear, hide and restore say everything with their command, so MSG_CLEAR_MENU serves as the
  // carrier for the three and the fill is empty. The result of send() is dropped, and the callers
  // do not learn whether the menu task was up.
  send<MSG_CLEAR_MENU>(cmd, [](MSG_CLEAR_MENU&) {});
}

}  // namespace

// ---- Express menus ----
BOOLEAN U_MENU_bRegisterHotActionMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  // This is the pattern for the registrations below: a factory says where the line goes, the
  // control says what it is, and a builder fills the matching record. confirm is a single BOOLEAN
  // here because there is just one function.
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_ACTION,
              action(p2Function, bConfirm));
}

// bConfirm points to an array here, not to a value as in the single-action call above. The titles,
// functions and confirm flags stay in the caller's arrays; the message holds their addresses.
BOOLEAN U_MENU_bRegisterHotActionListMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          const MENU_TITLE* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                          U32 u32numActionItems, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId, const BOOLEAN* bConfirm) {
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_ACTION_LIST,
              action_list(pActionListChoices, pt2Function, u32numActionItems, FourCharId, bConfirm));
}

// Sends the same record as the plain action list. M_ACTION_LIST_SHRUNKEN is the whole difference,
// so a change to the record in action_list() reaches both forms.
BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority, const MENU_TITLE* pActionListChoices,
                                                  const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                  MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType,
                                                  FOURCHARID FourCharId, const BOOLEAN* bConfirm) {
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_ACTION_LIST_SHRUNKEN,
              action_list(pActionListChoices, pt2Function, u32numActionItems, FourCharId, bConfirm));
}

BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions, const ICON* const* pSelectionIcons,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                            SPLIT_WINDOW_TYPE splitType) {
  // The null is the text list: an icon selector goes out as M_SELECTION_BOX, like a text selector,
  // with the icon list filled instead.
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_SELECTION_BOX,
              selector(FourCharId, numSelctions, nullptr, pSelectionIcons, pSelectionValues));
}

// pLimits is passed on as an address. A MENU_LIMITS built on the caller's stack could be gone when
// the menu task gets to the message, so callers need storage that lasts.
BOOLEAN U_MENU_bRegisterHotNumEntryMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                        MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                        MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_NUMERIC_ENTRY,
              num_entry(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterHotProgBarMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                       MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel,
                                       LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  // The progress() builder and M_PROGRESS_BAR belong together; the parameter list matches that of
  // the numeric entry, so the compiler would not notice if one of the two were exchanged.
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_PROGRESS_BAR,
              progress(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterHotSelectorMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, U32 numSelctions, const MENU_TITLE* pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType) {
  // Here the null stands in the place of the icon list, the reverse of the icon selector.
  // selector() takes texts before icons, and the two pointer types differ, so a swap of the lists
  // is caught by the compiler.
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_SELECTION_BOX,
              selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

// A plain slider: levels, multipliers and the selector icon are left to the null defaults of
// slider(). The icon given here is that of the line.
BOOLEAN U_MENU_bRegisterHotSliderMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                      MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_SLIDER,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// pLevels and pMultipliers come before the control texts in this signature but after them in
// slider(), so the call below has to reorder them. Their types differ from MENU_TITLE.
BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                             const MENU_STEP_LEVELS* pLevels, const MENU_STEP_MULTIPLIER* pMultipliers,
                                             MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                             MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                             SPLIT_WINDOW_TYPE splitType) {
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix, pLevels, pMultipliers));
}

BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                               MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                               SPLIT_WINDOW_TYPE splitType) {
  // An immediate slider needs no data beyond that of a plain one; the control alone asks for the
  // other behaviour, and the step tables stay null.
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_SLIDER_IMMEDIATE,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              const MENU_TITLE* pSumMenuChoices, const MENU_TITLE* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  // M_SUB_MENU_HOT instead of M_SUB_MENU is the one thing that sets this call apart from
  // U_MENU_bRegisterHotSubMenu; the record is the same.
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_SUB_MENU_HOT,
              sub_menu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

// Posts the line that leads to the sub-menus, not the sub-menus themselves. Those are containers
// with a call of their own, U_MENU_bRegisterSubMenu, and their lines come through the calls that
// use sub().
BOOLEAN U_MENU_bRegisterHotSubMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                   const MENU_TITLE* pSumMenuChoices, const MENU_TITLE* pSumMenuNames,
                                   const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                   LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return line(express(view, splitType), pMenuName, pMenuIcon, menuPriority, userLevel, M_SUB_MENU,
              sub_menu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

// ---- Quick set-up menu ----
BOOLEAN U_MENU_bRegisterQuickSliderMenu(MENU_TITLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                        MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                        MENU_USER_LEVEL userLevel) {
  // Quick lines take no icon, view or split from the caller: the icon is null and the rest comes
  // from quick().
  return line(quick(), pMenuName, nullptr, menuPriority, userLevel, M_SLIDER,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Offers texts and no icons; unlike express, main and sub-menu lines, the quick menu has no icon
// selector call here.
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(MENU_TITLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          U32 numSelctions, const MENU_TITLE* pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return line(quick(), pMenuName, nullptr, menuPriority, userLevel, M_SELECTION_BOX,
              selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(MENU_TITLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                               const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels,
                                               const MENU_STEP_MULTIPLIER* pMultipliers, MENU_TITLE pControlTextLeft,
                                               MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                               MENU_USER_LEVEL userLevel) {
  // The step tables sit behind the suffix in slider(), which is why they come last here although
  // the signature names them before the texts.
  return line(quick(), pMenuName, nullptr, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix, pLevels, pMultipliers));
}

// ---- Info menus ----
BOOLEAN U_MENU_bRegisterInfoActionListMenu(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName, MENU_PRIORITY menuPriority,
                                           const MENU_TITLE* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm) {
  // The title of the line is the first parameter and the info menu the second, while line() takes
  // the container first. Both are MENU_TITLE, so the order has to be watched by hand.
  return line(info(pInfoMenuName), pMenuName, nullptr, menuPriority, userLevel, M_ACTION_LIST,
              action_list(pActionListChoices, pt2Function, u32numActionItems, fourCharId, bConfirm));
}

// pSelectorIcon ends up in the action-list record. The icon of the line itself stays null, as it
// does for the other info-menu lines.
BOOLEAN U_MENU_bRegisterInfoActionListMenuWithIcon(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName,
                                                   const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                                   const MENU_TITLE* pActionListChoices,
                                                   const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                   MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                                   const BOOLEAN* bConfirm) {
  return line(info(pInfoMenuName), pMenuName, nullptr, menuPriority, userLevel, M_ACTION_LIST,
              action_list(pActionListChoices, pt2Function, u32numActionItems, fourCharId, bConfirm, pSelectorIcon));
}

BOOLEAN U_MENU_bRegisterInfoActionMenu(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  // With the icon arguments left out, both the line's icon and the selector icon go out as null.
  return line(info(pInfoMenuName), pMenuName, nullptr, menuPriority, userLevel, M_ACTION, action(p2Function, bConfirm));
}

BOOLEAN U_MENU_bRegisterInfoActionMenuWithIcon(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  // The selector icon is the third parameter of action(); the second function, which follows it,
  // keeps its null default.
  return line(info(pInfoMenuName), pMenuName, nullptr, menuPriority, userLevel, M_ACTION,
              action(p2Function, bConfirm, pSelectorIcon));
}

// Lines of an info menu take view and split from the defaults of Placement, so the menu's name
// alone says where this slider goes.
BOOLEAN U_MENU_bRegisterInfoSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                       MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                       MENU_USER_LEVEL userLevel) {
  return line(info(pInfoMenuName), pMenuName, nullptr, menuPriority, userLevel, M_SLIDER,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterInfoSliderMenuWithIcon(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                               MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  // The two nulls are the levels and the multipliers. They have to be written out to reach the
  // selector icon, which comes after them in slider(); the control stays M_SLIDER, as no step
  // tables are given.
  return line(
      info(pInfoMenuName), pMenuName, nullptr, menuPriority, userLevel, M_SLIDER,
      slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix, nullptr, nullptr, pSelectorIcon));
}

// ---- Main-menu tabs ----
BOOLEAN U_MENU_bRegisterMainActionMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  // The tab is named by its title alone. The call does not check that the tab has been registered;
  // it posts the line whatever the state of the menus.
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_ACTION, action(p2Function, bConfirm));
}

// The tab's name is the second parameter, after the title of the line. fourCharId is stored in the
// record with the choices, and bConfirm is again a pointer that belongs to the caller.
BOOLEAN U_MENU_bRegisterMainActionListMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                           const MENU_TITLE* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm) {
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_ACTION_LIST,
              action_list(pActionListChoices, pt2Function, u32numActionItems, fourCharId, bConfirm));
}

BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions,
                                             const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel) {
  // Null texts and filled icons mark the icon form, as in the express menu; pSelectionValues is
  // counted by numSelctions together with the icons.
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_SELECTION_BOX,
              selector(FourCharId, numSelctions, nullptr, pSelectionIcons, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterMainNumEntryMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                         MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                         MENU_USER_LEVEL userLevel) {
  // The left and right texts are both MENU_TITLE and follow each other, so exchanging them
  // compiles and would put them on the wrong sides of the record.
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_NUMERIC_ENTRY,
              num_entry(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterMainProgBarMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                        MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                        MENU_USER_LEVEL userLevel) {
  // Posts the static description of the bar: an id, limits and texts. No current value is part of
  // the message, so FourCharId is the one link to it.
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_PROGRESS_BAR,
              progress(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// The values are passed as an array of their own, so they need not be 0, 1, 2 and so on. The array
// has to hold numSelctions entries, one beside each text.
BOOLEAN U_MENU_bRegisterMainSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, U32 numSelctions, const MENU_TITLE* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_SELECTION_BOX,
              selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterMainSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                       MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                       MENU_USER_LEVEL userLevel) {
  // The same builder and control as the express slider; the placement is what differs, and with it
  // the name field that the message uses.
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_SLIDER,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// pLevels and pMultipliers are given as a pair; slider() stores both addresses as they come and
// does not check one against the other.
BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                              FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                              const MENU_STEP_LEVELS* pLevels, const MENU_STEP_MULTIPLIER* pMultipliers,
                                              MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                              MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix, pLevels, pMultipliers));
}

// The main-tab call that lets the caller set the icon of the line; the other main-tab
// registrations send null for it. pSubMenuIcons is something else: the list of icons that goes
// with the choices.
BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(MENU_TITLE pMenuName, MENU_TITLE pTabName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, const MENU_TITLE* pSumMenuChoices,
                                            const MENU_TITLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                            U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  return line(main_tab(pTabName), pMenuName, pMenuIcon, menuPriority, userLevel, M_SUB_MENU,
              sub_menu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

BOOLEAN U_MENU_bRegisterMainSubMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                    const MENU_TITLE* pSumMenuChoices, const MENU_TITLE* pSumMenuNames,
                                    const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  // The icon is null and the function in the record stays at its null default, which leaves a line
  // described by its lists alone.
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_SUB_MENU,
              sub_menu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

// p2Function goes into the sub-menu record next to the lists and does not replace them, so the
// line still needs its choices and names.
BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                              const MENU_TITLE* pSumMenuChoices, const MENU_TITLE* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, MENU_FUNCTION p2Function) {
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_SUB_MENU,
              sub_menu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus, p2Function));
}

BOOLEAN U_MENU_bRegisterMainTabMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                    const MENU_TITLE* pTabMenuNames, U32 u32numTabbedMenus,
                                    const ICON* const* activeIcons, const ICON* const* inactiveIcons,
                                    DRAW_DATABOX_FUNCTION pDrawDatabox, BOOLEAN* pTabActive,
                                    MENU_USER_LEVEL userLevel) {
  // The record is filled in place because no other call registers a tabbed menu, so there is no
  // builder to share.
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_TABBED_MENU,
              [=](CONTROL_PARAMETERS& r) {
                r.tabmenu.pTabMenuNames = pTabMenuNames;
                // One count for the names and for both icon lists, so the three arrays have to be
                // of the same length.
                r.tabmenu.numberChoices = u32numTabbedMenus;
                r.tabmenu.pTabActiveIcons = activeIcons;
                r.tabmenu.pTabInactiveIcons = inactiveIcons;
                r.tabmenu.pDrawDatabox = pDrawDatabox;
                // A writable pointer to the caller's own flags, not a copy. The memory stays
                // shared with whoever reads the record, so it has to live as long as the line is
                // in use.
                r.tabmenu.pTabActive = pTabActive;
                r.tabmenu.bIsActive = FALSE;
              });
}

BOOLEAN U_MENU_bRegisterMainMenuCheckMarkMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                              FOURCHARID FourCharId, MENU_USER_LEVEL userLevel) {
  // Neither the signature nor the record has an icon, limits or a list: the id is the one link
  // between the line and its state.
  return line(main_tab(pTabName), pMenuName, nullptr, menuPriority, userLevel, M_CHECK_MARK, check_mark(FourCharId));
}

// ---- Sub-menus ----
BOOLEAN U_MENU_bRegisterSubMenuVarStepSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName,
                                                 MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                                 const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels,
                                                 const MENU_STEP_MULTIPLIER* pMultipliers, MENU_TITLE pControlTextLeft,
                                                 MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                                 MENU_USER_LEVEL userLevel) {
  // The step tables are stored as addresses in the same way as the limits, so the three objects
  // need to outlive this call. The line's icon is null, as there is no parameter for it.
  return line(sub(pSubMenuName), pMenuName, nullptr, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix, pLevels, pMultipliers));
}

// pSubMenuName names the sub-menu that holds the line. It travels in a field of its own, so a main
// tab with an equal title is not confused with it.
BOOLEAN U_MENU_bRegisterSubMenuActionMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel) {
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_ACTION, action(p2Function, bConfirm));
}

// The word Hot refers to the control here, not to the place: the line goes into a sub-menu like
// the one above, with M_ACTION_HOT instead of M_ACTION, and not into an express menu.
BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                             MENU_USER_LEVEL userLevel) {
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_ACTION_HOT,
              action(p2Function, bConfirm));
}

BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority, const MENU_TITLE* pActionListChoices,
                                              const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                              MENU_USER_LEVEL userLevel, FOURCHARID FourCharId) {
  // The last argument is the confirm list. This signature offers none, so null goes out, unlike
  // the action lists of the express, info, main and floating menus, which pass on what the caller
  // gives.
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_ACTION_LIST,
              action_list(pActionListChoices, pt2Function, u32numActionItems, FourCharId, nullptr));
}

// pMenuIcon and pSelectionIcons have different jobs: the first is the icon of the line, the second
// the list to choose from. Just the second is counted by numSelctions.
BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                                MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel) {
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_SELECTION_BOX,
              selector(FourCharId, numSelctions, nullptr, pSelectionIcons, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                            MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                            MENU_USER_LEVEL userLevel) {
  // The line's icon goes into the message while the limits and texts go into the record, so the
  // icon can be null without touching the entry itself.
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_NUMERIC_ENTRY,
              num_entry(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Differs from the numeric entry above in builder and control; both must be changed together if a
// line is turned from one into the other.
BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                           MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                           const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                           MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                           MENU_USER_LEVEL userLevel) {
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_PROGRESS_BAR,
              progress(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// With texts given, the icon list is null even though the line has an icon: pMenuIcon belongs to
// the line and says nothing about the kind of selector.
BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                            const MENU_TITLE* pSelectionList, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel) {
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_SELECTION_BOX,
              selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                          MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                          MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  // pMenuIcon is the line's icon. The slider's own selector icon is not offered here and goes out
  // as null.
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_SLIDER,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// u32Context is handed through untouched. It lets one getCheck and setCheck pair be registered for
// several lines, each with its own number.
BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                             SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel) {
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_CHECK_LIST,
              check_list(u32Context, getCheck, setCheck));
}

// Takes the same parameters and sends the same record as the check list above; M_CHECK_BOX is what
// makes it a box, so check_list() must go on suiting both.
BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                            SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel) {
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_CHECK_BOX,
              check_list(u32Context, getCheck, setCheck));
}

BOOLEAN U_MENU_bRegisterSubMenuCheckMarkMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, MENU_USER_LEVEL userLevel) {
  // The icon is null because this signature has none, in contrast to the check list and check box,
  // where the caller gives one.
  return line(sub(pSubMenuName), pMenuName, nullptr, menuPriority, userLevel, M_CHECK_MARK, check_mark(FourCharId));
}

// Nests one sub-menu in another. pSubMenuName is the sub-menu in which the line stands, while
// pSumMenuNames lists the ones it leads to, so the two must not be mixed up.
BOOLEAN U_MENU_bRegisterSubMenuSubMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, const MENU_TITLE* pSumMenuChoices,
                                       const MENU_TITLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_SUB_MENU,
              sub_menu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

BOOLEAN U_MENU_bRegisterSubMenuLeftRightActionMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                                   MENU_TITLE pLeftOption, MENU_FUNCTION pLeftPressFunction,
                                                   MENU_FUNCTION pLeftReleaseFunction, MENU_TITLE pRightOption,
                                                   MENU_FUNCTION pRightPressFunction,
                                                   MENU_FUNCTION pRightReleaseFunction, MENU_PRIORITY menuPriority,
                                                   MENU_USER_LEVEL userLevel) {
  return line(sub(pSubMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_LEFT_RIGHT_ACTION,
              [=](CONTROL_PARAMETERS& r) {
                // The braces fill one side in the order of its members: the option's title, a
                // flag, the press function, the release function. The flag is TRUE for both sides
                // and is not open to the caller. Press and release have the same type, so a swap
                // of the two would compile.
                r.leftRightAction.left = {pLeftOption, TRUE, pLeftPressFunction, pLeftReleaseFunction};
                r.leftRightAction.right = {pRightOption, TRUE, pRightPressFunction, pRightReleaseFunction};
              });
}

// ---- Tabs of tabbed menus ----
BOOLEAN U_MENU_bRegisterTabMenuSubMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                       MENU_PRIORITY menuPriority, const MENU_TITLE* pSumMenuChoices,
                                       const MENU_TITLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  // Menu and tab are passed on in the order in which tab_menu() expects them. The title of the
  // line comes before both in the signature.
  return line(tab_menu(pTabMenuName, pTabMenuTab), pMenuName, nullptr, menuPriority, userLevel, M_SUB_MENU,
              sub_menu(pSumMenuChoices, pSumMenuNames, pSubMenuIcons, u32numSubMenus));
}

// bConfirm is a plain value and applies to p2Function. The record's second function is left null
// here, which is the difference from the hold variant below.
BOOLEAN U_MENU_bRegisterTabMenuActionMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                          const ICON* pMenuIcon, MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function,
                                          BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  return line(tab_menu(pTabMenuName, pTabMenuTab), pMenuName, pMenuIcon, menuPriority, userLevel, M_ACTION,
              action(p2Function, bConfirm));
}

BOOLEAN U_MENU_bRegisterTabMenuActionMenuHold(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                              const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              MENU_FUNCTION p2Function, MENU_FUNCTION p2Function2, BOOLEAN bConfirm,
                                              MENU_USER_LEVEL userLevel) {
  // The null fills the place of the selector icon so that p2Function2 lands in the second
  // function. The control is still M_ACTION, so a non-null second function is what shows a hold
  // line in the message.
  return line(tab_menu(pTabMenuName, pTabMenuTab), pMenuName, pMenuIcon, menuPriority, userLevel, M_ACTION,
              action(p2Function, bConfirm, nullptr, p2Function2));
}

// Three titles in a row have the same type: the line, the tabbed menu, the tab. An exchange
// compiles and posts the line to another place, so the order needs care when a call is added.
BOOLEAN U_MENU_bRegisterTabMenuSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            U32 numSelctions, const MENU_TITLE* pSelectionList,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return line(tab_menu(pTabMenuName, pTabMenuTab), pMenuName, pMenuIcon, menuPriority, userLevel, M_SELECTION_BOX,
              selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterTabMenuIconSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                                const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                                FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel) {
  // The null and the icon list change places against the text selector above; control, count and
  // values stay as they are.
  return line(tab_menu(pTabMenuName, pTabMenuTab), pMenuName, pMenuIcon, menuPriority, userLevel, M_SELECTION_BOX,
              selector(FourCharId, numSelctions, nullptr, pSelectionIcons, pSelectionValues));
}

// The tab is stored in the descriptor and the slider data in the parameters inside that same
// descriptor, and neither write disturbs the other.
BOOLEAN U_MENU_bRegisterTabMenuSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                          const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                          MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                          MENU_USER_LEVEL userLevel) {
  return line(tab_menu(pTabMenuName, pTabMenuTab), pMenuName, pMenuIcon, menuPriority, userLevel, M_SLIDER,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterTabMenuCheckMarkMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                             MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                             MENU_USER_LEVEL userLevel) {
  // No icon is taken from the caller, as with the check marks of main tabs and sub-menus.
  return line(tab_menu(pTabMenuName, pTabMenuTab), pMenuName, nullptr, menuPriority, userLevel, M_CHECK_MARK,
              check_mark(FourCharId));
}

// ---- Floating menus ----
BOOLEAN U_MENU_bRegisterFloatingMenuCheckListMenu(MENU_TITLE pMenuName, MENU_TITLE pFloatingMenuName,
                                                  const ICON* pMenuIcon, MENU_PRIORITY menuPriority, U32 u32Context,
                                                  GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck,
                                                  MENU_USER_LEVEL userLevel) {
  // In this call and the next the title of the line comes first and the floating menu second. The
  // floating calls after them take the menu first. All are MENU_TITLE, so a mix-up is not caught
  // by the compiler.
  return line(floating(pFloatingMenuName), pMenuName, pMenuIcon, menuPriority, userLevel, M_CHECK_LIST,
              check_list(u32Context, getCheck, setCheck));
}

BOOLEAN U_MENU_bRegisterFloatingCheckMarkMenu(MENU_TITLE pMenuName, MENU_TITLE pFloatingMenuName,
                                              const ICON* /*pMenuIcon: not used*/, MENU_PRIORITY menuPriority,
                                              FOURCHARID FourCharId, MENU_USER_LEVEL userLevel) {
  // The caller's icon is not passed on: the parameter has no name and the line goes out with null,
  // whatever was given. It keeps the signature in step with the check-list call above.
  return line(floating(pFloatingMenuName), pMenuName, nullptr, menuPriority, userLevel, M_CHECK_MARK,
              check_mark(FourCharId));
}

// From here on the floating menu is the first parameter and the title of its line the second, the
// order in which line() takes them.
BOOLEAN U_MENU_bRegisterFloatingSelectorMenu(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName,
                                             const ICON* pFloatingMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions, const MENU_TITLE* pSelectionList,
                                             const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return line(floating(pFloatingMenuName), pFloatingMenuItemName, pFloatingMenuIcon, menuPriority, userLevel,
              M_SELECTION_BOX, selector(FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterFloatingIconSelectorMenu(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName,
                                                 const ICON* pFloatingMenuIcon, MENU_PRIORITY menuPriority,
                                                 FOURCHARID FourCharId, U32 numSelctions,
                                                 const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                 MENU_USER_LEVEL userLevel) {
  // pFloatingMenuIcon becomes the icon of this line, in spite of its name; the icons to choose
  // from are in the separate list.
  return line(floating(pFloatingMenuName), pFloatingMenuItemName, pFloatingMenuIcon, menuPriority, userLevel,
              M_SELECTION_BOX, selector(FourCharId, numSelctions, nullptr, pSelectionIcons, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterFloatingActionMenu(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName,
                                           const ICON* pFloatingMenuIcon, MENU_PRIORITY menuPriority,
                                           MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  // Here the icon goes into the action record as the selector icon, while the line's own icon is
  // null. In the floating selector calls above the parameter of the same name is the line's icon,
  // so the two uses should not be merged.
  return line(floating(pFloatingMenuName), pFloatingMenuItemName, nullptr, menuPriority, userLevel, M_ACTION,
              action(p2Function, bConfirm, pFloatingMenuIcon));
}

BOOLEAN U_MENU_bRegisterFloatingActionListMenu(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               const MENU_TITLE* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                               U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                               const BOOLEAN* bConfirm) {
  // The closing TRUE sets bIsActive in the record. It is the last parameter of action_list(), so
  // the selector icon before it has to be passed as well, even when it is null.
  return line(
      floating(pFloatingMenuName), pFloatingMenuItemName, nullptr, menuPriority, userLevel, M_ACTION_LIST,
      action_list(pActionListChoices, pt2Function, u32numActionItems, fourCharId, bConfirm, pSelectorIcon, TRUE));
}

BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon,
                                                  const ICON* pFloatingMenuItemActiveIcon, BOOLEAN bDispIconAlways,
                                                  BOOLEAN bDispIconOnly, MENU_PRIORITY menuItemPriority,
                                                  MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel) {
  // Two icons travel by two ways: the normal one as the icon of the line, the active one in the
  // record. The record is filled in place, as no other call uses M_ACTION_EXT.
  return line(floating(pFloatingMenuName), pFloatingMenuItemName, pFloatingMenuItemIcon, menuItemPriority, userLevel,
              M_ACTION_EXT, [=](CONTROL_PARAMETERS& r) {
                r.actionExt.pt2Function = p2Function;
                r.actionExt.confirm = bConfirm;
                // Both display flags are passed on as given, and no combination of the two is
                // turned down or changed here.
                r.actionExt.bDispIconAlways = bDispIconAlways;
                r.actionExt.bDispIconOnly = bDispIconOnly;
                r.actionExt.pMenuActiveIcon = pFloatingMenuItemActiveIcon;
              });
}

BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(MENU_TITLE pFloatingMenuName, MENU_TITLE pSliderName,
                                               const ICON* pFloatingMenuItemIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                               MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel) {
  // pSliderName is the title of the line, and the icon is that of the line too; the selector icon
  // inside the record stays null.
  return line(floating(pFloatingMenuName), pSliderName, pFloatingMenuItemIcon, menuPriority, userLevel, M_SLIDER,
              slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Adds the selector icon to the call above. pFloatingMenuItemIcon and pSelectorIcon have the same
// type and stand side by side, so their order matters: the first goes into the message, the second
// into the slider record.
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItemWithIcon(MENU_TITLE pFloatingMenuName, MENU_TITLE pSliderName,
                                                       const ICON* pFloatingMenuItemIcon, const ICON* pSelectorIcon,
                                                       MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                                       const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                                       MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                                       MENU_USER_LEVEL userLevel) {
  return line(
      floating(pFloatingMenuName), pSliderName, pFloatingMenuItemIcon, menuPriority, userLevel, M_SLIDER,
      slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix, nullptr, nullptr, pSelectorIcon));
}

// ---- Containers, removals and activations ----
BOOLEAN U_MENU_bRegisterTab(MENU_TITLE pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel) {
  // A tab is a container and not a line, so it has its own message and does not pass through
  // place(). The lines that belong on it repeat this title through main_tab().
  return send<MSG_ADD_MENU_TAB>(CMD_ID_REGISTER_MENU_TAB, [&](MSG_ADD_MENU_TAB& m) {
    m.pTabName = pTabName;
    m.priority = priority;
    m.pTabIcon = pTabIcon;
    m.menuUserLevel = userLevel;
  });
}

BOOLEAN U_MENU_bRegisterSubMenu(MENU_TITLE pSubMenuName, MENU_PRIORITY priority, const ICON* pMenuIcon,
                                MENU_USER_LEVEL userLevel) {
  return send<MSG_ADD_SUB_MENU>(CMD_ID_REGISTER_SUB_MENU, [&](MSG_ADD_SUB_MENU& m) {
    m.pSubMenuName = pSubMenuName;
    // The caller gives a MENU_PRIORITY while the message field is a TAB_PRIORITY. The cast carries
    // the number over as it is, so the two scales are not matched by name.
    m.priority = static_cast<TAB_PRIORITY>(priority);
    m.pMenuIcon = pMenuIcon;
    m.menuUserLevel = userLevel;
  });
}

// An express menu is registered by its view and split, with no title. Lines meant for it have to
// be registered with the same pair, because nothing else in their message points to the menu.
BOOLEAN U_MENU_bRegisterExpressMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return send<MSG_ADD_HOT_MENU>(CMD_ID_REGISTER_HOT_MENU, [&](MSG_ADD_HOT_MENU& m) {
    m.view = view;
    m.type = splitType;
  });
}

BOOLEAN U_MENU_bRegisterInfoMenu(MENU_TITLE pMenuTitle) {
  // The title is the whole message; lines refer to the menu by repeating it through info().
  return send<MSG_ADD_INFO_MENU>(CMD_ID_REGISTER_INFO_MENU,
                                 [&](MSG_ADD_INFO_MENU& m) { m.pInfoMenuName = pMenuTitle; });
}

// Registers the container. The two key handlers are stored as function pointers and belong to the
// menu as a whole, not to one of its lines. The alternative title is copied into the message, so
// the caller's string may change or go away once the call returns.
BOOLEAN U_MENU_bRegisterFloatingMenu(MENU_TITLE pMenuTitle, MENU_KEY_HANDLER fnCbOnGoTo, MENU_KEY_HANDLER fnCbOnExit,
                                     BOOLEAN bDisplayAltName, const char* pStrAltName) {
  return send<MSG_ADD_FLOATING_MENU>(CMD_ID_REGISTER_FLOATING_MENU, [&](MSG_ADD_FLOATING_MENU& m) {
    m.pFloatingMenuName = pMenuTitle;
    m.GoToKeyHandler = fnCbOnGoTo;
    m.ExitKeyHandler = fnCbOnExit;
    // Has to stand before alt_name(), which sets the flag to FALSE for a null title. In the other
    // order the caller's TRUE would overwrite that and announce a title that is not there.
    m.bDisplayAltName = bDisplayAltName;
    alt_name(m.aStrAltName, &m.bDisplayAltName, pStrAltName);
  });
}

// Takes away the menu by its name in a single message. A single line is removed with
// U_MENU_bUnregisterFloatingMenuItem, which uses another command.
BOOLEAN U_MENU_bUnregisterFloatingMenu(MENU_TITLE pFloatingMenuName) {
  return send<MSG_REMOVE_FLOATING_MENU>(CMD_ID_UNREGISTER_FLOATING_MENU,
                                        [&](MSG_REMOVE_FLOATING_MENU& m) { m.pFloatingMenuName = pFloatingMenuName; });
}

BOOLEAN U_MENU_bUnregisterFloatingMenuItem(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName) {
  // removal() wants the line first and the container second, the reverse of this signature. The
  // menu's name goes into the tab field, just as place() stores it at registration.
  return removal(CMD_ID_UNREGISTER_FLOATING_MENU_ITEM, pFloatingMenuItemName, pFloatingMenuName, USED_BY_ALL,
                 SPLIT_FULL_WINDOW, nullptr, nullptr, nullptr);
}

void U_MENU_ActivateFloatingMenu(MENU_TITLE pFloatingMenuName) {
  // Nothing is returned, so a call made while the menu task has no mailbox passes without a sign.
  // A caller that needs to know has to find out in another way.
  send<MSG_ACTIVATE_FLOATING_MENU>(CMD_ID_ACTIVATE_FLOATING_MENU,
                                   [&](MSG_ACTIVATE_FLOATING_MENU& m) { m.pFloatingMenuName = pFloatingMenuName; });
}

BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(MENU_TITLE pSingleCenteredMenuName) {
  // One name is enough because the menu and its line were registered under the same title.
  return send<MSG_REMOVE_SINGLE_CENTERED_MENU>(
      CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU,
      [&](MSG_REMOVE_SINGLE_CENTERED_MENU& m) { m.pSingleCenteredMenuName = pSingleCenteredMenuName; });
}

// Unlike the other selectors it takes no priority and no level, as single_centered() fixes both.
// The null after the title is the icon.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(MENU_TITLE pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections, const MENU_TITLE* pSelectionList,
                                                       const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                       BOOLEAN bLoopValues) {
  return single_centered(pMenuName, nullptr, M_SELECTION_BOX, bDisplayMenu, bLoopValues,
                         selector(FourCharId, u32numSelections, pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(
    MENU_TITLE pMenuName, const ICON* pIcon, FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
    const MENU_STEP_LEVELS* pLevels, const MENU_STEP_MULTIPLIER* pMultipliers, MENU_TITLE pControlTextLeft,
    MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  // The caller's icon is passed on here, whereas the plain slider and the selector of this kind
  // send null.
  return single_centered(
      pMenuName, pIcon, M_SLIDER_VARIABLE_STEP, bDisplayMenu, bLoopValues,
      slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix, pLevels, pMultipliers));
}

// Uses M_SLIDER and leaves the step tables null; otherwise the message is built as for the
// variable-step form above.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(MENU_TITLE pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                                     MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                                     BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  return single_centered(pMenuName, nullptr, M_SLIDER, bDisplayMenu, bLoopValues,
                         slider(FourCharId, pLimits, pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Activates by name a menu that was registered before. The display and loop flags are sent once
// more with the activation, beside those of the registration, so a caller has to give both again.
void U_MENU_vActivateSingleCenteredMenu(MENU_TITLE pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                        BOOLEAN bLoopValues, MENU_TITLE pMenuLocation) {
  send<MSG_ACTIVATE_SINGLE_CENTERED_MENU>(CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU,
                                          [&](MSG_ACTIVATE_SINGLE_CENTERED_MENU& m) {
                                            m.pSingleCenteredMenuName = pMenuName;
                                            m.eCurrentView = eCurrentView;
                                            m.bDisplayMenu = bDisplayMenu;
                                            m.bLoopSelection = bLoopValues;
                                            // Passed on as given, and as a pointer type it is not
                                            // copied in depth: what it points to has to be there
                                            // when the message is handled.
                                            m.pMenuLocation = pMenuLocation;
                                          });
}

BOOLEAN U_MENU_bUnregisterTab(MENU_TITLE pTabName) {
  // Names the tab and nothing else; the lines on it are not listed in the message.
  return send<MSG_REMOVE_TAB>(CMD_ID_UNREGISTER_MENU_TAB, [&](MSG_REMOVE_TAB& m) { m.pTabName = pTabName; });
}

BOOLEAN U_MENU_bUnregisterMainMenuItem(MENU_TITLE pMenuName, MENU_TITLE pTabName) {
  // The title of the line comes first and the tab second, in the same order as in removal(). The
  // three nulls are the sub-menu, the tabbed menu and its tab, which do not apply to a line on a
  // main tab.
  return removal(CMD_ID_UNREGISTER_MENU_ITEM, pMenuName, pTabName, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, nullptr,
                 nullptr);
}

BOOLEAN U_MENU_bUnregisterHotMenuItem(MENU_TITLE pMenuName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  // With no container name in the message, view and split have to be the pair given at
  // registration, or the message describes another menu than the one that holds the line.
  return removal(CMD_ID_UNREGISTER_MENU_ITEM, pMenuName, nullptr, view, splitType, nullptr, nullptr, nullptr);
}

BOOLEAN U_MENU_bUnregisterQuickMenuItem(MENU_TITLE pMenuName) {
  return removal(CMD_ID_UNREGISTER_MENU_ITEM, pMenuName, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, nullptr,
                 nullptr);
}

BOOLEAN U_MENU_bUnregisterSubMenuItem(MENU_TITLE pSubMenuName, MENU_TITLE pSubMenuItemName) {
  // The signature names the container first, but removal() takes the line first, so the two change
  // places. The sub-menu goes into its own field and the tab stays null.
  return removal(CMD_ID_UNREGISTER_MENU_ITEM, pSubMenuItemName, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW, pSubMenuName,
                 nullptr, nullptr);
}

// The form of the removal above that takes a semaphore. It builds the message by hand because
// send() posts through a call that has no place for a semaphore. The semaphore is the caller's: it
// is neither made nor deleted here.
BOOLEAN U_MENU_bUnregisterSubMenuItemWait(MENU_TITLE pSubMenuName, MENU_TITLE pSubMenuItemName, SEMA semaphore) {
  const MBOX mbox = menu_mailbox();
  // Leaves before anything is allocated and before the semaphore is used, so after FALSE the
  // caller has nothing to undo.
  if (mbox == 0) return FALSE;
  // Ownership differs from send(), which gives its message away. This block stays here, and when
  // the sending call below returns 0 it is freed in this function.
  auto* m = H_MEMORY_pNewMessage<MSG_REMOVE_MENU>(CMD_ID_UNREGISTER_MENU_ITEM);
  m->pMenuName = pSubMenuItemName;
  m->view = USED_BY_ALL;
  m->splitType = SPLIT_FULL_WINDOW;
  m->pSubMenuName = pSubMenuName;
  // The menu task's release signals the semaphore and leaves the block here.
  if (L_MBOX_SendWait(mbox, &m->header.msghdr, kMenuMessagePriority, semaphore) == 0) H_MEMORY_vFree(m);
  return TRUE;
}

BOOLEAN U_MENU_bUnregisterTabMenuItem(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab) {
  // The tabbed menu and its tab take the last two places, and both are needed to describe where
  // the line stands. In this message both names lie side by side, not one of them in a descriptor.
  return removal(CMD_ID_UNREGISTER_MENU_ITEM, pMenuName, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, pTabMenuName,
                 pTabMenuTab);
}

void U_MENU_ActivateInfoMenu(MENU_TITLE pInfoMenuName, const MENU_TITLE* pActiveMenus, U8 u8numActiveMenus,
                             BOOLEAN bDisplayAltName, const char* pStrAltName) {
  // The result of send() is dropped, so this request too is lost without notice when the menu task
  // is not up.
  send<MSG_ACTIVATE_INFO_MENU>(CMD_ID_ACTIVATE_INFO_MENU, [&](MSG_ACTIVATE_INFO_MENU& m) {
    m.pInfoMenuName = pInfoMenuName;
    // Stored as an address with its count below, so the list must still exist when the menu task
    // reads it. The count is a U8, which limits the list to 255 entries.
    m.pActiveMenus = pActiveMenus;
    m.u8numActiveMenus = u8numActiveMenus;
    // Stored first so that alt_name() can take it back to FALSE when there is no title, as in the
    // registration of a floating menu.
    m.bDisplayAltName = bDisplayAltName;
    alt_name(m.aStrAltName, &m.bDisplayAltName, pStrAltName);
  });
}

void U_MENU_vActivateSpecifiedHotMenu(U32 u32View) {
  // The view goes out as the plain U32 it came in as, while the registrations of express menus use
  // LAYER_ID; there is no conversion and no range check on the way.
  send<MSG_ACTIVATE_HOT_MENU>(CMD_ID_ACTIVATE_HOT_MENU, [&](MSG_ACTIVATE_HOT_MENU& m) { m.u32view = u32View; });
}

// The three calls differ in their command alone and return nothing. They are posted like the
// registrations and at the same priority, so the effect need not have happened yet when the call
// returns.
void U_MENU_vClearMenus() { header_only(CMD_ID_CLEAR_MENU); }
void U_MENU_vHideMenus() { header_only(CMD_ID_HIDE_MENU); }
void U_MENU_vRestoreMenus() { header_only(CMD_ID_RESTORE_MENU); }

void U_PALETTE_vRegisterMenuItem() {}

// Formats a value for display into the caller's buffer. The size is not a parameter: pText must
// have room for MENU_VALUE_STRING_SIZE bytes, since both steps below count on that much.
void U_MENU_vPrecisionFormat(char* pText, float fValue, U8 u8Precision) {
  // Precisions above 2 share the last format. For 3.14159 precision 0 gives "3", 1 gives "3.1", 2
  // gives "3.14", and both 3 and 7 give "3.142".
  const char* format = u8Precision == 0 ? "%.0f" : u8Precision == 1 ? "%.1f" : u8Precision == 2 ? "%.2f" : "%.3f";
  // snprintf cuts a text that is too long and still closes it with a zero, so a very large value
  // cannot run past the buffer.
  std::snprintf(pText, MENU_VALUE_STRING_SIZE, format, static_cast<double>(fValue));
  // Has to come after the formatting, because snprintf writes one byte per character. The
  // conversion works in the same buffer and is given the same size as its limit.
  T_MENU_vWidenInPlace(pText, MENU_VALUE_STRING_SIZE);
}

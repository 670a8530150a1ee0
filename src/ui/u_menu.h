// Client side of the menu task: the calls every task uses to put lines into
// menus, take them out, and open, clear, hide or restore menus.
//
// The calls keep no state. Each looks up the menu task's mailbox ("TMNU"),
// takes a message from message memory, zeroes it whole (a reused block never
// carries a previous message's bytes into the fields a call leaves unset),
// fills the command and the fields of its kind, posts it at priority 3 and
// returns TRUE. While the menu task has not published a valid "TMNU" they
// return FALSE and post nothing. What the menu task then does with the
// message (a container that does not exist drops the line) is never reported
// back.
//
// Placement by container (the fields of MSG_ADD_MENU_ITEM):
//   express: view and splitType as given; quick: view -1, SPLIT_QUICK_WINDOW;
//   info: pInfoMenuName; main tab: pTabName; sub-menu: pSubMenuName;
//   tabbed menu: pTabMenuName and descriptor.pTabMenuTab; floating (command
//   CMD_ID_REGISTER_FLOATING_MENU_ITEM): pTabName carries the floating menu.
//   Outside express menus view is -1 and splitType SPLIT_FULL_WINDOW.
#pragma once

#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"

// ---- Express menus (view -1: every express menu) ----
BOOLEAN U_MENU_bRegisterHotActionMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// Labels, functions and confirmation flags are parallel tables: entry i of pActionListChoices,
// pt2Function and bConfirm belongs to the same choice, and u32numActionItems is the one count for
// all three. With a count of 3 each table needs entries 0, 1 and 2. Note that bConfirm is a
// pointer to flags here, while U_MENU_bRegisterHotActionMenu takes a single BOOLEAN under the same
// name.
BOOLEAN U_MENU_bRegisterHotActionListMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          const MENU_TITLE* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                          U32 u32numActionItems, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId, const BOOLEAN* bConfirm);
// The parameter list matches U_MENU_bRegisterHotActionListMenu type for type. The shrunken form is
// chosen by the function name alone, so calling the wrong one of the two compiles without a
// diagnostic.
BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority, const MENU_TITLE* pActionListChoices,
                                                  const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                  MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType,
                                                  FOURCHARID FourCharId, const BOOLEAN* bConfirm);
// pSelectionIcons is a table of pointers to icons, not a table of ICON structures. Icon i stands
// for pSelectionValues[i], so values need not follow the index: with values {5, 9} the second icon
// stands for 9. The count comes before the tables here, whereas the action lists put it after
// them.
BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions, const ICON* const* pSelectionIcons,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                            SPLIT_WINDOW_TYPE splitType);
// No function is passed, unlike the action lines; besides the title, FourCharId is the only
// identifier given for the edited value. The left text, right text and suffix are three
// neighbouring arguments of one type, so a swapped pair still compiles and shows up only on the
// screen.
BOOLEAN U_MENU_bRegisterHotNumEntryMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                        MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                        MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// Has the same parameter types in the same order as the number entry, slider and immediate slider
// calls for express menus. The function name is the only thing that selects the kind of line, so
// check it when copying a call from one of the others.
BOOLEAN U_MENU_bRegisterHotProgBarMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                       MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel,
                                       LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// Text counterpart of U_MENU_bRegisterHotIconSelectorMenu: the choices come as a table of titles
// instead of a table of icon pointers. Title i pairs with pSelectionValues[i], and both tables
// need numSelctions entries, so adding a choice means extending the two tables and the count
// together.
BOOLEAN U_MENU_bRegisterHotSelectorMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, U32 numSelctions, const MENU_TITLE* pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType);
// Only the limits describe the range; there is no argument for step tables. A slider that needs
// levels and multipliers goes through U_MENU_bRegisterHotVarStepSliderMenu.
BOOLEAN U_MENU_bRegisterHotSliderMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                      MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// pLevels and pMultipliers follow pLimits directly and describe the steps together. Neither comes
// with a count, so unlike the selection tables their extent has to follow from the two types
// themselves. The remaining arguments keep the order of the plain slider.
BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                             const MENU_STEP_LEVELS* pLevels, const MENU_STEP_MULTIPLIER* pMultipliers,
                                             MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                             MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                             SPLIT_WINDOW_TYPE splitType);
// Being immediate is a property of this call, not of a flag: the arguments are those of
// U_MENU_bRegisterHotSliderMenu in the same order, so switching a line between the two forms needs
// a change of function name and nothing else.
BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                               MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                               SPLIT_WINDOW_TYPE splitType);
// Three parallel tables share u32numSubMenus: entry i of the choices, the names and the icon
// pointers describes one sub-menu. The choices and the names are neighbouring tables of the same
// type, so the compiler accepts them in the wrong order.
BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              const MENU_TITLE* pSumMenuChoices, const MENU_TITLE* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// Takes the same arguments as U_MENU_bRegisterHotSubMenuWithNoArrow; the arrow is decided by which
// of the two is called. pMenuIcon belongs to the line itself, while pSubMenuIcons holds one icon
// pointer for each sub-menu offered.
BOOLEAN U_MENU_bRegisterHotSubMenu(MENU_TITLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                   const MENU_TITLE* pSumMenuChoices, const MENU_TITLE* pSumMenuNames,
                                   const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                   LAYER_ID view, SPLIT_WINDOW_TYPE splitType);

// ---- Quick set-up menu ----
BOOLEAN U_MENU_bRegisterQuickSliderMenu(MENU_TITLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                        MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                        MENU_USER_LEVEL userLevel);
// Quick lines accept no icon, view or split window, since their placement is fixed. Otherwise this
// follows the other text selectors: title i goes with value i, for numSelctions pairs.
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(MENU_TITLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          U32 numSelctions, const MENU_TITLE* pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
// Compared with U_MENU_bRegisterQuickSliderMenu, the two step tables are inserted between the
// limits and the control texts. Moving a line from one call to the other therefore shifts the
// positions of all the text arguments.
BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(MENU_TITLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                               const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels,
                                               const MENU_STEP_MULTIPLIER* pMultipliers, MENU_TITLE pControlTextLeft,
                                               MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                               MENU_USER_LEVEL userLevel);

// ---- Info menus ----
BOOLEAN U_MENU_bRegisterInfoActionListMenu(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName, MENU_PRIORITY menuPriority,
                                           const MENU_TITLE* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm);
// The icon is the third argument, between the info menu's name and the priority; the rest keeps
// the order of U_MENU_bRegisterInfoActionListMenu. It is a single icon for the line, not one for
// each choice, so u32numActionItems does not apply to it.
BOOLEAN U_MENU_bRegisterInfoActionListMenuWithIcon(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName,
                                                   const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                                   const MENU_TITLE* pActionListChoices,
                                                   const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                   MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                                   const BOOLEAN* bConfirm);
// pMenuName is the title of the new line and pInfoMenuName is the container that receives it. Both
// have the same type, so exchanging them compiles and addresses a different menu.
BOOLEAN U_MENU_bRegisterInfoActionMenu(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
// One function means one confirmation flag, passed by value; the per-choice table of flags belongs
// to the action list calls.
BOOLEAN U_MENU_bRegisterInfoActionMenuWithIcon(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
// The destination is given by title, not by view and split window. A TRUE result therefore does
// not prove that pInfoMenuName matched an existing menu; a line that does not appear is a reason
// to check the name and whether the info menu was registered first.
BOOLEAN U_MENU_bRegisterInfoSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                       MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                       MENU_USER_LEVEL userLevel);
// pSelectorIcon sits between the container's name and the priority, as in the other info calls
// with an icon. The limits are passed as a pointer to const, so this interface does not use them
// to hand an adjusted range back to the caller.
BOOLEAN U_MENU_bRegisterInfoSliderMenuWithIcon(MENU_TITLE pMenuName, MENU_TITLE pInfoMenuName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                               MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel);

// ---- Main-menu tabs ----
BOOLEAN U_MENU_bRegisterMainActionMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
// The same three parallel tables as the express action list, but fourCharId and bConfirm follow
// the user level directly because a tab line has no view or split window. Setting bConfirm[1]
// concerns the second choice, the one that runs pt2Function[1].
BOOLEAN U_MENU_bRegisterMainActionListMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                           const MENU_TITLE* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm);
// There is no parameter for an icon beside the line's title; the icons passed are the choices
// themselves. Each needs a value at the same index in pSelectionValues.
BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions,
                                             const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel);
// Differs from the express form in two ways: pTabName replaces the icon as second argument, and
// view and split window are gone. The limits and the three texts keep their relative order.
BOOLEAN U_MENU_bRegisterMainNumEntryMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                         MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                         MENU_USER_LEVEL userLevel);
// Interchangeable at compile time with the number entry and slider calls for tabs, whose parameter
// types are identical. A progress bar needs the limits just as they do, even though the name
// suggests display rather than entry.
BOOLEAN U_MENU_bRegisterMainProgBarMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                        MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                        MENU_USER_LEVEL userLevel);
// numSelctions covers both tables. With titles {A, B, C} and values {0, 10, 20} it must be 3; a
// larger count would describe entries beyond the end of both tables.
BOOLEAN U_MENU_bRegisterMainSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, U32 numSelctions, const MENU_TITLE* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
// pMenuName titles the slider, pTabName selects the tab, and the three control texts come after
// the limits. That makes five title arguments in one call, none of which the compiler can tell
// apart.
BOOLEAN U_MENU_bRegisterMainSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                       MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                       MENU_USER_LEVEL userLevel);
// Adds the level and multiplier tables to the plain tab slider, directly after the limits. They
// have different types, so unlike the neighbouring titles they cannot be exchanged by mistake
// without a type mismatch if the types are kept distinct.
BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                              FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                              const MENU_STEP_LEVELS* pLevels, const MENU_STEP_MULTIPLIER* pMultipliers,
                                              MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                              MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel);
// pMenuIcon is the icon of the line on the tab; pSubMenuIcons is the table for the sub-menus
// behind it. They differ by one level of indirection, so a single icon cannot stand in for the
// table.
BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(MENU_TITLE pMenuName, MENU_TITLE pTabName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, const MENU_TITLE* pSumMenuChoices,
                                            const MENU_TITLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                            U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
// Same as the form with an icon, minus the third argument. The table of sub-menu icons remains,
// because it describes the choices rather than the line.
BOOLEAN U_MENU_bRegisterMainSubMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                    const MENU_TITLE* pSumMenuChoices, const MENU_TITLE* pSumMenuNames,
                                    const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
// p2Function is appended after the user level, so the call otherwise reads like
// U_MENU_bRegisterMainSubMenu. It is one function for the whole line, not a table with an entry
// for each sub-menu, and there is no confirmation flag to go with it.
BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                              const MENU_TITLE* pSumMenuChoices, const MENU_TITLE* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, MENU_FUNCTION p2Function);
// u32numTabbedMenus counts the entries of pTabMenuNames, activeIcons and inactiveIcons alike, so
// each tab needs both of its icons at the same index. pTabActive, unlike those tables, points to
// non-const flags and must be given writable storage. Lines are later placed by this menu's title
// together with one of the tab titles.
BOOLEAN U_MENU_bRegisterMainTabMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                    const MENU_TITLE* pTabMenuNames, U32 u32numTabbedMenus,
                                    const ICON* const* activeIcons, const ICON* const* inactiveIcons,
                                    DRAW_DATABOX_FUNCTION pDrawDatabox, BOOLEAN* pTabActive, MENU_USER_LEVEL userLevel);
// A check mark line needs neither limits nor a selection table: FourCharId is its only link to a
// setting. The check list and check box calls for sub-menus work with a pair of functions instead.
BOOLEAN U_MENU_bRegisterMainMenuCheckMarkMenu(MENU_TITLE pMenuName, MENU_TITLE pTabName, MENU_PRIORITY menuPriority,
                                              FOURCHARID FourCharId, MENU_USER_LEVEL userLevel);

// ---- Sub-menus ----
BOOLEAN U_MENU_bRegisterSubMenuVarStepSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName,
                                                 MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                                 const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels,
                                                 const MENU_STEP_MULTIPLIER* pMultipliers, MENU_TITLE pControlTextLeft,
                                                 MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                                 MENU_USER_LEVEL userLevel);
// The icon stands third, before the priority, which is the position used by the sub-menu calls
// that accept one. U_MENU_bRegisterSubMenuVarStepSliderMenu and
// U_MENU_bRegisterSubMenuCheckMarkMenu have no icon, so their priority moves up to third.
BOOLEAN U_MENU_bRegisterSubMenuActionMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel);
// Despite the word Hot, the line is addressed by pSubMenuName and has no view or split window
// argument. Its parameters equal those of U_MENU_bRegisterSubMenuActionMenu, so the name alone
// tells the two calls apart.
BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                             MENU_USER_LEVEL userLevel);
// No per-choice confirmation flags: bConfirm of the record is null (no
// choice asks first).
BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority, const MENU_TITLE* pActionListChoices,
                                              const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                              MENU_USER_LEVEL userLevel, FOURCHARID FourCharId);
// Two different uses of icons meet here: pMenuIcon marks the line, pSelectionIcons holds the
// selectable ones. Only the latter is covered by numSelctions.
BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                                MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel);
// Shares its parameter types and order with the progress bar and slider calls for sub-menus. A
// line copied from one of those keeps compiling, so the function name needs the same care as the
// arguments.
BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                            MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                            MENU_USER_LEVEL userLevel);
// The limits come before the texts, and pValueSuffix is the last of the three texts, after left
// and right. The same order holds in the other calls that take limits, which makes it the one to
// keep when adding a new kind.
BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                           MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                           const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                           MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                           MENU_USER_LEVEL userLevel);
// The value stored for a choice comes from pSelectionValues, not from its position. Reordering the
// titles without reordering the values would attach the wrong value to a title: {Low, High} with
// {1, 2} must become {High, Low} with {2, 1}.
BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                            const MENU_TITLE* pSelectionList, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel);
// Takes an icon, which U_MENU_bRegisterSubMenuVarStepSliderMenu does not. Changing a slider to
// variable steps therefore means dropping pMenuIcon as well as adding the two step tables.
BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                          MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                          MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel);
// The checked state goes through a getCheck and setCheck pair instead of a FOURCHARID. u32Context
// is given once for the pair, so several lines can share the same two functions: three lines
// registered with contexts 0, 1 and 2 differ only by that number and their titles.
BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                             SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel);
// Same arguments as U_MENU_bRegisterSubMenuCheckListMenu, including the context number and the
// function pair. Whether the line is a check box or a check list entry depends only on which call
// is made.
BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                            SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel);
// Has no icon argument, so the priority is third here and not fourth as in the check box call.
// FourCharId takes the place of the context and the two functions.
BOOLEAN U_MENU_bRegisterSubMenuCheckMarkMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, MENU_USER_LEVEL userLevel);
// Two roles of sub-menu titles meet in this call: pSubMenuName is the existing container the line
// goes into, while pSumMenuNames lists the sub-menus the line leads to. Only the second is a table
// governed by u32numSubMenus.
BOOLEAN U_MENU_bRegisterSubMenuSubMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, const MENU_TITLE* pSumMenuChoices,
                                       const MENU_TITLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
// Each side takes a text, a press function and a release function, in that order, left before
// right. The four functions share one type, so a press and a release function can be swapped
// unnoticed. The priority follows both groups instead of preceding the functions as in the other
// action calls, and there is no confirmation flag.
BOOLEAN U_MENU_bRegisterSubMenuLeftRightActionMenu(MENU_TITLE pMenuName, MENU_TITLE pSubMenuName, const ICON* pMenuIcon,
                                                   MENU_TITLE pLeftOption, MENU_FUNCTION pLeftPressFunction,
                                                   MENU_FUNCTION pLeftReleaseFunction, MENU_TITLE pRightOption,
                                                   MENU_FUNCTION pRightPressFunction,
                                                   MENU_FUNCTION pRightReleaseFunction, MENU_PRIORITY menuPriority,
                                                   MENU_USER_LEVEL userLevel);

// ---- Tabs of tabbed menus ----
BOOLEAN U_MENU_bRegisterTabMenuSubMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                       MENU_PRIORITY menuPriority, const MENU_TITLE* pSumMenuChoices,
                                       const MENU_TITLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
// A tab is located by two titles, first the tabbed menu and then the tab within it. With the
// line's own title that makes three leading arguments of one type, and their order is all that
// distinguishes them.
BOOLEAN U_MENU_bRegisterTabMenuActionMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                          const ICON* pMenuIcon, MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function,
                                          BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
// Extends the action line by p2Function2, placed directly after p2Function. Both have the same
// type, so their order matters, and the single bConfirm is the only confirmation flag for the
// line.
BOOLEAN U_MENU_bRegisterTabMenuActionMenuHold(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                              const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              MENU_FUNCTION p2Function, MENU_FUNCTION p2Function2, BOOLEAN bConfirm,
                                              MENU_USER_LEVEL userLevel);
// After the three titles come the icon and the priority, then the usual selector group of
// identifier, count, titles and values. The two tables must each hold numSelctions entries.
BOOLEAN U_MENU_bRegisterTabMenuSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            U32 numSelctions, const MENU_TITLE* pSelectionList,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
// Identical to the text selector for tabs except for the table of choices, which holds icon
// pointers. pMenuIcon is separate from that table and does not count towards numSelctions.
BOOLEAN U_MENU_bRegisterTabMenuIconSelectorMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                                const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                                FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel);
// The tabbed menu calls include no variable step slider, number entry or progress bar; this is the
// one call for them that takes limits.
BOOLEAN U_MENU_bRegisterTabMenuSliderMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                          const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                          MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                          MENU_USER_LEVEL userLevel);
// No icon can be passed, so the priority follows the three titles directly, as it does in
// U_MENU_bRegisterTabMenuSubMenu.
BOOLEAN U_MENU_bRegisterTabMenuCheckMarkMenu(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab,
                                             MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                             MENU_USER_LEVEL userLevel);

// ---- Floating menus (command CMD_ID_REGISTER_FLOATING_MENU_ITEM) ----
BOOLEAN U_MENU_bRegisterFloatingMenuCheckListMenu(MENU_TITLE pMenuName, MENU_TITLE pFloatingMenuName,
                                                  const ICON* pMenuIcon, MENU_PRIORITY menuPriority, U32 u32Context,
                                                  GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck,
                                                  MENU_USER_LEVEL userLevel);
// The line has no icon whatever pMenuIcon says.
BOOLEAN U_MENU_bRegisterFloatingCheckMarkMenu(MENU_TITLE pMenuName, MENU_TITLE pFloatingMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                              MENU_USER_LEVEL userLevel);
// From here on the floating registrations name the container first and the line second, the
// reverse of the check list and check mark calls above, which start with the line's title. Both
// arguments have the same type, so a call copied across that boundary compiles with its titles
// exchanged.
BOOLEAN U_MENU_bRegisterFloatingSelectorMenu(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName,
                                             const ICON* pFloatingMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions, const MENU_TITLE* pSelectionList,
                                             const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
// Same as the floating text selector except that the choices are icon pointers. pFloatingMenuIcon
// belongs to the line and needs no entry in pSelectionValues.
BOOLEAN U_MENU_bRegisterFloatingIconSelectorMenu(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName,
                                                 const ICON* pFloatingMenuIcon, MENU_PRIORITY menuPriority,
                                                 FOURCHARID FourCharId, U32 numSelctions,
                                                 const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                 MENU_USER_LEVEL userLevel);
// The plain action line for a floating menu, with one icon and one flag. A line that needs a
// separate active icon or the icon display flags goes through
// U_MENU_bRegisterFloatingMenuActionExtItem.
BOOLEAN U_MENU_bRegisterFloatingActionMenu(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName,
                                           const ICON* pFloatingMenuIcon, MENU_PRIORITY menuPriority,
                                           MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
// The title pair starts with the floating menu, but the rest follows the other action lists: three
// parallel tables counted by u32numActionItems, with fourCharId and bConfirm at the end.
BOOLEAN U_MENU_bRegisterFloatingActionListMenu(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               const MENU_TITLE* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                               U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                               const BOOLEAN* bConfirm);
// The two icons share a type, normal before active, and so do the two display flags, always before
// only. The flags are separate arguments, so all four combinations can be passed; the compiler
// does not catch a swap within either pair.
BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon,
                                                  const ICON* pFloatingMenuItemActiveIcon, BOOLEAN bDispIconAlways,
                                                  BOOLEAN bDispIconOnly, MENU_PRIORITY menuItemPriority,
                                                  MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel);
// pSliderName is the line's title, not one of the control texts, and comes after the floating
// menu's name. The single icon is that of the menu item; the variant below adds a selector icon.
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(MENU_TITLE pFloatingMenuName, MENU_TITLE pSliderName,
                                               const ICON* pFloatingMenuItemIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               MENU_TITLE pControlTextLeft, MENU_TITLE pControlTextRight,
                                               MENU_TITLE pValueSuffix, MENU_USER_LEVEL userLevel);
// pSelectorIcon is inserted straight after pFloatingMenuItemIcon and has the same type. Their
// order is what tells the item's icon from the selector's.
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItemWithIcon(MENU_TITLE pFloatingMenuName, MENU_TITLE pSliderName,
                                                       const ICON* pFloatingMenuItemIcon, const ICON* pSelectorIcon,
                                                       MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                                       const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                                       MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                                       MENU_USER_LEVEL userLevel);

// ---- Containers, removals and activations ----
BOOLEAN U_MENU_bRegisterTab(MENU_TITLE pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel);
// Creates the container that the sub-menu line calls name through pSubMenuName. Register it before
// its lines, because a line for a container that does not exist is dropped while its call still
// returns TRUE.
BOOLEAN U_MENU_bRegisterSubMenu(MENU_TITLE pSubMenuName, MENU_PRIORITY priority, const ICON* pMenuIcon,
                                MENU_USER_LEVEL userLevel);
// An express menu has no title: the view and the split window type together identify it. Lines
// meant for one such menu have to give the same pair, so a line registered with another splitType
// does not address it.
BOOLEAN U_MENU_bRegisterExpressMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// pMenuTitle is the string of identity for the later calls: the info line registrations pass it as
// pInfoMenuName, as does the call that opens the menu.
BOOLEAN U_MENU_bRegisterInfoMenu(MENU_TITLE pMenuTitle);
// pStrAltName: up to 39 characters are sent, always ended by a zero byte;
// null sends bDisplayAltName FALSE whatever the argument.
BOOLEAN U_MENU_bRegisterFloatingMenu(MENU_TITLE pMenuTitle, MENU_KEY_HANDLER fnCbOnGoTo, MENU_KEY_HANDLER fnCbOnExit,
                                     BOOLEAN bDisplayAltName, const char* pStrAltName);
// Takes only the menu's name and so concerns the container; to take out a single line, use
// U_MENU_bUnregisterFloatingMenuItem.
BOOLEAN U_MENU_bUnregisterFloatingMenu(MENU_TITLE pFloatingMenuName);
// Container first, then the line, matching the floating registrations that start with the menu's
// name but not the check list and check mark ones.
BOOLEAN U_MENU_bUnregisterFloatingMenuItem(MENU_TITLE pFloatingMenuName, MENU_TITLE pFloatingMenuItemName);
// Returns nothing, so a caller cannot learn from it whether the request was posted. Code that must
// know that the menu task is ready has to rely on one of the calls with a BOOLEAN result.
void U_MENU_ActivateFloatingMenu(MENU_TITLE pFloatingMenuName);
// The name is the whole key, since a single centred menu is registered without a container, view
// or priority.
BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(MENU_TITLE pSingleCenteredMenuName);
// pMenuName names the menu itself, not a line in another container, which is why there is no
// priority or user level. bDisplayMenu and bLoopValues are neighbouring flags of one type, so mind
// their order.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(MENU_TITLE pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections, const MENU_TITLE* pSelectionList,
                                                       const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                       BOOLEAN bLoopValues);
// Of the three registrations for single centred menus this is the one that accepts an icon, as its
// second argument. Turning it into the plain slider means removing pIcon along with the two step
// tables.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(
    MENU_TITLE pMenuName, const ICON* pIcon, FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
    const MENU_STEP_LEVELS* pLevels, const MENU_STEP_MULTIPLIER* pMultipliers, MENU_TITLE pControlTextLeft,
    MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
// Keeps the limits and text order of the other sliders and ends with the same two flags as the
// selector form, display before loop.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(MENU_TITLE pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits, MENU_TITLE pControlTextLeft,
                                                     MENU_TITLE pControlTextRight, MENU_TITLE pValueSuffix,
                                                     BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
// The display and loop flags are passed again on activation, in the same order as at registration,
// so callers must supply them here too. pMenuLocation is a second title, separated from pMenuName
// by the view and the flags. No result is returned.
void U_MENU_vActivateSingleCenteredMenu(MENU_TITLE pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                        BOOLEAN bLoopValues, MENU_TITLE pMenuLocation);
BOOLEAN U_MENU_bUnregisterTab(MENU_TITLE pTabName);
// Takes the line's title first and the tab second, the order used when the line was registered, so
// the first two arguments can be carried over unchanged.
BOOLEAN U_MENU_bUnregisterMainMenuItem(MENU_TITLE pMenuName, MENU_TITLE pTabName);
// The title alone does not place an express line: the view and split window are needed too. For a
// line registered for one menu, give the pair used at registration.
BOOLEAN U_MENU_bUnregisterHotMenuItem(MENU_TITLE pMenuName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// Names view -1 and SPLIT_FULL_WINDOW: the menu task looks for the title in
// every express menu and in the kept lines for every express menu.
BOOLEAN U_MENU_bUnregisterQuickMenuItem(MENU_TITLE pMenuName);
// The sub-menu comes first and the line second, the opposite of the sub-menu registrations. A line
// registered with (item, menu) is removed with (menu, item), and the compiler accepts either
// order.
BOOLEAN U_MENU_bUnregisterSubMenuItem(MENU_TITLE pSubMenuName, MENU_TITLE pSubMenuItemName);
// Posts with the caller's semaphore and blocks until the menu task has
// handled the message; never call it from the menu task's own thread.
BOOLEAN U_MENU_bUnregisterSubMenuItemWait(MENU_TITLE pSubMenuName, MENU_TITLE pSubMenuItemName, SEMA semaphore);
// All three titles are needed, in registration order: line, tabbed menu, tab. The same line title
// may stand on two tabs, and pTabMenuTab tells which one is meant.
BOOLEAN U_MENU_bUnregisterTabMenuItem(MENU_TITLE pMenuName, MENU_TITLE pTabMenuName, MENU_TITLE pTabMenuTab);
// u8numActiveMenus counts the entries of pActiveMenus and is only a U8, unlike the U32 counts of
// the registrations. It can express at most 255 entries; 256 converted to eight bits would become
// 0.
void U_MENU_ActivateInfoMenu(MENU_TITLE pInfoMenuName, const MENU_TITLE* pActiveMenus, U8 u8numActiveMenus,
                             BOOLEAN bDisplayAltName, const char* pStrAltName);
// Opens the express menu registered for that view (352: the views selector).
void U_MENU_vActivateSpecifiedHotMenu(U32 u32View);
// Takes no argument, so the request cannot be narrowed to one menu or view, and the void result
// leaves the caller without confirmation.
void U_MENU_vClearMenus();
// Meant to be paired with U_MENU_vRestoreMenus. Neither call takes or returns a token, so nothing
// in the interface ties a restore to the particular hide that preceded it; tasks that both use the
// pair need to agree on it among themselves.
void U_MENU_vHideMenus();
void U_MENU_vRestoreMenus();
// An empty operation.
void U_PALETTE_vRegisterMenuItem();

// ---- Value text ----
// The value with "%.0f", "%.1f", "%.2f" or, for any other precision, "%.3f";
// widened in the wide-text languages. pText holds at least 80 bytes.
void U_MENU_vPrecisionFormat(char* pText, float fValue, U8 u8Precision);

// Helpers the fishing-spot menu's own files share (model, keys, searches).
#pragma once

#include "fishspot/t_catch_signal_menu.h"

// The English text of a phrase (how items are found); NULL for none.
const char* CFS_pcEnglish(CFS_PHRASE p);
// TRUE when the phrase's English text is pcEnglish (exact comparison).
bool CFS_bSameTitle(CFS_PHRASE p, const char* pcEnglish);
// The phrase in the current language (the English text when it has none).
const char* CFS_pcText(CFS_PHRASE p);
bool CFS_bValidTab(S16 s16Tab);
CFS_TAB* CFS_pCurrentTab();
// The tab item whose list is open; the selected item when none matches.
CFS_menu_item* CFS_pListOwner();
// The list item whose flyout is open; the highlighted list item when none matches.
CFS_menu_item* CFS_pFlyoutOwner();
// Writes the item's value to its criterion: a checkbox as BOOLEAN, the rest
// as U32; nothing for an item without one.
void CFS_vWriteValue(const CFS_menu_item* pItem);
// Shows or hides an item of a popup of the Advanced tab (under RES_CFS),
// then updates the scroll window.
void CFS_vShow(CFS_PHRASE pString, CFS_PHRASE pParent, BOOLEAN bShow);
// A criterion as U32; 0 when it was never written.
U32 CFS_u32Read(const char (&id)[5]);

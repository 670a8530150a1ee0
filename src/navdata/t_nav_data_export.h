// The card export of navigation data: everything, or the items selected in
// the navigation manager, written into the card folder "TORVEX" as the record
// file "DATA.QWR" and one file "nnn.QT" per track (navdata/t_nav_data.h),
// with a "saving" message over every view while it works and a note at its
// end.
//
// The card task runs the exports in its own thread after setting "CSNE"
// TRUE; each export sets "CSNE" FALSE (owner priority 2) at every end, and
// ends with the note "Nav data successfully exported to MMC/SD card." or
// "Export to MMC/SD card failed.". Before a record file or track file is
// written, every file of the folder whose name does not begin with "." is
// deleted, so a folder holds the files of the last export only. A record file
// that cannot be created, a short write of it, a track file that cannot be
// created and a short write of a track file (that file deleted, the others
// still written) all end with the failure note.
#pragma once

#include "navdata/nav_group_records.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_view.h"

inline constexpr FOURCHARID NAV_ITEM_EXPORT_RUNNING = FOURCC("CSNE");

void T_NAV_DATA_vExportAllTracksWaypointsRoutes();
void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();

// The draw function of the saving layer (NAV_DATA_LOAD_MESSAGE_LAYER): a
// dialog with the saving phrase, text and box centred.
void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// Builds the selection space: a root group named "Home" in the user's
// language (with a shared body and the locked body of slot 2999), then every
// item the manager selected, copied under it (groups with their contents).
// The caller holds RES_NAV_DATA.
void T_NAV_DATA_vCopySelectedBufferSegment(NAV_DATA_SPACE* pData);
// Copies the unit's group `u16Group` (a header) with its contents into the
// space under `u16ParentGroup` (an id of the space).
void T_NAV_DATA_vCopySelectedGroupBufferSegment(NAV_DATA_SPACE* pData, U16 u16Group, U16 u16ParentGroup);

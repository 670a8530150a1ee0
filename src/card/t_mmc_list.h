// The snapshot and recording list: every header file (".DAT") of the
// folders "IMAGES", "SNAPSHOT" and "RECORD" of both cards, newest first,
// built on demand, the browser's queries, the navigation task's query by
// waypoint and the card task's deletions (CMD_ID_DELETE_IMAGE).
//
// Names are name blocks (U_FILE_NAME_SIZE bytes): a full name is a node's
// folder followed by its file name; entries whose names do not fit are
// skipped, never cut. Name outputs must hold U_FILE_NAME_SIZE bytes.
//
// Threads: the queries run in the view and navigation tasks, builds wherever
// a query finds the list invalid, deletions in the card task, invalidation in
// the card task and the recorder. One mutex guards the list for all of them.
#pragma once

#include "card/t_mmc_record.h"
#include "card/t_mmc_snapshot.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "runtime/u_file.h"
#include "ui/u_capture.h"

struct THUMBNAIL_DATE_TIME_TYPE {
  BOOLEAN bDateTimeValid;
  U32 u32DateTime;
};

struct ThumbNail_File_Node {
  ThumbNail_File_Node* next;
  ThumbNail_File_Node* prev;
  THUMBNAIL_DATE_TIME_TYPE eCapture;
  THUMBNAIL_TYPE eType;
  POINT pt;
  char cFileName[U_FILE_NAME_SIZE];
  char cFilePath[U_FILE_NAME_SIZE];
  U32 u32PositionInList;
};

void T_MMC_vBuildThumbNailList();
// Marks the list invalid (the next query builds it again).
void T_MMC_vInvalidateThumbNailList();
BOOLEAN T_MMC_bThumbNailListValid();

U32 T_MMC_u32ThumbNailsInList();
THUMBNAIL_TYPE T_MMC_eFindFirstThumbNail(char* pcNameOut, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindFirstThumbNailImage(char* pcNameOut, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindLastThumbNail(char* pcNameOut, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindLastThumbNailImage(char* pcNameOut, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindNextThumbNail(const char* pcCurrent, char* pcNameOut, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNail(const char* pcCurrent, char* pcNameOut, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindNextThumbNailImage(const char* pcCurrent, char* pcNameOut, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNailImage(const char* pcCurrent, char* pcNameOut, U32* pu32Position);
// The entry "S%05d.DAT" of 'SFID' (image) or "R%05d.DAT" of 'SFSR' (recording).
THUMBNAIL_TYPE T_MMC_eFindLatestThumbnail(char* pcNameOut, THUMBNAIL_TYPE eType, U32* pu32Position);
// The preview record of the first snapshot taken at the waypoint's position,
// or null. The record is the list's own (one, reused by every call).
THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 u32WaypointIndex);

// The card task's deletion of `pcFileName` (see MSG_DELETE_IMAGE).
void T_MMC_vDeleteImage(const char* pcFileName);

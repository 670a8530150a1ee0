// The sonar recording writer (process task's thread), the recording and
// playback statistics shown by the recording screens, and the header read
// of the card task (CMD_ID_LOAD_RECORDING).
//
// A recording is the header file "RECORD/R%05d.DAT" on the chosen card and
// the folder "RECORD/R%05d" beside it with one SON and one IDX file per beam
// slot (card/t_mmc_record_format.h). The number comes from "SFSR".
//
// Threads: open, append and close run in the process task; the statistics
// run there too while recording and in the playback reader task while
// playing; the header read runs in the card task. The writer's state is the
// process task's alone; it shares the message status and the card flags
// (atomics) with the card task.
#pragma once

#include "card/t_mmc_record_format.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "runtime/u_file.h"
#include "sonar/sonar_types.h"
#include "ui/u_capture.h"

// Start a recording: FALSE when no card fits, no folder could be made, the
// header file cannot be created or the card is nearly full (200 KB or less).
BOOLEAN T_MMC_bOpenSonarMMCFiles();
// Append one ping; nothing when no recording is open.
void T_MMC_vSaveRawDataToMMC(const PING_DESCRIPTOR* pPing);
// Close every file and write the header; with `bRemove` delete the recording.
void T_MMC_vCloseSonarMMCFiles(BOOLEAN bRemove);
// The lowest set bit (0-4) of "CSBP"; 255 when "CSBP" is invalid or has none.
U32 T_MMC_u32LowBeamPinging();
// The statistics "CRCP", "CRAV", "CRTS", "CRPB", "CRBS" (and the full-card
// test while recording); mode PLAYBACK_MODE_RECORD from the writer.
void T_MMC_vUpdateViewParameters(const PING_DESCRIPTOR* pPing, U32 u32PlaybackMode);
// The next statistics call with a ping starts the period statistics over.
void T_MMC_vInitViewParameters();
// TRUE while a recording is open.
BOOLEAN T_MMC_bRecordingOpen();
// The 12-byte waypoint name of a capture named `pcName` ("R00001"): the name
// itself in a narrow-text language; in the wide-text languages 23 to 25 the
// bytes FD FF, the first character and the last three as big-endian wide
// characters; in the other wide-text languages the first and the last four.
void T_MMC_vHandleWaypointLanguage(char acDest[12], const char* pcName);

// ---- Header read (CMD_ID_LOAD_RECORDING) ----
// What is wrong with the header `h` read from the header file `pcDatPath`
// of `lFileBytes` bytes, checked against the recording on the card: its
// size, version, start waypoint named after the file, beam mask, counts and
// sizes within their ranges, the files of every beam it names, and no more
// pings than their indexes hold (one more: the record whose write failed).
// Null for a sound header.
const char* T_MMC_pcRecordHeaderFault(const char* pcDatPath, long lFileBytes, const SONAR_RECORD_THUMB_HEADER* h);
// Reads the header of the recording `pcName` (its ".DAT" file) into the
// destination's `recording` and the card's figures into the destination.
// A damaged header (above; also a short or empty one) is one log line: the
// destination's header is cleared and its `bWrongSizeThumbnail` set, so the
// list shows the entry as one it cannot open; FALSE. FALSE (destination
// untouched) when the file cannot be opened.
BOOLEAN T_MMC_bLoadRecordingHeader(const char* pcName, THUMBNAIL_HEADER_TYPE* pDest);
// The card task's handling of CMD_ID_LOAD_RECORDING: the header read, then
// the name released.
void T_MMC_vHandleLoadRecording(MSG_LOAD_THUMBNAIL* pMsg);

// ---- Tests ----
// Moves the open SON file of `u32Slot` to byte `s64Offset` (a sparse file):
// the length limit is tested without writing gigabytes. FALSE when the slot
// has no open file.
BOOLEAN T_MMC_bSeekRecordSlotForTests(U32 u32Slot, S64 s64Offset);
// The recording path ("" when none is open).
const char* T_MMC_pcRecordingPathForTests();

// The profile file "profile.txt" that every writable card gets: the profile
// format version, the software version, the unit's 14 identity items and
// the four lines of owner text. A card carrying this unit's profile (or a
// profile with a blank identity) brings its owner text into the unit.
//
// File: at most 512 bytes, 20 lines each ended by CR LF:
//   Profile:Ver.1.010
//   Ver.<version>;Dat.<date>;Rev.<rev>;Spd.<speed>
//   14 lines <item>;0x%08x          (SEDB SEDU SEIB SEIU SENB SENU SETB SLNG
//                                     SLNS SMDL SIMT WVER RVER TVER)
//   4 lines P<n>;<owner text line>  (n 1-4, at most 20 characters)
//
// Threads: the card task only (the owner text travels to and from the
// NVRAM task, which the card task waits for).
#pragma once

#include "runtime/types.h"
#include "runtime/version.h"

inline constexpr int MMC_PROFILE_VERSION_X1000 = 1010;
inline constexpr U32 MMC_PROFILE_BYTES = 512;
inline constexpr int MMC_PROFILE_IDS = 14;
inline constexpr int MMC_OWNER_LINES = 4;
inline constexpr int MMC_OWNER_CHARS = 20;
inline constexpr U32 MMC_OWNER_BLOCK_BYTES = 252;
inline constexpr U8 MMC_OWNER_SEPARATOR = 0x03;

// The identity items, in the file's order.
extern const FOURCHARID s_ids[MMC_PROFILE_IDS];

struct MMC_PROFILE_DATA {
  int numVerNumX1000;
  VERSION_INFO sVersionInfo;  // narrow texts
  U32 u32IdVals[MMC_PROFILE_IDS];
  char PersonalizationData[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1];  // each ends with its zero
};

// ---- Pure parts: bytes in, result out ----
// The file's text from a record; returns its length (never above 512).
U32 T_MMC_u32ComposeProfile(const MMC_PROFILE_DATA* psData, char (&acOut)[MMC_PROFILE_BYTES + 1]);
// The four-stage parse of a file's `u32Length` bytes (the text ends at a
// zero byte or the length). FALSE for anything but a complete profile, and
// for more than 512 bytes.
BOOLEAN T_MMC_bParseProfile(const char* pcText, U32 u32Length, MMC_PROFILE_DATA* psOut);
// The unit's owner-text block (lines separated by 0x03) split into four
// lines of at most 20 characters; missing lines empty.
void T_MMC_vSplitOwnerBlock(const U8* pu8Block, U32 u32Length, char (&acLines)[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1]);
// The block of four lines: lines 1-3 each followed by 0x03, then line 4
// when not empty; the rest zero.
void T_MMC_vJoinOwnerBlock(const char (&acLines)[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1],
                           U8 (&au8Block)[MMC_OWNER_BLOCK_BYTES]);

// ---- The unit's record and the card ----
// Fills the record from the unit (format 1010, version, items, owner text).
BOOLEAN T_MMC_bFillProfileStruct();
// Writes "profile.txt" on the slot's card; FALSE when it cannot be created or
// the write is short.
BOOLEAN T_MMC_bWriteProfileFile(U32 u32Slot);
// TRUE when the four lines equal the record's (first 20 characters each).
BOOLEAN T_MMC_bComparePersonalizationData(const char (&acLines)[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1]);
// Copies the four lines (20 characters each) into the record.
void T_MMC_vCopyPersonalizationData(const char (&acLines)[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1]);
// Stores the four lines as the unit's owner text (NVRAM task).
void T_MMC_vUpdatePersonalizationData(const char (&acLines)[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1]);
// The check of a newly mounted card.
void T_MMC_vCheckProfile(U32 u32Slot);

// The record (tests).
const MMC_PROFILE_DATA& T_MMC_sProfileData();

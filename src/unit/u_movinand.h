// Maintenance of the internal flash (the MoviNAND eMMC device) from a card.
//
// A card carrying "movinand.inf" names an item on the card (an image file
// or a folder), a method and the signature text of the data:
//   FILE = <item, relative to the card's folder>
//   METHOD = COPY | COMPARE | IMAGE        (any letter case)
//   SIGNATURE = <text>
// The flash keeps its own signature in "movinand.sig" in its folder. COPY
// runs when the two signatures differ; COMPARE and IMAGE when they are
// equal. A method takes the unit over: the other tasks are told to shut
// down, a full-screen progress text is shown, the method runs, the result is
// shown, and the unit resets (COPY) or stays on the result screen until it
// is switched off (COMPARE, IMAGE). The module also tells the rest of the
// system what data the flash holds.
//
// The card task calls U_MOVINAND_bUpdateMoviNAND at each mount.
#pragma once

#include <cstddef>

#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_view.h"

enum MOVINAND_METHOD : U32 {
  MOVINAND_METHOD_UNDEFINED = 0,
  MOVINAND_METHOD_COPY = 1,
  MOVINAND_METHOD_COMPARE = 2,
  MOVINAND_METHOD_IMAGE = 3,
};

// A parsed "movinand.inf". Both texts are blocks of message memory that the
// caller frees (H_MEMORY_vFree) after a successful parse.
struct MOVINAND_INF_DATA {
  char* pFileName;   // the card item, relative to the card's folder
  char* pSignature;  // the signature text of the data
  MOVINAND_METHOD eMethod;
};

enum MOVINAND_STATE : U32 {
  MOVINAND_STATE_BLANK = 1,       // no signature file
  MOVINAND_STATE_INCOMPLETE = 2,  // a signature file with any other text
  MOVINAND_STATE_KORVEL = 3,
  MOVINAND_STATE_VUR = 4,
  MOVINAND_STATE_BATHORIX = 5,
};

// The flash signatures (the first 25 bytes of "movinand.sig" decide).
inline constexpr const char* MOVINAND_SIGNATURE_KORVEL = "MOVINAND_SIGNATURE_KORVEL";
inline constexpr const char* MOVINAND_SIGNATURE_NVBMAP = "MOVINAND_SIGNATURE_NVBMAP";
inline constexpr const char* MOVINAND_SIGNATURE_BRXMAP = "MOVINAND_SIGNATURE_BRXMAP";
inline constexpr size_t MOVINAND_SIGNATURE_LENGTH = 25;

// Only this much of "movinand.inf" counts, in at most this many lines.
inline constexpr size_t MOVINAND_INF_BYTES = 512;
inline constexpr size_t MOVINAND_INF_LINES = 10;
// The progress line and the result detail hold this many bytes with the
// terminator; longer texts are cut.
inline constexpr size_t MOVINAND_MESSAGE_BYTES = 100;
// The transfer step, and the flash's sectors in one step.
inline constexpr U32 MOVINAND_STEP_BYTES = 1024u * 1024u;
inline constexpr U32 MOVINAND_STEP_SECTORS = 2048;
// IMAGE looks for the end marker at the start of each block of this size.
inline constexpr U32 MOVINAND_MARKER_BLOCK_BYTES = 16u * 1024u;
// The longest path the folder methods join (with its terminator); a longer
// one fails the method with its detail.
inline constexpr size_t MOVINAND_PATH_BYTES = 256;

// Checks the card in slot numID and runs the method it calls for. FALSE when
// nothing was done; once a method runs it does not return (a reset after
// COPY, the result screen for ever after COMPARE and IMAGE).
BOOLEAN U_MOVINAND_bUpdateMoviNAND(int numID);

// Reads the file at the host path pMovinandInf and parses it: TRUE with the
// FILE and SIGNATURE values and the method in *pInfData; FALSE when the file
// cannot be read or is empty, when a key is missing, the method unknown, or
// the FILE value absolute or climbing out of the card's folder with "..".
BOOLEAN U_MOVINAND_bParseMovinandInf(const char* pMovinandInf, MOVINAND_INF_DATA* pInfData);
// The same parse of the file's bytes (the first 512 count; a zero byte ends
// the text). No file, no thread, no clock: the pure entry of the parser.
BOOLEAN U_MOVINAND_bParseMovinandText(const char* pText, size_t u32Size, MOVINAND_INF_DATA* pInfData);
// The value of pKey on a line of the form KEY = VALUE (blanks around both
// ignored, the key compared exactly), in a new block of message memory; null
// when the line does not give that key or its value is empty.
char* U_MOVINAND_psParseMovinandInfLine(const char* pLine, const char* pKey);

// The data the flash of unit u32DeviceId holds, by its signature file; read
// once and kept for the life of the process (later calls give the first
// answer, whatever the unit).
MOVINAND_STATE U_MOVINAND_eGetMovinandState(U32 u32DeviceId);
// "MoviNAND Incomplete", "Korvel Complete", "VUR Complete", "Bathorix
// Complete", and "MoviNAND Blank" for any other value.
const char* U_MOVINAND_pcGetMovinandStateText(MOVINAND_STATE eState);

// Draw function of the maintenance view: the colour 0x2080 and the progress
// line in a centred dialog box.
void U_MOVINAND_vDrawProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// The progress line as it stands (copied under its lock).
void U_MOVINAND_vGetProgressLine(char* pText, size_t size);
// The result detail as it stands (copied under its lock).
void U_MOVINAND_vGetResultDetail(char* pText, size_t size);

// The take-over's view part: the progress line "Starting", the display flag
// "SVL9", the maintenance view (COLOR_TEST9_PRIORITY) made current.
void U_MOVINAND_vRegisterScreen(void);

// The methods. Each sets the result detail, and the progress line at every
// step; TRUE on success. Names are host paths.
BOOLEAN U_MOVINAND_bCopyImageToMovinand(const char* pImageName);
BOOLEAN U_MOVINAND_bCopyDirectoryToMovinand(const char* pMmcDirName, const char* pSignature, const char* pMovinandSig);
BOOLEAN U_MOVINAND_bCompareImageToMovinand(const char* pImageName);
BOOLEAN U_MOVINAND_bCompareDirectoryToMovinand(const char* pMmcDirName, const char* pSignature,
                                               const char* pMovinandSig);
BOOLEAN U_MOVINAND_bCopyMovinandToImage(const char* pImageName);

// Compares two folder trees file by file (sub-folders too when bRecursive),
// the entries of the first folder against their namesakes in the second.
BOOLEAN U_MOVINAND_bCompareDirectory(const char* pDirName1, const char* pDirName2, BOOLEAN bRecursive);
// Compares one file of the card folder with its namesake in the flash folder;
// pBaseFileName is the entry name shown in the texts.
BOOLEAN U_MOVINAND_bCompareFile(const char* pFileName1, const char* pFileName2, const char* pBaseFileName);

// The host folder of a drive name "mvn:<unit>:" (the internal flash's), a
// block of message memory the caller frees; null for any other name.
char* U_MOVINAND_psFolderOfDrive(const char* pDrive);

// Tests only: the flash state is read again at its next use, and the
// progress line and the detail are cleared.
void U_MOVINAND_vResetForTests();

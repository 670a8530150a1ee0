// Folder and file names of the card slots and the internal flash.
//
// The folders are the unit's ("/mnt/mmc%1c/", "/usr/torvex/", …) turned into
// host paths through the path mapping (runtime/path_map.h), so a test or a
// desktop run finds them under TORVEX_ROOT. Every returned name is a block of
// U_FILE_NAME_SIZE bytes of message memory that the caller frees with
// H_MEMORY_vFree. Names that would not fit are refused (null, a log line):
// names built from card contents never overflow a buffer.
#pragma once

#include <cstddef>

#include "runtime/types.h"

// The size of every name block.
inline constexpr size_t U_FILE_NAME_SIZE = 127;

// The folder of a device: "mmc" a card slot ("/mnt/mmc<u>/"), "mvn" the
// internal flash ("/usr/torvex/" for unit 0, "/usr/torvex/data<u>/" above),
// any other name d "/usr/torvex/<d><u>/". Null when the name does not fit.
char* U_FILE_psCreateDeviceName(const char* psDevice, const int numUnit);
// The two texts joined; null when they do not fit.
char* U_FILE_psComposeFileName(const char* psDevice, const char* psFileName);
// TRUE when the name ends with "." and the extension (letter case ignored).
BOOLEAN U_FILE_bCheckExtension(const char* pcFileName, const char* pcExtension);
// Appends "." and the extension in place; `pcFileName` is a name block
// (U_FILE_NAME_SIZE bytes): an extension that would not fit is refused.
void U_FILE_vAddExtension(char* pcFileName, const char* pcExtension);
// Copies the part after the last "/" (or the whole name) into `pShortName`,
// a name block; a part too long for it is cut.
void U_FILE_vIsolateFileName(const char* pcFullName, char* pShortName);
// Cuts a full path in place to its device part ("/" for the flash, the slot's
// folder without its final "/" for a card, such as /mnt/mmc0). A host path
// under TORVEX_ROOT keeps its root.
void U_FILE_vMarkDeviceName(char* pFileName);

// A host path with the folders and file of a card matched without regard to
// letter case, as the unit's FAT cards do: each part that exists in another
// case takes the case found on the card; parts that do not exist stay as
// given. Paths outside the card slots are copied unchanged. FALSE (and a
// log line) when the result does not fit `size` bytes.
bool U_FILE_bResolveCardName(const char* pcName, char* pOut, size_t size);

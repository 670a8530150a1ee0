// What the process checks before it starts the unit: that its root can be
// used, that no other unit runs on the same folders, and the command line's
// help. Also what closing the simulated window does.
#pragma once

#include <string>

#include "runtime/types.h"

// The name of the lock file a running unit holds in its data folder and in
// its root's temporary folder ("/tmp/torvex").
inline constexpr const char* APP_LOCK_FILE = "torvex.lock";

// Checks the folder TORVEX_ROOT names (`root`; "/" is always fit): TRUE when
// it is a folder under which the unit can write. Otherwise FALSE with the
// reason in *pWhy ("does not exist", "is not a folder", "is read-only",
// "cannot be written (…)").
BOOLEAN APP_bRootUsable(const std::string& root, std::string* pWhy);

// Takes the unit's lock on `folder` (file APP_LOCK_FILE in it): held by the
// returned descriptor for the life of the process, the process id written in
// it. Returns the descriptor (>= 0); -1 when another process holds the lock,
// with *pHolder = its process ("process 1234 (torvex)", or "another process"
// when it has not written its id yet); -2 when the file cannot be opened,
// with *pHolder = the reason.
int APP_nLockFolder(const std::string& folder, std::string* pHolder);

// The command-line words, one per line with their values and effects, as
// `--help` prints them.
const char* APP_pcUsage();

// True when argv holds "--help" or "-h".
bool APP_bHelpAsked(int argc, char** argv);

// What closing the simulated window does (board/sim_fb.h's close hook): the
// unit powers off as a long press of the power key does, the shutdown walk
// saving the settings (status 10). It asks the keyboard task
// (CMD_ID_INITIATE_SHUTDOWN, power off); without a keyboard task it walks the
// tasks itself on a thread of its own and powers down.
void APP_vWindowClosed();

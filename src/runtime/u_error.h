// The fatal error log: a broken invariant is reported to "FATAL.LOG" in the
// data directory and then the caller resets the unit (U_RESET_vReset).
#pragma once

#include "runtime/types.h"

// Appends two lines to <data directory>/FATAL.LOG: the time of the report as
// ctime() prints it, then "error: <description> in <file> at <line>\n". When
// the file cannot be opened nor created, logs why and writes nothing. In every
// case the error line is then logged. The caller calls U_RESET_vReset next.
void ERROR_error(const char* pFilename, U32 u32LineNumber, const char* pDescription);

// The run-time library's error hook: reports "rt_raise" and resets.
extern "C" [[noreturn]] void __rt_raise();

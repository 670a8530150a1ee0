// The hard shutdown: powers the unit down, which ends the process.
#pragma once

[[noreturn]] void H_SHUTDOWN_vShutdown();

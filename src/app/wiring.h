// The unit's connections: every call of an area into one above it.
#pragma once

// Installs each area's hook table (runtime, board, ui, sonar) filled with
// the functions of the areas above it. Main calls it first, before the
// platform set-up and before any task starts.
void WIRING_vInstall();

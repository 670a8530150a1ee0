// Every nmea test leaves the product's hook table in force.
#include "nmea/nmea_hooks.h"
#include "support/state_guard.h"

namespace {

const bool registered = test_state::add_check(
    test_state::Check{"an nmea hook table installed: restore it with NMEA_vSetHooks(nullptr)",
                      [] { return &NMEA_hooks() == &NMEA_defaultHooks(); }, [] { NMEA_vSetHooks(nullptr); }});

}  // namespace

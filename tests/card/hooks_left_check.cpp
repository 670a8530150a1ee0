// Every card test leaves the product's hook table in force.
#include "card/card_hooks.h"
#include "support/state_guard.h"

namespace {

const bool registered = test_state::add_check(
    test_state::Check{"a card hook table installed: restore it with CARD_vSetHooks(nullptr)",
                      [] { return &CARD_hooks() == &CARD_defaultHooks(); }, [] { CARD_vSetHooks(nullptr); }});

}  // namespace

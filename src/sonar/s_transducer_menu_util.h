// Helpers shared by the sonar menu handlers (not for other modules).
#pragma once

#include <cstddef>

#include "runtime/h_database.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/s_transducer_phrases.h"
#include "sonar/sonar_services.h"

namespace sonar_menu {

// Ice-fishing mode: TRUE only when "SICE" fetches, is valid and is on.
bool ice_mode();
// Super-user mode "SMSU"; off when it cannot be fetched.
bool super_user();
// The selected transducer "SSTS"; fallback when it cannot be fetched.
U32 selected_transducer(U32 fallback = 0);
// The system state "CCST"; fallback when it cannot be fetched.
U32 system_state(U32 fallback = 0);
bool in_playback();

// A choice list: parallel texts and values.
struct CHOICES {
  const MENU_TITLE* texts;
  const U32* values;
  U32 count;
};
template <size_t N>
constexpr CHOICES choices(const MENU_TITLE (&t)[N], const U32 (&v)[N]) {
  return {t, v, static_cast<U32>(N)};
}

// Express removal of a title from every pane of a list.
void remove_hot(MENU_TITLE title, const VIEW_AND_SPLIT* panes, U32 count);
inline void remove_hot_all(MENU_TITLE title) { remove_hot(title, All2DViews, NUMBER_OF_2D_VIEWS); }
// An express selector on one pane.
void hot_selector(MENU_TITLE title, const ICON* icon, MENU_PRIORITY priority, FOURCHARID item, const CHOICES& c,
                  MENU_USER_LEVEL level, const VIEW_AND_SPLIT& pane);
void main_selector(MENU_TITLE title, MENU_TITLE tab, MENU_PRIORITY priority, FOURCHARID item, const CHOICES& c,
                   MENU_USER_LEVEL level);

// The express "Cone Angle" and "CHIRP IR" selectors on all 20 panes.
void register_cone_angle();
void register_chirp_ir();

// The module state as at start (S_TRANSDUCER_vResetMenuState).
void reset_menu_flags();
void reset_maximum_range();
void reset_chirp_state();
void reset_enable_state();

}  // namespace sonar_menu

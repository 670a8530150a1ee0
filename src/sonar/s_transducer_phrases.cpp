/*
 * Expands the header's phrase list into the language tables themselves, so that a menu text is
 * written once and its declaration and definition cannot drift apart.
 */
#include "sonar/s_transducer_phrases.h"

#include "sonar/s_transducer_menus.h"

// Fills 22 slots with the same narrow text and leaves the last five null, which makes up the 27
// entries.
#define SONAR_DEFINE_PHRASE(name, english)                                                                            \
  const ARRAY_OF_STRING_PTRS name = {english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, nullptr, nullptr, nullptr, nullptr, nullptr};
namespace sonar_text {
SONAR_MENU_PHRASES(SONAR_DEFINE_PHRASE)
}  // namespace sonar_text

// Stands outside the phrase list because this table lives in the global namespace, not in
// sonar_text.
SONAR_DEFINE_PHRASE(Sonar_Tab, "Sonar")
#undef SONAR_DEFINE_PHRASE

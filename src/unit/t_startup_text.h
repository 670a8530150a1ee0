// The start-up task's texts: menu titles, choices and screen texts, each a
// table of the 27 languages (the wide-text languages 22 to 26 fall back to
// the English text, drawn widened).
#pragma once

#include "runtime/language.h"
#include "runtime/types.h"

namespace startup_text {

// The single list of phrases, as pairs of variable name and English text. It is expanded with one
// macro to declare the tables and with another to define them, so a new phrase needs just one line
// here and the two cannot drift apart. Each name becomes a variable in this namespace, so it must
// be unique and must not clash with the names declared further down. A long text may be split into
// adjacent literals, which the compiler joins; each part then needs its own space at the break.
// Every line but the last needs its trailing backslash.
#define STARTUP_PHRASES(X)                                                                             \
  X(Normal, "Normal")                                                                                  \
  X(Simulator, "Simulator")                                                                            \
  X(System_Status, "System Status")                                                                    \
  X(PC_Connect, "PC Connect")                                                                          \
  X(Startup_Options, "Startup Options")                                                                \
  X(Press_Menu, "Press MENU for Startup Options")                                                      \
  X(Press_Right, "Press Right Cursor Arrow to Select")                                                 \
  X(Transducer_Not_Connected, "Transducer not connected")                                              \
  X(Attention, "Attention:")                                                                           \
  X(Unit_Is_In, "This unit is currently in:")                                                          \
  X(Ice_Mode, "ICE Mode")                                                                              \
  X(Open_Water, "Open Water")                                                                          \
  X(Switch_To_Open, "To switch to Open Water Mode,")                                                   \
  X(Switch_To_Ice, "To switch to ICE Mode,")                                                           \
  X(Select_Open, "please go to the Sonar Menu and select Open Water.")                                 \
  X(Select_Ice, "please go to the Sonar Menu and select Ice Fishing.")                                 \
  X(Press_Exit, "Press EXIT to continue")                                                              \
  X(Warning, "WARNING")                                                                                \
  X(Chart_Aid,                                                                                         \
    "All electronic chart data and features, from memory or third party digital media, are an aid to " \
    "navigation designed to facilitate the use of authorized government charts, not to replace them.") \
  X(Official_Charts,                                                                                   \
    "Only official government charts and notices to mariners contain all of the current information "  \
    "needed for the safety of navigation, and the captain is responsible for their prudent use.")      \
  X(Demo_Countdown, "Demonstration mode in ## seconds")                                                \
  X(Burn_In, "Burn-In")                                                                                \
  X(MAC_Address, "MAC Address")                                                                        \
  X(IP_Address, "IP Address")                                                                          \
  X(Total_Time, "Total Time")                                                                          \
  X(Hours, "hrs")                                                                                      \
  X(Voltage, "Voltage")                                                                                \
  X(Volts, "V")                                                                                        \
  X(Basemap, "Quorvellin Basemap")                                                                     \
  X(Software_Version, "Software Version")                                                              \
  X(Model, "Model")                                                                                    \
  X(Serial_Number, "Serial Number")                                                                    \
  X(Self_Test, "Self Test")                                                                            \
  X(Passed, "Passed")                                                                                  \
  X(Language, "Language")                                                                              \
  X(Sonar, "Sonar")                                                                                    \
  X(Water_Type, "Water Type")                                                                          \
  X(Fresh, "Fresh")                                                                                    \
  X(Salt_Shallow, "Salt (shallow)")                                                                    \
  X(Salt_Deep, "Salt (deep)")                                                                          \
  X(Connected_Transducer, "Connected Transducer")                                                      \
  X(Local_Time_Zone, "Local Time Zone")                                                                \
  X(Daylight_Saving_Time, "Daylight Saving Time")                                                      \
  X(Demonstration, "Demonstration")                                                                    \
  X(Off, "Off")                                                                                        \
  X(On, "On")                                                                                          \
  X(Visible, "Visible")                                                                                \
  X(Playback, "Playback")                                                                              \
  X(Simulation, "Simulation")                                                                          \
  X(Time_of_Operation, "Time of Operation")

// The extern matters: a const variable at namespace level is otherwise private to each source that
// defines it, and other sources would fail to link.
#define STARTUP_DECLARE_PHRASE(name, english) extern const ARRAY_OF_STRING_PTRS name;
// Expands to one declaration per phrase. The helper macro is dropped straight afterwards, while
// STARTUP_PHRASES stays defined because the source with the definitions expands it again.
STARTUP_PHRASES(STARTUP_DECLARE_PHRASE)
#undef STARTUP_DECLARE_PHRASE

// The text of a table in the current language, English where it has none.
const char* say(const ARRAY_OF_STRING_PTRS& table);

// Used as the length of both western arrays. Too many initialisers fail to compile, but too few
// leave null pointers or zeros at the end without an error, so change the count and both lists
// together.
inline constexpr U32 kWesternLanguageCount = 23;
// Covers five languages and the entry that leads back to the western list.
inline constexpr U32 kAsianLanguageCount = 6;
// Holds pointers to tables, not strings, so each name still has to go through say before it is
// drawn.
extern const ARRAY_OF_STRING_PTRS* const s_pLanguageListAll[kWesternLanguageCount];
// The number to store for the language at the same position in s_pLanguageListAll. Positions are
// in display order and are not language numbers themselves.
extern const U32 s_pLanguageNumsAll[kWesternLanguageCount];
// A separate, shorter list for the wide-text languages; its first entry is the same English table
// as in the western list.
extern const ARRAY_OF_STRING_PTRS* const s_pLanguageListAsian[kAsianLanguageCount];
// Pairs with s_pLanguageListAsian by position. The same name can carry another number here than in
// the western list, so a number must be looked up in the array that belongs to the list shown.
extern const U32 s_pLanguageNumsAsian[kAsianLanguageCount];

// Off comes first, so the position equals the value when paired with kZeroOne.
extern const ARRAY_OF_STRING_PTRS* const kOffOn[2];
// Has the same order as kOffOn and differs only in the second text.
extern const ARRAY_OF_STRING_PTRS* const kOffVisible[2];
// Values for a choice of two whose stored setting is 0 or 1.
extern const U32 kZeroOne[2];
// In display order; the value to store has to be taken from kWaterValues, not from the position.
extern const ARRAY_OF_STRING_PTRS* const kWaterTypes[3];
// Values for kWaterTypes, position by position. Using the list index instead would swap the two
// salt settings.
extern const U32 kWaterValues[3];

// Length of both zone arrays, from UTC-11 to UTC+14. Zones with half or quarter hours are
// included, so an index cannot be turned into an offset by arithmetic.
inline constexpr U32 kTimeZoneCount = 35;
// Ordered from west to east, with UTC itself at index 12. The offset for a name is at the same
// index in kTimeZoneMinutes.
extern const ARRAY_OF_STRING_PTRS* const s_apTimeZoneNames[kTimeZoneCount];
// Minutes from UTC, negative values as their two's complement.
extern const U32 kTimeZoneMinutes[kTimeZoneCount];

}  // namespace startup_text

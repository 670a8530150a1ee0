/*
 * Holds the start-up texts as tables indexed by language number, and the lists that pair such
 * tables with the values they stand for. Screens and menus refer to a table and turn it into a
 * string with say at the moment of use, so a language change needs no update here. Name lists and
 * value lists are separate arrays matched by position, so an entry must be added, moved or removed
 * in both. All of it is constant data; the current language is the only outside input.
 */
#include "unit/t_startup_text.h"

#include "runtime/l_utils.h"

namespace startup_text {

// Fills entries 0 to 21 with the same text and leaves the last five, 22 to 26, null, which makes
// 27. The nulls are what sends say to the English entry.
#define STARTUP_DEFINE_PHRASE(name, english)                                                                          \
  const ARRAY_OF_STRING_PTRS name = {english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, nullptr, nullptr, nullptr, nullptr, nullptr};
// These tables can be used from other sources because the header declared them extern first. The
// language and zone names further down have no such declaration, so they stay private to this
// source and are reached through the lists.
STARTUP_PHRASES(STARTUP_DEFINE_PHRASE)

// The names of the languages, each in its own language.
STARTUP_DEFINE_PHRASE(English, "English")
STARTUP_DEFINE_PHRASE(Bulgarian, "Bulgarian")
STARTUP_DEFINE_PHRASE(Croatian, "Hrvatski")
STARTUP_DEFINE_PHRASE(Czech, "Cesky")
STARTUP_DEFINE_PHRASE(Danish, "Dansk")
STARTUP_DEFINE_PHRASE(Dutch, "Nederlands")
STARTUP_DEFINE_PHRASE(Estonian, "Eesti")
STARTUP_DEFINE_PHRASE(Finnish, "Suomi")
STARTUP_DEFINE_PHRASE(French, "Francais")
STARTUP_DEFINE_PHRASE(German, "Deutsch")
STARTUP_DEFINE_PHRASE(Greek, "Greek")
STARTUP_DEFINE_PHRASE(Hungarian, "Magyar")
STARTUP_DEFINE_PHRASE(Italian, "Italiano")
STARTUP_DEFINE_PHRASE(Latvian, "Latviesu")
STARTUP_DEFINE_PHRASE(Lithuanian, "Lietuviu")
STARTUP_DEFINE_PHRASE(Norwegian, "Norsk")
STARTUP_DEFINE_PHRASE(Polish, "Polski")
STARTUP_DEFINE_PHRASE(Portuguese, "Portugues")
STARTUP_DEFINE_PHRASE(Russian, "Russian")
STARTUP_DEFINE_PHRASE(Spanish, "Espanol")
STARTUP_DEFINE_PHRASE(Swedish, "Svenska")
STARTUP_DEFINE_PHRASE(Turkish, "Turkce")
STARTUP_DEFINE_PHRASE(Asian_Mode, "Asian Mode")
STARTUP_DEFINE_PHRASE(Japanese, "Japanese")
STARTUP_DEFINE_PHRASE(Korean, "Korean")
STARTUP_DEFINE_PHRASE(Chinese_Simplified, "Chinese (simplified)")
STARTUP_DEFINE_PHRASE(Chinese_Traditional, "Chinese (traditional)")
STARTUP_DEFINE_PHRASE(International_Mode, "International Mode")

#define STARTUP_ZONE(n, text) STARTUP_DEFINE_PHRASE(Zone_##n, text)
STARTUP_ZONE(0, "UTC-11")
STARTUP_ZONE(1, "HST (UTC-10)")
STARTUP_ZONE(2, "AKST (UTC-9)")
STARTUP_ZONE(3, "PST (UTC-8)")
STARTUP_ZONE(4, "MST (UTC-7)")
STARTUP_ZONE(5, "CST (UTC-6)")
STARTUP_ZONE(6, "EST (UTC-5)")
STARTUP_ZONE(7, "AST (UTC-4)")
STARTUP_ZONE(8, "NST (UTC-3:30)")
STARTUP_ZONE(9, "UTC-3")
STARTUP_ZONE(10, "UTC-2")
STARTUP_ZONE(11, "UTC-1")
STARTUP_ZONE(12, "GMT (UTC)")
STARTUP_ZONE(13, "CET (UTC+1)")
STARTUP_ZONE(14, "EET (UTC+2)")
STARTUP_ZONE(15, "MSK (UTC+3)")
STARTUP_ZONE(16, "UTC+3:30")
STARTUP_ZONE(17, "UTC+4")
STARTUP_ZONE(18, "UTC+4:30")
STARTUP_ZONE(19, "UTC+5")
STARTUP_ZONE(20, "UTC+5:30")
STARTUP_ZONE(21, "UTC+5:45")
STARTUP_ZONE(22, "UTC+6")
STARTUP_ZONE(23, "UTC+6:30")
STARTUP_ZONE(24, "UTC+7")
STARTUP_ZONE(25, "AWST (UTC+8)")
STARTUP_ZONE(26, "UTC+9")
STARTUP_ZONE(27, "ACST (UTC+9:30)")
STARTUP_ZONE(28, "AEST (UTC+10)")
STARTUP_ZONE(29, "UTC+11")
STARTUP_ZONE(30, "NFT (UTC+11:30)")
STARTUP_ZONE(31, "NZST (UTC+12)")
STARTUP_ZONE(32, "CHAST (UTC+12:45)")
STARTUP_ZONE(33, "UTC+13")
STARTUP_ZONE(34, "UTC+14")
#undef STARTUP_ZONE
#undef STARTUP_DEFINE_PHRASE

const char* say(const ARRAY_OF_STRING_PTRS& table) {
  // The remainder keeps an out-of-range language number inside the table. Language 23, for
  // example, finds null and so returns the English entry, which must therefore never be null.
  const char* t = table[nCurrentLanguage() % LANGUAGE_COUNT];
  return t != nullptr ? t : table[LANGUAGE_ENGLISH];
}

const ARRAY_OF_STRING_PTRS* const s_pLanguageListAll[kWesternLanguageCount] = {
    &English, &Bulgarian,  &Croatian, &Czech,     &Danish,  &Dutch,   &Estonian,   &Finnish,
    &French,  &German,     &Greek,    &Hungarian, &Italian, &Latvian, &Lithuanian, &Norwegian,
    &Polish,  &Portuguese, &Russian,  &Spanish,   &Swedish, &Turkish, &Asian_Mode,
};
// Language number for the name at the same position: Bulgarian is second in the list but has
// number 17. The last entry, Asian_Mode, selects 26, the number that English has in the Asian
// list.
const U32 s_pLanguageNumsAll[kWesternLanguageCount] = {0, 17, 15, 14, 1,  2,  18, 3,  4,  5,  6, 7,
                                                       8, 19, 20, 9,  10, 11, 16, 12, 13, 21, 26};
const ARRAY_OF_STRING_PTRS* const s_pLanguageListAsian[kAsianLanguageCount] = {
    &English, &Japanese, &Korean, &Chinese_Simplified, &Chinese_Traditional, &International_Mode,
};
// Here English is 26, not 0, so choosing it stays among the wide-text languages.
// International_Mode selects 0, which is English in the western list, and so leads back.
const U32 s_pLanguageNumsAsian[kAsianLanguageCount] = {26, 22, 23, 24, 25, 0};

const ARRAY_OF_STRING_PTRS* const kOffOn[2] = {&Off, &On};
const ARRAY_OF_STRING_PTRS* const kOffVisible[2] = {&Off, &Visible};
const U32 kZeroOne[2] = {0, 1};
const ARRAY_OF_STRING_PTRS* const kWaterTypes[3] = {&Fresh, &Salt_Shallow, &Salt_Deep};
// The stored values do not follow the display order: the second choice, Salt_Shallow, is 2 and the
// third, Salt_Deep, is 1.
const U32 kWaterValues[3] = {0, 2, 1};

const ARRAY_OF_STRING_PTRS* const s_apTimeZoneNames[kTimeZoneCount] = {
    &Zone_0,  &Zone_1,  &Zone_2,  &Zone_3,  &Zone_4,  &Zone_5,  &Zone_6,  &Zone_7,  &Zone_8,
    &Zone_9,  &Zone_10, &Zone_11, &Zone_12, &Zone_13, &Zone_14, &Zone_15, &Zone_16, &Zone_17,
    &Zone_18, &Zone_19, &Zone_20, &Zone_21, &Zone_22, &Zone_23, &Zone_24, &Zone_25, &Zone_26,
    &Zone_27, &Zone_28, &Zone_29, &Zone_30, &Zone_31, &Zone_32, &Zone_33, &Zone_34,
};
// Offset for the zone name at the same position: index 8, UTC-3:30, is -210, and index 21,
// UTC+5:45, is 345. Readers have to convert back to a signed type before calculating, or the
// western zones become huge positive numbers.
const U32 kTimeZoneMinutes[kTimeZoneCount] = {
    static_cast<U32>(-660),
    static_cast<U32>(-600),
    static_cast<U32>(-540),
    static_cast<U32>(-480),
    static_cast<U32>(-420),
    static_cast<U32>(-360),
    static_cast<U32>(-300),
    static_cast<U32>(-240),
    static_cast<U32>(-210),
    static_cast<U32>(-180),
    static_cast<U32>(-120),
    static_cast<U32>(-60),
    0,
    60,
    120,
    180,
    210,
    240,
    270,
    300,
    330,
    345,
    360,
    390,
    420,
    480,
    540,
    570,
    600,
    660,
    690,
    720,
    765,
    780,
    840,
};

}  // namespace startup_text

// Wide-text helpers: every routine that copies, joins, measures, compares or
// searches display text.
//
// Display text is narrow (zero-terminated bytes in the code page of the
// language's font set) or wide (16-bit units stored high byte first, ended by
// a zero unit: two zero bytes at an even offset). Which one depends on the
// current language: the five Unicode languages (22 to 26) are wide. Both
// kinds travel in char buffers. Each routine reads the module flag: narrow,
// it acts as the matching C-library routine (a limit of 0 meaning none);
// wide, as its wide counterpart. bForceUnicode selects the wide behaviour in
// a narrow language too. Lengths and limits of wide text are bytes (two per
// unit), never units.
//
// The routines keep no state but the flag and the work area of
// U_WSTRING_vReplaceNarrowWithWide, allocate nothing and report nothing:
// destinations must hold the result.
//
// Lives below the graphics area because the text engine measures with it.
#pragma once

#include "runtime/types.h"

// Sets the flag from the current language: TRUE for Japanese, Korean, the two
// Chinese and English-Unicode (languages 22 to 26). The menu task calls it at
// start and whenever the language setting changes.
void U_WSTRING_vUpdateCurrentLanguage();
// The flag as last set (FALSE until the first update).
BOOLEAN U_WSTRING_bIsUnicodeLanguage();

// Narrow: strlen. Wide: the bytes before the first zero unit.
U32 U_WSTRING_u32w_strlen(const char* pUniStr, BOOLEAN bForceUnicode);
// Narrow: strcpy (limit 0) or strncpy. Wide: n = min(length, limit) rounded
// down to even bytes are copied; a zero unit follows only when n < limit
// (or always with limit 0). A source that fills the limit gets no terminator.
void U_WSTRING_vw_strncpy(char* pDest, const char* pSource, U32 u32MaxLen, BOOLEAN bForceUnicode);
// Narrow: strcat (limit 0) or strncat. Wide: appends at the end of pDest
// (found by units) as the wide copy does; the limit applies to the appended
// part.
void U_WSTRING_vw_strncat(char* pDest, const char* pSource, U32 u32MaxLen, BOOLEAN bForceUnicode);
// Narrow: strcmp (limit 0) or strncmp. Wide: units compared over the longer
// text's length (or the limit when it is smaller), rounded down to even; the
// difference of the first unequal units, 0 when none or the span is under 2.
S32 U_WSTRING_s32w_strncmp(const char* pSource1, const char* pSource2, U32 u32MaxLen);
// Narrow: strchr. Wide: the first unit equal to the low 16 bits of sChar; the
// terminator's address for 0; null when absent.
char* U_WSTRING_pw_strchr(const char* pSource, S32 sChar);
// Narrow: strstr. Wide: the first even offset where pS2 occurs; pS1 for an
// empty pS2; null when absent or pS2 is longer.
char* U_WSTRING_pw_strstr(const char* pS1, const char* pS2);
// Case-blind search of a narrow text: the pattern's first character is
// looked for as its capital and as its small letter (the earlier occurrence
// counts); from there each following character matches when the codes differ
// at most in bit 0x20 and the text has not ended. A mismatch resumes the
// search one character after the occurrence. Null when absent; pstrSource
// for an empty pattern.
char* stristr(const char* pstrSource, const char* pStrTofind);
// The same in the current language's text form: pstrSource when the pattern
// is empty or longer than 12 bytes (a wide unit counts two). Wide: units
// below 256 fold the capitals A-Z to small letters, others compare as units;
// every start position of the text is tried.
char* U_WSTRING_pw_stristr(const char* pstrSource, const char* pStrTofind);

// The wide-text test: TRUE when the text is taken as already wide.
//   first unit u <= 0x007F, u >= 0xFF00, 0x30A0 <= u <= 0x30FF or
//   0xFDD0 <= u <= 0xFDFF.
// Two narrow texts pass that test by their first two bytes alone and are
// answered here without reading past their terminator:
//   - the one-byte text 0xFF (unit 0xFF00, no character) is narrow;
//   - a first byte 0 begins the empty narrow text or a wide text whose first
//     unit is ASCII (every text of language 26): only the second byte tells
//     them apart, so it is read. An empty narrow text is therefore answered
//     right only when a second zero byte follows it, as it does in every
//     buffer the toolkit fills (its copies end in two zero bytes); template
//     arguments, which are narrow, are not tested at all when empty;
//   - a "0" followed by a byte 0xA0-0xFF (the degree sign, micro, a fraction)
//     makes a Katakana unit. It is taken as wide only when a second unit
//     follows whose bytes are both non-zero and which is itself kana
//     (0x3041-0x30FF), ideographic punctuation (0x3001-0x3002) or a
//     full-width form (0xFF01-0xFF5E), as in a Katakana word; otherwise it is
//     narrow ("0°", "0°C", "0°00.000'N"). A wide text of one Katakana unit,
//     or one whose second unit is ASCII, is then taken as narrow.
BOOLEAN U_WSTRING_bIsWideText(const char* pText);

// Narrow: strcpy/strncpy. Wide: a source that passes the wide-text test is
// copied unchanged without limit (a narrow text that passes the test ends
// where its own bytes end, never beyond); otherwise each byte becomes a unit 0x00nn,
// at most limit / 2 of them, with a zero unit unless that many were written.
void U_WSTRING_vAscii2Unicode(char* pUnicode, const char* pASCII, U32 u32MaxLen, BOOLEAN bForceUnicode);
// Narrow: strcpy/strncpy. Wide: a source that fails the wide-text test is
// copied as narrow text (at most limit - 1 bytes and a zero byte; whole
// with limit 0); otherwise units are narrowed (markers 0xFDD0-0xFDFF
// dropped, u < 0xFF the byte u, 0x3000 a blank, 0xFF01-0xFF5E the ASCII
// character, anything else "_"), at most limit - 1 bytes of source when
// limit >= 1 and the source is not shorter, then a zero byte.
void U_WSTRING_vUnicode2Ascii(char* pASCII, const char* pUnicode, U32 u32MaxLen, BOOLEAN bForceUnicode);
// The wide length in bytes of a text whose kind is not certain (a text of a
// wide language that may still be narrow bytes, or one taken as wide by the
// wide-text test) in a buffer of u32BufferBytes bytes from pText: the bytes
// before its zero unit. The byte after the narrow reading's zero byte tells
// the kinds apart; a buffer that ends at that zero byte holds a narrow text.
// A narrow text of odd length ends with the unit holding its zero byte. No
// byte at or past the buffer's end is read: a text without its terminator in
// the buffer ends with the buffer's last whole unit.
U32 U_WSTRING_u32TextWideLength(const char* pText, U32 u32BufferBytes);
// A text known to be wide (every text of language 26) narrowed unit by unit
// as U_WSTRING_vUnicode2Ascii narrows, whatever its first unit: at most
// limit - 1 bytes of source, then a zero byte. Nothing for limit 0.
void U_WSTRING_vNarrowWideText(char* pASCII, const char* pUnicode, U32 u32MaxLen);
// Narrow: strcat/strncat. Wide: appends pASCII widened (or unchanged when it
// passes the wide-text test) at the end of the wide text in pUnicode.
void U_WSTRING_vAscii2UnicodeCat(char* pUnicode, const char* pASCII, U32 u32MaxLen);

// Template filling, always wide: every "#" (or U+FF03; with bBraceBracketed
// also "{" and U+FF5B) takes the next of nArgCount wide texts. With
// bFixedWidth one further template unit is skipped per unit written; with
// bBraceBracketed the template is skipped through the next "}" (or U+FF5D).
// Once the arguments are used up the rest is copied as it stands.
void U_WSTRING_vReplaceCrossHatchWithWString(const char* pUnicodeIn, char* pUnicodeOut, char** pArgStrings,
                                             int nArgCount, BOOLEAN bFixedWidth, BOOLEAN bBraceBracketed);
// The same with narrow arguments (at most 10 of at most 15 characters),
// widened first; one that passes the wide-text test is taken as wide units,
// read no further than its own zero byte. For wide languages only.
void U_WSTRING_vReplaceCrossHatchWithNString(const char* pUnicodeIn, char* pUnicodeOut, char** pArgStrings,
                                             int nArgCount, BOOLEAN bFixedWidth, BOOLEAN bBraceBracketed);
// Wide language: widens a narrow text in place (a wide one comes back
// unchanged). The text must fit 1024 bytes and pString the widened text.
// Narrow language: nothing.
void U_WSTRING_vReplaceNarrowWithWide(char* pString);
// Narrow: first byte 0. Wide: first unit 0.
BOOLEAN U_WSTRING_bIsStringNull(const char* pString);
// TRUE when u16Unicode is u16Char or its full-width form (u16Char + 0xFEE0).
BOOLEAN U_WSTRING_bIsCharEqual(U16 u16Unicode, U16 u16Char);

// The font-set choice of the faces is made at each drawing call; kept for
// the start-up and info tasks that call it with the language.
void U_FONTS_vSelectFontSet(U32 lang);

// Tests only: sets the flag directly.
void U_WSTRING_vSetUnicodeLanguageForTests(BOOLEAN bUnicode);

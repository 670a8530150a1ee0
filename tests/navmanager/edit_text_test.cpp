// The navigation dialogs' text helpers: the case-blind comparisons (a table
// and python3's bytes.lower() over random strings), the fixed waypoint words,
// the measuring and drawing of names with their clip rule, the title box at
// its font bound, the scroll and more tabs, and the name editors' alphabets
// (English, Japanese against iconv, and every 8-bit entry against the
// committed phrase file through the code-page table).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assets/images.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "graphics/g_truetype.h"
#include "navmanager/t_nav_edit_text.h"
#include "support/command_output.h"
#include "support/language_env.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "text/phrases.h"
#include "ui/u_unicode.h"

namespace edit_text_test {
namespace {

// Height shared by all bitmaps made here. Only the width changes between tests, and at() needs
// this height to turn a y into a row.
constexpr S32 kH = 480;

// A bitmap of its own with distinct colour entries (entry i is 0x8000 | i).
class Canvas : public ::testing::Test {
 protected:
  // Saves the process-wide colour table before overwriting it, so TearDown can put it back. If the
  // font start-up fails, the test body is skipped but TearDown still runs. saved_ is then empty,
  // so nothing is copied over the untouched table.
  void SetUp() override {
    ASSERT_TRUE(G_TRUETYPE_bInit());
    saved_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + 256);
    for (U32 i = 0; i < 256; ++i) gCOLOR_pcolColorTable[i] = entry(i);
    make(800);
  }
  // The colour table and the language outlive a test, so both are put back here. Canvas tests that
  // set no language rely on finding 0, English, when they start.
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
    language_env::set_language(0);
    L_UTILS_vSetLanguageReader(nullptr);
    U_WSTRING_vUpdateCurrentLanguage();
  }
  // Also serves as the way to clear the canvas between two drawings. The bitmap keeps a raw
  // pointer into pixels_, so it has to be built again after the vector is reassigned. A test that
  // narrows s32ClipRight sets it again after this call.
  void make(S32 width) {
    w_ = width;
    pixels_.assign(static_cast<size_t>(w_ * kH), kBlank);
    G_BUFFERS_pCreateBitmap(w_, kH, &bitmap_, reinterpret_cast<const U32*>(pixels_.data()));
  }
  // Bit 15 is set in each entry and clear in kBlank, so a pixel written in a table colour can
  // never be mistaken for an untouched one.
  static COLOR entry(U32 i) { return static_cast<COLOR>(0x8000 | i); }
  // Rows are stored from the top down while y counts up from the bottom. At width 800, at(0, 479)
  // reads index 0 and at(0, 0) reads index 479 * 800 = 383200.
  COLOR at(S32 x, S32 y) const { return pixels_[static_cast<size_t>((kH - 1 - y) * w_ + x)]; }
  bool untouched() const {
    return std::all_of(pixels_.begin(), pixels_.end(), [](COLOR c) { return c == kBlank; });
  }
  // The same drawing made on a second bitmap of the same size.
  template <typename F>
  std::vector<COLOR> reference(F draw) const {
    // The bitmap points into this local vector, so draw must not keep the pointer it is given
    // after it returns.
    std::vector<COLOR> copy(pixels_.size(), kBlank);
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(w_, kH, &b, reinterpret_cast<const U32*>(copy.data()));
    // Takes over the clip edge in force at the moment of the call, so a test must set s32ClipRight
    // before it asks for a reference.
    b.s32ClipRight = bitmap_.s32ClipRight;
    draw(&b);
    return copy;
  }
  static constexpr COLOR kBlank = 0x1234;
  S32 w_ = 800;
  std::vector<COLOR> pixels_;
  std::vector<COLOR> saved_;
  BITMAP bitmap_{};
};

const BYTE* bytes(const char* s) { return reinterpret_cast<const BYTE*>(s); }

// A wide text of units.
std::vector<char> wide(std::initializer_list<U16> units) {
  // Units are stored high byte first, so 0xFDDC becomes FD DC. Four zero bytes follow, which is a
  // 16-bit terminator and one spare zero unit.
  std::vector<char> out;
  for (U16 u : units) {
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  }
  out.insert(out.end(), 4, 0);
  return out;
}
// Puts a zero byte before each character, so "AB" becomes 00 41 00 42. The first byte is therefore
// 0, and any code that reads the result as a plain byte string sees an empty text.
std::vector<char> wide_ascii(const char* s) {
  std::vector<char> out;
  for (; *s != 0; ++s) {
    out.push_back(0);
    out.push_back(*s);
  }
  out.insert(out.end(), 4, 0);
  return out;
}

// ---- Comparisons ----

struct CmpCase {
  const char* a;
  const char* b;
  int n;  // -1: the whole strings
  // The exact result, not just its sign: the functions are held to -1, 0 or 1.
  S32 want;
};

// The rows pin the edges of the folding. "[" and "{" are 0x5B and 0x7B, 0x20 apart like a letter
// pair, yet must differ. "Z" sorts after "[" because it is compared as "z", 0x7A against 0x5B. The
// accented pair E9 and C9 is not folded. A count of 0 still compares one character, so "x" against
// "y" gives -1.
TEST(EditTextCompare, TableOfCases) {
  const CmpCase cases[] = {
      {"abc", "ABD", -1, -1}, {"Lake", "lake", -1, 0}, {"a", "", -1, 1},    {"", "a", -1, -1},    {"", "", -1, 0},
      {"abc", "abd", 2, 0},   {"abc", "abd", 3, -1},   {"x", "y", 0, -1},   {"x", "X", 0, 0},     {"[", "{", -1, -1},
      {"Z", "[", -1, 1},      {"\xE9", "\xC9", -1, 1}, {"ab", "abc", 2, 0}, {"ab", "abc", 3, -1},
  };
  for (const CmpCase& c : cases) {
    // A negative count picks the whole-string function, so both functions share one table.
    const S32 got = c.n < 0 ? T_NAV_EDIT_s32StrcmpIgnoreCase(c.a, c.b)
                            : T_NAV_EDIT_s32StrncmpIgnoreCase(c.a, c.b, static_cast<U32>(c.n));
    EXPECT_EQ(got, c.want) << '"' << c.a << "\" / \"" << c.b << "\" over " << c.n;
  }
}

// python3's bytes.lower() folds exactly A to Z, as the comparisons do.
TEST(EditTextCompare, AgreesWithPythonOverRandomBytes) {
  // The fixed seed gives the same 400 pairs on each run, so a failure can be repeated.
  std::mt19937 rng(93);
  // Holds the direct neighbours of both letter ranges, @ and [ around A to Z and the backquote and
  // { around a to z, plus bytes above 0x7F that show whether the comparison is unsigned. There is
  // no zero byte, since c_str() would end the text there.
  const std::string pool = "aAbBzZ[`@{\x01\x7f\x80\xc0\xe0\xff";
  struct Pair {
    std::string a, b;
    U32 n;
  };
  std::vector<Pair> pairs;
  std::string input;
  for (int i = 0; i < 400; ++i) {
    Pair p;
    const int la = static_cast<int>(rng() % 6);
    const int lb = static_cast<int>(rng() % 6);
    for (int k = 0; k < la; ++k) p.a += pool[rng() % pool.size()];
    for (int k = 0; k < lb; ++k) p.b += pool[rng() % pool.size()];
    // Texts are 0 to 5 bytes long and the count runs from 0 to 6, so some counts reach past the
    // end of one or both texts.
    p.n = rng() % 7;
    pairs.push_back(p);
    // Hex keeps control and high bytes out of the text file. An empty text is written as "-",
    // because Python's split() would drop an empty field and shift the others. The loop variable
    // is unsigned so that 0x80 prints as 80 and is not sign-extended.
    auto hex = [](const std::string& s) {
      std::string h;
      char two[3];
      for (unsigned char c : s) {
        std::snprintf(two, sizeof two, "%02x", c);
        h += two;
      }
      return h.empty() ? std::string("-") : h;
    };
    input += hex(p.a) + " " + hex(p.b) + " " + std::to_string(p.n) + "\n";
  }
  const test_support::TempRoot folder(test_support::kFolderOnly);
  const std::string path = folder.path() + "/pairs.txt";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before Python opens it.
  std::ofstream(path) << input;
  // Prints two results per pair, the whole comparison and the prefix one, each as -1, 0 or 1.
  // max(int(n), 1) mirrors the rule that a count of 0 compares one character. Python orders bytes
  // as unsigned values.
  const std::string script =
      "import sys\n"
      "def h(t): return b'' if t == '-' else bytes.fromhex(t)\n"
      "def s(x, y): return (x > y) - (x < y)\n"
      "for line in open(sys.argv[1]):\n"
      "  a, b, n = line.split(); a, b, n = h(a).lower(), h(b).lower(), max(int(n), 1)\n"
      "  print(s(a, b), s(a[:n], b[:n]))\n";
  const std::string spath = folder.path() + "/compare.py";
  std::ofstream(spath) << script;
  std::string out;
  ASSERT_EQ(test_support::command_output("/usr/bin/python3 " + spath + " " + path, &out), 0);
  std::istringstream lines(out);
  for (const Pair& p : pairs) {
    int whole = 9;
    int prefix = 9;
    // Results come back in the order of the pairs. The assertion stops the test at the first
    // missing line, before a leftover value is compared.
    ASSERT_TRUE(lines >> whole >> prefix);
    EXPECT_EQ(T_NAV_EDIT_s32StrcmpIgnoreCase(p.a.c_str(), p.b.c_str()), whole);
    EXPECT_EQ(T_NAV_EDIT_s32StrncmpIgnoreCase(p.a.c_str(), p.b.c_str(), p.n), prefix);
  }
}

// ---- Fixed waypoint words ----

TEST(EditTextFixedWords, TableIsBuiltOverTheFontFacadesNames) {
  // The thirty words carry the codes 0xFDD0 to 0xFDED in table order, so a code less 0xFDD0 is its
  // index. Names are compared as pointers: the table must refer to the very same arrays, not to
  // copies.
  for (U8 i = 0; i < 30; ++i) {
    const CHINESE_WPT_TYPE* e = T_NAV_EDIT_sGetChineseWyptType(i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->u16Id, 0xFDD0 + i);
    EXPECT_EQ(e->sName, s_ChineseWaypoint[i]);
  }
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(0)->sName, &Wypt_Airport);
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(29)->sName, &Wypt_Wreck);
  // Index 30 is the end entry, with no name and the code 0xFDFF. A walk over the table can stop at
  // the null name; the index after it gives a null entry.
  const CHINESE_WPT_TYPE* end = T_NAV_EDIT_sGetChineseWyptType(30);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->sName, nullptr);
  EXPECT_EQ(end->u16Id, 0xFDFF);
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(31), nullptr);
}

TEST_F(Canvas, FixedWordWidthAndDrawingInKorean) {
  language_env::set_language(LANGUAGE_KOREAN);
  const FONT_DEF* f = arialuni_size17_font_def_ptr;
  const U32 fish = G_STRING_u32GetWidth(f, bytes(Wypt_Fish[LANGUAGE_KOREAN]));
  // Makes sure the real word is wider than the 2 pixels given for a code without a word, otherwise
  // the checks below could not tell them apart.
  EXPECT_GT(fish, 2u);
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthChineseWypt(f, 0xFDDC), fish);
  // Three codes without a word each measure 2 pixels: the end code, 0xFDEE just after the last
  // word and 0xFDCF just before the first.
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthChineseWypt(f, 0xFDFF), 2u);
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthChineseWypt(f, 0xFDEE), 2u);
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthChineseWypt(f, 0xFDCF), 2u);
  // The anchor moves on by the same width that the measuring gives, even when nothing is drawn:
  // 100 becomes 102 for the end code, then the word's width is added.
  POINT a{100, 200};
  T_NAV_EDIT_vPutChineseWypt(&bitmap_, entry(35), &a, f, 0xFDFF);
  EXPECT_EQ(a.x, 102);
  EXPECT_TRUE(untouched());
  T_NAV_EDIT_vPutChineseWypt(&bitmap_, entry(35), &a, f, 0xFDDC);
  EXPECT_EQ(a.x, 102 + static_cast<S32>(fish));
  EXPECT_FALSE(untouched());
}

TEST_F(Canvas, NameWidthsByLanguage) {
  const FONT_DEF* f = arialuni_size17_font_def_ptr;
  language_env::set_language(LANGUAGE_KOREAN);
  const std::vector<char> rest = wide_ascii("AB");
  const U32 restW = G_STRING_u32GetWidth(f, bytes(rest.data()));
  // A leading code stands for a whole word, so the name's width is the word's width plus that of
  // the remaining letters. The end code adds just its 2 pixels.
  const std::vector<char> fish = wide({0xFDDC, 'A', 'B'});
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthWaypointName(f, bytes(fish.data())),
            T_NAV_EDIT_u32GetWidthChineseWypt(f, 0xFDDC) + restW);
  const std::vector<char> none = wide({0xFDFF, 'A', 'B'});
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthWaypointName(f, bytes(none.data())), restW + 2);
  // A name without a code is measured whole.
  const std::vector<char> plain = wide_ascii("CAB");
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthWaypointName(f, bytes(plain.data())), G_STRING_u32GetWidth(f, bytes(plain.data())));
  // Guards against the first letter being skipped as if it were a code: "CAB" must come out wider
  // than "AB".
  EXPECT_GT(T_NAV_EDIT_u32GetWidthWaypointName(f, bytes(plain.data())), restW);
  language_env::set_language(LANGUAGE_ENGLISH);
  const FONT_DEF* m = myriad_pro_bold_size17_font_def_ptr;
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthWaypointName(m, bytes("Dock 7")), G_STRING_u32GetWidth(m, bytes("Dock 7")));
}

// ---- Name drawing ----

TEST_F(Canvas, NameIsDrawnWholeOrNotAtAll) {
  const FONT_DEF* f = myriad_pro_bold_size17_font_def_ptr;
  char name[24] = "Harbour";
  // The width comes from the same font as the drawing, so 500 - w places the end of the name
  // exactly on the clip edge.
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(f, bytes(name)));
  bitmap_.s32ClipRight = 500;
  // Ending on the clip edge is drawn; one pixel further is not.
  POINT a{500 - w, 100};
  T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, entry(35), &a, f, reinterpret_cast<BYTE*>(name));
  EXPECT_FALSE(untouched());
  // The anchor rises by 3 pixels, and line b below shows that it does so even when the name is
  // left out.
  EXPECT_EQ(a.y, 103);
  make(800);
  bitmap_.s32ClipRight = 500;
  POINT b{500 - w + 1, 100};
  T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, entry(35), &b, f, reinterpret_cast<BYTE*>(name));
  EXPECT_TRUE(untouched());
  EXPECT_EQ(b.y, 103);
  // An anchor outside the clip rectangle draws nothing.
  for (POINT p : {POINT{-1, 100}, POINT{10, -4}, POINT{10, kH}}) {
    // The canvas is still blank from the refused drawing, so no make() is needed. The y of -4
    // stays outside even after the 3-pixel rise, since -4 + 3 = -1.
    T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, entry(35), &p, f, reinterpret_cast<BYTE*>(name));
    EXPECT_TRUE(untouched()) << p.x << "," << p.y;
  }
}

// Copies of a name drawn at once: the pixels and anchors of the same calls
// one after the other, in a narrow and a wide language, with byte and
// 16-bit names, copies that end past the clip edge or leave the clip
// rectangle, and more copies than are put together.
TEST_F(Canvas, NameCopiesAreTheNameDrawnAtEachAnchorInTurn) {
  struct Case {
    const char* what;
    U32 language;
    std::vector<char> name;
    S32 x;  // from the clip edge less the name's width
    S32 copies;
  };
  std::vector<char> byteName{'W', 'P', ' ', '0', '4', '2', 0, 0};
  // At an offset of -30 the copies end well before the edge. At 0 their ends fall on 299, 300 and
  // 301, so the copy with index 2 is one pixel too far and must be missing from both drawings.
  const Case cases[] = {{"narrow", LANGUAGE_ENGLISH, byteName, -30, 5},
                        {"narrow at the edge", LANGUAGE_ENGLISH, byteName, 0, 5},
                        {"narrow 16-bit", LANGUAGE_ENGLISH, wide_ascii("ABCDEFGHIJKLMN"), -40, 5},
                        {"narrow, ten copies", LANGUAGE_ENGLISH, byteName, -30, 10},
                        {"wide", LANGUAGE_KOREAN, wide_ascii("LONGNAME"), -30, 5},
                        {"wide at the edge", LANGUAGE_KOREAN, wide_ascii("LONGNAME"), 0, 5},
                        {"wide from bytes", LANGUAGE_KOREAN, byteName, -20, 5}};
  for (const Case& k : cases) {
    language_env::set_language(k.language);
    const FONT_DEF* f = k.language == LANGUAGE_KOREAN ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
    std::vector<char> name = k.name;
    // Pads each name with zeros to one size, so byte and 16-bit names alike are ended, and the
    // call for all copies is given that size.
    name.resize(64, 0);
    make(800);
    bitmap_.s32ClipRight = 300;
    // The width the drawing measures: of the text as drawn.
    S32 w = 0;
    // Measures by drawing on a scratch bitmap and reading how far the anchor moved. Measuring the
    // buffer would be wrong for the 16-bit name in the narrow language, where only ten of its
    // fourteen letters are drawn.
    reference([&](BITMAP* b) {
      POINT probe{20, 100};
      std::vector<char> copy = name;
      T_NAV_EDIT_vRenderWyptRteTrkName(b, entry(1), &probe, f, reinterpret_cast<BYTE*>(copy.data()));
      w = probe.x - 20;
    });
    ASSERT_GT(w, 0) << k.what;
    std::vector<POINT> start;
    std::vector<COLOR> colours;
    for (S32 i = 0; i < k.copies; ++i) {
      // Neighbouring copies differ by a pixel or two: x runs through -1, 0, 1 and y switches
      // between 99 and 101. They overlap and each has its own colour, so drawing them in another
      // order would change the pixels.
      POINT a{300 - w + k.x + (i % 3) - 1, 100 + (i % 2) * 2 - 1};
      // Only the case with ten copies gets as far as index 7.
      if (i == 7) a.y = -2;  // below the clip rectangle
      start.push_back(a);
      colours.push_back(entry(static_cast<U32>(30 + i)));
    }
    std::vector<POINT> want = start;
    // The expected result: one call per anchor, in order. Each call gets a fresh copy of the name
    // because it takes a writable buffer. The calls also move the anchors in want, which are
    // compared below.
    const auto pixels = reference([&](BITMAP* b) {
      for (size_t i = 0; i < want.size(); ++i) {
        std::vector<char> own = name;
        T_NAV_EDIT_vRenderWyptRteTrkName(b, colours[i], &want[i], f, reinterpret_cast<BYTE*>(own.data()));
      }
    });
    std::vector<POINT> got = start;
    const std::vector<char> before = name;
    T_NAV_EDIT_vRenderWyptRteTrkNameCopies(&bitmap_, colours.data(), got.data(), static_cast<U32>(got.size()), f,
                                           bytes(name.data()), static_cast<U32>(name.size()));
    EXPECT_EQ(name, before) << k.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(want[i].x, got[i].x) << k.what << " copy " << i;
      EXPECT_EQ(want[i].y, got[i].y) << k.what << " copy " << i;
    }
    EXPECT_TRUE(pixels == pixels_) << k.what;
    // Two blank bitmaps would be equal too, so this proves that something was drawn.
    EXPECT_FALSE(untouched()) << k.what;
  }
}

TEST_F(Canvas, NarrowLanguageNarrowsA16BitNameTo20Bytes) {
  const FONT_DEF* f = myriad_pro_bold_size17_font_def_ptr;
  // Fourteen letters take 28 bytes. The first 20 bytes hold ten letters, so A to J are expected.
  std::vector<char> w16 = wide_ascii("ABCDEFGHIJKLMN");
  POINT a{10, 100};
  T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, entry(35), &a, f, reinterpret_cast<BYTE*>(w16.data()));
  const auto want = reference([&](BITMAP* b) {
    POINT r{10, 103};
    // The reference is drawn at y 103, because the name drawing lifts its anchor of 100 by 3
    // before it puts the text.
    G_STRING_vPut(b, entry(35), &r, f, bytes("ABCDEFGHIJ"));
  });
  EXPECT_EQ(pixels_, want);
  make(800);
  // Twenty single-byte letters are exactly 20 bytes, so nothing is cut off.
  char twenty[24] = "ABCDEFGHIJKLMNOPQRST";
  POINT c{10, 100};
  T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, entry(35), &c, f, reinterpret_cast<BYTE*>(twenty));
  const auto whole = reference([&](BITMAP* b) {
    POINT r{10, 103};
    G_STRING_vPut(b, entry(35), &r, f, bytes("ABCDEFGHIJKLMNOPQRST"));
  });
  EXPECT_EQ(pixels_, whole);
}

TEST_F(Canvas, WideLanguageNameCrossingTheEdgeIsNotDrawn) {
  language_env::set_language(LANGUAGE_KOREAN);
  const FONT_DEF* f = arialuni_size17_font_def_ptr;
  std::vector<char> name = wide_ascii("LONGNAME");
  name.resize(64, 0);
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(f, bytes(name.data())));
  bitmap_.s32ClipRight = 300;
  // The refused position comes first, so the same canvas can serve for the accepted one without
  // being cleared.
  POINT a{300 - w + 1, 100};
  T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, entry(35), &a, f, reinterpret_cast<BYTE*>(name.data()));
  EXPECT_TRUE(untouched());
  POINT b{300 - w, 100};
  T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, entry(35), &b, f, reinterpret_cast<BYTE*>(name.data()));
  EXPECT_FALSE(untouched());
  // A byte name is drawn widened; its buffer (the text and two zero bytes) is left as it is.
  make(800);
  // Twelve characters and two zeros make 14 bytes, while the widened text needs 24 bytes before
  // its terminator. Widening it in place would write past the end of this buffer.
  std::vector<char> narrow = {'W', 'P', ' ', '0', '0', '0', '0', '0', '0', '0', '1', '2', 0, 0};
  const std::vector<char> before = narrow;
  POINT c{20, 200};
  T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, entry(35), &c, f, reinterpret_cast<BYTE*>(narrow.data()));
  EXPECT_EQ(narrow, before);
  const std::vector<char> widened = wide_ascii("WP 000000012");
  const auto want = reference([&](BITMAP* b) {
    POINT r{20, 203};
    G_STRING_vPut(b, entry(35), &r, f, bytes(widened.data()));
  });
  EXPECT_EQ(pixels_, want);
}

// ---- Title box, scroll tab, more tab ----

TEST_F(Canvas, ShortTitleTakesThe384PixelBox) {
  T_NAV_vDrawTitleBoxString(&bitmap_, bytes("Edit"));
  // The box is centred in the part of the bitmap right of x = 160: (800 - 384 - 160) / 2 + 160 =
  // 288. It covers x 288 to 671 and y 410 to 459, with a one-pixel frame around the fill.
  const S32 x = (800 - 384 - 160) / 2 + 160;
  EXPECT_EQ(at(x, 410), entry(32));
  EXPECT_EQ(at(x + 383, 410), entry(32));
  EXPECT_EQ(at(x, 459), entry(32));
  EXPECT_EQ(at(x - 1, 410), kBlank);
  EXPECT_EQ(at(x + 384, 410), kBlank);
  EXPECT_EQ(at(x + 1, 411), entry(238));
}

// The font bound: a title at least bitmap width - 38 wide takes the 14-px font 2 px higher.
TEST_F(Canvas, TitleAtTheWidthBoundTakesTheSmallFont) {
  const char* title = "Waypoints Routes Tracks";
  const U32 w17 = G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr, bytes(title));
  const U32 w14 = G_STRING_u32GetWidth(myriad_pro_bold_size14_font_def_ptr, bytes(title));
  // The case means something only if the two fonts give different widths for this title.
  ASSERT_LT(w14, w17);
  for (S32 d : {-1, 0, 1}) {
    // The bound, bitmap width less 38, becomes w17 + d. The title reaches it for d = -1 and 0,
    // which take the small font, and is one pixel short of it for d = 1.
    const S32 bw = static_cast<S32>(w17) + 38 + d;
    make(bw);
    T_NAV_vDrawTitleBoxString(&bitmap_, bytes(title));
    const bool small = d <= 0;
    const S32 w = static_cast<S32>(small ? w14 : w17);
    const FONT_DEF* f = small ? myriad_pro_bold_size14_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
    // The box is 384 wide until the title needs more. A width of 344 or 345 gives 384 and 346
    // gives 385, so the size does not jump. A title too wide for its margin takes the bitmap's
    // width, but never less than 384.
    const S32 S = (w + 38 < bw) ? (w > 344 ? w + 39 : 384) : std::max(bw, 384);
    const auto want = reference([&](BITMAP* b) {
      // The difference can be negative on a narrow bitmap, where the division rounds towards zero.
      // A bitmap of 300 with a box of 384 gives -244 / 2 + 160 = 38.
      const S32 x = (bw - S - 160) / 2 + 160;
      const POINT o{x, 410};
      G_BOX_vDraw(b, entry(32), &o, static_cast<U32>(S), 50);
      const POINT i{x + 1, 411};
      G_BOX_vDrawFilled(b, entry(238), &i, static_cast<U32>(S - 2), 48);
      POINT t{(bw - w - 160) / 2 + 160, small ? 425 : 423};
      G_STRING_vPut(b, entry(35), &t, f, bytes(title));
    });
    EXPECT_EQ(pixels_, want) << "bitmap width " << bw;
  }
}

TEST_F(Canvas, ScrollTabWithoutFlagsDrawsNothing) {
  const POINT a{200, 100};
  // With neither flag set even the line is left out.
  T_NAV_vDrawScrollTab(&bitmap_, &a, 300, FALSE, FALSE);
  EXPECT_TRUE(untouched());
  struct Case {
    BOOLEAN up, down;
    const ICON* icon;
  };
  for (const Case& c : {Case{TRUE, TRUE, &QV_Druve_Footer_Both}, Case{TRUE, FALSE, &QV_Druve_Footer_Up},
                        Case{FALSE, TRUE, &QV_Druve_Footer_Down}}) {
    make(800);
    T_NAV_vDrawScrollTab(&bitmap_, &a, 300, c.up, c.down);
    const auto want = reference([&](BITMAP* b) {
      POINT s{200, 100};
      POINT e{500, 100};
      G_LINE_vDraw(b, entry(236), &s, &e);
      const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(c.icon));
      // The icon is centred along the 300-pixel line and anchored its own height below it, so
      // icons of any size hang from the line.
      const POINT i{200 + (300 - iw) / 2, 100 - static_cast<S32>(G_ICON_u32GetHeight(c.icon))};
      G_ICON_vPut(b, c.icon, &i);
    });
    EXPECT_EQ(pixels_, want);
    // Both end points belong to the line, so a width of 300 covers 301 pixels.
    EXPECT_EQ(at(200, 100), entry(236));
    EXPECT_EQ(at(500, 100), entry(236));
  }
}

TEST_F(Canvas, MoreTabTriangles) {
  const POINT a{300, 200};
  // The first flag draws the triangle that points up: 23 pixels wide at y+5 (x+5 to x+27) and 3
  // wide at y+10. Entry 131 is the frame, 129 the fill and 130 the triangles.
  T_NAV_vDrawMoreDownTab(&bitmap_, &a, TRUE, FALSE);
  EXPECT_EQ(at(299, 205), entry(128));  // the shade left of the frame
  EXPECT_EQ(at(300, 205), entry(131));
  EXPECT_EQ(at(310, 210), entry(129));
  EXPECT_EQ(at(305, 205), entry(130));
  EXPECT_EQ(at(327, 205), entry(130));
  EXPECT_EQ(at(315, 210), entry(130));  // the top line: x+15 .. x+17 at y+10
  EXPECT_EQ(at(314, 210), entry(129));
  EXPECT_EQ(at(331, 210), entry(129));  // no down triangle
  make(800);
  // The second triangle is the first one upside down and 26 pixels to the right, widest at y+10
  // from x+31 to x+53. The place of the first now shows the fill.
  T_NAV_vDrawMoreDownTab(&bitmap_, &a, FALSE, TRUE);
  EXPECT_EQ(at(331, 210), entry(130));
  EXPECT_EQ(at(353, 210), entry(130));
  EXPECT_EQ(at(341, 205), entry(130));
  EXPECT_EQ(at(305, 205), entry(129));
}

// ---- Alphabets ----

TEST(EditTextAlphabet, EnglishSteps) {
  language_env::set_language(0);
  const std::string en = Alphabet[0];
  EXPECT_EQ(en, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -/+");
  EXPECT_EQ(T_NAV_cNextCharInAlphabet(0, 'Z'), 'a');
  EXPECT_EQ(T_NAV_cNextCharInAlphabet(0, '+'), 'A');
  EXPECT_EQ(T_NAV_cPrevCharInAlphabet(0, 'A'), '+');
  EXPECT_EQ(T_NAV_cPrevCharInAlphabet(0, 'a'), 'Z');
  // A character outside the alphabet steps to the first letter going forward and to the last going
  // back. The same holds for 0, which must not be taken for a match with the terminator.
  EXPECT_EQ(T_NAV_cNextCharInAlphabet(0, '#'), 'A');
  EXPECT_EQ(T_NAV_cPrevCharInAlphabet(0, '#'), '+');
  EXPECT_EQ(T_NAV_cNextCharInAlphabet(0, 0), 'A');
  EXPECT_EQ(T_NAV_cPrevCharInAlphabet(0, 0), '+');
  // The 16-bit steps take the shared wide entry while the language is English.
  EXPECT_EQ(T_NAV_u16NextWCharInAlphabet(LANGUAGE_JAPANESE, 'Z'), 'a');
  EXPECT_EQ(T_NAV_u16PrevWCharInAlphabet(LANGUAGE_JAPANESE, 'A'), '+');
  EXPECT_EQ(T_NAV_u16NextWCharInAlphabet(LANGUAGE_KOREAN, '+'), 'A');
}

TEST(EditTextAlphabet, JapaneseIsTheKatakanaTextAndSteps) {
  language_env::set_language(LANGUAGE_JAPANESE);
  const std::string text =
      "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンガギグゲゴザジズゼゾ"
      "ダヂヅデド"
      "バビブベボパピプペポァィゥェォッャュョ0123456789 -/+";
  std::string out;
  // UTF-16BE written by name has no byte order mark, and printf adds no newline, so the output is
  // just the letters: 80 kana and 14 others, 94 units or 188 bytes.
  ASSERT_EQ(test_support::command_output("printf '%s' '" + text + "' | iconv -f UTF-8 -t UTF-16BE", &out), 0);
  ASSERT_EQ(out.size(), 188u);
  // The length is given because digits and signs have a zero high byte, as in 00 30 for "0", and a
  // plain C string would end there.
  const std::string entry(Alphabet[LANGUAGE_JAPANESE], 188);
  EXPECT_EQ(entry, out);
  EXPECT_EQ(Alphabet[LANGUAGE_JAPANESE][188], 0);
  EXPECT_EQ(Alphabet[LANGUAGE_JAPANESE][189], 0);
  EXPECT_EQ(T_NAV_u16NextWCharInAlphabet(LANGUAGE_JAPANESE, 0x30E7), '0');  // after the last small katakana
  EXPECT_EQ(T_NAV_u16NextWCharInAlphabet(LANGUAGE_JAPANESE, '+'), 0x30A2);
  EXPECT_EQ(T_NAV_u16PrevWCharInAlphabet(LANGUAGE_JAPANESE, 0x30A2), '+');
  EXPECT_EQ(T_NAV_u16NextWCharInAlphabet(LANGUAGE_JAPANESE, 0x4E00), 0x30A2);
  EXPECT_EQ(T_NAV_u16PrevWCharInAlphabet(LANGUAGE_JAPANESE, 0x4E00), '+');
  // These languages step through Latin letters even while the language is set to Japanese, so the
  // argument counts here as well.
  for (U32 lang = LANGUAGE_KOREAN; lang <= LANGUAGE_ENGLISH_UNICODE; ++lang) {
    EXPECT_EQ(T_NAV_u16NextWCharInAlphabet(lang, 'Z'), 'a') << lang;
  }
  // This test has no fixture to restore the language, so it does so itself.
  language_env::set_language(0);
}

// The committed phrase file's text of a language, as code points.
std::u32string file_entry(const std::string& lang) {
  std::ifstream in(std::string(TORVEX_SOURCE_DIR) + "/assets/text/alphabet.txt");
  std::string line;
  while (std::getline(in, line)) {
    // Searching backwards from position 0 matches only at the start of the line, which makes this
    // a prefix test.
    if (line.rfind(lang + " = ", 0) != 0) continue;
    // Skips the code and " = ", five characters for "en". Nothing is trimmed, because a space is
    // itself a letter of the alphabets.
    const std::string t = line.substr(lang.size() + 3);
    std::u32string out;
    for (size_t i = 0; i < t.size();) {
      const unsigned char c = static_cast<unsigned char>(t[i]);
      const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      // Decodes UTF-8 and expects it to be well formed. The mask keeps the lead byte's payload:
      // 0x1F for two bytes, 0x0F for three, 0x07 for four. For C3 86 that gives 3, then (3 << 6) |
      // 6 = 0xC6.
      char32_t v = n == 1 ? c : c & (0x3F >> (n - 1));
      for (int k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
      out += v;
      i += static_cast<size_t>(n);
    }
    return out;
  }
  // A language without a line gives an empty text, which the caller's size check reports as a
  // failure.
  return U"";
}

TEST(EditTextAlphabet, EveryNarrowEntryReadsBackAsTheToolsLetters) {
  // Indexed by language number, so the order must follow the language constants from 0 to
  // LANGUAGE_TURKISH.
  const char* codes[] = {"en", "da", "nl", "fi", "fr", "de", "el", "hu", "it", "no", "pl",
                         "pt", "es", "sv", "cs", "hr", "ru", "bg", "et", "lv", "lt", "tr"};
  for (U32 lang = 0; lang <= LANGUAGE_TURKISH; ++lang) {
    const std::string e = Alphabet[lang];
    SCOPED_TRACE(codes[lang]);
    std::string sorted = e;
    std::sort(sorted.begin(), sorted.end());
    // A step is given only the character and not its place, so a letter that occurs twice would
    // make the next one ambiguous.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a character twice";
    // All entries end in the same 14 characters, but the Bulgarian one has its last three signs in
    // another order.
    const std::string tail = lang == LANGUAGE_BULGARIAN ? "0123456789 +/-" : "0123456789 -/+";
    ASSERT_GE(e.size(), tail.size());
    EXPECT_EQ(e.substr(e.size() - tail.size()), tail);
    if (lang != LANGUAGE_RUSSIAN && lang != LANGUAGE_BULGARIAN) {
      for (char c = 'A'; c <= 'Z'; ++c) EXPECT_NE(e.find(c), std::string::npos) << c;
      for (char c = 'a'; c <= 'z'; ++c) EXPECT_NE(e.find(c), std::string::npos) << c;
    } else {
      EXPECT_EQ(
          std::count_if(e.begin(), e.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }),
          0);
    }
    std::vector<UCHAR16> u(e.size() + 2, 0);
    // Turns the 8-bit entry into Unicode through the language's code page, so it can be compared
    // with the phrase file one code point at a time.
    U_UNICODE_vFromQV(u.data(), e.c_str(), static_cast<int>(u.size()), lang);
    const std::u32string want = file_entry(codes[lang]);
    // Must stop the test on a mismatch, because the loop below indexes both texts by this size.
    ASSERT_EQ(want.size(), e.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(static_cast<char32_t>(u[i]), want[i]) << i;
  }
  EXPECT_STREQ(Alphabet[LANGUAGE_GREEK], Alphabet[LANGUAGE_ENGLISH]);
  EXPECT_STREQ(Alphabet[LANGUAGE_NORWEGIAN], Alphabet[LANGUAGE_DANISH]);
  EXPECT_STREQ(Alphabet[LANGUAGE_SWEDISH], Alphabet[LANGUAGE_FINNISH]);
  // Polish keeps its O-acute in both cases and nothing page 0 draws as another letter.
  const std::string pl = Alphabet[LANGUAGE_POLISH];
  EXPECT_NE(pl.find('\xD3'), std::string::npos);
  EXPECT_NE(pl.find('\xF3'), std::string::npos);
  // Two cases of 26 letters, the two accented ones and the 14-character tail: 68 in all.
  EXPECT_EQ(pl.size(), 26u * 2 + 2 + 14);
}

TEST(EditTextAlphabet, EightBitStepsOfADanishEntry) {
  const std::string da = Alphabet[LANGUAGE_DANISH];
  // The capitals take indexes 0 to 25 and the three extra ones 26 to 28, so da[28] is the letter
  // just before "a".
  const char ae = da[26];  // AE after Z
  EXPECT_EQ(T_NAV_cNextCharInAlphabet(LANGUAGE_DANISH, 'Z'), ae);
  EXPECT_EQ(T_NAV_cPrevCharInAlphabet(LANGUAGE_DANISH, 'a'), da[28]);
  EXPECT_EQ(T_NAV_cNextCharInAlphabet(LANGUAGE_DANISH, '#'), 'A');
  EXPECT_EQ(T_NAV_cPrevCharInAlphabet(LANGUAGE_DANISH, '#'), '+');
  // A language number past the last one gives 0 instead of a letter.
  EXPECT_EQ(T_NAV_cNextCharInAlphabet(LANGUAGE_COUNT, 'A'), 0);
}

}  // namespace
}  // namespace edit_text_test

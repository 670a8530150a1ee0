// The kit's page toolkit: page files refused whole when broken, lines laid
// out at the window's width, links walked both ways with their end codes,
// anchors found, the page drawn from a scroll row, the page-file calls'
// defaults, and the six fonts' glyphs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "vendorkit/htk_page.h"
#include "vendorkit/kit_fonts.h"
#include "vendorkit/vendor_kit.h"

namespace {

// A page file: "PBP1", the record count, then the records.
std::vector<U8> htk_file(U32 count, const std::vector<std::vector<U8>>& records) {
  // The count is written low byte first, so 2 becomes 02 00 00 00. It is taken as given and not
  // compared with the records, which lets a test announce more records than it supplies.
  std::vector<U8> out{'P', 'B', 'P', '1'};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<U8>(count >> (8 * i)));
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}
// A record is its kind, the payload length in two bytes, low byte first, and the payload: 300
// bytes give 2C 01. A payload above 65535 bytes would lose the upper part of its length.
std::vector<U8> htk_record(U8 kind, const std::vector<U8>& payload) {
  std::vector<U8> r{kind, static_cast<U8>(payload.size()), static_cast<U8>(payload.size() >> 8)};
  r.insert(r.end(), payload.begin(), payload.end());
  return r;
}
// The payload is the font number and then the characters, with no terminator; the record length
// tells where the text ends.
std::vector<U8> htk_text(U8 font, const std::string& s) {
  std::vector<U8> p{font};
  p.insert(p.end(), s.begin(), s.end());
  return htk_record(HTK_RECORD_TEXT, p);
}
// The target carries its own two-byte length, since the visible text follows it directly:
// "./1.pbp" gives 07 00, and what is left of the payload is the text.
std::vector<U8> htk_link(U8 font, const std::string& target, const std::string& s) {
  std::vector<U8> p{font, static_cast<U8>(target.size()), static_cast<U8>(target.size() >> 8)};
  p.insert(p.end(), target.begin(), target.end());
  p.insert(p.end(), s.begin(), s.end());
  return htk_record(HTK_RECORD_LINK, p);
}
std::vector<U8> htk_anchor(const std::string& name) {
  return htk_record(HTK_RECORD_ANCHOR, std::vector<U8>(name.begin(), name.end()));
}

// Each test gets a newly initialised page. load() may be called on it repeatedly, and what a test
// sets on the page beforehand, such as margins or colours, is used by the loads that follow.
class HtkPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = std::make_unique<HTML_PAGE_INFO>();
    htk_initHtml_Page_Info(page_.get());
  }
  ERRORCODE load(const std::vector<U8>& bytes, SINT width = 100, SINT height = 60) {
    return htk_loadPageFromBytes(width, height, bytes.data(), bytes.size(), page_.get());
  }
  // A display line is a slice of the page's one text buffer, given by offset and length and not
  // ended by a zero. The index is not checked, so it must be below num_display_elements.
  std::string line(U32 i) const {
    const HTK_DISPLAY_ELEMENT& e = page_->display_elements[i];
    return std::string(page_->text.data() + e.text, e.length);
  }
  std::unique_ptr<HTML_PAGE_INFO> page_;
};

TEST_F(HtkPageTest, BrokenFilesAreRefusedWholeAndLeaveThePageEmpty) {
  struct CASE {
    const char* what;
    std::vector<U8> bytes;
    ERRORCODE result;
  };
  std::vector<U8> badMagic = htk_file(1, {htk_text(2, "x")});
  badMagic[3] = '2';
  // Magic and count take 8 bytes; 6 leave half of the count.
  std::vector<U8> cutCount = htk_file(1, {});
  cutCount.resize(6);
  // The record still announces 8 bytes, the font and "Harbour", but 7 remain.
  std::vector<U8> cutPayload = htk_file(1, {htk_text(2, "Harbour")});
  cutPayload.pop_back();
  const std::vector<U8> longPayload(HTK_MAX_PAYLOAD, 'a');
  // One byte over the limit. The case works as long as this size fits the two length bytes
  // htk_record writes.
  const std::vector<U8> tooLong(HTK_MAX_PAYLOAD + 1, 'a');
  // Some cases fix the order of the checks as well. HTK_MAX_RECORDS + 1 comes with no records
  // behind it and still gives the overflow code, so the count has to be judged before the records
  // are looked for.
  const CASE cases[] = {
      {"empty", {}, VENDOR_ERR_FORMAT},
      {"magic", badMagic, VENDOR_ERR_FORMAT},
      {"count cut", cutCount, VENDOR_ERR_FORMAT},
      {"payload cut", cutPayload, VENDOR_ERR_FORMAT},
      {"more records counted than held", htk_file(2, {htk_text(2, "x")}), VENDOR_ERR_FORMAT},
      {"unknown kind", htk_file(1, {htk_record(9, {2, 'x'})}), VENDOR_ERR_FORMAT},
      {"text without font", htk_file(1, {htk_record(HTK_RECORD_TEXT, {})}), VENDOR_ERR_FORMAT},
      {"font 6", htk_file(1, {htk_text(6, "x")}), VENDOR_ERR_FORMAT},
      {"link target empty", htk_file(1, {htk_link(2, "", "x")}), VENDOR_ERR_FORMAT},
      {"link target beyond payload", htk_file(1, {htk_record(HTK_RECORD_LINK, {2, 9, 0, 'a'})}), VENDOR_ERR_FORMAT},
      {"anchor without name", htk_file(1, {htk_record(HTK_RECORD_ANCHOR, {})}), VENDOR_ERR_FORMAT},
      {"records over the limit", htk_file(HTK_MAX_RECORDS + 1, {}), VENDOR_ERR_OVERFLOW},
      {"payload over the limit", htk_file(1, {htk_record(HTK_RECORD_ANCHOR, tooLong)}), VENDOR_ERR_OVERFLOW},
      {"payload at the limit", htk_file(1, {htk_record(HTK_RECORD_ANCHOR, longPayload)}), VENDOR_OK},
      {"records at the limit", htk_file(HTK_MAX_RECORDS, std::vector<std::vector<U8>>(HTK_MAX_RECORDS, htk_anchor("a"))),
       VENDOR_ERR_OVERFLOW},  // more anchors than the page keeps
  };
  for (const CASE& c : cases) {
    // A good page first, so that a refusal is seen to empty it.
    ASSERT_EQ(load(htk_file(2, {htk_text(2, "Before"), htk_link(2, "./1.pbp", "One")})), VENDOR_OK);
    EXPECT_EQ(load(c.bytes), c.result) << c.what;
    if (c.result != VENDOR_OK) {
      EXPECT_EQ(page_->num_display_elements, 0u) << c.what;
      EXPECT_EQ(page_->num_hyper_links, 0u) << c.what;
      EXPECT_EQ(page_->num_comments, 0u) << c.what;
    }
  }
}

TEST_F(HtkPageTest, TextWrapsAtWordsWithinTheMarginsAndCutsLongWords) {
  page_->page_details.left_margin = 4;
  page_->page_details.right_margin = 6;
  // 100 - 4 - 6 = 90 pixels: ten characters of the 9-pixel font.
  ASSERT_EQ(load(htk_file(2, {htk_text(2, "aaaa bbbbb cc dddddddddddddd\nee"), htk_text(0, "x")})), VENDOR_OK);
  // "aaaa bbbbb" is exactly ten characters and fits. "cc" stands alone because the long word does
  // not fit behind it, the fourteen d's are cut into ten and four, and the newline forces "ee"
  // onto its own line. The spaces at the breaks are dropped.
  const std::vector<std::string> lines = {"aaaa bbbbb", "cc", "dddddddddd", "dddd", "ee", "x"};
  ASSERT_EQ(page_->num_display_elements, lines.size());
  // Follows the layout by hand: a line adds its font's height and HTK_LINE_GAP, and the last line
  // of a record, index 4 and index 5 here, adds HTK_BLOCK_GAP. The final sum is also max_height,
  // so the page's height includes the gaps after its last line.
  SINT y = 0;
  for (U32 i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(line(i), lines[i]) << i;
    EXPECT_EQ(page_->display_elements[i].x, 4);
    EXPECT_EQ(page_->display_elements[i].y, y) << i;
    EXPECT_EQ(page_->display_elements[i].link, -1);
    const SINT h = htk_fontCell(page_->display_elements[i].font).height;
    y += h + HTK_LINE_GAP;
    if (i == 4 || i == 5) y += HTK_BLOCK_GAP;
  }
  EXPECT_EQ(page_->page_details.max_height, y);
  EXPECT_EQ(page_->page_details.winDim.width, 100);
  EXPECT_EQ(page_->page_details.winDim.height, 60);
  // A window narrower than one character of the font is refused.
  page_->page_details.left_margin = 95;
  // The right margin is still 6, so 100 - 95 - 6 is below zero: the refusal has to hold for a
  // negative width, not just for one under 9 pixels.
  EXPECT_EQ(load(htk_file(1, {htk_text(2, "x")})), VENDOR_ERR_OVERFLOW);
}

TEST_F(HtkPageTest, LinksWalkBothWaysAndReportTheirEnds) {
  HYPER_LINK_INFO link{};
  ASSERT_EQ(load(htk_file(1, {htk_text(2, "no links")})), VENDOR_OK);
  // With no links the direction decides the code: asking for the first reports no next link,
  // asking for the last reports no previous one.
  EXPECT_EQ(htk_activateHyperLink(page_.get(), HTK_LINK_FIRST, &link), HTK_NO_NEXT_LINK);
  EXPECT_EQ(htk_activateHyperLink(page_.get(), HTK_LINK_LAST, &link), HTK_NO_PREVIOUS_LINK);

  ASSERT_EQ(load(htk_file(4, {htk_link(2, "./1.pbp", "One"), htk_text(2, "between"), htk_link(2, "./2.pbp", "Two"),
                              htk_link(2, "../index.pbp", "Three")})),
            VENDOR_OK);
  ASSERT_EQ(page_->num_hyper_links, 3u);
  struct STEP {
    SINT mode;
    ERRORCODE result;
    const char* target;  // the active link afterwards
  };
  // The steps run in this order on one page and build on each other, because the active link is
  // kept in the page between calls. Inserting or moving a step changes what the later ones must
  // expect.
  const STEP steps[] = {
      {HTK_LINK_NEXT, VENDOR_OK, "./1.pbp"},  // next from none: the first
      {HTK_LINK_NEXT, VENDOR_OK, "./2.pbp"},
      {HTK_LINK_NEXT, VENDOR_OK, "../index.pbp"},
      {HTK_LINK_NEXT, HTK_NO_NEXT_LINK, "../index.pbp"},
      {HTK_LINK_PREVIOUS, VENDOR_OK, "./2.pbp"},
      {HTK_LINK_PREVIOUS, VENDOR_OK, "./1.pbp"},
      {HTK_LINK_PREVIOUS, HTK_NO_PREVIOUS_LINK, "./1.pbp"},
      {HTK_LINK_LAST, VENDOR_OK, "../index.pbp"},
      {HTK_LINK_FIRST, VENDOR_OK, "./1.pbp"},
  };
  // The link variable is not cleared between steps, so after a refused step the comparison shows
  // that no other target was put into it.
  for (const STEP& s : steps) {
    EXPECT_EQ(htk_activateHyperLink(page_.get(), s.mode, &link), s.result) << s.mode;
    EXPECT_STREQ(reinterpret_cast<const char*>(link.hyper_link), s.target);
  }
  // The link's position is its first line's.
  EXPECT_EQ(link.pos.py, page_->display_elements[page_->hyper_links[0].first_element].y);
  // With no link active, a step back begins at the last link, the mirror of the first step above,
  // where a step forward from none gave the first.
  EXPECT_EQ(htk_deactivateHyperLink(page_.get()), VENDOR_OK);
  EXPECT_EQ(htk_activateHyperLink(page_.get(), HTK_LINK_PREVIOUS, &link), VENDOR_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(link.hyper_link), "../index.pbp");
  EXPECT_EQ(htk_activateHyperLink(page_.get(), 4, &link), VENDOR_ERR_ARGUMENT);
}

TEST_F(HtkPageTest, AnchorsGiveTheirRowAndUnknownNamesNothing) {
  ASSERT_EQ(load(htk_file(4, {htk_anchor("Top"), htk_text(2, "one"), htk_anchor("Fuel"), htk_text(2, "two")})),
            VENDOR_OK);
  // Starting at 5, 5 shows that a found anchor sets both coordinates and, further down, that an
  // unknown name leaves the position as it was.
  PIXELPOS pos{5, 5};
  EXPECT_EQ(htk_getCommentPos(page_.get(), 0, "Top", &pos), VENDOR_OK);
  EXPECT_EQ(pos.py, 0);
  EXPECT_EQ(pos.px, 0);
  EXPECT_EQ(htk_getCommentPos(page_.get(), 0, "Fuel", &pos), VENDOR_OK);
  // An anchor takes no height and marks the row of what follows it: one 15-pixel line with its
  // line gap and block gap. "fuel" below is not found, as names are compared with their case.
  EXPECT_EQ(pos.py, 15 + HTK_LINE_GAP + HTK_BLOCK_GAP);
  pos = PIXELPOS{5, 5};
  EXPECT_EQ(htk_getCommentPos(page_.get(), 0, "fuel", &pos), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(pos.py, 5);
}

TEST_F(HtkPageTest, DrawingFillsTheBackgroundAndDrawsTheLinesInViewFromTheScrollRow) {
  constexpr SINT W = 60, H = 40;
  // This fill value differs from the five colours set below, so a pixel the drawing misses keeps
  // it and can be counted.
  std::vector<COLOR> pixels(W * H, 0x7777);
  GR_CONTEXT gc{};
  ASSERT_EQ(gr_InitGC(&gc, W, H, pixels.data()), VENDOR_OK);
  htk_setFgColor(page_.get(), GR_DIRECT_COLOR | 0xFFFF);
  htk_setBgColor(page_.get(), GR_DIRECT_COLOR | 0x0011);
  htk_setHyperLinkColor(page_.get(), GR_DIRECT_COLOR | 0x0F00);
  htk_setHighlightFgColor(page_.get(), GR_DIRECT_COLOR | 0x00F0);
  htk_setHighlightBgColor(page_.get(), GR_DIRECT_COLOR | 0xF000);
  // "M" at the page top, then a link 23 rows down.
  ASSERT_EQ(load(htk_file(2, {htk_text(2, "MMMM"), htk_link(2, "./1.pbp", "MMMM")}), W, H), VENDOR_OK);
  // Counts the pixels of one colour from fromRow up to but not including toRow. Row r starts at r
  // * W, as the buffer has no padding between rows.
  auto count = [&](COLOR c, SINT fromRow, SINT toRow) {
    int n = 0;
    for (SINT r = fromRow; r < toRow; ++r) {
      for (SINT x = 0; x < W; ++x) n += pixels[static_cast<size_t>(r * W + x)] == c ? 1 : 0;
    }
    return n;
  };
  ASSERT_EQ(htk_drawPage(page_.get(), &gc, PIXELPOS{0, 0}, nullptr, 0), VENDOR_OK);
  EXPECT_EQ(count(0x7777, 0, H), 0) << "every pixel is drawn";
  // A lower bound instead of an exact number, so that the check does not depend on the precise
  // shape of the glyphs.
  EXPECT_GT(count(0xFFFF, 0, 15), 20) << "the text's glyphs in its rows";
  EXPECT_EQ(count(0xFFFF, 15, H), 0);
  EXPECT_GT(count(0x0F00, 23, H), 20) << "the link in the link colour";
  // Scrolled by 23 rows the link stands at the top, highlighted when active.
  HYPER_LINK_INFO link{};
  ASSERT_EQ(htk_activateHyperLink(page_.get(), HTK_LINK_FIRST, &link), VENDOR_OK);
  // The 23 is the height of the first record, its 15-pixel line and both gaps, written out as a
  // number. A change to either gap needs this scroll row and the row limits of the link check
  // changed too.
  ASSERT_EQ(htk_drawPage(page_.get(), &gc, PIXELPOS{0, 23}, nullptr, 1), VENDOR_OK);
  EXPECT_EQ(count(0xFFFF, 0, H), 0);
  EXPECT_EQ(count(0x0F00, 0, H), 0);
  EXPECT_GT(count(0x00F0, 0, 15), 20);
  EXPECT_GT(count(0xF000, 0, 15), 20) << "the highlight behind the link";
  EXPECT_EQ(count(0xF000, 15, H), 0);
}

TEST_F(HtkPageTest, FileLoadGoesThroughThePageFileCallsWhoseDefaultsOpenNothing) {
  const unsigned char name[] = "/mnt/mmc0/vendor/charts/pb/index.pbp";
  ASSERT_EQ(load(htk_file(1, {htk_text(2, "Before")})), VENDOR_OK);
  // The default open call fails, and the page loaded just before is emptied all the same, as with
  // a broken file.
  EXPECT_EQ(htk_loadPage(100, 60, name, page_.get()), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(page_->num_display_elements, 0u);
  const VENDORKIT_HOOKS& d = VENDORKIT_defaultHooks();
  // Filled with nonzero values so that the resets can be seen. The pointer is not a real file: the
  // default open must replace it with null without using it.
  ht_file f{reinterpret_cast<FILE*>(0x1), 1, 1, 9};
  EXPECT_EQ(d.pb_fileopen(const_cast<unsigned char*>(name), &f), -1);
  EXPECT_EQ(f.fileid, nullptr);
  EXPECT_EQ(f.start, 0u);
  EXPECT_EQ(f.end, 0u);
  EXPECT_EQ(f.offset, 0u);
  EXPECT_EQ(d.pb_fileclose(&f), -1);
  EXPECT_EQ(d.pb_readbyte(&f), 0);
  // A returned 0 could be a real byte, so the value alone says little; end was 0 after the open
  // and is 1 by now.
  EXPECT_EQ(f.end, 1u);
  unsigned size = 4;
  unsigned char buf[4];
  // The size goes in as the number of bytes wanted and comes back as the number delivered: 4
  // asked, 0 given.
  d.pb_readblock(buf, &size, &f);
  EXPECT_EQ(size, 0u);
}

TEST(HtkFonts, SixFontsHaveTheirCellsAndGlyphsDrawnFromTheFace) {
  struct CASE {
    void (*init)(FONT*);
    U16 width, height;
  };
  // The order matters: the index in this table is also the font number passed to htk_fontCell, the
  // same number a page record carries.
  const CASE cases[] = {
      {fnt_INIT_Vendor06x09, 6, 9},         {fnt_INIT_Vendor06x11, 6, 11},
      {fnt_INIT_Vendor09x15, 9, 15},        {fnt_INIT_Vendor12x17_OldEy, 12, 17},
      {fnt_INIT_Vendor12x21_OldEy, 12, 21}, {fnt_INIT_Vendor18x29_OldEy, 18, 29},
  };
  for (U32 i = 0; i < std::size(cases); ++i) {
    FONT f{};
    cases[i].init(&f);
    EXPECT_EQ(f.cell_width, cases[i].width);
    EXPECT_EQ(f.cell_height, cases[i].height);
    EXPECT_EQ(htk_fontCell(i).width, cases[i].width);
    EXPECT_EQ(htk_fontCell(i).height, cases[i].height);
    ASSERT_NE(f.glyphs, nullptr);
    // Glyph rows are padded to whole bytes: a 9 by 15 cell takes 2 bytes a row, 30 in all, and an
    // 18 by 29 cell 3 bytes a row, 87 in all.
    const U32 glyph = static_cast<U32>(f.cell_width + 7) / 8 * f.cell_height;
    auto set_bits = [&](char c) {
      int n = 0;
      // Glyphs lie one after another from KIT_FONT_FIRST_CHAR. A character below it would wrap the
      // unsigned subtraction and point far outside the table.
      const U8* g = f.glyphs + (static_cast<U32>(c) - KIT_FONT_FIRST_CHAR) * glyph;
      for (U32 b = 0; b < glyph; ++b) n += __builtin_popcount(g[b]);
      return n;
    };
    EXPECT_EQ(set_bits(' '), 0) << f.name;
    // A blank space and an 'M' with more ink than '.' would not hold together if the table were
    // shifted by some characters or filled with one shape.
    EXPECT_GT(set_bits('M'), set_bits('.')) << f.name;
    EXPECT_GT(set_bits('.'), 0) << f.name;
  }
  // One past the last font gives a cell of width 0, in step with the refusal of font 6 in page
  // files above.
  EXPECT_EQ(htk_fontCell(6).width, 0);
}

}  // namespace

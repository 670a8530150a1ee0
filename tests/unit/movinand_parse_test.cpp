// "movinand.inf" and the flash state: the parse as a table of texts (line
// ends, key and value case, the first line per key, the 512 bytes and ten
// lines that count, FILE values that would leave the card), the blocks it
// gives back, and the state read once from the flash's signature file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "runtime/h_memory.h"
#include "runtime/l_mem.h"
#include "runtime/lsvc_gen.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "unit/u_movinand.h"

namespace {

// Free blocks of every message-memory partition.
long free_blocks() {
  long n = 0;
  // Adding up all eight partitions shows a lost block whichever partition it came from.
  for (MAP m = 1; m <= 8; ++m) n += L_MEM_GetAvailable(m);
  return n;
}

// Holds copies of the values, so the parser's blocks can be freed before a test looks at them. The
// two strings stay empty when the parse failed.
struct Parsed {
  bool ok;
  std::string file;
  std::string signature;
  MOVINAND_METHOD method;
};

Parsed parse(const std::string& text) {
  MOVINAND_INF_DATA inf{};
  // A braced list is evaluated from left to right, so inf.eMethod is read after the parse has
  // filled it. In another order it would still be the initial value.
  Parsed p{U_MOVINAND_bParseMovinandText(text.data(), text.size(), &inf) != FALSE, "", "", inf.eMethod};
  if (p.ok) {
    // The two pointers are used on success only, and they are copied before their blocks go back.
    p.file = inf.pFileName;
    p.signature = inf.pSignature;
    H_MEMORY_vFree(inf.pFileName);
    H_MEMORY_vFree(inf.pSignature);
  }
  return p;
}

class MovinandParse : public SvcFixture {};

TEST_F(MovinandParse, TextsAsTheCardWritesThem) {
  // Seven lines; the three a row adds make ten. With "Z=0" put in between, SIGNATURE becomes the
  // eleventh line and no longer counts.
  const std::string ten_lines = "A=1\nB=2\nC=3\nD=4\nE=5\nF=6\nG=7\n";
  const struct {
    const char* why;
    // A std::string and not a plain pointer, because one text holds a zero byte and the parser has
    // to get the full length.
    std::string text;
    bool ok;
    const char* file;
    const char* signature;
    MOVINAND_METHOD method;
  } cases[] = {
      {"CR LF", "FILE = maps\r\nMETHOD = COPY\r\nSIGNATURE = MOVINAND_SIGNATURE_NVBMAP 7\r\n", true, "maps",
       "MOVINAND_SIGNATURE_NVBMAP 7", MOVINAND_METHOD_COPY},
      {"LF", "FILE = maps\nMETHOD = COPY\nSIGNATURE = MOVINAND_SIGNATURE_NVBMAP 7\n", true, "maps",
       "MOVINAND_SIGNATURE_NVBMAP 7", MOVINAND_METHOD_COPY},
      {"CR only, no last line end, blanks and tabs", "\r\r  FILE\t=\t a b.img \rMETHOD=Image\rSIGNATURE=s", true,
       "a b.img", "s", MOVINAND_METHOD_IMAGE},
      {"value in lower case", "FILE=x\nMETHOD = copy\nSIGNATURE=s\n", true, "x", "s", MOVINAND_METHOD_COPY},
      {"compare", "FILE=x\nMETHOD = CoMpArE\nSIGNATURE=s\n", true, "x", "s", MOVINAND_METHOD_COMPARE},
      {"key in lower case", "FILE=x\nmethod = COPY\nSIGNATURE=s\n", false, "", "", MOVINAND_METHOD_UNDEFINED},
      {"no signature", "FILE=x\nMETHOD=COPY\n", false, "", "", MOVINAND_METHOD_UNDEFINED},
      {"no file", "METHOD=COPY\nSIGNATURE=s\n", false, "", "", MOVINAND_METHOD_UNDEFINED},
      {"unknown method", "FILE=x\nMETHOD=MOVE\nSIGNATURE=s\n", false, "", "", MOVINAND_METHOD_UNDEFINED},
      {"FILE without a value is missing", "FILE =\nMETHOD=COPY\nSIGNATURE=s\n", false, "", "",
       MOVINAND_METHOD_UNDEFINED},
      {"FILE without a value, then one with", "FILE =  \nFILE = y\nMETHOD=COPY\nSIGNATURE=s\n", true, "y", "s",
       MOVINAND_METHOD_COPY},
      {"the first line wins", "FILE=first\nMETHOD=COMPARE\nFILE=second\nMETHOD=COPY\nSIGNATURE=s\nSIGNATURE=t\n",
       true, "first", "s", MOVINAND_METHOD_COMPARE},
      {"a key inside another key's line", "XFILE = a\nFILE=b\nMETHOD=COPY\nSIGNATURE = FILE = c\n", true, "b",
       "FILE = c", MOVINAND_METHOD_COPY},
      {"ten lines count", ten_lines + "FILE=x\nMETHOD=COPY\nSIGNATURE=s\n", true, "x", "s", MOVINAND_METHOD_COPY},
      {"the eleventh line counts for nothing", ten_lines + "FILE=x\nMETHOD=COPY\nZ=0\nSIGNATURE=s\n", false, "", "",
       MOVINAND_METHOD_UNDEFINED},
      {"blank-line runs do not count as lines", "\n\n\n\n\n\n\n\n\n\n\nFILE=x\nMETHOD=COPY\nSIGNATURE=s\n", true, "x", "s",
       MOVINAND_METHOD_COPY},
      {"text ends at a zero byte", std::string("FILE=x\nMETHOD=COPY\n") + '\0' + "SIGNATURE=s\n", false, "", "",
       MOVINAND_METHOD_UNDEFINED},
      {"absolute FILE", "FILE=/etc/passwd\nMETHOD=IMAGE\nSIGNATURE=s\n", false, "", "", MOVINAND_METHOD_UNDEFINED},
      {"FILE climbing out", "FILE=maps/../../x\nMETHOD=IMAGE\nSIGNATURE=s\n", false, "", "",
       MOVINAND_METHOD_UNDEFINED},
      {"FILE climbing out, backslashes", "FILE=..\\x\nMETHOD=IMAGE\nSIGNATURE=s\n", false, "", "",
       MOVINAND_METHOD_UNDEFINED},
      {"dots inside names are names", "FILE=a..b/..c/d..\nMETHOD=IMAGE\nSIGNATURE=s\n", true, "a..b/..c/d..", "s",
       MOVINAND_METHOD_IMAGE},
      {"empty", "", false, "", "", MOVINAND_METHOD_UNDEFINED},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.text);
    EXPECT_EQ(p.ok, c.ok) << c.why;
    // A refused text has no values to compare. When the outcome itself was wrong, the line above
    // has reported it and the table goes on.
    if (!c.ok || !p.ok) continue;
    EXPECT_EQ(p.file, c.file) << c.why;
    EXPECT_EQ(p.signature, c.signature) << c.why;
    EXPECT_EQ(p.method, c.method) << c.why;
  }
}

TEST_F(MovinandParse, OnlyTheFirst512BytesCount) {
  // The head has 19 bytes, and line ends fill the gap up to the signature: 512 - 19 - 12 = 481 of
  // them. Runs of blank lines do not count towards the ten lines, so the filler tests the byte
  // limit alone.
  const std::string head = "FILE=x\nMETHOD=COPY\n";
  // The signature line ends on byte 512, one byte after it, two bytes after.
  const std::string on = head + std::string(512 - head.size() - 12, '\n') + "SIGNATURE=ab";
  ASSERT_EQ(on.size(), 512u);
  // The four extra bytes lie past byte 512, so the value stays "ab".
  Parsed p = parse(on + "cdef");
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.signature, "ab");
  // One more line end moves the "b" to byte 513. The value is then cut to "a", and the parse still
  // succeeds.
  const std::string one_past = head + std::string(512 - head.size() - 11, '\n') + "SIGNATURE=ab";
  ASSERT_EQ(one_past.size(), 513u);
  p = parse(one_past);
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.signature, "a");
  // Only "SIGNATURE=" within the 512 bytes: no value, no signature.
  EXPECT_FALSE(parse(head + std::string(512 - head.size() - 10, '\n') + "SIGNATURE=ab").ok);
}

TEST_F(MovinandParse, EveryBlockIsGivenBack) {
  // The partitions are laid out at their first use.
  H_MEMORY_vFree(H_MEMORY_pvMalloc(16));
  const long before = free_blocks();
  // With no free blocks at all, the comparisons below would prove nothing.
  ASSERT_GT(before, 0);
  // These fail for different reasons: unknown method, no signature, a refused FILE, no file.
  // Values already taken from the text have to be freed on each of these ways out.
  for (const char* text : {"FILE=x\nMETHOD=MOVE\nSIGNATURE=s\n", "FILE=x\nMETHOD=COPY\n",
                           "FILE=/x\nMETHOD=COPY\nSIGNATURE=s\n", "METHOD=COPY\nSIGNATURE=s\n"}) {
    MOVINAND_INF_DATA inf{};
    EXPECT_EQ(U_MOVINAND_bParseMovinandText(text, std::strlen(text), &inf), FALSE) << text;
    EXPECT_EQ(free_blocks(), before) << text;
  }
  // A success hands two blocks to the caller.
  MOVINAND_INF_DATA inf{};
  const char* good = "FILE=x\nMETHOD=COPY\nSIGNATURE=s\n";
  ASSERT_EQ(U_MOVINAND_bParseMovinandText(good, std::strlen(good), &inf), TRUE);
  // The file name and the signature take one block each; the method is stored as a plain value.
  // Both blocks belong to the caller from here on.
  EXPECT_EQ(free_blocks(), before - 2);
  H_MEMORY_vFree(inf.pFileName);
  H_MEMORY_vFree(inf.pSignature);
  EXPECT_EQ(free_blocks(), before);
}

// The key must be the whole text before the first "=", in the same letter case, and blanks around
// key and value are dropped. So "FILE = a = b" gives "a = b", while "FILES = a" gives nothing.
// Null for the line or the key gives null too.
TEST_F(MovinandParse, OneLine) {
  const struct {
    const char* line;
    const char* key;
    const char* value;  // null: none
  } cases[] = {
      {"FILE = a", "FILE", "a"},       {"  FILE=a  ", "FILE", "a"},  {"FILE = a = b", "FILE", "a = b"},
      {"FILE a", "FILE", nullptr},     {"= FILE", "FILE", nullptr},  {"FILES = a", "FILE", nullptr},
      {"FILE = ", "FILE", nullptr},    {"file = a", "FILE", nullptr}, {"X = FILE", "FILE", nullptr},
      {nullptr, "FILE", nullptr},      {"FILE = a", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // A value comes back in a block of its own, which the caller frees.
    char* v = U_MOVINAND_psParseMovinandInfLine(c.line, c.key);
    if (c.value == nullptr) {
      // Streaming a null char pointer is not allowed, so the null row prints a substitute.
      EXPECT_EQ(v, nullptr) << (c.line ? c.line : "(null)");
    } else {
      ASSERT_NE(v, nullptr) << c.line;
      EXPECT_STREQ(v, c.value);
    }
    H_MEMORY_vFree(v);
  }
}

TEST_F(MovinandParse, AFileThatCannotBeReadOrIsEmptyGivesNothing) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  MOVINAND_INF_DATA inf{};
  EXPECT_EQ(U_MOVINAND_bParseMovinandInf((dir.path() + "/none.inf").c_str(), &inf), FALSE);
  // Opening for writing and closing at once leaves a file of zero bytes.
  std::ofstream(dir.path() + "/empty.inf").close();
  EXPECT_EQ(U_MOVINAND_bParseMovinandInf((dir.path() + "/empty.inf").c_str(), &inf), FALSE);
  EXPECT_EQ(U_MOVINAND_bParseMovinandInf(dir.path().c_str(), &inf), FALSE);  // a folder
  std::ofstream(dir.path() + "/good.inf") << "FILE=m\r\nMETHOD=IMAGE\r\nSIGNATURE=q\r\n";
  // The same call succeeds on a good file in the same folder, so the failures above come from the
  // files and not from the folder.
  ASSERT_EQ(U_MOVINAND_bParseMovinandInf((dir.path() + "/good.inf").c_str(), &inf), TRUE);
  EXPECT_STREQ(inf.pFileName, "m");
  EXPECT_EQ(inf.eMethod, MOVINAND_METHOD_IMAGE);
  H_MEMORY_vFree(inf.pFileName);
  H_MEMORY_vFree(inf.pSignature);
}

// The flash state lives outside the fixture and outlasts a test, so it is reset on both sides:
// before, against what other tests left, and after, so that nothing read from this temporary root
// is kept.
class MovinandState : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    U_MOVINAND_vResetForTests();
  }
  void TearDown() override {
    U_MOVINAND_vResetForTests();
    SvcFixture::TearDown();
  }
  void write_sig(const std::string& text) {
    // Opening truncates, so each call replaces the whole signature.
    std::ofstream(root.host("/usr/torvex/movinand.sig"), std::ios::binary) << text;
  }
  test_support::TempRoot root;
};

// The first 25 bytes decide, in exact letter case, and text after them is ignored. A missing file
// means blank, while an existing one without a known marker, even an empty one, means incomplete.
TEST_F(MovinandState, TheSignatureFileDecides) {
  const struct {
    bool file;
    std::string text;
    MOVINAND_STATE state;
  } cases[] = {
      {false, "", MOVINAND_STATE_BLANK},
      {true, "", MOVINAND_STATE_INCOMPLETE},
      {true, "MOVINAND_SIGNATURE_KORVEL", MOVINAND_STATE_KORVEL},
      {true, "MOVINAND_SIGNATURE_NVBMAP and text after it", MOVINAND_STATE_VUR},
      {true, "MOVINAND_SIGNATURE_BRXMAP\n", MOVINAND_STATE_BATHORIX},
      {true, "MOVINAND_SIGNATURE_NVBMA", MOVINAND_STATE_INCOMPLETE},  // 24 bytes
      {true, "movinand_signature_nvbmap", MOVINAND_STATE_INCOMPLETE},
      {true, "MOVINAND_SIGNATURE_OTHERS", MOVINAND_STATE_INCOMPLETE},
  };
  for (const auto& c : cases) {
    // Without this, each row would get the first row's answer.
    U_MOVINAND_vResetForTests();
    // Fails when there is nothing to remove, as in the first row, and that does not matter.
    std::remove(root.host("/usr/torvex/movinand.sig").c_str());
    if (c.file) write_sig(c.text);
    EXPECT_EQ(U_MOVINAND_eGetMovinandState(0), c.state) << c.text;
  }
}

// Neither a new signature nor its removal changes the answer, and a call with 1 gets the same one
// as a call with 0. Only the reset makes the file count again.
TEST_F(MovinandState, TheFirstAnswerIsKept) {
  write_sig("MOVINAND_SIGNATURE_NVBMAP");
  EXPECT_EQ(U_MOVINAND_eGetMovinandState(0), MOVINAND_STATE_VUR);
  write_sig("MOVINAND_SIGNATURE_KORVEL");
  EXPECT_EQ(U_MOVINAND_eGetMovinandState(0), MOVINAND_STATE_VUR);
  std::remove(root.host("/usr/torvex/movinand.sig").c_str());
  EXPECT_EQ(U_MOVINAND_eGetMovinandState(1), MOVINAND_STATE_VUR);
  EXPECT_STREQ(U_MOVINAND_pcGetMovinandStateText(U_MOVINAND_eGetMovinandState(0)), "VUR Complete");
}

// Values 2 to 5 have texts of their own; 0, 1 and the out-of-range 6 share the blank one.
TEST(MovinandStateText, EachStateHasItsText) {
  const struct {
    U32 state;
    const char* text;
  } cases[] = {{0, "MoviNAND Blank"},          {1, "MoviNAND Blank"},  {2, "MoviNAND Incomplete"},
               {3, "Korvel Complete"},         {4, "VUR Complete"},    {5, "Bathorix Complete"},
               {6, "MoviNAND Blank"}};
  for (const auto& c : cases) {
    // The cast lets the table pass numbers that may have no name in the enumeration.
    EXPECT_STREQ(U_MOVINAND_pcGetMovinandStateText(static_cast<MOVINAND_STATE>(c.state)), c.text) << c.state;
  }
}

// Only "mvn:", one digit and a closing colon make a drive name. The refused ones lack the digit or
// the colon, have two digits or a letter, or name another drive.
TEST_F(MovinandParse, OnlyTheFlashDrivesHaveFolders) {
  test_support::TempRoot root;
  char* f = U_MOVINAND_psFolderOfDrive("mvn:0:");
  ASSERT_NE(f, nullptr);
  // The folder is the host's path under the temporary root and ends in a slash, so names can be
  // added to it directly.
  EXPECT_EQ(std::string(f), root.host("/usr/torvex/"));
  H_MEMORY_vFree(f);
  for (const char* bad : {"mvn:", "mvn:0", "mvn:00:", "mmc:0:", "mvn:x:", ""}) {
    EXPECT_EQ(U_MOVINAND_psFolderOfDrive(bad), nullptr) << bad;
  }
}

}  // namespace

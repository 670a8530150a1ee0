// The profile file: its text (read back by Python), the four-stage parse and
// its failures, the owner-text block, the exchanges with the NVRAM task and
// the check of a newly mounted card with each kind of profile.
#include <cstring>
#include <thread>

#include "card/t_mmc_profile.h"
#include "card_env.h"
#include "runtime/h_nvram.h"
#include "runtime/t_nvram.h"
#include "runtime/u_wstring.h"
#include "update_files.h"

namespace card_test {
namespace {

using Lines = char[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1];

// Because l is a reference to the whole array, sizeof l covers all four lines; the memset makes
// lines without an entry in v come out as empty strings.
void set_lines(Lines& l, const std::vector<std::string>& v) {
  std::memset(l, 0, sizeof l);
  // snprintf cuts a string to MMC_OWNER_CHARS characters and ends it with a zero; entries after
  // the fourth are dropped.
  for (size_t i = 0; i < v.size() && i < 4; ++i) std::snprintf(l[i], sizeof l[i], "%s", v[i].c_str());
}
// Each line is read up to its first zero, so bytes left behind that zero do not show in a
// comparison.
std::vector<std::string> lines_of(const Lines& l) { return {l[0], l[1], l[2], l[3]}; }

// Built from iterators rather than from a C string, so zero bytes in the file survive and a test
// can search for them.
std::string text_of(const std::string& path) {
  const Bytes b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

// A profile text with the identity given and the owner lines given.
std::string profile(U32 sedu, U32 seiu, U32 senu, const std::vector<std::string>& owner,
                    const char* version = "2.330") {
  char line[80];
  std::string s = "Profile:Ver.1.010\r\n";
  s += std::string("Ver.") + version + ";Dat.Jul 27 2020;Rev.---;Spd.800Mhz\r\n";
  // The order here is the order of u32IdVals after a parse: SEDU lands at index 1, SEIU at 3, SENU
  // at 5 and SMDL at 9. With the header and the version line these 14 make 16 lines before the
  // owner text.
  const std::pair<const char*, U32> ids[] = {
      {"SEDB", 0xFFFFFFFF}, {"SEDU", sedu}, {"SEIB", 0xFFFFFFFF}, {"SEIU", seiu}, {"SENB", 0xFFFFFFFF},
      {"SENU", senu},       {"SETB", 0xFFFFFFFF}, {"SLNG", 0xFFFFFFFF}, {"SLNS", 0xFFFFFFFF}, {"SMDL", 0x252},
      {"SIMT", 0xFFFFFFFF}, {"WVER", 3},          {"RVER", 3},          {"TVER", 3}};
  for (const auto& [id, v] : ids) {
    // Values are padded to eight digits, so 3 becomes "0x00000003"; the replacements in
    // AnythingElseFails search for exactly that form.
    std::snprintf(line, sizeof line, "%s;0x%08x\r\n", id, v);
    s += line;
  }
  // An empty string still gives a line, such as "P2;", while a shorter vector leaves lines out:
  // three entries make a profile without P4.
  for (size_t i = 0; i < owner.size(); ++i) s += "P" + std::to_string(i + 1) + ";" + owner[i] + "\r\n";
  return s;
}

// The NVRAM task's part: the 252-byte owner-text block kept in memory.
class FakeNvram {
 public:
  // Resizing pads a short block with zeros and cuts a long one, which keeps the fixed-size copies
  // in run() within block_. The thread starts last, once the block has its size and the mailbox is
  // entered under "TNVR".
  explicit FakeNvram(const Bytes& block = {}) : block_(block) {
    block_.resize(MMC_OWNER_BLOCK_BYTES, 0);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TNVR"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    thread_ = std::thread([this] { run(); });
  }
  // The join must come before the members go away, since run() uses the mutex and the block until
  // it sees stop_.
  ~FakeNvram() {
    stop_ = true;
    thread_.join();
    H_DATABASE_vDeleteEntry(FOURCC("TNVR"));
  }
  Bytes block() {
    std::lock_guard<std::mutex> lock(mutex_);
    return block_;
  }
  int writes() const { return writes_.load(); }

 private:
  // Serves the mailbox until stop_ is set. An empty mailbox costs a sleep of 1 ms, after which
  // stop_ is looked at again, so the destructor's join does not wait long.
  void run() {
    while (!stop_) {
      MSGHEADER* msg = L_MBOX_Receive(M_NVRAM);
      if (msg == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      // One message layout is used for both commands: a read copies the block into the sender's
      // buffer, a write copies that buffer into the block. The fields beyond the header are
      // touched only once Cmd has matched.
      auto* m = reinterpret_cast<MSG_READ_PERSONALIZED*>(msg);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (m->msg.Cmd == CMD_ID_READ_PERSONALIZED) {
          std::memcpy(m->pPersonData->au16Words, block_.data(), MMC_OWNER_BLOCK_BYTES);
          m->bSuccess = TRUE;
        } else if (m->msg.Cmd == CMD_ID_WRITE_PERSONALIZED) {
          std::memcpy(block_.data(), m->pPersonData->au16Words, MMC_OWNER_BLOCK_BYTES);
          m->bSuccess = TRUE;
          // Reads are not counted, so writes() tells a test how often owner text was stored.
          ++writes_;
        }
      }
      // Messages with an unknown command are disposed of here too. It comes last because m points
      // into the same message.
      H_MEMORY_vDumpMail(msg);
    }
  }
  std::mutex mutex_;
  Bytes block_;  // guarded by mutex_
  std::atomic<int> writes_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Adds no terminating zero; FakeNvram's constructor fills the rest of the block with zeros.
Bytes owner_block(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(ProfileOwnerBlock, LinesTravelSeparatedByThree) {
  struct Case {
    std::vector<std::string> lines;
    std::string block;
  };
  // Some literals are split after \x03 because a hex escape takes in every hex digit that follows:
  // "\x03B" would be one character, not a separator and a B. Four lines give three separators,
  // with none after the fourth, so "A", "", "B", "" becomes A, 3, 3, B, 3.
  const Case cases[] = {
      {{"A", "", "B", ""}, "A\x03\x03" "B\x03"},
      {{"", "", "", ""}, "\x03\x03\x03"},
      {{"one", "two", "three", "four"}, "one\x03two\x03three\x03" "four"},
      {{"12345678901234567890", "", "", "x"}, "12345678901234567890\x03\x03\x03x"},
  };
  for (const Case& c : cases) {
    Lines in;
    set_lines(in, c.lines);
    U8 block[MMC_OWNER_BLOCK_BYTES];
    T_MMC_vJoinOwnerBlock(in, block);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block)), c.block);
    // The block starts uninitialised and the longest text here is far shorter than it, so this
    // holds only if the join also clears the space behind the text.
    EXPECT_EQ(block[MMC_OWNER_BLOCK_BYTES - 1], 0);
    Lines back;
    T_MMC_vSplitOwnerBlock(block, sizeof block, back);
    EXPECT_EQ(lines_of(back), c.lines);
  }
  // A leading separator is an empty line; a line of the unit longer than 20
  // characters is cut; more than four lines: the first four.
  Lines out;
  // The 30 w's are cut to 20, and the next line starts after the following separator, not at the
  // 21st w. No terminating zero is counted in the length, so the size alone ends the text.
  const std::string odd = "\x03" + std::string(30, 'w') + "\x03" "c\x03" "d\x03" "e";
  T_MMC_vSplitOwnerBlock(reinterpret_cast<const U8*>(odd.data()), static_cast<U32>(odd.size()), out);
  EXPECT_EQ(lines_of(out), (std::vector<std::string>{"", std::string(20, 'w'), "c", "d"}));
  // A full block without a zero ends at its length.
  std::vector<U8> full(MMC_OWNER_BLOCK_BYTES, 'z');
  // out still holds the lines of the call before; the three empty lines expected show that the
  // split clears lines it finds no text for.
  T_MMC_vSplitOwnerBlock(full.data(), MMC_OWNER_BLOCK_BYTES, out);
  EXPECT_EQ(lines_of(out), (std::vector<std::string>{std::string(20, 'z'), "", "", ""}));
}

TEST(ProfileParse, CompleteProfilesAndTheirFields) {
  MMC_PROFILE_DATA d{};
  // The fourth owner line has 25 characters, five more than a line of the record holds.
  const std::string text = profile(0x1234, 0xAB, 7, {"Owner", "", "Lake 7", "0123456789012345678901234"});
  ASSERT_EQ(T_MMC_bParseProfile(text.data(), static_cast<U32>(text.size()), &d), TRUE);
  EXPECT_EQ(d.numVerNumX1000, 1010);
  EXPECT_STREQ(d.sVersionInfo.version, "2.330");
  EXPECT_STREQ(d.sVersionInfo.date, "Jul 27 2020");
  EXPECT_STREQ(d.sVersionInfo.rev, "---");
  EXPECT_STREQ(d.sVersionInfo.speed, "800Mhz");
  EXPECT_EQ(d.u32IdVals[1], 0x1234u);
  EXPECT_EQ(d.u32IdVals[3], 0xABu);
  EXPECT_EQ(d.u32IdVals[5], 7u);
  EXPECT_EQ(d.u32IdVals[9], 0x252u);
  EXPECT_EQ(lines_of(d.PersonalizationData),
            (std::vector<std::string>{"Owner", "", "Lake 7", "01234567890123456789"}))
      << "an owner line keeps at most 20 characters";
  // Our own text parses back to the same record.
  char out[MMC_PROFILE_BYTES + 1];
  const U32 n = T_MMC_u32ComposeProfile(&d, out);
  MMC_PROFILE_DATA again{};
  ASSERT_EQ(T_MMC_bParseProfile(out, n, &again), TRUE);
  // memcmp also sees the bytes behind the end of each string, so both records start zeroed and
  // both parses must leave the same bytes there.
  EXPECT_EQ(std::memcmp(&again, &d, sizeof d), 0);
}

TEST(ProfileParse, AnythingElseFails) {
  const std::string good = profile(1, 2, 3, {"a", "b", "c", "d"});
  // Changes the first occurrence only. If from does not occur, find returns npos and replace
  // throws, so a case that no longer matches profile() fails instead of testing the unchanged
  // text.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
    BOOLEAN parses;
  };
  const Case cases[] = {
      {"the good one", good, TRUE},
      {"empty lines are skipped", "\r\n" + replaced("P2;b\r\n", "\r\nP2;b\r\n\r\n"), TRUE},
      {"owner lines in any order", replaced("P1;a\r\nP2;b", "P2;b\r\nP1;a"), TRUE},
      {"no 0x prefix", replaced("SENU;0x00000003", "SENU;3"), TRUE},
      {"TVER ends the identity lines early", replaced("WVER;0x00000003\r\nRVER;0x00000003\r\n", ""), TRUE},
      {"an unknown item is passed over", replaced("SIMT;", "XXXX;0x1\r\nSIMT;"), TRUE},
      {"three owner lines", replaced("P4;d\r\n", ""), FALSE},
      {"an owner line of another letter", replaced("P3;", "Q3;"), FALSE},
      {"an owner line numbered 5", replaced("P3;", "P5;"), FALSE},
      {"an owner line without its separator", replaced("P3;", "P3:"), FALSE},
      {"an identity line without its separator", replaced("SEIU;", "SEIU:"), FALSE},
      {"an identity value that is not hexadecimal", replaced("SEIU;0x00000002", "SEIU;0xZZ"), FALSE},
      {"a version line without Dat", replaced("Dat.", "Dax."), FALSE},
      {"a version line without its separators", replaced(";Rev.", "Rev."), FALSE},
      {"a header without a number", replaced("Profile:Ver.1.010", "Profile"), FALSE},
      {"the text ends in the identity lines", good.substr(0, good.find("SMDL")), FALSE},
      {"nothing", "", FALSE},
  };
  for (const Case& c : cases) {
    MMC_PROFILE_DATA d{};
    EXPECT_EQ(T_MMC_bParseProfile(c.text.data(), static_cast<U32>(c.text.size()), &d), c.parses) << c.what;
  }
}

// A text of 512 bytes parses; one more byte and it does not.
TEST(ProfileParse, FiveHundredTwelveBytesAtMost) {
  std::string text = profile(1, 2, 3, {"a", "b", "c", "d"});
  // The base text is 327 bytes long, so 184 to 186 spaces are added behind the last line break. It
  // must stay below 511 bytes, or the unsigned subtraction would wrap.
  for (size_t size : {511u, 512u, 513u}) {
    std::string t = text + std::string(size - text.size(), ' ');
    MMC_PROFILE_DATA d{};
    EXPECT_EQ(T_MMC_bParseProfile(t.data(), static_cast<U32>(t.size()), &d), size <= 512 ? TRUE : FALSE) << size;
  }
}

// Card 1 in a folder of the test root, with the unit's identity in the database. Tests put a
// profile text on the card or leave it blank, call check() and then look at the file and at the
// fake NVRAM's block and write count.
class Profile : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    fs::create_directories(host("/mnt/mmc1"));
    set_u32("SEDU", 0x1111);
    set_u32("SEIU", 0x22);
    set_u32("SENU", 0x333);
    // 594 is 0x252, the SMDL value that profile() writes and the Python script expects.
    set_u32("SMDL", 594);
    writable(true);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed removal there instead of throwing, so the
    // base class's TearDown still runs.
    std::error_code ec;
    fs::remove_all(host("/mnt/mmc1"), ec);
    CardTest::TearDown();
  }
  // The card is present either way; exactly one of the write-enabled and write-protect flags goes
  // with it.
  void writable(bool on) {
    T_MMC_vSetCardFlags(1, static_cast<U8>(MMC_FLAG_CARD_PRESENT | (on ? MMC_FLAG_WRITE_ENABLED : MMC_FLAG_HARDWARE_WP)));
  }
  std::string file() { return host("/mnt/mmc1/profile.txt"); }
  // Tests read the file and the write count right after this returns, so the check must have run
  // to its end by then.
  void check() {
    drive([] { T_MMC_vCheckProfile(1); });
  }
};

// A blank writable card gets the unit's profile, which Python reads line by line.
TEST_F(Profile, BlankCardGetsTwentyLinesPythonReads) {
  FakeNvram nvram(owner_block("A\x03\x03" "B\x03"));
  check();
  ASSERT_TRUE(fs::exists(file()));
  // Splitting at the line breaks leaves an empty piece after the last one, which [:-1] drops. A
  // Python dict keeps insertion order, so list(ids) checks the order of the identity lines as well
  // as their names. In the version line x[:3] and x[4:] cut at the first dot only, as "2.330" has
  // a dot of its own.
  const std::string script =
      "import sys\n"
      "b = open(sys.argv[1], 'rb').read()\n"
      "assert len(b) <= 512 and b.endswith(b'\\r\\n'), len(b)\n"
      "lines = b.decode('ascii').split('\\r\\n')[:-1]\n"
      "assert len(lines) == 20, len(lines)\n"
      "assert lines[0] == 'Profile:Ver.1.010', lines[0]\n"
      "f = dict((x[:3], x[4:]) for x in lines[1].split(';'))\n"
      "assert f['Ver'] == '2.330' and f['Dat'] and f['Rev'] and f['Spd'], f\n"
      "ids = dict(l.split(';') for l in lines[2:16])\n"
      "assert list(ids) == 'SEDB SEDU SEIB SEIU SENB SENU SETB SLNG SLNS SMDL SIMT WVER RVER TVER'.split(), ids\n"
      "assert ids['SMDL'] == '0x00000252' and ids['WVER'] == '0x00000003' and ids['SEDU'] == '0x00001111', ids\n"
      "assert ids['SEDB'] == '0xffffffff', ids\n"
      "assert lines[16:] == ['P1;A', 'P2;', 'P3;B', 'P4;'], lines[16:]\n"
      "print('parsed')\n";
  const std::string py = root_->path() + "/profile_check.py";
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(py) << script;
  EXPECT_TRUE(run("/usr/bin/python3 '" + py + "' '" + file() + "'")) << text_of(file());
  EXPECT_EQ(nvram.writes(), 0);
}

// The version texts are narrow in every language.
TEST_F(Profile, VersionTextsAreNarrowInAWideTextLanguage) {
  language_env::set_language(26);
  // Without a wide-text language the test would pass without showing anything, so that is made
  // certain first.
  ASSERT_NE(U_WSTRING_bIsUnicodeLanguage(), FALSE);
  check();
  const std::string text = text_of(file());
  // The leading line break ties the match to the start of the second line. Two-byte characters
  // would put zero bytes between the letters, which the next check rules out.
  EXPECT_NE(text.find("\r\nVer.2.330;Dat.Jul 27 2020;Rev."), std::string::npos) << text;
  EXPECT_EQ(text.find('\0'), std::string::npos);
}

TEST_F(Profile, ThisUnitsProfileWithANewOwnerLine) {
  FakeNvram nvram(owner_block("A\x03\x03" "B\x03"));
  const std::string card = profile(0x1111, 0x22, 0x333, {"A", "Changed", "B", ""});
  // Binary mode keeps the "\r\n" as written, so the file can later be compared byte for byte with
  // card.
  std::ofstream(file(), std::ios::binary) << card;
  check();
  EXPECT_EQ(nvram.writes(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(nvram.block().data())), "A\x03" "Changed\x03" "B\x03");
  EXPECT_EQ(text_of(file()), card) << "nothing else differs: the file stays";
  // Again: the unit holds the text now, nothing is stored.
  check();
  // The count runs on over both checks, so 1 means that the second one stored nothing.
  EXPECT_EQ(nvram.writes(), 1);
}

TEST_F(Profile, ThisUnitsOutdatedProfileIsRewritten) {
  FakeNvram nvram(owner_block("A\x03\x03" "B\x03"));
  // Identity and owner text match the unit; only the version 2.100 differs from the unit's 2.330,
  // and that alone gets the file rewritten.
  std::ofstream(file(), std::ios::binary) << profile(0x1111, 0x22, 0x333, {"A", "", "B", ""}, "2.100");
  check();
  EXPECT_EQ(nvram.writes(), 0);
  EXPECT_NE(text_of(file()).find("Ver.2.330;"), std::string::npos) << text_of(file());
}

TEST_F(Profile, BlankIdentityPersonalisesTheUnit) {
  struct Case {
    U32 senu;
    bool rewritten;
  };
  // SEDU and SEIU are 0 in both cases and the owner text is stored in both. With SENU 1 the file
  // becomes this unit's profile, with SEDU 0x1111; with SENU 0 it stays as it was.
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.senu);
    // A new fake for each case starts again from "old" with a count of 0, so exactly one write is
    // expected each time.
    FakeNvram nvram(owner_block("old"));
    const std::string card = profile(0, 0, c.senu, {"New owner", "", "", "555-1234"});
    std::ofstream(file(), std::ios::binary) << card;
    check();
    EXPECT_EQ(nvram.writes(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(nvram.block().data())), "New owner\x03\x03\x03" "555-1234");
    if (c.rewritten) {
      EXPECT_NE(text_of(file()).find("SEDU;0x00001111\r\n"), std::string::npos) << "now this unit's profile";
      EXPECT_NE(text_of(file()).find("P4;555-1234\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(text_of(file()), card);
    }
  }
}

TEST_F(Profile, AnotherUnitsProfileChangesNothing) {
  FakeNvram nvram(owner_block("mine"));
  // SEDU and SEIU match the unit and only SENU differs, 0x334 against 0x333: one differing number
  // is enough to make it another unit's profile.
  const std::string card = profile(0x1111, 0x22, 0x334, {"Other", "", "", ""});
  std::ofstream(file(), std::ios::binary) << card;
  check();
  EXPECT_EQ(nvram.writes(), 0);
  EXPECT_EQ(text_of(file()), card);
}

TEST_F(Profile, UnparsableProfilesAreReplacedOnWritableCardsOnly) {
  FakeNvram nvram(owner_block("mine"));
  // This one fails for its missing fourth owner line, the next for its length of 527 bytes. Both
  // carry this unit's identity, which does not save them.
  const std::string three = profile(0x1111, 0x22, 0x333, {"a", "b", "c"});
  const std::string longer = profile(0x1111, 0x22, 0x333, {"a", "b", "c", "d"}) + std::string(200, ' ');
  ASSERT_GT(longer.size(), 512u);
  for (const std::string& card : {three, longer}) {
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << card;
    // The protected check goes first, while the file still holds the bad text; the writable check
    // then replaces that same file.
    writable(false);
    check();
    EXPECT_EQ(text_of(file()), card) << "a protected card is never written";
    writable(true);
    check();
    EXPECT_NE(text_of(file()), card);
    // The new file takes its owner text from the NVRAM block, not the "a" that could be read in
    // the rejected one.
    EXPECT_NE(text_of(file()).find("P1;mine\r\n"), std::string::npos) << text_of(file());
  }
  EXPECT_EQ(nvram.writes(), 0);
  // A protected blank card stays blank.
  fs::remove(file());
  writable(false);
  check();
  EXPECT_FALSE(fs::exists(file()));
}

// Without the NVRAM task the owner text is empty and nothing is stored.
TEST_F(Profile, NoNvramTaskNoOwnerText) {
  // SENU 1 with the other two numbers 0 is the blank identity that gets the file rewritten, here
  // without a fake NVRAM task to take the text.
  std::ofstream(file(), std::ios::binary) << profile(0, 0, 1, {"x", "", "", ""});
  check();
  EXPECT_NE(text_of(file()).find("P1;x\r\n"), std::string::npos) << "the card's text stays in the record written";
  fs::remove(file());
  // With the file removed the card counts as blank, and the profile written now has four empty
  // owner lines: the "x" of the first check was not kept.
  check();
  EXPECT_NE(text_of(file()).find("P1;\r\nP2;\r\nP3;\r\nP4;\r\n"), std::string::npos) << text_of(file());
}

}  // namespace
}  // namespace card_test

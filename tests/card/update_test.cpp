// The software update from a card: the build-name table, the description
// scan (model, version, the super-user rescan, the block's bounds), the
// signature against openssl's own verdict, the versions' texts, the keys of
// the two questions and the whole check on a card with a user answering,
// up to the hand-over and the process's end.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <thread>

#include "card/t_mmc_update.h"
#include "card_env.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "runtime/model.h"
#include "runtime/path_map.h"
#include "runtime/u_wstring.h"
#include "ui/u_keyboard.h"
#include "update_files.h"

namespace card_test {
namespace {

constexpr const char* kQueryHead = "Replacing the software on this unit will restore the factory defaults.";
constexpr const char* kMine = "druve_5_chirp_gps_g2_594";

std::mutex g_notesMutex;
std::vector<std::string> g_notes;  // guarded by g_notesMutex
std::vector<std::string> notes() {
  std::lock_guard<std::mutex> lock(g_notesMutex);
  return g_notes;
}

// Answers each question with the next key, as a user at the unit would,
// and keeps the texts asked.
class User {
 public:
  struct Key {
    U32 key;
    U32 cursor;
    bool stays;  // a key that answers nothing: the next key goes to the same question
  };
  static constexpr Key kExit{KEY_BIT_EXIT, CURSOR_UP, false};
  static constexpr Key kRight{KEY_BIT_CURSOR, CURSOR_EAST, false};
  static constexpr Key kLeft{KEY_BIT_CURSOR, CURSOR_WEST, false};
  static constexpr Key kMenu{KEY_BIT_MENU, CURSOR_UP, true};
  static constexpr Key kShutdown{0, 0, false};  // CMD_ID_SHUTDOWN instead of a key

  // `dump_first`: a screen dump request goes in before the first answer.
  explicit User(std::vector<Key> keys, bool dump_first = false)
      : keys_(std::move(keys)), dump_first_(dump_first), start_(T_MMC_u32QuestionsShown()), thread_([this] { run(); }) {}
  ~User() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }

 private:
  void run() {
    U32 seen = start_;
    size_t next = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && next < keys_.size() && std::chrono::steady_clock::now() < limit) {
      if (T_MMC_u32QuestionsShown() == seen) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      ++seen;
      char text[600];
      T_MMC_vReflashMessage(text, sizeof text);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_.emplace_back(text);
      }
      if (dump_first_ && next == 0) {
        H_MEMORY_eSendMail(M_MMC, &H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SCREEN_DUMP)->msghdr, NORMAL_PRIORITY);
      }
      bool more = true;
      while (more && next < keys_.size()) {
        if (keys_[next].key == 0) {
          ++next;
          more = false;
          H_MEMORY_eSendMail(M_MMC, &H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN)->msghdr, NORMAL_PRIORITY);
          continue;
        }
        auto* key = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
        key->key = keys_[next].key;
        key->state = KEY_DOWN;
        key->count = 1;
        key->cursor = static_cast<CURSOR_POSITION>(keys_[next].cursor);
        more = keys_[next].stays;
        ++next;
        H_MEMORY_eSendMail(M_MMC, &key->header.msghdr, NORMAL_PRIORITY);
      }
    }
  }

  std::vector<Key> keys_;
  bool dump_first_;
  std::mutex mutex_;
  std::vector<std::string> asked_;
  std::atomic<bool> stop_{false};
  const U32 start_;  // questions shown before this user came
  std::thread thread_;
};

class Update : public CardTest {
 protected:
  static void SetUpTestSuite() {
    CardTest::SetUpTestSuite();
    if (signer_ == nullptr) signer_ = new Signer(root_->path() + "/update_keys");
  }
  void SetUp() override {
    CardTest::SetUp();
    ASSERT_TRUE(signer_->ok()) << "openssl made no key pair";
    {
      std::lock_guard<std::mutex> lock(g_notesMutex);
      g_notes.clear();
    }
    // The notes kept narrowed (the text is wide in the wide-text languages).
    hooks_.table.setNavUIRawNote = [](const char* text) {
      char ascii[600];
      U_WSTRING_vUnicode2Ascii(ascii, text, sizeof ascii, FALSE);
      std::lock_guard<std::mutex> lock(g_notesMutex);
      g_notes.emplace_back(ascii);
    };
    T_MMC_vResetUpdateForTests();
    set_u32("SMDL", 594);
    set_u32("CCST", STATE_NORMAL_RUN);
    fs::create_directories(host("/mnt/mmc1"));
    fs::create_directories(host("/tmp"));
    install_key(signer_->pub());
  }
  void TearDown() override {
    T_MMC_vResetUpdateForTests();
    std::error_code ec;
    for (const char* p : {"/usr/torvex/sbin", "/tmp/up_fname.txt", "/mnt/mmc0", "/mnt/mmc1", "/usr/torvex/download"}) {
      fs::remove_all(host(p), ec);
    }
    CardTest::TearDown();
  }
  void install_key(const std::string& from) {
    fs::create_directories(host("/usr/torvex/sbin"));
    fs::copy_file(from, host("/usr/torvex/sbin/PublicKey.key"), fs::copy_options::overwrite_existing);
  }
  static void put(const std::string& unit_path, const Bytes& b) { write_bytes(root_->host(unit_path), b); }
  Bytes signed_update(U32 version, const std::string& model = "all", size_t payload = 3000) {
    return signer_->update(payload, {"model=" + model, "version=" + std::to_string(version)});
  }
  // The update check of a device, answered by `user` when given.
  void check(U32 device) {
    drive([device] { T_MMC_vUpdateFlash(device); });
  }
  U32 ccst() { return get_u32("CCST"); }

  static Signer* signer_;
};
Signer* Update::signer_ = nullptr;

struct UpdateScreen {
  BITMAP bmp{};
  std::vector<U32> words;
  UpdateScreen() {
    words.assign(800 * 480 / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    G_BMP_vSet(&bmp, 0);
  }
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }
  int count_not(COLOR c) const {
    int n = 0;
    for (S32 y = 0; y < 480; ++y)
      for (S32 x = 0; x < 800; ++x) n += at(x, y) != c ? 1 : 0;
    return n;
  }
};

TEST(UpdateModels, OneBuildNamePerModelIdOfTheModelTable) {
  std::set<std::string> names;
  for (const MODEL_FEATURES& row : s_modelFeatures) {
    int rows = 0;
    for (const MMC_BUILD_MODEL& b : s_mmcBuildModels) rows += b.u32Model == row.eModel ? 1 : 0;
    EXPECT_EQ(rows, 1) << row.eModel;
    ASSERT_NE(T_MMC_pcBuildModelName(row.eModel), nullptr);
    names.insert(T_MMC_pcBuildModelName(row.eModel));
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(MMC_BUILD_MODEL_ROWS)) << "build names are unique";
  EXPECT_STREQ(T_MMC_pcBuildModelName(594), kMine);
  EXPECT_EQ(T_MMC_pcBuildModelName(1), nullptr);
}

TEST_F(Update, ModelAndVersionOfTheDescription) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int model;       // "SMDL", -1 absent
    bool superUser;  // "SMSU"
    bool unsignedLayout;  // the description in the last 512 bytes of the trailer
    BOOLEAN accepted;
    U32 version;
  };
  const Case cases[] = {
      {"all on any model", {"model=all", "version=2400"}, 594, false, false, TRUE, 2400},
      {"all on another model", {"model=all", "version=2400"}, 471, false, false, TRUE, 2400},
      {"all2 is not all", {"model=all2", "version=2400"}, 594, false, false, FALSE, 2400},
      {"the unit's own name", {"name=x", "model=" + std::string(kMine), "version=2400"}, 594, false, false, TRUE, 2400},
      {"another model's name", {"model=marlo_5_chirp_gps_g2_int_471", "version=2400"}, 594, false, false, FALSE, 2400},
      {"no SMDL", {"model=all", "version=2400"}, -1, false, false, FALSE, 2400},
      {"SMDL without a row", {"model=all", "version=2400"}, 1, false, false, FALSE, 2400},
      {"first version counts", {"model=all", "version=2100", "version=2500"}, 594, false, false, TRUE, 2100},
      {"no version", {"model=all"}, 594, false, false, TRUE, 0},
      {"after the empty line nothing counts", {"model=all", "", "version=2500"}, 594, false, false, TRUE, 0},
      {"unsigned file without SMSU", {"model=all", "version=2400"}, 594, false, true, FALSE, 0},
      {"unsigned file with SMSU", {"model=all", "version=2400"}, 594, true, true, TRUE, 2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_vDeleteEntry(FOURCC("SMDL"));
    if (c.model >= 0) set_u32("SMDL", static_cast<U32>(c.model));
    set_bool("SMSU", c.superUser ? TRUE : FALSE);
    Bytes trailer;
    if (c.unsignedLayout) {
      // 128 bytes of the payload's end (here zeros: an empty line), then the block.
      trailer.assign(128, 0);
      const Bytes d = description(c.lines);
      trailer.insert(trailer.end(), d.begin(), d.end());
    } else {
      trailer = description(c.lines);
      trailer.resize(640, 0xA5);
    }
    const char* block = reinterpret_cast<const char*>(trailer.data());
    EXPECT_EQ(T_MMC_bVerifyNewCodeModel(block, 640), c.accepted);
    EXPECT_EQ(T_MMC_u32FetchNewCodeVersion(block, 640), c.version);
  }
  H_DATABASE_vDeleteEntry(FOURCC("SMSU"));
}

// The scan stays within the block it is given: a block without an empty
// line or without a last zero ends at its length, also on the rescan.
TEST_F(Update, ScanStaysWithinTheBlock) {
  char v[64];
  // 512 bytes of one unterminated line; a "version" line lies just beyond.
  std::vector<char> buffer(512, 'y');
  const std::string beyond = std::string("version=2400") + '\0' + '\0';
  buffer.insert(buffer.end(), beyond.begin(), beyond.end());
  EXPECT_EQ(T_MMC_bScanDescription(buffer.data(), 512, "version", v), FALSE);
  EXPECT_EQ(T_MMC_bScanDescription(buffer.data(), static_cast<U32>(buffer.size()), "version", v), FALSE)
      << "the line runs on through 'yyy…version=' and is no version line";
  // Lines without an empty line: the last one ends at the block's end.
  const std::string lines = std::string("model=all") + '\0' + "version=2400";
  EXPECT_EQ(T_MMC_bScanDescription(lines.data(), static_cast<U32>(lines.size()), "version", v), TRUE);
  EXPECT_STREQ(v, "2400");
  EXPECT_EQ(T_MMC_bScanDescription(lines.data(), static_cast<U32>(lines.size()) - 2, "version", v), TRUE);
  EXPECT_STREQ(v, "24") << "cut at the block's end";
  // The super-user rescan looks at bytes 128 to 640 of a 640-byte trailer, never beyond.
  std::vector<char> trailer(640, 'z');
  trailer.push_back('\0');
  const std::string after = std::string("model=all") + '\0' + '\0';
  trailer.insert(trailer.end(), after.begin(), after.end());
  EXPECT_EQ(T_MMC_bFindDescriptionValue(trailer.data(), 640, "model", TRUE, v), FALSE);
  // Values are cut at 63 characters.
  const std::string longer = "model=" + std::string(70, 'a') + '\0' + '\0';
  EXPECT_EQ(T_MMC_bScanDescription(longer.data(), static_cast<U32>(longer.size()), "model", v), TRUE);
  EXPECT_EQ(std::strlen(v), 63u);
}

TEST(UpdateTexts, VersionsFillTheirPlaceholders) {
  const U32 both[2] = {2330, 2400};
  char out[600];
  T_MMC_vFillVersions("Current software version #.###, MMC/SD card version #.###. No update required.", both, 2,
                      out, sizeof out);
  EXPECT_STREQ(out, "Current software version 2.330, MMC/SD card version 2.400. No update required.");
  const U32 one[1] = {5};
  T_MMC_vFillVersions("a #.### b #.###", one, 1, out, sizeof out);
  EXPECT_STREQ(out, "a 0.005 b #.###") << "a placeholder without a version stays";
  char v[16];
  T_MMC_vFormatVersion(12345, v);
  EXPECT_STREQ(v, "12.345");
  EXPECT_EQ(T_MMC_u32RunningVersion(), 2330u);
}

TEST(UpdateKeys, KeysOfTheTwoQuestions) {
  struct Case {
    REFLASH_STATUS state;
    U32 key, cursor;
    REFLASH_STATUS next;
    BOOLEAN good;
  };
  const Case cases[] = {
      {REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, KEY_BIT_EXIT, CURSOR_UP, REFLASH_ABORT, TRUE},
      {REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, KEY_BIT_CURSOR, CURSOR_EAST, REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, TRUE},
      {REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, KEY_BIT_CURSOR, CURSOR_WEST, REFLASH_ABORT, TRUE},
      {REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, KEY_BIT_CURSOR, CURSOR_NORTH, REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, FALSE},
      {REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, KEY_BIT_MENU, CURSOR_UP, REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, FALSE},
      {REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, KEY_BIT_EXIT, CURSOR_UP, REFLASH_ABORT, TRUE},
      {REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, KEY_BIT_CURSOR, CURSOR_EAST, REFLASH_ABORT, TRUE},
      {REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, KEY_BIT_CURSOR, CURSOR_WEST, REFLASH_PROCEED, TRUE},
      {REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, KEY_BIT_CURSOR, CURSOR_SOUTH, REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, FALSE},
      {REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, KEY_BIT_ZOOM_IN, CURSOR_UP, REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, FALSE},
      {REFLASH_STARTING, KEY_BIT_EXIT, CURSOR_UP, REFLASH_STARTING, FALSE},
      {REFLASH_IDLE, KEY_BIT_CURSOR, CURSOR_WEST, REFLASH_IDLE, FALSE},
  };
  for (const Case& c : cases) {
    BOOLEAN good = 2;
    EXPECT_EQ(T_MMC_eReflashKey(c.state, c.key, c.cursor, &good), c.next) << c.state << " " << c.key << " " << c.cursor;
    EXPECT_EQ(good, c.good) << c.state << " " << c.key << " " << c.cursor;
  }
}

// Each case's verdict is ours and openssl's alike.
TEST_F(Update, SignatureAgreesWithOpenssl) {
  const Bytes good = signed_update(2400);
  const std::string damaged = root_->path() + "/update_keys/damaged.pem";
  {
    std::string text(reinterpret_cast<const char*>(read_bytes(signer_->pub()).data()), read_bytes(signer_->pub()).size());
    text[40] = text[40] == 'A' ? 'B' : 'A';
    text.erase(60, 10);
    std::ofstream(damaged) << text;
  }
  struct Case {
    const char* what;
    void (*change)(Bytes&);
    std::string key;
    BOOLEAN ours;
  };
  const std::string pub = signer_->pub();
  const std::string missing = root_->path() + "/update_keys/none.pem";
  const Case cases[] = {
      {"signed by openssl", [](Bytes&) {}, pub, TRUE},
      {"a data byte flipped", [](Bytes& b) { b[100] ^= 0x01; }, pub, FALSE},
      {"a description byte flipped", [](Bytes& b) { b[b.size() - 600] ^= 0x80; }, pub, FALSE},
      {"a signature byte flipped", [](Bytes& b) { b[b.size() - 5] ^= 0x10; }, pub, FALSE},
      {"128 zero bytes", [](Bytes& b) { std::fill(b.end() - 128, b.end(), 0); }, pub, FALSE},
      {"no key file", [](Bytes&) {}, missing, FALSE},
      {"a damaged key file", [](Bytes&) {}, damaged, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = good;
    c.change(file);
    const std::string path = root_->path() + "/update_keys/case.bin";
    write_bytes(path, file);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const BOOLEAN ours = T_MMC_bVerifySignature(fd, file.size(), c.key.c_str());
    close(fd);
    EXPECT_EQ(ours, c.ours);
    EXPECT_EQ(ours != FALSE, signer_->openssl_verifies(file, c.key));
  }
}

// Signature faults on a card: "Update File is Invalid" and the file skipped.
TEST_F(Update, InvalidFilesAreNotedAndSkipped) {
  struct Case {
    const char* what;
    void (*change)(Bytes&);
    bool key;
    bool damagedKey;
  };
  const Case cases[] = {
      {"a data byte flipped", [](Bytes& b) { b[10] ^= 0x04; }, true, false},
      {"a signature byte flipped", [](Bytes& b) { b[b.size() - 1] ^= 0x04; }, true, false},
      {"128 zero bytes", [](Bytes& b) { std::fill(b.end() - 128, b.end(), 0); }, true, false},
      {"no key file", [](Bytes&) {}, false, false},
      {"a damaged key file", [](Bytes&) {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> lock(g_notesMutex);
      g_notes.clear();
    }
    fs::remove_all(host("/usr/torvex/sbin"));
    if (c.key) install_key(signer_->pub());
    if (c.damagedKey) std::ofstream(host("/usr/torvex/sbin/PublicKey.key")) << "-----BEGIN PUBLIC KEY-----\nAAAA\n";
    Bytes file = signed_update(2400);
    c.change(file);
    put("/mnt/mmc1/UPDATE.BIN", file);
    check(1);
    EXPECT_EQ(notes(), std::vector<std::string>{"Update File is Invalid"});
    EXPECT_EQ(T_MMC_u32QuestionsShown(), 0u);
    EXPECT_EQ(ccst(), STATE_NORMAL_RUN);
  }
}

TEST_F(Update, SameVersionIsNotedWithoutAQuestion) {
  put("/mnt/mmc1/update.bin", signed_update(2330));
  check(1);
  EXPECT_EQ(notes(), std::vector<std::string>{
                         "Current software version 2.330, MMC/SD card version 2.330. No update required."});
  EXPECT_EQ(T_MMC_u32QuestionsShown(), 0u);
  EXPECT_EQ(traffic(), "");
}

// Files shorter than the trailer are skipped; other extensions are no update files.
TEST_F(Update, TrailerBoundAndNames) {
  struct Case {
    size_t size;
    const char* name;
    U32 questions;
  };
  const Case cases[] = {{639, "a.BIN", 0}, {640, "b.Bin", 1}, {641, "c.bin", 1}, {3000, "d.BIN.txt", 0},
                        {3000, "BIN", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + c.name);
    T_MMC_vResetUpdateForTests();
    Bytes file = c.size >= 640 ? signed_update(2400, "all", c.size - 640) : signed_update(2400, "all", 0);
    if (c.size < 640) file.erase(file.begin(), file.begin() + static_cast<long>(640 - c.size));
    ASSERT_EQ(file.size(), c.size);
    put(std::string("/mnt/mmc1/") + c.name, file);
    User user({User::kExit});
    check(1);
    EXPECT_EQ(T_MMC_u32QuestionsShown(), c.questions);
    fs::remove(host(std::string("/mnt/mmc1/") + c.name));
  }
}

TEST_F(Update, AnswersThatLeaveTheSettingsUntouched) {
  struct Case {
    const char* what;
    std::vector<User::Key> keys;
    U32 questions;
  };
  const Case cases[] = {
      {"EXIT at the first", {User::kExit}, 1},
      {"No at the first", {User::kLeft}, 1},
      {"Yes, then Yes (abort) at the second", {User::kRight, User::kRight}, 2},
      {"Yes, then EXIT at the second", {User::kRight, User::kExit}, 2},
      {"a wrong key first, then No", {User::kMenu, User::kLeft}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_MMC_vResetUpdateForTests();
    traffic();
    put("/mnt/mmc1/UPDATE.BIN", signed_update(2400));
    set_u32("CCST", STATE_NORMAL_RUN);
    std::vector<std::string> asked;
    {
      User user(c.keys);
      check(1);
      asked = user.asked();
    }
    EXPECT_EQ(T_MMC_u32QuestionsShown(), c.questions);
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind(kQueryHead, 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find("Replace software version 2.330 with version 2.400?"), std::string::npos) << asked[0];
    if (c.questions == 2) {
      ASSERT_EQ(asked.size(), 2u);
      EXPECT_EQ(asked[1], "Abort software update to version 2.400");
    }
    EXPECT_EQ(ccst(), STATE_NORMAL_RUN);
    EXPECT_FALSE(exists_item("SSRD"));
    EXPECT_FALSE(exists_item("SRDF")) << "no factory reset";
    EXPECT_FALSE(fs::exists(host("/tmp/up_fname.txt")));
    EXPECT_EQ(traffic(), "+333-333+K130046-K130046");
  }
}

TEST_F(Update, QuestionDialogOnlyWhileShown) {
  UpdateScreen s;
  T_MMC_vDrawConfirmMessage(&s.bmp, nullptr);
  EXPECT_EQ(s.count_not(0), 0) << "hidden: nothing drawn";
  T_MMC_vSetReflashStateForTests(REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, "Replace software version 2.330 with 2.400?");
  T_MMC_vDrawConfirmMessage(&s.bmp, nullptr);
  EXPECT_GT(s.count_not(0), 20000) << "the dialog";
  EXPECT_EQ(s.at(2, 2), 0) << "over the view, not the whole screen";
}

// Before the unit ends for an update it waits until its screen was shown:
// the view task's second drawing of it begins only after the first was
// shown. Without a view task there is nothing to wait for; a view task that
// never draws holds the end for the limit, then a line says so.
TEST_F(Update, TheEndWaitsUntilTheUpdateScreenWasShown) {
  std::atomic<U32> draws{0};
  std::atomic<bool> stop{false};
  // A view task's drawing: one per refresh asked for.
  std::thread view([&] {
    while (!stop.load()) {
      L_SEMA_Wait(SEMA_VIEW_UPDATE);
      if (!stop.load()) draws.fetch_add(1);
    }
  });
  const U64 shown_ms = drive([&] { T_MMC_vAwaitScreenShown(draws); });
  stop.store(true);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  view.join();
  EXPECT_GE(draws.load(), 2U);
  EXPECT_LT(shown_ms, UPDATE_SCREEN_LIMIT_TICKS);
  EXPECT_FALSE(log_->contains("was not shown"));

  const std::atomic<U32> never{0};
  EXPECT_EQ(drive([&] { T_MMC_vAwaitScreenShown(never); }), UPDATE_SCREEN_LIMIT_TICKS);
  EXPECT_TRUE(log_->contains("the update screen was not shown within 10000 ms"));

  H_DATABASE_vDeleteEntry(FOURCC("TVUE"));
  EXPECT_EQ(drive([&] { T_MMC_vAwaitScreenShown(never); }), 0U);
}

// The progress screen switches between entries 37 and 36 every 5000 ms;
// completion and read failure have their own colours.
TEST_F(Update, ProgressScreenColours) {
  ASSERT_NE(gCOLOR_pcolColorTable[37], gCOLOR_pcolColorTable[36]);
  UpdateScreen s;
  T_MMC_vDrawReflashProgressScreen(&s.bmp, nullptr);
  EXPECT_EQ(s.count_not(0), 0) << "idle: nothing drawn";
  T_MMC_vSetReflashStateForTests(REFLASH_STARTING, "Updating software to version 2.400. Do not interrupt this operation!");
  struct Step {
    U64 advance_ms;
    U32 entry;
  };
  for (const Step& step : {Step{0, 37}, Step{4999, 37}, Step{1, 36}, Step{4999, 36}, Step{1, 37}}) {
    svc_clock::advance_ns(step.advance_ms * 1000000u);
    T_MMC_vDrawReflashProgressScreen(&s.bmp, nullptr);
    EXPECT_EQ(s.at(0, 0), gCOLOR_pcolColorTable[step.entry]) << step.advance_ms;
    EXPECT_EQ(s.at(799, 479), gCOLOR_pcolColorTable[step.entry]) << step.advance_ms;
    EXPECT_GT(s.count_not(gCOLOR_pcolColorTable[step.entry]), 1000) << "the progress line's dialog";
  }
  T_MMC_vSetReflashStateForTests(REFLASH_COMPLETING, "");
  T_MMC_vDrawReflashProgressScreen(&s.bmp, nullptr);
  EXPECT_EQ(s.at(0, 0), gCOLOR_pcolColorTable[39]);
  T_MMC_vSetReflashStateForTests(REFLASH_MMC_READ_FAILURE, "");
  T_MMC_vDrawReflashProgressScreen(&s.bmp, nullptr);
  EXPECT_EQ(s.at(0, 0), gCOLOR_pcolColorTable[38]);
}

TEST_F(Update, OlderVersionAsksTheDowngradeQuestion) {
  put("/mnt/mmc1/UPDATE.BIN", signed_update(2100));
  User user({User::kRight, User::kRight});
  check(1);
  const std::vector<std::string> asked = user.asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0].find("Replace software version 2.330 with version 2.100?"), std::string::npos) << asked[0];
  EXPECT_EQ(asked[1], "Abort replacing Software version 2.330 with older version 2.100");
}

// After an abort the scan goes on with the next file; a later "DLUA" notice
// starts no scan.
TEST_F(Update, AbortGoesOnWithTheNextFileAndEndsDownloadNotices) {
  start();
  set_u32("CCST", STATE_NORMAL_RUN);
  put("/mnt/mmc1/ONE.BIN", signed_update(2400));
  put("/mnt/mmc1/TWO.BIN", signed_update(2500));
  {
    User user({User::kExit, User::kLeft});
    check(1);
    ASSERT_EQ(user.asked().size(), 2u);
  }
  EXPECT_EQ(T_MMC_u32QuestionsShown(), 2u);
  auto* notice = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  notice->Header.Cmd = CMD_ID_NEW_DATA;
  notice->FourCharId = FOURCC("DLUA");
  notice->dbValue = DB_U32(TRUE);
  notice->bValid = TRUE;
  post(&notice->Header.msghdr);
  EXPECT_EQ(count_calls("update 10"), 0) << "no scan once the user was asked";
}

// A shutdown during a question aborts it and does the card task's shutdown.
TEST_F(Update, ShutdownDuringAQuestionAborts) {
  start();
  set_u32("CCST", STATE_NORMAL_RUN);
  put("/mnt/mmc1/UPDATE.BIN", signed_update(2400));
  {
    User user({User::kShutdown});
    check(1);
  }
  EXPECT_EQ(T_MMC_u32QuestionsShown(), 1u);
  EXPECT_EQ(count_calls("livemap"), 1) << "the live-map log closed";
  EXPECT_FALSE(T_MMC_bPollTimerRemaining(nullptr)) << "the poll timer stopped";
  EXPECT_EQ(ccst(), STATE_NORMAL_RUN);
  EXPECT_FALSE(exists_item("SSRD"));
}

// In a wide-text language the versions fill the wide phrase; the default
// note hook logs the text narrowed.
TEST_F(Update, WideTextLanguageNote) {
  language_env::set_language(26);
  put("/mnt/mmc1/UPDATE.BIN", signed_update(2330));
  check(1);
  EXPECT_EQ(notes(), std::vector<std::string>{
                         "Current software version 2.330, MMC/SD card version 2.330. No update required."});
  std::string wide_note;
  for (char c : std::string("Update File is Invalid")) wide_note += std::string(1, '\0') + c;
  wide_note += std::string(2, '\0');
  CARD_defaultHooks().setNavUIRawNote(wide_note.c_str());
  EXPECT_TRUE(log_->contains("navigation note \"Update File is Invalid\""));
}

// Super-user mode: an unsigned file with its description in its last 512
// bytes is asked about without the signature test; without the mode it is
// no update.
TEST_F(Update, SuperUserTakesAnUnsignedFile) {
  Bytes file(2000, 0);
  const Bytes d = description({"model=all", "version=2400"});
  file.insert(file.end(), d.begin(), d.end());
  put("/mnt/mmc1/UPDATE.BIN", file);
  check(1);
  EXPECT_EQ(T_MMC_u32QuestionsShown(), 0u);
  EXPECT_TRUE(notes().empty());
  set_bool("SMSU", TRUE);
  {
    User user({User::kExit});
    check(1);
  }
  EXPECT_EQ(T_MMC_u32QuestionsShown(), 1u);
  EXPECT_TRUE(log_->contains("super-user mode: signature not checked"));
}

TEST_F(Update, NavigationImportUnderWayAsksNothing) {
  set_u32("CBMI", 1);
  put("/mnt/mmc1/UPDATE.BIN", signed_update(2400));
  check(1);
  EXPECT_EQ(T_MMC_u32QuestionsShown(), 0u);
  EXPECT_EQ(ccst(), STATE_NORMAL_RUN);
  EXPECT_EQ(traffic(), "");
}

TEST_F(Update, ScreenDumpDuringAQuestionIsABadClickAndDropped) {
  put("/mnt/mmc1/UPDATE.BIN", signed_update(2400));
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  {
    User user({User::kExit}, true);
    check(1);
  }
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(log_->contains("screen dump dropped"));
  EXPECT_EQ(L_MBOX_Receive(M_MMC), nullptr);
}

// The hand-over file cannot be written: no factory reset, no exit; the
// state and the question's layer and keys are given back.
TEST_F(Update, NoHandOverFileNoResetNoExit) {
  fs::create_directories(host("/tmp/up_fname.txt"));  // a folder where the file should go
  put("/mnt/mmc1/UPDATE.BIN", signed_update(2400));
  {
    User user({User::kRight, User::kLeft});
    check(1);
  }
  EXPECT_EQ(T_MMC_u32QuestionsShown(), 2u);
  EXPECT_FALSE(exists_item("SSRD"));
  EXPECT_FALSE(exists_item("SRDF"));
  EXPECT_EQ(ccst(), STATE_NORMAL_RUN);
  EXPECT_EQ(traffic(), "+333-333+K130046-K130046");
  EXPECT_TRUE(log_->contains("not started: no hand-over file"));
}

// A task that reports, when the update shuts it down, what the platform
// will find: the hand-over file, the factory reset and the progress line.
void shutdown_reporter() {
  H_DATABASE_bUpdateEverythingU32(FOURCC("TREP"), M_NAV, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  std::thread([] {
    for (;;) {
      MSGHEADER* msg = L_MBOX_Receive(M_NAV);
      if (msg == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (reinterpret_cast<GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_SHUTDOWN) {
        const Bytes b = read_bytes(path_map::map("/tmp/up_fname.txt"));
        BOOLEAN ssrd = FALSE;
        H_DATABASE_bFetchBoolean(FOURCC("SSRD"), &ssrd, nullptr, nullptr);
        BOOLEAN srdf = FALSE;  // the factory defaults restored
        H_DATABASE_bFetchBoolean(FOURCC("SRDF"), &srdf, nullptr, nullptr);
        char line[600];
        T_MMC_vReflashMessage(line, sizeof line);
        std::fprintf(stderr, "hand-over [%s] SSRD %d SRDF %d CCST %u state %u [%s]\n",
                     std::string(b.begin(), b.end()).c_str(), ssrd, srdf, get_u32("CCST"), T_MMC_eReflashState(), line);
        std::fflush(stderr);
      }
      H_MEMORY_vDumpMail(msg);
    }
  }).detach();
}

TEST_F(Update, YesThenNoHandsOverAndEnds) {
  put("/mnt/mmc1/UPDATE.BIN", signed_update(2400));
  EXPECT_EXIT(
      {
        shutdown_reporter();
        User user({User::kRight, User::kLeft});
        check(1);
      },
      ::testing::ExitedWithCode(21),
      "hand-over \\[/mnt/mmc1/UPDATE.BIN\\] SSRD 1 SRDF 1 CCST 3 state 5 "
      "\\[Updating software to version 2.400. Do not interrupt this operation!\\]");
}

TEST_F(Update, DownloadFolderEndsWithThirty) {
  fs::remove_all(host("/mnt/mmc1"));
  put("/usr/torvex/download/update.bin", signed_update(2400, kMine));
  EXPECT_EXIT(
      {
        shutdown_reporter();
        User user({User::kRight, User::kLeft});
        check(MMC_UPDATE_DOWNLOAD_DEVICE);
      },
      ::testing::ExitedWithCode(30), "hand-over \\[/usr/torvex/download/update.bin\\] SSRD 1");
}

}  // namespace
}  // namespace card_test

// The PC link without a serial line: frames put into channel 2's receive
// queue, the task's wake-ups run in the test's thread and the replies read
// from the transmit queue by a drain thread (the queue holds 128 bytes).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/png_write.h"
#include "card/t_pcc.h"
#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_xmodem.h"
#include "support/svc_fixture.h"
#include "support/png_decode.h"
#include "support/screen_page.h"
#include "support/temp_root.h"
#include "ui/u_view.h"

namespace {

class Pcc : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = &test_support::shared_root();
    root_->activate();
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_PCCOM, SEMA_MBOX_PCC);
    L_MBOX_DefineSema(M_KEYB, SEMA_MBOX_KEYB);
    L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);
    set("TKBD", M_KEYB);
    set("TVUE", M_VIEW);
    T_PCC_vResetForTests();
    drain_ = std::thread([this] {
      while (!stop_.load()) {
        U8 b = 0;
        if (L_QUEUE_Get(Q_TRANSMIT_UART2, &b) == 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          out_.push_back(static_cast<char>(b));
        } else {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    drain_.join();
    T_PCC_vResetForTests();
    for (MBOX m : {M_PCCOM, M_KEYB, M_VIEW}) {
      while (MSGHEADER* msg = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(msg);
    }
    test_support::end_virtual_clock();
  }
  static void set(const char (&id)[5], U32 value) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static U32 get(const char (&id)[5], U32 absent = 0xDEAD) {
    U32 v = absent;
    H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
    return v;
  }
  // The connection opened as the '#' claim opens it.
  void connect(U32 state = STATE_NORMAL_RUN) {
    set("CCST", state);
    T_PCC_vHandle(SEMA_PC_CONNECT);
  }
  // Bytes into the receive queue, one wake-up of the task, and every reply
  // byte that reached the transmit queue.
  std::string frame(const std::string& bytes) {
    for (char c : bytes) {
      const U16 e = static_cast<U8>(c);
      EXPECT_EQ(L_QUEUE_Put(Q_RECEIVE_UART2, &e), 0);
    }
    T_PCC_vHandle(SEMA_QUEUE_RX2);
    test_support::eventually([] { return L_QUEUE_Inquire(Q_TRANSMIT_UART2) == 0; }, 2000);
    test_support::settle(5);
    std::lock_guard<std::mutex> lock(mutex_);
    std::string got;
    got.swap(out_);
    return got;
  }

  test_support::TempRoot* root_ = nullptr;
  std::thread drain_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string out_;  // guarded by mutex_
};

// ---- The receive machine, pure ----

struct RxRun {
  std::vector<PCC_RX_ACTION> actions;
  std::vector<char> letters;
  std::vector<std::string> arguments;
};
RxRun run(const std::string& bytes) {
  PCC_RX rx{};
  T_PCC_vRxInit(&rx);
  RxRun r;
  for (char c : bytes) {
    const PCC_RX_ACTION a = T_PCC_eRxByte(&rx, static_cast<U8>(c));
    if (a == PCC_RX_NOTHING) continue;
    r.actions.push_back(a);
    r.letters.push_back(a == PCC_RX_NAK ? '?' : static_cast<char>(s_tLookupCommand[rx.nCommand].u8FunctionCode));
    r.arguments.push_back(a == PCC_RX_CALL_ARG ? std::string(rx.acArgument) : std::string());
  }
  return r;
}

TEST(PccRx, FramesGiveTheirCalls) {
  struct Case {
    std::string bytes;
    std::string letters;
    std::vector<std::string> arguments;
  } cases[] = {
      {"#V\r\n", "V", {""}},        {"#X\r", "?", {""}},  // NAK at the X, the CR dropped
      {"#M#V\r", "", {}},                                 // M abandoned, the '#' consumed
      {"junk#T\n", "T", {""}},                            // bytes before the prefix dropped
      {"#sSMDL\r", "s", {"SMDL"}},  {"#P\r", "P", {""}},  // an empty argument
      {"#Q\r#V\r", "QV", {"", ""}}, {"#W\n\r", "W", {""}},
  };
  for (const Case& c : cases) {
    const RxRun r = run(c.bytes);
    EXPECT_EQ(std::string(r.letters.begin(), r.letters.end()), c.letters) << c.bytes;
    EXPECT_EQ(r.arguments, c.arguments) << c.bytes;
  }
}

TEST(PccRx, AnArgumentEndsAtItsBufferBound) {
  // 510 and 511 characters fit; the 512th ends the argument and is dropped.
  for (size_t n : {510u, 511u, 512u, 600u}) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i % 26));
    const RxRun r = run("#s" + text + "\r#T\r");
    const size_t kept = n < 511 ? n : 511;
    ASSERT_GE(r.arguments.size(), 1u) << n;
    EXPECT_EQ(r.arguments[0], text.substr(0, kept)) << n;
    // The rest (and the CR) is dropped until the next '#'.
    EXPECT_EQ(r.letters.back(), 'T') << n;
    EXPECT_EQ(r.letters.size(), 2u) << n;
  }
}

TEST(PccRx, TheTableHoldsTwentyThreeDistinctLetters) {
  const std::string letters = "ABCFGIMPQRSTVWbcdfgnsEe";
  const std::string with_data = "PRWfgse";
  for (int i = 0; i < PCC_COMMAND_COUNT; ++i) {
    EXPECT_EQ(s_tLookupCommand[i].u8FunctionCode, static_cast<U8>(letters[static_cast<size_t>(i)])) << i;
    EXPECT_EQ(s_tLookupCommand[i].bHasData != FALSE,
              with_data.find(static_cast<char>(s_tLookupCommand[i].u8FunctionCode)) != std::string::npos)
        << i;
  }
  EXPECT_EQ(s_tLookupCommand[1].pFunction, s_tLookupCommand[16].pFunction);  // B and d
}

// ---- Write groups, pure ----

TEST(PccGroups, GroupsAreReadAtTheirPositionsAndShortOnesRefused) {
  struct Case {
    const char* text;
    bool ok;
    U32 value;
    size_t advance;
  } cases[] = {
      {"SMDL0x00000250", true, 0x250, 14},
      {"SMDL0x0000abCD,X", true, 0xABCD, 15},
      {"SMDLzz0000000F", true, 0xF, 14},  // characters 4-5 are not examined
      {"SMDL0x0000025", false, 0, 0},     // 13 characters: refused
      {"SMDL", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    PCC_GROUP g{};
    EXPECT_EQ(T_PCC_bReadGroup(&p, &g) != FALSE, c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(p, c.text);
      continue;
    }
    EXPECT_EQ(g.id, FOURCC("SMDL"));
    EXPECT_EQ(g.u32Value, c.value) << c.text;
    EXPECT_EQ(static_cast<size_t>(p - c.text), c.advance) << c.text;
  }
  char text[15];
  T_PCC_vItemText(FOURCC("FFST"), 1, text);
  EXPECT_STREQ(text, "FFST0x00000001");
}

// ---- Frames through the task ----

TEST_F(Pcc, FramesAndTheirReplies) {
  connect();
  struct Case {
    std::string frame;
    std::string reply;
  } cases[] = {
      {"#T\r", "#1234567890\r\n"},
      {"#C\r", "#2\r\n"},
      {"#c\r", "#3,3,3\r\n"},
      {"#X", "#NAK\n\r"},
      {"\r", ""},  // the CR after the unknown letter
      {"#M#V\r", ""},
      {"#Tx", ""},  // a command without argument followed by another byte
  };
  for (const Case& c : cases) EXPECT_EQ(frame(c.frame), c.reply) << c.frame;
  const std::string v = frame("#V\r\n");
  EXPECT_EQ(v.rfind("#Ver.", 0), 0u) << v;
  EXPECT_NE(v.find(";Dat."), std::string::npos);
  EXPECT_NE(v.find(";Rev."), std::string::npos);
  EXPECT_NE(v.find(";Spd."), std::string::npos);
  EXPECT_EQ(v.size() - 2, v.find("\r\n"));  // one reply
}

TEST_F(Pcc, ConnectEntersTheModeAndQuitLeavesIt) {
  set("CVEW", 2);
  connect(STATE_NORMAL_RUN);
  EXPECT_EQ(get("CCST"), STATE_PC_CONNECT);
  EXPECT_EQ(get("SVPC"), 1u);
  EXPECT_EQ(get("CVEW"), static_cast<U32>(PC_CONNECT_VIEW));
  EXPECT_EQ(get("CGRP"), 0u);  // created when absent
  EXPECT_EQ(T_PCC_pWaitList()[2], SEMA_QUEUE_RX2);
  EXPECT_EQ(T_PCC_bConnected(), TRUE);
  // A key during the connection: the bad click.
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  auto* key = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_KEY_CHANGE);
  ASSERT_EQ(H_MEMORY_eSendMail(M_PCCOM, &key->msghdr, NORMAL_PRIORITY), 0);
  T_PCC_vHandle(SEMA_MBOX_PCC);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD), -lsSEMA_DONE);
  // Q and V in one burst: the last command's result counts.
  const std::string both = frame("#Q\r#V\r");
  EXPECT_EQ(both.rfind("#ACK\n\r#Ver.", 0), 0u) << both;
  EXPECT_EQ(get("CCST"), STATE_PC_CONNECT);
  EXPECT_EQ(frame("#Q\r"), "#ACK\n\r");
  EXPECT_EQ(get("CCST"), STATE_NORMAL_RUN);
  EXPECT_EQ(get("SVPC"), 0u);
  EXPECT_EQ(get("CVEW"), static_cast<U32>(PC_CONNECT_VIEW));  // not changed back
  EXPECT_EQ(T_PCC_pWaitList()[2], 0);
  EXPECT_EQ(T_PCC_bConnected(), FALSE);
  // The next connection records the state it interrupts again.
  connect(STATE_NORMAL_RUN);
  EXPECT_EQ(get("CCST"), STATE_PC_CONNECT);
  EXPECT_EQ(frame("#Q\r"), "#ACK\n\r");
  EXPECT_EQ(get("CCST"), STATE_NORMAL_RUN);
}

TEST_F(Pcc, AUnitStartedInPcConnectStateKeepsTheConnection) {
  set("CCST", STATE_PC_CONNECT);
  auto* run = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
  ASSERT_EQ(H_MEMORY_eSendMail(M_PCCOM, &run->msghdr, NORMAL_PRIORITY), 0);
  T_PCC_vHandle(SEMA_MBOX_PCC);
  EXPECT_EQ(T_PCC_pWaitList()[2], SEMA_QUEUE_RX2);
  EXPECT_EQ(frame("#Q\r"), "#ACK\n\r");
  EXPECT_EQ(get("CCST"), STATE_PC_CONNECT);
  EXPECT_EQ(T_PCC_pWaitList()[2], SEMA_QUEUE_RX2);
  // G is refused and ends nothing here either, but shows the warning.
  EXPECT_EQ(frame("#G\r"), "#NAK\n\r");
  EXPECT_EQ(T_PCC_bShowWarningWindow(), TRUE);
  EXPECT_EQ(T_PCC_bConnected(), TRUE);
}

TEST_F(Pcc, GIsRefusedAndEndsTheConnection) {
  connect();
  EXPECT_EQ(frame("#G\r"), "#NAK\n\r");
  EXPECT_EQ(T_PCC_bShowWarningWindow(), TRUE);
  EXPECT_EQ(get("CCST"), STATE_NORMAL_RUN);
}

TEST_F(Pcc, SettingsAreWrittenGroupByGroup) {
  connect();
  L_SEMA_SetPending(SEMA_NVRAM_UPDATE);
  EXPECT_EQ(frame("#sSMDL0x00000250\r"), "#ACK\n\r");
  EXPECT_EQ(get("SMDL"), 592u);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_NVRAM_UPDATE), -lsSEMA_DONE);  // saved at once
  EXPECT_EQ(frame("#sSNAA0x00000010,SNAO0x00000020\r"), "#ACK\n\r#ACK\n\r");
  EXPECT_EQ(get("SNAA"), 0x10u);
  EXPECT_EQ(get("SNAO"), 0x20u);
  EXPECT_EQ(frame("#sSNAA0x00000011SNAO0x00000021\r"), "#ACK\n\r#ACK\n\r");
  EXPECT_EQ(get("SNAA"), 0x11u);
  EXPECT_EQ(get("SNAO"), 0x21u);
  // A short group after a good one: the good one is written, the short one
  // refused without touching an item.
  EXPECT_EQ(frame("#sSNAA0x00000012,SNAO0x000\r"), "#ACK\n\r#NAK\n\r");
  EXPECT_EQ(get("SNAA"), 0x12u);
  EXPECT_EQ(get("SNAO"), 0x21u);
  // Reads: one item, and all of them.
  EXPECT_EQ(frame("#sSMDL\r"), "#SMDL0x00000250\r\n");
  EXPECT_EQ(frame("#RSNAO\r"), "#SNAO0x00000021\r\n");
  EXPECT_EQ(frame("#RSXYZ\r"), "#NAK\n\r");
  const std::string all = frame("#s\r");
  // The connection's own "SVPC" is an 'S' item too.
  for (const char* item : {"SMDL0x00000250", "SNAA0x00000012", "SNAO0x00000021", "SVPC0x00000001"}) {
    EXPECT_NE(all.find(item), std::string::npos) << all;
  }
  EXPECT_EQ(all.size(), 1 + 4 * 14 + 3 + 2u) << all;
}

TEST_F(Pcc, FeaturesAreListedAndOnlyExistingOnesWritten) {
  connect();
  EXPECT_EQ(frame("#F\r"), "#NAK\n\r");
  set("FAAA", 0x100);  // lowest byte clear
  set("FBBB", 0x1);
  const std::string f = frame("#F\r");
  EXPECT_EQ(f.size(), 1 + 14 + 1 + 14 + 2u) << f;
  EXPECT_NE(f.find("FAAA0x00000100"), std::string::npos);
  EXPECT_EQ(frame("#f\r"), "#FBBB0x00000001\r\n");
  EXPECT_EQ(frame("#fFBBB0x00000002,FZZZ0x00000003,FAAA0x00000004\r"), "#ACK\n\r#NAK\n\r");
  EXPECT_EQ(get("FBBB"), 2u);
  EXPECT_EQ(get("FZZZ"), 0xDEADu);
  EXPECT_EQ(get("FAAA"), 0x100u);  // nothing after the NAK
}

TEST_F(Pcc, IdentityModelAndAccessories) {
  connect();
  EXPECT_EQ(frame("#S\r"), "##NAK\n\r");
  EXPECT_EQ(frame("#M\r"), "#NAK\n\r");
  EXPECT_EQ(frame("#A\r"), "#NAK\n\r");
  set("SMDL", 0x252);
  set("SEDB", 7);
  EXPECT_EQ(frame("#M\r"), "#00000252\r\n");
  EXPECT_EQ(frame("#S\r"), "#SEDB0x00000007,SMDL0x00000252\r\n");
  set("XX05", 1);
  set("XX01", 1);
  set("XX31", 1);
  set("XA01", 1);
  EXPECT_EQ(frame("#A\r"), "#01,05\r\n");
}

TEST_F(Pcc, OwnerTextWithoutTheSettingsTaskIsRefused) {
  connect();
  EXPECT_EQ(frame("#PCaptain\r"), "#NAK\n\r");
  EXPECT_EQ(frame("#P\r"), "#NAK\n\r");
}

TEST_F(Pcc, BaudCommandsAnswerWithoutTheSerialTask) {
  connect();
  EXPECT_EQ(frame("#b\r"), "#ACK\n\r");
  EXPECT_EQ(frame("#n\r"), "#ACK\n\r");
}

TEST_F(Pcc, WipeWithAnotherWordDoesNothing) {
  connect();
  EXPECT_EQ(frame("#WNAVX\r"), "");
  EXPECT_EQ(frame("#W\r"), "");
  EXPECT_EQ(frame("#Wnav\r"), "");
  EXPECT_EQ(get("CCST"), STATE_PC_CONNECT);
}

TEST_F(Pcc, WipeOfTheNavigationDataRestartsTheUnit) {
  EXPECT_EXIT(
      {
        char arg[] = "NAV";
        T_PCC_bWipeFlash(arg);
      },
      ::testing::ExitedWithCode(10), "");
}

// ---- The software download ----

// The PC's side of an XMODEM-1K send over the channel's queues: waits for the
// receiver's 'C' behind the ACK, sends one block, then EOT twice.
void send_one_block(Pcc* self, const std::vector<U8>& payload, std::function<std::string()> sent) {
  auto wait_for = [&](const std::string& tail, size_t from) {
    return test_support::eventually([&] { return sent().find(tail, from) != std::string::npos; }, 10000);
  };
  (void)self;
  ASSERT_TRUE(wait_for(std::string("#ACK\n\rC"), 0));
  std::vector<U8> data = payload;
  data.resize(1024, 0x1A);
  std::vector<U8> block = {0x02, 1, 0xFE};
  block.insert(block.end(), data.begin(), data.end());
  const U16 crc = U_XMODEM_u16Crc(data.data(), 1024);
  block.push_back(static_cast<U8>(crc >> 8));
  block.push_back(static_cast<U8>(crc & 0xFF));
  const size_t before = sent().size();
  for (U8 b : block) {
    const U16 e = b;
    L_QUEUE_PutWait(Q_RECEIVE_UART2, &e);
  }
  ASSERT_TRUE(wait_for(std::string(1, '\x06'), before));
  for (int i = 0; i < 2; ++i) {
    const size_t at = sent().size();
    const U16 eot = 0x04;
    L_QUEUE_PutWait(Q_RECEIVE_UART2, &eot);
    test_support::eventually([&] { return sent().size() > at; }, 5000);
  }
}

// The 'B' command's download of `payload`, sent by a PC thread in one
// block (`sent`: what the unit sent so far); returns what the command returned.
BOOLEAN download(Pcc* test, const std::vector<U8>& payload, const std::function<std::string()>& sent) {
  std::thread pc([&] { send_one_block(test, payload, sent); });
  char* none = nullptr;
  const BOOLEAN result = T_PCC_bStartReFlash(none);
  pc.join();
  return result;
}

TEST_F(Pcc, ARefusedDownloadIsTrimmedAndChangesNoSetting) {
  connect();
  const std::string host = root_->host("/tmp/torvex_update.bin");
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  const std::vector<U8> payload(1000, 0x41);
  EXPECT_EQ(download(this, payload,
                     [this] {
                       std::lock_guard<std::mutex> lock(mutex_);
                       return out_;
                     }),
            TRUE);
  EXPECT_EQ(std::filesystem::file_size(host), 1000u);
  // No model line: refused, and the settings are as they were.
  EXPECT_EQ(get("SSRD"), 0xDEADu);
  EXPECT_EQ(T_PCC_eUpdateState(), PCC_UPDATE_DOWNLOAD);
  EXPECT_FALSE(std::filesystem::exists(root_->host("/tmp/up_fname.txt")));
  std::filesystem::remove(host);
}

std::atomic<int> s_updateEnd{0};

using PccScreen = test_support::ScreenPage;

TEST_F(Pcc, AnAcceptedDownloadIsHandedOnBeforeTheProcessEnds) {
  connect();
  set("SMDL", 594);
  set("SSRD", 0);
  T_PCC_vSetUpdateEndForTests([](int status) { s_updateEnd.store(status); });
  s_updateEnd.store(0);
  const std::string host = root_->host("/tmp/torvex_update.bin");
  const std::string hand_over = root_->host("/tmp/up_fname.txt");
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  // 488 bytes of program, then the description as the file's last 512 bytes.
  std::vector<U8> payload(488, 0x41);
  const std::string description("model=all\0version=2400\0", 24);
  payload.insert(payload.end(), description.begin(), description.end());
  payload.resize(1000, 0);
  // The view task: the screen drawn at each refresh asked for. The process
  // ends only once the update's screen was drawn twice (shown once).
  const U32 drawn_before = T_PCC_ReflashScreenDraws().load();
  std::atomic<bool> stop{false};
  std::thread view([&stop] {
    PccScreen screen;
    while (!stop.load()) {
      L_SEMA_Wait(SEMA_VIEW_UPDATE);
      if (!stop.load()) T_PCC_vDrawScreen(&screen.bmp, nullptr);
    }
  });
  EXPECT_EQ(download(this, payload,
                     [this] {
                       std::lock_guard<std::mutex> lock(mutex_);
                       return out_;
                     }),
            TRUE);
  stop.store(true);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  view.join();
  EXPECT_EQ(s_updateEnd.load(), 30);
  EXPECT_GE(T_PCC_ReflashScreenDraws().load() - drawn_before, 2u);
  EXPECT_EQ(std::filesystem::file_size(host), 1000u);
  std::ifstream in(hand_over, std::ios::binary);
  const std::string named((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(named, "/tmp/torvex_update.bin");
  EXPECT_EQ(T_PCC_eUpdateState(), PCC_UPDATE_REFLASH);
  EXPECT_EQ(T_PCC_u32NewVersion(), 2400u);
  EXPECT_EQ(get("SSRD"), 1u);
  std::filesystem::remove(hand_over);
  std::filesystem::remove(host);
}

// ---- The screen ----

TEST_F(Pcc, TheScreenShowsTheConnectionTheDownloadAndTheUpdate) {
  G_TRUETYPE_vResetForTests();
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  PccScreen plain, downloading, updating;
  T_PCC_vDrawScreen(&plain.bmp, nullptr);
  EXPECT_EQ(T_PCC_sMessage(), "");
  const std::string png = root_->host("/pcconnect.png");
  ASSERT_EQ(PNG_bWriteRgb565(png.c_str(), reinterpret_cast<const COLOR*>(plain.words.data()), 800, 480, 800 * 2),
            TRUE);
  test_support::DecodedPng picture;
  std::string why;
  ASSERT_TRUE(test_support::decode_png(png, &picture, &why)) << why;
  // The notification with its text stands on the background.
  EXPECT_NE(picture.at(20, 465), picture.at(20, 100));
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR")) {
    std::filesystem::copy_file(png, std::string(dir) + "/pcconnect.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  T_PCC_vSetUpdateStateForTests(PCC_UPDATE_DOWNLOAD, 0);
  T_PCC_vDrawScreen(&downloading.bmp, nullptr);
  EXPECT_NE(downloading.words, plain.words);
  EXPECT_EQ(T_PCC_sMessage(), "");
  // The version's five characters go over the "#.###" of the text.
  T_PCC_vSetUpdateStateForTests(PCC_UPDATE_REFLASH, 2400);
  T_PCC_vDrawScreen(&updating.bmp, nullptr);
  EXPECT_EQ(T_PCC_sMessage(), "Updating software to version 2.400. Do not interrupt this operation!");
  EXPECT_NE(updating.words, downloading.words);
  std::filesystem::remove(png);
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR")) {
    for (const auto& [name, screen] : {std::pair<const char*, const PccScreen*>{"/pcc_download.png", &downloading},
                                       std::pair<const char*, const PccScreen*>{"/pcc_update.png", &updating}}) {
      EXPECT_EQ(PNG_bWriteRgb565((std::string(dir) + name).c_str(),
                                 reinterpret_cast<const COLOR*>(screen->words.data()), 800, 480, 800 * 2),
                TRUE);
    }
  }
}

// ---- The update file's trimming ----

TEST(PccTrim, FillerAtTheEndIsCutAway) {
  auto make = [](size_t n, U8 fill, size_t fills) {
    std::vector<U8> v(n, 0x55);
    v.insert(v.end(), fills, fill);
    return v;
  };
  const struct {
    std::vector<U8> content;
    size_t kept;
  } table[] = {
      {make(1000, 0x1A, 24), 1000},                                // one 1024-byte block
      {make(3000, 0x1A, 72), 3000}, {make(2000, 0xFF, 48), 2000},  // 0xFF runs go too
      {make(2048, 0x00, 0), 2048},                                 // no filler
      {make(100, 0x1A, 28), 100},                                  // shorter than a block: from what it holds
      {make(0, 0x1A, 1024), 0},     {make(10, 0x1A, 1100), 86},    // at most the last 1024 bytes
  };
  for (const auto& c : table) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(c.content.data(), 1, c.content.size(), f);
    T_PCC_vSaveXmodemBlock(0, nullptr, f);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(static_cast<size_t>(std::ftell(f)), c.kept) << c.content.size();
    std::fclose(f);
  }
}

}  // namespace

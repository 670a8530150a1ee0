// The key reader: input events from the device in the host's record, the
// wiring of the contacts, the fake key, and the simulated keypad (window
// map, script).
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/dd_keyboard.h"
#include "board/sim_keys.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

namespace {

std::array<BOOLEAN, DKEY_NUM_KEYS> contacts() {
  std::array<BOOLEAN, DKEY_NUM_KEYS> c{};
  DD_KEYBOARD_vGetState(c.data());
  return c;
}

class KeyReader : public ::testing::Test {
 protected:
  void SetUp() override {
    svc_clock::use_virtual();
    ::setenv("TORVEX_ROOT", root_.path().c_str(), 1);
    path_map::reset_for_tests();
    opt_fakekey.store(0xFFFFFFFFu);
    DD_KEYBOARD_vResetForTests();
  }
  void TearDown() override {
    DD_KEYBOARD_vResetForTests();
    opt_fakekey.store(0xFFFFFFFFu);
    ::unsetenv("TORVEX_ROOT");
    path_map::reset_for_tests();
    svc_clock::use_real();
  }
  test_support::TempRoot root_{test_support::kFolderOnly};
};

TEST_F(KeyReader, ReaderTakesHostSizedInputEventsFromTheDevice) {
  // The device is a pipe in the mapped "/dev/input"; records are written
  // whole and in pieces, as the host lays out struct input_event.
  static_assert(sizeof(input_event) == DD_KEYBOARD_RECORD_SIZE, "the host's record");
  DD_KEYBOARD_vResetForTests();
  const std::string dir = root_.path() + "/dev/input";
  ASSERT_EQ(0, system(("mkdir -p " + dir).c_str()));
  const std::string dev = dir + "/event6";
  ASSERT_EQ(0, mkfifo(dev.c_str(), 0600));
  const int writer = open(dev.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  DD_KEYBOARD_vInit();
  ASSERT_TRUE(test_support::eventually([] { return DD_KEYBOARD_bReaderRunning() == TRUE; }));

  auto record = [](U16 type, U16 code, S32 value) {
    input_event ev{};
    ev.type = type;
    ev.code = code;
    ev.value = value;
    return ev;
  };
  const input_event view = record(EV_KEY, KEY_ENTER, 1);
  ASSERT_EQ(static_cast<ssize_t>(sizeof view), write(writer, &view, sizeof view));
  ASSERT_TRUE(test_support::eventually([] { return contacts()[DKEY_VIEW] == TRUE; }));

  // Ignored: a repeat (value 2), another type, an unknown code.
  const input_event ignored[] = {record(EV_KEY, KEY_C, 2), record(EV_REL, KEY_M, 1), record(EV_KEY, KEY_Z, 1)};
  ASSERT_EQ(static_cast<ssize_t>(sizeof ignored), write(writer, ignored, sizeof ignored));
  // The power contact (KEY_C) pressed, its record split in two writes.
  const input_event power = record(EV_KEY, KEY_C, 1);
  const auto* bytes = reinterpret_cast<const U8*>(&power);
  ASSERT_EQ(10, write(writer, bytes, 10));
  test_support::settle();
  EXPECT_EQ(FALSE, contacts()[DKEY_POWER]);
  ASSERT_EQ(static_cast<ssize_t>(sizeof power - 10), write(writer, bytes + 10, sizeof power - 10));
  ASSERT_TRUE(test_support::eventually([] { return contacts()[DKEY_POWER] == TRUE; }));
  auto c = contacts();
  EXPECT_EQ(FALSE, c[DKEY_MENU]);
  EXPECT_EQ(TRUE, c[DKEY_VIEW]);

  // A cooperative stop: the reader ends and the states stay.
  DD_KEYBOARD_vStop();
  EXPECT_EQ(FALSE, DD_KEYBOARD_bReaderRunning());
  EXPECT_EQ(TRUE, contacts()[DKEY_POWER]);
  close(writer);
}

input_event key_record(U16 code, S32 value) {
  input_event ev{};
  ev.type = EV_KEY;
  ev.code = code;
  ev.value = value;
  return ev;
}

TEST_F(KeyReader, ReaderTakesTheNextWriterOfAPipeAfterTheFirstClosedIt) {
  // A test that stands for the device with a pipe may close its end and
  // open it again; the reader must go on reading, not end at the pipe's end.
  test_support::LogCapture log;
  const std::string dir = root_.path() + "/dev/input";
  ASSERT_EQ(0, system(("mkdir -p " + dir).c_str()));
  const std::string dev = dir + "/event6";
  ASSERT_EQ(0, mkfifo(dev.c_str(), 0600));
  DD_KEYBOARD_vInit();
  // A writer that comes after the reader opened the pipe (a writer's open
  // that does not wait fails while the pipe has no reader): its leaving is
  // the pipe's end for the reader.
  int writer = -1;
  ASSERT_TRUE(test_support::eventually([&] {
    writer = open(dev.c_str(), O_WRONLY | O_NONBLOCK);
    return writer >= 0;
  }, 30000));
  const input_event view = key_record(KEY_ENTER, 1);
  ASSERT_EQ(static_cast<ssize_t>(sizeof view), write(writer, &view, sizeof view));
  ASSERT_TRUE(test_support::eventually([] { return contacts()[DKEY_VIEW] == TRUE; }, 30000));

  // The writer leaves with half a record written: that half is dropped.
  const input_event menu = key_record(KEY_M, 1);
  ASSERT_EQ(10, write(writer, &menu, 10));
  close(writer);
  ASSERT_TRUE(test_support::eventually([&] { return log.contains("closed it; waiting for the next"); }, 30000))
      << log.text();
  EXPECT_EQ(TRUE, DD_KEYBOARD_bReaderRunning());

  // The next writer's records count from a record's start.
  writer = open(dev.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0) << "the reader holds the pipe open";
  const input_event next[] = {key_record(KEY_ENTER, 0), key_record(KEY_O, 1)};
  ASSERT_EQ(static_cast<ssize_t>(sizeof next), write(writer, next, sizeof next));
  ASSERT_TRUE(test_support::eventually([] { return contacts()[DKEY_INFO] == TRUE; }, 30000));
  auto c = contacts();
  EXPECT_EQ(FALSE, c[DKEY_VIEW]);
  EXPECT_EQ(FALSE, c[DKEY_MENU]);

  // And again, a third writer after the second closed.
  close(writer);
  ASSERT_TRUE(test_support::eventually([&] { return log.count("closed it; waiting for the next") >= 2; }, 30000))
      << log.text();
  writer = open(dev.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const input_event info_up = key_record(KEY_O, 0);
  ASSERT_EQ(static_cast<ssize_t>(sizeof info_up), write(writer, &info_up, sizeof info_up));
  EXPECT_TRUE(test_support::eventually([] { return contacts()[DKEY_INFO] == FALSE; }, 30000));
  close(writer);
  DD_KEYBOARD_vStop();
  EXPECT_EQ(FALSE, DD_KEYBOARD_bReaderRunning());
}

TEST_F(KeyReader, ReaderTakesAFileStandingForTheDeviceOnceAndEnds) {
  // A file has an end that no writer moves: its records count once, never
  // read again from the start.
  const std::string dir = root_.path() + "/dev/input";
  ASSERT_EQ(0, system(("mkdir -p " + dir).c_str()));
  const input_event records[] = {key_record(KEY_ENTER, 1), key_record(KEY_A, 1)};
  {
    const int f = open((dir + "/event6").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(f, 0);
    ASSERT_EQ(static_cast<ssize_t>(sizeof records), write(f, records, sizeof records));
    close(f);
  }
  DD_KEYBOARD_vInit();
  ASSERT_TRUE(test_support::eventually([] { return contacts()[DKEY_EXIT] == TRUE; }, 30000));
  DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_ENTER, 0);
  ASSERT_TRUE(test_support::eventually([] { return DD_KEYBOARD_bReaderRunning() == FALSE; }, 30000));
  auto c = contacts();
  EXPECT_EQ(FALSE, c[DKEY_VIEW]) << "the file was read again";
  EXPECT_EQ(TRUE, c[DKEY_EXIT]);
}

TEST_F(KeyReader, ReaderEndsQuietlyWithoutADevice) {
  DD_KEYBOARD_vResetForTests();
  DD_KEYBOARD_vInit();
  EXPECT_TRUE(test_support::eventually([] { return DD_KEYBOARD_bReaderRunning() == FALSE; }));
  for (BOOLEAN s : contacts()) EXPECT_EQ(FALSE, s);
}

TEST_F(KeyReader, EachContactHasItsWiredInputCode) {
  const std::pair<DKEY_ID, U16> wiring[] = {
      {DKEY_POWER, 46},        {DKEY_MENU, 50},        {DKEY_EXIT, 30},         {DKEY_VIEW, 28}, {DKEY_ZOOM_IN, 106},
      {DKEY_ZOOM_OUT, 103},    {DKEY_MARK, 36},        {DKEY_GOTO, 18},         {DKEY_INFO, 24}, {DKEY_CURSOR_UP, 105},
      {DKEY_CURSOR_DOWN, 108}, {DKEY_CURSOR_LEFT, 23}, {DKEY_CURSOR_RIGHT, 49},
  };
  for (const auto& [contact, code] : wiring) {
    ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, code, 1));
    const auto c = contacts();
    for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) EXPECT_EQ(i == contact ? TRUE : FALSE, c[i]) << code;
    DD_KEYBOARD_bPostInputEvent(EV_KEY, code, 0);
  }
}

TEST_F(KeyReader, APressNoReadSawReadsPressedOnceWhenItLastedAPollPeriod) {
  // Down and up both between two reads (the poll came late): a press of a
  // poll period or more reads pressed at the next read and released at the
  // one after; a shorter one is lost, as between polls on time.
  struct Case {
    U64 heldMs;
    BOOLEAN first;
  };
  const Case cases[] = {{0, FALSE},
                        {DD_KEYBOARD_KEEP_MS - 1, FALSE},
                        {DD_KEYBOARD_KEEP_MS, TRUE},
                        {DD_KEYBOARD_KEEP_MS + 1, TRUE},
                        {150, TRUE}};
  for (const Case& c : cases) {
    ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_M, 1));
    svc_clock::advance_ms(c.heldMs);
    ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_M, 0));
    const auto first = contacts();
    EXPECT_EQ(c.first, first[DKEY_MENU]) << c.heldMs;
    for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) {
      if (i != DKEY_MENU) {
        EXPECT_EQ(FALSE, first[i]) << c.heldMs << " contact " << i;
      }
    }
    EXPECT_EQ(FALSE, contacts()[DKEY_MENU]) << c.heldMs;
    EXPECT_EQ(FALSE, contacts()[DKEY_MENU]) << c.heldMs;
    svc_clock::advance_ms(100);
  }
}

// A record as the device writes it: stamped `ms` milliseconds into the
// epoch (0: unstamped).
std::array<U8, DD_KEYBOARD_RECORD_SIZE> stamped(U16 code, S32 value, U64 ms) {
  input_event ev = key_record(code, value);
  // The kernel's own names of the stamp's fields (a timeval, or two longs
  // where time_t is wider than a long).
  ev.input_event_sec = static_cast<long>(ms / 1000);
  ev.input_event_usec = static_cast<long>((ms % 1000) * 1000);
  std::array<U8, DD_KEYBOARD_RECORD_SIZE> bytes{};
  std::memcpy(bytes.data(), &ev, sizeof ev);
  return bytes;
}

TEST_F(KeyReader, AStampedPressReadLateIsAsLongAsItsStampsSay) {
  // Both records of a press taken at once (the reader came late): the
  // device's stamps time the press, not the reads; a record without a stamp
  // is timed as it is read.
  constexpr U64 kDown = 1700000000123;
  struct Case {
    U64 downStamp, upStamp;
    BOOLEAN first;
  };
  const Case cases[] = {{kDown, kDown, FALSE},
                        {kDown, kDown + DD_KEYBOARD_KEEP_MS - 1, FALSE},
                        {kDown, kDown + DD_KEYBOARD_KEEP_MS, TRUE},
                        {kDown, kDown + DD_KEYBOARD_KEEP_MS + 1, TRUE},
                        {kDown, kDown + 150, TRUE},
                        // A stamp going back reads as no time at all.
                        {kDown, kDown - 150, FALSE},
                        // Either record unstamped: timed by the reads.
                        {0, 0, FALSE},
                        {kDown, 0, FALSE},
                        {0, kDown + 150, FALSE}};
  for (const Case& c : cases) {
    const auto down = stamped(KEY_M, 1, c.downStamp);
    const auto up = stamped(KEY_M, 0, c.upStamp);
    ASSERT_EQ(TRUE, DD_KEYBOARD_bTakeRecord(down.data(), down.size()));
    ASSERT_EQ(TRUE, DD_KEYBOARD_bTakeRecord(up.data(), up.size()));
    EXPECT_EQ(c.first, contacts()[DKEY_MENU]) << c.downStamp << " " << c.upStamp;
    EXPECT_EQ(FALSE, contacts()[DKEY_MENU]) << c.downStamp << " " << c.upStamp;
  }
  // Stamps 5 ms apart read 100 ms apart: the stamps hold, a bounce is lost.
  const auto down = stamped(KEY_M, 1, kDown);
  const auto up = stamped(KEY_M, 0, kDown + 5);
  ASSERT_EQ(TRUE, DD_KEYBOARD_bTakeRecord(down.data(), down.size()));
  svc_clock::advance_ms(100);
  ASSERT_EQ(TRUE, DD_KEYBOARD_bTakeRecord(up.data(), up.size()));
  EXPECT_EQ(FALSE, contacts()[DKEY_MENU]);
  // A record of no contact sets nothing.
  const auto other = stamped(KEY_Z, 1, kDown);
  EXPECT_EQ(FALSE, DD_KEYBOARD_bTakeRecord(other.data(), other.size()));
}

// The MENU contact as `polls` reads in a row see it.
std::vector<BOOLEAN> menu_reads(size_t polls) {
  std::vector<BOOLEAN> out;
  for (size_t i = 0; i < polls; ++i) out.push_back(contacts()[DKEY_MENU]);
  return out;
}

TEST_F(KeyReader, QuickPressesTakenBetweenTwoReadsStayApart) {
  // The device's records, stamped apart, all taken by the reader between two
  // reads of the keyboard task: each press reads as its own press, one level
  // a read, in the order the device reported them.
  constexpr U64 t = 1700000000000;
  struct Rec {
    S32 value;
    U64 stamp;
  };
  struct Case {
    const char* name;
    bool seenFirst;  // a read saw the first press before the other records came
    std::vector<Rec> records;
    std::vector<BOOLEAN> reads;
  };
  const Case cases[] = {
      {"release and the next press after a read saw the first", true, {{0, t + 80}, {1, t + 120}}, {FALSE, TRUE, TRUE}},
      {"the same, and the second press ended too",
       true,
       {{0, t + 80}, {1, t + 120}, {0, t + 200}},
       {FALSE, TRUE, FALSE, FALSE}},
      {"the second press shorter than a poll period is lost as on time",
       true,
       {{0, t + 80}, {1, t + 120}, {0, t + 120 + DD_KEYBOARD_KEEP_MS - 1}},
       {FALSE, FALSE}},
      {"the second press of a poll period is kept",
       true,
       {{0, t + 80}, {1, t + 120}, {0, t + 120 + DD_KEYBOARD_KEEP_MS}},
       {FALSE, TRUE, FALSE, FALSE}},
      {"two whole presses no read saw",
       false,
       {{1, t}, {0, t + 60}, {1, t + 100}, {0, t + 160}},
       {TRUE, FALSE, TRUE, FALSE, FALSE}},
      {"three presses, the last still held",
       false,
       {{1, t}, {0, t + 60}, {1, t + 100}, {0, t + 160}, {1, t + 200}},
       {TRUE, FALSE, TRUE, FALSE, TRUE, TRUE}},
  };
  for (const Case& c : cases) {
    DD_KEYBOARD_vResetForTests();
    if (c.seenFirst) {
      const auto down = stamped(KEY_M, 1, t);
      ASSERT_EQ(TRUE, DD_KEYBOARD_bTakeRecord(down.data(), down.size()));
      ASSERT_EQ(TRUE, contacts()[DKEY_MENU]) << c.name;
    }
    for (const Rec& r : c.records) {
      const auto rec = stamped(KEY_M, r.value, r.stamp);
      ASSERT_EQ(TRUE, DD_KEYBOARD_bTakeRecord(rec.data(), rec.size())) << c.name;
    }
    EXPECT_EQ(c.reads, menu_reads(c.reads.size())) << c.name;
  }
}

TEST_F(KeyReader, APressAfterAnUnreadReleaseFromTheSimulatedKeypadReadsAsANewPress) {
  // Unstamped events (the window, a script) timed on the clock: the release
  // between two presses that came between two reads is read, and the other
  // contacts are read as they are meanwhile.
  ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_M, 1));
  ASSERT_EQ(TRUE, contacts()[DKEY_MENU]);
  svc_clock::advance_ms(60);
  ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_M, 0));
  svc_clock::advance_ms(10);
  ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_M, 1));
  ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_O, 1));
  auto first = contacts();
  EXPECT_EQ(FALSE, first[DKEY_MENU]);
  EXPECT_EQ(TRUE, first[DKEY_INFO]);
  auto second = contacts();
  EXPECT_EQ(TRUE, second[DKEY_MENU]);
  EXPECT_EQ(TRUE, second[DKEY_INFO]);
  ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_M, 0));
  EXPECT_EQ(FALSE, contacts()[DKEY_MENU]);
}

TEST_F(KeyReader, AFloodOfPressesBetweenReadsKeepsWhatTheQueueHoldsAndEndsOnTheDevicesLevel) {
  // Far more presses than a contact keeps for late reads: the reads alternate
  // for as many levels as are kept, then follow the device's present level,
  // which is never lost.
  constexpr U64 t = 1700000000000;
  constexpr U32 kPresses = 40;
  for (BOOLEAN endHeld : {FALSE, TRUE}) {
    DD_KEYBOARD_vResetForTests();
    for (U32 i = 0; i < kPresses; ++i) {
      const auto down = stamped(KEY_M, 1, t + i * 100);
      const auto up = stamped(KEY_M, 0, t + i * 100 + 50);
      ASSERT_EQ(TRUE, DD_KEYBOARD_bTakeRecord(down.data(), down.size()));
      ASSERT_EQ(TRUE, DD_KEYBOARD_bTakeRecord(up.data(), up.size()));
    }
    if (endHeld != FALSE) {
      const auto down = stamped(KEY_M, 1, t + kPresses * 100);
      ASSERT_EQ(TRUE, DD_KEYBOARD_bTakeRecord(down.data(), down.size()));
    }
    const std::vector<BOOLEAN> reads = menu_reads(DD_KEYBOARD_QUEUE_LEVELS + 4);
    for (U32 i = 0; i < DD_KEYBOARD_QUEUE_LEVELS; ++i) {
      EXPECT_EQ(i % 2 == 0 ? TRUE : FALSE, reads[i]) << "read " << i << " held " << static_cast<int>(endHeld);
    }
    for (size_t i = DD_KEYBOARD_QUEUE_LEVELS; i < reads.size(); ++i) {
      EXPECT_EQ(endHeld, reads[i]) << "read " << i << " held " << static_cast<int>(endHeld);
    }
  }
}

TEST_F(KeyReader, ARecordsStampIsReadInMillisecondsAndAnImpossibleOneIsNone) {
  // The stamp's two fields are the host's longs.
  struct Case {
    std::int64_t sec, usec;
    U64 ms;
  };
  std::vector<Case> cases = {{0, 0, 0},         {0, 999, 0},     {0, 1000, 1}, {1, 999999, 1999},
                             {1, 1000000, 0},   {-1, 0, 0},      {1, -1, 0},   {2147483647, 999999, 2147483647999}};
  if (sizeof(long) == 8) {
    cases.push_back({std::int64_t{1} << 40, 0, (U64{1} << 40) * 1000});
    cases.push_back({(std::int64_t{1} << 40) + 1, 0, 0});
  }
  for (const Case& c : cases) {
    std::array<U8, DD_KEYBOARD_RECORD_SIZE> bytes{};
    const long sec = static_cast<long>(c.sec);
    const long usec = static_cast<long>(c.usec);
    std::memcpy(bytes.data() + DD_KEYBOARD_RECORD_TIME, &sec, sizeof sec);
    std::memcpy(bytes.data() + DD_KEYBOARD_RECORD_TIME + sizeof sec, &usec, sizeof usec);
    EXPECT_EQ(c.ms, DD_KEYBOARD_u64RecordTimeMs(bytes.data(), bytes.size())) << c.sec << " " << c.usec;
  }
  std::array<U8, DD_KEYBOARD_RECORD_SIZE> bytes{};
  const long sec = 5;
  std::memcpy(bytes.data(), &sec, sizeof sec);
  EXPECT_EQ(0u, DD_KEYBOARD_u64RecordTimeMs(bytes.data(), bytes.size() - 1));
  EXPECT_EQ(0u, DD_KEYBOARD_u64RecordTimeMs(nullptr, bytes.size()));
}

TEST_F(KeyReader, APressAReadSawIsNotReportedAgainAfterItsRelease) {
  // Seen pressed, then released long after: the release reads at once.
  ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_O, 1));
  EXPECT_EQ(TRUE, contacts()[DKEY_INFO]);
  svc_clock::advance_ms(200);
  EXPECT_EQ(TRUE, contacts()[DKEY_INFO]);
  ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_O, 0));
  EXPECT_EQ(FALSE, contacts()[DKEY_INFO]);
  // A repeated press record of a held contact does not restart its press.
  ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_O, 1));
  EXPECT_EQ(TRUE, contacts()[DKEY_INFO]);
  svc_clock::advance_ms(100);
  ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_O, 1));
  ASSERT_EQ(TRUE, DD_KEYBOARD_bPostInputEvent(EV_KEY, KEY_O, 0));
  EXPECT_EQ(FALSE, contacts()[DKEY_INFO]);
}

TEST_F(KeyReader, FakeKeyTogglesItsContactPressed100Released250) {
  opt_fakekey.store(DKEY_VIEW);
  std::vector<std::pair<U64, BOOLEAN>> changes;
  BOOLEAN last = FALSE;
  for (U64 t = 0; t <= 1000; t += 5) {
    const BOOLEAN now = contacts()[DKEY_VIEW];
    if (now != last) changes.emplace_back(t, now);
    last = now;
    svc_clock::advance_ms(5);
  }
  // Pressed at once, then 100 ms pressed and 250 ms released (the change is
  // seen at the first read after the time has passed).
  const std::vector<std::pair<U64, BOOLEAN>> expected = {{0, TRUE},    {105, FALSE}, {360, TRUE},
                                                         {465, FALSE}, {720, TRUE},  {825, FALSE}};
  EXPECT_EQ(expected, changes);
}

TEST(SimKeys, WindowMapCoversTheThirteenContacts) {
  std::array<int, DKEY_NUM_KEYS> keys_per_contact{};
  const U32 sdl[] = {'p',        'm',        27,         8,   'v', 13,         0x40000052,
                     0x40000051, 0x40000050, 0x4000004F, '+', '=', 0x40000057, 0x4000004B,
                     '-',        0x40000056, 0x4000004E, 'k', ' ', 'g',        'i'};
  for (U32 key : sdl) {
    DKEY_ID contact = DKEY_NUM_KEYS;
    ASSERT_EQ(TRUE, SIM_KEYS_bWindowContact(key, &contact)) << key;
    ++keys_per_contact[contact];
  }
  for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) EXPECT_GE(keys_per_contact[i], 1) << i;
  DKEY_ID contact = DKEY_NUM_KEYS;
  EXPECT_EQ(FALSE, SIM_KEYS_bWindowContact('q', &contact));
  // A window key presses and releases its contact; an unmapped key nothing.
  DD_KEYBOARD_vResetForTests();
  SIM_KEYS_vWindowKey('v', TRUE);
  SIM_KEYS_vWindowKey('q', TRUE);
  auto c = contacts();
  for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) EXPECT_EQ(i == DKEY_VIEW ? TRUE : FALSE, c[i]) << i;
  SIM_KEYS_vWindowKey('v', FALSE);
  EXPECT_EQ(FALSE, contacts()[DKEY_VIEW]);
}

TEST(SimKeys, ScriptBecomesTimedContactChanges) {
  testing::internal::CaptureStdout();
  const auto steps = SIM_KEYS_vParseScript(
      "1000 view 100; 500 exit 0\n# a comment\n2000 power 3500 # held\n900 menu 100;"
      "bad entry; 10 teapot 5; 99999999999 view 1;;");
  const std::string out = testing::internal::GetCapturedStdout();
  struct Want {
    U64 at;
    DKEY_ID contact;
    BOOLEAN pressed;
  };
  const Want want[] = {{500, DKEY_EXIT, TRUE},   {900, DKEY_MENU, TRUE},   {1000, DKEY_VIEW, TRUE},
                       {1000, DKEY_MENU, FALSE}, {1100, DKEY_VIEW, FALSE}, {2000, DKEY_POWER, TRUE},
                       {5500, DKEY_POWER, FALSE}};
  ASSERT_EQ(std::size(want), steps.size()) << out;
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(want[i].at, steps[i].u64AtMs) << i;
    EXPECT_EQ(want[i].contact, steps[i].contact) << i;
    EXPECT_EQ(want[i].pressed, steps[i].bPressed) << i;
  }
  EXPECT_NE(std::string::npos, out.find("key script: entry 5 refused: \"bad entry\""));
  EXPECT_NE(std::string::npos, out.find("key script: entry 6 refused"));
  EXPECT_NE(std::string::npos, out.find("key script: entry 7 refused"));
}

// What the script "100 goto 50" did to the GO-TO contact on the virtual clock.
struct GotoScript {
  bool pressedEarly = false;  // seen pressed before 100 ms (looked at only with look_first)
  bool pressed = false;       // pressed once the clock reached 100 ms
  bool released = false;      // released once it reached 150 ms
};

// Runs the script. `look_first`: the test first gives the script's thread a
// real moment and looks before 100 ms; without it the clock moves on before
// the thread has had its first turn (as on a busy machine), and the times
// must still count from the start.
GotoScript run_goto_script(bool look_first) {
  GotoScript r;
  svc_clock::use_virtual();
  DD_KEYBOARD_vResetForTests();
  ::setenv("TORVEX_KEYS", "100 goto 50", 1);
  SIM_KEYS_vResetForTests();
  SIM_KEYS_vStart();
  ::unsetenv("TORVEX_KEYS");
  if (look_first) {
    test_support::settle();
    r.pressedEarly = contacts()[DKEY_GOTO] == TRUE;
  }
  svc_clock::advance_ms(100);
  r.pressed = test_support::eventually([] { return contacts()[DKEY_GOTO] == TRUE; });
  svc_clock::advance_ms(50);
  r.released = test_support::eventually([] { return contacts()[DKEY_GOTO] == FALSE; });
  SIM_KEYS_vResetForTests();
  svc_clock::use_real();
  return r;
}

TEST(SimKeys, ScriptPressesContactsOnTheApplicationClock) {
  const GotoScript r = run_goto_script(true);
  EXPECT_FALSE(r.pressedEarly);
  EXPECT_TRUE(r.pressed);
  EXPECT_TRUE(r.released);
}

TEST(SimKeys, ScriptTimesCountFromItsStartNotFromTheThreadsFirstTurn) {
  const GotoScript r = run_goto_script(false);
  EXPECT_TRUE(r.pressed);
  EXPECT_TRUE(r.released);
}

}  // namespace

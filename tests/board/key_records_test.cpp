// The key-event records of the keypad's input device, decoded by the pure
// entry point the reader thread calls: bytes in, contact changes out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/dd_keyboard.h"

namespace {

// One record in the host's layout: time, type, code, value.
std::vector<U8> record(U16 type, U16 code, S32 value) {
  std::vector<U8> r(DD_KEYBOARD_RECORD_SIZE, 0xEE);  // the time is not looked at
  std::memcpy(r.data() + DD_KEYBOARD_RECORD_TYPE, &type, 2);
  std::memcpy(r.data() + DD_KEYBOARD_RECORD_CODE, &code, 2);
  std::memcpy(r.data() + DD_KEYBOARD_RECORD_VALUE, &value, 4);
  return r;
}

TEST(KeyRecords, EachRecordIsDecodedByItsTypeCodeAndValue) {
  struct Case {
    U16 type, code;
    S32 value;
    BOOLEAN contact;
    DKEY_ID id;
    BOOLEAN pressed;
  } cases[] = {
      {1, 46, 1, TRUE, DKEY_POWER, TRUE},                                                   // KEY_C
      {1, 46, 0, TRUE, DKEY_POWER, FALSE},      {1, 49, 1, TRUE, DKEY_CURSOR_RIGHT, TRUE},  // KEY_N, the last contact
      {1, 28, 1, TRUE, DKEY_VIEW, TRUE},                                                    // KEY_ENTER
      {1, 46, 2, FALSE, DKEY_NUM_KEYS, FALSE},                                              // auto-repeat: not a change
      {1, 46, -1, FALSE, DKEY_NUM_KEYS, FALSE}, {0, 46, 1, FALSE, DKEY_NUM_KEYS, FALSE},    // EV_SYN
      {2, 46, 1, FALSE, DKEY_NUM_KEYS, FALSE},                                              // EV_REL
      {1, 47, 1, FALSE, DKEY_NUM_KEYS, FALSE},                                              // a code no contact has
  };
  for (const Case& c : cases) {
    const std::vector<U8> r = record(c.type, c.code, c.value);
    const DD_KEYBOARD_EVENT e = DD_KEYBOARD_sDecodeRecord(r.data(), r.size());
    EXPECT_EQ(e.bContact, c.contact) << c.type << " " << c.code << " " << c.value;
    if (c.contact != FALSE) {
      EXPECT_EQ(e.contact, c.id);
      EXPECT_EQ(e.bPressed, c.pressed);
    }
  }
  // Every contact's own code sets that contact.
  for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) {
    const std::vector<U8> r = record(1, g_DD_KEYBOARD_au16InputCode[i], 1);
    EXPECT_EQ(DD_KEYBOARD_sDecodeRecord(r.data(), r.size()).contact, static_cast<DKEY_ID>(i));
  }
  // A record of another size sets nothing: one byte short, one byte long.
  std::vector<U8> r = record(1, 46, 1);
  EXPECT_EQ(DD_KEYBOARD_sDecodeRecord(r.data(), r.size() - 1).bContact, FALSE);
  r.push_back(0);
  EXPECT_EQ(DD_KEYBOARD_sDecodeRecord(r.data(), r.size()).bContact, FALSE);
  EXPECT_EQ(DD_KEYBOARD_sDecodeRecord(nullptr, DD_KEYBOARD_RECORD_SIZE).bContact, FALSE);
}

TEST(KeyRecords, AStreamAppliesWholeRecordsInOrderAndLeavesAPartialOne) {
  std::vector<U8> bytes;
  for (const auto& r : {record(1, 50, 1), record(0, 0, 0), record(1, 28, 1), record(1, 50, 0), record(1, 28, 2)}) {
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  const std::vector<U8> partial = record(1, 30, 1);  // KEY_A, exit: cut one byte short
  bytes.insert(bytes.end(), partial.begin(), partial.end() - 1);
  BOOLEAN states[DKEY_NUM_KEYS] = {};
  states[DKEY_INFO] = TRUE;  // untouched by the stream
  EXPECT_EQ(DD_KEYBOARD_u32ApplyRecords(bytes.data(), bytes.size(), states), 5 * DD_KEYBOARD_RECORD_SIZE);
  EXPECT_EQ(states[DKEY_MENU], FALSE);  // pressed, then released
  EXPECT_EQ(states[DKEY_VIEW], TRUE);   // the repeat changes nothing
  EXPECT_EQ(states[DKEY_EXIT], FALSE);  // its record is not whole
  EXPECT_EQ(states[DKEY_INFO], TRUE);
  EXPECT_EQ(DD_KEYBOARD_u32ApplyRecords(bytes.data(), DD_KEYBOARD_RECORD_SIZE - 1, states), 0u);
}

}  // namespace

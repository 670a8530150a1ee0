// The anchor protocol's vocabulary and message layer: every table row both
// ways, the expected parameters, framing, the parser's checks, the exact
// composed text, and the anchor kind setting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anchor_env.h"
#include "runtime/h_database.h"
#include "support/log_capture.h"

namespace {

using namespace anchor_test;
using namespace u_bluetooth_anchor;

// Takes a table by reference so that its length N is deduced, and walks each row in both
// directions: name to value and value to name. Row 0 has to be the unknown entry with the value
// -1, which is also what the parser returns for a name it can't find.
template <typename T, int N, typename Parse, typename Compose>
void check_rows(const NameRow<T> (&table)[N], Parse parse_name, Compose compose_value) {
  EXPECT_EQ(static_cast<int>(table[0].value), -1);
  for (const NameRow<T>& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parse_name(row.name), row.value);
    EXPECT_STREQ(compose_value(row.value), row.name);
  }
  EXPECT_EQ(static_cast<int>(parse_name("noSuchName")), -1);
  EXPECT_EQ(static_cast<int>(parse_name("")), -1);
  // Whole, case-sensitive names only.
  std::string upper = table[1].name;
  // Subtracting 32 turns a lowercase ASCII letter into its capital, which relies on the name in
  // row 1 starting with a lowercase letter.
  upper[0] = static_cast<char>(upper[0] - 32);
  EXPECT_EQ(static_cast<int>(parse_name(upper.c_str())), -1);
  EXPECT_EQ(static_cast<int>(parse_name((std::string(table[1].name) + "x").c_str())), -1);
  // A value well past the number of rows has no name. The compose function returns null for it, so
  // its callers have to check before they use the text.
  EXPECT_EQ(compose_value(static_cast<T>(N + 20)), nullptr);
}

// Each table is paired with its own parse and compose function. Row type and length are deduced
// from the table, so rows added later are covered without a change here.
TEST(AnchorCatalogue, EveryNameTableRoundTrips) {
  ASSERT_NO_FATAL_FAILURE(
      check_rows(s_braskMsgTable, U_BLUETOOTH_ANCHOR_eParseBraskMsg, U_BLUETOOTH_ANCHOR_pcComposeBraskMsg));
  ASSERT_NO_FATAL_FAILURE(check_rows(s_braskResultCodeTable, U_BLUETOOTH_ANCHOR_eParseBraskResultCode,
                                     U_BLUETOOTH_ANCHOR_pcComposeBraskResultCode));
  ASSERT_NO_FATAL_FAILURE(
      check_rows(s_braskMethodTable, U_BLUETOOTH_ANCHOR_eParseBraskMethod, U_BLUETOOTH_ANCHOR_pcComposeBraskMethod));
  ASSERT_NO_FATAL_FAILURE(
      check_rows(s_braskModeTable, U_BLUETOOTH_ANCHOR_eParseBraskMode, U_BLUETOOTH_ANCHOR_pcComposeBraskMode));
  ASSERT_NO_FATAL_FAILURE(
      check_rows(s_braskTargetTable, U_BLUETOOTH_ANCHOR_eParseBraskTarget, U_BLUETOOTH_ANCHOR_pcComposeBraskTarget));
  ASSERT_NO_FATAL_FAILURE(check_rows(s_braskDesignationTable, U_BLUETOOTH_ANCHOR_eParseBraskDesignation,
                                     U_BLUETOOTH_ANCHOR_pcComposeBraskDesignation));
  ASSERT_NO_FATAL_FAILURE(
      check_rows(s_braskStateTable, U_BLUETOOTH_ANCHOR_eParseBraskState, U_BLUETOOTH_ANCHOR_pcComposeBraskState));
  ASSERT_NO_FATAL_FAILURE(
      check_rows(s_braskLedTable, U_BLUETOOTH_ANCHOR_eParseBraskLed, U_BLUETOOTH_ANCHOR_pcComposeBraskLed));
  ASSERT_NO_FATAL_FAILURE(check_rows(s_braskIntensityTable, U_BLUETOOTH_ANCHOR_eParseBraskIntensity,
                                     U_BLUETOOTH_ANCHOR_pcComposeBraskIntensity));
  ASSERT_NO_FATAL_FAILURE(
      check_rows(s_braskPowerTable, U_BLUETOOTH_ANCHOR_eParseBraskPower, U_BLUETOOTH_ANCHOR_pcComposeBraskPower));
  ASSERT_NO_FATAL_FAILURE(
      check_rows(s_braskSpeedTable, U_BLUETOOTH_ANCHOR_eParseBraskSpeed, U_BLUETOOTH_ANCHOR_pcComposeBraskSpeed));
  ASSERT_NO_FATAL_FAILURE(check_rows(s_braskActiveAnchoringTable, U_BLUETOOTH_ANCHOR_eParseBraskActiveAnchoring,
                                     U_BLUETOOTH_ANCHOR_pcComposeBraskActiveAnchoring));
  ASSERT_NO_FATAL_FAILURE(check_rows(s_braskPairingEventTable, U_BLUETOOTH_ANCHOR_eParseBraskPairingEvent,
                                     U_BLUETOOTH_ANCHOR_pcComposeBraskPairingEvent));
  ASSERT_NO_FATAL_FAILURE(
      check_rows(s_braskPeerTable, U_BLUETOOTH_ANCHOR_eParseBraskPeer, U_BLUETOOTH_ANCHOR_pcComposeBraskPeer));
}

TEST(AnchorCatalogue, StatedValues) {
  // The name of row 0 parses to the same -1 as a name that isn't in the table, so the result alone
  // can't tell the two apart.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_eParseBraskMode("braskModeUnknown"), braskModeUnknown);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_pcComposeBraskMode(braskModeUnknown), std::string("braskModeUnknown"));
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_pcComposeBraskMode(static_cast<braskModeType>(7)), nullptr);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_eParseBraskPeer("braskPeerTypeBrask"), 9);
  EXPECT_STREQ(U_BLUETOOTH_ANCHOR_pcComposeBraskPeer(static_cast<braskPeerType>(4)), "braskPeerTypeAndroid");
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_eParseBraskMethod("resetFactoryDefaults"), 61);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_eParseBraskMethod("braskMethodUnknown"), -1);
  // Parameters are single bits of a 64-bit mask, and these two lie above bit 31, so a 32-bit mask
  // would lose them.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_eParseBraskParam("stowSensitivity"), 1ull << 38);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_eParseBraskParam("deploySensitivityRight"), 1ull << 39);
  // The parameter lookup reports a miss as 0, an empty mask, rather than the -1 of the other
  // parsers. The capital letter is enough to miss, since names are matched by case.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_eParseBraskParam("Enable"), 0u);
  // 31 is bits 0 to 4. The mask on the next line is bits 0 to 14 without bits 2 and 3, which comes
  // to 0x7FF3.
  EXPECT_EQ(braskNotificationMaskAllBrask, 31u);
  EXPECT_EQ(braskNotificationMaskAllMolven, 0x7FFFu & ~(4u | 8u));
}

TEST(AnchorCatalogue, ParameterTableRows) {
  for (int row = 0; row < kParamRows; ++row) {
    const braskParamEntry& e = s_braskParamTable[row];
    SCOPED_TRACE(e.pParamName);
    // Rows 38 and 39 hold each other's bits: row 38 has bit 39 and row 39 has bit 38. In all other
    // rows the bit equals the row number. Code that turned a row number into a mask by shifting
    // would mix up these two parameters.
    const int bit = row == 38 ? 39 : row == 39 ? 38 : row;
    EXPECT_EQ(e.eBraskParamMask, 1ull << bit);
    EXPECT_EQ(U_BLUETOOTH_ANCHOR_eParseBraskParam(e.pParamName), e.eBraskParamMask);
    EXPECT_STREQ(U_BLUETOOTH_ANCHOR_pcComposeBraskParam(e.eBraskParamMask), e.pParamName);
  }
}

TEST(AnchorCatalogue, ExpectedMasksAndHandlers) {
  int without_notifications = 0;
  for (int m = 0; m < braskMethodCount; ++m) {
    // The name table starts with the unknown row, so method m is in row m + 1. The mask and
    // handler tables have no such row and are indexed by m itself.
    SCOPED_TRACE(s_braskMethodTable[m + 1].name);
    // A negative acknowledgement carries no parameters and goes to the same handler for every
    // method.
    EXPECT_EQ(s_braskExpectedParamMask[m][braskMsgNak], 0u);
    EXPECT_EQ(s_braskExecuteMethod[m][braskMsgNak], &U_BLUETOOTH_ANCHOR_nHandleNak);
    const bool notifies = s_braskExpectedParamMask[m][braskMsgNotify] != braskParamMaskNotUsed;
    // Methods without notifications have the error handler in that slot, so a message that gets
    // that far is reported and refused. The mask and the handler have to agree, and a new method
    // needs both entries.
    EXPECT_EQ(s_braskExecuteMethod[m][braskMsgNotify] == &U_BLUETOOTH_ANCHOR_nHandleError, !notifies);
    // Notifications carry what the response carries.
    if (notifies) {
      EXPECT_EQ(s_braskExpectedParamMask[m][braskMsgNotify], s_braskExpectedParamMask[m][braskMsgRsp]);
    }
    if (!notifies) ++without_notifications;
    const bool is_notify_method = std::strncmp(s_braskMethodTable[m + 1].name, "notify", 6) == 0;
    // Ties the tables to the naming: a method accepts notifications exactly when its name begins
    // with "notify".
    EXPECT_EQ(notifies, is_notify_method);
  }
  // Of the 62 methods 15 accept notifications, which leaves 47. Adding a method changes these
  // numbers.
  EXPECT_EQ(without_notifications, 62 - 15);
  // The marker for an unused message type is all 64 bits set, which differs from 0, meaning that
  // the type is valid but has no parameters.
  EXPECT_EQ(s_braskExpectedParamMask[braskMethodSetBraskMode][braskMsgNotify], ~0ull);
  // In hexadecimal 0x3BC100, which has eight bits set. This matches the eight fields of the
  // getDeviceInfo text that the parser test below accepts.
  EXPECT_EQ(s_braskExpectedParamMask[braskMethodGetDeviceInfo][braskMsgRsp], 3916032u);
  EXPECT_EQ(s_braskExpectedParamMask[braskMethodReadLog][braskMsgRsp],
            braskParamMaskMacAddress | braskParamMaskTransferData);
  EXPECT_EQ(s_braskExecuteMethod[braskMethodSetBraskMode][braskMsgCmd], &U_BLUETOOTH_ANCHOR_nHandleSetBraskModeCmd);
  EXPECT_EQ(s_braskExecuteMethod[braskMethodGetDeviceInfo][braskMsgRsp], &U_BLUETOOTH_ANCHOR_nHandleGetDeviceInfoRsp);
  EXPECT_EQ(s_braskExecuteMethod[braskMethodNotifyDatabaseItem][braskMsgNotify],
            &U_BLUETOOTH_ANCHOR_nHandleNotifyDatabaseItemNotify);
}

// ---- Framing ----
TEST(AnchorFraming, Cases) {
  struct Case {
    std::string bytes;
    BOOLEAN complete;
    int start;
    int size;
  };
  // The scan looks for the first opening brace and counts braces until they balance. "}}{}" gives
  // start 2 because closing braces before the object are passed over, and "{{}}{}" gives size 4
  // because the scan stops at the first complete object. Since strings aren't recognised, the text
  // with a brace inside a string is cut after 7 bytes.
  const std::vector<Case> cases = {
      {"ab{\"a\":{\"b\":1}}cd", TRUE, 2, 13},
      {"xx{\"a\":{\"b\":1}", FALSE, 2, 0},
      {"no object here", FALSE, 0, 0},
      {"", FALSE, 0, 0},
      {"{\"t\":\"}\",\"u\":1}", TRUE, 0, 7},  // a brace in a string counts
      {"}}{}", TRUE, 2, 2},
      {"{{}}{}", TRUE, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Values that the function wouldn't produce, to show that it sets both outputs even when it
    // finds no complete object. An object that was begun but not finished reports its start with
    // size 0.
    int start = -5;
    int size = -5;
    EXPECT_EQ(U_BLUETOOTH_ANCHOR_bCompleteBraskMessage(reinterpret_cast<const U8*>(c.bytes.data()),
                                                       static_cast<int>(c.bytes.size()), &start, &size),
              c.complete);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(size, c.size);
  }
}

// ---- Parser ----
class AnchorParse : public AnchorFixture {};

// Builds a response around the given output, which is inserted as it stands. It has to be valid
// JSON in itself, quotes included, so that a rejected text fails for the reason the case is about.
std::string rsp(const std::string& method, const std::string& output,
                const std::string& result = "braskResultSuccess") {
  return std::string("{\"apiver\":2,\"id\":7,\"type\":\"braskMsgRsp\",\"method\":\"") + method + "\",\"result\":\"" +
         result + "\",\"output\":" + output + "}";
}

TEST_F(AnchorParse, TableOfTexts) {
  struct Case {
    std::string text;
    int result;
  };
  // The longest device name and serial number that are accepted. The cases below add one more
  // character to each in turn and expect the parse to fail.
  const std::string long32(32, 'n');
  const std::string long16(16, 's');
  // Left open on purpose: it starts the object and ends with a comma, and each case adds the last
  // two fields and the closing brace.
  const std::string info = std::string("{\"designation\":\"braskDesignationLeft\",\"macAddress\":null,") +
                           "\"peerType\":\"braskPeerTypeBrask\",\"version\":1,\"connected\":true,\"battery\":5,";
  // Versions 1 and 2 pass, 0 and 3 don't. 4294967298 is 2^32 + 2 and would look like version 2 if
  // it were cut to 32 bits before the check. For the rest, the keys present have to match exactly
  // what the message type and the method call for: a missing or an extra one fails the parse.
  const std::vector<Case> cases = {
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getBraskMode\",\"input\":null}", 0},
      {"{\"apiver\":1,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getBraskMode\",\"input\":null}", 0},
      {"{\"apiver\":3,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getBraskMode\",\"input\":null}", -1},
      {"{\"apiver\":0,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getBraskMode\",\"input\":null}", -1},
      {"{\"apiver\":4294967298,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getBraskMode\",\"input\":null}", -1},
      {"{\"apiver\":\"2\",\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getBraskMode\",\"input\":null}", -1},
      {"{\"apiver\":2,\"id\":\"1\",\"type\":\"braskMsgCmd\",\"method\":\"getBraskMode\",\"input\":null}", -1},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getBraskMode\"}", -1},  // header set
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"nope\",\"input\":null}", -1},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgUnknown\",\"method\":\"getBraskMode\",\"input\":null}", -1},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getBraskMode\",\"input\":5}", -1},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getBraskMode\",\"extra\":null}", -1},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgCmd\"}", -1},
      {"[1,2,3,4,5]", -1},
      {"{\"apiver\":2,", -1},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgNak\",\"method\":\"setBraskMode\"}", 0},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgNak\",\"method\":\"setBraskMode\",\"result\":\"braskResultFailure\"}",
       -1},
      {rsp("getBraskMode", "{\"mode\":\"braskModeStandard\"}"), 0},
      {rsp("getBraskMode", "{\"mode\":\"braskModeStandard\",\"enable\":true}"), -1},
      {rsp("getBraskMode", "{\"mode\":\"braskModeUnknown\"}"), -1},
      {rsp("getBraskMode", "{\"mode\":\"braskModeStandard\"}", "braskResultUnknown"), -1},
      {rsp("getBraskMode", "{\"mode\":7}"), -1},
      {rsp("getBraskMode", "{}"), -1},
      {rsp("setBraskMode", "{}"), 0},
      {rsp("getBraskDepth", "{\"leftDepth\":-3,\"rightDepth\":4}"), 0},
      {rsp("getBraskDepth", "{\"leftDepth\":1.5,\"rightDepth\":4}"), -1},
      {rsp("getDatabaseItem", "{\"value\":true}"), -1},
      {rsp("getDeviceInfo", info + "\"deviceName\":\"" + long32 + "\",\"serialNumber\":\"" + long16 + "\"}"), 0},
      {rsp("getDeviceInfo", info + "\"deviceName\":\"" + long32 + "n\",\"serialNumber\":\"" + long16 + "\"}"), -1},
      {rsp("getDeviceInfo", info + "\"deviceName\":\"" + long32 + "\",\"serialNumber\":\"" + long16 + "s\"}"), -1},
      {rsp("readLog", "{\"macAddress\":\"A1:B2\",\"transferData\":[]}"), -1},
      {rsp("readLog", "{\"macAddress\":\"A1:B2:C3:D4:E5:F6\",\"transferData\":[]}"), 0},
      {rsp("readLog", "{\"macAddress\":5,\"transferData\":[]}"), -1},
      {rsp("readLog", "{\"macAddress\":null,\"transferData\":\"QUJD\"}"), -1},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getDatabaseItem\",\"input\":{\"fcid\":\"SATL\"}}",
       0},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getDatabaseItem\",\"input\":{\"fcid\":\"SAT\"}}",
       -1},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgCmd\",\"method\":\"getDatabaseItem\",\"input\":{\"fcid\":\"SATLX\"}}",
       -1},
      // A method without notifications has no valid notification.
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgNotify\",\"method\":\"setBraskMode\",\"notify\":{}}", -1},
      {"{\"apiver\":2,\"id\":1,\"type\":\"braskMsgNotify\",\"method\":\"notifyBraskMode\",\"notify\":{\"mode\":"
       "\"braskModeCheck\"}}",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    braskMessage m;
    EXPECT_EQ(parse(c.text, &m), c.result);
    // Released after failed parses too, since a parse can have stored transfer data before it
    // meets the fault. The count after the loop confirms that no block is left.
    U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&m);
  }
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(), 0);
}

TEST_F(AnchorParse, NullInputLeavesTheParametersUntouched) {
  braskMessage m;
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(&m);
  // Recognisable values that have to survive: a null input means that there are no parameters to
  // read, so the parser must not clear or fill this part of the message.
  m.sBraskParams.eBraskParamMask = 0x55;
  m.sBraskParams.nValue = 77;
  braskAddress src = address(0x42, 3);
  const std::string text =
      "{\"apiver\":2,\"id\":9,\"type\":\"braskMsgCmd\",\"method\":\"setBraskMode\",\"input\":null}";
  // The length passed is 0 and the parse still succeeds, so the text is read up to its terminating
  // null. A caller has to hand over terminated text, as receive() does by copying the object into
  // a string first.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nParseBraskMessage(&src, reinterpret_cast<const U8*>(text.c_str()), 0, &m), 0);
  EXPECT_EQ(m.sBraskParams.eBraskParamMask, 0x55u);
  EXPECT_EQ(m.sBraskParams.nValue, 77);
  EXPECT_EQ(m.u32MsgId, 9u);
  EXPECT_EQ(m.eBraskHeaderMask, braskHeaderMaskCmd);
  // A command has no result key, so the field shows that no valid result was read.
  EXPECT_EQ(m.eBraskResult, braskResultInvalidHeader);
  EXPECT_EQ(m.eBraskPeerType, braskPeerTypeBrask);
  EXPECT_TRUE(braskAddressEqual(m.sBraskAddress, src));
}

TEST_F(AnchorParse, FieldsReadBeforeAFaultStay) {
  braskMessage m;
  // The keys are taken in the order of the text. The id comes before the bad method name and is
  // kept; the type comes after it and is never reached, so it still reads unknown.
  EXPECT_EQ(parse("{\"apiver\":2,\"id\":5,\"method\":\"bogus\",\"type\":\"braskMsgCmd\",\"input\":null}", &m), -1);
  EXPECT_EQ(m.u32MsgId, 5u);
  EXPECT_EQ(m.eBraskMethod, braskMethodUnknown);
  EXPECT_EQ(m.eMsgType, braskMsgUnknown);
}

TEST_F(AnchorParse, MacAddressForms) {
  // The sender's address stands in when the text gives no usable one of its own: both null and the
  // all-zero address come out as src.addr.
  const braskAddress src = address(0x99, 2);
  struct Case {
    const char* value;
    int result;
    BD_ADDR_t expected;
  };
  // The address is stored in reverse: the first group of the text, A1, ends up in the last byte.
  // Groups are read as hexadecimal, with or without 0x, and cut to their low byte, so 0x1FF
  // becomes 0xFF. Six groups are required, and an empty one is refused.
  const std::vector<Case> cases = {
      {"\"A1:B2:C3:D4:E5:F6\"", 0, BD_ADDR_t{0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1}},
      {"\"a1-b2-c3-d4-e5-f6\"", 0, BD_ADDR_t{0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1}},
      {"\"0x1FF:2:3:4:5:6\"", 0, BD_ADDR_t{6, 5, 4, 3, 2, 0xFF}},
      {"\"00:00:00:00:00:00\"", 0, src.addr},
      {"null", 0, src.addr},
      {"\"A1:B2\"", -1, BD_ADDR_t{}},
      {"\"A1:B2:C3:D4:E5:\"", -1, BD_ADDR_t{}},
      {"\"A1::C3:D4:E5:F6\"", -1, BD_ADDR_t{}},
      {"\"\"", -1, BD_ADDR_t{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    braskMessage m;
    const std::string text = rsp("readLog", std::string("{\"macAddress\":") + c.value + ",\"transferData\":[]}");
    EXPECT_EQ(parse(text, &m, src), c.result);
    // A failed parse is checked by its result alone; its expected address is just a placeholder.
    if (c.result == 0) {
      EXPECT_EQ(std::memcmp(&m.sBraskParams.tBdMacAddress, &c.expected, sizeof c.expected), 0);
    }
  }
  // Filled first to show that a failure clears the output, so a caller that ignores the result
  // doesn't go on with a half-read address.
  BD_ADDR_t out{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nParseMacAddress("A1:B2", &out, &src), -1);
  const BD_ADDR_t cleared{};
  EXPECT_EQ(std::memcmp(&out, &cleared, sizeof out), 0);
}

TEST_F(AnchorParse, TransferDataIsJoinedDecodedAndReleased) {
  braskMessage m;
  // The two strings are joined before they are decoded: QUJDREVG is eight Base64 characters and
  // gives the six bytes ABCDEF. The number between them isn't a string and is skipped without
  // failing the parse.
  ASSERT_EQ(parse(rsp("readLog", "{\"macAddress\":null,\"transferData\":[\"QUJD\",5,\"REVG\"]}"), &m), 0);
  ASSERT_NE(m.sBraskParams.pu8TransferData, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.sBraskParams.pu8TransferData),
                        static_cast<size_t>(m.sBraskParams.nTransferSize)),
            "ABCDEF");
  // Counts the blocks that parsing has handed out and that haven't been released. Whoever parses a
  // message has to free it, or this stays above zero.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(), 1);
  U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&m);
  // The pointer is cleared on release, which is what makes the second call below harmless.
  EXPECT_EQ(m.sBraskParams.pu8TransferData, nullptr);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(), 0);
  U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&m);  // a second release does nothing
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(), 0);

  // An empty array leaves no data but the bit is set.
  ASSERT_EQ(parse(rsp("readLog", "{\"macAddress\":null,\"transferData\":[]}"), &m), 0);
  EXPECT_EQ(m.sBraskParams.pu8TransferData, nullptr);
  // The mask says that the parameter was present, not that it holds data. A reader has to check
  // the pointer as well.
  EXPECT_NE(m.sBraskParams.eBraskParamMask & braskParamMaskTransferData, 0u);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(), 0);

  // A repeated key replaces the first block; nothing is lost or counted twice.
  ASSERT_EQ(parse(rsp("readLog", "{\"macAddress\":null,\"transferData\":[\"QUJD\"],\"transferData\":[\"REVG\"]}"), &m),
            0);
  // Without the release of the first block this would be 2, and the final free could reach only
  // one of them.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.sBraskParams.pu8TransferData), 3), "DEF");
  U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&m);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(), 0);
}

TEST_F(AnchorParse, TransferPiecesUpTo1024Characters) {
  // Pieces joined up to exactly 1024 characters; one that would pass that
  // is skipped and a later shorter one may still join.
  const std::string a(1020, 'A');
  struct Case {
    std::string pieces;
    int bytes;
  };
  // Four Base64 characters carry three bytes, so 1024 characters give 768 bytes and 1020 give 765.
  // In the second case the eight-character piece would make 1028 and is left out, yet the next one
  // still fits: the limit is tested for each piece and doesn't end the loop.
  const std::vector<Case> cases = {
      {"\"" + a + "\",\"QUJD\",\"REVG\"", 768},      // exactly 1024, then skipped
      {"\"" + a + "\",\"QUJDRA==\",\"REVG\"", 768},  // 1028 would pass: skipped, the later 4 fit
      {"\"" + a + "\",\"AAAAA\"", 765},              // 1025 would pass: only the 1020 stay
  };
  for (const Case& c : cases) {
    braskMessage m;
    ASSERT_EQ(parse(rsp("readLog", "{\"macAddress\":null,\"transferData\":[" + c.pieces + "]}"), &m), 0);
    EXPECT_EQ(m.sBraskParams.nTransferSize, c.bytes);
    U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&m);
  }
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(), 0);
}

// ---- Composer ----
TEST_F(AnchorParse, ComposedCommandExactText) {
  // Registers the transmit callback, which composes each message it is handed and stores the text
  // in sent().
  own_link();
  braskAddress dest = address(0x01);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSetBraskMode(&dest, braskModeRoughWater, nullptr, nullptr), 0);
  ASSERT_EQ(sent().size(), 1u);
  // The whole text is compared, so indentation by three spaces, the spaces around the colons, the
  // order of the keys and the final newline are all fixed. The id is the first one that the
  // fixture sets, 1001.
  EXPECT_EQ(sent()[0].text,
            "{\n   \"apiver\" : 2,\n   \"id\" : 1001,\n   \"type\" : \"braskMsgCmd\",\n   \"method\" : "
            "\"setBraskMode\",\n   \"input\" : {\n      \"mode\" : \"braskModeRoughWater\"\n   }\n}\n");
}

TEST_F(AnchorParse, ComposedHeaderForms) {
  braskMessage m;
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(&m);
  m.u32ApiVer = 2;
  m.u32MsgId = 12;
  // The header mask decides which keys are written, independently of the message type: a command
  // gets input, a response gets result and output, and a negative acknowledgement gets neither.
  // With no parameter bit set, the body is written as null.
  m.eBraskHeaderMask = braskHeaderMaskCmd;
  EXPECT_EQ(compose(&m),
            "{\n   \"apiver\" : 2,\n   \"id\" : 12,\n   \"type\" : \"braskMsgCmd\",\n   \"method\" : "
            "\"setBraskMode\",\n   \"input\" : null\n}\n");
  m.eBraskHeaderMask = braskHeaderMaskRsp;
  m.eMsgType = braskMsgRsp;
  m.eBraskResult = braskResultBusy;
  EXPECT_EQ(compose(&m),
            "{\n   \"apiver\" : 2,\n   \"id\" : 12,\n   \"type\" : \"braskMsgRsp\",\n   \"method\" : "
            "\"setBraskMode\",\n   \"result\" : \"braskResultBusy\",\n   \"output\" : null\n}\n");
  // The result is still Busy from the step before but doesn't appear in the text, because this
  // mask doesn't include it.
  m.eBraskHeaderMask = braskHeaderMaskNak;
  m.eMsgType = braskMsgNak;
  EXPECT_EQ(compose(&m),
            "{\n   \"apiver\" : 2,\n   \"id\" : 12,\n   \"type\" : \"braskMsgNak\",\n   \"method\" : "
            "\"setBraskMode\"\n}\n");
  // A value with no row: the table's row-0 name.
  m.eBraskHeaderMask = braskHeaderMaskNotification;
  // The type 9, the method 62 and the mode 7 all lie outside their tables. Composing still
  // succeeds with the names of row 0, and each of the three values writes one log line, which the
  // count at the end checks.
  m.eMsgType = static_cast<braskMsgType>(9);
  m.eBraskMethod = static_cast<braskMethod>(62);
  m.sBraskParams.eBraskParamMask = braskParamMaskMode;
  m.sBraskParams.eMode = static_cast<braskModeType>(7);
  test_support::LogCapture log;
  EXPECT_EQ(compose(&m),
            "{\n   \"apiver\" : 2,\n   \"id\" : 12,\n   \"type\" : \"braskMsgUnknown\",\n   \"method\" : "
            "\"braskMethodUnknown\",\n   \"notify\" : {\n      \"mode\" : \"braskModeUnknown\"\n   }\n}\n");
  EXPECT_EQ(log.count("has no name"), 3);
}

TEST_F(AnchorParse, TransferDataGoesIn128CharacterPieces) {
  // 225 bytes are 300 Base64 characters, which split into 128 + 128 + 44. The length is a multiple
  // of three, so no padding is involved.
  std::vector<U8> bytes(225);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<U8>(i * 7);
  braskMessage m;
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(&m);
  m.u32ApiVer = 2;
  m.eBraskHeaderMask = braskHeaderMaskRsp;
  m.eMsgType = braskMsgRsp;
  m.eBraskMethod = braskMethodReadLog;
  m.sBraskParams.eBraskParamMask = braskParamMaskTransferData | braskParamMaskMacAddress;
  m.sBraskParams.tBdMacAddress = BD_ADDR_t{0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1};
  // Points into the test's own vector, not at a block from the parser, so this message must not go
  // to U_BLUETOOTH_ANCHOR_vFreeBraskMessage. The one that is read back below must.
  m.sBraskParams.pu8TransferData = bytes.data();
  m.sBraskParams.nTransferSize = static_cast<int>(bytes.size());
  const std::string text = compose(&m);
  EXPECT_NE(text.find("\"macAddress\" : \"A1:B2:C3:D4:E5:F6\""), std::string::npos);
  // Pieces: the quoted strings inside the array.
  const size_t open = text.find('[');
  const size_t close = text.find(']');
  ASSERT_NE(open, std::string::npos);
  std::vector<size_t> lengths;
  // Steps from one opening quote to the next: the inner search finds the closing quote, q is moved
  // there, and the loop goes on behind it. Base64 text contains no quotes, so the pairs can't get
  // out of step.
  for (size_t q = text.find('"', open); q < close; q = text.find('"', q + 1)) {
    const size_t end = text.find('"', q + 1);
    lengths.push_back(end - q - 1);
    q = end;
  }
  EXPECT_EQ(lengths, (std::vector<size_t>{128, 128, 44}));
  // Read back, the pieces give the bytes again.
  braskMessage back;
  ASSERT_EQ(parse(text, &back), 0);
  ASSERT_EQ(back.sBraskParams.nTransferSize, 225);
  EXPECT_EQ(std::memcmp(back.sBraskParams.pu8TransferData, bytes.data(), 225), 0);
  U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&back);

  // The size is left at 225, so the null pointer alone has to stop the composer from reading. The
  // array then holds a single empty string and isn't left empty.
  m.sBraskParams.pu8TransferData = nullptr;
  EXPECT_NE(compose(&m).find("\"transferData\" : [\n         \"\"\n      ]"), std::string::npos);
}

TEST_F(AnchorParse, IdsAboveTheSignedRangeStayUnsigned) {
  // The largest signed value, the first one above it and the largest unsigned one. Written as a
  // signed number, the last would appear as -1 and not as 4294967295.
  for (U32 id : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    braskMessage m;
    U_BLUETOOTH_ANCHOR_vInitBraskMessage(&m);
    m.u32ApiVer = 2;
    m.u32MsgId = id;
    m.eBraskHeaderMask = braskHeaderMaskCmd;
    const std::string text = compose(&m);
    // The comma belongs to the search text, so a number with further digits after it wouldn't
    // match.
    EXPECT_NE(text.find("\"id\" : " + std::to_string(id) + ","), std::string::npos) << text;
    braskMessage back;
    ASSERT_EQ(parse(text, &back), 0);
    EXPECT_EQ(back.u32MsgId, id);
  }
}

TEST_F(AnchorParse, BufferBounds) {
  braskMessage m;
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(&m);
  m.u32ApiVer = 2;
  m.eBraskHeaderMask = braskHeaderMaskCmd;
  const std::string text = compose(&m);
  const int length = static_cast<int>(text.size());
  // One byte too small, an exact fit and one byte to spare. The exact fit has to succeed, which
  // shows that no room for a terminating null is needed.
  for (int size : {length - 1, length, length + 1}) {
    SCOPED_TRACE(size);
    // The filler and the eight additional bytes make any write outside the allowed range visible.
    std::vector<U8> buffer(static_cast<size_t>(length) + 8, 0xEE);
    const int n = U_BLUETOOTH_ANCHOR_nComposeBraskMessage(&m, buffer.data(), size);
    if (size < length) {
      EXPECT_EQ(n, -1);
      // When the text doesn't fit, nothing at all is written; the caller doesn't get a truncated
      // message.
      for (U8 b : buffer) ASSERT_EQ(b, 0xEE);
    } else {
      EXPECT_EQ(n, length);
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), text);
      // The byte after the text keeps its filler, so the result isn't terminated and callers have
      // to use the returned length.
      for (size_t i = static_cast<size_t>(length); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE);
    }
  }
}

TEST_F(AnchorParse, NoTemporaryFolderGivesMinusOne) {
  ::rmdir(root_.host("/tmp/torvex").c_str());
  braskMessage m;
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(&m);
  U8 buffer[512];
  // Composing goes through a temporary file in that folder, so with the folder gone it reports
  // failure even though the buffer is large enough.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nComposeBraskMessage(&m, buffer, sizeof buffer), -1);
}

TEST_F(AnchorParse, AnchorKindSetting) {
  H_DATABASE_vInit();
  // With no entry in the database the kind falls back to ANCHOR_BRASK. Removing the entry further
  // down brings the same answer back, so the setting is looked up on each call and not remembered.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_u32GetAnchorType(), static_cast<U32>(ANCHOR_BRASK));
  H_DATABASE_bUpdateEverythingU32(FOURCC("SATL"), ANCHOR_MOLVEN, P_NORMAL, D_UNKNOWN, nullptr, static_cast<U32>(-1));
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_u32GetAnchorType(), static_cast<U32>(ANCHOR_MOLVEN));
  H_DATABASE_vDeleteEntry(FOURCC("SATL"));
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_u32GetAnchorType(), static_cast<U32>(ANCHOR_BRASK));
}

TEST_F(AnchorParse, ExecuteOutOfRange) {
  braskMessage m;
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(&m);
  // One below and one past the end of each range: methods run from 0 to 61 and message types from
  // 0 to 3. Both values index the handler table, so they have to be checked before the lookup.
  for (auto [method, type] : {std::pair{-1, 0}, std::pair{62, 0}, std::pair{0, -1}, std::pair{0, 4}}) {
    m.eBraskMethod = static_cast<braskMethod>(method);
    m.eMsgType = static_cast<braskMsgType>(type);
    EXPECT_EQ(U_BLUETOOTH_ANCHOR_nExecuteBraskMessage(&m), -1);
  }
  // The error handler: one line, -1.
  m.eBraskMethod = braskMethodSetBraskMode;
  // setBraskMode has no notifications, so this pair is within range but leads to the error
  // handler.
  m.eMsgType = braskMsgNotify;
  m.u32MsgId = 44;
  m.eBraskHeaderMask = braskHeaderMaskNotification;
  // Bit 40 is beyond 32 bits, so the log line shows whether the mask is printed at its full width,
  // as 0x0000010000000000.
  m.sBraskParams.eBraskParamMask = 1ull << 40;
  test_support::LogCapture log;
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nExecuteBraskMessage(&m), -1);
  EXPECT_TRUE(
      log.contains("U_BLUETOOTH_ANCHOR_nHandleError: msgid = 44, type = 2, method = 0, header = 0x0000008f, "
                   "param mask = 0x0000010000000000"))
      << log.text();
}

}  // namespace

// The downrigger protocol's vocabulary and message layer: names, framing,
// parsing with its log lines and naks, composing (checked by Python's json
// module), and the registry of commands waiting for their answer.
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "accessory/u_bluetooth_json.h"
#include "bluetooth_json_env.h"
#include "oracle.h"
#include "support/log_capture.h"

namespace {

using downrigger_test::addr;
using downrigger_test::Owner;
using downrigger_test::same;

// The arguments run from the most significant byte down, so 0x11 lands in BD_ADDR5 and 0x66 in
// BD_ADDR0, the same order in which an address is written as text.
const BD_ADDR_t kPeer = addr(0x11, 0x22, 0x33, 0x44, 0x55, 0x66);

// ---- Vocabulary ----

template <class Row, class Value>
void round_trip(const Row* rows, int count, BOOLEAN (*parse)(const char*, Value*), const char* (*compose)(Value)) {
  // Checks both directions of one name table. A failed ASSERT_TRUE only returns from this helper,
  // so the caller goes on to its remaining tables.
  for (int i = 0; i < count; ++i) {
    // The row's name goes into the failure output, since the same assertions run for many rows of
    // several tables.
    SCOPED_TRACE(rows[i].pcName);
    Value v{};
    ASSERT_TRUE(parse(rows[i].pcName, &v));
    EXPECT_EQ(v, rows[i].eValue);
    EXPECT_STREQ(compose(rows[i].eValue), rows[i].pcName);
  }
}

// The five value tables share round_trip because their rows hold pcName and eValue. The parameter
// and header tables are keyed by a bit instead, so they get loops of their own with the same three
// checks.
TEST(DownriggerCatalogue, NamesRoundTripOverEveryTable) {
  round_trip(s_jsonMsgTypeTable, JSON_MSG_TYPE_ROWS, U_BLUETOOTH_JSON_bParseMsgType, U_BLUETOOTH_JSON_pcComposeMsgType);
  round_trip(s_jsonResultCodeTable, JSON_RESULT_CODE_ROWS, U_BLUETOOTH_JSON_bParseResultCode,
             U_BLUETOOTH_JSON_pcComposeResultCode);
  round_trip(s_jsonMethodTable, JSON_METHOD_ROWS, U_BLUETOOTH_JSON_bParseMethod, U_BLUETOOTH_JSON_pcComposeMethod);
  round_trip(s_jsonDeviceIdTable, JSON_DEVICE_ID_ROWS, U_BLUETOOTH_JSON_bParseDeviceId,
             U_BLUETOOTH_JSON_pcComposeDeviceId);
  round_trip(s_jsonDepthPresetTable, JSON_DEPTH_PRESET_ROWS, U_BLUETOOTH_JSON_bParseDepthPreset,
             U_BLUETOOTH_JSON_pcComposeDepthPreset);
  for (const jsonParamMaskEntry& r : s_jsonParamTable) {
    // 99 is 64 + 32 + 2 + 1, which is no single bit. A parser that returned true without writing
    // its output would therefore fail the comparison with the row's bit.
    U32 bit = 99;
    ASSERT_TRUE(U_BLUETOOTH_JSON_bParseParam(r.pcName, &bit));
    EXPECT_EQ(bit, r.u32Bit);
    EXPECT_STREQ(U_BLUETOOTH_JSON_pcComposeParam(r.u32Bit), r.pcName);
  }
  for (const jsonHeaderEntry& r : s_jsonHeaderTable) {
    U32 bit = 99;
    ASSERT_TRUE(U_BLUETOOTH_JSON_bParseHeader(r.pcName, &bit));
    EXPECT_EQ(bit, r.u32Bit);
    EXPECT_STREQ(U_BLUETOOTH_JSON_pcComposeHeader(r.u32Bit), r.pcName);
  }
  // Row 0 of every table is "unknown"; the value tables give it -1.
  EXPECT_STREQ(s_jsonMethodTable[0].pcName, "unknown");
  EXPECT_EQ(s_jsonMethodTable[0].eValue, jsonMethodUnknown);
  EXPECT_EQ(s_jsonParamTable[0].u32Bit, 0u);
  // 17 is one past the last method and 11 one past the last consecutive device id. The 3 passed to
  // the parameter lookup is two bits joined, so the lookup has to match a whole row value and not
  // test for a shared bit.
  EXPECT_EQ(U_BLUETOOTH_JSON_pcComposeMethod(static_cast<jsonMethod>(17)), nullptr);
  EXPECT_EQ(U_BLUETOOTH_JSON_pcComposeDeviceId(static_cast<jsonDeviceId>(11)), nullptr);
  EXPECT_EQ(U_BLUETOOTH_JSON_pcComposeParam(3), nullptr);
  // The stated numbers and names.
  EXPECT_STREQ(U_BLUETOOTH_JSON_pcComposeMethod(jsonMethodIdentifyDownrigger), "identifyDownrigger");
  EXPECT_STREQ(U_BLUETOOTH_JSON_pcComposeMethod(static_cast<jsonMethod>(12)), "authChallenge");
  EXPECT_STREQ(U_BLUETOOTH_JSON_pcComposeDeviceId(static_cast<jsonDeviceId>(7)), "iPhone");
  // 8192 is bit 13, the highest of the fourteen parameter bits that the mask 0x3FFF covers further
  // down.
  EXPECT_STREQ(U_BLUETOOTH_JSON_pcComposeParam(8192), "depthPreset");
  EXPECT_STREQ(U_BLUETOOTH_JSON_pcComposeResultCode(static_cast<jsonResultCode>(3)), "timeout");
}

// Flips the case of one character at a time, so that "autoUp" is tried as "AutoUp", "aUtoUp" and
// so on. This holds only while method names consist of letters: flipping a digit would leave the
// name unchanged, and it would then parse.
TEST(DownriggerCatalogue, MethodNamesAreCaseSensitiveWholeTexts) {
  for (const jsonMethodEntry& r : s_jsonMethodTable) {
    const std::string name = r.pcName;
    for (size_t i = 0; i < name.size(); ++i) {
      std::string other = name;
      // The character classification functions take an int that must be representable as unsigned
      // char, so a plain char, which may be negative, is cast first.
      other[i] = static_cast<char>(std::isupper(static_cast<unsigned char>(other[i]))
                                       ? std::tolower(static_cast<unsigned char>(other[i]))
                                       : std::toupper(static_cast<unsigned char>(other[i])));
      // Preset to a known value, so that the second check shows a failed parse leaves the caller's
      // variable untouched.
      jsonMethod m = jsonMethodAutoUp;
      EXPECT_FALSE(U_BLUETOOTH_JSON_bParseMethod(other.c_str(), &m)) << other;
      EXPECT_EQ(m, jsonMethodAutoUp);
    }
    jsonMethod m;
    // One character too many and one too few: a comparison that stopped at the end of the shorter
    // text would accept one of these.
    EXPECT_FALSE(U_BLUETOOTH_JSON_bParseMethod((name + " ").c_str(), &m));
    EXPECT_FALSE(U_BLUETOOTH_JSON_bParseMethod(name.substr(0, name.size() - 1).c_str(), &m));
  }
  jsonMethod m;
  EXPECT_FALSE(U_BLUETOOTH_JSON_bParseMethod(nullptr, &m));
}

// "deleted" lies apart from the consecutive ids. jsonDeviceIdCount stays at 11, so a plain check
// of an id against the count would throw 86 out, and the names have to be found by searching rows
// rather than by indexing.
TEST(DownriggerCatalogue, DeletedIs86) {
  jsonDeviceId id = jsonDeviceIdUnknown;
  ASSERT_TRUE(U_BLUETOOTH_JSON_bParseDeviceId("deleted", &id));
  EXPECT_EQ(id, 86);
  EXPECT_STREQ(U_BLUETOOTH_JSON_pcComposeDeviceId(jsonDeviceIdDeleted), "deleted");
  EXPECT_EQ(jsonDeviceIdCount, 11);
}

// The group is looked up by item code. Names such as "SNUL" show that the first letter does not
// decide it: "SBL3", "SDPO" and "SSDL" also start with S and yet fall into different groups.
TEST(DownriggerCatalogue, ItemGroups) {
  struct Case {
    const char* id;
    jsonDbItemGroup group;
  };
  const Case cases[] = {
      {"SBL3", jsonDbItemGroupSharedSettings}, {"SLNG", jsonDbItemGroupSharedSettings},
      {"RDTD", jsonDbItemGroupClientSettings}, {"XXXX", jsonDbItemGroupUnknown},
      {"IDEP", jsonDbItemGroupMasterStatus},   {"STXS", jsonDbItemGroupMasterStatus},
      {"RDLC", jsonDbItemGroupClientStatus},   {"IASR", jsonDbItemGroupClientStatus},
      {"SDPO", jsonDbItemGroupMasterSettings}, {"SSDL", jsonDbItemGroupMasterSettings},
      {"SD1I", jsonDbItemGroupClientSettings}, {"SNUL", jsonDbItemGroupUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U_BLUETOOTH_JSON_eDbItemGroup(MAKE_FOURCHARID(c.id[0], c.id[1], c.id[2], c.id[3])), c.group) << c.id;
  }
  // Counts the rows of the table by group. The two range assertions come before the increment
  // because the group is the index into this array of five.
  int per_group[5] = {};
  for (const jsonValidDbItemEntry& e : s_jsonValidDbItemTable) {
    ASSERT_GE(e.eDbItemGroup, 0);
    ASSERT_LE(e.eDbItemGroup, 4);
    ++per_group[e.eDbItemGroup];
  }
  // The five counts add up to 59 rows. Adding, dropping or regrouping a valid item means changing
  // the matching number here.
  EXPECT_EQ(per_group[0], 15);
  EXPECT_EQ(per_group[1], 10);
  EXPECT_EQ(per_group[2], 4);
  EXPECT_EQ(per_group[3], 20);
  EXPECT_EQ(per_group[4], 10);
}

// The two tables are indexed by method and then by message type. One holds the parameter bits a
// message should carry, the other the function that executes it, so a new method needs a row in
// both.
TEST(DownriggerCatalogue, ExpectedMasksAndHandlerTable) {
  // 3718 is 0xE86, the same mask that the parser prints in its mismatch line for a
  // notifyDeviceInfo message.
  EXPECT_EQ(s_jsonExpectedParamMask[jsonMethodNotifyDeviceInfo][jsonMsgResponse], 3718);
  EXPECT_EQ(s_jsonExpectedParamMask[jsonMethodAuthChallenge][jsonMsgCommand], 404);
  // 260 is 256 + 4, the version and the authData that a challenge answer carries. Below, 8320 is
  // 8192 + 128, which is depthPreset plus deviceId.
  EXPECT_EQ(s_jsonExpectedParamMask[jsonMethodAuthChallenge][jsonMsgResponse], 260);
  EXPECT_EQ(s_jsonExpectedParamMask[jsonMethodGoToDepthPreset][jsonMsgCommand], 8320);
  EXPECT_EQ(s_jsonExpectedParamMask[jsonMethodSoftwareUpdate][jsonMsgCommand], 36);
  // A nak is handled alike for all methods: it expects no parameters and goes to one common
  // handler.
  for (int m = 0; m < jsonMethodCount; ++m) {
    EXPECT_EQ(s_jsonExpectedParamMask[m][jsonMsgNak], 0) << m;
    EXPECT_EQ(s_jsonExecuteMethod[m][jsonMsgNak], &U_BLUETOOTH_JSON_nHandleNak) << m;
    // Methods 0 and 1 are the two that may be notified. For the others -1 marks the pair as not
    // allowed, which is different from 0, an allowed message without parameters.
    if (m >= 2) {
      EXPECT_EQ(s_jsonExpectedParamMask[m][jsonMsgNotify], -1) << m;
      EXPECT_EQ(s_jsonExecuteMethod[m][jsonMsgNotify], &U_BLUETOOTH_JSON_nHandleError) << m;
    }
  }
  EXPECT_EQ(s_jsonExecuteMethod[jsonMethodSoftwareUpdate][jsonMsgResponse],
            &U_BLUETOOTH_JSON_nHandleSoftwareUpdateResponse);
  EXPECT_EQ(s_jsonExecuteMethod[jsonMethodAutoUp][jsonMsgResponse], &U_BLUETOOTH_JSON_nHandleResponse);
  EXPECT_EQ(s_jsonExecuteMethod[jsonMethodAutoUp][jsonMsgCommand], &U_BLUETOOTH_JSON_nHandleAutoUpCommand);
  // The masks count header fields: 15 is apiver, id, type and method, 16 adds the result and 32
  // the params. A response needs all six (63), a nak only the first four, and a command with
  // params but no result shows up as 47.
  EXPECT_EQ(s_jsonExpectedHeaderMask[jsonMsgResponse], 63u);
  EXPECT_EQ(s_jsonExpectedHeaderMask[jsonMsgNak], 15u);
}

// ---- Framing ----

TEST(DownriggerFraming, Cases) {
  // What one call should report: whether a whole message was found, where it starts in the data
  // and how many bytes it has.
  struct Case {
    std::string data;
    bool complete;
    S32 start;
    S32 size;
  };
  // A nested object, so the end is found by counting braces and not by taking the first "}". With
  // "xx" in front it starts at 2 and is 13 bytes long, and the "{" after it belongs to the next
  // message.
  const std::string inner = "{\"a\":{\"b\":1}}";
  const Case cases[] = {
      {"xx" + inner + "{", true, 2, static_cast<S32>(inner.size())},
      {"{", false, 0, 0},                       // the lone "{" left for later
      {"no brace here }", false, 0, 0},         // no "{": nothing
      {"", false, 0, 0},                        // no data
      {"ab{\"s\":\"}\",\"t\":1}", true, 2, 7},  // a "}" in a string ends it early
      {"x{{}", false, 1, 0},                    // data ran out, start still given
      {"{}", true, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // Neither output can come out as -7, so the checks below prove that both are written even when
    // no message is found.
    S32 start = -7;
    S32 size = -7;
    EXPECT_EQ(U_BLUETOOTH_JSON_bCompleteMessage(reinterpret_cast<const U8*>(c.data.data()),
                                                static_cast<S32>(c.data.size()), &start, &size),
              c.complete ? TRUE : FALSE);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(size, c.size);
  }
  S32 start = -7;
  S32 size = -7;
  EXPECT_FALSE(U_BLUETOOTH_JSON_bCompleteMessage(nullptr, 5, &start, &size));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(size, 0);
  // Only nDataSize bytes are looked at.
  const std::string data = "{\"a\":1}";
  // The text is seven bytes long. With a size of six the closing brace is out of reach, so the
  // same buffer is incomplete now and complete on the next line.
  EXPECT_FALSE(U_BLUETOOTH_JSON_bCompleteMessage(reinterpret_cast<const U8*>(data.data()), 6, &start, &size));
  EXPECT_TRUE(U_BLUETOOTH_JSON_bCompleteMessage(reinterpret_cast<const U8*>(data.data()), 7, &start, &size));
}

// ---- Parsing ----

class DownriggerParse : public Owner {};

// Builds a message text from ready-made pieces. Empty params leave the field out altogether, while
// the text "null" writes a params field without content. The parser tells them apart: the second
// sets the params bit in the header mask.
std::string msg(const std::string& header, const std::string& params) {
  return "{" + header + (params.empty() ? "" : ",\"params\":" + params) + "}";
}

// Builds an item array whose device runs through downrigger1 to downrigger4 and whose values count
// up from 100. With last_without_value only the final item lacks its value, so items(3, true) has
// 100, 101 and then an incomplete entry that must spoil the whole array.
std::string items(int n, bool last_without_value = false) {
  std::string s = "[";
  for (int i = 0; i < n; ++i) {
    if (i) s += ",";
    const bool cut = last_without_value && i == n - 1;
    s += "{\"deviceId\":\"downrigger" + std::to_string(1 + i % 4) + "\",\"fcid\":\"SD1I\"" +
         (cut ? "" : ",\"value\":" + std::to_string(100 + i)) + "}";
  }
  return s + "]";
}

TEST_F(DownriggerParse, TableOfTextsWithTheirLogLines) {
  // These prefixes end in a comma because the method is appended by the individual case, followed
  // by the result where there is one.
  const std::string cmd = "\"apiver\":3,\"id\":5,\"type\":\"command\",";
  const std::string rsp = "\"apiver\":3,\"id\":5,\"type\":\"response\",";
  const std::string ntf = "\"apiver\":3,\"id\":5,\"type\":\"notify\",";
  // Sixteen characters is the longest name accepted, so these two lie on either side of the limit.
  const std::string name16(16, 'n');
  const std::string name17(17, 'n');
  struct Case {
    std::string text;
    S32 rc;
    // The header fields found, one bit for each. This and the parameter mask are compared only
    // when the text is accepted; refused cases just put 0 here.
    U32 header;
    U32 params;
    // Pieces of text that must all occur in the log. An empty list makes no demand, so it does not
    // claim that nothing was logged.
    std::vector<std::string> log;
  };
  // Some cases come in pairs. An unknown method is accepted when "type":"nak" precedes it and
  // refused when it comes first, because fields are judged in the order they arrive. Missing
  // parameters only cause a mismatch line, whereas one the method does not expect, such as enable
  // for autoUp, is refused. The apiver 4294967299 is 2^32 + 3 and would pass as 3 if it were cut
  // to 32 bits.
  const Case cases[] = {
      {msg(cmd + "\"method\":\"autoUp\"", "{\"deviceId\":\"downrigger1\"}"), 0, 47, 128, {}},
      {msg("\"apiver\":2,\"id\":5,\"type\":\"command\",\"method\":\"autoUp\"", "{\"deviceId\":\"downrigger1\"}"), -1, 0,
       0, {"Failed to Parse Header", "Received = {\"apiver\":2"}},
      {msg(rsp + "\"method\":\"autoUp\"", "null"), -1, 0, 0, {"Failed to Parse Header"}},
      {msg(rsp + "\"method\":\"autoUp\",\"result\":\"ok\"", "null"), 0, 63, 0, {}},
      {msg(cmd + "\"method\":\"setDbItem\"", "null"), 0, 47, 0, {}},
      {"{\"apiver\":3,\"id\":5,\"type\":\"nak\",\"method\":\"noSuchMethod\"}", 0, 15, 0,
       {"Parsed unknown method: noSuchMethod"}},
      {"{\"apiver\":3,\"id\":5,\"method\":\"noSuchMethod\",\"type\":\"nak\"}", -1, 0, 0,
       {"Parsed unknown method: noSuchMethod", "Failed to Parse Header"}},
      {msg(cmd + "\"method\":\"forgetPairing\"", "{\"address\":\"01:02:03:04:05:06\"}"), 0, 47, 512, {}},
      {msg(cmd + "\"method\":\"forgetPairing\"", "{\"address\":\"01:02\"}"), -1, 0, 0,
       {"Parsed invalid MAC address: 01:02", "Failed to Parse Params"}},
      {msg(cmd + "\"method\":\"forgetPairing\"", "{\"address\":\"\"}"), -1, 0, 0, {"Parsed invalid MAC address: "}},
      {msg(cmd + "\"method\":\"forgetPairing\"", "{\"address\":\"100:02:03:04:05:06\"}"), -1, 0, 0,
       {"Parsed invalid MAC address: 100:02"}},
      {msg(ntf + "\"method\":\"notifyDeviceInfo\"", "{\"name\":\"" + name16 + "\"}"), 0, 47, 1024,
       {"Expected parameter mismatch: parsed = 0x00000400, expected = 0x00000E86"}},
      {msg(ntf + "\"method\":\"notifyDeviceInfo\"", "{\"name\":\"" + name17 + "\"}"), -1, 0, 0,
       {"Failed to Parse Params"}},
      {msg(ntf + "\"method\":\"notifyDbItems\"", "{\"dbItemArray\":" + items(8) + "}"), 0, 47, 4096, {}},
      {msg(ntf + "\"method\":\"notifyDbItems\"", "{\"dbItemArray\":" + items(9) + "}"), -1, 0, 0,
       {"Parsed dbItemArray of 9 items (at most 8)"}},
      {msg(ntf + "\"method\":\"notifyDbItems\"", "{\"dbItemArray\":" + items(3, true) + "}"), -1, 0, 0,
       {"Failed to Parse Params"}},
      {msg(ntf + "\"method\":\"notifyDbItems\"", "{\"dbItemArray\":[{\"deviceId\":\"x9\",\"fcid\":\"SD1I\",\"value\":1}]}"),
       -1, 0, 0, {"Parsed unknown device id: x9"}},
      {msg(ntf + "\"method\":\"notifyDbItems\"", "{\"dbItemArray\":[{\"bogus\":1}]}"), -1, 0, 0,
       {"Parsed unknown param: bogus"}},
      {msg(ntf + "\"method\":\"notifyDbItems\"", "{\"dbItemArray\":[]}"), 0, 47, 4096, {}},
      {msg(cmd + "\"method\":\"autoUp\",\"color\":\"red\"", "null"), -1, 0, 0,
       {"Parsed unknown header: color", "Failed to Parse Header"}},
      {"[1,2,3,4]", -1, 0, 0, {"Not JSON object"}},
      {"{\"apiver\":3,\"id\":5,\"type\":\"command\"}", -1, 0, 0, {"Child count not at least 4"}},
      {"{\"apiver\":3,\"id\":5,", -1, 0, 0, {"Failed to get decoder"}},
      {msg("\"apiver\":3,\"id\":5,\"type\":\"order\",\"method\":\"autoUp\"", "null"), -1, 0, 0,
       {"Parsed unknown msg type: order"}},
      {msg(rsp + "\"method\":\"autoUp\",\"result\":\"fine\"", "null"), -1, 0, 0, {"Parsed unknown result code: fine"}},
      {msg(rsp + "\"method\":\"autoUp\",\"result\":\"unknown\"", "null"), -1, 0, 0, {"Failed to Parse Header"}},
      {msg(ntf + "\"method\":\"autoUp\"", "{\"deviceId\":\"downrigger1\"}"), -1, 0, 0, {"Failed to Parse Params"}},
      {msg(cmd + "\"method\":\"autoUp\"", "{\"enable\":true}"), -1, 0, 0, {"Failed to Parse Params"}},
      {msg(cmd + "\"method\":\"autoUp\"", "{\"colour\":1}"), -1, 0, 0, {"Parsed unknown param: colour"}},
      {msg(cmd + "\"method\":\"autoUp\"", "{\"deviceId\":\"unknown\"}"), -1, 0, 0, {"Failed to Parse Params"}},
      {msg(cmd + "\"method\":\"autoUp\"", "{\"deviceId\":7}"), -1, 0, 0, {"Failed to Parse Params"}},
      {msg(cmd + "\"method\":\"goToDepthPreset\"", "{\"deviceId\":\"downrigger2\",\"depthPreset\":\"preset9\"}"), -1, 0,
       0, {"Parsed unknown depth preset: preset9"}},
      {msg(cmd + "\"method\":\"setDbItem\"", "{\"deviceId\":\"downrigger2\",\"fcid\":\"SD1\",\"value\":1}"), -1, 0, 0,
       {"Failed to Parse Params"}},
      {msg(cmd + "\"method\":\"autoUp\"", "{}"), 0, 47, 0,
       {"Expected parameter mismatch: parsed = 0x00000000, expected = 0x00000080"}},
      {msg("\"apiver\":4294967299,\"id\":5,\"type\":\"command\",\"method\":\"autoUp\"", "null"), -1, 0, 0,
       {"Failed to Parse Header"}},
      {msg(cmd + "\"method\":\"autoUp\"", "\"x\""), -1, 0, 0, {"Failed to Parse Header"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test_support::LogCapture log;
    jsonMessage m;
    // The fixture lives through the whole loop and keeps the naks of earlier cases, so a new one
    // is recognised by the growth of the list.
    const size_t before = sent.size();
    // The size is given as 0 and the text still parses, so its end has to come from the text
    // itself. c_str() supplies the terminator this depends on.
    const S32 rc = U_BLUETOOTH_JSON_nParseMessage(&kPeer, reinterpret_cast<const U8*>(c.text.c_str()), 0, &m);
    EXPECT_EQ(rc, c.rc);
    for (const std::string& line : c.log) EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
    if (c.rc == 0) {
      EXPECT_EQ(m.eHeaderMask, c.header);
      EXPECT_EQ(m.sParams.eParamMask, c.params);
      // Parsing alone sends nothing for an accepted text; an answer would come from executing the
      // message, which this test does not do.
      EXPECT_EQ(sent.size(), before);
      EXPECT_FALSE(log.contains("Received = "));
    } else {
      // Refused: a nak to the source.
      ASSERT_EQ(sent.size(), before + 1);
      EXPECT_EQ(sent.back().message.eMsgType, jsonMsgNak);
      EXPECT_TRUE(same(sent.back().message.bdAddress, kPeer));
      EXPECT_TRUE(log.contains("Received = "));
    }
  }
}

// Runs the whole path of a received command: parse, dispatch to the handler, and an answer through
// the transmit callback that reuses the command's id and goes to its source.
TEST_F(DownriggerParse, ACommandIsExecutedAndAnsweredWithItsId) {
  jsonMessage m;
  S32 executed = 99;
  ASSERT_EQ(feed(msg("\"apiver\":3,\"id\":5,\"type\":\"command\",\"method\":\"autoUp\"", "{\"deviceId\":\"downrigger1\"}"),
                 kPeer, &m, &executed),
            0);
  EXPECT_EQ(m.eHeaderMask, 47u);
  EXPECT_EQ(m.sParams.eParamMask, 128u);
  EXPECT_EQ(m.sParams.eDeviceId, jsonDeviceIdDownrigger1);
  EXPECT_EQ(m.u32MsgId, 5u);
  // This says that the handler ran and its answer went out. How the command itself fared is in the
  // answer, where the result is "failure".
  EXPECT_EQ(executed, 0);
  ASSERT_EQ(sent.size(), 1u);
  // The exact text fixes the order of the fields, the three-space indent, the space on both sides
  // of the colon and the final newline.
  EXPECT_EQ(sent[0].text,
            "{\n   \"apiver\" : 3,\n   \"id\" : 5,\n   \"type\" : \"response\",\n   \"method\" : \"autoUp\",\n"
            "   \"result\" : \"failure\",\n   \"params\" : null\n}\n");
  EXPECT_TRUE(same(sent[0].message.bdAddress, kPeer));
  EXPECT_EQ(pending(), 0);  // a response is not registered
}

// What a nak can say depends on how far parsing got. The unsupported apiver stops the parser at
// the first field, so it has neither an id nor a method to return.
TEST_F(DownriggerParse, ARefusalBeforeTheIdGetsAFreshIdAndMethodUnknown) {
  test_support::LogCapture log;
  jsonMessage m;
  EXPECT_EQ(feed(msg("\"apiver\":2,\"id\":5,\"type\":\"command\",\"method\":\"autoUp\"", "{\"deviceId\":\"downrigger1\"}"),
                 kPeer, &m),
            -1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text,
            "{\n   \"apiver\" : 3,\n   \"id\" : 1001,\n   \"type\" : \"nak\",\n   \"method\" : \"unknown\"\n}\n");
  // The nak took 1001, the first id after a reset, so the counter has moved on by one.
  EXPECT_EQ(s_u32NextMsgId, 1002u);
  // The value jsonMethodUnknown has a row of its own and is written as "unknown" without a
  // complaint. The log line is kept for numbers that have no row.
  EXPECT_FALSE(log.contains("Composed unknown method"));
  // Refused after the id and the method: the nak carries both.
  EXPECT_EQ(feed(msg("\"apiver\":3,\"id\":9,\"type\":\"command\",\"method\":\"autoUp\"", "{\"enable\":true}"), kPeer),
            -1);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].message.u32MsgId, 9u);
  EXPECT_EQ(sent[1].message.eMethod, jsonMethodAutoUp);
  // A nak's header mask leaves the result out, so this value stays in the record and does not
  // appear in the text.
  EXPECT_EQ(sent[1].message.eResult, jsonResultOk);
  EXPECT_EQ(sent[1].message.sParams.eParamMask, 0u);
}

// A nak is not answered, whatever its method. If it were, two peers that did not understand each
// other could send naks back and forth without end.
TEST_F(DownriggerParse, AnUnknownMethodInANakIsOnlyLogged) {
  test_support::LogCapture log;
  jsonMessage m;
  S32 executed = 99;
  ASSERT_EQ(feed("{\"apiver\":3,\"id\":77,\"type\":\"nak\",\"method\":\"zzz\"}", kPeer, &m, &executed), 0);
  // The method is -1 here and cannot index the handler table, yet execution below returns 0. A nak
  // with an unknown method must therefore be dealt with before that lookup.
  EXPECT_EQ(m.eMethod, jsonMethodUnknown);
  EXPECT_EQ(executed, 0);
  EXPECT_TRUE(log.contains("U_BLUETOOTH_JSON_nHandleNak: msg id = 77"));
  EXPECT_TRUE(sent.empty());
  // Out of range: -1, nothing run.
  m.eMethod = static_cast<jsonMethod>(17);
  m.eMsgType = jsonMsgCommand;
  EXPECT_EQ(U_BLUETOOTH_JSON_nExecuteMessage(&m), -1);
  m.eMethod = jsonMethodAutoUp;
  // Types run from 0 to 3, so 4 is the first one outside. The method is valid again at this point,
  // which shows that both indexes are checked separately.
  m.eMsgType = static_cast<jsonMsgType>(4);
  EXPECT_EQ(U_BLUETOOTH_JSON_nExecuteMessage(&m), -1);
  EXPECT_EQ(U_BLUETOOTH_JSON_nExecuteMessage(nullptr), -1);
  EXPECT_TRUE(sent.empty());
}

// Guards the byte order between text and record. Six different values are used so that a reversed
// or shifted order cannot go unnoticed.
TEST_F(DownriggerParse, AddressTextBothWays) {
  jsonMessage m;
  ASSERT_EQ(feed(msg("\"apiver\":3,\"id\":5,\"type\":\"command\",\"method\":\"forgetPairing\"",
                     "{\"address\":\"01:02:03:04:05:06\"}"),
                 kPeer, &m),
            0);
  const BD_ADDR_t& a = m.sParams.bdAddress;
  EXPECT_EQ(a.BD_ADDR5, 1);
  EXPECT_EQ(a.BD_ADDR4, 2);
  EXPECT_EQ(a.BD_ADDR3, 3);
  EXPECT_EQ(a.BD_ADDR2, 4);
  EXPECT_EQ(a.BD_ADDR1, 5);
  EXPECT_EQ(a.BD_ADDR0, 6);
  // Composing the parsed record gives the same text back, so reading and writing agree on which
  // byte comes first.
  EXPECT_NE(text_of(m).find("\"address\" : \"01:02:03:04:05:06\""), std::string::npos);
  // Lower-case digits and any separator are read; nothing after the sixth number counts.
  ASSERT_EQ(feed(msg("\"apiver\":3,\"id\":6,\"type\":\"command\",\"method\":\"forgetPairing\"",
                     "{\"address\":\"aa-bb-cc-dd-ee-ff and more\"}"),
                 kPeer, &m),
            0);
  EXPECT_TRUE(same(m.sParams.bdAddress, addr(0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF)));
}

TEST_F(DownriggerParse, StringsAtTheirBounds) {
  // The limit is 16 characters. At 17 the text is refused and not cut, unlike the populate
  // function, which shortens a long name when building a message.
  for (int n : {15, 16, 17}) {
    const std::string s(static_cast<size_t>(n), 's');
    jsonMessage m;
    // The text is a temporary that lives until the end of this full statement, so its pointer
    // stays valid during the call. Storing c_str() in a variable first would leave it dangling.
    const S32 rc = U_BLUETOOTH_JSON_nParseMessage(
        &kPeer,
        reinterpret_cast<const U8*>(
            msg("\"apiver\":3,\"id\":5,\"type\":\"notify\",\"method\":\"notifyDeviceInfo\"", "{\"serial\":\"" + s + "\"}")
                .c_str()),
        0, &m);
    EXPECT_EQ(rc, n <= 16 ? 0 : -1) << n;
    if (rc == 0) { EXPECT_EQ(std::string(m.sParams.cSerial), s); }
  }
  // An item code needs exactly four characters; three are refused just as five are.
  for (int n : {3, 4, 5}) {
    const std::string s(static_cast<size_t>(n), 'F');
    jsonMessage m;
    const S32 rc = U_BLUETOOTH_JSON_nParseMessage(
        &kPeer,
        reinterpret_cast<const U8*>(msg("\"apiver\":3,\"id\":5,\"type\":\"command\",\"method\":\"setDbItem\"",
                                        "{\"fcid\":\"" + s + "\",\"deviceId\":\"downrigger2\",\"value\":7}")
                                        .c_str()),
        0, &m);
    EXPECT_EQ(rc, n == 4 ? 0 : -1) << n;
    // Four equal letters check the length only. The order of the characters is covered by the item
    // array test, which uses "SD1I".
    if (rc == 0) { EXPECT_EQ(m.sParams.fcid, FOURCC("FFFF")); }
  }
}

// Eight items is the capacity of the array in the record. The count is asserted before the loop
// because it bounds the indexing.
TEST_F(DownriggerParse, ItemArraysAtTheirBound) {
  for (int n : {7, 8, 9}) {
    jsonMessage m;
    const std::string text =
        msg("\"apiver\":3,\"id\":5,\"type\":\"notify\",\"method\":\"notifyDbItems\"", "{\"dbItemArray\":" + items(n) + "}");
    const S32 rc = U_BLUETOOTH_JSON_nParseMessage(&kPeer, reinterpret_cast<const U8*>(text.c_str()), 0, &m);
    EXPECT_EQ(rc, n <= 8 ? 0 : -1) << n;
    // A refused text leaves nothing in the record to compare, so the case ends here.
    if (rc != 0) continue;
    ASSERT_EQ(m.sParams.sDbItemArray.nSize, n);
    for (int i = 0; i < n; ++i) {
      // The expected values repeat the rule of items(): the item at index 4 is downrigger1 again,
      // with the value 104.
      EXPECT_EQ(m.sParams.sDbItemArray.aDbItems[i].eDeviceId, 1 + i % 4);
      EXPECT_EQ(m.sParams.sDbItemArray.aDbItems[i].fcid, FOURCC("SD1I"));
      EXPECT_EQ(m.sParams.sDbItemArray.aDbItems[i].u32Value, static_cast<U32>(100 + i));
    }
  }
}

// ---- Composing ----

class DownriggerCompose : public Owner {};

TEST_F(DownriggerCompose, ACommandAsTheCodecLaysItOut) {
  // A null callback is allowed for a command whose answer nobody waits for. The id 1001 in the
  // text below is the first one after the reset in SetUp.
  ASSERT_EQ(U_BLUETOOTH_JSON_nSetDbItemCommand(&kPeer, jsonDeviceIdDownrigger2, FOURCC("SD1I"), 42, nullptr, nullptr), 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text,
            "{\n   \"apiver\" : 3,\n   \"id\" : 1001,\n   \"type\" : \"command\",\n   \"method\" : \"setDbItem\",\n"
            "   \"params\" : {\n      \"deviceId\" : \"downrigger2\",\n      \"fcid\" : \"SD1I\",\n"
            "      \"value\" : 42\n   }\n}\n");
  // Every parameter in the stated order.
  jsonMessage m;
  // Initialising comes first because the assignments below fill in single fields. The masks then
  // decide what is written: a field whose bit is missing would be left out however it was set.
  U_BLUETOOTH_JSON_vInitJsonMessage(&m);
  m.eHeaderMask = 63;
  m.u32ApiVer = 3;
  m.u32MsgId = 7;
  m.eMsgType = jsonMsgResponse;
  m.eMethod = jsonMethodAutoUp;
  m.eResult = jsonResultMore;
  // All fourteen parameter bits at once, which no real method expects. Composing follows the mask
  // and does not refuse this combination.
  m.sParams.eParamMask = 0x3FFF;
  m.sParams.eDeviceId = jsonDeviceIdPhone;
  m.sParams.bdAddress = addr(0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6);
  std::snprintf(m.sParams.cName, sizeof m.sParams.cName, "nm");
  std::snprintf(m.sParams.cSerial, sizeof m.sParams.cSerial, "sr");
  m.sParams.nVersion = -3;
  m.sParams.bConnected = TRUE;
  m.sParams.fcid = FOURCC("SLNG");
  // The unsigned value is written as a signed number, so all bits set appears as -1 in the text.
  // The random round trip shows that such values are read back to the same 32 bits.
  m.sParams.u32Value = 0xFFFFFFFFu;
  m.sParams.nNumBytes = 512;
  m.sParams.nAuthKey = 9;
  // Larger than 32 bits on purpose: it must come out as 4886718345, where a cut to 32 bits would
  // give 591751049.
  m.sParams.u64AuthData = 0x123456789ULL;
  m.sParams.bEnable = FALSE;
  m.sParams.sDbItemArray.nSize = 1;
  m.sParams.sDbItemArray.aDbItems[0] = {jsonDeviceIdDeleted, FOURCC("SBL1"), 49};
  m.sParams.eDepthPreset = jsonDepthPreset5;
  // The order of the parameters is fixed by the composer and is not that of their bits: deviceId,
  // bit 128, is written first and enable near the end.
  EXPECT_EQ(text_of(m),
            "{\n   \"apiver\" : 3,\n   \"id\" : 7,\n   \"type\" : \"response\",\n   \"method\" : \"autoUp\",\n"
            "   \"result\" : \"more\",\n   \"params\" : {\n      \"deviceId\" : \"phone\",\n"
            "      \"address\" : \"A1:B2:C3:D4:E5:F6\",\n      \"name\" : \"nm\",\n      \"serial\" : \"sr\",\n"
            "      \"version\" : -3,\n      \"connected\" : true,\n      \"fcid\" : \"SLNG\",\n      \"value\" : -1,\n"
            "      \"numBytes\" : 512,\n      \"authKey\" : 9,\n      \"authData\" : 4886718345,\n"
            "      \"enable\" : false,\n      \"dbItemArray\" : [\n         {\n            \"deviceId\" : \"deleted\",\n"
            "            \"fcid\" : \"SBL1\",\n            \"value\" : 49\n         }\n      ],\n"
            "      \"depthPreset\" : \"preset5\"\n   }\n}\n");
}

// Numbers without a row do not make composing fail. The text carries "unknown" in their place and
// one log line names the number. The last case uses the proper unknown values, which give the same
// word silently.
TEST_F(DownriggerCompose, NamesWithoutARowAreWrittenUnknown) {
  struct Case {
    jsonMsgType type;
    jsonMethod method;
    jsonResultCode result;
    jsonDeviceId device;
    jsonDepthPreset preset;
    const char* line;  // null: no line
  };
  // The first five cases each spoil a single field and keep the others valid, so the one expected
  // line can only come from that field.
  const Case cases[] = {
      {jsonMsgResponse, static_cast<jsonMethod>(40), jsonResultOk, jsonDeviceIdPhone, jsonDepthPreset1,
       "Composed unknown method: 40"},
      {static_cast<jsonMsgType>(9), jsonMethodAutoUp, jsonResultOk, jsonDeviceIdPhone, jsonDepthPreset1,
       "Composed unknown msg type: 9"},
      {jsonMsgResponse, jsonMethodAutoUp, static_cast<jsonResultCode>(5), jsonDeviceIdPhone, jsonDepthPreset1,
       "Composed unknown result code: 5"},
      {jsonMsgResponse, jsonMethodAutoUp, jsonResultOk, static_cast<jsonDeviceId>(11), jsonDepthPreset1,
       "Composed unknown device id: 11"},
      {jsonMsgResponse, jsonMethodAutoUp, jsonResultOk, jsonDeviceIdPhone, static_cast<jsonDepthPreset>(6),
       "Composed unknown depth preset: 6"},
      {jsonMsgResponse, jsonMethodUnknown, jsonResultUnknown, jsonDeviceIdUnknown, jsonDepthPresetUnknown, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line != nullptr ? c.line : "-1");
    // The capture is made anew for each case, so the counts below do not include lines from
    // earlier ones.
    test_support::LogCapture log;
    jsonMessage m;
    U_BLUETOOTH_JSON_vInitJsonMessage(&m);
    m.eHeaderMask = 63;
    m.u32ApiVer = 3;
    m.eMsgType = c.type;
    m.eMethod = c.method;
    m.eResult = c.result;
    m.sParams.eParamMask = jsonParamMaskDeviceId | jsonParamMaskDepthPreset;
    m.sParams.eDeviceId = c.device;
    m.sParams.eDepthPreset = c.preset;
    const std::string text = text_of(m);
    EXPECT_NE(text.find("\"unknown\""), std::string::npos) << text;
    if (c.line != nullptr) {
      EXPECT_TRUE(log.contains(c.line));
      // Exactly one line, so the field is looked up and reported once and the valid ones beside it
      // stay quiet.
      EXPECT_EQ(log.count("Composed unknown"), 1);
    } else {
      EXPECT_EQ(log.count("Composed unknown"), 0);
      EXPECT_EQ(log.count("\"unknown\""), 0);
    }
  }
}

// The buffer needs one byte more than the text, for the terminating zero, which the returned
// length leaves out. A text of 100 characters is refused with a size of 100 and fits with 101.
TEST_F(DownriggerCompose, ATextThatDoesNotFitIsRefused) {
  ASSERT_EQ(U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger3, nullptr, nullptr), 0);
  ASSERT_EQ(sent.size(), 1u);
  // A reference into the vector of sent messages. It stays valid because composing does not
  // transmit, so nothing is appended while it is in use.
  const jsonMessage& m = sent[0].message;
  const size_t length = sent[0].text.size();
  ASSERT_GT(length, 0u);
  for (size_t size : {length - 1, length, length + 1}) {
    SCOPED_TRACE(size);
    // The buffer is larger than the size passed on and filled with a pattern, so a write beyond
    // the stated size lands in memory that can be checked.
    std::vector<U8> buffer(length + 16, 0xAA);
    const S32 rc = U_BLUETOOTH_JSON_nComposeMessage(&m, buffer.data(), static_cast<S32>(size));
    if (size == length + 1) {
      EXPECT_EQ(rc, static_cast<S32>(length));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), length), sent[0].text);
      EXPECT_EQ(buffer[length], 0);
      // The byte after the terminator still holds the pattern, so writing stopped at the stated
      // size.
      EXPECT_EQ(buffer[length + 1], 0xAA);
    } else {
      EXPECT_EQ(rc, -1);
      // A refusal leaves the buffer as it was: there is no partial text that a caller could send
      // by mistake.
      for (U8 b : buffer) ASSERT_EQ(b, 0xAA);
    }
  }
  U8 one = 0;
  EXPECT_EQ(U_BLUETOOTH_JSON_nComposeMessage(&m, nullptr, 100), -1);
  EXPECT_EQ(U_BLUETOOTH_JSON_nComposeMessage(&m, &one, 0), -1);
  EXPECT_EQ(U_BLUETOOTH_JSON_nComposeMessage(nullptr, &one, 1), -1);
}

// A random message of a real (method, type) with parameters of its expected
// mask, in texts that read back as they are.
jsonMessage random_message(std::mt19937& rng) {
  // Both limits are inclusive, which matters for the array and table indexes drawn below.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto text = [&](int longest) {
    // Braces, brackets, colons and "#" are included because they mean something to a JSON reader
    // outside a string and must lose that meaning inside one. The quote and the backslash are
    // absent.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-.:#{}[]";
    std::string s;
    const int n = pick(0, longest);
    // The size of the array counts its terminating zero and the upper limit is inclusive, hence
    // the 2: this reaches the final "]" but not the zero.
    for (int i = 0; i < n; ++i) s += alphabet[pick(0, static_cast<int>(sizeof alphabet) - 2)];
    return s;
  };
  auto fcid = [&] {
    // The code has four characters by construction, as the parser demands. The range from '0' to
    // 'z' contains the backslash, so escaping is exercised here although the alphabet above leaves
    // it out.
    const std::string s = text(0) + std::string(1, static_cast<char>(pick('A', 'Z'))) +
                          static_cast<char>(pick('0', 'z')) + static_cast<char>(pick('A', 'Z')) +
                          static_cast<char>(pick(' ', '!'));
    return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]);
  };
  auto device = [&] {
    // Draws 0 to 10 as they are and turns 11 into 86, so that the deleted id takes part. The
    // unknown id is not drawn because the parser refuses it.
    const int v = pick(0, 11);
    return static_cast<jsonDeviceId>(v == 11 ? 86 : v);
  };
  jsonMessage m;
  // Draws again until method and type are allowed together; a notify of method 2 or above is
  // rejected by its mask of -1. Initialising inside the loop starts each attempt from a fresh
  // record.
  for (;;) {
    U_BLUETOOTH_JSON_vInitJsonMessage(&m);
    m.eMsgType = static_cast<jsonMsgType>(pick(0, 3));
    m.eMethod = static_cast<jsonMethod>(pick(0, 16));
    if (U_BLUETOOTH_JSON_nExpectedParamMask(m.eMethod, m.eMsgType) >= 0) break;
  }
  m.u32ApiVer = 3;
  m.u32MsgId = static_cast<U32>(rng());
  m.eHeaderMask = s_jsonExpectedHeaderMask[m.eMsgType];
  // Only a response carries a result. For the other types the initial value must stay, because
  // expect_same compares the field and a value that was not transmitted could not come back.
  if (m.eMsgType == jsonMsgResponse) m.eResult = static_cast<jsonResultCode>(pick(0, 4));
  // A nak has no params field, so any parameter set here would be lost in the text.
  if (m.eMsgType == jsonMsgNak) return m;
  const U32 expected = static_cast<U32>(U_BLUETOOTH_JSON_nExpectedParamMask(m.eMethod, m.eMsgType));
  jsonParams& p = m.sParams;
  // Keeps a random part of the expected parameters. Leaving some out is allowed, since the parser
  // only logs a mismatch, while adding others would get the text refused.
  p.eParamMask = expected & static_cast<U32>(rng());
  if (p.eParamMask & jsonParamMaskEnable) p.bEnable = static_cast<BOOLEAN>(pick(0, 1));
  if (p.eParamMask & jsonParamMaskConnected) p.bConnected = static_cast<BOOLEAN>(pick(0, 1));
  if (p.eParamMask & jsonParamMaskVersion) p.nVersion = static_cast<S32>(rng());
  if (p.eParamMask & jsonParamMaskValue) p.u32Value = static_cast<U32>(rng());
  if (p.eParamMask & jsonParamMaskAuthKey) p.nAuthKey = static_cast<S32>(rng());
  if (p.eParamMask & jsonParamMaskNumBytes) p.nNumBytes = static_cast<S32>(rng());
  if (p.eParamMask & jsonParamMaskFcid) p.fcid = fcid();
  if (p.eParamMask & jsonParamMaskDeviceId) p.eDeviceId = device();
  // Two 32-bit draws joined, so that values above 32 bits are covered as well.
  if (p.eParamMask & jsonParamMaskAuthData) p.u64AuthData = (static_cast<U64>(rng()) << 32) | rng();
  if (p.eParamMask & jsonParamMaskAddress) {
    // The order in which the arguments are evaluated is not specified, so a seed may give other
    // addresses with another compiler. The tests do not mind, as they compare with the message
    // that was generated.
    p.bdAddress = addr(static_cast<U8>(rng()), static_cast<U8>(rng()), static_cast<U8>(rng()), static_cast<U8>(rng()),
                       static_cast<U8>(rng()), static_cast<U8>(rng()));
  }
  // Up to 16 characters, the limit of the parser, so the copy does not cut anything and the text
  // can be compared in full.
  if (p.eParamMask & jsonParamMaskName) std::snprintf(p.cName, sizeof p.cName, "%s", text(16).c_str());
  if (p.eParamMask & jsonParamMaskSerial) std::snprintf(p.cSerial, sizeof p.cSerial, "%s", text(16).c_str());
  if (p.eParamMask & jsonParamMaskDbItemArray) {
    // Zero items is included: the array is then written as empty and its parameter bit must still
    // come back.
    p.sDbItemArray.nSize = pick(0, 8);
    for (int i = 0; i < p.sDbItemArray.nSize; ++i) {
      p.sDbItemArray.aDbItems[i] = {device(), fcid(), static_cast<U32>(rng())};
    }
  }
  if (p.eParamMask & jsonParamMaskDepthPreset) p.eDepthPreset = static_cast<jsonDepthPreset>(pick(0, 5));
  return m;
}

// Compares two records field by field. Parameters count only when their bit is set, since the
// others are not in the text. The source address is left to the caller because it comes from the
// link and not from the message.
void expect_same(const jsonMessage& a, const jsonMessage& b) {
  EXPECT_EQ(a.eHeaderMask, b.eHeaderMask);
  EXPECT_EQ(a.u32ApiVer, b.u32ApiVer);
  EXPECT_EQ(a.u32MsgId, b.u32MsgId);
  EXPECT_EQ(a.eMsgType, b.eMsgType);
  EXPECT_EQ(a.eMethod, b.eMethod);
  EXPECT_EQ(a.eResult, b.eResult);
  const jsonParams& p = a.sParams;
  const jsonParams& q = b.sParams;
  // The masks have to agree before anything else, as the one taken below decides the comparisons
  // for both records.
  ASSERT_EQ(p.eParamMask, q.eParamMask);
  const U32 m = p.eParamMask;
  if (m & jsonParamMaskEnable) { EXPECT_EQ(p.bEnable, q.bEnable); }
  if (m & jsonParamMaskConnected) { EXPECT_EQ(p.bConnected, q.bConnected); }
  if (m & jsonParamMaskVersion) { EXPECT_EQ(p.nVersion, q.nVersion); }
  if (m & jsonParamMaskValue) { EXPECT_EQ(p.u32Value, q.u32Value); }
  if (m & jsonParamMaskAuthKey) { EXPECT_EQ(p.nAuthKey, q.nAuthKey); }
  if (m & jsonParamMaskNumBytes) { EXPECT_EQ(p.nNumBytes, q.nNumBytes); }
  if (m & jsonParamMaskFcid) { EXPECT_EQ(p.fcid, q.fcid); }
  if (m & jsonParamMaskDeviceId) { EXPECT_EQ(p.eDeviceId, q.eDeviceId); }
  if (m & jsonParamMaskAuthData) { EXPECT_EQ(p.u64AuthData, q.u64AuthData); }
  if (m & jsonParamMaskAddress) { EXPECT_TRUE(same(p.bdAddress, q.bdAddress)); }
  if (m & jsonParamMaskName) { EXPECT_STREQ(p.cName, q.cName); }
  if (m & jsonParamMaskSerial) { EXPECT_STREQ(p.cSerial, q.cSerial); }
  if (m & jsonParamMaskDepthPreset) { EXPECT_EQ(p.eDepthPreset, q.eDepthPreset); }
  if (m & jsonParamMaskDbItemArray) {
    // Equal counts are required before the loop indexes both arrays with the size of the first.
    ASSERT_EQ(p.sDbItemArray.nSize, q.sDbItemArray.nSize);
    for (int i = 0; i < p.sDbItemArray.nSize; ++i) {
      EXPECT_EQ(p.sDbItemArray.aDbItems[i].eDeviceId, q.sDbItemArray.aDbItems[i].eDeviceId);
      EXPECT_EQ(p.sDbItemArray.aDbItems[i].fcid, q.sDbItemArray.aDbItems[i].fcid);
      EXPECT_EQ(p.sDbItemArray.aDbItems[i].u32Value, q.sDbItemArray.aDbItems[i].u32Value);
    }
  }
}

// Composes random messages and parses the texts back. The seed is fixed, so a failing run can be
// repeated, and the trace shows the text that caused it.
TEST_F(DownriggerCompose, ParseOfComposeIsTheMessage) {
  std::mt19937 rng(68);
  for (int i = 0; i < 600; ++i) {
    const jsonMessage m = random_message(rng);
    const std::string text = text_of(m);
    SCOPED_TRACE(text);
    jsonMessage back;
    ASSERT_EQ(U_BLUETOOTH_JSON_nParseMessage(&kPeer, reinterpret_cast<const U8*>(text.c_str()), 0, &back), 0);
    EXPECT_TRUE(same(back.bdAddress, kPeer));
    expect_same(m, back);
    // A fatal failure inside expect_same ends only that helper. Asking for it here stops the loop
    // at the first bad message.
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(sent.empty());  // no nak
}

// An empty string becomes "-", because an empty field would be hard to tell apart in a line
// separated by spaces. Hexadecimal keeps spaces and punctuation in names from breaking the line
// up.
std::string hex_text(const char* s) { return *s == 0 ? "-" : accessory_test::hex(std::string(s)); }

std::string fcid_hex(FOURCHARID f) {
  // Takes the bytes from the lowest up, so 0x44434241 becomes 41, 42, 43, 44 whatever the byte
  // order of the machine.
  const U8 b[4] = {static_cast<U8>(f), static_cast<U8>(f >> 8), static_cast<U8>(f >> 16), static_cast<U8>(f >> 24)};
  return accessory_test::hex(b, 4);
}

// The oracle's line of a composed message.
std::string oracle_line(const jsonMessage& m, const std::string& text) {
  const jsonParams& p = m.sParams;
  // Most significant byte first, in the order of the address text, so the oracle does not need to
  // know the layout of the record.
  const U8 a[6] = {p.bdAddress.BD_ADDR5, p.bdAddress.BD_ADDR4, p.bdAddress.BD_ADDR3,
                   p.bdAddress.BD_ADDR2, p.bdAddress.BD_ADDR1, p.bdAddress.BD_ADDR0};
  // Items are separated by semicolons and their three parts by commas, which leaves the space as
  // the separator of the fields.
  std::string items;
  for (int i = 0; i < p.sDbItemArray.nSize; ++i) {
    if (i) items += ";";
    items += std::to_string(p.sDbItemArray.aDbItems[i].eDeviceId) + "," + fcid_hex(p.sDbItemArray.aDbItems[i].fcid) +
             "," + std::to_string(p.sDbItemArray.aDbItems[i].u32Value);
  }
  // Large enough for a full array: with device ids of two digits an item takes at most 23
  // characters with its separator, so eight take 184, and the two names add 32 digits each.
  char line[1024];
  std::snprintf(line, sizeof line,
                " apiver=%u id=%u type=%d method=%d result=%d hdr=%u pm=%u dev=%d addr=%s name=%s serial=%s ver=%d "
                "con=%d fcid=%s val=%u nb=%d ak=%d ad=%" PRIu64 " en=%d items=%s dp=%d",
                m.u32ApiVer, m.u32MsgId, m.eMsgType, m.eMethod, m.eResult, m.eHeaderMask, p.eParamMask, p.eDeviceId,
                accessory_test::hex(a, 6).c_str(), hex_text(p.cName).c_str(), hex_text(p.cSerial).c_str(), p.nVersion,
                p.bConnected, fcid_hex(p.fcid).c_str(), p.u32Value, p.nNumBytes, p.nAuthKey, p.u64AuthData, p.bEnable,
                items.empty() ? "-" : items.c_str(), p.eDepthPreset);
  // The composed text contains newlines, so it goes in as hexadecimal to keep one message on one
  // line. The values after it come from the record, which gives the oracle something independent
  // to compare the text with.
  return accessory_test::hex(text) + line + "\n";
}

// A second opinion on the composer. The round trip would pass if composing and parsing shared the
// same mistake, so here another JSON reader takes the texts and checks them against the values of
// the records.
TEST_F(DownriggerCompose, PythonsJsonReadsEveryTextToTheExpectedObject) {
  std::string lines;
  // Every sender and the answers the head unit gives.
  const BD_ADDR_t forget = addr(9, 8, 7, 6, 5, 4);
  U_BLUETOOTH_JSON_nNotifyDeviceInfoCommand(&kPeer, TRUE, nullptr, nullptr);
  U_BLUETOOTH_JSON_nNotifyDbItemsCommand(&kPeer, FALSE, nullptr, nullptr);
  // The highest bit of this value is set, so it is written as a negative number, -1082130432, and
  // the oracle has to allow for that.
  U_BLUETOOTH_JSON_nSetDbItemCommand(&kPeer, jsonDeviceIdDownrigger4, FOURCC("IDEP"), 0xBF800000u, nullptr, nullptr);
  U_BLUETOOTH_JSON_nSetWaterZeroCommand(&kPeer, jsonDeviceIdDownriggerAll, nullptr, nullptr);
  U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger1, nullptr, nullptr);
  U_BLUETOOTH_JSON_nManualUpCommand(&kPeer, jsonDeviceIdDownrigger2, TRUE, nullptr, nullptr);
  U_BLUETOOTH_JSON_nManualDownCommand(&kPeer, jsonDeviceIdDownrigger3, FALSE, nullptr, nullptr);
  U_BLUETOOTH_JSON_nCycleModeCommand(&kPeer, jsonDeviceIdDownrigger4, TRUE, nullptr, nullptr);
  U_BLUETOOTH_JSON_nBottomTrackingCommand(&kPeer, jsonDeviceIdDownrigger1, FALSE, nullptr, nullptr);
  U_BLUETOOTH_JSON_nPowerOffCommand(&kPeer, jsonDeviceIdDownriggerAll, nullptr, nullptr);
  U_BLUETOOTH_JSON_nRestoreDefaultsCommand(&kPeer, jsonDeviceIdDownrigger2, nullptr, nullptr);
  U_BLUETOOTH_JSON_nSoftwareUpdateCommand(&kPeer, 1203, 65536, nullptr, nullptr);
  U_BLUETOOTH_JSON_nForgetPairingCommand(&kPeer, &forget, nullptr, nullptr);
  U_BLUETOOTH_JSON_nGoToDepthPresetCommand(&kPeer, jsonDeviceIdDownrigger3, jsonDepthPresetRecall, nullptr, nullptr);
  U_BLUETOOTH_JSON_nInlineTestModeCommand(&kPeer, nullptr, nullptr);
  U_BLUETOOTH_JSON_nIdentifyDownriggerCommand(&kPeer, jsonDeviceIdDownrigger4, nullptr, nullptr);
  // An id above 2^31 - 1, which would turn negative if it were written as a signed number like the
  // item values.
  U_BLUETOOTH_JSON_nSoftwareUpdateProgress(&kPeer, 4000000000u, jsonResultMore, 4096);
  // Confirms that all 17 calls above reached the transmit callback, whose return values are not
  // checked one by one.
  ASSERT_EQ(sent.size(), 17u);
  std::mt19937 rng(6868);
  for (int i = 0; i < 300; ++i) {
    const jsonMessage m = random_message(rng);
    // These are put in the list directly, without being sent, since only the record and its text
    // matter to the oracle.
    sent.push_back({m, text_of(m)});
  }
  for (const auto& s : sent) lines += oracle_line(s.message, s.text);
  const std::string file = accessory_test::temp_file("downrigger_composed.txt", lines);
  const accessory_test::Run r = accessory_test::run(
      accessory_test::python() + accessory_test::source("tests/accessory/downrigger_oracle.py") + " check " + file);
  EXPECT_EQ(r.status, 0) << r.out;
  // 17 sent messages and 300 random ones. The count is checked besides the exit status, so that an
  // oracle which read nothing cannot pass.
  EXPECT_NE(r.out.find("checked 317 composed texts"), std::string::npos) << r.out;
}

// ---- Building and sending ----

class DownriggerSend : public Owner {};

// The values arrive as pairs of a bit and a value of varying type, so the test looks for a loss of
// width on the way. The returned message belongs to the caller, who releases it with std::free.
TEST_F(DownriggerSend, PopulateKeepsEveryWidthAndWarnsOnAMismatch) {
  test_support::LogCapture log;
  jsonDbItemArray arr{};
  arr.nSize = 2;
  arr.aDbItems[0] = {jsonDeviceIdDownrigger1, FOURCC("RDRM"), 3};
  arr.aDbItems[1] = {jsonDeviceIdDownrigger2, FOURCC("RDRM"), 4};
  // All 64 bits are in use and the two halves differ, so neither a cut nor a swap could pass.
  const U64 big = 0xFEDCBA9876543210ULL;
  jsonMessage* m = U_BLUETOOTH_JSON_pPopulateMessage(
      &kPeer, 0, jsonMsgResponse, jsonMethodAuthChallenge, jsonResultOk, jsonNoCallback(), nullptr,
      {{jsonParamMaskVersion, 12}, {jsonParamMaskAuthData, big}});
  ASSERT_NE(m, nullptr);
  // An id of 0 asks for a fresh one. The second message passes 55, keeps it and leaves the counter
  // alone, as the check for 1002 shows.
  EXPECT_EQ(m->u32MsgId, 1001u);
  EXPECT_EQ(m->u32ApiVer, 3u);
  EXPECT_EQ(m->eHeaderMask, 63u);
  EXPECT_EQ(m->sParams.eParamMask, 260u);
  EXPECT_EQ(m->sParams.u64AuthData, big);
  EXPECT_EQ(m->sParams.nVersion, 12);
  EXPECT_FALSE(log.contains("Expected parameter mismatch"));
  std::free(m);
  // A bit that names no parameter still sets its bit; the list ends at a 0 bit.
  m = U_BLUETOOTH_JSON_pPopulateMessage(&kPeer, 55, jsonMsgNotify, jsonMethodNotifyDbItems, jsonResultOk,
                                        jsonNoCallback(), nullptr,
                                        {{jsonParamMaskDbItemArray, &arr}, {0x10000u, 1}, {0u, 0}, {jsonParamMaskEnable, 1}});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->u32MsgId, 55u);
  EXPECT_EQ(s_u32NextMsgId, 1002u);
  // 0x1000 for the array plus 0x10000 for the bit without a name. The enable behind the 0 entry is
  // not applied, so its bit is missing.
  EXPECT_EQ(m->sParams.eParamMask, 0x11000u);
  EXPECT_EQ(m->sParams.sDbItemArray.nSize, 2);
  EXPECT_EQ(m->sParams.sDbItemArray.aDbItems[1].u32Value, 4u);
  EXPECT_TRUE(log.contains(
      "U_BLUETOOTH_JSON_pPopulateMessage: Expected parameter mismatch, expected = 0x00001000, populated = 0x00011000."));
  std::free(m);
  // An item array claiming more than 8 items is held at 8.
  arr.nSize = 40;
  m = U_BLUETOOTH_JSON_pPopulateMessage(&kPeer, 0, jsonMsgNotify, jsonMethodNotifyDbItems, jsonResultOk,
                                        jsonNoCallback(), nullptr, {{jsonParamMaskDbItemArray, &arr}});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->sParams.sDbItemArray.nSize, 8);
  std::free(m);
  // Names longer than 16 characters are cut to 16.
  m = U_BLUETOOTH_JSON_pPopulateMessage(&kPeer, 0, jsonMsgNotify, jsonMethodNotifyDeviceInfo, jsonResultOk,
                                        jsonNoCallback(), nullptr, {{jsonParamMaskName, "abcdefghijklmnopqrstuvwxyz"}});
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->sParams.cName, "abcdefghijklmnop");
  std::free(m);
  EXPECT_EQ(U_BLUETOOTH_JSON_nSendMessage(nullptr, "caller"), -1);
  // The name handed to the send function is there for the log line, which would otherwise not show
  // who passed the null message.
  EXPECT_TRUE(log.contains("caller: Tried to send NULL message"));
}

// A missing transmit callback does not count as a failed send. The command is registered all the
// same, so its callback would hear of a time-out later.
TEST_F(DownriggerSend, WithoutATransmitCallbackASendSucceedsWithOneLine) {
  U_BLUETOOTH_JSON_nSetTxMessageCallback(nullptr, nullptr);
  test_support::LogCapture log;
  EXPECT_EQ(U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger1, on_result, nullptr), 0);
  EXPECT_EQ(log.count("Tx Message Callback Not Set"), 1);
  EXPECT_EQ(pending(), 1);
  EXPECT_TRUE(sent.empty());
}

TEST_F(DownriggerSend, TheThirtyThirdPendingCommandFindsTheRegistryFull) {
  // Fills all the slots. Nothing answers and no tick passes, so none of them is released in
  // between.
  for (int i = 0; i < JSON_CALLBACK_ENTRIES; ++i) {
    ASSERT_EQ(U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger1, on_result, nullptr), 0) << i;
  }
  EXPECT_EQ(pending(), 32);
  // Registration comes after transmission, so -1 does not mean that nothing was sent: the peer may
  // act on this command, but its answer will find no callback.
  EXPECT_EQ(U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger1, on_result, nullptr), -1);
  EXPECT_EQ(sent.size(), 33u);  // it went out all the same
  // Answers and notifications are not registered, so they still go.
  EXPECT_EQ(U_BLUETOOTH_JSON_nSoftwareUpdateProgress(&kPeer, 5, jsonResultMore, 10), 0);
  // A failed transmission is returned and not registered.
  U_BLUETOOTH_JSON_nRemoveMessageCallback(&kPeer, 1001, jsonMethodUnknown);
  // One slot was released just before this, so the -5 comes from the transmission and not from a
  // full registry. The count of 31 below shows that the slot stayed free.
  tx_result = -5;
  EXPECT_EQ(U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger1, on_result, nullptr), -5);
  EXPECT_EQ(pending(), 31);
}

// Refused before both transmission and registration. An all-zero address marks a free slot in the
// registry, so an entry under it could not be told from an unused one.
TEST_F(DownriggerSend, ACommandWithoutADestinationIsNotSent) {
  const BD_ADDR_t zero{};
  EXPECT_EQ(U_BLUETOOTH_JSON_nAutoUpCommand(&zero, jsonDeviceIdDownrigger1, on_result, nullptr), -1);
  EXPECT_EQ(U_BLUETOOTH_JSON_nAutoUpCommand(nullptr, jsonDeviceIdDownrigger1, on_result, nullptr), -1);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(pending(), 0);
}

// The three selectors are combined, and a null or zero address, an id of 0 or the unknown method
// leaves that one open. The return value is the number of entries removed.
TEST_F(DownriggerSend, RemovalSelectors) {
  const BD_ADDR_t other = addr(1, 1, 1, 1, 1, 1);
  U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger1, on_result, nullptr);    // 1001
  U_BLUETOOTH_JSON_nPowerOffCommand(&kPeer, jsonDeviceIdDownrigger1, on_result, nullptr);  // 1002
  U_BLUETOOTH_JSON_nAutoUpCommand(&other, jsonDeviceIdDownrigger1, on_result, nullptr);    // 1003
  U_BLUETOOTH_JSON_nPowerOffCommand(&other, jsonDeviceIdDownrigger1, on_result, nullptr);  // 1004
  // The id 1003 exists but belongs to the other address, so nothing matches. The calls that follow
  // remove 1002, then 1001 and 1003 together, and finally 1004.
  EXPECT_EQ(U_BLUETOOTH_JSON_nRemoveMessageCallback(&kPeer, 1003, jsonMethodUnknown), 0);
  EXPECT_EQ(U_BLUETOOTH_JSON_nRemoveMessageCallback(&kPeer, 0, jsonMethodPowerOff), 1);
  const BD_ADDR_t zero{};
  EXPECT_EQ(U_BLUETOOTH_JSON_nRemoveMessageCallback(&zero, 0, jsonMethodAutoUp), 2);
  EXPECT_EQ(U_BLUETOOTH_JSON_nRemoveMessageCallback(nullptr, 1004, jsonMethodUnknown), 1);
  EXPECT_EQ(pending(), 0);
}

// ---- Answers and time-outs ----

class DownriggerRegistry : public Owner {
 protected:
  // Builds the text of an answer from a peer. The result goes in only for a response; for other
  // types the argument is ignored, as their header does not carry one.
  std::string answer(U32 id, const char* method, const char* result, const std::string& params = "null",
                     const char* type = "response") {
    return "{\"apiver\":3,\"id\":" + std::to_string(id) + ",\"type\":\"" + type + "\",\"method\":\"" + method + "\"" +
           (std::string(type) == "response" ? std::string(",\"result\":\"") + result + "\"" : "") +
           ",\"params\":" + params + "}";
  }
};

TEST_F(DownriggerRegistry, AnUnansweredCommandTimesOutAfterTwelveTicks) {
  // Its address serves as a recognisable parameter; the value itself is not used.
  int tag = 0;
  ASSERT_EQ(U_BLUETOOTH_JSON_nPowerOffCommand(&kPeer, jsonDeviceIdDownrigger2, on_result, &tag), 0);
  // One tick short of the limit: the entry is still waiting and nothing has been called.
  for (int i = 0; i < 11; ++i) U_BLUETOOTH_JSON_vTimerTick();
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(pending(), 1);
  U_BLUETOOTH_JSON_vTimerTick();
  ASSERT_EQ(calls().size(), 1u);
  const auto& c = calls()[0];
  EXPECT_TRUE(same(c.source, kPeer));
  EXPECT_EQ(c.id, 1001u);
  // No message arrived, so the callback is given a response made up from the entry, with the id
  // and method of the command. Only the result tells it from a real answer.
  EXPECT_EQ(c.type, jsonMsgResponse);
  EXPECT_EQ(c.method, jsonMethodPowerOff);
  EXPECT_EQ(c.result, jsonResultTimeout);
  EXPECT_EQ(c.param, &tag);
  EXPECT_EQ(pending(), 0);
  // Further ticks call nothing, so the entry was released by its time-out and does not fire again.
  for (int i = 0; i < 20; ++i) U_BLUETOOTH_JSON_vTimerTick();
  EXPECT_EQ(calls().size(), 1u);
}

// These commands register callbacks with different signatures. The time-out has to call them in
// the right form: a null pointer in place of the data and 0 in place of the byte count.
TEST_F(DownriggerRegistry, TimedOutNotificationCommandsGetEmptyData) {
  U_BLUETOOTH_JSON_nNotifyDeviceInfoCommand(&kPeer, TRUE, on_info, nullptr);
  U_BLUETOOTH_JSON_nNotifyDbItemsCommand(&kPeer, TRUE, on_items, nullptr);
  U_BLUETOOTH_JSON_nSoftwareUpdateCommand(&kPeer, 1, 2, on_update, nullptr);
  for (int i = 0; i < 12; ++i) U_BLUETOOTH_JSON_vTimerTick();
  ASSERT_EQ(calls().size(), 3u);
  for (const auto& c : calls()) {
    EXPECT_EQ(c.result, jsonResultTimeout);
    EXPECT_FALSE(c.with_data);
    EXPECT_EQ(c.number, 0);
  }
}

TEST_F(DownriggerRegistry, AnAnswerRunsTheCallbackAndFreesTheEntry) {
  int tag = 0;
  U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger2, on_result, &tag);
  U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger3, on_result, nullptr);
  // From another address, another id or method: no match.
  test_support::LogCapture log;
  // An answer that matches no entry is logged and otherwise ignored. Execution still returns 0 and
  // no nak goes back.
  EXPECT_EQ(feed(answer(1001, "autoUp", "ok"), addr(1, 2, 3, 4, 5, 6)), 0);
  EXPECT_EQ(feed(answer(1001, "powerOff", "ok"), kPeer), 0);
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(log.contains("U_BLUETOOTH_JSON_nHandleResponse: Failed to set response callback (not found) : id = 1001, "
                           "method = 9, type = 1"));
  // The two mismatched answers left the entry in place, so the right one still finds it. Address,
  // id and method must all agree.
  EXPECT_EQ(feed(answer(1001, "autoUp", "ok"), kPeer), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].result, jsonResultOk);
  EXPECT_EQ(calls()[0].param, &tag);
  EXPECT_EQ(calls()[0].id, 1001u);
  // Only the answered command is released. The second one keeps its own countdown and times out
  // below with id 1002.
  EXPECT_EQ(pending(), 1);
  for (int i = 0; i < 12; ++i) U_BLUETOOTH_JSON_vTimerTick();
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[1].id, 1002u);
}

TEST_F(DownriggerRegistry, ASoftwareUpdateAnsweredOkGetsTwelveMoreTicks) {
  ASSERT_EQ(U_BLUETOOTH_JSON_nSoftwareUpdateCommand(&kPeer, 5, 1000, on_update, nullptr), 0);
  // Two of the twelve ticks are left when the first answer arrives.
  for (int i = 0; i < 10; ++i) U_BLUETOOTH_JSON_vTimerTick();
  ASSERT_EQ(feed(answer(1001, "softwareUpdate", "ok", "{\"numBytes\":256}"), kPeer), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].number, 256);
  // The registry was empty, so the command is in slot 0. The "ok" put the countdown back to the
  // full twelve instead of adding to the two that were left.
  EXPECT_EQ(s_jsonMessageCallbackTable[0].u32TimeoutTicks, 12u);
  for (int i = 0; i < 11; ++i) U_BLUETOOTH_JSON_vTimerTick();
  EXPECT_EQ(calls().size(), 1u);
  // A second "ok" starts the countdown once more. The command has now lived far longer than twelve
  // ticks without a time-out.
  ASSERT_EQ(feed(answer(1001, "softwareUpdate", "ok", "{\"numBytes\":512}"), kPeer), 0);
  for (int i = 0; i < 11; ++i) U_BLUETOOTH_JSON_vTimerTick();
  EXPECT_EQ(calls().size(), 2u);
  // "more" stops the time-out; the entry stays.
  ASSERT_EQ(feed(answer(1001, "softwareUpdate", "more", "{\"numBytes\":768}"), kPeer), 0);
  // Zero means that no time-out is running, not that it is due: the thirty ticks below leave the
  // entry alone.
  EXPECT_EQ(s_jsonMessageCallbackTable[0].u32TimeoutTicks, 0u);
  for (int i = 0; i < 30; ++i) U_BLUETOOTH_JSON_vTimerTick();
  EXPECT_EQ(calls().size(), 3u);
  EXPECT_EQ(pending(), 1);
  ASSERT_EQ(feed(answer(1001, "softwareUpdate", "complete", "{\"numBytes\":1000}"), kPeer), 0);
  ASSERT_EQ(calls().size(), 4u);
  EXPECT_EQ(calls()[3].result, jsonResultComplete);
  EXPECT_EQ(calls()[3].number, 1000);
  // "complete" is the answer that ends the exchange and releases the entry.
  EXPECT_EQ(pending(), 0);
}

// The "ok" arrives with a single tick left. Eleven more pass quietly and the twelfth calls the
// callback, 23 ticks after the command.
TEST_F(DownriggerRegistry, ASoftwareUpdateAnsweredOkTimesOutTwelveTicksLater) {
  ASSERT_EQ(U_BLUETOOTH_JSON_nSoftwareUpdateCommand(&kPeer, 5, 1000, on_update, nullptr), 0);
  for (int i = 0; i < 11; ++i) U_BLUETOOTH_JSON_vTimerTick();
  ASSERT_EQ(feed(answer(1001, "softwareUpdate", "ok", "{\"numBytes\":1}"), kPeer), 0);
  for (int i = 0; i < 11; ++i) U_BLUETOOTH_JSON_vTimerTick();
  EXPECT_EQ(calls().size(), 1u);
  U_BLUETOOTH_JSON_vTimerTick();
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[1].result, jsonResultTimeout);
  EXPECT_EQ(pending(), 0);
}

TEST_F(DownriggerRegistry, NotificationEntriesStayWithTheirTimeOutStopped) {
  int tag = 0;
  ASSERT_EQ(U_BLUETOOTH_JSON_nNotifyDbItemsCommand(&kPeer, TRUE, on_items, &tag), 0);
  ASSERT_EQ(feed(answer(1001, "notifyDbItems", "ok",
                        "{\"dbItemArray\":[{\"deviceId\":\"downrigger1\",\"fcid\":\"SLNG\",\"value\":2}]}"),
                 kPeer),
            0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_TRUE(calls()[0].with_data);
  EXPECT_EQ(calls()[0].items.nSize, 1);
  EXPECT_EQ(calls()[0].items.aDbItems[0].fcid, FOURCC("SLNG"));
  // An answer of "ok" would release an ordinary command. This entry has to stay, since the
  // notifications to come are matched by the same id.
  EXPECT_EQ(pending(), 1);
  EXPECT_EQ(s_jsonMessageCallbackTable[0].u32TimeoutTicks, 0u);
  for (int i = 0; i < 40; ++i) U_BLUETOOTH_JSON_vTimerTick();
  EXPECT_EQ(calls().size(), 1u);
  // A notify with the id of the original command reaches the same callback with the same
  // parameter, long after the answer.
  ASSERT_EQ(feed(answer(1001, "notifyDbItems", "", "{\"dbItemArray\":[]}", "notify"), kPeer), 0);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[1].type, jsonMsgNotify);
  EXPECT_EQ(calls()[1].param, &tag);
  EXPECT_EQ(pending(), 1);
}

// A search that compared only the stored fields would take an empty slot for a match once address,
// id and method are all zero, and would then use its null callback.
TEST_F(DownriggerRegistry, FreeSlotsNeverMatch) {
  // A freed slot is all zero: id 0 and method 0 (notifyDeviceInfo).
  U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger2, on_result, nullptr);
  ASSERT_EQ(feed(answer(1001, "autoUp", "ok"), kPeer), 0);
  ASSERT_EQ(calls().size(), 1u);
  test_support::LogCapture log;
  const BD_ADDR_t zero{};
  for (const char* method : {"notifyDeviceInfo", "autoUp"}) {
    for (U32 id : {0u, 1001u}) {
      // Built by hand and executed directly, so that the source address can be zero.
      jsonMessage m;
      U_BLUETOOTH_JSON_vInitJsonMessage(&m);
      m.bdAddress = zero;
      m.u32MsgId = id;
      m.eMsgType = jsonMsgResponse;
      U_BLUETOOTH_JSON_bParseMethod(method, &m.eMethod);
      m.eResult = jsonResultOk;
      EXPECT_EQ(U_BLUETOOTH_JSON_nExecuteMessage(&m), 0);
      // The search found nothing, so the message was given no callback.
      EXPECT_EQ(m.pfCallback.pfGenericCallback, nullptr);
    }
  }
  EXPECT_EQ(calls().size(), 1u);
  // Two methods with two ids make four messages, and none of them found an entry.
  EXPECT_EQ(log.count("Failed to set response callback (not found)"), 4);
}

TEST_F(DownriggerRegistry, ExecuteCallbackWithoutMessageOrCallback) {
  EXPECT_EQ(T_BLUETOOTH_JSON_nExecuteCallback(nullptr), -1);
  jsonMessage m;
  U_BLUETOOTH_JSON_vInitJsonMessage(&m);
  // A message without a callback is no error, as a command may be sent with none; only a missing
  // message is.
  EXPECT_EQ(T_BLUETOOTH_JSON_nExecuteCallback(&m), 0);
}

// A callback reports success with 0, so the 3 stands for any failure.
S32 failing_callback(const BD_ADDR_t*, U32, jsonMsgType, jsonMethod, jsonResultCode, void*) { return 3; }

TEST_F(DownriggerRegistry, ACallbackFailingAtTimeOutIsReported) {
  test_support::LogCapture log;
  U_BLUETOOTH_JSON_nAutoUpCommand(&kPeer, jsonDeviceIdDownrigger2, failing_callback, nullptr);
  for (int i = 0; i < 12; ++i) U_BLUETOOTH_JSON_vTimerTick();
  EXPECT_TRUE(log.contains("Message timeout handling error."));
  // The entry is released even though its callback failed, so a failing callback is not called
  // again on the next tick.
  EXPECT_EQ(pending(), 0);
}

}  // namespace

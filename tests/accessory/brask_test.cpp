// The anchor protocol, version 1: its catalogue and message layer, its
// registry, handlers and senders, with the tests playing the owner of the
// link, and version 1 beside version 2 in one thread.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "accessory/u_authentication.h"
#include "accessory/u_bluetooth_brask.h"
#include "anchor_env.h"
#include "oracle.h"
#include "support/log_capture.h"

namespace {

using anchor_test::address;

// What the owner of the version 1 link sent.
std::vector<anchor_test::Sent>& sent1() {
  // One list serves every test in the process, because a function's static lives until the program
  // ends. The fixture clears it before and after each test, so indexes such as sent1()[0] count
  // from the test's own first message.
  static std::vector<anchor_test::Sent> list;
  return list;
}

// Stands in as the transmit callback and keeps two views of each message: a copy of the structure
// and the text composed from it. A failed compose is stored as an empty text and 0 is still
// returned, so a test that cares about the wire form has to look at the text, not just at the
// list's size.
int owner_transmit1(braskMessage* m, void*) {
  U8 buffer[4096];
  const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(m, buffer, sizeof buffer);
  sent1().push_back({*m, n > 0 ? std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(n)) : ""});
  return 0;
}

// Kept apart from -1 because the execute step returns -1 itself. A test can then tell a text that
// never became a message (-100) from one that parsed and was turned down by its handler (-1).
constexpr int kRefused = -100;

// The owner's receive path in its order; the parse's -1 is kRefused.
int receive1(const std::string& text, braskAddress src) {
  // The framing step reports where the first complete object lies as an offset and a length. Text
  // without a complete object ends here, before the parser sees it.
  int start = 0;
  int size = 0;
  if (!U_BLUETOOTH_BRASK_bCompleteBraskMessage(reinterpret_cast<const U8*>(text.data()), static_cast<int>(text.size()),
                                               &start, &size)) {
    return kRefused;
  }
  // The object is copied out so that the parser gets exactly these bytes, ended by the zero that
  // c_str() guarantees. A pointer into the middle of text would carry on into whatever follows the
  // object.
  const std::string object = text.substr(static_cast<size_t>(start), static_cast<size_t>(size));
  // Zeroed before parsing, so a field the text does not carry reads as 0 afterwards. The Nak test
  // depends on this when it looks at the state values its callback was given.
  braskMessage m{};
  if (U_BLUETOOTH_BRASK_nParseBraskMessage(&src, reinterpret_cast<const U8*>(object.c_str()),
                                           static_cast<int>(object.size()), &m) != 0) {
    return kRefused;
  }
  // The result of execute is passed on untouched. For an answer that finds its entry this is the
  // callback's own return value, for instance 6 from on_mode, which is how the tests know which
  // callback ran.
  return U_BLUETOOTH_BRASK_nExecuteBraskMessage(&m);
}

// Parses without the framing step and without executing. The message is reset first, so one
// variable can serve several parses in a row without keeping values from the previous text.
int parse1(const std::string& text, braskMessage* m, braskAddress src = address(0x11)) {
  *m = braskMessage{};
  return U_BLUETOOTH_BRASK_nParseBraskMessage(&src, reinterpret_cast<const U8*>(text.c_str()),
                                              static_cast<int>(text.size()), m);
}

// The marker is not valid JSON, so a failure can't be mistaken for composed text. The message is
// taken by non-const pointer because the composer's signature asks for one.
std::string compose1(braskMessage* m) {
  U8 buffer[4096];
  const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(m, buffer, sizeof buffer);
  return n < 0 ? std::string("<failed>") : std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
}

// An entry is in use when its address is not zero; the registry marks a free slot by the all-zero
// address. This looks at the slots directly and so also sees entries that no callback would
// reveal.
int count_entries1() {
  int n = 0;
  for (int i = 0; i < U_BLUETOOTH_BRASK_CALLBACK_ENTRIES; ++i) {
    if (!braskAddressIsZero(U_BLUETOOTH_BRASK_pEntryForTests(i)->sBraskAddress)) ++n;
  }
  return n;
}

// The rest is appended straight after the method, so it must bring its own leading comma, or be
// empty as for a Nak. With id 7, type braskMsgNak and method authChallenge the text is
// {"apiver":1,"id":7,"type":"braskMsgNak","method":"authChallenge"}. Nothing is escaped, so the
// parts must already be valid JSON.
std::string brask_msg(const char* type, U32 id, const char* method, const std::string& rest, int apiver = 1) {
  return "{\"apiver\":" + std::to_string(apiver) + ",\"id\":" + std::to_string(id) + ",\"type\":\"" + type +
         "\",\"method\":\"" + method + "\"" + rest + "}";
}
// The output is inserted as raw JSON: an object, or the word null for methods that return nothing.
// The version is fixed at 1 here; a test that needs another one calls brask_msg itself.
std::string response(U32 id, const char* method, const char* result, const std::string& output) {
  return brask_msg("braskMsgRsp", id, method, ",\"result\":\"" + std::string(result) + "\",\"output\":" + output);
}

// What the callbacks were called with.
struct Call {
  U32 id;
  braskMsgType type;
  braskMethod method;
  braskResultCode result;
  // The arguments particular to each callback, widened to one type and kept in the order the
  // callback chose. An unsigned 64-bit value above the signed range would show up here as
  // negative.
  std::vector<long long> values;
};
std::vector<Call>& calls() {
  static std::vector<Call> list;
  return list;
}
// Each callback returns a number of its own (5, 6, 7, 10, 13, 14). Since receive1 hands that
// number back, one comparison proves both that the message was delivered and that the registry
// picked the callback of the right type.
int on_result(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, void*) {
  calls().push_back({id, t, m, r, {}});
  return 5;
}
int on_mode(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, braskModeType v, void*) {
  calls().push_back({id, t, m, r, {v}});
  return 6;
}
int on_state(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, braskStateType a,
             braskStateType b, void*) {
  calls().push_back({id, t, m, r, {a, b}});
  return 7;
}
int on_info(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, BD_ADDR_t* mac, braskPeerType peer,
            char*, char*, S32 version, S32, BOOLEAN connected, braskDesignationType d, void*) {
  // Keeps the address byte that comes first in the text, or -1 when there is no address, so that a
  // null pointer can't be confused with a byte value. The two texts and the unnamed number are
  // left out of the record.
  calls().push_back({id, t, m, r, {mac != nullptr ? mac->BD_ADDR5 : -1, peer, version, connected, d}});
  return 10;
}
// Registered only where the test demands silence, so no test waits for its 14; a recorded call
// would itself be the failure.
int on_update(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, S32 n, void*) {
  calls().push_back({id, t, m, r, {n}});
  return 14;
}
int on_auth(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, U64 data, void*) {
  calls().push_back({id, t, m, r, {static_cast<long long>(data)}});
  return 13;
}

// The registry, the id counter and the two recording lists outlive a single test, so this fixture
// puts all of them back to a known state on both sides of each test. Tests that need messages
// recorded must call own_link1 themselves.
class Brask : public anchor_test::AnchorFixture {
 protected:
  void SetUp() override {
    AnchorFixture::SetUp();
    U_BLUETOOTH_BRASK_vResetForTests();
    // Fixes the id of the first request at 1001, which lets the tests write the ids of later
    // answers as plain numbers. The counter goes up by one for each sender call.
    U_BLUETOOTH_BRASK_vSetNextMsgIdForTests(1001);
    sent1().clear();
    calls().clear();
  }
  void TearDown() override {
    // Undone before the base fixture's own teardown, the reverse of the order in SetUp. The
    // transmit callback and entries of this test must not be met by the next one.
    U_BLUETOOTH_BRASK_vResetForTests();
    U_BLUETOOTH_BRASK_vSetNextMsgIdForTests(1001);
    sent1().clear();
    calls().clear();
    AnchorFixture::TearDown();
  }
  void own_link1() { U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(owner_transmit1, nullptr); }

  braskAddress anchor_ = address(0xA5, 2);
};

// ---- Catalogue ----

TEST_F(Brask, TablesHoldVersionOnesRows) {
  using namespace u_bluetooth_brask;
  // The sizes include the leading "Unknown" row, so 28 method rows stand for 27 methods, 0 to 26.
  // The parameter table has no such row: its 26 rows are bits 0 to 25.
  EXPECT_EQ(std::size(s_braskResultCodeTable), 9u);
  EXPECT_EQ(std::size(s_braskModeTable), 4u);
  EXPECT_EQ(std::size(s_braskStateTable), 10u);
  EXPECT_EQ(std::size(s_braskPeerTable), 12u);
  EXPECT_EQ(std::size(s_braskMethodTable), 28u);
  EXPECT_EQ(std::size(s_braskParamTable), 26u);
  // Every table starts with its "Unknown" row of value -1.
  EXPECT_EQ(s_braskResultCodeTable[0].value, braskResultUnknown);
  EXPECT_STREQ(s_braskPeerTable[0].name, "braskPeerTypeUnknown");
  // Row n of the parameters holds bit n; row n + 1 of the methods method n.
  for (int n = 0; n < kParamRows; ++n) EXPECT_EQ(s_braskParamTable[n].eBraskParamMask, 1ull << n) << n;
  // The offset of one comes from the "Unknown" row in front. Method 26 is therefore found in row
  // 27, as the name check below shows, and other tests index the table with method + 1 for the
  // same reason.
  for (int n = 0; n < kMethods; ++n) EXPECT_EQ(s_braskMethodTable[n + 1].value, n) << n;
  EXPECT_STREQ(s_braskMethodTable[27].name, "authChallenge");
  // The peer rows are not in value order: Brask (9) is the sixth row.
  EXPECT_EQ(s_braskPeerTable[5].value, braskPeerTypeBrask);
  // The masks of methods 0 to 26 are version 2's, rows 27 to 61 empty.
  for (int method = 0; method < braskMethodCount; ++method) {
    for (int type = 0; type < braskMsgCount; ++type) {
      // The version 2 table is the reference for the methods both versions know. For the higher
      // rows the expected mask is empty, so no message type of those methods expects a parameter
      // here.
      const braskParamMask want =
          method < kMethods ? u_bluetooth_anchor::s_braskExpectedParamMask[method][type] : braskParamMaskNone;
      EXPECT_EQ(s_braskExpectedParamMask[method][type], want) << method << " " << type;
    }
  }
}

// ---- Parse ----

struct ParseCase {
  const char* what;
  std::string text;
  // The parser's own return value, 0 for accepted and -1 for refused; framing is not involved, so
  // kRefused does not appear in this table.
  int result;
};

// Refused texts mostly sit beside an accepted neighbour that differs in one spot, so the refusal
// can be put down to that spot. The three apiver cases, for example, share id, method and input,
// and only the one with 1 passes.
TEST_F(Brask, ParseRefusesWhatOnlyVersionTwoHas) {
  // Ends inside an open string: each case adds a mode name and then the closing quote and brace. A
  // result is included because these texts are responses, which carry an output and not an input.
  const std::string mode = ",\"result\":\"braskResultSuccess\",\"output\":{\"mode\":\"";
  const ParseCase cases[] = {
      {"apiver 1", brask_msg("braskMsgCmd", 7, "getBraskMode", ",\"input\":null"), 0},
      {"apiver 2", brask_msg("braskMsgCmd", 7, "getBraskMode", ",\"input\":null", 2), -1},
      {"apiver 0", brask_msg("braskMsgCmd", 7, "getBraskMode", ",\"input\":null", 0), -1},
      {"method 27", brask_msg("braskMsgCmd", 7, "connectToFactoryTest", ",\"input\":null"), -1},
      {"setAnchorSpeed", brask_msg("braskMsgCmd", 7, "setAnchorSpeed", ",\"input\":null"), -1},
      {"method 26", brask_msg("braskMsgNak", 7, "authChallenge", ""), 0},
      {"result Timeout", brask_msg("braskMsgRsp", 7, "cycleBraskLeds", ",\"result\":\"braskResultTimeout\",\"output\":null"),
       0},
      {"result Busy", brask_msg("braskMsgRsp", 7, "cycleBraskLeds", ",\"result\":\"braskResultBusy\",\"output\":null"), -1},
      {"result TransferComplete",
       brask_msg("braskMsgRsp", 7, "cycleBraskLeds", ",\"result\":\"braskResultTransferComplete\",\"output\":null"), -1},
      {"mode SoftBottom", brask_msg("braskMsgRsp", 7, "getBraskMode", mode + "braskModeSoftBottom\"}"), 0},
      {"mode AutoBottom", brask_msg("braskMsgRsp", 7, "getBraskMode", mode + "braskModeAutoBottom\"}"), -1},
      {"mode Check", brask_msg("braskMsgRsp", 7, "getBraskMode", mode + "braskModeCheck\"}"), -1},
      {"state DeployingBreak",
       response(7, "getBraskState", "braskResultSuccess",
                "{\"leftState\":\"braskStateDeployingBreak\",\"rightState\":\"braskStateHome\"}"),
       -1},
      {"state NotAvailable",
       response(7, "getBraskState", "braskResultSuccess",
                "{\"leftState\":\"braskStateNotAvailable\",\"rightState\":\"braskStateHome\"}"),
       0},
      {"speed key", brask_msg("braskMsgCmd", 7, "setBraskMode", ",\"input\":{\"mode\":\"braskModeStandard\",\"speed\":1}"),
       -1},
      {"held key", brask_msg("braskMsgCmd", 7, "deployBrask", ",\"input\":{\"target\":\"braskTargetAll\",\"held\":true}"),
       -1},
      {"deployBrask", brask_msg("braskMsgCmd", 7, "deployBrask", ",\"input\":{\"target\":\"braskTargetAll\"}"), -1},
      {"retractBrask", brask_msg("braskMsgCmd", 7, "retractBrask", ",\"input\":{\"target\":\"braskTargetLeft\"}"), -1},
      {"pauseBrask", brask_msg("braskMsgCmd", 7, "pauseBrask", ",\"input\":{\"target\":\"braskTargetLeft\"}"), 0},
      {"macAddress null", brask_msg("braskMsgCmd", 7, "forgetDevice", ",\"input\":{\"macAddress\":null}"), -1},
      {"macAddress number", brask_msg("braskMsgCmd", 7, "forgetDevice", ",\"input\":{\"macAddress\":5}"), -1},
      {"macAddress two numbers", brask_msg("braskMsgCmd", 7, "forgetDevice", ",\"input\":{\"macAddress\":\"A1:B2\"}"), -1},
      {"command without input", brask_msg("braskMsgCmd", 7, "setBraskMode", ""), -1},
  };
  // EXPECT and not ASSERT, so one wrong row does not hide the rows after it. The label and the
  // full text are printed to identify the row.
  for (const ParseCase& c : cases) {
    braskMessage m;
    EXPECT_EQ(parse1(c.text, &m), c.result) << c.what << ": " << c.text;
  }
}

TEST_F(Brask, ParsePeerAndTextsOfADeviceDescription) {
  // Builds a complete description in which only the peer type and the two texts vary. All eight
  // output fields are present, so a refusal below comes from the value being varied and not from
  // an absent field.
  auto info = [](const char* peer, const std::string& name, const std::string& serial) {
    return response(9, "getDeviceInfo", "braskResultNoMoreDevices",
                    "{\"designation\":\"braskDesignationLeft\",\"macAddress\":\"00:00:00:00:00:00\",\"peerType\":\"" +
                        std::string(peer) + "\",\"deviceName\":\"" + name + "\",\"version\":3,\"connected\":true," +
                        "\"battery\":80,\"serialNumber\":\"" + serial + "\"}");
  };
  braskMessage m;
  // The zero address text stays zero (not the sender's address).
  ASSERT_EQ(parse1(info("braskPeerTypeBrask", "n", "s"), &m), 0);
  // A value-initialised address has all bytes zero, which makes a plain memory comparison enough.
  const BD_ADDR_t zero{};
  EXPECT_EQ(std::memcmp(&m.sBraskParams.tBdMacAddress, &zero, sizeof zero), 0);
  EXPECT_EQ(m.sBraskParams.ePeerType, braskPeerTypeBrask);
  EXPECT_EQ(m.u32ApiVer, 1u);
  // The pair shows that peer types are judged by version 1's own table: one name is unknown there,
  // while the factory test peer is accepted even though the method connectToFactoryTest is not.
  EXPECT_EQ(parse1(info("braskPeerTypeMolven", "n", "s"), &m), -1);
  EXPECT_EQ(parse1(info("braskPeerTypeFactoryTest", "n", "s"), &m), 0);
  // Texts at their bounds: 32 and 16 characters pass, one more refuses.
  EXPECT_EQ(parse1(info("braskPeerTypeDruve", std::string(32, 'n'), std::string(16, 's')), &m), 0);
  // Reading the field back as a C string proves that all 32 characters were kept and that a zero
  // byte follows them.
  EXPECT_EQ(std::string(m.sBraskParams.cDeviceName), std::string(32, 'n'));
  EXPECT_EQ(parse1(info("braskPeerTypeDruve", std::string(33, 'n'), "s"), &m), -1);
  EXPECT_EQ(parse1(info("braskPeerTypeDruve", "n", std::string(17, 's')), &m), -1);
  // A real address text is read BD_ADDR5 first.
  ASSERT_EQ(parse1(brask_msg("braskMsgCmd", 7, "forgetDevice", ",\"input\":{\"macAddress\":\"A1:B2:C3:D4:E5:F6\"}"), &m), 0);
  // Checking both ends fixes the byte order: the first pair of digits lands in BD_ADDR5 and the
  // last in BD_ADDR0. A reversed parser would swap A1 and F6.
  EXPECT_EQ(m.sBraskParams.tBdMacAddress.BD_ADDR5, 0xA1);
  EXPECT_EQ(m.sBraskParams.tBdMacAddress.BD_ADDR0, 0xF6);
  // Starts as all ones, so the comparison with zero can succeed only if the parser wrote every
  // byte of the address.
  BD_ADDR_t out{1, 1, 1, 1, 1, 1};
  EXPECT_EQ(U_BLUETOOTH_BRASK_nParseMacAddress("00:00:00:00:00:00", &out), 0);
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof zero), 0);
}

TEST_F(Brask, ExecuteRunsMethodsZeroToTwentySixOnly) {
  // Filled in by hand because the parser would turn such method numbers away first. Execute has to
  // hold its own bounds, as it can be called with a message that was never parsed.
  braskMessage m{};
  m.sBraskAddress = anchor_;
  m.eMsgType = braskMsgCmd;
  // These sit on the edges: -1 is the "Unknown" value, 27 is the first method past version 1's
  // range, 61 is the last row of the mask table and 62 lies one past it.
  for (int method : {-1, 27, 61, 62}) {
    m.eBraskMethod = static_cast<braskMethod>(method);
    EXPECT_EQ(U_BLUETOOTH_BRASK_nExecuteBraskMessage(&m), -1) << method;
  }
  m.eBraskMethod = braskMethodGetBraskMode;
  // The four message types are 0 to 3, so these are the nearest values on either side. The method
  // is a valid one here, which leaves the type as the only ground for refusal.
  for (int type : {-1, 4}) {
    m.eMsgType = static_cast<braskMsgType>(type);
    EXPECT_EQ(U_BLUETOOTH_BRASK_nExecuteBraskMessage(&m), -1) << type;
  }
  EXPECT_TRUE(sent1().empty());
}

// ---- Compose ----

braskMessage command(braskMethod method, braskParamMask mask, braskHeaderMask header = braskHeaderMaskCmd) {
  // Makes a command by hand, outside the senders, so that a test can choose masks no sender would
  // set. Target, held and speed are filled in every time; the parameter mask alone decides which
  // of them may reach the text.
  braskMessage m{};
  m.u32ApiVer = 1;
  m.u32MsgId = 47;
  m.eMsgType = braskMsgCmd;
  m.eBraskMethod = method;
  m.eBraskHeaderMask = header;
  m.sBraskParams.eBraskParamMask = mask;
  m.sBraskParams.eTarget = braskTargetRight;
  m.sBraskParams.bHeld = TRUE;
  m.sBraskParams.eSpeed = braskSpeedHigh;
  return m;
}

// Two masks steer the composer. The parameter mask picks the fields inside the input, and bits
// above 25 are dropped without an error, leaving {} when no lower bit is set. The header mask
// decides whether an input is written at all, which is why the Nak header gives no input key even
// though the type says command.
TEST_F(Brask, ComposeWritesBitsZeroToTwentyFiveOnly) {
  struct Case {
    const char* what;
    braskMessage m;
    std::string expected;
  } cases[] = {
      {"target and bit 34", command(braskMethodDeployBrask, braskParamMaskTarget | braskParamMaskHeld),
       R"({"apiver":1,"id":47,"type":"braskMsgCmd","method":"deployBrask","input":{"target":"braskTargetRight"}})"},
      {"bits above 25 only", command(braskMethodDeployBrask, braskParamMaskHeld | braskParamMaskSpeed),
       R"({"apiver":1,"id":47,"type":"braskMsgCmd","method":"deployBrask","input":{}})"},
      {"bit 25", command(braskMethodAuthChallenge, braskParamMaskData),
       R"({"apiver":1,"id":47,"type":"braskMsgCmd","method":"authChallenge","input":{"data":0}})"},
      {"no parameters", command(braskMethodGetBraskMode, braskParamMaskNone),
       R"({"apiver":1,"id":47,"type":"braskMsgCmd","method":"getBraskMode","input":null})"},
      {"Nak", command(braskMethodGetBraskMode, braskParamMaskNone, braskHeaderMaskNak),
       R"({"apiver":1,"id":47,"type":"braskMsgCmd","method":"getBraskMode"})"},
  };
  std::string lines;
  for (Case& c : cases) {
    const std::string text = compose1(&c.m);
    ASSERT_NE(text, "<failed>") << c.what;
    // Each line pairs the composed text with the expected one. Hex keeps spaces and quotes out of
    // the file, so the single blank between the two halves is the only separator.
    lines += accessory_test::hex(text) + " " + accessory_test::hex(c.expected) + "\n";
  }
  const std::string file = accessory_test::temp_file("brask_composed.txt", lines);
  // The comparison is left to a Python script because the composer writes blanks around its colons
  // and the expected texts do not, so the two could not be compared as strings.
  const accessory_test::Run r = accessory_test::run(
      accessory_test::python() + accessory_test::source("tests/accessory/anchor_oracle.py") + " " + file);
  EXPECT_EQ(r.status, 0);
  // The number is the count of pairs the script went through, so it has to follow when a case is
  // added. It also guards against a run that read no lines.
  EXPECT_EQ(r.out, "checked 5\n");
}

TEST_F(Brask, ComposeReportsTheLengthAndRefusesASmallBuffer) {
  braskMessage m = command(braskMethodGetBraskMode, braskParamMaskNone);
  U8 buffer[512];
  int n = 0;
  std::string out;
  {
    // The capture is confined to this block, and its text is copied out before the block ends,
    // because the object is gone afterwards.
    test_support::LogCapture log;
    n = U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, buffer, sizeof buffer);
    out = log.text();
  }
  // Stops the test on failure, as n is used next as a length; a -1 cast to size_t would become an
  // enormous size.
  ASSERT_GT(n, 0);
  const std::string text(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
  EXPECT_NE(text.find("\"input\" : null"), std::string::npos) << text;
  EXPECT_NE(out.find("Wrote the file size: " + std::to_string(n) + "\n"), std::string::npos) << out;
  // The buffer's bounds: the exact length fits, one byte less does not.
  EXPECT_EQ(U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, buffer, n), n);
  // Since exactly n bytes were enough just above, the composer asks for no extra byte for a
  // terminator. Callers must therefore go by the returned length and not treat the buffer as a C
  // string.
  EXPECT_EQ(U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, buffer, n - 1), -1);
  // Without its folder the temporary file cannot be opened.
  std::remove(root_.host(BRASK_JSON_FILE).c_str());
  ::rmdir(root_.host("/tmp/torvex").c_str());
  // The composer goes through a temporary file, so a large enough buffer does not help once the
  // folder is gone. The file had to be removed first because rmdir takes away only an empty
  // directory.
  EXPECT_EQ(U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, buffer, sizeof buffer), -1);
}

// ---- Registry and tick ----

TEST_F(Brask, ThirtyThirdRequestIsNotRegisteredButSent) {
  own_link1();
  for (int i = 0; i < U_BLUETOOTH_BRASK_CALLBACK_ENTRIES; ++i) {
    // A different address for each request, so the 32 entries belong to 32 peers. Nothing answers
    // them and no tick runs, which keeps every slot taken.
    braskAddress a = address(static_cast<U8>(i + 1));
    EXPECT_EQ(U_BLUETOOTH_BRASK_nGetBraskMode(&a, on_mode, nullptr), 0);
  }
  EXPECT_EQ(count_entries1(), 32);
  braskAddress last = address(0xF0);
  // Adding directly makes the full registry visible as -1. The sender below hides it: it still
  // transmits and returns 0, so its caller learns nothing of the lost callback.
  EXPECT_EQ(U_BLUETOOTH_BRASK_nAddCallback(&last, 1, braskMethodGetBraskMode, braskCallbackTypeMode,
                                           anchor_layer::fn(on_mode), nullptr, TRUE),
            -1);
  EXPECT_EQ(U_BLUETOOTH_BRASK_nGetBraskMode(&last, on_mode, nullptr), 0);
  ASSERT_EQ(sent1().size(), 33u);
  // The first 32 requests used 1001 to 1032. The direct add took no id from the counter, so this
  // request carries 1033.
  EXPECT_EQ(sent1().back().msg.u32MsgId, 1033u);
  // Its answer finds no entry.
  EXPECT_EQ(receive1(response(1033, "getBraskMode", "braskResultSuccess", "{\"mode\":\"braskModeStandard\"}"), last),
            -1);
  EXPECT_TRUE(calls().empty());
  // Clear-all frees every entry, whatever address it is given.
  EXPECT_EQ(U_BLUETOOTH_BRASK_nClearAllCallbacks(nullptr), 0);
  EXPECT_EQ(count_entries1(), 0);
}

TEST_F(Brask, AnsweredRequestCallsBackOnceAndIsFreed) {
  own_link1();
  U_BLUETOOTH_BRASK_nGetBraskMode(&anchor_, on_mode, nullptr);
  // Nineteen ticks bring the entry to the last moment before its time-out, so the answer that
  // follows is still in time.
  for (int i = 0; i < 19; ++i) U_BLUETOOTH_BRASK_vTimerTick();
  const std::string answer = response(1001, "getBraskMode", "braskResultSuccess", "{\"mode\":\"braskModeSoftBottom\"}");
  EXPECT_EQ(receive1(answer, anchor_), 6);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].result, braskResultSuccess);
  EXPECT_EQ(calls()[0].values, std::vector<long long>{braskModeSoftBottom});
  EXPECT_EQ(count_entries1(), 0);
  // The same text again still parses, hence -1 from execute and not kRefused: the entry was freed
  // by the first answer and there is nobody left to call.
  EXPECT_EQ(receive1(answer, anchor_), -1);
  // Goes past the twentieth tick of the original request. A timer left running would report a
  // second, false result here.
  for (int i = 0; i < 30; ++i) U_BLUETOOTH_BRASK_vTimerTick();
  EXPECT_EQ(calls().size(), 1u);
}

// Mended: an unanswered request is reported once on its 20th tick and its
// entry freed, so unanswered requests never fill the registry.
TEST_F(Brask, UnansweredRequestTimesOutOnTheTwentiethTick) {
  own_link1();
  U_BLUETOOTH_BRASK_nGetBraskMode(&anchor_, on_mode, nullptr);
  for (int i = 0; i < 19; ++i) U_BLUETOOTH_BRASK_vTimerTick();
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(count_entries1(), 1);
  U_BLUETOOTH_BRASK_vTimerTick();
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].id, 1001u);
  // The time-out is made to look like a response from the peer, with the original id and method,
  // so a callback tells it apart by the result alone.
  EXPECT_EQ(calls()[0].type, braskMsgRsp);
  EXPECT_EQ(calls()[0].method, braskMethodGetBraskMode);
  EXPECT_EQ(calls()[0].result, braskResultTimeout);
  // The mode is -1, the value of the "Unknown" row, since no peer supplied one. A callback has to
  // look at the result before it uses the mode.
  EXPECT_EQ(calls()[0].values, std::vector<long long>{-1});
  EXPECT_EQ(count_entries1(), 0);
  U_BLUETOOTH_BRASK_vTimerTick();
  EXPECT_EQ(calls().size(), 1u);
  // 40 unanswered requests in a row: each times out, the last is still served.
  for (int i = 0; i < 40; ++i) {
    // Forty rounds are more than the 32 slots, so entries that were not freed would exhaust the
    // registry on the way.
    U_BLUETOOTH_BRASK_nGetBraskMode(&anchor_, on_mode, nullptr);
    for (int t = 0; t < 20; ++t) U_BLUETOOTH_BRASK_vTimerTick();
  }
  EXPECT_EQ(count_entries1(), 0);
  U_BLUETOOTH_BRASK_nGetBraskMode(&anchor_, on_mode, nullptr);
  // The request before the loop had 1001 and the forty in it 1002 to 1041, so this last one is
  // 1042. The callback's 6 shows that it did get a slot.
  EXPECT_EQ(receive1(response(1042, "getBraskMode", "braskResultSuccess", "{\"mode\":\"braskModeStandard\"}"), anchor_),
            6);
}

TEST_F(Brask, UpdateAndChallengeAreNeverReportedByTheTick) {
  own_link1();
  U_BLUETOOTH_BRASK_nStartSwUpdate(&anchor_, on_update, 4096, nullptr);
  U_BLUETOOTH_BRASK_nSendAuthenticationCommand(&anchor_, on_auth, 3, 99, nullptr);
  // Forty-five ticks cover two full periods of 20 and part of a third. The count afterwards is
  // zero as well, so these entries do expire; they just do so without calling back.
  for (int i = 0; i < 45; ++i) U_BLUETOOTH_BRASK_vTimerTick();
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(count_entries1(), 0);
}

// Mended: an answered challenge frees its entry.
TEST_F(Brask, AnsweredChallengeFreesItsEntry) {
  own_link1();
  for (int i = 0; i < 40; ++i) {
    U_BLUETOOTH_BRASK_nSendAuthenticationCommand(&anchor_, on_auth, 3, 99, nullptr);
    // The ids follow the loop, from 1001 to 1040. The data value does not fit in 32 bits, so it
    // would come back changed if any step between the text and the callback narrowed it.
    EXPECT_EQ(receive1(response(1001 + i, "authChallenge", "braskResultSuccess", "{\"data\":9000000000}"), anchor_),
              13);
  }
  EXPECT_EQ(count_entries1(), 0);
  ASSERT_EQ(calls().size(), 40u);
  EXPECT_EQ(calls()[39].values, std::vector<long long>{9000000000ll});
}

// Mended: a disabling subscription is one-time; an enabled one stays.
TEST_F(Brask, SubscriptionsEnabledStayDisabledEndAtTheirAnswer) {
  own_link1();
  U_BLUETOOTH_BRASK_nNotifyBraskState(&anchor_, TRUE, on_state, nullptr);
  const std::string state = "{\"leftState\":\"braskStateHome\",\"rightState\":\"braskStateStop\"}";
  // The answer to the subscription itself already calls back with the state, and the entry is kept
  // for the notifications after it.
  EXPECT_EQ(receive1(response(1001, "notifyBraskState", "braskResultSuccess", state), anchor_), 7);
  for (int i = 0; i < 3; ++i) {
    // A notification repeats the id of the subscription, 1001, which is how it finds the entry.
    // Its values stand under "notify" and not "output", and it carries no result.
    EXPECT_EQ(receive1(brask_msg("braskMsgNotify", 1001, "notifyBraskState", ",\"notify\":" + state), anchor_), 7);
  }
  for (int i = 0; i < 40; ++i) U_BLUETOOTH_BRASK_vTimerTick();
  EXPECT_EQ(count_entries1(), 1);
  // One answer and three notifications. The 40 ticks in between added nothing, so an enabled
  // subscription is exempt from the time-out.
  ASSERT_EQ(calls().size(), 4u);
  // The last call came from a notification without a result in its text, so the success seen by
  // the callback is supplied by the receiving side.
  EXPECT_EQ(calls()[3].result, braskResultSuccess);
  EXPECT_EQ(calls()[3].values, (std::vector<long long>{braskStateHome, braskStateStop}));
  for (int i = 0; i < 40; ++i) {
    // The disabling requests continue the ids from 1002. Each is answered before the next is sent,
    // so one that kept its slot would use up the registry within the loop.
    U_BLUETOOTH_BRASK_nNotifyBraskState(&anchor_, FALSE, on_state, nullptr);
    receive1(response(1002 + i, "notifyBraskState", "braskResultSuccess", state), anchor_);
  }
  // Zero and not one: the enabled entry from the start of the test has gone too, not just the
  // forty disabling ones.
  EXPECT_EQ(count_entries1(), 0);
}

TEST_F(Brask, DeviceInfoSeriesEndsWithNoMoreDevices) {
  own_link1();
  U_BLUETOOTH_BRASK_nGetDeviceInfo(&anchor_, on_info, nullptr);
  const std::string desc =
      "{\"designation\":\"braskDesignationLeft\",\"macAddress\":\"A1:00:00:00:00:01\",\"peerType\":"
      "\"braskPeerTypeBrask\",\"deviceName\":\"x\",\"version\":3,\"connected\":true,\"battery\":80,"
      "\"serialNumber\":\"s\"}";
  // One request may draw several answers with the same id. A success keeps the entry open for the
  // next device, and braskResultNoMoreDevices closes the series while still delivering its own
  // description.
  for (const char* result : {"braskResultSuccess", "braskResultSuccess", "braskResultNoMoreDevices"}) {
    // Each answer re-arms the time-out: 19 ticks between them report nothing.
    for (int i = 0; i < 19; ++i) U_BLUETOOTH_BRASK_vTimerTick();
    // By the third answer 57 ticks have passed in all, far more than 20, so the entry survives
    // only because each answer starts the count afresh.
    EXPECT_EQ(receive1(response(1001, "getDeviceInfo", result, desc), anchor_), 10);
  }
  ASSERT_EQ(calls().size(), 3u);
  EXPECT_EQ(calls()[2].result, braskResultNoMoreDevices);
  EXPECT_EQ(calls()[2].values[0], 0xA1);
  EXPECT_EQ(count_entries1(), 0);
}

// Mended: a message from the all-zero address never reaches a free slot.
TEST_F(Brask, ZeroSourceAddressMatchesNoFreeSlot) {
  own_link1();
  // A free slot holds the zero address, so an unguarded search with a zero address and id 0 would
  // match an empty entry and use its contents. Each call below tries one way into the registry.
  braskAddress zero{};
  EXPECT_EQ(U_BLUETOOTH_BRASK_nAddCallback(&zero, 0, braskMethodGetBraskMode, braskCallbackTypeMode,
                                           anchor_layer::fn(on_mode), nullptr, TRUE),
            -1);
  // The text itself is valid, so the -1 comes from the failed search. The Nak on the next line
  // returns 0 because the Nak handler does not count an absent entry as an error.
  EXPECT_EQ(receive1(response(0, "getBraskMode", "braskResultSuccess", "{\"mode\":\"braskModeStandard\"}"), zero), -1);
  EXPECT_EQ(receive1(brask_msg("braskMsgNak", 0, "getBraskMode", ""), zero), 0);
  void* pf = nullptr;
  EXPECT_EQ(U_BLUETOOTH_BRASK_nLookupCallback(&zero, 0, braskCallbackTypeResult, &pf, nullptr), -1);
  EXPECT_EQ(U_BLUETOOTH_BRASK_nRemoveCallback(&zero, 0, braskCallbackTypeResult), -1);
  EXPECT_TRUE(calls().empty());
}

// ---- Handlers ----

TEST_F(Brask, NakCallsTheRequestsCallbackWithInvalidHeader) {
  own_link1();
  U_BLUETOOTH_BRASK_nGetBraskState(&anchor_, on_state, nullptr);
  EXPECT_EQ(receive1(brask_msg("braskMsgNak", 1001, "getBraskState", ""), anchor_), 7);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].type, braskMsgNak);
  // The Nak text has no result field; the handler chooses this one, so the request's callback
  // learns of the refusal through its usual argument.
  EXPECT_EQ(calls()[0].result, braskResultInvalidHeader);
  // A Nak carries no parameters: the fields the message held before parsing.
  EXPECT_EQ(calls()[0].values, (std::vector<long long>{braskStateHome, braskStateHome}));
  EXPECT_EQ(count_entries1(), 0);
  // A Nak of a challenge calls nothing.
  U_BLUETOOTH_BRASK_nSendAuthenticationCommand(&anchor_, on_auth, 3, 99, nullptr);
  // The 0 shows that on_auth, which returns 13, was not run, although an entry for this id had
  // been registered. Whoever sent the challenge gets no word of the refusal.
  EXPECT_EQ(receive1(brask_msg("braskMsgNak", 1002, "authChallenge", ""), anchor_), 0);
  EXPECT_EQ(calls().size(), 1u);
  // No entry: 0.
  EXPECT_EQ(receive1(brask_msg("braskMsgNak", 5000, "getBraskState", ""), anchor_), 0);
}

TEST_F(Brask, GetDeviceInfoFromAPeerIsAnsweredWithTheUnitsDescription) {
  own_link1();
  EXPECT_EQ(receive1(brask_msg("braskMsgCmd", 77, "getDeviceInfo", ",\"input\":null"), anchor_), 0);
  ASSERT_EQ(sent1().size(), 1u);
  // This is the description before any call to nSetDeviceInfo. The unit answers with
  // braskResultNoMoreDevices at once, because its series has just one device, and that lets the
  // asking side free its entry. The id 77 is the asker's own.
  const std::string expected =
      R"({"apiver":1,"id":77,"type":"braskMsgRsp","method":"getDeviceInfo","result":"braskResultNoMoreDevices",)"
      R"("output":{"designation":"braskDesignationPeripheral","macAddress":"00:00:00:00:00:00",)"
      R"("peerType":"braskPeerTypeDruve","deviceName":"","version":0,"connected":true,"battery":0,"serialNumber":""}})";
  const std::string file = accessory_test::temp_file(
      "brask_info.txt", accessory_test::hex(sent1()[0].text) + " " + accessory_test::hex(expected) + "\n");
  const accessory_test::Run r = accessory_test::run(
      accessory_test::python() + accessory_test::source("tests/accessory/anchor_oracle.py") + " " + file);
  EXPECT_EQ(r.out, "checked 1\n");
  // Two peer types travel in one message: this field is that of the link the answer goes out on,
  // while the one among the parameters describes the unit itself, braskPeerTypeDruve in the text
  // above.
  EXPECT_EQ(sent1()[0].msg.eBraskPeerType, braskPeerTypeBrask);
  EXPECT_TRUE(braskAddressEqual(sent1()[0].msg.sBraskAddress, anchor_));
  // A description without an address: the zero address, texts cut at 32 and 16.
  U_BLUETOOTH_BRASK_nSetDeviceInfo(nullptr, braskPeerTypeIhelmo, std::string(40, 'n').c_str(),
                                   std::string(20, 's').c_str(), 2500);
  EXPECT_EQ(receive1(brask_msg("braskMsgCmd", 78, "getDeviceInfo", ",\"input\":null"), anchor_), 0);
  ASSERT_EQ(sent1().size(), 2u);
  EXPECT_EQ(std::string(sent1()[1].msg.sBraskParams.cDeviceName), std::string(32, 'n'));
  EXPECT_EQ(std::string(sent1()[1].msg.sBraskParams.cSerialNumber), std::string(16, 's'));
  EXPECT_EQ(sent1()[1].msg.sBraskParams.ePeerType, braskPeerTypeIhelmo);
  // Without a transmit callback the handler still returns 0.
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(nullptr, nullptr);
  // Unlike the senders, which return -1 when no callback is set, answering a peer's question
  // reports success even if the answer could not go out.
  EXPECT_EQ(receive1(brask_msg("braskMsgCmd", 79, "getDeviceInfo", ",\"input\":null"), anchor_), 0);
}

TEST_F(Brask, ChallengeIsAnsweredWithPythonsPower) {
  own_link1();
  const RSA_PrivateKey& key = s_PrivateKeys[3];
  // An RSA input has to be below the modulus. Staying close under it makes the intermediate
  // products large, where a multiplication that overflowed would give a wrong result.
  const U64 c = key.n - 777;
  EXPECT_EQ(receive1(brask_msg("braskMsgCmd", 31, "authChallenge",
                         ",\"input\":{\"encryptionKey\":3,\"data\":" + std::to_string(c) + "}"),
                     anchor_),
            0);
  ASSERT_EQ(sent1().size(), 1u);
  // Python's integers have no fixed width, so this gives the expected power independently of the C
  // arithmetic.
  const accessory_test::Run py = accessory_test::python_pow(c, key.d, key.n);
  ASSERT_EQ(py.status, 0);
  braskMessage back;
  ASSERT_EQ(parse1(sent1()[0].text, &back), 0) << sent1()[0].text;
  EXPECT_EQ(back.u32ApiVer, 1u);
  EXPECT_EQ(back.u32MsgId, 31u);
  EXPECT_EQ(back.eMsgType, braskMsgRsp);
  EXPECT_EQ(back.eBraskResult, braskResultSuccess);
  // The answer carries the data alone; the key number from the command is not sent back.
  EXPECT_EQ(back.sBraskParams.eBraskParamMask, braskParamMaskData);
  // The newline is added because Python's print ends its output with one.
  EXPECT_EQ(std::to_string(back.sBraskParams.u64AuthData) + "\n", py.out);
}

// Mended: a key number outside 0 to 9 has no deciphered block: nothing is
// sent and the handler returns -1.
TEST_F(Brask, ChallengeWithAKeyOutsideTheTableIsNotAnswered) {
  own_link1();
  // The nearest numbers outside the table on either side. Both commands parse, as the -1 instead
  // of kRefused shows, so the key range is checked by the handler.
  for (int key : {-1, 10}) {
    EXPECT_EQ(receive1(brask_msg("braskMsgCmd", 31, "authChallenge",
                           ",\"input\":{\"encryptionKey\":" + std::to_string(key) + ",\"data\":5}"),
                       anchor_),
              -1)
        << key;
  }
  EXPECT_EQ(receive1(brask_msg("braskMsgCmd", 31, "authChallenge", ",\"input\":{\"encryptionKey\":9,\"data\":5}"), anchor_),
            0);
  // Counts the answer to key 9, the last valid one, and so confirms that the two refused keys sent
  // nothing.
  EXPECT_EQ(sent1().size(), 1u);
}

TEST_F(Brask, EveryOtherCommandIsRefused) {
  own_link1();
  // The position in this list is the method number, so the order must not change. Every input that
  // is used has to satisfy the parser, or the loop would see kRefused in place of the handler's
  // -1.
  const std::string inputs[] = {R"({"mode":"braskModeStandard"})",
                                "null",
                                R"({"enable":true})",
                                "",
                                "",
                                R"({"target":"braskTargetAll"})",
                                "null",
                                R"({"enable":true})",
                                "null",
                                R"({"enable":true})",
                                R"({"ledType":"braskLedWork","ledIntensity":"braskIntensityLow"})",
                                "null",
                                R"({"enable":false})",
                                "null",
                                R"({"accessoryPower":"braskPowerOn","target":"braskTargetAll"})",
                                "null",
                                R"({"enable":true})",
                                R"({"pairingEvent":"braskPairingEventEnter"})",
                                R"({"designation":"braskDesignationLeft"})",
                                "null",
                                R"({"enable":true,"target":"braskTargetLeft"})",
                                R"({"macAddress":"01:02:03:04:05:06"})",
                                "",
                                R"({"numBytes":5})",
                                R"({"port":1})",
                                R"({"port":2})"};
  // Stops before method 26, authChallenge, which is answered and has tests of its own.
  for (int method = 0; method < 26; ++method) {
    if (inputs[method].empty()) continue;  // deploy, retract: never parse; getDeviceInfo: answered
    const char* name = u_bluetooth_brask::s_braskMethodTable[method + 1].name;
    EXPECT_EQ(receive1(brask_msg("braskMsgCmd", 40, name, ",\"input\":" + inputs[method]), anchor_), -1) << name;
  }
  EXPECT_TRUE(sent1().empty());
}

TEST_F(Brask, ErrorLinePrintsThirtyTwoBitsOfTheMask) {
  braskMessage m{};
  m.u32MsgId = 12;
  m.eMsgType = braskMsgNotify;
  m.eBraskMethod = braskMethodGetBraskMode;
  m.eBraskHeaderMask = braskHeaderMaskNotification;
  // The mode is bit 6, giving 0x40, while held is bit 34. The printed mask keeps only the lower 32
  // bits, so held leaves no trace in the expected line.
  m.sBraskParams.eBraskParamMask = braskParamMaskMode | braskParamMaskHeld;
  // Has to exist before the call whose output it collects.
  test_support::LogCapture log;
  EXPECT_EQ(U_BLUETOOTH_BRASK_nExecuteBraskMessage(&m), -1);
  EXPECT_TRUE(
      log.contains("U_BLUETOOTH_BRASK_nHandleError: msgid = 12, type = 2, method = 1, header = 0x0000008f, "
                   "param mask = 0x00000040"));
}

// ---- Senders ----

TEST_F(Brask, EverySenderBuildsAVersionOneCommand) {
  own_link1();
  braskAddress a = address(0x07);
  // The members start at BD_ADDR0, so BD_ADDR5 is 1. As the text begins with BD_ADDR5, it reads
  // 01:02:03:04:05:06.
  BD_ADDR_t mac{6, 5, 4, 3, 2, 1};
  // The calls are made in method order, 0 to 26. The loops below use the index as method number,
  // as offset from id 1001 and as position in the list of inputs, so a call moved or inserted here
  // breaks all three.
  U_BLUETOOTH_BRASK_nSetBraskMode(&a, braskModeSoftBottom, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nGetBraskMode(&a, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nNotifyBraskMode(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nDeployBrask(&a, braskTargetAll, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nRetractBrask(&a, braskTargetLeft, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nPauseBrask(&a, braskTargetRight, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nGetBraskState(&a, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nNotifyBraskState(&a, FALSE, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nGetBraskDepth(&a, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nNotifyBraskDepth(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nSetBraskLeds(&a, braskLedAccent, braskIntensityHigh, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nGetBraskLeds(&a, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nNotifyBraskLeds(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nCycleBraskLeds(&a, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nSetAccessoryPower(&a, braskTargetAll, braskPowerOn, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nGetAccessoryPower(&a, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nNotifyAccessoryPower(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nPairingEvent(&a, braskPairingEventTimeout, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nSetBraskDesignation(&a, braskDesignationRight, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nReverseBraskDesignation(&a, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nSetManualMode(&a, braskTargetLeft, TRUE, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nForgetDevice(&a, &mac, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nGetDeviceInfo(&a, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nStartSwUpdate(&a, nullptr, 65536, nullptr);
  U_BLUETOOTH_BRASK_nQueryPort(&a, 3, nullptr, nullptr);
  U_BLUETOOTH_BRASK_nDisconnectPort(&a, 4, nullptr, nullptr);
  // All 64 bits are set. The composer writes the number as a signed one, so the expected text
  // shows -1.
  U_BLUETOOTH_BRASK_nSendAuthenticationCommand(&a, nullptr, 5, 0xFFFFFFFFFFFFFFFFull, nullptr);
  ASSERT_EQ(sent1().size(), 27u);
  for (size_t i = 0; i < sent1().size(); ++i) {
    const braskMessage& m = sent1()[i].msg;
    SCOPED_TRACE(sent1()[i].text);
    EXPECT_EQ(m.eBraskMethod, static_cast<braskMethod>(i));
    EXPECT_EQ(m.u32MsgId, 1001u + i);
    EXPECT_EQ(m.u32ApiVer, 1u);
    EXPECT_EQ(m.eBraskHeaderMask, braskHeaderMaskCmd);
    EXPECT_EQ(m.eBraskPeerType, braskPeerTypeBrask);
    // Ties the senders to the table of expected parameters: each sets exactly the mask that the
    // table lists for a command of its method.
    EXPECT_EQ(m.sBraskParams.eBraskParamMask, u_bluetooth_brask::s_braskExpectedParamMask[m.eBraskMethod][braskMsgCmd]);
    EXPECT_NE(sent1()[i].text.find("\"apiver\" : 1"), std::string::npos);
  }
  // What Python reads of each: the method's parameters, by name, in the composer's order.
  const char* const inputs[] = {
      R"({"mode":"braskModeSoftBottom"})",
      "null",
      R"({"enable":true})",
      R"({"target":"braskTargetAll"})",
      R"({"target":"braskTargetLeft"})",
      R"({"target":"braskTargetRight"})",
      "null",
      R"({"enable":false})",
      "null",
      R"({"enable":true})",
      R"({"ledType":"braskLedAccent","ledIntensity":"braskIntensityHigh"})",
      "null",
      R"({"enable":true})",
      "null",
      R"({"accessoryPower":"braskPowerOn","target":"braskTargetAll"})",
      "null",
      R"({"enable":true})",
      R"({"pairingEvent":"braskPairingEventTimeout"})",
      R"({"designation":"braskDesignationRight"})",
      "null",
      R"({"enable":true,"target":"braskTargetLeft"})",
      R"({"macAddress":"01:02:03:04:05:06"})",
      "null",
      R"({"numBytes":65536})",
      R"({"port":3})",
      R"({"port":4})",
      R"({"encryptionKey":5,"data":-1})",
  };
  std::string lines;
  for (size_t i = 0; i < sent1().size(); ++i) {
    // The table row is i + 1 because of the "Unknown" row, while the id and the input go by i
    // itself.
    const std::string expected = "{\"apiver\":1,\"id\":" + std::to_string(1001 + i) +
                                 ",\"type\":\"braskMsgCmd\",\"method\":\"" +
                                 u_bluetooth_brask::s_braskMethodTable[i + 1].name + "\",\"input\":" + inputs[i] + "}";
    lines += accessory_test::hex(sent1()[i].text) + " " + accessory_test::hex(expected) + "\n";
  }
  const std::string file = accessory_test::temp_file("brask_commands.txt", lines);
  const accessory_test::Run r = accessory_test::run(
      accessory_test::python() + accessory_test::source("tests/accessory/anchor_oracle.py") + " " + file);
  EXPECT_EQ(r.out, "checked 27\n");
  // Without a transmit callback: -1, and the id still advances.
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(nullptr, nullptr);
  EXPECT_EQ(U_BLUETOOTH_BRASK_nGetBraskMode(&a, nullptr, nullptr), -1);
  // The 27 commands used 1001 to 1027 and the failed one took 1028, so the next is 1029. An id is
  // spent before it is known whether the message can be sent.
  EXPECT_EQ(U_BLUETOOTH_BRASK_u32NextMsgIdForTests(), 1029u);
  // The notification senders send nothing.
  EXPECT_EQ(U_BLUETOOTH_BRASK_nSendBraskModeNotification(&a, braskModeStandard), -1);
  EXPECT_EQ(U_BLUETOOTH_BRASK_nSendBraskStateNotification(&a, braskStateHome, braskStateHome), -1);
  EXPECT_EQ(U_BLUETOOTH_BRASK_nSendBraskDepthNotification(&a, 1, 2), -1);
  EXPECT_EQ(U_BLUETOOTH_BRASK_nSendBraskLedsNotification(&a, braskLedWork, braskIntensityLow, braskIntensityLow), -1);
  EXPECT_EQ(U_BLUETOOTH_BRASK_nSendAccessoryPowerNotification(&a, braskPowerOn, braskPowerOff), -1);
}

// ---- The two versions side by side ----

TEST_F(Brask, BothVersionsInOneThread) {
  own_link1();
  own_link();
  // Both versions talk to the same address on purpose, so that only their separate state can keep
  // their entries apart.
  braskAddress a = address(0x31);
  for (int round = 0; round < 3; ++round) {
    U_BLUETOOTH_BRASK_nSetBraskMode(&a, braskModeRoughWater, on_result, nullptr);
    // This mode is known to version 2 but refused by version 1's parser. No callback is given, yet
    // each request still takes an entry in version 2's registry, as the count of 3 further down
    // shows.
    U_BLUETOOTH_ANCHOR_nSetBraskMode(&a, braskModeAutoBottom, nullptr, nullptr);
  }
  ASSERT_EQ(sent1().size(), 3u);
  ASSERT_EQ(anchor_test::sent().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // The calls alternate, so a shared counter would leave gaps, 1001, 1003, 1005 on one side.
    // Both sides run through 1001 to 1003 without any.
    EXPECT_EQ(sent1()[i].msg.u32MsgId, 1001u + i);
    EXPECT_EQ(anchor_test::sent()[i].msg.u32MsgId, 1001u + i);
    EXPECT_NE(sent1()[i].text.find("\"apiver\" : 1"), std::string::npos);
    EXPECT_NE(sent1()[i].text.find("braskModeRoughWater"), std::string::npos);
    EXPECT_NE(anchor_test::sent()[i].text.find("\"apiver\" : 2"), std::string::npos);
    EXPECT_NE(anchor_test::sent()[i].text.find("braskModeAutoBottom"), std::string::npos);
  }
  // Each version's text is refused by the other's parser where they differ.
  braskMessage m;
  EXPECT_EQ(parse1(anchor_test::sent()[0].text, &m), -1);
  EXPECT_EQ(parse1(sent1()[0].text, &m), 0);
  // The registries are apart: version 1's answer does not reach version 2.
  EXPECT_EQ(anchor_test::count_entries(), 3);
  EXPECT_EQ(count_entries1(), 3);
  // The answer's id is in use in both registries at this moment, with the same address and method.
  // The 5 comes from on_result, which was registered with version 1.
  EXPECT_EQ(receive1(response(1001, "setBraskMode", "braskResultSuccess", "null"), a), 5);
  // Three entries share the address and the method, and just the one with id 1001 is freed, so the
  // id takes part in the match.
  EXPECT_EQ(count_entries1(), 2);
  EXPECT_EQ(anchor_test::count_entries(), 3);
}

}  // namespace

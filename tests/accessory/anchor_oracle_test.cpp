// The anchor protocol's composer against Python's json module, and random
// messages of every method and message type read back by the parser.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "anchor_env.h"
#include "oracle.h"

namespace {

using namespace anchor_test;
using namespace u_bluetooth_anchor;

// A random message of one of the protocol's forms, with the bytes its
// transfer data points to.
struct Sample {
  // The value-initialised message starts all zero, and random_message() then overwrites the fields
  // it needs.
  braskMessage m{};
  // The message's pu8TransferData points into this buffer, so it must live as long as the message
  // is used. Moving a Sample keeps the pointer good because a moved vector hands over its storage;
  // a copy would still point at the original's bytes.
  std::vector<U8> bytes;
};

// Row 0 of the table is never chosen: the index runs from 1 to N - 1, so a table of four rows
// gives rows 1, 2 or 3. The table needs at least two rows, since N = 1 would make the modulus
// zero.
template <typename T, int N>
T pick(std::mt19937& rng, const NameRow<T> (&table)[N]) {
  return table[1 + rng() % (N - 1)].value;
}

// The length is 0 to longest inclusive, so empty strings occur too. The alphabet holds no quote,
// backslash or control character, which lets quoted() wrap the result without escaping.
std::string random_text(std::mt19937& rng, size_t longest) {
  static const char chars[] = "abcXYZ019 _-.:#";
  std::string s(rng() % (longest + 1), ' ');
  // The minus one leaves out the literal's terminating zero, which would otherwise cut the string
  // short once it is copied as a C string.
  for (char& c : s) c = chars[rng() % (sizeof chars - 1)];
  return s;
}

Sample random_message(std::mt19937& rng) {
  Sample s;
  braskMessage& m = s.m;
  const int method = static_cast<int>(rng() % braskMethodCount);
  // Cmd, Rsp and Nak can be drawn for every method. Notify joins the choice only where the
  // expected-mask table defines a notification for the method.
  std::vector<braskMsgType> types = {braskMsgCmd, braskMsgRsp, braskMsgNak};
  if (s_braskExpectedParamMask[method][braskMsgNotify] != braskParamMaskNotUsed) types.push_back(braskMsgNotify);
  const braskMsgType type = types[rng() % types.size()];
  // Indexed by the message type, so the entries must stay in the numeric order of braskMsgType:
  // Cmd, Rsp, Notify, Nak.
  static const braskHeaderMask headers[] = {braskHeaderMaskCmd, braskHeaderMaskRsp, braskHeaderMaskNotification,
                                            braskHeaderMaskNak};
  m.u32ApiVer = 1 + rng() % 2;
  // Ids run from 0 to 0x7FFFFFFE, so they also fit a signed 32-bit integer.
  m.u32MsgId = static_cast<U32>(rng() % 0x7FFFFFFF);
  m.eMsgType = type;
  m.eBraskMethod = static_cast<braskMethod>(method);
  m.eBraskHeaderMask = headers[type];
  // Only a response gets a random result code. The other types hold one fixed code, which is
  // written or compared only if their header mask has the result bit.
  m.eBraskResult = type == braskMsgRsp ? pick(rng, s_braskResultCodeTable) : braskResultInvalidHeader;
  braskParams& p = m.sBraskParams;
  // The mask alone decides which parameters belong to the message. All the fields below are filled
  // regardless, so a composer that writes a parameter outside the mask, or drops one inside it, no
  // longer matches expected_json().
  p.eBraskParamMask = s_braskExpectedParamMask[method][type];
  // The cast uses all 32 bits of the draw, so about half of these numbers come out negative and
  // the sign is exercised as well.
  auto num = [&] { return static_cast<S32>(rng()); };
  p.nLeftDepth = num(), p.nRightDepth = num(), p.nNumBytes = num(), p.nVersion = num(), p.nBattery = num();
  p.nPort = num(), p.nKey = num(), p.nMediumSpeed = num(), p.nLowSpeed = num(), p.nHighSpeed = num();
  p.nDeploySensitivity = num(), p.nDeploySensitivityRight = num(), p.nStowSensitivity = num();
  p.nStowSensitivityRight = num(), p.nLogCount = num(), p.nLogIndex = num(), p.nValue = num();
  // Two 32-bit draws fill all 64 bits. The top bit is often set, and expected_json() then shows
  // the value as a negative number.
  p.u64AuthData = (static_cast<U64>(rng()) << 32) | rng();
  p.eAccessoryPower = pick(rng, s_braskPowerTable);
  p.eLeftAccessoryPower = pick(rng, s_braskPowerTable);
  p.eRightAccessoryPower = pick(rng, s_braskPowerTable);
  p.eMode = pick(rng, s_braskModeTable);
  p.eTarget = pick(rng, s_braskTargetTable);
  p.eDesignation = pick(rng, s_braskDesignationTable);
  p.eLeftState = pick(rng, s_braskStateTable);
  p.eRightState = pick(rng, s_braskStateTable);
  p.eLedType = pick(rng, s_braskLedTable);
  p.eLedIntensity = pick(rng, s_braskIntensityTable);
  p.ePanelIntensity = pick(rng, s_braskIntensityTable);
  p.eSpeed = pick(rng, s_braskSpeedTable);
  p.eActiveAnchoring = pick(rng, s_braskActiveAnchoringTable);
  p.ePeerType = pick(rng, s_braskPeerTable);
  p.ePairingEvent = pick(rng, s_braskPairingEventTable);
  // The last byte is drawn from 1 to 255, so the address is never all zero.
  p.tBdMacAddress = BD_ADDR_t{static_cast<U8>(rng()), static_cast<U8>(rng()), static_cast<U8>(rng()),
                              static_cast<U8>(rng()), static_cast<U8>(rng()), static_cast<U8>(1 + rng() % 255)};
  // With the terminating zero, the longest name takes 33 bytes and the longest serial number 17,
  // so both arrays must be at least that large. Raising either limit means checking the array size
  // first.
  std::strcpy(p.cDeviceName, random_text(rng, 32).c_str());
  std::strcpy(p.cSerialNumber, random_text(rng, 16).c_str());
  p.bEnable = static_cast<BOOLEAN>(rng() % 2);
  p.bConnected = static_cast<BOOLEAN>(rng() % 2);
  p.bHeld = static_cast<BOOLEAN>(rng() % 2);
  // Two capitals, a small letter and a digit: all four bytes are printable and none needs escaping
  // in JSON.
  p.fcid = MAKE_FOURCHARID(static_cast<char>('A' + rng() % 26), static_cast<char>('A' + rng() % 26),
                           static_cast<char>('a' + rng() % 26), static_cast<char>('0' + rng() % 10));
  // Sizes run from 0 to 399. The pointer is taken only after the resize, which may move the
  // storage, and an empty buffer is passed as a null pointer with size 0.
  s.bytes.resize(rng() % 400);
  for (U8& b : s.bytes) b = static_cast<U8>(rng());
  p.pu8TransferData = s.bytes.empty() ? nullptr : s.bytes.data();
  p.nTransferSize = static_cast<S32>(s.bytes.size());
  return s;
}

// Adds the quotes and nothing else, so the text must be non-null and free of characters that JSON
// escapes.
std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

// The expected object, written compactly from the message's fields.
std::string expected_json(const braskMessage& m) {
  // The text has no blanks, while the composer puts them around its colons, so the two are never
  // compared as strings here. Both go to the Python script instead.
  std::ostringstream o;
  o << "{\"apiver\":" << m.u32ApiVer << ",\"id\":" << m.u32MsgId << ",\"type\":"
    << quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskMsg(m.eMsgType))
    << ",\"method\":" << quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskMethod(m.eBraskMethod));
  if ((m.eBraskHeaderMask & braskHeaderMaskResult) != 0) {
    o << ",\"result\":" << quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskResultCode(m.eBraskResult));
  }
  // For a Nak the key falls through to "notify", but it is not used: the next line closes the
  // object after the header, without any parameter member.
  const char* key = m.eMsgType == braskMsgCmd ? "input" : m.eMsgType == braskMsgRsp ? "output" : "notify";
  if (m.eMsgType == braskMsgNak) return o.str() + "}";
  const braskParams& p = m.sBraskParams;
  o << ",\"" << key << "\":";
  // A message whose method and type take no parameters still has its member, with null in place of
  // an object. A command then ends in "input":null}.
  if (p.eBraskParamMask == 0) return o.str() + "null}";
  o << "{";
  // Stays true until a parameter is really written, so the first one present gets no comma,
  // however many absent ones were skipped before it.
  bool first = true;
  // The value is worked out before the bit is tested. Each name lookup and hex() call below
  // therefore runs even for a parameter that is left out, and has to cope with whatever the unused
  // field holds.
  auto put = [&](braskParamMask bit, const char* name, const std::string& value) {
    if ((p.eBraskParamMask & bit) == 0) return;
    o << (first ? "" : ",") << "\"" << name << "\":" << value;
    first = false;
  };
  auto b = [](BOOLEAN v) { return std::string(v ? "true" : "false"); };
  auto n = [](long long v) { return std::to_string(v); };
  char mac[20];
  // The address is written from BD_ADDR5 down to BD_ADDR0, in capital hex digits. Six pairs and
  // five colons make 17 characters, which fit the 20 bytes along with the terminating zero.
  std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", p.tBdMacAddress.BD_ADDR5, p.tBdMacAddress.BD_ADDR4,
                p.tBdMacAddress.BD_ADDR3, p.tBdMacAddress.BD_ADDR2, p.tBdMacAddress.BD_ADDR1, p.tBdMacAddress.BD_ADDR0);
  // The characters are taken from the lowest byte up, so 0x4C544153 gives 'S', 'A', 'T', 'L'. The
  // fifth element ends the string for quoted().
  const char fcid[5] = {static_cast<char>(p.fcid), static_cast<char>(p.fcid >> 8), static_cast<char>(p.fcid >> 16),
                        static_cast<char>(p.fcid >> 24), 0};
  put(braskParamMaskEnable, "enable", b(p.bEnable));
  put(braskParamMaskLeftDepth, "leftDepth", n(p.nLeftDepth));
  put(braskParamMaskRightDepth, "rightDepth", n(p.nRightDepth));
  put(braskParamMaskAccessoryPower, "accessoryPower", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskPower(p.eAccessoryPower)));
  put(braskParamMaskLeftAccessoryPower, "leftAccessoryPower",
      quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskPower(p.eLeftAccessoryPower)));
  put(braskParamMaskRightAccessoryPower, "rightAccessoryPower",
      quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskPower(p.eRightAccessoryPower)));
  put(braskParamMaskMode, "mode", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskMode(p.eMode)));
  put(braskParamMaskTarget, "target", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskTarget(p.eTarget)));
  put(braskParamMaskDesignation, "designation", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskDesignation(p.eDesignation)));
  put(braskParamMaskLeftState, "leftState", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskState(p.eLeftState)));
  put(braskParamMaskRightState, "rightState", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskState(p.eRightState)));
  put(braskParamMaskLedType, "ledType", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskLed(p.eLedType)));
  put(braskParamMaskLedIntensity, "ledIntensity", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskIntensity(p.eLedIntensity)));
  put(braskParamMaskPanelIntensity, "panelIntensity",
      quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskIntensity(p.ePanelIntensity)));
  put(braskParamMaskMacAddress, "macAddress", quoted(mac));
  put(braskParamMaskPeerType, "peerType", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskPeer(p.ePeerType)));
  put(braskParamMaskDeviceName, "deviceName", quoted(p.cDeviceName));
  put(braskParamMaskVersion, "version", n(p.nVersion));
  put(braskParamMaskNumBytes, "numBytes", n(p.nNumBytes));
  put(braskParamMaskEncryptionKey, "encryptionKey", n(p.nKey));
  // The unsigned 64-bit value is expected as a signed number: 18446744073709551615 appears as -1.
  put(braskParamMaskData, "data", n(static_cast<long long>(p.u64AuthData)));
  put(braskParamMaskConnected, "connected", b(p.bConnected));
  put(braskParamMaskBattery, "battery", n(p.nBattery));
  put(braskParamMaskSerialNumber, "serialNumber", quoted(p.cSerialNumber));
  put(braskParamMaskPairingEvent, "pairingEvent", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskPairingEvent(p.ePairingEvent)));
  put(braskParamMaskPort, "port", n(p.nPort));
  put(braskParamMaskSpeed, "speed", quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskSpeed(p.eSpeed)));
  put(braskParamMaskMediumSpeed, "mediumSpeed", n(p.nMediumSpeed));
  put(braskParamMaskLowSpeed, "lowSpeed", n(p.nLowSpeed));
  put(braskParamMaskHighSpeed, "highSpeed", n(p.nHighSpeed));
  put(braskParamMaskDeploySensitivity, "deploySensitivity", n(p.nDeploySensitivity));
  put(braskParamMaskDeploySensitivityRight, "deploySensitivityRight", n(p.nDeploySensitivityRight));
  put(braskParamMaskStowSensitivity, "stowSensitivity", n(p.nStowSensitivity));
  put(braskParamMaskStowSensitivityRight, "stowSensitivityRight", n(p.nStowSensitivityRight));
  put(braskParamMaskActiveAnchoring, "activeAnchoring",
      quoted(U_BLUETOOTH_ANCHOR_pcComposeBraskActiveAnchoring(p.eActiveAnchoring)));
  put(braskParamMaskLogCount, "logCount", n(p.nLogCount));
  put(braskParamMaskLogIndex, "logIndex", n(p.nLogIndex));
  // JSON has no type for raw bytes, so they are expected as a pair of a "__bytes__" marker and the
  // hex digits.
  put(braskParamMaskTransferData, "transferData",
      "[\"__bytes__\",\"" + accessory_test::hex(p.pu8TransferData, static_cast<size_t>(p.nTransferSize)) + "\"]");
  put(braskParamMaskFcid, "fcid", quoted(fcid));
  put(braskParamMaskValue, "value", n(p.nValue));
  put(braskParamMaskHeld, "held", b(p.bHeld));
  // The first brace closes the parameter object, the second the whole message.
  return o.str() + "}}";
}

// The parsed message equals the composed one in every field it carries.
void expect_same(const braskMessage& a, const braskMessage& b) {
  EXPECT_EQ(a.u32ApiVer, b.u32ApiVer);
  EXPECT_EQ(a.u32MsgId, b.u32MsgId);
  EXPECT_EQ(a.eMsgType, b.eMsgType);
  EXPECT_EQ(a.eBraskMethod, b.eBraskMethod);
  EXPECT_EQ(a.eBraskHeaderMask, b.eBraskHeaderMask);
  // The result means something only when the header mask has its bit; otherwise the two sides may
  // differ in it.
  if ((a.eBraskHeaderMask & braskHeaderMaskResult) != 0) {
    EXPECT_EQ(a.eBraskResult, b.eBraskResult);
  }
  // A Nak carries no parameters, so neither its mask nor its parameter fields are compared.
  if (a.eMsgType == braskMsgNak) return;
  const braskParams& p = a.sBraskParams;
  const braskParams& q = b.sBraskParams;
  // The rest uses one mask for both sides, so the masks must agree first. A failed ASSERT leaves
  // only this function; the caller goes on and still frees the parsed message.
  ASSERT_EQ(p.eBraskParamMask, q.eBraskParamMask);
  const braskParamMask k = p.eBraskParamMask;
// Compares one field if its bit is set, and names the field on failure. It relies on p, q and k
// being in scope, and fits only fields that EXPECT_EQ compares by value; arrays and pointed-to
// data are handled separately below.
#define SAME_FIELD(bit, field)                       \
  if ((k & (bit)) != 0) {                      \
    EXPECT_EQ(p.field, q.field) << #field;     \
  }
  SAME_FIELD(braskParamMaskEnable, bEnable);
  SAME_FIELD(braskParamMaskLeftDepth, nLeftDepth);
  SAME_FIELD(braskParamMaskRightDepth, nRightDepth);
  SAME_FIELD(braskParamMaskAccessoryPower, eAccessoryPower);
  SAME_FIELD(braskParamMaskLeftAccessoryPower, eLeftAccessoryPower);
  SAME_FIELD(braskParamMaskRightAccessoryPower, eRightAccessoryPower);
  SAME_FIELD(braskParamMaskMode, eMode);
  SAME_FIELD(braskParamMaskTarget, eTarget);
  SAME_FIELD(braskParamMaskDesignation, eDesignation);
  SAME_FIELD(braskParamMaskLeftState, eLeftState);
  SAME_FIELD(braskParamMaskRightState, eRightState);
  SAME_FIELD(braskParamMaskLedType, eLedType);
  SAME_FIELD(braskParamMaskLedIntensity, eLedIntensity);
  SAME_FIELD(braskParamMaskPanelIntensity, ePanelIntensity);
  SAME_FIELD(braskParamMaskPeerType, ePeerType);
  SAME_FIELD(braskParamMaskVersion, nVersion);
  SAME_FIELD(braskParamMaskNumBytes, nNumBytes);
  SAME_FIELD(braskParamMaskConnected, bConnected);
  SAME_FIELD(braskParamMaskBattery, nBattery);
  SAME_FIELD(braskParamMaskPairingEvent, ePairingEvent);
  SAME_FIELD(braskParamMaskPort, nPort);
  SAME_FIELD(braskParamMaskEncryptionKey, nKey);
  SAME_FIELD(braskParamMaskData, u64AuthData);
  SAME_FIELD(braskParamMaskSpeed, eSpeed);
  SAME_FIELD(braskParamMaskMediumSpeed, nMediumSpeed);
  SAME_FIELD(braskParamMaskActiveAnchoring, eActiveAnchoring);
  SAME_FIELD(braskParamMaskLogCount, nLogCount);
  SAME_FIELD(braskParamMaskLogIndex, nLogIndex);
  SAME_FIELD(braskParamMaskFcid, fcid);
  SAME_FIELD(braskParamMaskValue, nValue);
  SAME_FIELD(braskParamMaskHeld, bHeld);
  SAME_FIELD(braskParamMaskLowSpeed, nLowSpeed);
  SAME_FIELD(braskParamMaskHighSpeed, nHighSpeed);
  SAME_FIELD(braskParamMaskDeploySensitivity, nDeploySensitivity);
  SAME_FIELD(braskParamMaskDeploySensitivityRight, nDeploySensitivityRight);
  SAME_FIELD(braskParamMaskStowSensitivity, nStowSensitivity);
  SAME_FIELD(braskParamMaskStowSensitivityRight, nStowSensitivityRight);
#undef SAME_FIELD
  // Compared as C strings, because bytes after the terminating zero are not part of the value and
  // may differ.
  if ((k & braskParamMaskDeviceName) != 0) {
    EXPECT_STREQ(p.cDeviceName, q.cDeviceName);
  }
  if ((k & braskParamMaskSerialNumber) != 0) {
    EXPECT_STREQ(p.cSerialNumber, q.cSerialNumber);
  }
  if ((k & braskParamMaskMacAddress) != 0) {
    EXPECT_EQ(std::memcmp(&p.tBdMacAddress, &q.tBdMacAddress, sizeof p.tBdMacAddress), 0);
  }
  if ((k & braskParamMaskTransferData) != 0) {
    // The sizes must match before the bytes are compared, or memcmp could read past the end of the
    // shorter buffer.
    ASSERT_EQ(p.nTransferSize, q.nTransferSize);
    // For an empty transfer the composed side has a null pointer, which must not be passed to
    // memcmp even with length 0.
    if (p.nTransferSize > 0) {
      EXPECT_EQ(std::memcmp(p.pu8TransferData, q.pu8TransferData, static_cast<size_t>(p.nTransferSize)), 0);
    }
  }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class AnchorOracle : public AnchorFixture {};

TEST_F(AnchorOracle, ComposedTextsLoadInPythonAndParseBack) {
  // A fixed seed gives the same messages in each run, so the index in a failure's trace leads back
  // to the same message. Adding or removing a draw in random_message() changes all the messages
  // after it.
  std::mt19937 rng(20261212);
  std::string lines;
  for (int i = 0; i < 600; ++i) {
    Sample s = random_message(rng);
    SCOPED_TRACE(i);
    const std::string text = compose(&s.m);
    ASSERT_NE(text, "<failed>");
    // One line per message: the composed text, a space, then the expected text. Both are in hex,
    // so blanks, quotes or line breaks inside them can't be mistaken for the separators.
    lines += accessory_test::hex(text) + " " + accessory_test::hex(expected_json(s.m)) + "\n";
    braskMessage back;
    ASSERT_EQ(parse(text, &back), 0) << text;
    expect_same(s.m, back);
    // Freed only after expect_same(), which still reads the transfer bytes through this message.
    U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&back);
  }
  // Each parsed message has been freed by now, so a count other than zero means that a parse or a
  // free lost track of a transfer packet.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(), 0);
  const std::string file = accessory_test::temp_file("anchor_composed.txt", lines);
  const accessory_test::Run r = accessory_test::run(accessory_test::python() +
                                                    accessory_test::source("tests/accessory/anchor_oracle.py") + " " +
                                                    file);
  EXPECT_EQ(r.status, 0);
  // The count must equal the number of loop passes. It catches a script that ends normally without
  // having checked each line.
  EXPECT_EQ(r.out, "checked 600\n");
}

// Every sender's command, as the owner composes it, loads in Python to the
// stated object and carries exactly its method's Cmd parameters.
TEST_F(AnchorOracle, EverySendersCommand) {
  own_link();
  braskAddress a = address(0x07);
  BD_ADDR_t mac{6, 5, 4, 3, 2, 1};
  // Each call from here to the reset at the end must add exactly one entry to sent(), in this
  // order. The checks below depend on both the count of 62 and the positions, so a sender added
  // here changes the numbers there.
  U_BLUETOOTH_ANCHOR_nSetBraskMode(&a, braskModeAutoBottom, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetBraskMode(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyBraskMode(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nDeployBrask(&a, braskTargetAll, FALSE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nRetractBrask(&a, braskTargetLeft, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nPauseBrask(&a, braskTargetRight, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetBraskState(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyBraskState(&a, FALSE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetBraskDepth(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyBraskDepth(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetBraskLeds(&a, braskLedAccent, braskIntensityHigh, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetBraskLeds(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyBraskLeds(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nCycleBraskLeds(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetAccessoryPower(&a, braskTargetLeft, braskPowerOn, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetAccessoryPower(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyAccessoryPower(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nPairingEvent(&a, braskPairingEventPairedLowEnergy, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetBraskDesignation(&a, braskDesignationRight, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nReverseBraskDesignation(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetManualMode(&a, braskTargetAll, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nForgetDevice(&a, &mac, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetDeviceInfo(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nStartSwUpdate(&a, nullptr, 65536, nullptr);
  U_BLUETOOTH_ANCHOR_nQueryPort(&a, 2, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nDisconnectPort(&a, 3, nullptr, nullptr);
  // The largest unsigned 64-bit value, to show how the composer writes a number beyond the signed
  // range; the last check of this test looks for it.
  U_BLUETOOTH_ANCHOR_nSendAuthenticationCommand(&a, nullptr, 9, 18446744073709551615ull, nullptr);
  U_BLUETOOTH_nConnectToFactoryTest(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetAnchorSpeed(&a, braskSpeedMedium, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetAnchorSpeed(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyAnchorSpeed(&a, TRUE, nullptr, nullptr);
  // A negative speed, so that a sign also passes through a sender.
  U_BLUETOOTH_ANCHOR_nSetMediumSpeed(&a, -5, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetMediumSpeed(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyMediumSpeed(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetLowSpeed(&a, 1, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetLowSpeed(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyLowSpeed(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetHighSpeed(&a, 9, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetHighSpeed(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyHighSpeed(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetDeploySensitivity(&a, 2, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetDeploySensitivity(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyDeploySensitivity(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetDeploySensitivityRight(&a, 2, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetDeploySensitivityRight(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyDeploySensitivityRight(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetStowSensitivity(&a, 2, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetStowSensitivity(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyStowSensitivity(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetStowSensitivityRight(&a, 2, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetStowSensitivityRight(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyStowSensitivityRight(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetActiveAnchoring(&a, braskActiveAnchoringDisabled, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetActiveAnchoring(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyActiveAnchoring(&a, TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetLogCount(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nReadLog(&a, 17, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nEraseLogs(&a, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nSetDatabaseItem(&a, FOURCC("SATL"), 2, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nGetDatabaseItem(&a, FOURCC("SATL"), nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyDatabaseItem(&a, FOURCC("SATL"), TRUE, nullptr, nullptr);
  U_BLUETOOTH_ANCHOR_nResetFactoryDefaults(&a, nullptr, nullptr);
  // An ASSERT, because the test later reads entry 26 directly and must not go on with a shorter
  // list.
  ASSERT_EQ(sent().size(), 62u);
  std::string lines;
  bool methods[braskMethodCount] = {};
  for (size_t i = 0; i < sent().size(); ++i) {
    const braskMessage& m = sent()[i].msg;
    SCOPED_TRACE(sent()[i].text);
    // Ids are consecutive in sending order: the first command has 1001 and the last, at index 61,
    // has 1062.
    EXPECT_EQ(m.u32MsgId, 1001u + i);
    // The masks must be equal, so a sender fails both when it leaves out a parameter of its method
    // and when it sets one too many.
    EXPECT_EQ(m.sBraskParams.eBraskParamMask, s_braskExpectedParamMask[m.eBraskMethod][braskMsgCmd]);
    methods[m.eBraskMethod] = true;
    lines += accessory_test::hex(sent()[i].text) + " " + accessory_test::hex(expected_json(m)) + "\n";
  }
  // Each method must have been sent at least once. A method added to the enum makes this fail
  // until a call to its sender joins the list above.
  for (bool seen : methods) EXPECT_TRUE(seen);
  const std::string file = accessory_test::temp_file("anchor_commands.txt", lines);
  const accessory_test::Run r = accessory_test::run(accessory_test::python() +
                                                    accessory_test::source("tests/accessory/anchor_oracle.py") + " " +
                                                    file);
  EXPECT_EQ(r.out, "checked 62\n");
  // Index 26 is the 27th call, the authentication command. Its data of 18446744073709551615 must
  // stand in the text as -1, with the composer's own blanks around the colon.
  EXPECT_NE(sent()[26].text.find("\"data\" : -1"), std::string::npos);
}

}  // namespace

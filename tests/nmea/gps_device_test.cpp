// Proprietary and device sentences (receiver announcements, u-blox, SiRF,
// the heading sensor and the remote-control dongle) and the heading sensor's
// calibration, menus and heading rule.
#include <cstring>
#include <string>
#include <vector>

#include "gps_env.h"
#include "nmea/t_nmea_parse.h"

namespace {

using namespace gps_test;

// One posted remote-control message in flat form, so that a test can compare it after the message
// itself has been freed. Which message fields fill a and b depends on type; fields that a type
// does not use stay 0 or empty.
struct Remote {
  U32 type = 0;
  U32 a = 0, b = 0;  // key and state, status type, or the generic value
  std::string status;
};
// Global because record_remote() gets nothing but the message and so has nowhere else to leave its
// result. SetUp() empties it, so entries do not leak from one test into the next.
std::vector<Remote> g_remote;

// Replaces the posting step through the postRemote hook. It owns the message it is handed: it
// reads eMsgtype through the generic layout first, picks the matching struct from that, copies the
// fields and then frees the message.
void record_remote(MsgHeader* h) {
  auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
  EXPECT_EQ(g->Cmd, CMD_ID_BLUETOOTH_REMOTE_RX);
  const U32 type = reinterpret_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(h)->eMsgtype;
  Remote r{type, 0, 0, ""};
  if (type == BLUETOOTH_TYPE_BUTTON) {
    auto* m = reinterpret_cast<MSG_BLUETOOTH_REMOTE_BUTTON*>(h);
    r.a = m->eRemoteKey;
    r.b = m->eRemoteKeyState;
  } else if (type == BLUETOOTH_TYPE_STATUS) {
    auto* m = reinterpret_cast<MSG_BLUETOOTH_REMOTE_STATUS*>(h);
    r.a = m->eStatusType;
    // The explicit length keeps zero bytes that a plain C string copy would stop at: a status of
    // "AB" is recorded as eight bytes, two letters and six zeros.
    r.status.assign(reinterpret_cast<const char*>(m->au8Status), sizeof m->au8Status);
  } else {
    r.a = reinterpret_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(h)->u8Value;
  }
  g_remote.push_back(r);
  H_MEMORY_vFree(h);
}

class GpsDevice : public GpsFixture {
 protected:
  // The base must run first, since it fills the hook table and starts the task. The table is
  // installed a second time because postRemote is set only after the base has installed it.
  void SetUp() override {
    GpsFixture::SetUp();
    g_remote.clear();
    hooks_.table.postRemote = record_remote;
    hooks_.install();
  }
  // A sentence as the framing hands it on: without '$', with its checksum.
  static void parse(const std::string& body, NMEA_PORT_INFO* port) {
    // nmea() yields "$body*HH" with CR and LF. Dropping the first character and the last two
    // leaves "body*HH", so "PTSI102" is passed on as "PTSI102*2D".
    std::string s = nmea(body).substr(1);
    s.resize(s.size() - 2);
    // The parser takes a writable, zero-terminated buffer; a vector adds no terminator of its own,
    // hence the push_back.
    std::vector<char> text(s.begin(), s.end());
    text.push_back('\0');
    T_NMEA_vParseSentence(text.data(), port);
  }
  // The parameter type admits only arrays of five characters, that is a four-letter literal with
  // its zero, so an id of the wrong length does not compile.
  static bool has(const char (&id)[5]) {
    DB_DATA_TYPE v{};
    return H_DATABASE_bFetch(FOURCC(id), &v, nullptr, nullptr) != FALSE;
  }
  // A failed fetch is reported with the item's id, but the test goes on with v, which starts at 0.
  static S32 s32(const char (&id)[5]) {
    S32 v = 0;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FOURCC(id), &v, nullptr, nullptr)) << id;
    return v;
  }
};

TEST_F(GpsDevice, DongleSentencesGoToTheRemoteControlTask) {
  // Number fields are hexadecimal: "1F" arrives as 31 and "0A" as 10. A status text is cut or
  // zero-filled to eight bytes, so "ABCDEFGHIJKL" ends at H.
  struct Case {
    std::string body;
    std::vector<Remote> posted;
    std::string ack_of;  // the received checksum the dongle gets back
  } cases[] = {
      {"PTSI100,3A,01", {{BLUETOOTH_TYPE_BUTTON, REMOTE_KEY_MARK, REMOTE_KEY_PRESS, ""}}, ""},
      {"PTSI100,40,00", {{BLUETOOTH_TYPE_BUTTON, REMOTE_KEY_VIEW2, REMOTE_KEY_RELEASE, ""}}, ""},
      {"PTSI101,04,ABCDEFGHIJKL", {{BLUETOOTH_TYPE_STATUS, 4, 0, "ABCDEFGH"}}, "x"},
      {"PTSI101,02,AB", {{BLUETOOTH_TYPE_STATUS, 2, 0, std::string("AB\0\0\0\0\0\0", 8)}}, "x"},
      {"PTSI102", {{BLUETOOTH_TYPE_HELLO, 0, 0, ""}}, "x"},
      {"PTSI103,1F", {{BLUETOOTH_TYPE_QV, 31, 0, ""}}, ""},
      {"PTSI125,0A", {{BLUETOOTH_TYPE_ACK, 10, 0, ""}}, ""},
  };
  for (const Case& c : cases) {
    g_remote.clear();
    // Cleared before each parse so that the last check of the loop can show that a dongle sentence
    // leaves the flag alone.
    ext_->bSentenceReceived = FALSE;
    parse(c.body, ext_);
    // Fatal on a mismatch, because the loop below indexes g_remote by the expected count.
    ASSERT_EQ(g_remote.size(), c.posted.size()) << c.body;
    for (size_t i = 0; i < c.posted.size(); ++i) {
      EXPECT_EQ(g_remote[i].type, c.posted[i].type) << c.body;
      EXPECT_EQ(g_remote[i].a, c.posted[i].a) << c.body;
      EXPECT_EQ(g_remote[i].b, c.posted[i].b) << c.body;
      EXPECT_EQ(g_remote[i].status, c.posted[i].status) << c.body;
    }
    // The offset skips '$', the body and '*'. For "PTSI102", seven characters long, it is 9, where
    // the digits "2D" stand; the acknowledgement is then the sentence "PTSI125,2D" with a checksum
    // of its own.
    const std::string sum = nmea(c.body).substr(c.body.size() + 2, 2);
    // Only whether ack_of is empty matters here; "x" merely marks the cases that are acknowledged,
    // and the checksum expected in the reply is worked out above.
    EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), c.ack_of.empty() ? "" : nmea("PTSI125," + sum)) << c.body;
    EXPECT_EQ(ext_->bSentenceReceived, FALSE) << "not data: " << c.body;
  }
}

TEST_F(GpsDevice, DongleSentencesLackingTheirFieldsAreIgnored) {
  // These go straight to the dongle parser with no checksum added. "PTSI100,3A,01" posts a button
  // when its checksum follows, yet is ignored here, where nothing follows the last field.
  for (const char* text : {"PTSI100,3A", "PTSI100,3A,01", "PTSI100", "PTSI101,04", "PTSI101", "PTSI102", "PTSI103",
                           "PTSI125,", "PTSI100,3A,0", "PTSI101,04,ABC*1"}) {
    std::vector<char> s(text, text + std::strlen(text) + 1);
    T_NMEA_vParseDongleSentence(s.data(), ext_);
    EXPECT_TRUE(g_remote.empty()) << text;
    EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), "") << text;
  }
}

TEST_F(GpsDevice, ProprietarySentencesNameTheReceiverFamily) {
  parse("PUBX,00,1", in_);
  EXPECT_EQ(in_->eGPSType, GPS_TYPE_UBLOX);
  EXPECT_EQ(in_->pSerialInfo->nNewBaudRate, 38400);
  // Set to a rate other than 38400 so that an unwanted move of the external port would show.
  ext_->pSerialInfo->nNewBaudRate = 4800;
  parse("PUBX,00,1", ext_);
  EXPECT_EQ(ext_->eGPSType, GPS_TYPE_UBLOX);
  EXPECT_EQ(ext_->pSerialInfo->nNewBaudRate, 4800) << "only the internal receiver moves to 38400";
  parse("PSRFTXT,VERSION", ext_);
  EXPECT_EQ(ext_->eGPSType, GPS_TYPE_NAVMAN);
  EXPECT_EQ(ext_->pSerialInfo->nNewBaudRate, 38400);
  // A heading sensor that is online keeps its family.
  ext_->eGPSType = GPS_TYPE_COMPASS;
  ext_->eState = NMEA_STATE_ONLINE;
  parse("PSRFTXT,VERSION", ext_);
  EXPECT_EQ(ext_->eGPSType, GPS_TYPE_COMPASS);
  // Same sentence and same port, only the state differs: outside ONLINE the heading sensor's
  // family gives way to the one announced.
  ext_->eState = NMEA_STATE_IDENT;
  parse("PSRFTXT,VERSION", ext_);
  EXPECT_EQ(ext_->eGPSType, GPS_TYPE_NAVMAN);
  U32 cgps = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FOURCC("CGPS"), &cgps, nullptr, nullptr)) << "each counts as data";
}

TEST_F(GpsDevice, TheEstimatedPositionErrorNeedsAValidStatusAndANumber) {
  // The value wanted is the second number after the status, 7.5 and not 1.2. The case that writes
  // stands last because 'IEPE' is not cleared between cases, and a stored value could still be
  // read by a later one.
  struct Case {
    const char* body;
    bool written;
  } cases[] = {
      {"PSRFEPE,123519.00,V,1.2,7.5,1.0,0.0,0.0", false},
      {"PSRFEPE,123519.00,A,1.2,,1.0", false},
      {"PSRFEPE,123519.00,A,1.2", false},
      {"PSRFEPE,123519.00,A,1.2,7.5,1.0,0.0,0.0", true},
  };
  for (const Case& c : cases) {
    ext_->fPositionError = 0.f;
    parse(c.body, ext_);
    float v = 0.f;
    EXPECT_EQ(H_DATABASE_bFetchFloat(FOURCC("IEPE"), &v, nullptr, nullptr) != FALSE, c.written) << c.body;
    EXPECT_FLOAT_EQ(ext_->fPositionError, c.written ? 7.5f : 0.f) << c.body;
  }
}

TEST_F(GpsDevice, AnAnnouncementRestartsASerialReceiver) {
  in_->eGPSType = GPS_TYPE_NAVMAN;
  in_->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
  in_->bReceivedVELNED = TRUE;
  // The family set above decides the commands: a NAVMAN receiver is set up again with PSRF
  // sentences. recorded() runs the call in its own thread, so any pauses in it pass on the virtual
  // clock.
  const std::string sent =
      joined(recorded(Q_TRANSMIT_UART1, [&] { parse("GPTXT,01,01,02,ANTSTATUS=OK", in_); }));
  EXPECT_EQ(sent, nmea("PSRF103,00,6,00,0"));
  svc_clock::advance_ms(1000);
  EXPECT_EQ(joined(recorded(Q_TRANSMIT_UART1, [&] { parse("PEMT,100", in_); })), nmea("PSRF103,00,6,00,0"));
  EXPECT_EQ(joined(recorded(Q_TRANSMIT_UART1, [&] { parse("PEMTX,100", in_); })), "") << "exact name only";
}

TEST_F(GpsDevice, TheFirstAttitudeSentenceWithoutSuperUserMenus) {
  set_bool("SMSU", FALSE);
  parse("PTSI160,-5,12", ext_);
  EXPECT_EQ(ext_->eGPSType, GPS_TYPE_COMPASS);
  // Entry 2 is the external channel; locking it keeps the baud scan from moving away from the rate
  // at which the sensor was heard.
  EXPECT_EQ(T_NMEA_psPortScanStatus(2)->bLocked, TRUE);
  EXPECT_EQ(s32("IPTH"), -5);
  EXPECT_EQ(s32("IROL"), 12);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), nmea("PTSI153,5"));
  const std::vector<std::string> menus = menu_events();
  EXPECT_EQ(menus, (std::vector<std::string>{"+Nav/Heading Offset", "+Nav/Heading Line", "tab Nav",
                                              "-Nav/GPS Receiver Override", "+Nav/GPS Receiver Override"}))
      << "the heading menus, then the first detection's";
  // The same rate command, PTSI153 with 5, has gone out, but 'CHDR' is stored only when the
  // super-user menus are on, as the next test shows.
  EXPECT_FALSE(has("CHDR"));
  U32 src = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("BPTH"), &src, nullptr, nullptr));
  // 'BPTH' holds no angle but the id of the item to read, here 'IPTH'.
  EXPECT_EQ(src, FOURCC("IPTH"));
  // Once only.
  parse("PTSI160,1,2", ext_);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), "");
  EXPECT_TRUE(menu_events().empty());
}

TEST_F(GpsDevice, WithSuperUserMenusTheRateSliderAndCalibrationAppear) {
  set_bool("SMSU", TRUE);
  // A test result identifies the sensor just as an attitude sentence does, and the same rate
  // command follows.
  parse("PTSI151,1,10,20,30,", ext_);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), nmea("PTSI153,5"));
  EXPECT_EQ(s32("CHDR"), 5);
  // menu_events() puts a single slash between tab and entry, so the second slash in "+Setup//HDG
  // Frequency (Hz)" belongs to one of the two names.
  EXPECT_EQ(menu_events(), (std::vector<std::string>{"+Nav/Heading Offset", "+Nav/Heading Line",
                                                     "+Setup//HDG Frequency (Hz)",
                                                     "+Accessories/Compass Calibration Start", "tab Nav",
                                                     "-Nav/GPS Receiver Override", "+Nav/GPS Receiver Override"}));
}

TEST_F(GpsDevice, TestResultsAreReadUpToTheFirstMissingComma) {
  *T_NMEA_pbCompassIdentified() = TRUE;
  // The first number selects the set of items that the rest fill: 1 leads to 'JCSV', 'JCHV' and
  // 'JCCB', 5 to the items checked further down.
  parse("PTSI151,1,10,20,30,", ext_);
  EXPECT_EQ(s32("JCSV"), 10);
  EXPECT_EQ(s32("JCHV"), 20);
  U32 ccb = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("JCCB"), &ccb, nullptr, nullptr));
  EXPECT_EQ(ccb, 30u);
  // Seven values follow the 5, but only six end in a comma. 1.5 is the sixth and is stored; 2.5
  // runs into the checksum's '*' and is dropped.
  parse("PTSI151,5,1,2,3,4,5,1.5,2.5", ext_);
  EXPECT_EQ(s32("JCZX"), 1);
  EXPECT_EQ(s32("JCHY"), 5);
  float f = 0.f;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("JCSX"), &f, nullptr, nullptr));
  EXPECT_FLOAT_EQ(f, 1.5f);
  EXPECT_FALSE(has("JCSY")) << "no closing comma";
  // 7 has its comma and replaces 1. 8 has none, so 'JCZY' keeps the 2 from the sentence before
  // instead of being cleared.
  parse("PTSI151,5,7,8", ext_);
  EXPECT_EQ(s32("JCZX"), 7);
  EXPECT_EQ(s32("JCZY"), 2) << "the value without its comma is not read";
}

TEST_F(GpsDevice, OtherHeadingSensorNumbersAreNotData) {
  parse("PTSI105,1,2", ext_);
  // Unlike a dongle sentence, this one does set the received flag; it just neither names a family
  // nor stores 'CGPS'.
  EXPECT_EQ(ext_->bSentenceReceived, TRUE);
  EXPECT_EQ(ext_->eGPSType, GPS_TYPE_DISCONNECTED);
  EXPECT_FALSE(has("CGPS"));
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), "");
}

TEST_F(GpsDevice, CalibrationStartAndStopSwapTheEntry) {
  std::vector<Sent> start = recorded(Q_TRANSMIT_UART2, [] { T_NMEA_vCompassCalibrationStart(); });
  // The checksums are written out rather than taken from nmea(), so they check the sender
  // independently. The second command follows the first by 10 ms.
  EXPECT_EQ(start, (std::vector<Sent>{{0, "$PTSI150,1*37\r\n"}, {10, "$PTSI151,3*34\r\n"}}));
  EXPECT_EQ(menu_events(), (std::vector<std::string>{"-Accessories/Compass Calibration Start",
                                                     "+Accessories/Compass Calibration Stop"}));
  // The sensor answers the normal-mode command at once.
  queue_bytes(Q_RECEIVE_UART2, "$");
  // The byte queued beforehand counts as the answer, so the normal-mode command goes out once, 500
  // ms after the first command.
  std::vector<Sent> stop = recorded(Q_TRANSMIT_UART2, [] { T_NMEA_vCompassCalibrationStop(); });
  EXPECT_EQ(stop, (std::vector<Sent>{{0, "$PTSI151,4*33\r\n"}, {500, "$PTSI150,2*34\r\n"}}));
  EXPECT_EQ(menu_events(), (std::vector<std::string>{"-Accessories/Compass Calibration Stop",
                                                     "+Accessories/Compass Calibration Start"}));
  // A silent sensor gets the command a bounded number of times.
  stop = recorded(Q_TRANSMIT_UART2, [] { T_NMEA_vCompassCalibrationStop(); });
  // With no byte waiting, the command is repeated every 10 ms and given up after three sends, at
  // 500, 510 and 520 ms.
  EXPECT_EQ(stop, (std::vector<Sent>{{0, "$PTSI151,4*33\r\n"},
                                     {500, "$PTSI150,2*34\r\n"},
                                     {510, "$PTSI150,2*34\r\n"},
                                     {520, "$PTSI150,2*34\r\n"}}));
}

TEST_F(GpsDevice, TheHeadingMenusFollowTheSensorOrTheSetting) {
  T_NMEA_vUpdateNavCompassMenus();
  EXPECT_TRUE(menu_events().empty()) << "no sensor, 'IPCD' unreadable";
  set_bool("IPCD", TRUE);
  T_NMEA_vUpdateNavCompassMenus();
  EXPECT_EQ(menu_events(), (std::vector<std::string>{"+Nav/Heading Offset", "+Nav/Heading Line"}));
  // The setting has not changed since the last call, so nothing may be registered twice; entries
  // are posted only when the wanted state changes.
  T_NMEA_vUpdateNavCompassMenus();
  EXPECT_TRUE(menu_events().empty());
  set_bool("IPCD", FALSE);
  T_NMEA_vUpdateNavCompassMenus();
  EXPECT_EQ(menu_events(), (std::vector<std::string>{"-Nav/Heading Offset", "-Nav/Heading Line"}));
}

TEST_F(GpsDevice, TheHeadingFollowsTheCourseFromAQuarterKnot) {
  // The course is used even though it is marked invalid, because there is no earlier heading to
  // keep.
  EXPECT_FLOAT_EQ(T_NMEA_fUpdateHeading(FALSE, 30.f, 5.f, P_EXTERNAL_GPS), 30.f) << "nothing stored: the course";
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), 45.f, P_EXTERNAL_GPS, D_HEADING, nullptr, 4);
  struct Case {
    BOOLEAN valid;
    float speed;
    float heading;
  } cases[] = {{TRUE, 0.2f, 45.f}, {TRUE, 0.2499f, 45.f}, {FALSE, 5.f, 45.f}, {TRUE, 0.25f, 90.f}};
  for (const Case& c : cases) {
    // Stored anew for each case, since the function writes its result back to 'IHDG' and a case
    // would otherwise start from the one before.
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), 45.f, P_EXTERNAL_GPS, D_HEADING, nullptr, 4);
    EXPECT_FLOAT_EQ(T_NMEA_fUpdateHeading(c.valid, 90.f, c.speed, P_EXTERNAL_GPS), c.heading) << c.speed;
    float v = 0.f;
    DB_ATTRIBUTES a{};
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("IHDG"), &v, nullptr, &a));
    EXPECT_FLOAT_EQ(v, c.heading);
    // The stored heading must carry the timeout of 4 whether it was kept or replaced.
    EXPECT_EQ(a.u32TimeOut, 4u);
  }
}

}  // namespace

// The phone identity: its values from the database, the two parameter
// blocks byte for byte, and the adapter's address from the simulated board's
// adapter list (and from a port that fails), in BlueZ's byte order.
#include <gtest/gtest.h>

#include <bluetooth/bluetooth.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "accessory/u_misc_bluetooth.h"
#include "board/bt_port.h"
#include "runtime/h_database.h"
#include "runtime/version.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

using Bytes = std::vector<U8>;

void put(const char* id, U32 value) {
  // FOURCC is given an array of five chars, four letters and the terminator. The cast restores the
  // array type that the pointer parameter lost, so id must be exactly four characters long.
  H_DATABASE_bUpdateEverythingU32(FOURCC(*reinterpret_cast<const char(*)[5]>(id)), value, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
}

class MiscBluetooth : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
  }
  void TearDown() override {
    // A test may have installed a port that lived on its own stack and is gone by now, so the
    // pointer must not stay behind.
    board::set_bluetooth_port(nullptr);
    SvcFixture::TearDown();
  }

  // A simulated adapter: its folder, its address, raw mode.
  void adapter(int n, const std::string& address, bool raw = false) {
    const std::string folder = root_.host("/sys/class/bluetooth/hci" + std::to_string(n));
    // mkdir makes one level at a time, so parents come first. Its result is ignored because the
    // upper folders already exist when a second adapter is added.
    for (const std::string& d : {root_.host("/sys"), root_.host("/sys/class"), root_.host("/sys/class/bluetooth"), folder}) {
      ::mkdir(d.c_str(), 0755);
    }
    // The temporary stream closes at the end of the statement, so the address is in the file
    // before the next read.
    std::ofstream(folder + "/address") << address << "\n";
    if (raw) std::ofstream(folder + "/raw") << "1\n";
  }

  static Bytes address() {
    // 0xEE marks bytes the call leaves untouched, so an expected zero address proves that zeros
    // were written. The call must report TRUE even when no address was found.
    Bytes a(6, 0xEE);
    EXPECT_EQ(U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(a.data()), TRUE);
    return a;
  }

  test_support::TempRoot root_;
};

TEST_F(MiscBluetooth, ModelNamesAndSerialNumber) {
  EXPECT_EQ(U_MISC_BLUETOOTH_eFetchModelNumber(), MODEL_DEFAULT);
  EXPECT_EQ(static_cast<U32>(U_MISC_BLUETOOTH_eFetchModelNumber()), 594u);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchModelName(), MODEL_pcFetchModelText(MODEL_DEFAULT));
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchUnitName(), MODEL_pcFetchModelText(MODEL_DEFAULT));
  EXPECT_GT(std::strlen(U_MISC_BLUETOOTH_pcFetchModelName()), 0u);
  put("SMDL", 12345);  // not in the model table: a blank name
  EXPECT_EQ(static_cast<U32>(U_MISC_BLUETOOTH_eFetchModelNumber()), 12345u);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchModelName(), MODEL_pcFetchModelText(static_cast<MODEL_TYPE>(12345)));
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchManufacturerName(), "Kelvardan Marine");
  // The fields are padded with zeros to at least five, two and four digits: 12345, 07, 0042. These
  // widths are minimums: 99999 below keeps its five digits and makes the text 12 long.
  put("SEDU", 12345);
  put("SEIU", 7);
  put("SENU", 42);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchSerialNumber(), "12345070042");
  put("SEDU", 1);
  put("SEIU", 0);
  put("SENU", 99999);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchSerialNumber(), "000010099999");
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchFirmwareVersion(), VERSION_pversion_infoGetCurrentVersion()->version);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchCurrentLanguage(), "en");
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchSupportedLanguages(), "en");
}

TEST_F(MiscBluetooth, HardwareVersion) {
  // No CREV has been put yet, and this case differs from a stored 0. The nonzero values below are
  // printed as plain numbers.
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchHardwareVersion(), "1.0");
  put("CREV", 0);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchHardwareVersion(), "1.0.");
  put("CREV", 3);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchHardwareVersion(), "3");
  put("CREV", 12);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchHardwareVersion(), "12");
}

TEST_F(MiscBluetooth, SmallBlocks) {
  // Starting at -1 shows that the count is written even when it is zero.
  int n = -1;
  U_MISC_BLUETOOTH_pu8FetchExternalAccessoryMessageIDs(&n);
  EXPECT_EQ(n, 0);
  const U8* ids = U_MISC_BLUETOOTH_pu8FetchDeviceMessageIDs(&n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(Bytes(ids, ids + 4), (Bytes{0xEA, 0x00, 0xEA, 0x01}));
  const U8* power = U_MISC_BLUETOOTH_pu8FetchPowerProvidingCapability(&n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(power[0], 0);
  const U8* current = U_MISC_BLUETOOTH_pu8MaximumCurrentDrawnFromDevice(&n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(Bytes(current, current + 2), (Bytes{0, 0}));
}

TEST_F(MiscBluetooth, ProtocolBlockByteForByte) {
  int n = -1;
  const U8* block = U_MISC_BLUETOOTH_pu8SupportedExternalAccessoryProtocol(&n);
  // 9 leading bytes, 20 characters, their terminator and 5 trailing bytes.
  ASSERT_EQ(n, 35);
  Bytes want = {0x00, 0x05, 0x00, 0x00, 0x01, 0x00, 0x19, 0x00, 0x01};
  for (char c : std::string("com.kelvardan.torvex")) want.push_back(static_cast<U8>(c));
  want.push_back(0);
  for (U8 b : {0x00, 0x05, 0x00, 0x02, 0x00}) want.push_back(b);
  EXPECT_EQ(Bytes(block, block + n), want);
}

TEST_F(MiscBluetooth, TransportBlockByteForByte) {
  // The adapter has to exist before the block is fetched, because its address forms the last six
  // bytes, in the order it is printed.
  adapter(0, "00:1A:7D:DA:71:13");
  int n = -1;
  const U8* block = U_MISC_BLUETOOTH_pu8BluetoothTransportComponent(&n);
  // 10 leading bytes, 9 characters, their terminator and 14 trailing bytes.
  ASSERT_EQ(n, 34);
  Bytes want = {0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x01};
  for (char c : std::string("Bluetooth")) want.push_back(static_cast<U8>(c));
  want.push_back(0);
  for (U8 b : {0x00, 0x04, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x03, 0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x13}) want.push_back(b);
  EXPECT_EQ(Bytes(block, block + n), want);
}

TEST_F(MiscBluetooth, AddressOfTheSimulatedAdapters) {
  EXPECT_EQ(address(), Bytes(6, 0));  // no adapter: all zero
  adapter(0, "00:11:22:33:44:55");
  EXPECT_EQ(address(), (Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
  adapter(1, "AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(address(), (Bytes{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));  // the last one
  // A raw-mode adapter reports no address; it is read directly.
  adapter(2, "12:34:56:78:9A:BC", true);
  EXPECT_EQ(address(), (Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
  // BlueZ's text of the address in its own byte order agrees with ours.
  const Bytes ours = address();
  bdaddr_t ba;
  // bdaddr_t holds the address lowest byte first, so the copy is reversed: ours[5], 0xBC, goes to
  // b[0]. ba2str prints from b[5] down.
  for (int i = 0; i < 6; ++i) ba.b[i] = ours[5 - i];
  char text[18];
  ba2str(&ba, text);
  EXPECT_STREQ(text, "12:34:56:78:9A:BC");
  bdaddr_t parsed;
  str2ba("12:34:56:78:9A:BC", &parsed);
  EXPECT_EQ(parsed.b[0], ours[5]);
  EXPECT_EQ(parsed.b[5], ours[0]);
}

// A port whose requests fail as the test says.
class FailingPort final : public board::BluetoothPort {
 public:
  bool fail_open = false;
  bool fail_list = false;
  bool fail_info = false;
  // The 5 only has to pass as a non-negative handle; the other methods ignore it.
  int open_control() override { return fail_open ? -1 : 5; }
  int device_list(int, U16* ids, int) override {
    if (fail_list) return -1;
    ids[0] = 0;
    ids[1] = 1;
    return 2;
  }
  BOOLEAN device_info(int, U16 id, board::BT_DEVICE_INFO* info) override {
    if (fail_info && id == 1) return FALSE;
    *info = board::BT_DEVICE_INFO{id, FALSE, {6, 5, 4, 3, 2, 1}};
    return TRUE;
  }
  BOOLEAN read_address(U16, int, U8*) override { return FALSE; }
  void close_control(int) override {}
};

TEST_F(MiscBluetooth, FailedRequestsGiveTheZeroAddressAndTrue) {
  FailingPort port;
  board::set_bluetooth_port(&port);
  test_support::LogCapture log;
  port.fail_open = true;
  EXPECT_EQ(address(), Bytes(6, 0));
  EXPECT_TRUE(log.contains("KLV - Can't open HCI socket."));
  // Each step is made to work again before the next one is broken, so that the call gets that far.
  port.fail_open = false;
  port.fail_list = true;
  EXPECT_EQ(address(), Bytes(6, 0));
  EXPECT_TRUE(log.contains("KLV - Can't get device list"));
  port.fail_list = false;
  port.fail_info = true;  // the second device: the first one's address stands
  // The port delivers 6, 5, 4, 3, 2, 1 and the result is the reverse.
  EXPECT_EQ(address(), (Bytes{1, 2, 3, 4, 5, 6}));
}

// BlueZ's port on this host: an adapter's address, or (no Bluetooth in the
// kernel, no adapter) the zero address and the log line of the step that failed.
TEST_F(MiscBluetooth, RealPortAnswersOrFailsCleanly) {
  board::set_bluetooth_port(&board::real_bluetooth_port());
  test_support::LogCapture log;
  // The test first opens and lists by itself to learn what this host can do, and closes its handle
  // before the call under test.
  const int handle = board::real_bluetooth_port().open_control();
  int listed = -1;
  if (handle >= 0) {
    U16 ids[board::BT_MAX_DEVICES];
    listed = board::real_bluetooth_port().device_list(handle, ids, board::BT_MAX_DEVICES);
    board::real_bluetooth_port().close_control(handle);
  }
  const Bytes a = address();
  if (handle < 0) {
    EXPECT_TRUE(log.contains("KLV - Can't open HCI socket."));
    EXPECT_EQ(a, Bytes(6, 0));
  } else if (listed <= 0) {
    // Covers both a failed list and an empty one, so no log line is checked. With adapters listed,
    // only the TRUE result is checked, as the address depends on the host.
    EXPECT_EQ(a, Bytes(6, 0));
  }
}

}  // namespace

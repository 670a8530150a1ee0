/*
 * Connects to a Bluetooth peer, moves bytes and reads signal strength, through BlueZ or through a
 * simulation fed by one text file per peer. connect_rfcomm gives the handle that write, read and
 * close then take: a socket descriptor from the real link, a plain map key from the simulated one.
 * A handle must therefore go back to the link that gave it. bluetooth_link() chooses between the
 * two on each call.
 */
#include "board/bt_link.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>
#include <bluetooth/rfcomm.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "runtime/path_map.h"

namespace board {
namespace {

// hci_for_each_dev's callback: the device whose connection list holds the peer.
int find_conn(int s, int dev_id, long arg) {
  // Room for ten connections; the kernel reads conn_num as that room and writes back how many it
  // filled in, which bounds the loop below.
  const int max = 10;
  auto* cl = static_cast<hci_conn_list_req*>(std::calloc(1, sizeof(hci_conn_list_req) + max * sizeof(hci_conn_info)));
  // A 0 tells hci_for_each_dev to go on to the next adapter, so a failed allocation or request
  // counts as "not on this one".
  if (cl == nullptr) return 0;
  cl->dev_id = static_cast<uint16_t>(dev_id);
  cl->conn_num = max;
  int found = 0;
  if (::ioctl(s, HCIGETCONNLIST, static_cast<void*>(cl)) == 0) {
    for (int i = 0; i < cl->conn_num; ++i) {
      if (bacmp(reinterpret_cast<bdaddr_t*>(arg), &cl->conn_info[i].bdaddr) == 0) found = 1;
    }
  }
  std::free(cl);
  return found;
}

class RealBluetoothLink final : public BluetoothLink {
 public:
  int connect_rfcomm(const char* address, U8 channel) override {
    const int s = ::socket(AF_BLUETOOTH, SOCK_STREAM, BTPROTO_RFCOMM);
    if (s < 0) return -errno;
    sockaddr_rc addr{};
    addr.rc_family = AF_BLUETOOTH;
    addr.rc_channel = channel;
    str2ba(address, &addr.rc_bdaddr);
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
      // Saved first, because close() may overwrite errno.
      const int e = errno;
      ::close(s);
      return -e;
    }
    return s;
  }
  // The socket handle is not used: the connection is looked up by the peer's address among the
  // adapters that are up.
  int read_rssi(int, const char* address, int timeout_ms, S8* rssi) override {
    bdaddr_t ba;
    str2ba(address, &ba);
    // The peer's address travels as a long and find_conn casts it back; ba outlives the call. The
    // result is the id of the adapter for which find_conn returned 1, or negative when there is
    // none.
    const int dev_id = hci_for_each_dev(HCI_UP, find_conn, reinterpret_cast<long>(&ba));
    if (dev_id < 0) return -ENOTCONN;
    const int dd = hci_open_dev(dev_id);
    if (dd < 0) return -errno;
    // The request ends in an open array, so space for one hci_conn_info is added behind it, where
    // the kernel puts its answer.
    auto* cr = static_cast<hci_conn_info_req*>(std::calloc(1, sizeof(hci_conn_info_req) + sizeof(hci_conn_info)));
    int rc = 0;
    if (cr == nullptr) {
      rc = -ENOMEM;
    } else {
      bacpy(&cr->bdaddr, &ba);
      cr->type = ACL_LINK;
      int8_t value = 0;
      if (::ioctl(dd, HCIGETCONNINFO, reinterpret_cast<unsigned long>(cr)) < 0) {
        // The HCI command needs the connection handle that the kernel just returned, in Bluetooth
        // (little-endian) byte order. *rssi is written only when both requests succeed.
        rc = -errno;
      } else if (hci_read_rssi(dd, htobs(cr->conn_info->handle), &value, timeout_ms) < 0) {
        rc = -errno;
      } else {
        *rssi = value;
      }
      std::free(cr);
    }
    hci_close_dev(dd);
    return rc;
  }
  long write(int handle, const void* data, std::size_t count) override { return ::write(handle, data, count); }
  long read(int handle, void* data, std::size_t count) override { return ::read(handle, data, count); }
  void close(int handle) override { ::close(handle); }
};

struct SimPeer {
  int rssi = 0;
  bool echo = false;
  bool noHci = false;
  std::string pending;  // what an echoing peer is to send back
};

class SimBluetoothLink final : public BluetoothLink {
 public:
  int connect_rfcomm(const char* address, U8) override {
    const std::string path = path_map::map(std::string("/sys/class/bluetooth/peers/") + address);
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return -EHOSTDOWN;
    SimPeer peer;
    char word[32];
    // "-60 echo" gives rssi -60 and echo set. With "echo" alone no number matches, rssi stays 0
    // and the word is left for the loop below.
    if (std::fscanf(f, "%d", &peer.rssi) != 1) peer.rssi = 0;
    while (std::fscanf(f, "%31s", word) == 1) {
      if (std::strcmp(word, "echo") == 0) peer.echo = true;
      if (std::strcmp(word, "nohci") == 0) peer.noHci = true;
    }
    std::fclose(f);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Numbers count up and are not reused, so a closed handle stays unknown instead of reaching a
    // later peer.
    const int handle = m_next++;
    m_peers[handle] = peer;
    return handle;
  }
  int read_rssi(int handle, const char*, int, S8* rssi) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_peers.find(handle);
    if (it == m_peers.end()) return -ENOTCONN;
    // Only the RSSI fails for such a peer; its connecting, writing and reading work as usual.
    if (it->second.noHci) return -EIO;
    *rssi = static_cast<S8>(it->second.rssi);
    return 0;
  }
  long write(int handle, const void* data, std::size_t count) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_peers.find(handle);
    if (it == m_peers.end()) return -1;
    // Without "echo" the bytes are dropped, yet the write still reports them all as taken.
    if (it->second.echo) it->second.pending.append(static_cast<const char*>(data), count);
    return static_cast<long>(count);
  }
  long read(int handle, void* data, std::size_t count) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_peers.find(handle);
    if (it == m_peers.end()) return -1;
    // Takes at most what is pending and does not wait: after an echoed write of 5 bytes, reads of
    // 3 return 3, then 2, then 0.
    const std::size_t n = std::min(count, it->second.pending.size());
    std::memcpy(data, it->second.pending.data(), n);
    it->second.pending.erase(0, n);
    return static_cast<long>(n);
  }
  void close(int handle) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peers.erase(handle);
  }

 private:
  std::mutex m_mutex;
  std::map<int, SimPeer> m_peers;  // guarded by m_mutex
  int m_next = 3;                  // guarded by m_mutex
};

std::atomic<BluetoothLink*> s_installed{nullptr};

}  // namespace

BluetoothLink& real_bluetooth_link() {
  static RealBluetoothLink link;
  return link;
}

BluetoothLink& sim_bluetooth_link() {
  static SimBluetoothLink link;
  return link;
}

BluetoothLink& bluetooth_link() {
  if (BluetoothLink* link = s_installed.load()) return *link;
  return path_map::root() == "/" ? real_bluetooth_link() : sim_bluetooth_link();
}

// Stores the pointer without taking ownership, so the link must outlive its use.
void set_bluetooth_link(BluetoothLink* link) { s_installed.store(link); }

}  // namespace board

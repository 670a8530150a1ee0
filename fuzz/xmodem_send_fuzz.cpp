// XMODEM sending: the receiver's answers to the sender's state machine. Each
// input byte is what the line brings when the sender reads (0xFF 0x00 the
// character 0xFF, 0xFF with any other byte a read that times out); when it
// drains the line before a block or EOT, or sends one, the next byte tells
// what happens (bit 0 a CAN was drained, bit 1 the send failed). Byte 0
// gives the number of blocks of data (0 to 7). Past the input, reads time
// out and sends go well.
//
// The properties: a block goes out again only after its attempt failed (the
// send failed, or ten reads brought neither ACK nor CAN: NAKs, other
// characters or nothing) and a pause; an acknowledged block never goes out
// again and the next one has the next number; no block more than ten times;
// the transfer ends, and ends well only on an ACK of its EOT.
#include <cstddef>
#include <cstdint>

#include "fuzz_env.h"
#include "runtime/u_xmodem_tx.h"

namespace {

constexpr U8 ACK = 0x06, CAN = 0x18;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::Reader in{data, size};
  const unsigned blocks = in.byte() & 7;
  XMODEM_TX tx;
  XMODEM_TX_STEP step = U_XMODEM_TX_sStart(&tx);
  unsigned given = 0;       // blocks of data handed over
  int sends = 0;            // sends of the block in hand
  int reads = 0;            // reads since its last send without ACK or CAN
  bool failed = false;      // its last send failed
  bool paused = false;      // a pause came after its last attempt
  bool eotSent = false;     // the (last) EOT went out
  bool eotAcked = false;
  int lastBlock = -1;       // number of the block in hand
  for (int n = 0; step.eDo != XMODEM_TX_DONE; ++n) {
    FUZZ_CHECK(n < 100000);
    switch (step.eDo) {
      case XMODEM_TX_READ: {
        U8 c = 0;
        bool timeout = in.empty();
        if (!timeout) {
          c = in.byte();
          if (c == 0xFF && in.byte() != 0) timeout = true;
        }
        if (!timeout && c == ACK && eotSent) eotAcked = true;
        if (timeout || (c != ACK && c != CAN)) ++reads;
        step = timeout ? U_XMODEM_TX_sTimeout(&tx) : U_XMODEM_TX_sChar(&tx, c);
        break;
      }
      case XMODEM_TX_NEXT_DATA:
        // Only after the "C" or an ACK of the block in hand; numbered on.
        FUZZ_CHECK(static_cast<int>(step.u8Block) == ((lastBlock + 1) & 0xFF) || (lastBlock == -1 && step.u8Block == 1));
        lastBlock = step.u8Block;
        sends = 0;
        step = U_XMODEM_TX_sData(&tx, given < blocks ? TRUE : FALSE);
        if (given < blocks) ++given;
        break;
      case XMODEM_TX_SEND_BLOCK: {
        FUZZ_CHECK(step.u8Block == lastBlock);
        if (sends > 0) FUZZ_CHECK(paused && (failed || reads >= 10));
        FUZZ_CHECK(++sends <= 10);
        reads = 0;
        paused = false;
        const U8 what = in.empty() ? 0 : in.byte();
        if ((what & 1) != 0) {
          step = U_XMODEM_TX_sCancel(&tx);
          break;
        }
        failed = (what & 2) != 0;
        step = U_XMODEM_TX_sSent(&tx, failed ? FALSE : TRUE);
        break;
      }
      case XMODEM_TX_PAUSE:
        FUZZ_CHECK(failed || reads >= 10);
        paused = true;
        step = U_XMODEM_TX_sPaused(&tx);
        break;
      case XMODEM_TX_SEND_EOT: {
        FUZZ_CHECK(given == blocks);
        const U8 what = in.empty() ? 0 : in.byte();
        if ((what & 1) != 0) {
          step = U_XMODEM_TX_sCancel(&tx);
          break;
        }
        eotSent = (what & 2) == 0;
        eotAcked = false;
        step = U_XMODEM_TX_sSent(&tx, eotSent ? TRUE : FALSE);
        break;
      }
      case XMODEM_TX_DONE:
        break;
    }
  }
  FUZZ_CHECK(step.bResult == FALSE || (eotSent && eotAcked));
  // A finished transfer stays finished.
  FUZZ_CHECK(U_XMODEM_TX_sChar(&tx, ACK).eDo == XMODEM_TX_DONE);
  return 0;
}

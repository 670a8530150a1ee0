// The 64-bit modular arithmetic against Python's pow, and the challenge
// answer over the ten key pairs.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "accessory/u_authentication.h"
#include "accessory/u_modularmath.h"
#include "oracle.h"
#include "runtime/h_memory.h"
#include "support/log_capture.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"

namespace {

TEST(ModularMath, StatedValues) {
  // 3 x 5 = 15 = 2 x 7 + 1, so 3 and 5 are each other's inverse modulo 7.
  EXPECT_EQ(U_MODULARMATH_ullModuloInverse(3, 7), 5u);
  EXPECT_EQ(U_MODULARMATH_ullModuloInverse(5, 7), 3u);
  // 0 has no inverse. The function reports that as 0, which can never be a real inverse for a
  // modulus above 1.
  EXPECT_EQ(U_MODULARMATH_ullModuloInverse(0, 7), 0u);
  EXPECT_EQ(U_MODULARMATH_ullModuloInverse(10, 7), 5u);  // 10 = 3 mod 7
  EXPECT_EQ(U_MODULARMATH_ullModuloInverse(17, 3120), 2753u);  // 17 x 2753 = 15 x 3120 + 1
  EXPECT_EQ(U_MODULARMATH_ullGCD(12, 18), 6u);
  EXPECT_EQ(U_MODULARMATH_ullGCD(18, 12), 6u);
  EXPECT_EQ(U_MODULARMATH_ullGCD(17, 5), 1u);
  EXPECT_EQ(U_MODULARMATH_ullLCM(4, 6), 12u);
  EXPECT_EQ(U_MODULARMATH_ullLCM(7, 7), 7u);
}

// One argument 0 ends at once: gcd(a, 0) = a, LCM 0.
TEST(ModularMath, ZeroArguments) {
  EXPECT_EQ(U_MODULARMATH_ullGCD(9, 0), 9u);
  EXPECT_EQ(U_MODULARMATH_ullGCD(0, 9), 9u);
  EXPECT_EQ(U_MODULARMATH_ullGCD(0, 0), 0u);
  EXPECT_EQ(U_MODULARMATH_ullLCM(9, 0), 0u);
  EXPECT_EQ(U_MODULARMATH_ullLCM(0, 9), 0u);
}

// Exponent 0 gives 1 before any reduction, even for modulus 1, where Python's pow gives 0. The
// random comparison below therefore starts at modulus 2.
TEST(ModularMath, ExponentZeroAndModulusZero) {
  for (U64 b : {U64{0}, U64{1}, U64{12345}, ~U64{0}}) {
    for (U64 m : {U64{0}, U64{1}, U64{2}, U64{4294967291u}}) {
      EXPECT_EQ(U_MODULARMATH_ullFastModularExponentiate(b, 0, m), 1u);
      EXPECT_EQ(U_MODULARMATH_ullModularExponentiate(b, 0, m), 1u);
    }
  }
  // No reduction by 0: the wrapped power.
  EXPECT_EQ(U_MODULARMATH_ullFastModularExponentiate(3, 5, 0), 243u);
  EXPECT_EQ(U_MODULARMATH_ullModularExponentiate(3, 5, 0), 243u);
  EXPECT_EQ(U_MODULARMATH_ullFastModularExponentiate(U64{1} << 32, 2, 0), 0u);  // 2^64 wraps to 0
}

// Both exponentiations and the inverse equal Python's for random b < m < 2^32.
TEST(ModularMath, AgreesWithPythonsPow) {
  // A fixed seed produces the same 300 cases in each run, so a failure can be repeated.
  std::mt19937_64 rng(64);
  struct Case {
    U64 b, e, m;
  };
  std::vector<Case> cases;
  std::string input;
  for (int i = 0; i < 300; ++i) {
    // The remainder runs from 0 to 2^32 - 3, so m lies between 2 and 2^32 - 1. Two factors below
    // such a modulus have a product that fits in 64 bits.
    const U64 m = 2 + rng() % ((U64{1} << 32) - 2);
    const U64 b = rng() % m;
    // Every third exponent stays below 5000, which provides cases for the plain exponentiation;
    // the others use the full 64 bits for the fast one.
    const U64 e = i % 3 == 0 ? rng() % 5000 : rng();
    cases.push_back({b, e, m});
    input += std::to_string(b) + " " + std::to_string(e) + " " + std::to_string(m) + "\n";
  }
  const std::string path = accessory_test::temp_file("pow_cases.txt", input);
  // Python's pow raises an error when b has no inverse modulo m, so the script tests the gcd first
  // and prints -1 instead. That keeps three numbers on each line.
  const std::string script = accessory_test::temp_file("pow.py",
                                                       "import sys, math\n"
                                                       "for line in open(sys.argv[1]):\n"
                                                       "    b, e, m = map(int, line.split())\n"
                                                       "    inv = pow(b, -1, m) if b and math.gcd(b, m) == 1 else -1\n"
                                                       "    print(pow(b, e, m), inv, math.gcd(b, m))\n");
  const auto r = accessory_test::run(accessory_test::python() + script + " " + path);
  ASSERT_EQ(r.status, 0);
  std::istringstream out(r.out);
  for (const Case& c : cases) {
    U64 want = 0, gcd = 0;
    long long inv = 0;
    // The inverse is read as signed because of that -1. Cases are read in the order they were
    // written, so both loops must keep the same sequence.
    ASSERT_TRUE(out >> want >> inv >> gcd);
    SCOPED_TRACE(std::to_string(c.b) + "^" + std::to_string(c.e) + " mod " + std::to_string(c.m));
    EXPECT_EQ(U_MODULARMATH_ullFastModularExponentiate(c.b, c.e, c.m), want);
    if (c.e < 5000) {
      EXPECT_EQ(U_MODULARMATH_ullModularExponentiate(c.b, c.e, c.m), want);
    }
    if (inv >= 0) {
      EXPECT_EQ(U_MODULARMATH_ullModuloInverse(static_cast<S64>(c.b), static_cast<S64>(c.m)), static_cast<U64>(inv));
    }
    EXPECT_EQ(U_MODULARMATH_ullGCD(c.b, c.m), gcd);
  }
}

class Authentication : public SvcFixture {};

// Both tables have to agree on modulus and exponent for each key, and enciphering followed by
// deciphering has to return the value, which holds only for values below n.
TEST_F(Authentication, EveryKeyPairRoundTripsValuesBelowItsModulus) {
  std::mt19937_64 rng(9);
  for (int k = 0; k < AUTH_KEY_COUNT; ++k) {
    SCOPED_TRACE(k);
    const U64 n = s_PublicKeys[k].n;
    EXPECT_EQ(s_PrivateKeys[k].n, n);
    EXPECT_EQ(s_PrivateKeys[k].e, s_PublicKeys[k].e);
    EXPECT_LT(n, U64{1} << 32);
    // The edges of the range. 0 and 1 encipher to themselves, and so does n - 1 under an odd
    // exponent, which is why the check below asks only that more than half of the 44 values
    // change.
    std::vector<U64> plain = {0, 1, 2, n - 1};
    for (int i = 0; i < 40; ++i) plain.push_back(rng() % n);
    const int size = static_cast<int>(plain.size());
    U64* cipher = U_AUTHENTICATION_ullConvertToCiphertext(k, size, plain.data());
    ASSERT_NE(cipher, nullptr);
    U64* back = U_AUTHENTICATION_ullConvertToPlaintext(k, size, cipher);
    ASSERT_NE(back, nullptr);
    int changed = 0;
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(back[i], plain[i]);
      changed += cipher[i] != plain[i];
    }
    EXPECT_GT(changed, size / 2);  // enciphering does change values
    // The converted blocks belong to the caller and are returned through H_MEMORY, not with free
    // or delete.
    H_MEMORY_vFree(cipher);
    H_MEMORY_vFree(back);
  }
}

TEST_F(Authentication, RandomBlockLiesBelowTheModulusAndRepeatsWithinASecond) {
  U64* a = U_AUTHENTICATION_ullGetRandomPlaintext(3, 16);
  U64* b = U_AUTHENTICATION_ullGetRandomPlaintext(3, 16);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  int distinct = 0;
  for (int i = 0; i < 16; ++i) {
    EXPECT_LT(a[i], s_PublicKeys[3].n);
    EXPECT_EQ(a[i], b[i]);  // seeded with the same second
    // Counts neighbours that differ, at most 15 for 16 values; the test on i keeps a[-1] from
    // being read. A block filled with one repeated value would give 0.
    distinct += i > 0 && a[i] != a[i - 1];
  }
  EXPECT_GT(distinct, 10);
  H_MEMORY_vFree(a);
  H_MEMORY_vFree(b);
  // Moves the test clock on by a full second. Two blocks drawn after that must again equal each
  // other.
  svc_clock::advance_ms(1000);
  U64* c = U_AUTHENTICATION_ullGetRandomPlaintext(3, 16);
  int same = 0;
  U64* d = U_AUTHENTICATION_ullGetRandomPlaintext(3, 16);
  for (int i = 0; i < 16; ++i) same += c[i] == d[i];
  EXPECT_EQ(same, 16);
  H_MEMORY_vFree(c);
  H_MEMORY_vFree(d);
}

// Key numbers come from the peer: outside 0 to 9 the blocks are refused.
TEST_F(Authentication, KeyNumbersOutsideTheTablesAreRefused) {
  test_support::LogCapture log;
  const U64 value = 5;
  for (int key : {-1, 10, 255, 1 << 30}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(U_AUTHENTICATION_ullGetRandomPlaintext(key, 1), nullptr);
    EXPECT_EQ(U_AUTHENTICATION_ullConvertToCiphertext(key, 1, &value), nullptr);
    EXPECT_EQ(U_AUTHENTICATION_ullConvertToPlaintext(key, 1, &value), nullptr);
  }
  // The refusal also has to leave a log line naming the key number and the valid range.
  EXPECT_TRUE(log.contains("AUTH: deciphering with key number 10 (0 to 9): refused"));
  // The first and last valid numbers must still work, so a range check that is off by one at
  // either end shows up here.
  for (int key : {0, 9}) {
    U64* ok = U_AUTHENTICATION_ullConvertToPlaintext(key, 1, &value);
    EXPECT_NE(ok, nullptr);
    H_MEMORY_vFree(ok);
  }
  // An empty block and a missing source are refused even with a valid key. So is a count of 2^30,
  // which at 8 bytes a value would need 8 GiB.
  EXPECT_EQ(U_AUTHENTICATION_ullConvertToPlaintext(0, 0, &value), nullptr);
  EXPECT_EQ(U_AUTHENTICATION_ullConvertToPlaintext(0, 1, nullptr), nullptr);
  EXPECT_EQ(U_AUTHENTICATION_ullGetRandomPlaintext(0, 1 << 30), nullptr);
}

}  // namespace

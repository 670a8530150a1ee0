// The entry of every test program: GoogleTest with death tests in the
// "threadsafe" style (the child re-runs the program up to the death test, so
// threads started by earlier tests cannot deadlock the fork).
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}

// The chart writer's cache of a test run: a snippet written into a fresh
// folder is taken from the cache the next time, file for file and with what
// it printed, without python; what failed, what names its folder and what is
// written over earlier files is never kept; without the run's folder nothing
// is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "duz_chart_writer.h"
#include "support/temp_root.h"

namespace {

class DuzWriterCache : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* was = std::getenv("TORVEX_TEST_WRITER_CACHE")) saved_ = was;
    ::setenv("TORVEX_TEST_WRITER_CACHE", cache_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TORVEX_TEST_WRITER_CACHE", saved_->c_str(), 1);
    } else {
      ::unsetenv("TORVEX_TEST_WRITER_CACHE");
    }
  }

  // A snippet that writes two files (one in a subfolder), prints a line and
  // notes each time python ran it in runs.txt of the test's own folder.
  std::string Snippet(const std::string& tag) const {
    return "with open('" + runs_.path() + "/runs.txt', 'a') as f: f.write('" + tag + "\\n')\n"
           "put('a.bin', bytes(range(256)))\n"
           "os.makedirs(os.path.join(out, 'sub'), exist_ok=True)\n"
           "with open(os.path.join(out, 'sub', 'b.txt'), 'w') as f: f.write('" + tag + "')\n"
           "print('written " + tag + "')\n";
  }
  int Runs() const {
    const std::string text = duz_test::FileText(runs_.path() + "/runs.txt");
    int n = 0;
    for (char c : text) n += c == '\n' ? 1 : 0;
    return n;
  }

  test_support::TempRoot cache_{test_support::kFolderOnly};
  test_support::TempRoot runs_{test_support::kFolderOnly};
  std::optional<std::string> saved_;
};

TEST_F(DuzWriterCache, ASnippetIntoAFreshFolderIsWrittenOnceAndCopiedAfter) {
  duz_test::ChartFolder first, second;
  bool ok = false;
  EXPECT_EQ(first.Write(Snippet("one"), &ok), "written one\n");
  EXPECT_TRUE(ok);
  ok = false;
  EXPECT_EQ(second.Write(Snippet("one"), &ok), "written one\n");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Runs(), 1) << "python ran once";
  EXPECT_EQ(duz_test::FileText(second.file("a.bin")), duz_test::FileText(first.file("a.bin")));
  EXPECT_EQ(duz_test::FileText(second.file("a.bin")).size(), 256u);
  EXPECT_EQ(duz_test::FileText(second.file("sub/b.txt")), "one");
  // Another snippet is not the kept one.
  duz_test::ChartFolder third;
  EXPECT_EQ(third.Write(Snippet("two")), "written two\n");
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(duz_test::FileText(third.file("sub/b.txt")), "two");
}

TEST_F(DuzWriterCache, FailuresOutputsNamingTheFolderAndWritesOverFilesAreNotKept) {
  struct CacheCase {
    const char* what;
    std::string snippet;
    bool fresh;
  };
  const CacheCase cases[] = {
      {"a failed run", Snippet("fail") + "sys.exit(3)\n", true},
      {"a printed folder", Snippet("printed") + "print(out)\n", true},
      {"a file naming the folder", Snippet("named") + "put('where.txt', out.encode())\n", true},
      {"a folder with files", Snippet("over"), false},
  };
  for (const CacheCase& c : cases) {
    const int before = Runs();
    for (int i = 0; i < 2; ++i) {
      duz_test::ChartFolder folder;
      if (!c.fresh) std::ofstream(folder.file("earlier.bin")) << "x";
      bool ok = true;
      folder.Write(c.snippet, &ok);
      EXPECT_EQ(ok, std::string(c.what) != "a failed run") << c.what;
    }
    EXPECT_EQ(Runs(), before + 2) << c.what << ": python ran each time";
  }
}

TEST_F(DuzWriterCache, WithoutTheRunsFolderNothingIsKept) {
  ::unsetenv("TORVEX_TEST_WRITER_CACHE");
  for (int i = 0; i < 2; ++i) {
    duz_test::ChartFolder folder;
    EXPECT_EQ(folder.Write(Snippet("plain")), "written plain\n");
    EXPECT_EQ(duz_test::FileText(folder.file("sub/b.txt")), "plain");
  }
  EXPECT_EQ(Runs(), 2);
  EXPECT_TRUE(std::filesystem::is_empty(cache_.path()));
}

}  // namespace

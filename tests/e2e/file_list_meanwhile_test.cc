// FILES.LST changed by another program (the BBS, a sysop's editor) in the middle of a toss, after
// the run's own entry for one file and before its entry for the next file of the same area: the
// next entry goes after what the list holds then, as it would at the start of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

TEST(FileListMeanwhileTest, TheNextEntryFollowsWhatAnotherProgramLeftInTheList) {
  struct Case {
    const char* name;
    const char* added;    // by the other program, as the shell's printf writes it
    std::string between;  // what stands between the two entries afterwards
  };
  const Case kCases[] = {
      {"an end mark, which is cut", "\\032", ""},
      {"a line without its end, which the entry does not continue", "NOTE", "NOTE\r\n"},
      {"a mark with an entry after it, which stays",
       "\\032X.ZIP             1  01-01-95  Added by the BBS\\r\\n",
       "\x1AX.ZIP             1  01-01-95  Added by the BBS\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string root = dir.str();
    for (const char* sub : {"in", "prog", "util", "bin"}) fsys::create_directories(dir / sub);
    // The archiver, run for each file as its description is looked for, stands for the other
    // program: once the list holds an entry (the first file's), it adds to it.
    WriteFile(dir / "bin/unzip", "#!/bin/sh\nif [ -s '" + root +
                                     "/util/FILES.LST' ]; then printf '" + c.added + "' >> '" +
                                     root + "/util/FILES.LST'; fi\n");
    fsys::permissions(dir / "bin/unzip", fsys::perms::owner_all);
    WriteFile(dir / "QUORV.CFG",
              CrLf({"ADDRESS 1:2/3", "TICDIR " + root + "/in", "QUORV " + root + "/prog",
                    "ZIP " + root + "/bin/unzip !1! !2!", "AREA UTIL", "PATH " + root + "/util",
                    "PASSWORD SECRET"}));
    for (const char* name : {"A", "B"}) {
      WriteFile(dir / "in" / (std::string(name) + ".ZIP"), std::string("PK of ") + name);
      WriteFile(dir / "in" / (std::string(name) + ".TIC"),
                CrLf({std::string("Area UTIL"), std::string("File ") + name + ".ZIP",
                      "Desc A test file", "From 1:2/9", "Pw SECRET"}));
    }
    QuorvRun run = RunQuorv(dir.path());
    EXPECT_EQ(0, run.status);
    const std::string list = ReadFile(dir / "util/FILES.LST");
    // The first file's entry, what the other program left, the second file's entry.
    const size_t firstEnd = list.find("\r\n") + 2;
    ASSERT_GE(list.size(), firstEnd + c.between.size());
    const std::string first = list.substr(0, firstEnd);
    const std::string second = list.substr(firstEnd + c.between.size());
    EXPECT_EQ(c.between, list.substr(firstEnd, c.between.size()));
    EXPECT_EQ(first.size(), second.size()) << list;
    EXPECT_EQ(second.find("\r\n"), second.size() - 2) << list;
    EXPECT_EQ(first.substr(0, 5) + second.substr(0, 5),
              first.rfind("A.ZIP", 0) == 0 ? "A.ZIPB.ZIP" : "B.ZIPA.ZIP")
        << list;
  }
}

}  // namespace
}  // namespace quorv::test

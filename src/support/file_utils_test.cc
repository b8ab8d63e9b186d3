/*
 * Runs the move, copy, delete and directory functions on real files in a temporary directory and
 * looks at what is left on the disk. Each test starts with in/a.zip, dated two days back, and an
 * empty directory files. The first characters of the two paths decide whether MoveFile tries a
 * rename or copies at once, so tests choose absolute or relative paths to reach the branch they
 * mean. Fault hooks supply the errors that a healthy disk would not give.
 */
#include "support/file_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "test_util.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

class FileUtilsTest : public testing::Test {
 protected:
  FileUtilsTest() {
    test::WriteFile(dir_ / "in/a.zip", "archive");
    stdfs::create_directory(dir_ / "files");
    // An old time, to tell a renamed file (which keeps it) from a copy (which does not).
    stdfs::last_write_time(dir_ / "in/a.zip", kOld);
  }
  // Hooks set by the tests may refer to their local variables, so none may stay installed for the
  // next test.
  ~FileUtilsTest() override { fs::SetFaultHook(nullptr); }

  std::string Path(const std::string& relative) const { return dir_.str() + "/" + relative; }

  const stdfs::file_time_type kOld = stdfs::file_time_type::clock::now() - std::chrono::hours(48);
  test::ScopedTempDir dir_;
};

TEST_F(FileUtilsTest, MoveOnOneDriveRenamesAndKeepsTheTime) {
  // Both paths begin with the directory's own first character, so this is a rename. The upper-case
  // names find in/a.zip and files whatever their case, while the new file takes its name as given.
  ASSERT_EQ(0, MoveFile(Path("IN/A.ZIP"), Path("FILES/A.ZIP")));
  EXPECT_FALSE(test::Exists(dir_ / "in/a.zip"));
  EXPECT_EQ("archive", test::ReadFile(dir_ / "files/A.ZIP"));
  EXPECT_EQ(kOld, stdfs::last_write_time(dir_ / "files/A.ZIP"));
}

TEST_F(FileUtilsTest, MoveToAnotherDriveCopiesAndDeletes) {
  test::ScopedCurrentDir current(dir_.path());
  ASSERT_EQ(0, MoveFile("IN\\A.ZIP", Path("files/A.ZIP")));  // "I" and "/" are two drives
  EXPECT_FALSE(test::Exists(dir_ / "in/a.zip"));
  EXPECT_EQ("archive", test::ReadFile(dir_ / "files/A.ZIP"));
  // The copy carries the time of copying, which proves that this move did not end in a rename.
  EXPECT_NE(kOld, stdfs::last_write_time(dir_ / "files/A.ZIP"));
}

TEST_F(FileUtilsTest, RenameAcrossDevicesIsCompletedAsACopy) {
  // Only the rename out of the inbound meets two devices; the copy's own rename of its temporary
  // stays within the destination's directory.
  fs::SetFaultHook([](IoOp op, const std::string& host) {
    return op == IoOp::kRename && host.find("/in/") != std::string::npos ? kDosNotSameDevice : 0;
  });
  // The equal first characters lead to a rename, which the hook refuses. The copy then renames
  // files/.a.zip.QVPART, a path without /in/, and the hook lets it through.
  ASSERT_EQ(0, MoveFile(Path("in/a.zip"), Path("files/a.zip")));
  EXPECT_FALSE(test::Exists(dir_ / "in/a.zip"));
  EXPECT_EQ("archive", test::ReadFile(dir_ / "files/a.zip"));
}

TEST_F(FileUtilsTest, ExistingDestinationTouchesNothing) {
  test::WriteFile(dir_ / "files/a.zip", "older");
  stdfs::create_directory(dir_ / "files/dir.zip");
  test::ScopedCurrentDir current(dir_.path());
  // An absolute path, a relative one on the other "drive" and a directory give the same code,
  // because the destination is looked up before the first characters are compared.
  for (const std::string& destination :
       {Path("FILES/A.ZIP"), std::string("files\\A.ZIP"), Path("files/DIR.ZIP")}) {
    EXPECT_EQ(kMoveDestinationExists, MoveFile(Path("in/a.zip"), destination)) << destination;
  }
  EXPECT_EQ("archive", test::ReadFile(dir_ / "in/a.zip"));
  EXPECT_EQ("older", test::ReadFile(dir_ / "files/a.zip"));
  // The same obstacle has another code here: CopyFile gives the DOS code, where MoveFile gives
  // 100.
  EXPECT_EQ(kDosFileExists, CopyFile(Path("in/a.zip"), Path("files/a.zip")));
  EXPECT_EQ("older", test::ReadFile(dir_ / "files/a.zip"));
}

TEST_F(FileUtilsTest, MissingSourceCreatesNothing) {
  test::ScopedCurrentDir current(dir_.path());
  // The first source fails in the rename and the second in the copy, and callers must get the same
  // code from both.
  for (const std::string& source : {Path("in/b.zip"), std::string("in\\b.zip")}) {
    EXPECT_EQ(kDosFileNotFound, MoveFile(source, Path("files/b.zip"))) << source;
  }
  EXPECT_NE(0, MoveFile(Path("nodir/b.zip"), Path("files/b.zip")));
  // The copy opens its source before it creates the temporary, so a missing source leaves nothing
  // behind.
  EXPECT_TRUE(stdfs::is_empty(dir_ / "files"));
}

// A link or a directory under a received file's name was not received: it stays where it is,
// on the rename path and on the copy path alike, and what it points to is neither carried along
// nor touched.
TEST_F(FileUtilsTest, OnlyAPlainFileIsMoved) {
  test::WriteFile(dir_ / "outside/secret.txt", "secret");
  stdfs::create_symlink(dir_ / "outside/secret.txt", dir_ / "in/link.zip");
  stdfs::create_directory_symlink(dir_ / "outside", dir_ / "in/linkdir");
  stdfs::create_directory(dir_ / "in/dir.zip");
  test::ScopedCurrentDir current(dir_.path());
  for (const char* name : {"link.zip", "linkdir", "dir.zip"}) {
    for (const std::string& source :
         {Path("in/") + name, std::string("IN\\") + name}) {  // one drive, then two
      // CheckMoveSource looks at the entry itself before a rename or copy is chosen, so both
      // spellings are refused alike.
      EXPECT_EQ(kDosAccessDenied, MoveFile(source, Path("files/") + name)) << source;
    }
  }
  EXPECT_TRUE(stdfs::is_symlink(dir_ / "in/link.zip"));
  EXPECT_TRUE(stdfs::is_symlink(dir_ / "in/linkdir"));
  EXPECT_TRUE(stdfs::is_directory(dir_ / "in/dir.zip"));
  EXPECT_TRUE(stdfs::is_empty(dir_ / "files"));
  EXPECT_EQ("secret", test::ReadFile(dir_ / "outside/secret.txt"));
}

TEST_F(FileUtilsTest, CopyFailingPartWayRemovesItsDestination) {
  const std::string big(200 * 1024, 'b');  // more than one buffer
  test::WriteFile(dir_ / "in/big.zip", big);
  int writes = 0;
  fs::SetFaultHook([&](IoOp op, const std::string&) {
    // The first 64 KiB is already in the temporary when the second write fails, so there is a
    // partial file to remove. The relative source makes MoveFile copy.
    return op == IoOp::kWrite && ++writes == 2 ? kDosWriteError : 0;
  });
  test::ScopedCurrentDir current(dir_.path());
  EXPECT_EQ(kDosWriteError, MoveFile("in/big.zip", Path("files/big.zip")));
  // The copy stops at the first error and does not go on to the rest of the file.
  EXPECT_EQ(2, writes);
  EXPECT_TRUE(stdfs::is_empty(dir_ / "files"));
  EXPECT_EQ(big, test::ReadFile(dir_ / "in/big.zip"));
}

TEST_F(FileUtilsTest, DeletionAndDirectoriesNeverReportFailure) {
  DeleteFile(Path("in/missing.zip"));
  DeleteIfExists(Path("in/missing.zip"));
  DeleteIfExists(Path("IN/A.ZIP"));
  EXPECT_FALSE(test::Exists(dir_ / "in/a.zip"));
  EXPECT_FALSE(FileExists(Path("IN/A.ZIP")));
  EXPECT_TRUE(FileExists(Path("FILES")));

  MakeDirectory(Path("files/NEW"));
  // The second call meets an existing directory and the third a missing parent; both return as if
  // nothing had happened.
  MakeDirectory(Path("files/NEW"));
  MakeDirectory(Path("nodir/NEW"));
  EXPECT_TRUE(stdfs::is_directory(dir_ / "files/NEW"));
  EXPECT_FALSE(test::Exists(dir_ / "nodir"));
}

TEST_F(FileUtilsTest, DirectoryExistsWithOrWithoutTheSeparator) {
  test::WriteFile(dir_ / "files/list.txt", "");
  // Makes D: stand for the temporary directory, so that DOS paths with a drive can be tried on the
  // same files.
  test::ScopedEnv drive("QUORV_DRIVE_D", dir_.str());
  test::ScopedCurrentDir current(dir_.path());
  struct Case {
    std::string path;
    bool exists;
  };
  const Case kCases[] = {
      {Path("files"), true},
      {Path("FILES/"), true},
      {"D:\\FILES", true},
      {"D:\\FILES\\", true},
      {"d:files", true},
      {"D:\\", true},
      {"files", true},
      {"files\\", true},
      {".", true},
      {Path("files/list.txt"), false},
      {"D:\\FILES\\LIST.TXT\\", false},
      {Path("missing"), false},
      {"D:\\MISSING\\", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.exists, DirectoryExists(c.path)) << c.path;
  }
}

}  // namespace
}  // namespace quorv

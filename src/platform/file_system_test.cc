/*
 * Drives the DOS-style file services against real files in a temporary directory and checks both
 * the code that comes back and what is left on the disk. The tests reach an entry by two routes:
 * Path() gives the program path handed to a service, often in another case than the real name,
 * while dir_ / "name" gives the exact host path used to prepare files and to look at them
 * afterwards. Most tests are sequences in which a step works on what the one before it left, so
 * steps cannot be reordered freely. The fault hook, the hidden-name switch, the pending break and
 * the current directory belong to the process and not to a test, so they have to be put back.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/breaks.h"
#include "platform/stop.h"
#include "test_util.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

// The table pins how a pattern is split and then matched part by part. For A?C.* against ac.zip,
// "?" uses up the "c", so the "C" of the pattern finds nothing left and the match fails. For
// A*Z.ZIP against abc.zip, "*" swallows "bc" and the "Z" after it is not looked at.
TEST(DosPatternTest, MatchesNameAndExtensionSeparately) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case kCases[] = {
      {"*.TIC", "foo.tic", true},
      {"*.TIC", "FOO.TIC", true},
      {"*.TIC", "foo.tics", false},
      {"*.TIC", "foo.tic.bak", false},
      {"*.TIC", "archive.tar.tic", true},  // the extension follows the last dot
      {"*.TIC", "tic", false},
      {"*.*", "readme", true},
      {"*.*", "a.b", true},
      {"*", "readme", true},
      {"*", "readme.txt", false},  // no dot in the pattern: no extension
      {"QV??????.TIC", "qv0001ab.tic", true},
      {"QV??????.TIC", "qv01.tic", true},  // "?" matches nothing at the end of its part
      {"QV??????.TIC", "qv0001abc.tic", false},
      {"A?C.*", "ac.zip", false},    // ...but not before another character
      {"A*Z.ZIP", "abc.zip", true},  // "*" takes the rest of its part
      {"FOO.ZIP", "foo.zip", true},
      {"FOO.ZIP", "foo.zi", false},
      {"FOO.Z?P", "Foo.ZaP", true},
      {"LONGFILENAME.ZIP", "longfilename.zip", true},
      {"*.GZ", "x.tar.gz", true},
      {"FOO.", "foo", true},
  };
  for (const Case& c : kCases) {
    // The pattern and the name go into the message because the rows share one line of code, which
    // alone would not tell which of them failed.
    EXPECT_EQ(c.match, fs::MatchesDosPattern(c.pattern, c.name)) << c.pattern << " " << c.name;
  }
}

// Gives a test its own directory and makes sure that no fault hook outlives it.
class FileSystemTest : public testing::Test {
 protected:
  // A hook may hold references to locals of the test body, as the one that fills `seen` does, so
  // it must not stay installed once the test returns. The destructor's body also runs before dir_
  // is destroyed, so the removal of the directory meets no injected fault.
  ~FileSystemTest() override { fs::SetFaultHook(nullptr); }
  // Joined as plain text, not as a std::filesystem path, so that backslashes, a changed case and
  // ".." reach the service just as the test wrote them.
  std::string Path(const std::string& relative) const { return dir_.str() + "/" + relative; }
  test::ScopedTempDir dir_;
};

TEST_F(FileSystemTest, FindFilesUpperCasesNamesInTheOrderOfTheRealNames) {
  test::WriteFile(dir_ / "in/b.tic", "bb");
  test::WriteFile(dir_ / "in/a.TIC", "a");
  test::WriteFile(dir_ / "in/Z.tic", "zzz");
  test::WriteFile(dir_ / "in/.hidden.tic", "");
  test::WriteFile(dir_ / "in/readme", "");
  test::WriteFile(dir_ / "in/foo.zip", "");
  // Three names that fit *.tic but are not plain files: a directory, a link to an existing file
  // and a link to nothing. Only the middle one counts as a normal file.
  stdfs::create_directory(dir_ / "in/sub.tic");
  stdfs::create_symlink(dir_ / "in/foo.zip", dir_ / "in/link.tic");
  stdfs::create_symlink(dir_ / "in/gone.zip", dir_ / "in/dangling.tic");
  // A name that no program path can give: its backslashes would be read as separators.
  test::WriteFile(dir_ / "in/sub.tic\\..\\..\\x.tic", "");

  // Puts a whole result into one string, so that a single comparison covers the names, both
  // spellings, the sizes, the order and the number of entries.
  auto names = [](const std::vector<fs::DirEntry>& entries) {
    std::string text;
    for (const fs::DirEntry& e : entries) {
      text +=
          e.name + "=" + e.realName + ":" + std::to_string(e.size) + (e.directory ? "/" : "") + " ";
    }
    return text;
  };
  // Byte order puts "Z" (0x5A) before "a" (0x61), so sorting by the upper-cased names would fail
  // here. The size 0 of link.tic is that of the empty foo.zip it leads to; the link itself would
  // have the length of its target's path.
  EXPECT_EQ("Z.TIC=Z.tic:3 A.TIC=a.TIC:1 B.TIC=b.tic:2 LINK.TIC=link.tic:0 ",
            names(fs::FindFiles(Path("IN/*.TIC"))));
  EXPECT_EQ("Z.TIC=Z.tic:3 A.TIC=a.TIC:1 B.TIC=b.tic:2 LINK.TIC=link.tic:0 ",
            names(fs::FindFiles(Path("IN\\*.tic"))));
  std::vector<fs::DirEntry> withDirectories = fs::FindFiles(Path("in/*.tic"), true);
  ASSERT_EQ(5u, withDirectories.size());
  // The directory is sorted in among the files and not added as a group: sub.tic comes last only
  // because "s" follows the "l" of link.tic.
  EXPECT_EQ("SUB.TIC", withDirectories[4].name);
  EXPECT_TRUE(withDirectories[4].directory);
  // The six are Z.tic, a.TIC, b.tic, foo.zip, link.tic and readme, the last because "*.*" also
  // takes names without an extension.
  EXPECT_EQ(
      6u,
      fs::FindFiles(Path("in/*.*")).size());  // not the directory, hidden, dangling or odd ones
  EXPECT_EQ("README=readme:0 ", names(fs::FindFiles(Path("in/README"))));
  EXPECT_TRUE(fs::FindFiles(Path("missing/*.*")).empty());

  test::ScopedCurrentDir current(dir_ / "in");
  EXPECT_EQ("FOO.ZIP=foo.zip:0 ", names(fs::FindFiles("*.ZIP")));
  // The environment variable gives drive D: its host directory, here the parent of the current
  // one, so D:\IN names the same directory as before by another way.
  test::ScopedEnv drive("QUORV_DRIVE_D", dir_.str());
  EXPECT_EQ("FOO.ZIP=foo.zip:0 ", names(fs::FindFiles("D:\\IN\\*.ZIP")));
  // Without a backslash after the drive the search still does not fall back on the current
  // directory: foo.zip lies there, yet nothing is found.
  EXPECT_EQ("", names(fs::FindFiles("D:*.ZIP")));
}

// One file goes through the modes in turn, its text being "old text", "old text+", "old TEXT",
// "new" and "new+". A changed step therefore changes what the later ones must expect.
TEST_F(FileSystemTest, OpenModes) {
  test::WriteFile(dir_ / "old.txt", "old text");
  fs::File file;

  ASSERT_EQ(0, fs::File::Open(Path("OLD.TXT"), fs::File::Mode::kAppend, &file));
  ASSERT_EQ(0, file.Write("+", 1));
  ASSERT_EQ(0, file.Close());
  EXPECT_EQ("old text+", test::ReadFile(dir_ / "old.txt"));

  ASSERT_EQ(0, fs::File::Open(Path("OLD.TXT"), fs::File::Mode::kUpdate, &file));
  // Position 4 is just past "old ", so the write covers bytes 4 to 7 and leaves the "+" at byte 8,
  // which Truncate(8) then cuts off.
  ASSERT_EQ(0, file.Seek(4));
  ASSERT_EQ(0, file.Write("TEXT", 4));
  ASSERT_EQ(0, file.Truncate(8));
  EXPECT_EQ(8, file.Size());
  ASSERT_EQ(0, file.Close());
  EXPECT_EQ("old TEXT", test::ReadFile(dir_ / "old.txt"));

  EXPECT_EQ(kDosFileExists, fs::File::Open(Path("old.txt"), fs::File::Mode::kCreateNew, &file));
  // A failed open must leave the object closed, and the old contents checked next show that the
  // exclusive mode did not truncate the file on its way to failing.
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ("old TEXT", test::ReadFile(dir_ / "old.txt"));
  ASSERT_EQ(0, fs::File::Open(Path("NEW.TXT"), fs::File::Mode::kCreateNew, &file));
  ASSERT_EQ(0, file.Close());
  EXPECT_TRUE(test::Exists(dir_ / "NEW.TXT"));

  ASSERT_EQ(0, fs::File::Open(Path("old.txt"), fs::File::Mode::kCreate, &file));
  EXPECT_EQ(0, file.Size());
  ASSERT_EQ(0, file.Write("new", 3));
  // The move must hand over the descriptor and leave the source closed, or two objects would close
  // the same one.
  fs::File moved = std::move(file);
  EXPECT_FALSE(file.isOpen());
  ASSERT_EQ(0, moved.Close());
  EXPECT_EQ("new", test::ReadFile(dir_ / "old.txt"));

  ASSERT_EQ(0, fs::File::Open(Path("Old.Txt"), fs::File::Mode::kRead, &file));
  char buffer[16];
  size_t got = 0;
  ASSERT_EQ(0, file.Read(buffer, sizeof buffer, &got));
  EXPECT_EQ("new", std::string(buffer, got));
  // The first read came short at 3 of 16 bytes, exactly the size found at the open. This second
  // read is the one that may be answered from that knowledge, and it must still report the end as
  // 0 bytes without an error.
  ASSERT_EQ(0, file.Read(buffer, sizeof buffer, &got));
  EXPECT_EQ(0u, got);
  // The end found is no end for good: read again from the start, the file is all there.
  ASSERT_EQ(0, file.Seek(0));
  ASSERT_EQ(0, file.Read(buffer, 2, &got));
  EXPECT_EQ("ne", std::string(buffer, got));
  ASSERT_EQ(0, file.Read(buffer, sizeof buffer, &got));
  EXPECT_EQ("w", std::string(buffer, got));
  // The path kept is the one found on the host, old.txt, and not the spelling Old.Txt that was
  // asked for.
  EXPECT_EQ(dir_.str() + "/old.txt", file.hostPath());

  // Read anywhere, without moving the position of reading, and written at the end.
  ASSERT_EQ(0, fs::File::Open(Path("OLD.TXT"), fs::File::Mode::kReadAppend, &file));
  // ReadAt takes "ew" from position 1, but the reading position stays at 0, so the next Read gives
  // "n". That Read moves it to 1, and the write still lands at byte 3, the end of the file,
  // instead of over the "e".
  ASSERT_EQ(0, file.ReadAt(1, buffer, sizeof buffer, &got));
  EXPECT_EQ("ew", std::string(buffer, got));
  ASSERT_EQ(0, file.Read(buffer, 1, &got));
  EXPECT_EQ("n", std::string(buffer, got));
  ASSERT_EQ(0, file.Write("+", 1));
  ASSERT_EQ(0, file.ReadAt(3, buffer, sizeof buffer, &got));
  EXPECT_EQ("+", std::string(buffer, got));
  ASSERT_EQ(0, file.ReadAt(4, buffer, sizeof buffer, &got));
  EXPECT_EQ(0u, got);
  ASSERT_EQ(0, file.Close());
  EXPECT_EQ("new+", test::ReadFile(dir_ / "old.txt"));
}

// A look at a file's start (an archive's signature) before it is read whole (its CRC) changes
// nothing of what either gets, at any size about the block the look reads ahead; a file read whole
// as its open found it tells that size and the open's time of change, a file read in part does not.
TEST_F(FileSystemTest, ALookAtTheStartThenAWholeReadGiveTheFileAsItIs) {
  // The sizes lie on both sides of 65536, where a read-ahead block could lose or repeat a byte,
  // with the empty file and one shorter than the look itself added.
  for (size_t size : {size_t{0}, size_t{3}, size_t{4096}, size_t{65535}, size_t{65536},
                      size_t{65537}, size_t{200000}}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // The letters repeat only after 26 bytes, and 65536 is no multiple of 26: the second block of
    // 65536 starts with "i" where the first starts with "a". A block given twice or left out would
    // therefore show in the comparison.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
    test::WriteFile(dir_ / "F.ZIP", bytes);
    struct stat info;
    ASSERT_EQ(0, stat((dir_ / "F.ZIP").c_str(), &info));
    // The same checks run without and with the look, since the read that follows starts from a
    // different state in the two cases.
    for (bool look : {false, true}) {
      fs::File file;
      ASSERT_EQ(0, fs::File::Open(Path("F.ZIP"), fs::File::Mode::kReadIfPlainFile, &file));
      char start[5] = {};
      size_t got = 0;
      if (look) {
        ASSERT_EQ(0, file.ReadAt(0, start, sizeof start, &got));
        EXPECT_EQ(bytes.substr(0, 5), std::string(start, got));
        ASSERT_EQ(0, file.ReadAt(2, start, 2, &got));
        // substr throws when its start lies beyond the string, so the offset is held to the size:
        // for the empty file it becomes 0, and an empty string is expected.
        EXPECT_EQ(bytes.substr(std::min<size_t>(2, size), 2), std::string(start, got));
      }
      int64_t whole = 0;
      int64_t changed = 0;
      // Before the first Read only an empty file that was looked at counts as read whole: the look
      // has met its end at size 0. Without a look nothing has been read yet, not even the end.
      EXPECT_EQ(size == 0 && look, file.ReadWholeAsOpened(&whole, &changed));
      std::string read;
      char block[65536];
      do {
        // Odd sizes are read in pieces of 1000, even ones in pieces of 65536. So 65536 is filled
        // by one full read and its end shows only at the next, while 65537 takes 65 full pieces
        // and a short one of 537.
        ASSERT_EQ(0, file.Read(block, size % 2 == 0 ? sizeof block : 1000, &got));
        read.append(block, got);
        // True only once exactly 1000 bytes of a longer file have been read, which happens with
        // the sizes 65535 and 65537. With the larger even sizes the first read already gives more
        // than that.
        if (read.size() == std::min<size_t>(size, 1000) && size > 1000) {
          EXPECT_FALSE(file.ReadWholeAsOpened(&whole, &changed));
        }
      } while (got != 0);
      EXPECT_EQ(bytes, read);
      ASSERT_TRUE(file.ReadWholeAsOpened(&whole, &changed));
      EXPECT_EQ(static_cast<int64_t>(size), whole);
      // Compared with the time taken by stat before the open, in whole seconds, as
      // ReadWholeAsOpened leaves out the fraction.
      EXPECT_EQ(static_cast<int64_t>(info.st_mtim.tv_sec), changed);
      // A look at the start after the whole read (a CRC taken first) still finds the start.
      ASSERT_EQ(0, file.ReadAt(0, start, sizeof start, &got));
      EXPECT_EQ(bytes.substr(0, 5), std::string(start, got));
      // Bytes 3 and 4 lie inside the small piece of the start that the object keeps; for the file
      // of 3 bytes the offset is its very end and nothing may come back.
      ASSERT_EQ(0, file.ReadAt(3, start, 2, &got));
      EXPECT_EQ(bytes.substr(std::min<size_t>(3, size), 2), std::string(start, got));
    }
  }
}

TEST_F(FileSystemTest, OpenFailuresGiveDosCodes) {
  stdfs::create_directory(dir_ / "dir");
  // A drive letter set in the environment of whoever runs the tests would turn the last row into
  // an ordinary lookup.
  unsetenv("QUORV_DRIVE_X");
  struct Case {
    std::string path;
    fs::File::Mode mode;
    int code;
  };
  // The rows tell two kinds of absence apart: a missing last component gives "file not found", a
  // missing directory or an unknown drive "path not found". A directory opened as a file is there,
  // but is refused with "access denied".
  const Case kCases[] = {
      {Path("missing.txt"), fs::File::Mode::kRead, kDosFileNotFound},
      {Path("missing.txt"), fs::File::Mode::kAppend, kDosFileNotFound},
      {Path("missing.txt"), fs::File::Mode::kUpdate, kDosFileNotFound},
      {Path("missing.txt"), fs::File::Mode::kReadAppend, kDosFileNotFound},
      {Path("nodir/missing.txt"), fs::File::Mode::kRead, kDosPathNotFound},
      {Path("nodir/new.txt"), fs::File::Mode::kCreate, kDosPathNotFound},
      {Path("dir"), fs::File::Mode::kRead, kDosAccessDenied},
      {Path("dir"), fs::File::Mode::kCreate, kDosAccessDenied},
      {Path("dir"), fs::File::Mode::kReadAppend, kDosAccessDenied},
      {"X:\\FILE.TXT", fs::File::Mode::kRead, kDosPathNotFound},
  };
  for (const Case& c : kCases) {
    fs::File file;
    EXPECT_EQ(c.code, fs::File::Open(c.path, c.mode, &file)) << c.path;
    EXPECT_FALSE(file.isOpen()) << c.path;
  }
}

TEST_F(FileSystemTest, AnUnnamedFileGetsItsNameWholeAndNeverOverAnother) {
  // Lists the directory through the host and not with FindFiles, which passes over hidden names
  // and would hide the very leftovers looked for. The order of a directory_iterator is
  // unspecified, hence the sort.
  auto listing = [&] {
    std::string text;
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(dir_ / "mail")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) text += name + " ";
    return text;
  };
  // Both ways of making the file must keep the same promises, so the whole sequence runs for each
  // in a fresh directory.
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden name" : "no name");
    fs::SetHiddenNamesForTest(hidden);
    stdfs::remove_all(dir_ / "mail");
    stdfs::create_directory(dir_ / "mail");
    fs::File file;
    ASSERT_EQ(0, fs::File::CreateUnnamed(Path("MAIL"), &file));
    ASSERT_EQ(0, file.Write("whole", 5));
    // Nothing a mailer would take: at most a hidden name.
    EXPECT_TRUE(fs::FindFiles(Path("mail/*.*")).empty());
    const std::string before = listing();
    // In the first pass the listing must be empty, which needs a temporary directory on a file
    // system that supports O_TMPFILE: elsewhere CreateUnnamed takes the hidden name by itself and
    // this check fails.
    EXPECT_EQ(hidden, before.starts_with(".")) << before;
    ASSERT_EQ(0, file.Publish(Path("mail/2.msg")));
    // The name changes nothing about the open file: the write goes on after "whole", giving
    // "whole!".
    ASSERT_EQ(0, file.Write("!", 1));
    ASSERT_EQ(0, file.Close());
    EXPECT_EQ("whole!", test::ReadFile(dir_ / "mail/2.msg"));

    // A taken name, in any case, is left alone; the file stays unnamed for the next name.
    ASSERT_EQ(0, fs::File::CreateUnnamed(Path("mail/"), &file));
    ASSERT_EQ(0, file.Write("next", 4));
    // On a host that tells case apart, 2.MSG is free and an exclusive link alone would succeed.
    // The refusal has to come from the lookup without regard to case.
    EXPECT_EQ(kDosFileExists, file.Publish(Path("mail/2.MSG")));
    ASSERT_EQ(0, file.Publish(Path("mail/3.msg")));
    ASSERT_EQ(0, file.Close());
    EXPECT_EQ("whole!", test::ReadFile(dir_ / "mail/2.msg"));
    EXPECT_EQ("next", test::ReadFile(dir_ / "mail/3.msg"));

    // Closed or dropped before it was named, it leaves nothing.
    ASSERT_EQ(0, fs::File::CreateUnnamed(Path("mail"), &file));
    ASSERT_EQ(0, file.Write("gone", 4));
    ASSERT_EQ(0, file.Close());
    {
      fs::File dropped;
      // Never closed by hand, so it is the destructor at the end of the block that has to discard
      // it.
      ASSERT_EQ(0, fs::File::CreateUnnamed(Path("mail"), &dropped));
    }
    EXPECT_EQ("2.msg 3.msg ", listing());

    EXPECT_EQ(kDosPathNotFound, fs::File::CreateUnnamed(Path("missing"), &file));
    // The failed CreateUnnamed left `file` closed, so there is nothing to name and Publish answers
    // with an invalid handle.
    EXPECT_EQ(kDosInvalidHandle, file.Publish(Path("mail/4.msg")));
  }
  // The switch holds for the whole process, so it is set back for the tests that follow.
  fs::SetHiddenNamesForTest(false);
}

TEST_F(FileSystemTest, StampIsTheModificationTimeInLocalTime) {
  test::WriteFile(dir_ / "a.zip", "x");
  const int64_t kWhen = 1700000000;
  // utimensat takes the access time first and the modification time second; both are set alike
  // here.
  struct timespec times[2] = {{kWhen, 0}, {kWhen, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, (dir_ / "a.zip").c_str(), times, 0));
  fs::File file;
  ASSERT_EQ(0, fs::File::Open(Path("A.ZIP"), fs::File::Mode::kRead, &file));
  LocalTime stamp;
  ASSERT_EQ(0, file.Stamp(&stamp));
  // The expected fields come from the same second through LocalTimeOf, so the test holds in
  // whatever time zone it runs.
  LocalTime expected = LocalTimeOf(kWhen);
  EXPECT_EQ(expected.year, stamp.year);
  EXPECT_EQ(expected.month, stamp.month);
  EXPECT_EQ(expected.day, stamp.day);
  EXPECT_EQ(expected.hour, stamp.hour);
  EXPECT_EQ(expected.minute, stamp.minute);
  EXPECT_EQ(expected.second, stamp.second);
}

// Follows a few entries through renaming, replacing, making and removing. The failing calls stand
// between the successful ones, and the checks after them show that a refusal left the files as
// they were.
TEST_F(FileSystemTest, DirectoryServices) {
  test::WriteFile(dir_ / "a.zip", "a");
  test::WriteFile(dir_ / "b.zip", "b");

  EXPECT_EQ(kDosAccessDenied, fs::RenamePath(Path("A.ZIP"), Path("B.ZIP")));  // never replaces
  EXPECT_EQ("a", test::ReadFile(dir_ / "a.zip"));
  EXPECT_EQ("b", test::ReadFile(dir_ / "b.zip"));
  EXPECT_EQ(kDosFileNotFound, fs::RenamePath(Path("C.ZIP"), Path("D.ZIP")));
  EXPECT_EQ(kDosPathNotFound, fs::RenamePath(Path("A.ZIP"), Path("NODIR/A.ZIP")));
  ASSERT_EQ(0, fs::RenamePath(Path("A.ZIP"), Path("C.ZIP")));
  EXPECT_EQ("a", test::ReadFile(dir_ / "C.ZIP"));
  EXPECT_FALSE(test::Exists(dir_ / "a.zip"));
  // The replaced file keeps its real spelling: the destination is given as B.ZIP, but the contents
  // are then found under b.zip.
  ASSERT_EQ(0, fs::ReplacePath(Path("C.ZIP"), Path("B.ZIP")));
  EXPECT_EQ("a", test::ReadFile(dir_ / "b.zip"));
  EXPECT_FALSE(test::Exists(dir_ / "C.ZIP"));

  ASSERT_EQ(0, fs::MakeDirectory(Path("WORK")));
  // WORK and work could stand side by side on the host; the service must treat them as one name,
  // and a file of that name blocks the directory just as well.
  EXPECT_EQ(kDosAccessDenied, fs::MakeDirectory(Path("work")));
  EXPECT_EQ(kDosAccessDenied, fs::MakeDirectory(Path("b.zip")));
  bool isDirectory = false;
  EXPECT_TRUE(fs::GetAttributes(Path("work"), &isDirectory));
  EXPECT_TRUE(isDirectory);
  EXPECT_TRUE(fs::GetAttributes(Path("B.ZIP"), &isDirectory));
  EXPECT_FALSE(isDirectory);
  EXPECT_FALSE(fs::GetAttributes(Path("C.ZIP")));

  EXPECT_EQ(kDosFileNotFound, fs::RemoveFile(Path("C.ZIP")));
  EXPECT_EQ(kDosAccessDenied, fs::RemoveFile(Path("WORK")));
  ASSERT_EQ(0, fs::RemoveFile(Path("B.ZIP")));
  EXPECT_FALSE(test::Exists(dir_ / "b.zip"));

  // A directory is renamed only where it stands, never carried into another directory.
  ASSERT_EQ(0, fs::MakeDirectory(Path("AREA")));
  // Moving WORK into AREA is refused although the name is free there, while the rename to FILES
  // below succeeds because it stays in the same parent.
  EXPECT_EQ(kDosAccessDenied, fs::RenamePath(Path("WORK"), Path("AREA/WORK")));
  EXPECT_TRUE(stdfs::is_directory(dir_ / "WORK"));
  ASSERT_EQ(0, fs::RenamePath(Path("AREA"), Path("FILES")));
  EXPECT_TRUE(stdfs::is_directory(dir_ / "FILES"));

  // The current directory belongs to the process. It is put back at the end so that later tests do
  // not start inside a temporary directory that is gone.
  stdfs::path before = stdfs::current_path();
  EXPECT_EQ(kDosPathNotFound, fs::ChangeDirectory(Path("MISSING")));
  ASSERT_EQ(0, fs::ChangeDirectory(Path("work")));
  EXPECT_EQ(dir_ / "WORK", stdfs::current_path());
  stdfs::current_path(before);
}

TEST_F(FileSystemTest, EntryKindsAreToldApartWithoutFollowingALink) {
  test::WriteFile(dir_ / "file.zip", "f");
  stdfs::create_directory(dir_ / "dir");
  stdfs::create_symlink(dir_ / "file.zip", dir_ / "link.zip");
  stdfs::create_symlink(dir_ / "gone.zip", dir_ / "dangling.zip");
  ASSERT_EQ(0, mkfifo((dir_ / "pipe.zip").c_str(), 0644));
  struct Case {
    const char* name;
    fs::EntryKind kind;
  };
  // A link to a file and a link to nothing must give the same answer, which only works when the
  // target is not consulted: following them would give kFile and kNone.
  const Case kCases[] = {
      {"FILE.ZIP", fs::EntryKind::kFile},         {"DIR", fs::EntryKind::kDirectory},
      {"link.zip", fs::EntryKind::kSymbolicLink}, {"dangling.zip", fs::EntryKind::kSymbolicLink},
      {"pipe.zip", fs::EntryKind::kOther},        {"missing.zip", fs::EntryKind::kNone},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.kind, fs::GetEntryKind(Path(c.name))) << c.name;
}

TEST_F(FileSystemTest, APlainFileOpensOnlyAsItselfWithoutFollowingALink) {
  test::WriteFile(dir_ / "secret", "not for the file list");
  test::WriteFile(dir_ / "FILE_ID.DIZ", "plain");
  stdfs::create_symlink(dir_ / "secret", dir_ / "link.diz");
  stdfs::create_directory(dir_ / "dir.diz");
  // Nobody writes to this pipe, so an open that waited for a writer would hang the test instead of
  // failing it.
  ASSERT_EQ(0, mkfifo((dir_ / "pipe.diz").c_str(), 0644));
  struct Case {
    const char* name;
    int code;
  };
  const Case kCases[] = {
      {"file_id.diz", 0},
      {"link.diz", kDosPathNotFound},
      {"dir.diz", kDosAccessDenied},
      {"pipe.diz", kDosAccessDenied},
      {"missing.diz", kDosFileNotFound},
  };
  for (const Case& c : kCases) {
    fs::File file;
    EXPECT_EQ(c.code, fs::File::Open(Path(c.name), fs::File::Mode::kReadPlainFile, &file))
        << c.name;
    EXPECT_EQ(c.code == 0, file.isOpen()) << c.name;
  }
}

TEST_F(FileSystemTest, RemoveEntriesNamedTakesEveryKindInAnyCaseAndNothingBeyond) {
  test::WriteFile(dir_ / "outside" / "kept", "kept");
  test::WriteFile(dir_ / "work" / "FILE_ID.DIZ", "a");
  // The host keeps FILE_ID.DIZ, file_id.diz and File_Id.Diz apart, so a file, a filled directory
  // and a link can share one DOS name. Removing just the first match would leave two of them.
  test::WriteFile(dir_ / "work" / "file_id.diz" / "deep" / "x", "b");
  stdfs::create_directory_symlink(dir_ / "outside", dir_ / "work" / "File_Id.Diz");
  // One letter longer than the name asked for: it must survive, which shows that whole names are
  // compared and not beginnings.
  test::WriteFile(dir_ / "work" / "FILE_ID.DIZX", "other name");
  EXPECT_EQ(0, fs::RemoveEntriesNamed(Path("work"), "FILE_ID.DIZ"));
  std::vector<std::string> left;
  for (const auto& entry : stdfs::directory_iterator(dir_ / "work")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(std::vector<std::string>{"FILE_ID.DIZX"}, left);
  // The link led to this directory; following it during the removal would have emptied it.
  EXPECT_TRUE(test::Exists(dir_ / "outside" / "kept"));
  // A later lookup of the name does not find a remembered spelling that is gone.
  fs::File file;
  EXPECT_EQ(kDosFileNotFound,
            fs::File::Open(Path("work/FILE_ID.DIZ"), fs::File::Mode::kRead, &file));
}

TEST_F(FileSystemTest, SameEntryIsOneNameOfOneDirectory) {
  test::WriteFile(dir_ / "in/foo.zip", "f");
  stdfs::create_directory_symlink(dir_ / "in", dir_ / "area");
  // A hard link shares the inode of foo.zip, so a comparison by device and inode alone would call
  // the two names one entry.
  stdfs::create_hard_link(dir_ / "in/foo.zip", dir_ / "in/hard.zip");
  EXPECT_TRUE(fs::SameEntry(Path("in/foo.zip"), Path("IN/FOO.ZIP")));
  // area is a link to in, so the directories have to be compared by where they lead and not by how
  // they are written.
  EXPECT_TRUE(fs::SameEntry(Path("in/foo.zip"), Path("area/Foo.Zip")));
  EXPECT_FALSE(fs::SameEntry(Path("in/foo.zip"), Path("in/hard.zip")));  // two names
  EXPECT_FALSE(fs::SameEntry(Path("in/foo.zip"), Path("foo.zip")));
}

TEST_F(FileSystemTest, SamePlaceComparesWherePathsLead) {
  stdfs::create_directories(dir_ / "prog/WORK");
  stdfs::create_directory_symlink(dir_ / "prog/WORK", dir_ / "link");
  EXPECT_TRUE(fs::SamePlace(Path("prog/WORK/.."), Path("prog")));
  EXPECT_TRUE(fs::SamePlace(Path("prog/./work"), Path("PROG/WORK")));
  EXPECT_TRUE(fs::SamePlace(Path("link"), Path("prog/WORK")));
  // The link is followed before "..": link leads to prog/WORK, whose parent is prog. Shortening
  // the text instead would give TICS beside prog, and the two would differ.
  EXPECT_TRUE(fs::SamePlace(Path("link/../TICS"), Path("prog/TICS")))
      << "neither exists yet: one name in one directory";
  EXPECT_FALSE(fs::SamePlace(Path("prog/WORK"), Path("prog")));
  EXPECT_FALSE(fs::SamePlace(Path("prog/TICS"), Path("prog/WORK/TICS")));
  EXPECT_FALSE(fs::SamePlace(Path("prog/WORK/.."), Path("prog/WORK")));
}

TEST_F(FileSystemTest, FaultHookSeesTheOperationAndTheHostPath) {
  test::WriteFile(dir_ / "a.zip", "a");
  std::vector<std::string> seen;
  // Records the calls in order and fails only writes, so the open before the write still succeeds.
  fs::SetFaultHook([&](IoOp op, const std::string& hostPath) {
    seen.push_back(std::to_string(static_cast<int>(op)) + " " + hostPath);
    return op == IoOp::kWrite ? kDosWriteError : 0;
  });
  fs::File file;
  ASSERT_EQ(0, fs::File::Open(Path("A.ZIP"), fs::File::Mode::kAppend, &file));
  EXPECT_EQ(kDosWriteError, file.Write("b", 1));
  (void)file.Close();  // what the failed write left is looked at below
  // The injected code comes back in place of the write, so the file must still hold its single old
  // byte.
  EXPECT_EQ("a", test::ReadFile(dir_ / "a.zip"));
  // Two calls, not three, because Close does not pass through the hook.
  ASSERT_EQ(2u, seen.size());
  // The file was opened as A.ZIP, but the hook is given the real name a.zip, after the lookup.
  EXPECT_EQ(std::to_string(static_cast<int>(IoOp::kOpen)) + " " + Path("a.zip"), seen[0]);
  EXPECT_EQ(std::to_string(static_cast<int>(IoOp::kWrite)) + " " + Path("a.zip"), seen[1]);

  // Replaces the first hook and fails whatever is asked. The new file must not appear and the old
  // one must stay, which proves that the hook is consulted before the host is touched.
  fs::SetFaultHook([](IoOp, const std::string&) { return kDosHardwareFailure; });
  EXPECT_EQ(kDosHardwareFailure, fs::File::Open(Path("new.zip"), fs::File::Mode::kCreate, &file));
  EXPECT_FALSE(test::Exists(dir_ / "new.zip"));
  EXPECT_EQ(kDosHardwareFailure, fs::RemoveFile(Path("a.zip")));
  EXPECT_TRUE(test::Exists(dir_ / "a.zip"));
}

TEST_F(FileSystemTest, EveryServiceNoticesABreak) {
  test::WriteFile(dir_ / "a.zip", "a");
  fs::File file;
  // Opened before the first break is raised; afterwards the open itself would be stopped and the
  // read services would have no file.
  ASSERT_EQ(0, fs::File::Open(Path("a.zip"), fs::File::Mode::kRead, &file));
  char buffer[4];
  size_t got = 0;
  // Only the break that each raises is looked at, not what it returns.
  const std::function<void()> kServices[] = {
      [&] { (void)fs::File::Open(Path("a.zip"), fs::File::Mode::kRead, &file); },
      [&] { (void)file.Read(buffer, sizeof buffer, &got); },
      [&] { (void)file.ReadAt(0, buffer, sizeof buffer, &got); },
      [&] { fs::FindFiles(Path("*.*")); },
      [&] { (void)fs::RemoveFile(Path("a.zip")); },
      [&] { (void)fs::MakeDirectory(Path("WORK")); },
  };
  for (const auto& service : kServices) {
    // Raised anew for each service, so that no case depends on a break surviving the stop before
    // it.
    RaiseBreakForTest();
    try {
      service();
      // Reached only when the service returned instead of throwing. ADD_FAILURE records that and
      // lets the loop go on to the remaining services.
      ADD_FAILURE() << "no stop";
    } catch (const ErrorLevelStop& stop) {
      EXPECT_EQ(kBreakLevel, stop.level());
    }
  }
  // A break still pending here would stop the first service that a later test calls.
  ClearBreak();
  // The stop must come before the work: the file to be removed is still there and the directory to
  // be made is not.
  EXPECT_TRUE(test::Exists(dir_ / "a.zip"));
  EXPECT_FALSE(test::Exists(dir_ / "WORK"));
}

}  // namespace
}  // namespace quorv

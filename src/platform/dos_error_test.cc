/*
 * Checks how errno values become DOS codes and how the last failure is put into words. The errno
 * values are passed in by hand, so no call has to fail; the file system matters only for ENOENT,
 * where the parent directory is looked up. Both tests go through the one record of the last failed
 * call, which each new failure overwrites.
 */
#include "platform/dos_error.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "test_util.h"

namespace quorv {
namespace {

TEST(DosErrorTest, MapsErrnoForEachKindOfCall) {
  test::ScopedTempDir dir;
  const std::string inExisting = dir.str() + "/MISSING.ZIP";
  // NODIR is never made, so the same ENOENT gives 3 here and 2 for the path above.
  const std::string inMissing = dir.str() + "/NODIR/MISSING.ZIP";
  struct Case {
    int err;
    IoOp op;
    std::string path;
    int code;
  };
  // EPROTO has no case of its own in the mapping, so its rows check the fallback by kind of call:
  // 100 for a read, 101 for a write, 5 for an open.
  const Case kCases[] = {
      {ENOENT, IoOp::kOpen, inExisting, kDosFileNotFound},
      {ENOENT, IoOp::kOpen, inMissing, kDosPathNotFound},
      {ENOENT, IoOp::kOpen, "MISSING.ZIP", kDosFileNotFound},  // parent is the current directory
      {ENOENT, IoOp::kChangeDirectory, inExisting, kDosPathNotFound},
      {ENOTDIR, IoOp::kOpen, inExisting, kDosPathNotFound},
      {EMFILE, IoOp::kOpen, inExisting, kDosTooManyOpenFiles},
      {EISDIR, IoOp::kOpen, inExisting, kDosAccessDenied},
      {EEXIST, IoOp::kOpen, inExisting, kDosFileExists},
      {EEXIST, IoOp::kMakeDirectory, inExisting, kDosAccessDenied},
      {EEXIST, IoOp::kRename, inExisting, kDosAccessDenied},
      {EXDEV, IoOp::kRename, inExisting, kDosNotSameDevice},
      {ENOSPC, IoOp::kWrite, inExisting, kDosWriteError},
      {EIO, IoOp::kRead, inExisting, kDosReadError},
      {EIO, IoOp::kWrite, inExisting, kDosWriteError},
      {EIO, IoOp::kOpen, inExisting, kDosHardwareFailure},
      {EAGAIN, IoOp::kOpen, inExisting, kDosHardwareFailure},
      {EPROTO, IoOp::kRead, inExisting, kDosReadError},
      {EPROTO, IoOp::kWrite, inExisting, kDosWriteError},
      {EPROTO, IoOp::kOpen, inExisting, kDosAccessDenied},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.code, DosErrorFromErrno(c.err, c.op, c.path))
        << "errno " << c.err << " op " << static_cast<int>(c.op) << " " << c.path;
  }
}

TEST(DosErrorTest, TheLastFailedCallNamesItsFileAndDirectory) {
  test::ScopedTempDir dir;
  test::ScopedCurrentDir current(dir.path());
  // Asked of the system and not taken from dir, because the noted path is built from the current
  // directory as the system names it, which can differ where a link lies on the way.
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    IoOp op;
    std::string path;
    int err;
    int code;  // what the failure that asks for the words carries
    std::string text;
  };
  const Case kCases[] = {
      {IoOp::kOpen, "/srv/bbs/QUORV.LOG", EACCES, kDosAccessDenied,
       "Unable to open QUORV.LOG in the directory /srv/bbs: Permission denied"},
      // A relative path is told against the current directory of the failure.
      {IoOp::kMakeDirectory, "WORK", EROFS, kDosAccessDenied,
       "Unable to make WORK in the directory " + here + ": Read-only file system"},
      {IoOp::kWrite, "/srv/bbs/FILES.LST", 0, kDosWriteError,
       "Unable to write FILES.LST in the directory /srv/bbs: disk write error"},
      // Another code than the last failed call's: that call is not what failed.
      {IoOp::kOpen, "/srv/bbs/QUORV.LOG", EACCES, kDosWriteError, ""},
  };
  for (const Case& c : kCases) {
    // Errno 0 stands for a failure without one, so it is noted directly with its code, and the
    // text then comes from the DOS code instead of strerror.
    if (c.err != 0) {
      (void)DosErrorFromErrno(c.err, c.op, c.path);  // noted, as every mapped failure is
    } else {
      NoteFailedCall(c.op, c.path, 0, c.code);
    }
    // Asked right after noting, before the next case replaces the record. In the last case EACCES
    // was noted as 5 but 101 is asked for, so the text is empty.
    EXPECT_EQ(c.text, FailedCallText(c.code)) << c.path;
  }
}

}  // namespace
}  // namespace quorv

#include "platform/dos_error.h"

#include <errno.h>
#include <gtest/gtest.h>

#include "test_util.h"

namespace quorv {
namespace {

TEST(DosErrorTest, MapsErrnoForEachKindOfCall) {
  test::ScopedTempDir dir;
  const std::string inExisting = dir.str() + "/MISSING.ZIP";
  const std::string inMissing = dir.str() + "/NODIR/MISSING.ZIP";
  struct Case {
    int err;
    IoOp op;
    std::string path;
    int code;
  };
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

}  // namespace
}  // namespace quorv

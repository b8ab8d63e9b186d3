#include "platform/dos_error.h"

#include <errno.h>
#include <sys/stat.h>

#include "platform/path_syntax.h"

namespace quorv {
namespace {

// DOS tells a missing file from a missing directory on the way to it; errno does not.
bool ParentExists(const std::string& hostPath) {
  std::string parent;
  std::string name;
  SplitHostPath(hostPath, &parent, &name);
  struct stat info;
  return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int DosErrorFromErrno(int err, IoOp op, const std::string& hostPath) {
  switch (err) {
    case ENOENT:
      // DOS answers a change to a missing directory with "path not found".
      if (op == IoOp::kChangeDirectory) return kDosPathNotFound;
      return ParentExists(hostPath) ? kDosFileNotFound : kDosPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case ENOTEMPTY:
      return kDosAccessDenied;
    case ENOMEM:
      return kDosInsufficientMemory;
    case ENOEXEC:
      return kDosInvalidFormat;
    case EXDEV:
      return kDosNotSameDevice;
    case EEXIST:
      // Only an exclusive create reports "file exists"; DOS refuses a directory or a rename over an
      // existing name with "access denied".
      if (op == IoOp::kMakeDirectory || op == IoOp::kRename) return kDosAccessDenied;
      return kDosFileExists;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kDosWriteError;
    case EIO:
    case EBUSY:
    case EAGAIN:
      if (op == IoOp::kOpen) return kDosHardwareFailure;  // transient: FileCrc32 retries it
      if (op == IoOp::kRead) return kDosReadError;
      if (op == IoOp::kWrite) return kDosWriteError;
      return kDosAccessDenied;
    default:
      break;
  }
  // Anything else: the failure the program would have seen from DOS for that kind of call.
  switch (op) {
    case IoOp::kRead:
      return kDosReadError;
    case IoOp::kWrite:
      return kDosWriteError;
    case IoOp::kChangeDirectory:
      return kDosPathNotFound;
    default:
      return kDosAccessDenied;
  }
}

}  // namespace quorv

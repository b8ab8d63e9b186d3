#include "platform/dos_error.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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

struct FailedCall {
  IoOp op = IoOp::kOther;
  std::string path;
  int err = 0;
  int code = 0;
};

FailedCall& LastFailedCall() {
  static FailedCall call;
  return call;
}

int MapErrno(int err, IoOp op, const std::string& hostPath);

std::string_view Doing(IoOp op) {
  switch (op) {
    case IoOp::kOpen:
      return "open";
    case IoOp::kRead:
      return "read";
    case IoOp::kWrite:
      return "write";
    case IoOp::kMakeDirectory:
      return "make";
    case IoOp::kRename:
      return "rename";
    case IoOp::kDelete:
      return "delete";
    case IoOp::kChangeDirectory:
      return "change to";
    case IoOp::kOther:
      break;
  }
  return "reach";
}

// What a DOS code means, for a failure that has no errno to say it.
std::string DosCodeText(int code) {
  switch (code) {
    case kDosFileNotFound:
      return "file not found";
    case kDosPathNotFound:
      return "path not found";
    case kDosTooManyOpenFiles:
      return "too many open files";
    case kDosAccessDenied:
      return "access denied";
    case kDosInsufficientMemory:
      return "insufficient memory";
    case kDosFileExists:
      return "file exists";
    case kDosReadError:
      return "disk read error";
    case kDosWriteError:
      return "disk write error";
    default:
      return "DOS error " + std::to_string(code);
  }
}

}  // namespace

void NoteFailedCall(IoOp op, const std::string& hostPath, int err, int code) {
  FailedCall& call = LastFailedCall();
  call.op = op;
  call.err = err;
  call.code = code;
  call.path.clear();
  if (hostPath.empty() || hostPath.front() != '/') {
    if (char* current = getcwd(nullptr, 0)) {
      call.path = current;
      free(current);
      if (call.path.back() != '/') call.path += '/';
    }
  }
  call.path += hostPath.empty() ? std::string(".") : hostPath;
}

std::string FailedCallText(int code) {
  const FailedCall& call = LastFailedCall();
  if (code == 0 || call.code != code || call.path.empty()) return {};
  std::string directory;
  std::string name;
  SplitHostPath(call.path, &directory, &name);
  std::string text = "Unable to ";
  text += Doing(call.op);
  text += ' ';
  text += name.empty() ? call.path : name;
  if (!name.empty()) {
    text += " in the directory ";
    text += directory;
  }
  text += ": ";
  text += call.err != 0 ? std::string(strerror(call.err)) : DosCodeText(code);
  return text;
}

int DosErrorFromErrno(int err, IoOp op, const std::string& hostPath) {
  const int code = MapErrno(err, op, hostPath);
  NoteFailedCall(op, hostPath, err, code);
  return code;
}

namespace {

int MapErrno(int err, IoOp op, const std::string& hostPath) {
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

}  // namespace

}  // namespace quorv

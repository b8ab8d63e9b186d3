// DOS error codes. File services return them and run-time failures carry them; errno becomes a
// DOS code in exactly one function, DosErrorFromErrno.
#pragma once

#include <string>

namespace quorv {

inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosInsufficientMemory = 8;
inline constexpr int kDosInvalidFormat = 11;
inline constexpr int kDosNotSameDevice = 17;
inline constexpr int kDosSharingViolation = 32;  // the file is in use by another process
inline constexpr int kDosLockViolation = 33;  // another process holds the lock
inline constexpr int kDosFileExists = 80;
inline constexpr int kDosReadError = 100;
inline constexpr int kDosWriteError = 101;
inline constexpr int kDosHardwareFailure = 162;

// What the failing call was doing; some errno values mean different things for each.
enum class IoOp {
  kOpen,
  kRead,
  kWrite,
  kMakeDirectory,
  kRename,
  kDelete,
  kOther,
  kChangeDirectory
};

// The DOS code for errno `err`. For ENOENT the answer depends on whether the parent directory of
// `hostPath` exists (2 file not found, else 3 path not found). The call is noted as the last
// failed one (NoteFailedCall).
int DosErrorFromErrno(int err, IoOp op, const std::string& hostPath);

// A DOS code alone does not say which file was refused, and a run that stops on one must say it
// to the sysop, who may find no log at all (a run started in a directory it cannot write). So the
// last failed call of a file service is noted: what it did, to which entry (made absolute against
// the current directory of that moment), and why (`err`, the errno; 0 for a failure that had
// none, such as one injected by a test).
void NoteFailedCall(IoOp op, const std::string& hostPath, int err, int code);

// The words for a run-time failure with DOS code `code`, from the last failed call when it failed
// with that code ("Unable to open QUORV.LOG in the directory /: Permission denied"); empty when
// it did not.
std::string FailedCallText(int code);

}  // namespace quorv

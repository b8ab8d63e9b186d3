#include "support/file_utils.h"

#include <memory>
#include <string>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;

}  // namespace

int MoveFile(std::string_view source, std::string_view destination) {
  if (FileExists(destination)) return kMoveDestinationExists;
  // A missing source is left to the rename or the copy, which tell a missing file from a missing
  // directory.
  if (CheckMoveSource(source) == kDosAccessDenied) return kDosAccessDenied;
  // The first characters stand for the drives of two full DOS paths: the same drive renames.
  if (!source.empty() && !destination.empty() &&
      UpperCaseChar(source.front()) == UpperCaseChar(destination.front())) {
    int result = RenameFile(source, destination);
    if (result != kDosNotSameDevice) return result;
  }
  int result = CopyFile(source, destination);
  if (result != 0) return result;
  DeleteFile(source);
  return 0;
}

int CheckMoveSource(std::string_view source) {
  // What is moved is a received file or a TIC. A link, a directory or a device standing under
  // such a name was not received: moving it would carry what it points to into an area (and on to
  // the downlinks), or hang the copy on a pipe.
  switch (fs::GetEntryKind(source)) {
    case fs::EntryKind::kFile:
      return 0;
    case fs::EntryKind::kNone:
      return kDosFileNotFound;
    default:
      return kDosAccessDenied;
  }
}

int RenameFile(std::string_view source, std::string_view destination) {
  return fs::RenamePath(source, destination);
}

int CopyFile(std::string_view source, std::string_view destination) {
  fs::File in;
  if (int error = fs::File::Open(source, fs::File::Mode::kRead, &in)) return error;
  // Exclusive, so that a copy never overwrites a file that appeared since the caller looked.
  fs::File out;
  if (int error = fs::File::Open(destination, fs::File::Mode::kCreateNew, &out)) return error;
  int error = 0;
  try {
    auto buffer = std::make_unique<char[]>(kCopyBufferSize);
    for (;;) {
      size_t got = 0;
      error = in.Read(buffer.get(), kCopyBufferSize, &got);
      if (error != 0 || got == 0) break;
      error = out.Write(buffer.get(), got);
      if (error != 0) break;
    }
    in.Close();
    // The source is deleted after the copy: the copy must be on the disk first.
    if (error == 0) error = out.Sync();
    int closeError = out.Close();
    if (error == 0) error = closeError;
  } catch (...) {
    // A break in the middle: no half copy is left behind.
    out = fs::File();
    fs::RemoveFile(destination);
    throw;
  }
  if (error != 0) {
    out = fs::File();
    fs::RemoveFile(destination);
  }
  return error;
}

void DeleteFile(std::string_view path) { fs::RemoveFile(path); }

void DeleteIfExists(std::string_view path) {
  if (FileExists(path)) DeleteFile(path);
}

bool FileExists(std::string_view path) { return fs::GetAttributes(path); }

bool DirectoryExists(std::string_view path) {
  // The directory's own entry "." exists only inside a directory, with or without the separator.
  std::string probe(path);
  if (!EndsWithSeparator(probe)) probe.push_back(SeparatorFor(path));
  probe.push_back('.');
  bool isDirectory = false;
  return fs::GetAttributes(probe, &isDirectory) && isDirectory;
}

void MakeDirectory(std::string_view path) { fs::MakeDirectory(path); }

}  // namespace quorv

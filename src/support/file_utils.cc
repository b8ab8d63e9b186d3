#include "support/file_utils.h"

#include <functional>
#include <memory>
#include <string>

#include "platform/breaks.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/stop.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;

// Removes what a failed copy left behind. It runs while a break may be pending (or a stop on its
// way up), so it must not raise one itself.
void RemoveQuietly(const std::string& path) {
  BreakDeferral cleaningUp;
  (void)fs::RemoveFile(path);  // a temporary left is removed before the next copy to its name
}

}  // namespace

int MoveFile(std::string_view source, std::string_view destination) {
  if (FileExists(destination)) return kMoveDestinationExists;
  return MoveToMissing(source, destination);
}

int MoveToMissing(std::string_view source, std::string_view destination) {
  // A missing source is left to the rename or the copy, which tell a missing file from a missing
  // directory.
  if (CheckMoveSource(source) == kDosAccessDenied) return kDosAccessDenied;
  // The first characters stand for the drives of two full DOS paths: the same drive renames.
  if (!source.empty() && !destination.empty() &&
      UpperCaseChar(source.front()) == UpperCaseChar(destination.front())) {
    int result = RenameFile(source, destination);
    if (result != kDosNotSameDevice) return result;
  }
  // Once the copy stands under its final name the source must go too, or the next run would find
  // the file twice: a break waits until both are done.
  BreakDeferral copyAndDelete;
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

std::string CopyTemporaryName(std::string_view destination) {
  size_t cut = destination.find_last_of("\\/:");
  size_t nameStart = cut == std::string_view::npos ? 0 : cut + 1;
  // A leading dot: directory searches never list it, so it is never taken for a received file.
  std::string path(destination.substr(0, nameStart));
  path += '.';
  path += destination.substr(nameStart);
  path += kCopyTemporarySuffix;
  return path;
}

namespace {

// The copy of CopyFile; with `whole` given, the copy replaces whatever stands under
// `destination` once it is complete, and `whole` is called just before (a code other than 0 from
// it gives the copy up).
int CopyInto(std::string_view source, std::string_view destination,
             const std::function<int()>* whole) {
  // The copy grows under a name of its own in the destination's directory and takes its final
  // name only once it is complete and on the disk: a killed run, a full disk or a break never
  // leaves a truncated file under the name of a received file.
  const std::string temporary = CopyTemporaryName(destination);
  fs::File in;
  if (int error = fs::File::Open(source, fs::File::Mode::kRead, &in)) return error;
  // A temporary of this name can only be left from a run that was killed while copying (one run
  // at a time works in a system): it is part of nothing.
  RemoveQuietly(temporary);
  // Exclusive, so that nothing that appeared since is overwritten.
  fs::File out;
  if (int error = fs::File::Open(temporary, fs::File::Mode::kCreateNew, &out)) return error;
  int error = 0;
  {
    // Checks are deferred while the copy runs: a break ends the copy here, which then undoes
    // itself, instead of leaving a half copy to whoever catches the stop.
    BreakDeferral copying;
    try {
      auto buffer = std::make_unique<char[]>(kCopyBufferSize);
      for (;;) {
        if (BreakPending()) {
          error = kCopyBroken;
          break;
        }
        size_t got = 0;
        error = in.Read(buffer.get(), kCopyBufferSize, &got);
        if (error != 0 || got == 0) break;
        error = out.Write(buffer.get(), got);
        if (error != 0) break;
      }
      (void)in.Close();  // read only: a failed close loses nothing
      // The source is deleted after the copy: the copy must be on the disk first.
      if (error == 0) error = out.Sync();
      int closeError = out.Close();
      if (error == 0) error = closeError;
      if (error == 0 && whole != nullptr) {
        if (*whole) error = (*whole)();
        if (error == 0) error = fs::ReplacePath(temporary, destination);
      } else if (error == 0) {
        // Never over a file that took the name meanwhile.
        error = fs::RenamePath(temporary, destination);
        if (error != 0 && FileExists(destination)) error = kDosFileExists;
      }
    } catch (...) {
      out = fs::File();
      RemoveQuietly(temporary);
      throw;
    }
  }
  if (error != 0) {
    out = fs::File();
    RemoveQuietly(temporary);
  }
  return error;
}

}  // namespace

int CopyFile(std::string_view source, std::string_view destination) {
  // As an exclusive create would report it, before anything is copied.
  if (FileExists(destination)) return kDosFileExists;
  return CopyInto(source, destination, nullptr);
}

int MoveOver(std::string_view source, std::string_view destination,
             const std::function<int()>& whole) {
  if (int refused = CheckMoveSource(source)) return refused;
  if (fs::SameDevice(source, destination)) {
    if (int refused = whole ? whole() : 0) return refused;
    return fs::ReplacePath(source, destination);
  }
  // As for MoveToMissing: with the copy in place the source goes too.
  BreakDeferral copyAndDelete;
  int result = CopyInto(source, destination, &whole);
  if (result != 0) return result;
  DeleteFile(source);
  return 0;
}

// Its callers only tidy up: what is left behind is harmless where it stays.
void DeleteFile(std::string_view path) { (void)fs::RemoveFile(path); }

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

// Its callers go on either way: the first use of a directory that is missing tells why.
void MakeDirectory(std::string_view path) { (void)fs::MakeDirectory(path); }

std::string ReadWholeFile(const std::string& path) {
  fs::File file;
  if (int error = fs::File::Open(path, fs::File::Mode::kRead, &file)) FailRun(error);
  std::string bytes = ReadRest(file);
  (void)file.Close();  // read only: a failed close loses nothing
  return bytes;
}

std::string ReadRest(fs::File& file) {
  std::string bytes;
  constexpr size_t kChunk = 64 * 1024;
  auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
  for (;;) {
    size_t got = 0;
    if (int error = file.Read(buffer.get(), kChunk, &got)) FailRun(error);
    if (got == 0) break;
    bytes.append(buffer.get(), got);
  }
  return bytes;
}

void ReplaceFile(const std::string& path, const std::string& newPath, const std::string& bytes) {
  fs::File file;
  int error = fs::File::Open(newPath, fs::File::Mode::kCreate, &file);
  if (error != 0) FailRun(error);
  error = file.Write(bytes.data(), bytes.size());
  // On the disk before the rename, or a crash could leave the new name on an empty file.
  if (error == 0) error = file.Sync();
  int closeError = file.Close();
  if (error == 0) error = closeError;
  if (error == 0) error = fs::ReplacePath(newPath, path);
  if (error != 0) {
    (void)fs::RemoveFile(newPath);  // the old file stands; the run ends with the first code
    FailRun(error);
  }
}

}  // namespace quorv

#include "support/crc32.h"

#include <zlib.h>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/stop.h"

namespace quorv {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// A file that the mailer or a virus scanner still holds open can fail with the hardware error for
// a moment; it is tried this many more times before the file counts as unreadable.
constexpr int kOpenRetries = 10;
constexpr int kRetryDelayMilliseconds = 10;

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

uint32_t FileCrc32(std::string_view path, Clock& clock) {
  fs::File file;
  if (OpenForCrc(path, clock, &file) != 0) return 0;
  const uint32_t crc = FileCrc32(file);
  (void)file.Close();  // read only: a failed close loses nothing
  return crc;
}

uint32_t SentFileCrc32(std::string_view path, Clock& clock) {
  fs::File file;
  if (int error = OpenForCrc(path, clock, &file)) FailRun(error);
  return FileCrc32(file);
}

int OpenForCrc(std::string_view path, Clock& clock, fs::File* file) {
  // A pipe or a device of that name is no file to take a CRC of, and its open could wait forever.
  int error = fs::File::Open(path, fs::File::Mode::kReadIfPlainFile, file);
  for (int retry = 0; error == kDosHardwareFailure && retry < kOpenRetries; ++retry) {
    clock.Delay(kRetryDelayMilliseconds);
    error = fs::File::Open(path, fs::File::Mode::kReadIfPlainFile, file);
  }
  return error;
}

uint32_t FileCrc32(fs::File& file) {
  // One buffer for every file of the run: nothing reads a CRC while another is being read.
  static unsigned char buffer[kBufferSize];
  uint32_t crc = 0;
  for (;;) {
    size_t got = 0;
    if (int error = file.Read(buffer, kBufferSize, &got)) FailRun(error);
    if (got == 0) break;
    crc = Crc32Update(crc, buffer, got);
  }
  return crc;
}

}  // namespace quorv

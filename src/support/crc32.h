// The CRC-32 that TIC files carry: CRC-32/ISO-HDLC, the one ZIP archives use (reflected polynomial
// EDB88320h, register preset to FFFFFFFFh and complemented at the end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorv {

class Clock;
namespace fs {
class File;
}

// The CRC-32 of `size` bytes, continuing from `crc` (0 to start).
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

// The CRC-32 of the whole file. An open that fails with the transient hardware error (162) is
// retried up to 10 more times, 10 ms apart. A file that cannot be opened gives 0; a read error
// while it is open is a run-time failure.
uint32_t FileCrc32(std::string_view path, Clock& clock);

// Opens `path` for reading as FileCrc32 does, retrying the transient hardware error; 0 or the DOS
// code.
[[nodiscard]] int OpenForCrc(std::string_view path, Clock& clock, fs::File* file);

// FileCrc32 of a file that is to be sent on, which must be read: one that cannot be opened is a
// run-time failure with its DOS code, not the CRC of nothing.
uint32_t SentFileCrc32(std::string_view path, Clock& clock);

// The CRC-32 of what is left to read of the open file `file`: the whole file when nothing has
// been read from it yet. A read error is a run-time failure.
uint32_t FileCrc32(fs::File& file);

}  // namespace quorv

// FileCrc32 on a file of a few megabytes, next to zlib's crc32 of the same file read with plain
// read() calls and of the same bytes in memory: the differences are what the file layer and what
// reading cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/crc32.h"

namespace {

constexpr size_t kFileSize = 4 * 1024 * 1024 + 17;

// A file of pseudo-random bytes in a directory of its own, removed at the end.
class CrcFixture {
 public:
  CrcFixture() {
    std::random_device seed;
    dir_ = std::filesystem::temp_directory_path() / ("quorv-crc32-bench-" + std::to_string(seed()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "FILE.BIN").string();
    std::mt19937 random(12345);
    bytes_.resize(kFileSize);
    for (char& c : bytes_) c = static_cast<char>(random());
    std::ofstream(path_, std::ios::binary).write(bytes_.data(), bytes_.size());
  }
  ~CrcFixture() { std::filesystem::remove_all(dir_); }

  const std::string& path() const { return path_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
  std::string bytes_;
};

CrcFixture& Fixture() {
  static CrcFixture fixture;
  return fixture;
}

void BM_FileCrc32(benchmark::State& state) {
  quorv::SystemClock clock;
  const std::string& path = Fixture().path();
  for (auto _ : state) benchmark::DoNotOptimize(quorv::FileCrc32(path, clock));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_FileCrc32)->Unit(benchmark::kMillisecond);

void BM_ZlibCrc32InMemory(benchmark::State& state) {
  const std::string& bytes = Fixture().bytes();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_ZlibCrc32InMemory)->Unit(benchmark::kMillisecond);

// zlib's crc32 of the same file read with plain read() calls of 64 KiB: what FileCrc32 is held to.
void BM_ZlibCrc32OfFile(benchmark::State& state) {
  const std::string& path = Fixture().path();
  std::vector<unsigned char> buffer(64 * 1024);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    uLong crc = crc32_z(0, nullptr, 0);
    ssize_t got;
    while ((got = read(fd, buffer.data(), buffer.size())) > 0) {
      crc = crc32_z(crc, buffer.data(), static_cast<size_t>(got));
    }
    close(fd);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_ZlibCrc32OfFile)->Unit(benchmark::kMillisecond);

}  // namespace

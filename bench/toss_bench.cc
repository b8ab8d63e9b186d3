// A toss of a busy hub's inbound: N files with their TICs for a few areas, each with downlinks,
// tossed by the real toss loop in a temporary tree. Reports TICs per second (items_per_second); asserts nothing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "config/configuration.h"
#include "run/run_context.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "toss/toss_loop.h"

namespace {

namespace fsys = std::filesystem;

void Write(const fsys::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The tree: in/ with `tics` TICs and their files, prog/, four areas and a configuration.
void MakeTree(const fsys::path& root, int tics) {
  fsys::remove_all(root);
  for (const char* sub : {"in", "prog", "bad", "a0", "a1", "a2", "a3"}) {
    fsys::create_directories(root / sub);
  }
  std::string config = "ADDRESS 1:2/3\r\nTICDIR " + (root / "in").string() + "\r\nQUORV " +
                       (root / "prog").string() + "\r\nBADDIR " + (root / "bad").string() + "\r\n";
  for (int a = 0; a < 4; ++a) {
    config += "AREA AREA" + std::to_string(a) + "\r\nSENDTO 1:2/10 1:2/11 1:2/12\r\nPATH " +
              (root / ("a" + std::to_string(a))).string() + "\r\nPASSWORD PW\r\n";
  }
  Write(root / "QUORV.CFG", config);
  for (int i = 0; i < tics; ++i) {
    std::string name = "F" + std::to_string(i);
    Write(root / "in" / (name + ".ZIP"), std::string(512, 'x'));
    Write(root / "in" / (name + ".TIC"),
          "Area AREA" + std::to_string(i % 4) + "\r\nOrigin 2:2/2\r\nFrom 2:2/2\r\nFile " + name +
              ".ZIP\r\nDesc A file of the benchmark\r\nPath 2:2/2 1\r\nSeenby 2:2/2\r\nPw PW\r\n");
  }
}

void BM_TossInbound(benchmark::State& state) {
  const int tics = static_cast<int>(state.range(0));
  fsys::path root =
      fsys::temp_directory_path() / ("quorv-toss-bench-" + std::to_string(std::random_device{}()));
  fsys::path before = fsys::current_path();
  for (auto _ : state) {
    state.PauseTiming();
    MakeTree(root, tics);
    fsys::current_path(root);
    quorv::Console console;
    quorv::SystemClock clock;
    quorv::ScriptedKeys keys("");
    quorv::RunContext ctx(console, clock, keys);
    ctx.log.OpenLog();
    quorv::LoadConfiguration(ctx, "QUORV.CFG");
    state.ResumeTiming();
    quorv::RunTossLoop(ctx);
    state.PauseTiming();
    ctx.log.CloseLog();
    fsys::current_path(before);
    state.ResumeTiming();
  }
  fsys::remove_all(root);
  state.SetItemsProcessed(state.iterations() * tics);
}
BENCHMARK(BM_TossInbound)->Arg(500)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

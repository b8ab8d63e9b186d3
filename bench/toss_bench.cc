// A toss of a busy hub's inbound: N files with their TICs for a few areas, each with K downlinks,
// tossed by the real toss loop in a temporary tree, every file sent on with an outbound TIC and
// two netmail attaches per downlink. Reports TICs per second (items_per_second) and the time per
// inbound TIC (per_tic), so that growth with N can be seen; asserts nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "config/configuration.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "run/run_context.h"
#include "toss/toss_loop.h"

namespace {

namespace fsys = std::filesystem;

void Write(const fsys::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The tree: in/ with `tics` TICs and their files, prog/, mail/, and a configuration of areas that
// take 250 files each, every area with `downlinks` downlinks of its own. A downlink gets at most
// 999 TICs from one run (the three digits of their names), as a hub's mailer sends them on.
void MakeTree(const fsys::path& root, int tics, int downlinks) {
  fsys::remove_all(root);
  for (const char* sub : {"in", "prog", "bad", "mail"}) fsys::create_directories(root / sub);
  std::string config = "ADDRESS 1:2/3\r\nTICDIR " + (root / "in").string() + "\r\nQUORV " +
                       (root / "prog").string() + "\r\nBADDIR " + (root / "bad").string() +
                       "\r\nMAILDIR " + (root / "mail").string() + "\r\n";
  const int areas = std::max(4, tics / 250);
  for (int a = 0; a < areas; ++a) {
    std::string sendTo;
    // Node numbers of three digits, each its own range of TIC names.
    for (int k = 0; k < downlinks; ++k) sendTo += " 1:2/" + std::to_string(100 + a * downlinks + k);
    const std::string dir = "a" + std::to_string(a);
    fsys::create_directories(root / dir);
    config += "AREA AREA" + std::to_string(a) + "\r\nSENDTO" + sendTo + "\r\nPATH " +
              (root / dir).string() + "\r\nPASSWORD PW\r\n";
  }
  Write(root / "QUORV.CFG", config);
  for (int i = 0; i < tics; ++i) {
    std::string name = "F" + std::to_string(i);
    Write(root / "in" / (name + ".ZIP"), std::string(512, 'x'));
    Write(root / "in" / (name + ".TIC"),
          "Area AREA" + std::to_string(i % areas) + "\r\nOrigin 2:2/2\r\nFrom 2:2/2\r\nFile " +
              name +
              ".ZIP\r\nDesc A file of the benchmark\r\nPath 2:2/2 1\r\nSeenby 2:2/2\r\nPw PW\r\n");
  }
}

void BM_TossInbound(benchmark::State& state) {
  const int tics = static_cast<int>(state.range(0));
  const int downlinks = static_cast<int>(state.range(1));
  fsys::path root =
      fsys::temp_directory_path() / ("quorv-toss-bench-" + std::to_string(std::random_device{}()));
  fsys::path before = fsys::current_path();
  for (auto _ : state) {
    state.PauseTiming();
    MakeTree(root, tics, downlinks);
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
  state.counters["per_tic"] =
      benchmark::Counter(static_cast<double>(tics), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
// N inbound TICs to K downlinks each: 1,000 and 10,000 files to 3 and to 8 downlinks (a SENDTO
// line holds at most 80 characters).
BENCHMARK(BM_TossInbound)
    ->ArgNames({"tics", "downlinks"})
    ->Args({1000, 3})
    ->Args({10000, 3})
    ->Args({1000, 8})
    ->Args({10000, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

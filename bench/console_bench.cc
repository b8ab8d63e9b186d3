// The console's cost per written line on a long run: progress lines written into the main window
// of rows 4 to 25, shown by the terminal renderer and by the teletype, both writing to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/renderer.h"

namespace {

const std::string kLine = "\xFE Processing FILE0042.ZIP from 2:280/1027...Success!";

template <typename MakeRenderer>
void WriteLines(benchmark::State& state, MakeRenderer make) {
  int fd = open("/dev/null", O_WRONLY);
  quorv::Console console;
  auto renderer = make(console, quorv::FileDescriptorOutput(fd));
  console.SetRenderer(&renderer);
  console.Window(1, 4, quorv::Console::kColumns, quorv::Console::kRows);
  for (auto _ : state) console.WriteLine(kLine);
  renderer.Finish();
  close(fd);
  state.SetItemsProcessed(state.iterations());
}

void BM_TerminalWriteLine(benchmark::State& state) {
  WriteLines(state, [](quorv::Console& console, quorv::RendererOutput out) {
    return quorv::TerminalRenderer(console, std::move(out), true);
  });
}
BENCHMARK(BM_TerminalWriteLine);

void BM_TeletypeWriteLine(benchmark::State& state) {
  WriteLines(state, [](quorv::Console&, quorv::RendererOutput out) {
    return quorv::TeletypeRenderer(std::move(out));
  });
}
BENCHMARK(BM_TeletypeWriteLine);

}  // namespace

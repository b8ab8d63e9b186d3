// quorv: the FidoNet file-echo processor for TriBBS. See README.md.
#include <memory>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "control/program.h"
#include "platform/breaks.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/renderer.h"

int main(int argc, char** argv) {
  quorv::InstallBreakHandlers();
  quorv::Console console;
  std::unique_ptr<quorv::ScreenRenderer> renderer = quorv::MakeStandardRenderer(console);
  console.SetRenderer(renderer.get());
  quorv::SystemClock clock;
  std::unique_ptr<quorv::KeySource> keys = quorv::MakeStandardKeySource();
  quorv::Configuration config;
  quorv::RunContext ctx(console, clock, *keys, config);
  int level = quorv::RunProgram(ctx, config, std::vector<std::string>(argv + 1, argv + argc));
  renderer->Finish();
  quorv::FlushStandardOutput();
  return level;
}

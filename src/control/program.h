// Program start: the title box, the command line, the usage screens, the configuration load and
// the choice of mode. RunProgram is the whole run: it catches every way out and hands it to the
// exit procedure, which runs once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "control/run_context.h"

namespace quorv {

// The whole run; returns the process's exit status (the error level). `config` is the one that
// ctx reads: start-up fills it once, from the file the command line names.
int RunProgram(RunContext& ctx, Configuration& config, const std::vector<std::string>& args);

// Start-up after the log is open, up to the end of the chosen mode: loads `config`, then works
// from it. Returns normally for a normal end (level 0); every other end is a stop or a failure
// thrown from inside.
void StartUp(RunContext& ctx, Configuration& config, const std::vector<std::string>& args);

void DrawTitleBox(Console& console);

// The usage screen; `requested` is false when the command line was invalid, and `given` is then
// the parameter that named neither a file nor a keyword.
void ShowUsage(RunContext& ctx, bool requested, std::string_view given = {});

// Reads the command line: the configuration file name into `configFileName`, hatch mode into
// ctx.flags. False when it ended with the usage screen asked for; a first parameter that names
// neither a file nor a keyword shows the usage screen and stops the run with level 2.
bool ReadCommandLine(RunContext& ctx, const std::vector<std::string>& args,
                     std::string* configFileName);

// True when the one parameter asks for the program's name and version, which are all it prints.
bool AsksForVersion(const std::vector<std::string>& args);

// True when there are at least two parameters and the second asks for hatch mode.
bool SecondParameterAsksForHatch(const std::vector<std::string>& args);

}  // namespace quorv

#include "control/program.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "config/configuration.h"
#include "control/exit_procedure.h"
#include "distribute/flow_file.h"
#include "distribute/waiting_outbound.h"
#include "hatch/hatch.h"
#include "hatch/hatch_options.h"
#include "log/log_file.h"
#include "platform/dos_error.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "platform/renderer.h"
#include "platform/stop.h"
#include "robot/file_robot.h"
#include "support/file_utils.h"
#include "support/text.h"
#include "toss/toss_loop.h"

namespace quorv {
namespace {

constexpr std::string_view kDefaultConfig = "QUORV.CFG";
constexpr std::string_view kRunLockName = "QUORV.LCK";

// Code page 437 single-line box characters.
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';

bool IsHatchKeyword(const std::string& upper) {
  return upper == "HATCH" || upper == "-HATCH" || upper == "-H";
}

bool AsksForHelp(const std::string& upper) {
  return upper == "?" || upper == "/?" || upper == "HELP" || upper == "--HELP";
}

// The options of a hatch without questions: the parameters after the hatch keyword. A hatch
// option on a command line without the keyword would toss instead of hatching: it is refused.
// What is wrong ends the run with its level, named on the console and in the log.
HatchOptionsRead ReadScriptedHatch(RunContext& ctx, const std::vector<std::string>& args) {
  HatchOptionsRead read;
  // The hatch keyword stands first or second.
  const auto last = args.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(args.size(), 2));
  const auto keyword = std::find_if(
      args.begin(), last, [](const std::string& arg) { return IsHatchKeyword(UpperCase(arg)); });
  if (keyword != last) {
    read = ReadHatchOptions(std::vector<std::string>(keyword + 1, args.end()));
  } else {
    for (size_t i = 1; i < args.size() && read.problem.empty(); ++i) {
      if (IsHatchOption(args[i])) read.problem = "A hatch option needs HATCH before it: " + args[i];
    }
  }
  if (!read.problem.empty()) {
    ctx.console.SetTextColour(kRed);
    ctx.console.WriteLine(read.problem);
    ctx.log.LogEntry(kMarkFailure, read.problem);
    StopRun(kLevelHatchOption);
  }
  return read;
}

}  // namespace

void DrawTitleBox(Console& console) {
  console.ClearScreen();
  console.GotoXY(1, 1);
  console.SetTextColour(kWhite);
  console.Write(std::string(1, kTopLeft) + std::string(76, kHorizontal) + kTopRight);
  console.GotoXY(1, 2);
  console.SetTextColour(kDarkGrey);
  console.Write(std::string(1, kVertical) + " ");
  console.SetTextColour(kYellow);
  console.Write(kProductName);
  // Columns 27 to 77 stay blank up to the right border.
  console.Write(std::string(77 - 2 - kProductName.size(), ' '));
  console.SetTextColour(kWhite);
  console.Write(std::string(1, kVertical));
  console.GotoXY(1, 3);
  console.SetTextColour(kDarkGrey);
  console.Write(std::string(1, kBottomLeft) + std::string(76, kHorizontal) + kBottomRight);
  console.GotoXY(1, 4);
}

void ShowUsage(RunContext& ctx, bool requested, std::string_view given) {
  Console& console = ctx.console;
  console.Window(1, 1, Console::kColumns, Console::kRows);
  for (int i = 0; i < 5; ++i) console.WriteLine();
  console.SetColours(kLightGrey, kBlack);
  const std::string title = " Quorvex Command Line ";
  console.WriteLine(std::string(1, kTopLeft) + std::string(title.size(), kHorizontal) + kTopRight);
  console.WriteLine(std::string(1, kVertical) + title + kVertical);
  console.WriteLine(std::string(1, kBottomLeft) + std::string(title.size(), kHorizontal) +
                    kBottomRight);
  console.WriteLine();
  if (!requested) {
    console.WriteLine("\a\aInvalid Parameter!\a\a");
    console.WriteLine("Neither a configuration file nor a keyword: " + std::string(given));
    console.WriteLine();
  }
  static constexpr const char* kLines[] = {
      "  Usage: QUORV.EXE [configuration file name] [HATCH]",
      "",
      "[Configuration file name]",
      "  Optional.  Specify the complete name and path of the configuration",
      "  file you want to use.  If nothing is specified, QUORV.CFG will be",
      "  assumed. ",
      "",
      "[HATCH]",
      "  If you want to hatch files into the FDN stream specify any of the",
      "  following keywords on the command line:",
      "    HATCH, -HATCH, or -H",
      "  Note: If you are using QUORV.CFG, you don't need to include the file",
      "  name on the command line.",
      "",
      "  Examples: QUORV HOME.CFG, QUORV HOME.CFG -H, QUORV HATCH",
      "",
  };
  for (const char* line : kLines) console.WriteLine(line);
  ctx.flags.hatchMode = true;
  ctx.flags.usageShown = true;
  ctx.log.LogEntry(kMarkUnknown, "Got command line help.");
}

bool ReadCommandLine(RunContext& ctx, const std::vector<std::string>& args,
                     std::string* configFileName) {
  *configFileName = std::string(kDefaultConfig);
  if (args.empty()) return true;
  std::string first = UpperCase(args[0]);
  if (AsksForHelp(first)) {
    ShowUsage(ctx, true);
    return false;
  }
  if (IsHatchKeyword(first)) {
    ctx.flags.hatchMode = true;
    return true;
  }
  if (!FileExists(first)) {
    // A mistyped name tosses nothing: the level says so to whatever started the run.
    ShowUsage(ctx, false, args[0]);
    ctx.flags.invalidParameter = args[0];
    StopRun(kLevelNoConfiguration);
  }
  *configFileName = first;
  return true;
}

bool AsksForVersion(const std::vector<std::string>& args) {
  return args.size() == 1 && UpperCase(args[0]) == "--VERSION";
}

bool SecondParameterAsksForHatch(const std::vector<std::string>& args) {
  return args.size() >= 2 && IsHatchKeyword(UpperCase(args[1]));
}

// A number of seconds to wait from the environment variable `name`, 0 to a day; `fallback` when it
// is not set or not such a number.
int WaitSecondsFrom(const char* name, int fallback) {
  constexpr int64_t kDaySeconds = 86400;
  if (const char* text = std::getenv(name)) {
    int64_t value = 0;
    if (ParseWholeNumber(text, &value) && value >= 0 && value <= kDaySeconds) {
      return static_cast<int>(value);
    }
  }
  return fallback;
}

// One run at a time works in a system: a second run (cron overlapping a manual one) would read
// TICs that the first is moving, and OVERWRITE could delete a file that the first has just placed.
// The lock is held until the process ends. QUORV_LOCK_WAIT sets how many seconds a second run
// waits for it (60 unless set).
void TakeRunLock(RunContext& ctx) {
  constexpr int kDefaultLockWaitSeconds = 60;
  const int waitSeconds = WaitSecondsFrom("QUORV_LOCK_WAIT", kDefaultLockWaitSeconds);
  const std::string lockFile = ctx.config.settings.quorvDir + std::string(kRunLockName);
  int error = fs::LockForRun(lockFile, waitSeconds, [&] {
    ctx.console.WriteLine("Another Quorvex run is working in " +
                          std::string(WithoutSeparator(ctx.config.settings.quorvDir)) +
                          ", waiting...");
  });
  if (error == kDosLockViolation) StopRun(kLevelAlreadyRunning);
  if (error != 0) FailRun(error);
}

void StartUp(RunContext& ctx, Configuration& config, const std::vector<std::string>& args) {
  Console& console = ctx.console;
  InitArchiverWindow(ctx.archiverWindow);
  DrawTitleBox(console);
  console.SetTextColour(kRed);
  console.WriteLine();
  console.Window(1, 4, Console::kColumns, Console::kRows);
  console.GotoXY(1, 2);

  std::string configFileName;
  if (!ReadCommandLine(ctx, args, &configFileName)) return;

  // Known before the configuration is read, which refuses a hatch that could not send.
  if (!ctx.flags.hatchMode) ctx.flags.hatchMode = SecondParameterAsksForHatch(args);
  const HatchOptionsRead scripted = ReadScriptedHatch(ctx, args);
  console.SetColours(kRed, kBlack);
  config = LoadConfiguration(console, ctx.log, configFileName, ctx.flags.hatchMode);
  console.WriteLine("Success!");
  ctx.log.LogLine(ctx.config.settings.tribbs5 ? "            Running in TriBBS v5.x mode."
                                              : "            Running in TriBBS v10.0 mode.");

  TakeRunLock(ctx);
  ctx.outbound.flow().SetBusyWait(WaitSecondsFrom("QUORV_BUSY_WAIT", kDefaultBusyWaitSeconds));
  ctx.outbound.DeliverPendingFlowLines(console);
  // The file robot answers its netmail before the toss, whose files go to the downlinks it leaves.
  PrepareDownlinks(console, ctx.log, ctx.clock, config, !ctx.flags.hatchMode);

  if (ctx.flags.hatchMode) {
    RunHatch(console, ctx.keys, ctx.log, ctx.clock, config, ctx.outbound, ctx.archiverWindow,
             scripted.given ? &scripted.options : nullptr);
    // Hatch mode works in the WORK sub-directory; the run ends in the program directory.
    // Where the run ends is a courtesy: what follows names its files by the configured paths.
    (void)fs::ChangeDirectory(ctx.config.settings.quorvDir);
  } else {
    // Before this run's own TICs join them: what waits is what earlier runs sent. The same
    // reading gives the numbering its names in use and the clean-up what TICS holds.
    TicsAtStart tics = ReadTicsAtStart(config.settings);
    ReportWaitingSends(ctx.log, config.settings, tics.waiting);
    if (tics.read) ctx.outbound.KnowTicNames(std::move(tics.names));
    RunTossLoop(console, ctx.log, ctx.clock, config, ctx.outbound, ctx.archiverWindow,
                tics.read ? std::optional<bool>(tics.holdsOtherFiles) : std::nullopt);
  }
}

int RunProgram(RunContext& ctx, Configuration& config, const std::vector<std::string>& args) {
  RunEnding ending;
  try {
    ctx.log.OpenLog();
    ctx.log.WriteRunHeader();
    // Said once, when the run first gives an entry away, so that the sysop knows whose run it was
    // and why what it made is not root's.
    fs::SetHandOverNotice([&log = ctx.log] {
      log.LogEntry(kMarkStatus,
                   "Running as root: new files and directories take their directory's owner");
    });
    StartUp(ctx, config, args);
  } catch (const ErrorLevelStop& stop) {
    ending.level = stop.level();
    ending.reason = stop.reason();
    ending.reasonShown = stop.reasonShown();
  } catch (const RunTimeFailure& failure) {
    ending.level = failure.code();
    ending.runTimeFailure = true;
    ending.detail = failure.detail();
  } catch (const std::bad_alloc&) {
    ending = {kOutOfMemoryFailure, true};
  } catch (...) {
    ending = {kUnexpectedFailure, true};
  }

  try {
    ExitProcedure(ctx, ending);
  } catch (const RunTimeFailure& failure) {
    // The exit procedure does not run twice: a failure inside it is only reported.
    ctx.console.WriteLine("Quorvex encountered run-time error " + std::to_string(failure.code()) +
                          ".");
    if (!failure.detail().empty()) TellOperator(ctx.console, failure.detail());
    ending = {failure.code(), true};
  } catch (const std::bad_alloc&) {
    ctx.console.WriteLine("Quorvex encountered run-time error " +
                          std::to_string(kOutOfMemoryFailure) + ".");
    ending = {kOutOfMemoryFailure, true};
  } catch (...) {
    ctx.console.WriteLine("Quorvex encountered run-time error " +
                          std::to_string(kUnexpectedFailure) + ".");
    ending = {kUnexpectedFailure, true};
  }
  fs::SetHandOverNotice({});  // the log it writes to ends with the run
  ctx.console.Flush();
  return ending.level & 0xFF;
}

}  // namespace quorv

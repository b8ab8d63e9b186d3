#include "toss/pending_sends.h"

#include <string_view>

#include "config/area_list.h"
#include "distribute/flow_file.h"
#include "distribute/netmail.h"
#include "distribute/outbound_tic.h"
#include "fido/address.h"
#include "log/log_file.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/text_file.h"
#include "support/text.h"
#include "toss/placement.h"
#include "toss/work_dirs.h"

namespace quorv {
namespace {

// What an outbound TIC says of its send: the first Area, File and To values, as the writer puts
// them at the start of a line.
struct OutboundSend {
  std::string area;
  std::string file;
  std::string to;
};

// False when the TIC cannot be read: it is then passed over, as the pass-through clean-up would
// fail on it before any file is tossed.
bool ReadOutboundSend(const std::string& path, OutboundSend* send) {
  fs::File file;
  if (fs::File::Open(path, fs::File::Mode::kRead, &file) != 0) return false;
  TextReader reader(file);
  std::string line;
  auto take = [&](std::string_view keyword, std::string* value) {
    if (value->empty() && UpperCase(LeftChars(line, keyword.size())) == keyword) {
      *value = TrimTrailingBlanks(line.substr(keyword.size()));
    }
  };
  while (reader.ReadLine(&line)) {
    take("AREA ", &send->area);
    take("FILE ", &send->file);
    take("TO ", &send->to);
  }
  return true;
}

// The attaches of one send: its TIC's first, so that the mailer can no longer send the TIC once
// anything is gone, then its file's. 0 or the DOS code of the failure (80: a flow file's busy
// flag stayed held).
int WithdrawAttaches(const Settings& settings, Outbound& outbound, const std::string& destination,
                     const std::string& filePath, const std::string& ticPath) {
  if (!settings.outbound.empty()) {
    const HostPath file = ToAbsoluteHostPath(filePath);
    const HostPath tic = ToAbsoluteHostPath(ticPath);
    if (file.error != 0) return file.error;
    if (tic.error != 0) return tic.error;
    return outbound.WithdrawFlowLines(destination, file.path, tic.path);
  }
  if (settings.mailDir.empty()) return 0;
  const FidoAddress to = ToFidoAddress(SplitAddress(destination));
  for (const std::string* path : {&ticPath, &filePath}) {
    for (const std::string& message : FindAttachMessages(settings.mailDir, AttachPath(*path), to)) {
      if (int error = fs::RemoveFile(message)) return error;
    }
  }
  return 0;
}

}  // namespace

bool WithdrawPendingSends(LogFile& log, const Configuration& config, Outbound& outbound,
                          const std::string& directory, const std::string& fileName,
                          const std::string& newFile) {
  const std::string tics = TicsDirectory(config.settings);
  const std::string filePath = directory + fileName;
  bool withdrawn = true;
  for (const fs::DirEntry& entry : fs::FindFiles(tics + "*.TIC")) {
    const std::string ticPath = tics + entry.realName;
    OutboundSend send;
    if (!ReadOutboundSend(ticPath, &send) || UpperCase(send.file) != UpperCase(fileName)) continue;
    const AreaRecord* area = LookupArea(config.areas, UpperCase(send.area));
    if (area == nullptr ||
        !fs::SameEntry(PlacementDirectory(config.settings, *area) + fileName, filePath)) {
      continue;
    }
    const std::string what = fileName + " to " + send.to + " (" + entry.name + ")";
    int error = WithdrawAttaches(config.settings, outbound, send.to, filePath, ticPath);
    if (error == 0) error = fs::RemoveFile(ticPath);
    if (error != 0) {
      log.LogEntry(kMarkFailure, "Unable to withdraw the unsent " + what + ErrorText(error));
      withdrawn = false;
      continue;
    }
    log.LogEntry(kMarkDeleted, "Withdrew the unsent " + what + ", superseded by " + newFile);
  }
  return withdrawn;
}

}  // namespace quorv

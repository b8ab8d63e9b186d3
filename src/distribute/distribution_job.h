// What the distribution of one file to its downlinks works from: the values its caller prepares
// once per file (the toss loop for a received file, hatch mode for a hatched one), the destination
// set for each downlink in turn, and what the run has learnt of the outbound TIC names in TICS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "distribute/tic_names.h"
#include "fido/description.h"
#include "platform/host_path.h"

namespace quorv {

struct DistributionJob {
  std::string areaTag;        // for the Area line
  std::string fileName;       // forwarding: as the inbound TIC gives it; hatching: the typed path
  std::string fileDirectory;  // forwarding: where the file now lies, ending with its separator
  std::string replaces;       // the checked Replaces value (inbound TIC or hatch), or empty
  std::string crcText;        // CRC-32 of the file, eight upper-case hexadecimal digits
  Description description;    // for the Desc line and one LDesc line per long line
  std::string originAddress;  // the own address without its domain
  std::string areaPassword;   // at most 8 characters
  std::string sendTo;         // the area's SENDTO list, for the Seenby lines
  std::string destination;    // the downlink: upper-cased, trimmed, without its domain
  std::string ticPath;        // output: the TIC made for the current destination

  // What the file services found for a path of the job, kept so that each downlink does not ask
  // again: the same path gives the same answer while the file's work lasts.
  struct Known {
    std::string path;  // the program path asked about; empty for none
    std::string host;  // its host path
    uint32_t date = 0;
    int64_t size = 0;
    bool hostIsAbsolute = false;  // host is the whole host path the file services gave for path
  };
  Known fileDate;    // the distributed file's date and size
  Known fileAttach;  // the host path of the distributed file's attach
  Known ticAttach;   // the host path of the outbound TIC, as it was named
  std::string filePath;  // fileDirectory + fileName, as last made for a downlink
  // The absolute host path of a program path, kept once it was found.
  struct HostKnown {
    std::string path;  // the program path asked about; empty for none
    HostPath host;
  };
  HostKnown fileHost;      // of the distributed file, for its flow lines
  HostKnown outboundHost;  // of OUTBOUND

  void Clear() { *this = DistributionJob{}; }
};


}  // namespace quorv

#include "distribute/downlink_data.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "distribute/tic_names.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "support/file_utils.h"

namespace quorv {

namespace {

constexpr size_t kRecordSize = 258;
constexpr size_t kAddressSize = 255;
constexpr size_t kCounterOffset = 256;
// A TIC name's sequence number (tic_names.h); the program never stores a higher counter, and one
// read from the file counts as the end of the range.
constexpr uint16_t kHighestCounter = kLastTicSequence;
constexpr std::string_view kFileName = "DOWNLINK.DAT";
// The new contents are written here first, then renamed over DOWNLINK.DAT.
constexpr std::string_view kNewFileName = "DOWNLNK~.DAT";

DownlinkCounter DecodeRecord(std::string_view record) {
  DownlinkCounter entry;
  size_t length = static_cast<unsigned char>(record[0]);
  entry.address = std::string(record.substr(1, length));
  uint16_t counter =
      static_cast<uint16_t>(static_cast<unsigned char>(record[kCounterOffset]) |
                            static_cast<unsigned char>(record[kCounterOffset + 1]) << 8);
  entry.counter = std::min(counter, kHighestCounter);
  return entry;
}

// The bytes of the address beyond its length are NUL, so that a record depends only on its entry.
void EncodeRecord(const std::string& address, uint16_t counter, char* record) {
  size_t length = std::min(address.size(), kAddressSize);
  record[0] = static_cast<char>(length);
  std::fill(record + 1, record + 1 + kAddressSize, '\0');
  std::copy_n(address.data(), length, record + 1);
  record[kCounterOffset] = static_cast<char>(counter & 0xFF);
  record[kCounterOffset + 1] = static_cast<char>(counter >> 8);
}

}  // namespace

void DownlinkList::AddDownlink(const std::string& address, uint16_t number) {
  entries_.push_back(DownlinkCounter{address, number, number});
  firstPosition_.try_emplace(address, entries_.size() - 1);
}

DownlinkCounter& DownlinkList::EntryFor(const std::string& address) {
  auto [found, added] = firstPosition_.try_emplace(address, entries_.size());
  if (added) entries_.push_back(DownlinkCounter{address, 0, 0});
  return entries_[found->second];
}

uint16_t DownlinkList::CounterFor(const std::string& address) { return EntryFor(address).counter; }

void DownlinkList::SetCounter(const std::string& address, uint16_t n) {
  EntryFor(address).counter = n;
}

void DownlinkList::Clear() {
  entries_.clear();
  firstPosition_.clear();
}

bool LoadDownlinks(const std::string& quorvDir, DownlinkList& table) {
  std::string path = quorvDir + std::string(kFileName);
  if (!FileExists(path)) return false;
  std::string bytes = ReadWholeFile(path);
  // Stray bytes after the last complete record are not a record.
  size_t records = bytes.size() / kRecordSize;
  for (size_t k = 0; k < records; ++k) {
    DownlinkCounter entry =
        DecodeRecord(std::string_view(bytes).substr(k * kRecordSize, kRecordSize));
    table.AddDownlink(entry.address, entry.counter);
  }
  return records > 0;
}

void SaveDownlinks(const std::string& quorvDir, const DownlinkList& table) {
  if (table.size() == 0) return;
  std::string path = quorvDir + std::string(kFileName);
  bool existed = FileExists(path);
  std::string bytes = existed ? ReadWholeFile(path) : std::string();

  // Entry k belongs to record k; only grown counters are written, so a counter that restarted
  // lower in this run keeps its old value in the file.
  bool changed = false;
  for (size_t k = 0; k < table.size(); ++k) {
    const DownlinkCounter& entry = table.entries()[k];
    if (entry.counter <= entry.counterAtLoad) continue;
    size_t offset = k * kRecordSize;
    if (bytes.size() < offset + kRecordSize) bytes.resize(offset + kRecordSize, '\0');
    EncodeRecord(entry.address, entry.counter, bytes.data() + offset);
    changed = true;
  }
  if (existed && !changed) return;
  ReplaceFile(path, quorvDir + std::string(kNewFileName), bytes);
}

}  // namespace quorv

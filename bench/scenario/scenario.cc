// The toss benchmark's tools, in one program of their own that shares no code with quorv:
//
//   quorv_scenario make ROOT FILES AREAS DOWNLINKS SIZE [zip] [outbound] [waiting=W] [dupes=D]
//       [msgfrom=M]
//       builds a BBS tree in ROOT: in/ with FILES inbound files of SIZE bytes and their TICs,
//       AREAS areas under files/ (their paths upper-cased in QUORV.CFG, as a DOS configuration
//       gives them), each with DOWNLINKS downlinks of its own. With "zip" every file is a real
//       ZIP archive holding a FILE_ID.DIZ, and unzip is configured for ZIP archives. With
//       "outbound" files go to the downlinks through binkd flow files in out/ (OUTBOUND) instead
//       of netmail. With "waiting=W" every downlink already has W outbound TICs waiting in TICS,
//       each with its two file-attach messages in mail/ (or its two flow-file lines), as on a hub
//       whose downlinks have not polled for a while; named as quorv names them (001 to 999, then
//       00A on). With "msgfrom=M" the waiting messages are numbered from M (default 1), so that a
//       mail directory of more than 65,534 messages leaves the numbers below M free. With
//       "dupes=D" the configuration has DUPEDAYS 30 and the program directory a QUORV.DUP of D
//       files tossed today (none of them one of the inbound's), as on a hub that has remembered a
//       month of files.
//   quorv_scenario floor ROOT TIC_SIZE MSG_SIZE [publish|safe]
//       does only the file-system work that no toss of that tree can avoid: read TICS and the mail
//       directory once for the numbers in use, then for each TIC: read it, rename its file into
//       the area, read the file once for its CRC, append one line to the area's FILES.LST, create
//       per downlink one outbound TIC of TIC_SIZE bytes and two messages of MSG_SIZE bytes (or
//       append its two lines to the downlink's flow file under the busy flag), and delete the TIC
//       (with "zip" trees also running unzip for FILE_ID.DIZ). With "publish" each new file is
//       written unnamed and then linked under its name. "safe" is "publish" and the least record a
//       toss needs to resume after a kill: one write of the file's record (the TIC, the file and
//       the names its outbound files will get) before the file moves, and one truncate of it once
//       the TIC is deleted.
//   quorv_scenario measure DIR COMMAND...
//       runs COMMAND in DIR with its output into DIR/console.txt, and prints its wall time in
//       seconds, its peak resident memory in KiB, its exit status, and its user and system CPU
//       seconds (from the child's rusage).
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(2);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    Die(path);
  }
  close(fd);
}

std::string ReadFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) Die(path);
  std::string bytes;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  close(fd);
  return bytes;
}

void MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) Die(path);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Numbered(const char* prefix, int number, int digits) {
  std::string text = std::to_string(number);
  std::string out = prefix;
  out.append(digits - std::min<int>(digits, text.size()), '0');
  out += text;
  return out;
}

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A ZIP archive of stored (uncompressed) members.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string zip;
  std::string central;
  for (const auto& [name, data] : members) {
    uint32_t crc = crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
    uint32_t offset = static_cast<uint32_t>(zip.size());
    Put32(zip, 0x04034b50);
    Put16(zip, 10);  // version needed
    Put16(zip, 0);   // flags
    Put16(zip, 0);   // stored
    Put16(zip, 0);   // time
    Put16(zip, 0x5821);
    Put32(zip, crc);
    Put32(zip, data.size());
    Put32(zip, data.size());
    Put16(zip, name.size());
    Put16(zip, 0);
    zip += name;
    zip += data;
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 10);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x5821);
    Put32(central, crc);
    Put32(central, data.size());
    Put32(central, data.size());
    Put16(central, name.size());
    Put16(central, 0);  // extra
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, 0);  // external attributes
    Put32(central, offset);
    central += name;
  }
  uint32_t centralOffset = static_cast<uint32_t>(zip.size());
  zip += central;
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, members.size());
  Put16(zip, members.size());
  Put32(zip, central.size());
  Put32(zip, centralOffset);
  Put16(zip, 0);
  return zip;
}

// Pseudo-random bytes, so that no file system or cache can make them cheaper than real files.
std::string Payload(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
  for (size_t i = 0; i < size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(&bytes[i], &x, std::min<size_t>(8, size - i));
  }
  return bytes;
}

struct Options {
  bool zip = false;
  bool outbound = false;
  int waiting = 0;      // outbound TICs already waiting per downlink
  int messageFrom = 1;  // the number of the first waiting message
  int dupes = -1;       // entries of QUORV.DUP, with DUPEDAYS; -1: no DUPEDAYS
};

// A store of `entries` files tossed today, spread over the areas.
void MakeDupeStore(const std::string& root, int areas, int entries) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  std::string store;
  for (int n = 1; n <= entries; ++n) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(n) * 2654435761u);
    store += std::string(date) + " " + crc + " 4096 " + Numbered("D", n, 7) + ".BIN AREA" +
             std::to_string(n % areas) + "\r\n";
  }
  WriteFile(root + "/prog/QUORV.DUP", store);
}

// The three characters of an outbound TIC's sequence number n, as quorv names them: 001 to 999,
// then the names with a letter among 0-9 and A-Z in base-36 order (00A, 00B, ... ZZZ).
std::string SequenceName(int n) {
  static const std::vector<std::string> names = [] {
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::string> all(1000);
    for (int i = 1; i < 1000; ++i) all[i] = Numbered("", i, 3);
    for (int v = 0; v < 36 * 36 * 36; ++v) {
      std::string name = {digits[v / 1296], digits[v / 36 % 36], digits[v % 36]};
      if (name.find_first_not_of("0123456789") != std::string::npos) all.push_back(name);
    }
    return all;
  }();
  return names.at(static_cast<size_t>(n));
}
// The sequence number of three name characters; 0 for none.
int SequenceNumber(const char* name) {
  static const std::map<std::string, int> numbers = [] {
    std::map<std::string, int> all;
    for (int n = 1; n <= 46655; ++n) all[SequenceName(n)] = n;
    return all;
  }();
  auto found = numbers.find(std::string(name, 3));
  return found == numbers.end() ? 0 : found->second;
}

// The node of downlink k of area a (net 2), from 100 on: its three digits name its outbound TICs.
int DownlinkNode(int area, int downlinks, int k) { return 100 + area * downlinks + k; }
std::string FlowName(int node) {
  char name[16];
  std::snprintf(name, sizeof name, "%04x%04x", 2, node);
  return name;
}

// A stored netmail message with a file attach, in the shape of the ones quorv writes.
std::string AttachMessage(int node, const std::string& subject, bool killFile) {
  std::string header(190, '\0');
  auto put = [&](size_t at, const std::string& text) { header.replace(at, text.size(), text); };
  put(0, "Quorvex For TriBBS v1.11");
  put(36, "SysOp");
  put(72, subject.substr(0, 71));
  put(144, "26 Dec 26  07:24:51");
  auto put16 = [&](size_t at, uint32_t v) {
    header[at] = static_cast<char>(v & 0xFF);
    header[at + 1] = static_cast<char>(v >> 8);
  };
  put16(166, node);  // destination node
  put16(168, 3);     // origin node
  put16(172, 2);     // origin net
  put16(174, 2);     // destination net
  put16(176, 1);     // destination zone
  put16(178, 1);     // origin zone
  put16(186, killFile ? 0x4191 : 0x0191);
  std::string body = "\x01INTL 1:2/" + std::to_string(node) +
                     " 1:2/3\r\x01TOPT 0\r\x01PID Quorvex For TriBBS v1.11\r" +
                     (killFile ? "\001FLAGS KFS\r" : "") + std::string(1, '\0');
  return header + body;
}

// What a downlink that has not polled for a while has waiting: W outbound TICs in TICS, each with
// its file-attach messages (or its flow-file lines), for files placed in the area earlier.
void MakeWaiting(const std::string& root, int areas, int downlinks, const Options& options) {
  int message = options.messageFrom;
  for (int a = 0; a < areas; ++a) {
    for (int k = 0; k < downlinks; ++k) {
      int node = DownlinkNode(a, downlinks, k);
      std::string flow;
      for (int n = 1; n <= options.waiting; ++n) {
        std::string file = Numbered("W", n, 7) + ".BIN";
        std::string filePath = root + "/files/a" + std::to_string(a) + "/" + file;
        std::string ticPath =
            root + "/prog/TICS/QV" + Numbered("", node % 1000, 3) + SequenceName(n) + ".TIC";
        WriteFile(ticPath, "Area AREA" + std::to_string(a) +
                               "\r\nOrigin 2:2/2\r\nFrom 1:2/3\r\nTo 1:2/" + std::to_string(node) +
                               "\r\nFile " + file +
                               "\r\nPw PW\r\nDesc A file of the benchmark\r\nLDesc A file of the "
                               "benchmark                   \r\nCRC 4E4CAD6D\r\nCreated by "
                               "Quorvex, the file echo processor of the Quorvex developers\r\n"
                               "Date 1798269840\r\nPath 2:2/2 1\r\nPath 1:2/3 1798269840 Sat Dec "
                               "26 7:24:2 2026 GMT\r\nSeenby 2:2/2\r\nSeenby 1:2/" +
                               std::to_string(node) + "\r\n");
        if (options.outbound) {
          flow += filePath + "\r\n^" + ticPath + "\r\n";
        } else {
          WriteFile(root + "/mail/" + std::to_string(message++) + ".msg",
                    AttachMessage(node, filePath, false));
          WriteFile(root + "/mail/" + std::to_string(message++) + ".msg",
                    AttachMessage(node, ticPath, true));
        }
      }
      if (options.outbound && !flow.empty()) {
        WriteFile(root + "/out/" + FlowName(node) + ".flo", flow);
      }
    }
  }
}

int Make(const std::string& root, int files, int areas, int downlinks, size_t size,
         const Options& options) {
  const bool zip = options.zip;
  for (const char* sub : {"", "/in", "/prog", "/prog/TICS", "/bad", "/mail", "/files"}) {
    MakeDir(root + sub);
  }
  std::string config = "ADDRESS 1:2/3\r\nTICDIR " + root + "/in\r\nQUORV " + root +
                       "/prog\r\nBADDIR " + root + "/bad\r\n";
  if (options.outbound) {
    MakeDir(root + "/out");
    config += "OUTBOUND " + root + "/out\r\n";
  } else {
    config += "MAILDIR " + root + "/mail\r\n";
  }
  if (zip) config += "ZIP /usr/bin/unzip -o -j -C -P x !1! !2!\r\n";
  if (options.dupes >= 0) {
    config += "DUPEDAYS 30\r\n";
    MakeDupeStore(root, areas, options.dupes);
  }
  for (int a = 0; a < areas; ++a) {
    std::string sendTo;
    for (int k = 0; k < downlinks; ++k) {
      sendTo += " 1:2/" + std::to_string(DownlinkNode(a, downlinks, k));
    }
    std::string dir = root + "/files/a" + std::to_string(a);
    MakeDir(dir);
    config += "AREA AREA" + std::to_string(a) + "\r\nSENDTO" + sendTo + "\r\nPATH " + Upper(dir) +
              "\r\nPASSWORD PW\r\n";
  }
  WriteFile(root + "/QUORV.CFG", config);
  MakeWaiting(root, areas, downlinks, options);
  // One template, copied in the kernel for every file: a 50 MiB file is written at disk speed.
  std::string bytes = Payload(size, 1);
  if (zip) {
    std::string diz = "A file of the benchmark\r\nsent to every downlink\r\n";
    size_t overhead = 2 * (30 + 46) + 11 + 8 + 22 + diz.size();
    bytes = StoredZip(
        {{"FILE_ID.DIZ", diz}, {"DATA.BIN", Payload(size > overhead ? size - overhead : 1, 1)}});
  }
  std::string templatePath = root + "/template.bin";
  WriteFile(templatePath, bytes);
  int source = open(templatePath.c_str(), O_RDONLY);
  if (source < 0) Die(templatePath);
  for (int i = 0; i < files; ++i) {
    std::string name = Numbered("F", i, 7) + (zip ? ".ZIP" : ".BIN");
    std::string path = root + "/in/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) Die(path);
    loff_t in = 0;
    size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = copy_file_range(source, &in, fd, nullptr, left, 0);
      if (n <= 0) Die("copy_file_range " + path);
      left -= n;
    }
    // Every file its own CRC, as on a real hub.
    std::string stamp = std::to_string(i);
    if (!zip) pwrite(fd, stamp.data(), stamp.size(), 0);
    close(fd);
    WriteFile(root + "/in/" + Numbered("F", i, 7) + ".TIC",
              "Area AREA" + std::to_string(i % areas) + "\r\nOrigin 2:2/2\r\nFrom 2:2/2\r\nFile " +
                  name +
                  "\r\nDesc A file of the benchmark\r\nPath 2:2/2 1\r\nSeenby 2:2/2\r\nPw PW\r\n");
  }
  close(source);
  unlink(templatePath.c_str());
  return 0;
}

std::string LineValue(const std::string& tic, const std::string& keyword) {
  size_t at = tic.find(keyword + " ");
  if (at == std::string::npos) return "";
  size_t start = at + keyword.size() + 1;
  return tic.substr(start, tic.find_first_of("\r\n", start) - start);
}

struct Config {
  bool zip = false;
  std::string outbound;                          // the flow files' directory, when set
  std::vector<std::string> areaPaths;            // host paths
  std::vector<std::vector<std::string>> sendTo;  // addresses per area
};

Config ReadConfig(const std::string& root) {
  Config config;
  std::string text = ReadFile(root + "/QUORV.CFG");
  config.zip = text.find("\nZIP ") != std::string::npos;
  config.outbound = LineValue(text, "OUTBOUND");
  for (int a = 0;; ++a) {
    std::string tag = "AREA AREA" + std::to_string(a) + "\r\n";
    size_t at = text.find(tag);
    if (at == std::string::npos) break;
    std::string sendTo = LineValue(text.substr(at), "SENDTO") + " ";
    std::vector<std::string> addresses;
    for (size_t p = 0, q; (q = sendTo.find(' ', p)) != std::string::npos; p = q + 1) {
      if (q > p) addresses.push_back(sendTo.substr(p, q - p));
    }
    config.sendTo.push_back(addresses);
    config.areaPaths.push_back(root + "/files/a" + std::to_string(a));
  }
  return config;
}

// With `publish`, the file is written unnamed and linked under its name once it is whole, so that
// a mailer never sees it half-written: what quorv does, and what the plain floor leaves out.
void CreateExclusive(const std::string& path, const std::string& bytes, bool publish) {
  int fd;
  if (publish) {
    fd = open(path.substr(0, path.rfind('/')).c_str(), O_WRONLY | O_TMPFILE, 0644);
  } else {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  }
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    Die(path);
  }
  if (publish) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) Die(path);
  }
  close(fd);
}

// Two lines appended to a downlink's flow file in one write, under its busy flag, as a mailer
// reading the outbound at the same time requires.
void AppendFlow(const std::string& outbound, const std::string& address, const std::string& lines) {
  int node = std::atoi(address.c_str() + address.find('/') + 1);
  const std::string base = outbound + "/" + FlowName(node);
  const std::string busy = base + ".bsy";
  int fd = open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) Die(busy);
  close(fd);
  const std::string flow = base + ".flo";
  fd = open(flow.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0 || write(fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
    Die(flow);
  }
  close(fd);
  if (unlink(busy.c_str()) != 0) Die(busy);
}

// unzip for FILE_ID.DIZ into the work directory, its output read as the archiver window reads it.
void RunUnzip(const std::string& archive, const std::string& work) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) Die("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
  const char* argv[] = {"/usr/bin/unzip", "-o",          "-j",       "-C",   "-P", "x",
                        archive.c_str(),  "FILE_ID.DIZ", "DESC.SDI", nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    Die("posix_spawn");
  }
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  char buffer[4096];
  while (read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
  close(pipeFds[0]);
  int status;
  waitpid(pid, &status, 0);
  std::string diz = work + "/FILE_ID.DIZ";
  ReadFile(diz);
  unlink(diz.c_str());
}

// The numbers already in use, from one reading of each directory: the highest outbound TIC number
// of each three-digit node part in TICS and the highest message number in the mail directory.
void ScanNumbers(const std::string& tics, const std::string& mail, std::vector<int>& counters,
                 int& highestMessage) {
  if (DIR* dir = opendir(tics.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (std::strlen(name) == 12 && std::strncmp(name, "QV", 2) == 0 &&
          std::strcmp(name + 8, ".TIC") == 0) {
        int node = (name[2] - '0') * 100 + (name[3] - '0') * 10 + (name[4] - '0');
        int number = SequenceNumber(name + 5);
        if (node >= 0 && node < 1000) counters[node] = std::max(counters[node], number);
      }
    }
    closedir(dir);
  }
  if (DIR* dir = opendir(mail.c_str())) {
    while (dirent* entry = readdir(dir))
      highestMessage = std::max(highestMessage, std::atoi(entry->d_name));
    closedir(dir);
  }
}

enum class Level { kBare, kPublish, kSafe };

int Floor(const std::string& root, size_t ticSize, size_t msgSize, Level level) {
  const bool publish = level != Level::kBare;
  Config config = ReadConfig(root);
  const std::string in = root + "/in";
  const std::string tics = root + "/prog/TICS";
  const std::string work = root + "/prog/WORK";
  const std::string mail = root + "/mail";
  MakeDir(tics);
  if (config.zip) MakeDir(work);
  std::vector<std::string> names;
  DIR* dir = opendir(in.c_str());
  if (dir == nullptr) Die(in);
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TIC") == 0) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());

  const std::string ticBytes(ticSize, 'T');
  const std::string msgBytes(msgSize, 'M');
  std::vector<int> counters(1000, 0);
  int message = 0;
  ScanNumbers(tics, mail, counters, message);
  // The record of the file under way, held open for the whole run.
  int record = -1;
  if (level == Level::kSafe) {
    const std::string path = root + "/prog/QUORV.JNL";
    record = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    if (record < 0) Die(path);
  }
  struct Send {
    std::string address;
    std::string ticPath;
    int message;
  };
  std::vector<Send> sends;
  auto buffer = std::make_unique<unsigned char[]>(65536);
  for (const std::string& name : names) {
    std::string ticPath = in + "/" + name;
    std::string tic = ReadFile(ticPath);
    std::string file = LineValue(tic, "File");
    std::string area = LineValue(tic, "Area");
    size_t a = std::stoul(area.substr(4));
    if (config.zip) RunUnzip(in + "/" + file, work);
    std::string placed = config.areaPaths[a] + "/" + file;

    // The names of this file's outbound TICs and messages, chosen before anything is written.
    sends.clear();
    for (const std::string& address : config.sendTo[a]) {
      int node = std::atoi(address.c_str() + address.find('/') + 1) % 1000;
      std::string out =
          tics + "/QV" + Numbered("", node, 3) + SequenceName(++counters[node]) + ".TIC";
      sends.push_back({address, out, config.outbound.empty() ? (message += 2) - 1 : 0});
    }
    if (record >= 0) {
      std::string text = "TIC " + name + "\r\nAREA " + area + "\r\nFILE " + placed + "\r\n";
      for (const Send& send : sends) {
        text += "SEND " + send.address + " " + send.ticPath + " " + std::to_string(send.message) +
                "\r\n";
      }
      if (pwrite(record, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        Die("record");
      }
    }
    if (rename((in + "/" + file).c_str(), placed.c_str()) != 0) Die(placed);

    int fd = open(placed.c_str(), O_RDONLY);
    if (fd < 0) Die(placed);
    uLong crc = crc32_z(0, nullptr, 0);
    ssize_t got;
    while ((got = read(fd, buffer.get(), 65536)) > 0) crc = crc32_z(crc, buffer.get(), got);
    close(fd);

    std::string entry = file + "  " + std::to_string(crc) + "  A file of the benchmark\r\n";
    std::string list = config.areaPaths[a] + "/FILES.LST";
    fd = open(list.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0 || write(fd, entry.data(), entry.size()) < 0) Die(list);
    close(fd);

    for (const Send& send : sends) {
      CreateExclusive(send.ticPath, ticBytes, publish);
      if (!config.outbound.empty()) {
        AppendFlow(config.outbound, send.address, placed + "\r\n^" + send.ticPath + "\r\n");
      } else {
        CreateExclusive(mail + "/" + std::to_string(send.message) + ".msg", msgBytes, publish);
        CreateExclusive(mail + "/" + std::to_string(send.message + 1) + ".msg", msgBytes, publish);
      }
    }
    if (unlink(ticPath.c_str()) != 0) Die(ticPath);
    if (record >= 0 && ftruncate(record, 0) != 0) Die("record");
  }
  if (record >= 0) close(record);
  return 0;
}

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

int Measure(const std::string& dir, char** command) {
  double start = Now();
  pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) Die(dir);
    int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) Die("console.txt");
    dup2(out, 1);
    dup2(out, 2);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    execv(command[0], command);
    Die(command[0]);
  }
  int status = 0;
  rusage usage = {};
  wait4(pid, &status, 0, &usage);
  double wall = Now() - start;
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  std::printf("%.4f %ld %d %.3f %.3f\n", wall, usage.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds(usage.ru_utime),
              seconds(usage.ru_stime));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc >= 7) {
    Options options;
    bool known = true;
    for (int i = 7; i < argc; ++i) {
      if (std::strcmp(argv[i], "zip") == 0) {
        options.zip = true;
      } else if (std::strcmp(argv[i], "outbound") == 0) {
        options.outbound = true;
      } else if (std::strncmp(argv[i], "waiting=", 8) == 0) {
        options.waiting = std::atoi(argv[i] + 8);
      } else if (std::strncmp(argv[i], "dupes=", 6) == 0) {
        options.dupes = std::atoi(argv[i] + 6);
      } else if (std::strncmp(argv[i], "msgfrom=", 8) == 0) {
        options.messageFrom = std::atoi(argv[i] + 8);
      } else {
        known = false;
      }
    }
    if (known) {
      return Make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                  std::strtoull(argv[6], nullptr, 10), options);
    }
  }
  if (mode == "floor" && (argc == 5 || argc == 6)) {
    std::string level = argc == 6 ? argv[5] : "";
    if (level.empty() || level == "publish" || level == "safe") {
      return Floor(argv[2], std::strtoull(argv[3], nullptr, 10),
                   std::strtoull(argv[4], nullptr, 10),
                   level == "safe"      ? Level::kSafe
                   : level == "publish" ? Level::kPublish
                                        : Level::kBare);
    }
  }
  if (mode == "measure" && argc >= 4) return Measure(argv[2], argv + 3);
  std::fprintf(stderr,
               "usage: quorv_scenario make ROOT FILES AREAS DOWNLINKS SIZE [zip] [outbound] "
               "[waiting=W] [dupes=D] [msgfrom=M]\n"
               "       quorv_scenario floor ROOT TIC_SIZE MSG_SIZE [publish|safe]\n"
               "       quorv_scenario measure DIR COMMAND...\n");
  return 2;
}

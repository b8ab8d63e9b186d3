// The file robot end to end: requests written into the mail directory as a tosser leaves them, the
// real binary run on them, and its answers, the request's mark, SUBSCRIB.TXT and the toss that
// follows read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

// Runs the real quorv on a throwaway tree and judges it by the files and log it leaves. A test
// writes requests as numbered .msg files, and often files with their TICs, calls Toss, then reads
// back the answers, the requests' attribute words, SUBSCRIB.TXT and the outbound TICs. Nothing is
// cleared between the tosses of one test: answers, subscriptions and TICs pile up, so later steps
// need fresh message numbers and file names. Address feeds both the binary header and the text
// kludges of a request, which keeps the two in agreement.
struct Address {
  uint16_t zone, net, node, point;
};

// Stores the low byte first: 0x0183 becomes 83 01. Both bytes must already exist, since indexing
// does not lengthen the string.
void PutWord(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// A request from `from` to 1:234/1 as a tosser stores it: the header's words, INTL and (for a
// point) FMPT, a MSGID, then `lines`, each ended by CR, and the NUL.
std::string RequestBytes(const Address& from, const std::string& subject,
                         const std::vector<std::string>& lines,
                         const std::string& toName = "FileFix", uint16_t attributes = 0x0001,
                         const Address& to = {1, 234, 1, 0}) {
  // The header is 190 zero bytes, and each replace swaps as many bytes as it writes, so the later
  // offsets stay true. A name must fit the 36 bytes before the subject, and a subject the 72 bytes
  // before the date, each with a NUL left over. An empty subject leaves its field all NUL.
  std::string bytes(190, '\0');
  bytes.replace(0, 8, "Joe Link");
  bytes.replace(36, toName.size(), toName);
  bytes.replace(72, subject.size(), subject);
  bytes.replace(144, 19, "26 Dec 26  08:00:00");
  // The order is not symmetrical: the destination's node comes before the sender's, but the
  // sender's net comes before the destination's.
  PutWord(bytes, 166, to.node);
  PutWord(bytes, 168, from.node);
  PutWord(bytes, 172, from.net);
  PutWord(bytes, 174, to.net);
  PutWord(bytes, 176, to.zone);
  PutWord(bytes, 178, from.zone);
  // The destination's point stands only in this word, as no TOPT line is written. The request to
  // 1:234/1.3 differs from one to 1:234/1 by nothing else.
  PutWord(bytes, 180, to.point);
  PutWord(bytes, 182, from.point);
  PutWord(bytes, 186, attributes);
  auto system = [](const Address& a) {
    return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  };
  bytes += "\x01INTL " + system(to) + " " + system(from) + "\r";
  if (from.point != 0)
    bytes +=
        "\x01"
        "FMPT " +
        std::to_string(from.point) + "\r";
  // The serial is the same in every request; the first test expects this address and serial back
  // in the answer's REPLY line.
  bytes += "\x01MSGID: " + system(from) + " 0badcafe\r";
  for (const std::string& line : lines) bytes += line + "\r";
  // The tear line counts towards the length of a request, though it gets no reply: 1001 commands
  // make 1002 lines.
  bytes += "--- GoldED\r";
  bytes.push_back('\0');
  return bytes;
}

class FileRobotTest : public ::testing::Test {
 protected:
  FileRobotTest() : root_(dir_.str()) {
    // The folders must stand before the first run. SUBSCRIB.TXT and TICS are not made here, which
    // is why the helpers that read them first ask whether they exist.
    for (const char* sub : {"in", "prog", "mail", "utils", "news", "nodes"})
      fsys::create_directories(dir_ / sub);
    Configure({});
  }

  // Areas UTILS (two SENDTO lines), NEWS, NODEDIFF* (pass-through, uplink 1:234/99); links
  // 1:234/57, 1:234/58 (CRASH), 2:250/101.7 and `more`.
  void Configure(const std::vector<std::string>& more) {
    // Each call writes the complete configuration, not just the additions, so a test may call it
    // again after the constructor did, as long as it does so before the Toss that should see it.
    std::vector<std::string> lines = {
        "ADDRESS 1:234/1@fidonet",
        "TICDIR " + root_ + "/in",
        "QUORV " + root_ + "/prog",
        "MAILDIR " + root_ + "/mail",
        "FILEFIX",
        "AREA UTILS",
        "SENDTO 1:234/57",
        "SENDTO 1:234/60",
        "PATH " + root_ + "/utils",
        "PASSWORD areapw",
        "AREA NEWS",
        "PATH " + root_ + "/news",
        "PASSWORD areapw",
        "AREA NODEDIFF*",
        "UPLINK 1:234/99",
        "PASSTHRU",
        "PASSWORD areapw",
        "NODE 1:234/57 HOLD pw57",
        "NODE 1:234/58 CRASH Pw58",
        "NODE 2:250/101.7 NORMAL pw7",
        "NODE 1:234/99 NORMAL pw99",
    };
    lines.insert(lines.end(), more.begin(), more.end());
    WriteFile(dir_ / "QUORV.CFG", CrLf(lines));
  }

  // The number is the file's name, in the folder where the robot also puts its answers: request 5
  // is answered in 6.msg. A later request of the same test needs a number that no answer has
  // taken.
  void Request(int number, const std::string& bytes) {
    WriteFile(dir_ / "mail" / (std::to_string(number) + ".msg"), bytes);
  }

  // The TIC's password is in capitals while the configuration has areapw, so each file received
  // this way also relies on the comparison ignoring case.
  void Received(const std::string& area, const std::string& file) {
    WriteFile(dir_ / "in" / file, "the contents of " + file);
    WriteFile(dir_ / "in" / (file + ".TIC"),
              CrLf({"Area " + area, "Origin 1:234/99", "From 1:234/99", "File " + file,
                    "Desc A file", "Pw AREAPW"}));
  }

  // A bad exit status is recorded without ending the test, so the checks after it still run and
  // show what the toss left behind.
  QuorvRun Toss() {
    QuorvRun run = RunQuorv(dir_.path());
    EXPECT_EQ(0, run.status) << ::testing::PrintToString(run.console);
    return run;
  }

  // The robot's answers in the mail directory, by message number.
  std::vector<StoredMessage> Answers() {
    // A directory is listed in no fixed order, so the number is kept for sorting. It is compared
    // as a number, because as text 11 would come before 6. Answers of earlier tosses are still
    // there and come first.
    std::vector<std::pair<int, StoredMessage>> found;
    for (const auto& entry : fsys::directory_iterator(dir_ / "mail")) {
      StoredMessage m = ReadStoredMessage(entry.path());
      if (m.fromName == "FileFix") found.emplace_back(std::stoi(entry.path().stem()), m);
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<StoredMessage> answers;
    for (auto& [number, m] : found) answers.push_back(m);
    return answers;
  }

  // The answer's text: the lines after the kludges and the opening line with its empty line.
  static std::vector<std::string> Text(const StoredMessage& m) {
    std::vector<std::string> text;
    for (const std::string& line : m.lines) {
      if (!line.starts_with("\x01")) text.push_back(line);
    }
    // A text of fewer than two lines is returned whole, since begin() + 2 would then lie beyond
    // its end.
    return text.size() >= 2 ? std::vector<std::string>(text.begin() + 2, text.end()) : text;
  }

  uint16_t Attributes(int number) {
    return ReadStoredMessage(dir_ / "mail" / (std::to_string(number) + ".msg")).attributes;
  }

  // A missing file reads as empty, so a check that an area is absent also passes when no
  // subscription was ever written.
  std::string Subscriptions() {
    return Exists(dir_ / "prog/SUBSCRIB.TXT") ? ReadFile(dir_ / "prog/SUBSCRIB.TXT") : "";
  }

  // The destinations of the outbound TICs in TICS for `file`.
  std::vector<std::string> SentTo(const std::string& file) {
    // TICs of earlier tosses are still in the folder, so the file's name is what picks out one
    // toss. Duplicates are kept: a destination served twice makes the comparison fail.
    std::vector<std::string> to;
    if (!Exists(dir_ / "prog/TICS")) return to;
    for (const auto& entry : fsys::directory_iterator(dir_ / "prog/TICS")) {
      if (entry.path().extension() != ".TIC") continue;
      const std::vector<std::string> lines = SplitCrLf(ReadFile(entry.path()));
      if (!Contains(lines, "File " + file)) continue;
      for (const std::string& line : lines) {
        if (line.starts_with("To ")) to.push_back(line.substr(3));
      }
    }
    // The order is that of text, not of node numbers: 1:234/100 comes before 1:234/57. Expected
    // lists must be sorted the same way.
    std::sort(to.begin(), to.end());
    return to;
  }

  // Declared before root_, because members are initialised in order of declaration and root_ takes
  // its value from this one.
  ScopedTempDir dir_;
  std::string root_;
};

TEST_F(FileRobotTest, AJoinAndALeaveAreSeenByTheTossThatFollows) {
  // The tag without a plus sign and in small letters must join UTILS just as +UTILS would.
  Request(5, RequestBytes({1, 234, 58, 0}, "pw58", {"+NEWS", "utils"}));
  Received("NEWS", "FIRST.ZIP");
  QuorvRun run = Toss();

  std::vector<StoredMessage> answers = Answers();
  ASSERT_EQ(1u, answers.size());
  const StoredMessage& answer = answers[0];
  EXPECT_EQ("Joe Link", answer.toName);
  EXPECT_EQ("FileFix answer", answer.subject);
  EXPECT_EQ("1:234/58.0", answer.to);
  EXPECT_EQ("1:234/1.0", answer.from);
  EXPECT_EQ(0x0183, answer.attributes);  // private, crash (its NODE line), kill/sent, local
  EXPECT_TRUE(answer.ended);
  EXPECT_TRUE(Contains(answer.lines, "\x01INTL 1:234/58 1:234/1"));
  EXPECT_TRUE(Contains(answer.lines, "\x01REPLY: 1:234/58 0badcafe"));
  EXPECT_EQ((std::vector<std::string>{"> +NEWS", "  NEWS: joined.", "> utils", "  UTILS: joined."}),
            Text(answer));
  EXPECT_EQ(0x0005, Attributes(5));  // marked received
  // The leading CR LF ties the tag to the start of a line, so the file must hold some line before
  // the first subscription.
  EXPECT_NE(std::string::npos, Subscriptions().find("\r\nNEWS 1:234/58\r\nUTILS 1:234/58\r\n"));
  // The robot runs before the toss: the file received in the same run goes to the new downlink.
  EXPECT_EQ(std::vector<std::string>{"1:234/58"}, SentTo("FIRST.ZIP"));
  const std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  EXPECT_TRUE(Contains(log, "+ hh:mm:ss  FileFix: 1:234/58 joined NEWS"));
  EXPECT_TRUE(Contains(log, "+ hh:mm:ss  FileFix: 1:234/58 joined UTILS"));
  EXPECT_TRUE(Contains(log, "+ hh:mm:ss  FileFix answered request 5.MSG of 1:234/58 in 6.msg"));

  // UTILS: its two SENDTO systems, then the subscriber.
  Received("UTILS", "TOOL.ZIP");
  run = Toss();
  // Only the console shows the sending order, SENDTO systems before subscribers; SentTo sorts its
  // result and cannot.
  EXPECT_TRUE(Contains(run.console, "Sending to: 1:234/57 1:234/60 1:234/58"));
  EXPECT_EQ((std::vector<std::string>{"1:234/57", "1:234/58", "1:234/60"}), SentTo("TOOL.ZIP"));

  Request(10, RequestBytes({1, 234, 58, 0}, "PW58", {"-NEWS"}));
  Received("NEWS", "SECOND.ZIP");
  run = Toss();
  answers = Answers();
  ASSERT_EQ(2u, answers.size());
  EXPECT_EQ((std::vector<std::string>{"> -NEWS", "  NEWS: left."}), Text(answers[1]));
  // An empty list would also result if the file had never been tossed, so the next check makes
  // sure that it reached its area's folder.
  EXPECT_EQ(std::vector<std::string>{}, SentTo("SECOND.ZIP"));
  EXPECT_TRUE(Exists(dir_ / "news/SECOND.ZIP"));
  EXPECT_TRUE(Contains(WithoutTimes(LastRun(run.log)), "+ hh:mm:ss  FileFix: 1:234/58 left NEWS"));
  // With its last subscriber gone the area's whole line disappears, not only the address.
  EXPECT_EQ(std::string::npos, Subscriptions().find("NEWS"));

  // Handled once: another run answers nothing more and changes nothing.
  const std::string subscriptions = Subscriptions();
  Toss();
  EXPECT_EQ(2u, Answers().size());
  EXPECT_EQ(subscriptions, Subscriptions());
}

// The lines of one request are carried out in turn, each seeing what those before it did: %QUERY
// finds no areas, and after +n* the same listing, asked for as %LINKED, has two.
TEST_F(FileRobotTest, ListingsWildcardsAndEveryLineAnswered) {
  Request(2, RequestBytes(
                 {2, 250, 101, 7}, "Pw7",
                 {"%QUERY", "+n*", "-UTILS", "%LINKED", "%LIST", "%UNLINKED", "+NEWS", "-?TILS",
                  "+NOPE", "+X*", "", "%BOGUS", "+NEWS UTILS", "-", std::string(81, 'A'),
                  " * Origin: somewhere (2:250/101.7)", "SEEN-BY: 250/1"}));
  Toss();
  std::vector<StoredMessage> answers = Answers();
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ("2:250/101.7", answers[0].to);
  // INTL has no room for a point, so the 7 of 2:250/101.7 must travel in a kludge of its own.
  EXPECT_TRUE(Contains(answers[0].lines, "\x01TOPT 7"));
  // The empty line, the tear line, the origin line and SEEN-BY have no entry here, as they are
  // passed over in silence. The line of 81 letters is one over the limit and is quoted as its
  // first 60 and three dots.
  const std::vector<std::string> expected = {
      "> %QUERY",
      "  The areas you have:",
      "    (none)",
      "> +n*",
      "  NEWS: joined.",
      "  NODEDIFF*: joined.",
      "> -UTILS",
      "  UTILS: you do not have it.",
      "> %LINKED",
      "  The areas you have:",
      "    NEWS",
      "    NODEDIFF*",
      "> %LIST",
      "  The areas of this system, '*' before those you have:",
      "    UTILS",
      "  * NEWS",
      "  * NODEDIFF*",
      "> %UNLINKED",
      "  The areas you do not have:",
      "    UTILS",
      "> +NEWS",
      "  NEWS: you have it already.",
      "> -?TILS",
      "  UTILS: you do not have it.",
      "> +NOPE",
      "  NOPE: no such area on this system.",
      "> +X*",
      "  X*: no area of this system matches.",
      "> %BOGUS",
      "  Not understood: no such command; %HELP lists them.",
      "> +NEWS UTILS",
      "  Not understood: one command a line, with no blank in it.",
      "> -",
      "  Not understood: no area tag after -.",
      "> " + std::string(60, 'A') + "...",
      "  Not understood: longer than 80 characters, one command a line.",
  };
  EXPECT_EQ(expected, Text(answers[0]));
  // The subscription is stored under NODEDIFF, without the star that the configuration and the
  // answers show.
  EXPECT_NE(std::string::npos,
            Subscriptions().find("\r\nNEWS 2:250/101.7\r\nNODEDIFF 2:250/101.7\r\n"));

  // The uplink of an area cannot join it, a SENDTO link cannot leave it here; %HELP.
  Request(9, RequestBytes({1, 234, 99, 0}, "pw99", {"+NODEDIFF", "%HELP"}));
  // Requests are taken in number order, so the uplink's answer is answers[1] and this one's is
  // answers[2], after the answer left by the first toss.
  Request(11, RequestBytes({1, 234, 57, 0}, "pw57", {"-UTILS"}));
  Toss();
  answers = Answers();
  ASSERT_EQ(3u, answers.size());
  const std::vector<std::string> uplink = Text(answers[1]);
  ASSERT_GE(uplink.size(), 4u);
  EXPECT_EQ("  NODEDIFF*: you are its uplink, it comes from you.", uplink[1]);
  EXPECT_EQ("    +TAG or TAG   join the area TAG", uplink[4]);
  EXPECT_EQ((std::vector<std::string>{
                "> -UTILS", "  UTILS: linked by this system's configuration; ask its sysop."}),
            Text(answers[2]));
  // The mask takes in private (0x0001), crash (0x0002) and hold (0x0200); 0x0201 therefore also
  // demands that crash is not set.
  EXPECT_EQ(0x0201, answers[2].attributes & 0x0203);  // hold, its NODE line's flavour
}

TEST_F(FileRobotTest, AWrongPasswordAndAStrangerChangeNothing) {
  Request(2, RequestBytes({1, 234, 58, 0}, "guess", {"+NEWS"}));
  // The password belongs to another link, and must not help a sender that has no NODE line.
  Request(3, RequestBytes({1, 234, 77, 0}, "pw58", {"+NEWS"}));
  Request(4, RequestBytes({1, 234, 57, 0}, "", {"+NEWS"}, "allfix"));
  // None of these is a request: to a person, local, already received, to another system.
  Request(5, RequestBytes({1, 234, 58, 0}, "pw58", {"+NEWS"}, "SysOp"));
  Request(6, RequestBytes({1, 234, 58, 0}, "pw58", {"+NEWS"}, "FileFix", 0x0101));
  Request(7, RequestBytes({1, 234, 58, 0}, "pw58", {"+NEWS"}, "FileFix", 0x0005));
  Request(8, RequestBytes({1, 234, 58, 0}, "pw58", {"+NEWS"}, "FileFix", 1, {1, 234, 1, 3}));
  WriteFile(dir_ / "mail/12.msg", "short");
  // The bytes are read before the toss, so that any change to these messages shows, even a single
  // attribute bit.
  std::map<int, std::string> untouched;
  for (int n : {5, 6, 7, 8, 12})
    untouched[n] = ReadFile(dir_ / "mail" / (std::to_string(n) + ".msg"));
  Received("NEWS", "FIRST.ZIP");
  QuorvRun run = Toss();

  std::vector<StoredMessage> answers = Answers();
  // Three requests are refused but only two are answered: the unknown sender gets a log entry
  // instead.
  ASSERT_EQ(2u, answers.size());
  EXPECT_EQ("1:234/58.0", answers[0].to);
  EXPECT_EQ((std::vector<std::string>{
                "Your request was not carried out: the password (the subject) is wrong.",
                "Nothing was changed. Write your password into the subject."}),
            Text(answers[0]));
  EXPECT_EQ("1:234/57.0", answers[1].to);
  EXPECT_EQ("Your request was not carried out: the subject holds no password.",
            Text(answers[1])[0]);
  // Refused requests are marked received too, even the one left without an answer.
  for (int n : {2, 3, 4}) EXPECT_EQ(0x0005, Attributes(n)) << n;
  for (const auto& [n, bytes] : untouched) {
    EXPECT_EQ(bytes, ReadFile(dir_ / "mail" / (std::to_string(n) + ".msg"))) << n;
  }
  EXPECT_EQ(std::string::npos, Subscriptions().find("NEWS"));
  EXPECT_EQ(std::vector<std::string>{}, SentTo("FIRST.ZIP"));
  const std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  EXPECT_TRUE(ContainsRun(log, {"\xAF hh:mm:ss  FileFix request 2.MSG of 1:234/58: the password "
                                "(the subject) is wrong",
                                "            Nothing was done; the answer says so."}));
  EXPECT_TRUE(ContainsRun(log, {"\xAF hh:mm:ss  FileFix request 3.MSG of 1:234/77 (Joe Link): no "
                                "NODE line has the sender",
                                "            Nothing was done and no answer was sent."}));
  EXPECT_TRUE(Contains(log, "! hh:mm:ss  FileFix: 12.MSG in " + root_ +
                                "/mail is no stored message (shorter than a header), left alone"));

  // Without FILEFIX the netmail is left alone.
  Configure({});
  std::string cfg = ReadFile(dir_ / "QUORV.CFG");
  // Nine characters are the seven of FILEFIX and its CR LF. If the word were not found, erase
  // would throw, so the test cannot go on with the robot still switched on.
  cfg.erase(cfg.find("FILEFIX\r\n"), 9);
  WriteFile(dir_ / "QUORV.CFG", cfg);
  Request(20, RequestBytes({1, 234, 58, 0}, "pw58", {"+NEWS"}));
  const std::string before = ReadFile(dir_ / "mail/20.msg");
  Toss();
  EXPECT_EQ(before, ReadFile(dir_ / "mail/20.msg"));
  EXPECT_EQ(2u, Answers().size());
}

TEST_F(FileRobotTest, TwentySubscribersOfOneAreaAllGetAFile) {
  std::vector<std::string> nodes;
  std::vector<std::string> expected = {"1:234/57", "1:234/60"};
  // Nodes 100 to 119 write requests 2 to 21, each with a password of its own. The NODE lines are
  // gathered along the way, so Configure has to follow the loop.
  for (int i = 0; i < 20; ++i) {
    const int node = 100 + i;
    nodes.push_back("NODE 1:234/" + std::to_string(node) + " NORMAL pw" + std::to_string(node));
    Request(2 + i, RequestBytes({1, 234, static_cast<uint16_t>(node), 0},
                                "pw" + std::to_string(node), {"+UTILS"}));
    expected.push_back("1:234/" + std::to_string(node));
  }
  Configure(nodes);
  Received("UTILS", "BIG.ZIP");
  Toss();
  EXPECT_EQ(20u, Answers().size());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, SentTo("BIG.ZIP"));
}

TEST_F(FileRobotTest, ARequestOfTooManyLinesChangesNothing) {
  // One good command repeated: had the robot carried out the lines up to its limit before
  // refusing, NEWS would have a subscriber.
  std::vector<std::string> lines(1001, "+NEWS");  // and the tear line
  Request(2, RequestBytes({1, 234, 58, 0}, "pw58", lines));
  QuorvRun run = Toss();
  std::vector<StoredMessage> answers = Answers();
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ((std::vector<std::string>{"Your request has 1002 lines, more than the 1000 one request "
                                      "may have: nothing was done."}),
            Text(answers[0]));
  EXPECT_EQ(std::string::npos, Subscriptions().find("NEWS"));
  EXPECT_TRUE(Contains(WithoutTimes(LastRun(run.log)),
                       "! hh:mm:ss  FileFix request 2.MSG of 1:234/58 has more than 1000 lines: "
                       "nothing was done"));
}

// Every reader of an area's downlinks sees the subscribers: SECURE takes a TIC from one, SKIPSEEN
// sends it back to no one it came from, and a hatch sends to them all.
TEST_F(FileRobotTest, SubscribersAreLinksForSecureSkipSeenAndHatch) {
  Configure({"SECURE", "SKIPSEEN"});
  // Written directly, without a request. NEWS has no SENDTO line, so 1:234/58 can pass SECURE only
  // through its subscription.
  WriteFile(dir_ / "prog/SUBSCRIB.TXT", CrLf({"NEWS 1:234/58 2:250/101.7", "UTILS 1:234/58"}));
  WriteFile(dir_ / "in/FROM58.ZIP", "from a subscriber");
  WriteFile(dir_ / "in/FROM58.TIC", CrLf({"Area NEWS", "Origin 1:234/58", "From 1:234/58",
                                          "File FROM58.ZIP", "Desc A file", "Pw AREAPW"}));
  Toss();
  EXPECT_TRUE(Exists(dir_ / "news/FROM58.ZIP"));
  EXPECT_EQ(std::vector<std::string>{"2:250/101.7"}, SentTo("FROM58.ZIP"));

  WriteFile(dir_ / "new/hatched.txt", "a hatched file");
  QuorvRun run = RunQuorv(dir_.path(), {"HATCH"},
                          root_ + "/new/hatched.txt\nUTILS\ny" + "A file\n" + "Me\n" + "\n");
  ASSERT_EQ(0, run.status) << ::testing::PrintToString(run.console);
  EXPECT_EQ((std::vector<std::string>{"1:234/57", "1:234/58", "1:234/60"}), SentTo("hatched.txt"));
}

// A subscription file that names an area the configuration no longer has is said in the log of
// every run; its subscribers keep their line for the day the area is back.
TEST_F(FileRobotTest, ASubscribedAreaTheConfigurationLostIsLogged) {
  // The first line has two good addresses under an unknown area, the second a good one beside a
  // bad word. The bad word must not cost 1:234/58 its file.
  WriteFile(dir_ / "prog/SUBSCRIB.TXT", CrLf({"GONE 1:234/58 1:234/59", "NEWS 1:234/58 junk"}));
  Received("NEWS", "FIRST.ZIP");
  QuorvRun run = Toss();
  const std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  EXPECT_TRUE(Contains(log,
                       "! hh:mm:ss  SUBSCRIB.TXT names area GONE, which QUORV.CFG does not "
                       "define (2 subscribers get no files of it)"));
  EXPECT_TRUE(Contains(log, "! hh:mm:ss  SUBSCRIB.TXT line 2: junk of area NEWS is no address"));
  EXPECT_EQ(std::vector<std::string>{"1:234/58"}, SentTo("FIRST.ZIP"));
  // Leaving NEWS makes the robot change SUBSCRIB.TXT, and the line of the unknown area has to come
  // through that unaltered.
  Request(2, RequestBytes({1, 234, 58, 0}, "pw58", {"-NEWS"}));
  Toss();
  EXPECT_NE(std::string::npos, Subscriptions().find("\r\nGONE 1:234/58 1:234/59\r\n"));
}

}  // namespace
}  // namespace quorv::test

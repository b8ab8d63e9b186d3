/*
 * Checks the subscriptions on texts and values held in memory, without reading or writing
 * SUBSCRIB.TXT. The first test sends text through ParseSubscriptions and FormatSubscriptions, then
 * through both again, so that the written form proves stable. The second merges parsed subscribers
 * into areas with ApplySubscriptions, and the third changes a Subscriptions value directly with
 * Add and Remove.
 */
#include "config/subscriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorv {
namespace {

TEST(SubscriptionsTest, ReadAndWrittenAgain) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string written;  // after the comment line
    std::vector<std::string> problems;
  };
  const Case kCases[] = {
      {"lines in CR LF and LF, any case, a point kept, .0 dropped",
       "; comment\r\n@REQUEST 12.MSG:0A1B2C3D\r\nutils 1:234/57 2:250/101.7\nNEWS\t1:234/58.0\r\n",
       "@REQUEST 12.MSG:0A1B2C3D\r\nUTILS 1:234/57 2:250/101.7\r\nNEWS 1:234/58\r\n",
       {}},
      {"a tag twice joins its systems, each once; an empty area is dropped",
       "UTILS 1:234/57\r\nEMPTY\r\nUTILS 1:234/58 1:234/57.0\r\n",
       "UTILS 1:234/57 1:234/58\r\n",
       {}},
      {"words that are no address, and a broken @REQUEST line, are told",
       "UTILS 1:234/57 234/58 0:1/2 1:2/99999 x\r\n@REQUEST\r\n",
       "UTILS 1:234/57\r\n",
       {"line 1: 234/58 of area UTILS is no address", "line 1: 0:1/2 of area UTILS is no address",
        "line 1: 1:2/99999 of area UTILS is no address", "line 1: x of area UTILS is no address",
        "line 2: an @REQUEST line names one request"}},
      {"the text ends at a Ctrl-Z",
       "UTILS 1:234/57\r\n\x1ANEWS 1:234/58\r\n",
       "UTILS 1:234/57\r\n",
       {}},
  };
  for (const Case& c : kCases) {
    const Subscriptions s = ParseSubscriptions(c.bytes);
    const std::string written = FormatSubscriptions(s);
    // The wording of the leading comment line is left free: it is cut off up to and including its
    // CR LF, and the rest must match byte for byte.
    const std::string comment = written.substr(0, written.find("\r\n") + 2);
    EXPECT_TRUE(comment.starts_with(";")) << c.name;
    EXPECT_EQ(c.written, written.substr(comment.size())) << c.name;
    EXPECT_EQ(c.problems, s.problems) << c.name;
    // What is written reads back the same.
    const Subscriptions again = ParseSubscriptions(written);
    EXPECT_EQ(written, FormatSubscriptions(again)) << c.name;
    // Rejected words are not written out, so even the case with five problems reads back without
    // one.
    EXPECT_TRUE(again.problems.empty()) << c.name;
  }
}

TEST(SubscriptionsTest, DownlinksAreTheSendToSystemsThenTheSubscribersEachOnce) {
  AreaList areas(3);
  areas[0].tag = "UTILS";
  // With own zone 1, 58/9 names the same system as the subscriber 1:58/9, and 1:234/58@FIDONET the
  // same as 1:234/58.0. Of the four subscribers of UTILS only 1:234/59 is new.
  areas[0].configuredSendTo = "1:234/57 1:234/58@FIDONET 58/9";
  areas[1].tag = "NODEDIFF";
  // The area holds its tag without the asterisk, and the NODEDIFF line matches it in that form.
  areas[1].tagIsPrefix = true;
  areas[2].tag = "NEWS";
  areas[2].configuredSendTo = "1:234/57";
  const Subscriptions s = ParseSubscriptions(
      "UTILS 1:234/59 1:234/58.0 1:58/9 1:234/57\r\nNODEDIFF 2:250/1\r\nGONE 1:234/59\r\n"
      "OLD 1:1/1\r\n");
  ApplySubscriptions(areas, s, 1);
  EXPECT_EQ("1:234/57 1:234/58@FIDONET 58/9 1:234/59", areas[0].sendTo);
  EXPECT_EQ("2:250/1", areas[1].sendTo);
  EXPECT_EQ("1:234/57", areas[2].sendTo);
  EXPECT_EQ((std::vector<std::string>{"GONE", "OLD"}), UnknownSubscribedAreas(areas, s));
  // Applied again with fewer subscribers, the list is built afresh.
  ApplySubscriptions(areas, Subscriptions{}, 1);
  // Each call starts from configuredSendTo, so 1:234/59 from the first call is gone.
  EXPECT_EQ("1:234/57 1:234/58@FIDONET 58/9", areas[0].sendTo);
  EXPECT_EQ("", areas[1].sendTo);
}

TEST(SubscriptionsTest, AddAndRemoveKeepOrderAndDropEmptyAreas) {
  Subscriptions s;
  EXPECT_TRUE(s.Add("UTILS", {1, 234, 57, 0}));
  EXPECT_TRUE(s.Add("UTILS", {1, 234, 58, 0}));
  EXPECT_FALSE(s.Add("UTILS", {1, 234, 57, 0}));
  EXPECT_TRUE(s.Add("NEWS", {1, 234, 57, 3}));
  // Point 3 is a system apart from its node 1:234/57, so removing the node finds nothing.
  EXPECT_FALSE(s.Remove("NEWS", {1, 234, 57, 0}));
  EXPECT_TRUE(s.Remove("NEWS", {1, 234, 57, 3}));
  // Taking out the last subscriber drops the whole area: the answer is nullptr, not an empty list.
  EXPECT_EQ(nullptr, s.SubscribersOf("NEWS"));
  EXPECT_TRUE(s.Remove("UTILS", {1, 234, 57, 0}));
  // Must stop the test on failure, since the next check dereferences the pointer.
  ASSERT_NE(nullptr, s.SubscribersOf("UTILS"));
  EXPECT_EQ((std::vector<FidoAddress>{{1, 234, 58, 0}}), *s.SubscribersOf("UTILS"));
}

}  // namespace
}  // namespace quorv

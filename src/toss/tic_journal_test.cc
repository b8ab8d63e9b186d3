#include "toss/tic_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace quorv {
namespace {

// A downlink's send as planned: its address, outbound TIC and file message, and whether its TIC
// has been written.
PlannedSend Send(const char* address, int32_t fileMessage, const char* ticPath,
                 bool written = false) {
  PlannedSend send;
  send.destination = address;
  send.fileMessage = fileMessage;
  send.ticPath = ticPath;
  send.written = written;
  return send;
}

// The record as the next run reads it: every step noted, a path of any length whole, and a last
// step whose write a crash of the machine cut short taken as not done.
TEST(TicJournalTest, ReadsEveryWholeStepAndNoLineCutShort) {
  test::ScopedTempDir dir;
  const std::string quorvDir = dir.str() + "/";
  // A program directory deep enough that the outbound TIC's path passes 255 characters.
  const std::string tic = dir.str() + "/" + std::string(240, 'q') + "/TICS/QV003001.TIC";
  const std::string record =
      "TIC F0000001.TIC\r\nAREA UTILS\r\nFILE FOO.ZIP\r\nSIZE 4096\r\n"
      "NEW\r\nPLACED\r\nLISTED\r\nSENDING 1:2/3 17 " +
      tic + "\r\nWROTE 1:2/3 " + tic +
      "\r\nSENT 1:2/3\r\n"
      // The name of a TIC that another program took is noted again with the next one.
      "SENDING 1:2/4 19 /q/TICS/QV004001.TIC\r\nSENDING 1:2/4 19 /q/TICS/QV004002.TIC\r\n"
      // A record of an earlier version names neither the TIC nor the message.
      "SENDING 1:2/5\r\nWROTE 1:2/4 /q/TI";
  test::WriteFile(dir / std::string(kTicJournalName), record);
  TicJournal journal;
  ASSERT_TRUE(ReadTicJournal(quorvDir, &journal));
  EXPECT_EQ("F0000001.TIC", journal.ticName);
  EXPECT_EQ("UTILS", journal.area);
  EXPECT_EQ("FOO.ZIP", journal.file);
  EXPECT_EQ(4096, journal.size);
  EXPECT_FALSE(journal.duplicate);
  EXPECT_TRUE(journal.placed);
  EXPECT_TRUE(journal.listed);
  EXPECT_TRUE(journal.Sent("1:2/3"));
  EXPECT_EQ(tic, journal.WrittenTic("1:2/3"));
  EXPECT_TRUE(journal.Interrupted("1:2/4"));
  EXPECT_EQ("", journal.WrittenTic("1:2/4"));
  ASSERT_NE(nullptr, journal.SendingTo("1:2/3"));
  EXPECT_EQ(17, journal.SendingTo("1:2/3")->fileMessage);
  EXPECT_EQ(tic, journal.SendingTo("1:2/3")->ticPath);
  ASSERT_NE(nullptr, journal.SendingTo("1:2/4"));
  EXPECT_EQ(19, journal.SendingTo("1:2/4")->fileMessage);
  EXPECT_EQ("/q/TICS/QV004002.TIC", journal.SendingTo("1:2/4")->ticPath);
  EXPECT_TRUE(journal.Interrupted("1:2/5"));
  EXPECT_EQ(0, journal.SendingTo("1:2/5")->fileMessage);
  EXPECT_EQ("", journal.SendingTo("1:2/5")->ticPath);
  EXPECT_EQ(nullptr, journal.SendingTo("1:2/6"));

  // A record whose header was cut short names no file.
  test::WriteFile(dir / std::string(kTicJournalName), "TIC F0000001.TIC\r\nFILE FO");
  EXPECT_FALSE(ReadTicJournal(quorvDir, &journal));
}

// What the writers note, the reader reads back: the record that the next run finishes from.
TEST(TicJournalTest, ReadsBackEveryStepNoted) {
  test::ScopedTempDir dir;
  const std::string quorvDir = dir.str() + "/";
  TicJournal begun;
  begun.ticName = "f0000001.tic";
  begun.area = "UTILS";
  begun.file = "FOO.ZIP";
  begun.size = 4096;
  begun.duplicate = true;
  BeginTicJournal(quorvDir, begun);
  NotePlaced(quorvDir);
  NoteListed(quorvDir);
  NoteSending(quorvDir, "1:2/3", 17, "/q/TICS/QV003001.TIC");
  NoteWrote(quorvDir, "1:2/3", "/q/TICS/QV003001.TIC");
  NoteSent(quorvDir, "1:2/3");
  NoteSending(quorvDir, "1:2/4", 0, "/q/TICS/QV004001.TIC");

  // The record in the form the reader above takes, and read back whole.
  TicJournal journal;
  ASSERT_TRUE(ReadTicJournal(quorvDir, &journal));
  EXPECT_TRUE(journal.duplicate && journal.placed && journal.listed && journal.Sent("1:2/3"));
  ASSERT_TRUE(journal.Interrupted("1:2/4"));
  EXPECT_EQ("/q/TICS/QV004001.TIC", journal.SendingTo("1:2/4")->ticPath);
  EXPECT_EQ(
      "TIC f0000001.tic\r\nAREA UTILS\r\nFILE FOO.ZIP\r\nSIZE 4096\r\nDUPLICATE\r\nPLACED\r\n"
      "LISTED\r\nSENDING 1:2/3 17 /q/TICS/QV003001.TIC\r\nWROTE 1:2/3 /q/TICS/QV003001.TIC\r\n"
      "SENT 1:2/3\r\nSENDING 1:2/4 0 /q/TICS/QV004001.TIC\r\n",
      test::ReadFile(dir / std::string(kTicJournalName)));

  EndTicJournal(quorvDir);
  CloseTicJournal(quorvDir);
  EXPECT_FALSE(ReadTicJournal(quorvDir, &journal));
}

// A new file's record: the header names every downlink's send, and one step says that all their
// TICs stand under their names.
TEST(TicJournalTest, TheHeaderNamesEverySendAndOneStepAllTicsWritten) {
  test::ScopedTempDir dir;
  const std::string quorvDir = dir.str() + "/";
  TicJournal begun;
  begun.ticName = "F0000002.TIC";
  begun.area = "UTILS";
  begun.file = "BAR.ZIP";
  begun.size = 10;
  std::vector<PlannedSend> plan = {Send("1:2/3", 17, "/q/TICS/QV003001.TIC"),
                                   Send("1:2/4", 19, "/q/TICS/QV004001.TIC")};
  BeginTicJournal(quorvDir, begun, plan);
  TicJournal journal;
  ASSERT_TRUE(ReadTicJournal(quorvDir, &journal));
  for (const char* address : {"1:2/3", "1:2/4"}) {
    EXPECT_TRUE(journal.Interrupted(address)) << address;
    EXPECT_EQ("", journal.WrittenTic(address)) << address;
  }
  EXPECT_EQ(19, journal.SendingTo("1:2/4")->fileMessage);
  NoteWroteAll(quorvDir, {});    // nothing to note: no write
  NoteWroteAll(quorvDir, plan);  // no TIC written yet: no write either
  // The second downlink's TIC took the next name; a third's was not written.
  NoteWroteAll(quorvDir, {Send("1:2/3", 17, "/q/TICS/QV003001.TIC", true),
                          Send("1:2/4", 19, "/q/TICS/QV004002.TIC", true),
                          Send("1:2/5", 21, "/q/TICS/QV005001.TIC")});
  EXPECT_EQ(
      "TIC F0000002.TIC\r\nAREA UTILS\r\nFILE BAR.ZIP\r\nSIZE 10\r\nNEW\r\n"
      "SENDING 1:2/3 17 /q/TICS/QV003001.TIC\r\nSENDING 1:2/4 19 /q/TICS/QV004001.TIC\r\n"
      "WROTE 1:2/3 /q/TICS/QV003001.TIC\r\nWROTE 1:2/4 /q/TICS/QV004002.TIC\r\n",
      test::ReadFile(dir / std::string(kTicJournalName)));
  ASSERT_TRUE(ReadTicJournal(quorvDir, &journal));
  EXPECT_EQ("/q/TICS/QV004002.TIC", journal.WrittenTic("1:2/4"));
  EndTicJournal(quorvDir);
  CloseTicJournal(quorvDir);
}

// The record held open through a run is emptied after each file and begun again for the next:
// the next file's header stands at its start, with nothing of the last one before or after it.
TEST(TicJournalTest, TheNextFileBeginsTheEmptiedRecordAtItsStart) {
  test::ScopedTempDir dir;
  const std::string quorvDir = dir.str() + "/";
  TicJournal first;
  first.ticName = "F0000003.TIC";
  first.area = "UTILS";
  first.file = "LONGNAME.ZIP";
  first.size = 123456;
  BeginTicJournal(quorvDir, first, {Send("1:2/3", 17, "/q/TICS/QV003001.TIC")});
  NoteWroteAll(quorvDir, {Send("1:2/3", 17, "/q/TICS/QV003001.TIC", true)});
  EndTicJournal(quorvDir);
  EXPECT_EQ("", test::ReadFile(dir / std::string(kTicJournalName)));
  TicJournal next;
  next.ticName = "F4.TIC";
  next.area = "U";
  next.file = "B.ZIP";
  next.size = 1;
  BeginTicJournal(quorvDir, next);
  NotePlaced(quorvDir);
  EXPECT_EQ("TIC F4.TIC\r\nAREA U\r\nFILE B.ZIP\r\nSIZE 1\r\nNEW\r\nPLACED\r\n",
            test::ReadFile(dir / std::string(kTicJournalName)));
  TicJournal journal;
  ASSERT_TRUE(ReadTicJournal(quorvDir, &journal));
  EXPECT_EQ("F4.TIC", journal.ticName);
  EXPECT_TRUE(journal.placed);
  EndTicJournal(quorvDir);
  CloseTicJournal(quorvDir);
}

}  // namespace
}  // namespace quorv

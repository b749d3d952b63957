/*
 * Exercises CMessageScan, which lists a folder's message files with List and then, in Run, reads
 * them on reading threads and hands each to the caller's taker as a CScannedMessage in listing
 * order. Each message carries its Index in the listing and a read Status, with Error text on
 * failure; a failed read is still handed over and does not make Run return false. Run returns
 * false when stopped through the token or by a taker returning false, and an exception from the
 * taker propagates out of Run. RunMaking adds a maker that turns each message into another value
 * before the taker sees it.
 */
#include "foldertree/message_scan.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace {

// Writes a small CRLF message whose only varying part is the Subject header; with a four-byte
// subject the file is 44 bytes.
void WriteMessage(const CTempFolder& folder, const std::string& strName, const std::string& strSubject)
{
    std::ofstream(folder.PathOf(strName), std::ios::binary)
        << "From: a@example.com\r\nSubject: " << strSubject << "\r\n\r\nbody\r\n";
}

std::string SubjectOf(const CScannedMessage& message)
{
    const auto& subject = message.Record.Subject;
    // Gives '(none)' when the record has no subject; otherwise each code unit is copied into one
    // char, which holds for the ASCII subjects written here.
    return subject ? std::string(subject->begin(), subject->end()) : std::string("(none)");
}

// Threads that read ahead in small blocks, so that a few dozen files go through
// the reading threads and not only the caller's.
CMessageScanOptions SmallBlocks()
{
    CMessageScanOptions options;
    options.Work = {.Threads = 3, .BlockSize = 2, .BlocksAhead = 3};
    return options;
}

// Collects what the taker saw, in hand-over order, so indices and subjects can be compared
// position by position.
struct CTaken {
    std::vector<std::size_t> Indices;
    std::vector<std::string> Subjects;
};

TEST(MessageScan, HandsOverEveryMessageFileInNameOrder)
{
    CTempFolder folder;
    // A folder named like a message, a non-message file and a '|' entry named like a message are
    // all left out, so the listing counts only the forty written files.
    folder.AddAll({"sub.eml/", "notes.txt", "pipe.eml|"});
    // Files are written from m39 down to m00, so name order cannot come from creation order; every
    // third name, 14 in all, ends in upper-case 'EML' and is still listed.
    for (int i = 39; i >= 0; --i) {
        char szName[16];
        std::snprintf(szName, sizeof szName, "m%02d.%s", i, i % 3 == 0 ? "EML" : "eml");
        WriteMessage(folder, szName, "s" + std::to_string(i));
    }
    CMessageScan scan;
    ASSERT_TRUE(scan.List(folder.Path()));
    ASSERT_EQ(scan.GetCount(), 40u);
    EXPECT_EQ(scan.GetPath(0), folder.PathOf("m00.EML"));

    CTaken taken;
    // Returning true asks for the next message; index i must carry subject 's' + i, showing order
    // is kept though the files were read on several threads.
    const bool bAll = scan.Run(SmallBlocks(), {}, [&](CScannedMessage&& message, bool) {
        EXPECT_TRUE(message.IsRead()) << message.Error;
        taken.Indices.push_back(message.Index);
        taken.Subjects.push_back(SubjectOf(message));
        return true;
    });
    EXPECT_TRUE(bAll);
    ASSERT_EQ(taken.Indices.size(), 40u);
    for (std::size_t i = 0; i < taken.Indices.size(); ++i) {
        EXPECT_EQ(taken.Indices[i], i);
        EXPECT_EQ(taken.Subjects[i], "s" + std::to_string(i));
    }
}

TEST(MessageScan, NamesFileThatVanishedAfterListingWithItsReason)
{
    CTempFolder folder;
    for (const char* pszName : {"a.eml", "b.eml", "c.eml"})
        WriteMessage(folder, pszName, pszName);
    CMessageScan scan;
    ASSERT_TRUE(scan.List(folder.Path()));
    // b.eml is deleted between List and Run, so its read fails as NotFound while a.eml and c.eml
    // still read.
    ASSERT_EQ(std::remove(folder.PathOf("b.eml").c_str()), 0);

    std::vector<std::string> vecSeen;
    EXPECT_TRUE(scan.Run({}, {}, [&](CScannedMessage&& message, bool) {
        vecSeen.push_back(message.IsRead() ? SubjectOf(message) : message.Error);
        // Only index 1 has NotFound, and its Error is the text DescribeReadFileStatus gives for
        // that status; Run still returns true.
        EXPECT_EQ(message.Status == EReadFileStatus::NotFound, message.Index == 1);
        return true;
    }));
    EXPECT_EQ(vecSeen, (std::vector<std::string>{"a.eml", DescribeReadFileStatus(EReadFileStatus::NotFound), "c.eml"}));
}

// The reading threads read with the caller's options: its code page for bytes that
// declare no charset, and its size limit.
TEST(MessageScan, ReadsWithTheCallersOptions)
{
    CTempFolder folder;
    // These subject bytes declare no charset, so they decode through the code page set below; the
    // expected subject is what that decoding yields.
    WriteMessage(folder, "a.eml", "\xC7\xD1\xB1\xDB");
    // A 200-byte subject makes b.eml 240 bytes, over the 100-byte limit set below, while a.eml is
    // 44 bytes and reads.
    WriteMessage(folder, "b.eml", std::string(200, 'x'));
    CMessageScan scan;
    ASSERT_TRUE(scan.List(folder.Path()));

    // ASSERT ends the test before the optional is dereferenced if the label is unknown.
    const std::optional<CAnsiCodePage> korean = CAnsiCodePage::FromLabel("cp949");
    ASSERT_TRUE(korean);
    CMessageScanOptions options = SmallBlocks();
    options.Read.AnsiCodePage = *korean;
    options.Read.MaxFileSize = 100;
    std::vector<CScannedMessage> taken;
    EXPECT_TRUE(scan.Run(options, {}, [&](CScannedMessage&& message, bool) {
        taken.push_back(std::move(message));
        return true;
    }));
    ASSERT_EQ(taken.size(), 2u);
    ASSERT_TRUE(taken[0].IsRead()) << taken[0].Error;
    EXPECT_EQ(taken[0].Record.Subject, std::u16string(u"\uD55C\uAE00"));
    EXPECT_EQ(taken[1].Status, EReadFileStatus::TooLarge);
}

TEST(MessageScan, UnlistableFolderGivesItsErrorAndNoNames)
{
    CTempFolder folder;
    CMessageScan scan;
    int nError = 0;
    // List returns false for a missing folder and stores a non-zero error through the pointer; the
    // count stays 0.
    EXPECT_FALSE(scan.List(folder.PathOf("missing"), &nError));
    EXPECT_NE(nError, 0);
    EXPECT_EQ(scan.GetCount(), 0u);
    // With nothing listed, Run has nothing to hand over and returns true, since nothing stopped
    // it.
    EXPECT_TRUE(scan.Run({}, {}, [](CScannedMessage&&, bool) {
        ADD_FAILURE() << "nothing is listed";
        return true;
    }));
}

// Stop, whether asked through the token or by the taker, takes effect before the
// next message is handed over, though later ones were read ahead.
struct StopCase {
    const char* name;
    bool bByToken;
};

void PrintTo(const StopCase& c, std::ostream* pOut) { *pOut << c.name; }

class MessageScanStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(MessageScanStop, HandsOverNothingAfterTheStop)
{
    CTempFolder folder;
    // Names m100 to m129 share one length, so name order equals number order.
    for (int i = 0; i < 30; ++i)
        WriteMessage(folder, "m" + std::to_string(100 + i) + ".eml", "s");
    CMessageScan scan;
    ASSERT_TRUE(scan.List(folder.Path()));
    std::stop_source source;
    std::size_t nTaken = 0;
    // On its third call the taker either requests stop on the source while returning true or
    // returns false; both must end Run with false and no fourth call, though further files were
    // already read ahead.
    const bool bAll = scan.Run(SmallBlocks(), source.get_token(), [&](CScannedMessage&&, bool) {
        if (++nTaken < 3)
            return true;
        if (GetParam().bByToken) {
            source.request_stop();
            return true;
        }
        return false;
    });
    EXPECT_FALSE(bAll);
    EXPECT_EQ(nTaken, 3u);
}

INSTANTIATE_TEST_SUITE_P(Rows, MessageScanStop,
                         ::testing::Values(StopCase{"token", true}, StopCase{"taker", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageScan, ExceptionFromTheTakerReachesTheCaller)
{
    CTempFolder folder;
    for (int i = 0; i < 10; ++i)
        WriteMessage(folder, "m" + std::to_string(i) + ".eml", "s");
    CMessageScan scan;
    ASSERT_TRUE(scan.List(folder.Path()));
    // The taker throws at index 4 while later messages may already be read ahead; EXPECT_THROW
    // requires that same exception type to come out of Run.
    EXPECT_THROW((void)scan.Run(SmallBlocks(), {},
                                [](CScannedMessage&& message, bool) -> bool {
                                    if (message.Index == 4)
                                        throw std::runtime_error("taker failed");
                                    return true;
                                }),
                 std::runtime_error);
}

}  // namespace

namespace {

// What a reader makes of each message on the reading threads comes in the listing's
// order, failures included.
TEST(MessageScan, HandsOverWhatTheReaderMadeInOrder)
{
    CTempFolder folder;
    for (int i = 0; i < 20; ++i)
        WriteMessage(folder, "m" + std::to_string(10 + i) + ".eml", "s" + std::to_string(10 + i));
    CMessageScan scan;
    ASSERT_TRUE(scan.List(folder.Path()));
    // Removing m15 after listing makes index 5 fail; the maker still runs for it and turns it into
    // 'unread'.
    ASSERT_EQ(std::remove(folder.PathOf("m15.eml").c_str()), 0);
    std::vector<std::string> vecMade;
    // The maker turns each CScannedMessage into a string, and the taker receives those strings,
    // moved, in listing order.
    EXPECT_TRUE(scan.RunMaking(
        SmallBlocks(), {},
        [](CScannedMessage&& message) { return message.IsRead() ? SubjectOf(message) : std::string("unread"); },
        [&](std::string&& strMade, bool) {
            vecMade.push_back(std::move(strMade));
            return true;
        }));
    // All twenty indices come through, the failed one included, with m10 at index 0.
    ASSERT_EQ(vecMade.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(vecMade[i], i == 5 ? "unread" : "s" + std::to_string(10 + i));
}

}  // namespace

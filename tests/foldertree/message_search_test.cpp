/*
 * Tests the message search from the matcher up to whole folders. A table of raw messages checks
 * that CMessageMatcher finds a text whatever its case and accents, and reports the field that
 * holds it, or nothing. Other tests run SearchFolders over temporary folders and a mailbox file.
 * Each passes a listener that records hits and paths that could not be read, and the tests check
 * the hit order, the counts, and stopping by a stop token or by the listener returning false. A
 * last test checks which paths ListSearchFolders gives for a filled folder tree, either all of
 * them or only the checked ones.
 */
#include "foldertree/message_search.h"

#include "foldertree/folder_tree.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace {

// One row: a raw message, the text searched for, and the field expected to hold it, or nullopt
// when the text must not be found at all.
struct MatchCase {
    const char* name;
    std::string strMessage;
    std::u16string strText;
    std::optional<ESearchField> field;
};

// Lets gtest print a failing row by its name alone instead of dumping the struct's bytes.
void PrintTo(const MatchCase& c, std::ostream* pOut) { *pOut << c.name; }

class MessageMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MessageMatch, FindsTheTextWhateverItsCaseAndAccents) {
    // The record is built with the needs from GetSearchNeeds() and default read options. The
    // matcher is then given a scratch string to work in.
    const CMailRecord record = BuildMailRecord(GetParam().strMessage, GetSearchNeeds(), CMailReadOptions{});
    std::u16string strScratch;
    // Match yields an optional field, so the rows that expect nullopt check that nothing matched
    // anywhere, not just in one field.
    EXPECT_EQ(CMessageMatcher(GetParam().strText).Match(record, strScratch), GetParam().field);
}

// The header of a single-part HTML message. The two rows using it show that the text between tags
// is searched while an attribute value inside the markup is not.
const std::string kHtmlOnly = "Content-Type: text/html; charset=utf-8\r\n\r\n";

// In the header_before_body row, both the subject and the body hold the word, and Subject is
// expected, so a header field is reported ahead of the body. In the last row a line end between
// the two words stops them from matching as one text.
INSTANTIATE_TEST_SUITE_P(Rows, MessageMatch, ::testing::Values(
    MatchCase{"subject_other_case", "Subject: Quarterly REPORT\r\n\r\nx\r\n", u"report", ESearchField::Subject},
    MatchCase{"from_without_accents", "From: José Müller <j@x.org>\r\n\r\nx\r\n", u"JOSE MULLER", ESearchField::From},
    MatchCase{"to_letter_without_decomposition", "To: Hans Ørsted <h@x.org>\r\n\r\nx\r\n", u"ØRSTED",
              ESearchField::To},
    MatchCase{"accented_text_matches_plain_field", "Subject: resume\r\n\r\nx\r\n", u"Résumé", ESearchField::Subject},
    MatchCase{"encoded_word_subject", "Subject: =?UTF-8?B?Q2Fmw6kgZMOpamV1bmVy?=\r\n\r\nx\r\n", u"cafe dejeuner",
              ESearchField::Subject},
    MatchCase{"encoded_word_latin1_from", "From: =?ISO-8859-1?Q?Fran=E7ois?= <f@x.org>\r\n\r\nx\r\n", u"francois",
              ESearchField::From},
    MatchCase{"greek_subject", "Subject: =?UTF-8?B?zprOsc67zrfOvM6tz4HOsQ==?=\r\n\r\nx\r\n", u"ΚΑΛΗΜΕΡΑ",
              ESearchField::Subject},
    MatchCase{"plain_body", "Subject: s\r\n\r\nMeet me in the Straße.\r\n", u"strasse", ESearchField::Body},
    MatchCase{"quoted_printable_body",
              "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
              "Gr=C3=BC=C3=9Fe aus Wien\r\n",
              u"grusse", ESearchField::Body},
    MatchCase{"html_only_body_as_text", kHtmlOnly + "<p>Hello <b>W\xC3\xB6rld</b></p>\r\n", u"hello world",
              ESearchField::Body},
    MatchCase{"html_markup_is_not_text", kHtmlOnly + "<div class=\"secret\">x</div>\r\n", u"secret", std::nullopt},
    MatchCase{"header_before_body", "Subject: invoice\r\n\r\ninvoice attached\r\n", u"Invoice", ESearchField::Subject},
    MatchCase{"date_is_not_searched", "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\nx\r\n", u"Mon", std::nullopt},
    MatchCase{"text_split_by_a_line_end_is_no_match", "Subject: s\r\n\r\nquarterly\r\nreport\r\n",
              u"quarterly report", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes a minimal .eml with CR LF line ends. Binary mode keeps the bytes exactly as written.
void WriteMessage(const CTempFolder& temp, const std::string& strName, const std::string& strSubject) {
    std::ofstream(temp.PathOf(strName), std::ios::binary)
        << "From: a@example.org\r\nSubject: " << strSubject << "\r\n\r\nbody\r\n";
}

// Records what the search reports, and stops it at the nth hit either way.
class CCollector : public CSearchListener {
public:
    // The subject is narrowed one UTF-16 unit per char. U+00D1 therefore becomes the single byte
    // 0xD1, which is what the expected hit strings hold.
    bool OnHit(CSearchHit&& hit) override {
        m_vecHits.push_back(hit.Name + " " + std::string(hit.Summary.SubjectText.begin(), hit.Summary.SubjectText.end()));
        // On the nth hit, a collector holding a stop source requests a stop but still returns
        // true. Without one, it returns false. With the default of -1 the count never equals
        // m_nStopAt, so the search runs to the end.
        if (static_cast<int>(m_vecHits.size()) == m_nStopAt) {
            if (m_pStop)
                m_pStop->request_stop();
            else
                return false;
        }
        return true;
    }
    // Messages and folders that could not be read go into the same list, so a test can compare a
    // single vector.
    void OnMessageNotRead(const std::string& strPath, const std::string&) override { m_vecNotRead.push_back(strPath); }
    void OnFolderNotRead(const std::string& strFolderPath, int) override { m_vecNotRead.push_back(strFolderPath); }

    // The hit count at which to stop; -1 means never.
    int m_nStopAt = -1;
    std::stop_source* m_pStop = nullptr;
    std::vector<std::string> m_vecHits;
    std::vector<std::string> m_vecNotRead;
};

// Three threads, blocks of two and three blocks ahead. Even the handful of test messages is then
// split over several blocks, and the expected hit order must hold across them.
CMessageScanOptions SmallBlocks() {
    CMessageScanOptions options;
    options.Work = {.Threads = 3, .BlockSize = 2, .BlocksAhead = 3};
    return options;
}

// Hits come from A in file order, then from the box. The box holds two messages and only the
// second matches, so its hit is named "#2". Searched is 5: three .eml files plus two box messages.
// The missing path counts as one folder not read.
TEST(MessageSearch, ReportsHitsInFolderOrderWithTheirFolders) {
    CTempFolder temp;
    temp.Add("A/");
    temp.Add("B/");
    WriteMessage(temp, "A/1.eml", "Weekly news");
    WriteMessage(temp, "A/2.eml", "nothing here");
    WriteMessage(temp, "A/3.eml", "NEWS again");
    // An mbox with "From " separator lines and bare LF line ends.
    std::ofstream(temp.PathOf("B/box"), std::ios::binary)
        << "From x\nSubject: no\n\nx\n\nFrom y\nSubject: Ñews from the box\n\nx\n";
    // A separate, empty temporary folder, so its "gone" path does not exist.
    CTempFolder other;
    CCollector collector;
    const CSearchCounts counts =
        SearchFolders({temp.PathOf("A"), temp.PathOf("B/box"), other.PathOf("gone")}, CMessageMatcher(u"news"),
                      EMessageFileRule::EmlName, {}, collector, SmallBlocks());
    EXPECT_EQ(collector.m_vecHits,
              (std::vector<std::string>{"1.eml Weekly news", "3.eml NEWS again", "#2 \xD1" "ews from the box"}));
    EXPECT_EQ(counts.Searched, 5);
    EXPECT_EQ(counts.Hits, 3);
    EXPECT_EQ(counts.FoldersNotRead, 1);
    EXPECT_EQ(collector.m_vecNotRead, std::vector<std::string>{other.PathOf("gone")});
    EXPECT_FALSE(counts.Stopped);
}

// One way of stopping the search.
struct StopCase {
    const char* name;
    bool bByToken;  // else by OnHit returning false
};

class MessageSearchStop : public ::testing::TestWithParam<StopCase> {};

// There are sixty matching messages and the stop comes at the fifth hit. Exactly five reported
// hits means nothing matched ahead by other threads is passed on after the stop.
TEST_P(MessageSearchStop, StopsMidWayAndReportsNothingAfter) {
    CTempFolder temp;
    for (const char* pszFolder : {"A", "B"}) {
        temp.Add(std::string(pszFolder) + "/");
        for (int i = 0; i < 30; ++i)
            WriteMessage(temp, std::string(pszFolder) + "/m" + std::to_string(100 + i) + ".eml", "match");
    }
    // The token goes in for both rows. In the listener row nothing ever requests it, so only
    // OnHit's false can stop the search.
    std::stop_source stop;
    CCollector collector;
    collector.m_nStopAt = 5;
    collector.m_pStop = GetParam().bByToken ? &stop : nullptr;
    const CSearchCounts counts = SearchFolders({temp.PathOf("A"), temp.PathOf("B")}, CMessageMatcher(u"MATCH"),
                                               EMessageFileRule::EmlName, stop.get_token(), collector, SmallBlocks());
    EXPECT_TRUE(counts.Stopped);
    EXPECT_EQ(collector.m_vecHits.size(), 5u);
    EXPECT_EQ(counts.Hits, 5);
}

INSTANTIATE_TEST_SUITE_P(Rows, MessageSearchStop,
                         ::testing::Values(StopCase{"stop_requested", true}, StopCase{"listener_says_stop", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Records each hit and each message's end, in the order they come; stops after the
// nth message.
class CPaceRecorder : public CSearchListener {
public:
    // Each hit is logged as its own event, so its place relative to the "searched" events shows.
    bool OnHit(CSearchHit&& hit) override {
        m_vecEvents.push_back("hit " + hit.Name);
        return true;
    }
    // With m_nStopAfter 4, the first three calls return true and the fourth returns false, which
    // stops the search after four messages.
    bool OnMessageSearched(bool) override {
        m_vecEvents.emplace_back("searched");
        return ++m_nSearched < m_nStopAfter;
    }
    int m_nStopAfter = 0;
    int m_nSearched = 0;
    std::vector<std::string> m_vecEvents;
};

// Six messages, of which m1, m3 and m5 match. Each hit comes before its message's "searched". The
// search stops after m4, so m5 is never reported and Hits is 2.
TEST(MessageSearch, TellsOfEachMessageAfterItsHitAndStopsWhenTold) {
    CTempFolder temp;
    for (int i = 1; i <= 6; ++i)
        WriteMessage(temp, "m" + std::to_string(i) + ".eml", i % 2 == 1 ? "match" : "other");
    CPaceRecorder recorder;
    recorder.m_nStopAfter = 4;
    const CSearchCounts counts = SearchFolders({temp.Path()}, CMessageMatcher(u"match"), EMessageFileRule::EmlName,
                                               {}, recorder, SmallBlocks());
    EXPECT_EQ(recorder.m_vecEvents, (std::vector<std::string>{"hit m1.eml", "searched", "searched", "hit m3.eml",
                                                              "searched", "searched"}));
    EXPECT_TRUE(counts.Stopped);
    EXPECT_EQ(counts.Hits, 2);
}

// root/B holds no message of its own and is not listed. The order follows the tree, whose first
// child of root is B, as the check below uses.
TEST(MessageSearch, SearchesAllFoldersOrTheCheckedOnes) {
    CTempFolder temp;
    temp.AddAll({"root/m.eml", "root/A/m.eml", "root/B/C/m.eml"});
    CFolderTree tree;
    CFolderTreeItem* pRoot = tree.FillFolderTree(temp.PathOf("root"));
    EXPECT_EQ(ListSearchFolders(tree, false),
              (std::vector<std::string>{temp.PathOf("root"), temp.PathOf("root/B/C"), temp.PathOf("root/A")}));
    tree.SetItemCheck(tree.GetChildItem(pRoot), true);  // B, with C below it
    // Checking B gives only C, the folder below it that holds a message.
    EXPECT_EQ(ListSearchFolders(tree, true), std::vector<std::string>{temp.PathOf("root/B/C")});
}

}  // namespace

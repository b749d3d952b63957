// Searching the messages of a set of folders for a text in From, To, Subject and
// the body text, without regard to letter case or accents (AppendSearchFolded).
// Each folder's messages are read and parsed by the message scan, on every
// processor; the hits come out on the calling thread in folder order, and within a
// folder in the scan's order.
#pragma once

#include "foldertree/folder_listing.h"
#include "foldertree/message_scan.h"
#include "mail/mail_record.h"
#include "mail/mail_summary.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class CFolderTree;

// Where a message holds the text searched for; the first of these that does.
enum class ESearchField { From, To, Subject, Body };

// The text searched for, folded once, and the test of one message against it.
class CMessageMatcher {
public:
    explicit CMessageMatcher(std::u16string_view strText);

    // True when the text is empty once folded (only combining marks, say): it would
    // match every message, so a search refuses it.
    [[nodiscard]] bool IsEmpty() const { return m_strFolded.empty(); }

    // The first field of record that holds the text. The body text is the plain text,
    // else the text of the HTML body. strScratch is reused between calls.
    [[nodiscard]] std::optional<ESearchField> Match(const CMailRecord& record, std::u16string& strScratch) const;

private:
    [[nodiscard]] bool Holds(std::u16string_view strField, std::u16string& strScratch) const;

    std::u16string m_strFolded;
};

// What a search reads of each message.
[[nodiscard]] CMailRecordNeeds GetSearchNeeds();

struct CSearchHit {
    std::string FolderPath;  // the folder (or mailbox file) as given to the search
    std::string Name;        // the message's name in the folder, as the scan names it
    std::size_t Index = 0;   // its place in the folder's listing
    ESearchField Field = ESearchField::Body;
    CMailSummary Summary;    // its row in the message list (FileName left empty)
    std::optional<int64_t> DateInstant;  // the Date header's instant (UTC seconds), when it parses
    // When FolderPath is a mailbox file: where the message lies in it.
    std::optional<CMailboxSpan> MailboxSpan;
};

// Receives a search's findings on the calling thread. Every call has a default.
class CSearchListener {
public:
    virtual ~CSearchListener() = default;
    // A hit; false stops the search.
    virtual bool OnHit(CSearchHit&& hit) { (void)hit; return true; }
    // A message that could not be read or parsed, with a short reason.
    virtual void OnMessageNotRead(const std::string& strPath, const std::string& strReason)
    {
        (void)strPath;
        (void)strReason;
    }
    // After each message handed over, hit or not, read or not; bNextReady tells
    // whether the next one is read already (a caller that batches its hits hands
    // them on when it is not). false stops the search.
    virtual bool OnMessageSearched(bool bNextReady) { (void)bNextReady; return true; }
    // A folder that could not be listed, with the errno.
    virtual void OnFolderNotRead(const std::string& strFolderPath, int nError)
    {
        (void)strFolderPath;
        (void)nError;
    }
};

struct CSearchCounts {
    int64_t Searched = 0;     // messages read and tested
    int64_t Hits = 0;
    int64_t NotRead = 0;      // messages that could not be read or parsed
    int64_t FoldersNotRead = 0;
    bool Stopped = false;     // stop was requested or OnHit returned false
};

// Searches the messages of vecFolders (each a folder or a mailbox file; rule says
// which files are messages), in that order. stop is looked at before each message is
// handed over and between folders: once requested, no hit is reported any more and
// the messages read ahead are dropped.
CSearchCounts SearchFolders(const std::vector<std::string>& vecFolders, const CMessageMatcher& matcher,
                            EMessageFileRule rule, std::stop_token stop, CSearchListener& listener,
                            const CMessageScanOptions& options = {});

// The folders a search of the tree goes through, in the tree's order: those of the
// items that hold messages (item data 1), all of them or only the checked ones.
[[nodiscard]] std::vector<std::string> ListSearchFolders(const CFolderTree& tree, bool bCheckedOnly);

// Reading the messages of one folder: the list, the window's message list and the
// conversion all take a folder's messages from here, so they list, read and parse
// them by the same rules.
//
// A CMessageScan lists the folder's message files (ListEmlFiles: sorted by their
// bytes), or the messages of a mailbox file given in place of a folder, then reads and parses them on every processor and hands them over one at a
// time, in that order, on the calling thread: each as a record or as a failure with
// its reason. Only a bounded number of messages is read ahead of the one handed
// over, whatever the folder's size, and each reading thread reuses one buffer.
#pragma once

#include "foldertree/folder_listing.h"
#include "foldertree/mailbox_file.h"
#include "mail/eml_file.h"
#include "mail/mail_record.h"
#include "platform/in_order_work.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

struct CMessageScanOptions {
    CMailRecordNeeds Needs;  // what each record holds
    CMailReadOptions Read;   // how its texts are read
    // How the messages are read ahead: at most Work.BlockSize * Work.BlocksAhead
    // records (the defaults: 32 times 4 per processor) are held besides the one
    // being handed over. A reader whose records hold whole messages keeps it small.
    CInOrderOptions Work;
};

// One listed file, as it is handed over.
struct CScannedMessage {
    std::size_t Index = 0;                   // its place in the listing
    EReadFileStatus Status = EReadFileStatus::Ok;
    std::string Error;                       // when not read: a short reason, without the path
    // When building its record threw (memory ran out on a huge or strangely built
    // message, say): Record is empty, and the taker decides what the failure means.
    std::exception_ptr Failure;
    CMailRecord Record;                      // when read

    [[nodiscard]] bool IsRead() const { return Status == EReadFileStatus::Ok && !Failure; }
};

// Reads the message span of the mailbox file strMailboxPath into buffer (unquoted,
// as the scan hands it over). TooLarge when the span is above nMaxSize; Unreadable
// when the file cannot be read; strError then holds a short reason.
[[nodiscard]] EReadFileStatus ReadMailboxEntry(const std::string& strMailboxPath, const CMailboxSpan& span,
                                               int64_t nMaxSize, CEmlBuffer& buffer, std::string& strError);

class CMessageScan {
public:
    // Lists the message files directly inside strFolder. Returns false, with no
    // names, when the folder cannot be listed; *pnError (when given) receives the
    // errno of the failure.
    // rule says which files are messages (ListMessageFiles).
    // strFolder may be a mailbox file (IsMailboxFile): its messages are listed in
    // file order, named "#1", "#2"..., and the file is read in blocks, never whole.
    [[nodiscard]] bool List(const std::string& strFolder, int* pnError = nullptr,
                            EMessageFileRule rule = EMessageFileRule::EmlName);

    [[nodiscard]] const std::string& GetFolder() const { return m_strFolder; }
    [[nodiscard]] const std::vector<std::string>& GetNames() const { return m_vecNames; }
    [[nodiscard]] std::size_t GetCount() const { return m_vecNames.size(); }
    // The folder joined with the name of the listed file nIndex.
    [[nodiscard]] std::string GetPath(std::size_t nIndex) const;
    // Whether the last List found a mailbox file.
    [[nodiscard]] bool IsMailbox() const { return !m_vecSpans.empty(); }
    // Where the listed message nIndex lies in the mailbox file; null when the listing
    // is of a folder's files.
    [[nodiscard]] const CMailboxSpan* GetMailboxSpan(std::size_t nIndex) const
    {
        return IsMailbox() ? &m_vecSpans[nIndex] : nullptr;
    }

    // fnTake(message, bNextReady) takes one message; bNextReady tells whether the
    // next one is read already (a taker that hands messages on can tell its receiver
    // whether to wait for more). It returns false to stop.
    using TakeFunction = std::function<bool(CScannedMessage&& message, bool bNextReady)>;

    // Reads the listed files and hands each to fnTake on the calling thread, in the
    // listing's order. stop is looked at before each message is handed over: once it
    // is requested, or fnTake returned false, no message is handed over any more, and
    // the messages read ahead are dropped. Returns false when it was stopped, true
    // when every listed file was handed over. An exception from fnTake reaches the
    // caller once the reading threads have ended.
    bool Run(const CMessageScanOptions& options, std::stop_token stop, const TakeFunction& fnTake) const;

    // The same, but what is handed over is what fnMake(CScannedMessage&&) makes of
    // each message, on the thread that read it: a reader that needs only a line or a
    // row of each message has it made on every processor, and the record is let go
    // there. fnMake runs on several threads at once, so it must only read what they
    // share; fnTake(Made&&, bNextReady) runs on the calling thread. An exception from
    // fnMake reaches the caller once the messages before it were handed over.
    template <class Make, class Take>
    bool RunMaking(const CMessageScanOptions& options, std::stop_token stop, Make&& fnMake, Take&& fnTake) const
    {
        using Made = std::invoke_result_t<Make&, CScannedMessage&&>;
        return ProduceInOrder<CEmlBuffer>(
            m_vecNames.size(), options.Work,
            [&](std::size_t nIndex, CEmlBuffer& buffer) { return fnMake(ReadMessage(nIndex, options, buffer)); },
            [&](std::size_t, Made&& made, bool bNextReady) {
                if (stop.stop_requested())
                    return false;
                return fnTake(std::move(made), bNextReady);
            });
    }

private:
    // Reads the listed file nIndex through buffer, which is reused from one file to the next.
    [[nodiscard]] CScannedMessage ReadMessage(std::size_t nIndex, const CMessageScanOptions& options,
                                              CEmlBuffer& buffer) const;

    std::string m_strFolder;
    std::vector<std::string> m_vecNames;
    std::vector<CMailboxSpan> m_vecSpans;  // one per name when strFolder is a mailbox file
};

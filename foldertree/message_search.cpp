/*
 * Tests messages against a search text and runs that test over every message of a list of folders,
 * reporting to a CSearchListener. CMessageMatcher folds the text once; Match checks From, To,
 * Subject and then the body, folding each field into a scratch buffer the caller reuses.
 * SearchFolders lists each folder with a CMessageScan and runs RunMaking with two callbacks. The
 * first is SearchMessage, which turns each scanned message into a CSearchedMessage. The second
 * takes these in the scan's order, keeps the counts and calls the listener, whose false answer
 * ends the whole search.
 */
#include "foldertree/message_search.h"

#include "foldertree/folder_tree.h"
#include "mail/html_to_text.h"
#include "platform/text_fold.h"

#include <exception>
#include <utility>

CMessageMatcher::CMessageMatcher(std::u16string_view strText) : m_strFolded(FoldForSearch(strText)) {}

bool CMessageMatcher::Holds(std::u16string_view strField, std::u16string& strScratch) const
{
    // Integer halving keeps the bound loose, never too strict: a folded text of 10 units rejects
    // fields under 5 units, since 4 units fold to at most 8.
    if (strField.size() < m_strFolded.size() / 2)
        return false;  // folding at most doubles a text (a sharp s becomes two letters)
    // AppendSearchFolded appends, so the previous field's folded text must go first.
    strScratch.clear();
    AppendSearchFolded(strField, strScratch);
    return strScratch.find(m_strFolded) != std::u16string::npos;
}

std::optional<ESearchField> CMessageMatcher::Match(const CMailRecord& record, std::u16string& strScratch) const
{
    // The order here decides which field a hit reports when several hold the text; a header the
    // record lacks is skipped.
    const std::pair<const std::optional<std::u16string>*, ESearchField> headers[] = {
        {&record.From, ESearchField::From}, {&record.To, ESearchField::To}, {&record.Subject, ESearchField::Subject}};
    for (const auto& [pText, field] : headers) {
        if (*pText && Holds(**pText, strScratch))
            return field;
    }
    const CMailBodies& bodies = record.Bodies;
    // Once a plain text body exists, the HTML body is not searched, even when the plain text does
    // not match.
    if (!bodies.PlainText.empty())
        return Holds(bodies.PlainText, strScratch) ? std::optional(ESearchField::Body) : std::nullopt;
    // as the document's Body: an HTML-only message is searched in the text of its HTML
    if (!bodies.HtmlText.empty() && Holds(ConvertHtmlToText(std::u16string_view(bodies.HtmlText)), strScratch))
        return ESearchField::Body;
    return std::nullopt;
}

CMailRecordNeeds GetSearchNeeds()
{
    // A hit carries a summary row, so the search reads at least what a summary needs.
    CMailRecordNeeds needs = GetSummaryNeeds();
    needs.Parts.PlainText = true;
    // Both bodies are read because Match falls back to the HTML text when there is no plain text.
    needs.Parts.HtmlText = true;
    needs.PostedDate = true;  // a hit's row sorts by its date like a listed one
    return needs;
}

namespace {

// What the reading threads make of one message: a hit's row, nothing, or why it was
// not read.
struct CSearchedMessage {
    // The message's place in the folder listing; the consuming side uses it to look up the path,
    // name and mailbox span.
    std::size_t Index = 0;
    bool Read = false;
    std::optional<ESearchField> Field;
    CMailSummary Summary;
    // Set only for a hit whose record has a posted date.
    std::optional<int64_t> DateInstant;
    std::string Error;
};

CSearchedMessage SearchMessage(CScannedMessage&& message, const CMessageMatcher& matcher)
{
    CSearchedMessage searched;
    searched.Index = message.Index;
    // The scan keeps a failure as an exception_ptr; rethrowing it is the way to reach its type and
    // text. bad_alloc is caught before std::exception because it derives from it.
    if (message.Failure) {
        try {
            std::rethrow_exception(message.Failure);
        } catch (const std::bad_alloc&) {
            searched.Error = "not enough memory to read the message";
        } catch (const std::exception& error) {
            searched.Error = error.what();
        } catch (...) {
            searched.Error = "an unexpected error stopped its reading";
        }
        return searched;
    }
    // A message that is unread without an exception brings its own error text, which is moved
    // over.
    if (!message.IsRead()) {
        searched.Error = std::move(message.Error);
        return searched;
    }
    searched.Read = true;
    // Each call has its own scratch buffer, so no two calls share one.
    std::u16string strScratch;  // reused for every field of the message
    searched.Field = matcher.Match(message.Record, strScratch);
    if (searched.Field) {
        // Only hits get a summary and a date, so a miss carries back just its index and Read flag.
        searched.Summary = BuildMailSummary(message.Record);
        if (message.Record.PostedDate)
            searched.DateInstant = message.Record.PostedDate->UtcSeconds;
    }
    return searched;
}

}  // namespace

CSearchCounts SearchFolders(const std::vector<std::string>& vecFolders, const CMessageMatcher& matcher,
                            EMessageFileRule rule, std::stop_token stop, CSearchListener& listener,
                            const CMessageScanOptions& options)
{
    CSearchCounts counts;
    // The needs are overwritten in a copy, leaving the caller's options as given.
    CMessageScanOptions scanOptions = options;
    scanOptions.Needs = GetSearchNeeds();
    for (const std::string& strFolder : vecFolders) {
        // Stopped set by the previous folder (OnHit or OnMessageSearched returned false) ends the
        // loop before the next folder is listed.
        if (stop.stop_requested() || counts.Stopped) {
            counts.Stopped = true;
            break;
        }
        CMessageScan scan;
        int nError = 0;
        // A folder that cannot be listed is counted and reported, and the search goes on with the
        // next one.
        if (!scan.List(strFolder, &nError, rule)) {
            ++counts.FoldersNotRead;
            listener.OnFolderNotRead(strFolder, nError);
            continue;
        }
        const bool bDone = scan.RunMaking(
            scanOptions, stop, [&](CScannedMessage&& message) { return SearchMessage(std::move(message), matcher); },
            [&](CSearchedMessage&& searched, bool bNextReady) {
                // An unread message counts under NotRead only, never under Searched.
                if (!searched.Read) {
                    ++counts.NotRead;
                    listener.OnMessageNotRead(scan.GetPath(searched.Index), searched.Error);
                } else {
                    ++counts.Searched;
                    if (searched.Field) {
                        ++counts.Hits;
                        CSearchHit hit{strFolder, scan.GetNames()[searched.Index], searched.Index, *searched.Field,
                                       std::move(searched.Summary), searched.DateInstant, std::nullopt};
                        if (const CMailboxSpan* pSpan = scan.GetMailboxSpan(searched.Index))
                            hit.MailboxSpan = *pSpan;
                        // A refused hit returns false at once, so OnMessageSearched is not called
                        // for that message.
                        if (!listener.OnHit(std::move(hit)))
                            return false;
                    }
                }
                // This answer decides whether the scan hands over further messages.
                return listener.OnMessageSearched(bNextReady);
            });
        // Any folder that stops early sets Stopped, which the loop's next pass turns into a break.
        counts.Stopped = !bDone;
    }
    return counts;
}

std::vector<std::string> ListSearchFolders(const CFolderTree& tree, bool bCheckedOnly)
{
    std::vector<std::string> vecFolders;
    for (CFolderTreeItem* pItem = tree.GetRootItem(); pItem; pItem = tree.GetNextItem(pItem)) {
        // Item data 1 marks items that hold messages; with bCheckedOnly false the check mark is
        // ignored.
        if (tree.GetItemData(pItem) == 1 && (!bCheckedOnly || tree.IsItemChecked(pItem)))
            vecFolders.push_back(tree.GetItemFolderPath(pItem));
    }
    return vecFolders;
}

/*
 * Splits an address list in one pass, tracking quoted strings, nested comments, angle brackets and
 * groups, and cuts an entry only at a comma outside all of them.
 */
#include "mail/address_list.h"

#include "mail/mail_text.h"

namespace {

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void AddEntry(std::string_view entry, std::vector<std::string>& entries)
{
    while (!entry.empty() && IsWhiteSpace(entry.front()))
        entry.remove_prefix(1);
    while (!entry.empty() && IsWhiteSpace(entry.back()))
        entry.remove_suffix(1);
    if (!entry.empty())
        entries.push_back(UnfoldHeaderText(entry));
}

} // namespace

std::vector<std::string> SplitAddressList(std::string_view list)
{
    std::vector<std::string> entries;
    size_t nStart = 0;
    int nCommentDepth = 0;
    bool bQuoted = false;
    bool bAngle = false;
    bool bGroup = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        // A backslash escapes only inside quotes or comments; skipping the next byte keeps an
        // escaped quote or parenthesis from changing the state.
        if (c == '\\' && (bQuoted || nCommentDepth > 0)) {
            ++i;  // a quoted pair
            continue;
        }
        if (bQuoted) {
            bQuoted = c != '"';
            continue;
        }
        // Comments nest, so a depth count is kept; a ')' with no open comment is ignored.
        if (c == '(') {
            ++nCommentDepth;
        } else if (c == ')' && nCommentDepth > 0) {
            --nCommentDepth;
        } else if (nCommentDepth > 0) {
            continue;
        } else if (c == '"') {
            bQuoted = true;
        } else if (c == '<') {
            bAngle = true;
        } else if (c == '>') {
            bAngle = false;
        } else if (c == ':' && !bAngle) {
            bGroup = true;
        } else if (c == ';' && bGroup) {
            bGroup = false;
        } else if (c == ',' && !bAngle && !bGroup) {
            AddEntry(list.substr(nStart, i - nStart), entries);
            nStart = i + 1;
        }
    }
    // The text after the last comma is always passed on; blank text is dropped, so "a@b," gives
    // one entry.
    AddEntry(list.substr(nStart), entries);
    return entries;
}

#pragma once
// The walk of a stored document in the order its parts were made: items and attachments
// are kept apart, each in position order, and a reader that writes the document out
// (a listing, an export) needs them interleaved again.

#include "notes/lnapi/notes_store_records.h"

// Calls visitItem(const LNItem&) and visitAttachment(const LNAttachment&, size_t index)
// for every item and attachment of the document, in position order; at an equal
// position the attachment comes first. index is the attachment's place in
// document.Attachments.
template <typename VisitItem, typename VisitAttachment>
void ForEachStoredPart(const CStoredDocument& document, VisitItem visitItem, VisitAttachment visitAttachment)
{
    size_t nItem = 0;
    size_t nAttachment = 0;
    while (nItem < document.Items.size() || nAttachment < document.Attachments.size()) {
        const bool bItemNext = nAttachment == document.Attachments.size()
            || (nItem < document.Items.size()
                && document.Items[nItem].GetPosition() < document.Attachments[nAttachment].GetPosition());
        if (bItemNext) {
            visitItem(document.Items[nItem++]);
        } else {
            visitAttachment(document.Attachments[nAttachment], nAttachment);
            ++nAttachment;
        }
    }
}

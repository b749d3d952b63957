#pragma once
// The state behind an LNNote handle: a document being built in memory and, once saved,
// its row id. Copies of a handle share one CNoteData.

#include "notes/lnapi/ln_attachment.h"
#include "notes/lnapi/ln_datetime.h"
#include "notes/lnapi/ln_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CNotesStore;

struct CNoteAttachment {
    LNAttachment Attachment;
    int64_t StoredId = 0;  // 0 until a save wrote it; its bytes are dropped then
};

struct CNoteData {
    CNoteData() = default;
    CNoteData(const CNoteData&) = delete;
    CNoteData& operator=(const CNoteData&) = delete;
    // A save still waiting for its folder entry is committed when the note goes.
    ~CNoteData();

    std::shared_ptr<CNotesStore> Store;
    int64_t NoteId = 0;  // 0: never saved
    std::string Unid;
    LNDatetime Created;
    LNDatetime Modified;
    std::vector<LNItem> Items;
    std::vector<CNoteAttachment> Attachments;
    int64_t NextPosition = 1;
};

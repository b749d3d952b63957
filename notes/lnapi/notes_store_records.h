#pragma once
// What the read interface gives back: plain records of folders, design elements and
// documents as they are stored.

#include "notes/lnapi/ln_attachment.h"
#include "notes/lnapi/ln_datetime.h"
#include "notes/lnapi/ln_item.h"
#include "notes/lnapi/ln_text.h"

#include <cstdint>
#include <string>
#include <vector>

struct CStoredFolder {
    LNString strName;  // full name, levels joined with "\" as created
    int64_t nDocumentCount = 0;
    LNText columns;  // copied from the database's folder design when the folder was made
    LNDatetime created;
    LNDatetime modified;
};

// A design element: class "form" (definition: the form's item names) or "folder"
// (definition: the columns a new folder shows).
struct CStoredDesign {
    std::string strClass;
    LNString strName;
    LNText definition;
};

struct CStoredDocument {
    std::string strUnid;  // 32 upper case hex digits
    LNDatetime created;   // UTC (+00:00)
    LNDatetime modified;  // UTC, time of the last save
    std::vector<LNItem> items;              // in position order
    std::vector<LNAttachment> attachments;  // in position order
};

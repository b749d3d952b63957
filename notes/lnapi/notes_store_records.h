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
    LNString Name;  // full name, levels joined with "\" as created
    int64_t DocumentCount = 0;
    LNText Columns;  // copied from the database's folder design when the folder was made
    LNDatetime Created;
    LNDatetime Modified;
};

// A design element: class "form" (Definition: the form's item names) or "folder"
// (Definition: the columns a new folder shows).
struct CStoredDesign {
    std::string Class;
    LNString Name;
    LNText Definition;
};

struct CStoredDocument {
    std::string Unid;  // 32 upper case hex digits
    LNDatetime Created;   // UTC (+00:00)
    LNDatetime Modified;  // UTC, time of the last save
    std::vector<LNItem> Items;              // in position order
    std::vector<LNAttachment> Attachments;  // in position order
};

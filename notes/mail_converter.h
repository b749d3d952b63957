#pragma once
// The converter of a run: the Notes session, the target database and the document
// writer that turns one message into one "Memo" document.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "notes/lnapi/ln_database.h"
#include "notes/lnapi/ln_note.h"
#include "notes/lnapi/ln_session.h"
#include "notes/lnapi/ln_view_folder.h"
#include "notes/prepared_document.h"

struct CMailRecord;
struct CMailRecordNeeds;

// The reason logged for a message whose Load failed (below 0): its parts could not be
// held in memory, so it is not written at all rather than written incomplete.
inline constexpr std::u16string_view kMessageNotHeldText = u"the message's parts could not be held in memory";

class CMailConverter {
public:
    CMailConverter() = default;
    CMailConverter(const CMailConverter&) = delete;
    CMailConverter& operator=(const CMailConverter&) = delete;
    ~CMailConverter() = default;

    LNNotesSession NotesSession;  // terminated and initialised again before every run
    LNDatabase TargetDatabase;    // open while a run writes
    int SaveBodyAsHtml = 0;       // 1: Body as raw HTML items; 0: Body as text

    // Term, then Initialize the session; both results are ignored (an uninitialised
    // session makes opening the target fail, which the run reports).
    void PrepareSession();

    // Writes the message at pData (nLength bytes; a NUL after them is not needed) as a
    // new document of TargetDatabase and lists it in folder. Returns 1 when the document
    // was saved and listed; 0 when a step failed, with the reason in *pError (when
    // given): a message that could not be loaded whole (kMessageNotHeldText) or a Notes
    // status. A document that failed before its save is not in the database; what was
    // saved before is untouched.
    int ConvertMessage(const char* pData, int64_t nLength, LNViewFolder folder, std::u16string* pError = nullptr);
    // The same for a message's record, read with GetRecordNeeds(). Attachments go from
    // the record's memory into the document; no file is written.
    int ConvertMessage(const CMailRecord& record, LNViewFolder folder, std::u16string* pError = nullptr);

    // The two halves of ConvertMessage(record, ...). PrepareMessage makes the document
    // with the current SaveBodyAsHtml and touches no database, so several threads may
    // prepare while one writes; it never throws (the failure stays in the document).
    // WriteMessage writes it as ConvertMessage does, returning the same results and
    // reasons; the record it was prepared from must still be there.
    [[nodiscard]] CPreparedDocument PrepareMessage(const CMailRecord& record) const;
    int WriteMessage(const CMailRecord& record, const CPreparedDocument& prepared, LNViewFolder folder,
                     std::u16string* pError = nullptr);

    // What a record must hold for ConvertMessage with the current SaveBodyAsHtml: every
    // header of the document, the parsed Date, the message's identity, the attachments,
    // the plain body and the HTML body as text (text mode) or as its bytes (HTML mode).
    [[nodiscard]] CMailRecordNeeds GetRecordNeeds() const;

private:
    static void WriteDocument(const CPreparedDocument& prepared, LNDocument& document);
};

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

struct CMailAttachment;
struct CMailBodies;
struct CMailRecord;
struct CMailRecordNeeds;

// An HTML body of this many bytes or more is stored as several raw Body items of
// kHtmlBodyPieceBytes each (the last one holding the rest).
inline constexpr int64_t kHtmlBodySplitBytes = 65534;
inline constexpr int64_t kHtmlBodyPieceBytes = 32768;
// The item type number of a raw HTML body piece.
inline constexpr LNITEMTYPE kHtmlBodyItemType = 21;

// The message's identity on its document: the Message-ID field (which also lets Notes
// thread conversations) and the SHA-256 of the message's bytes in hex, by which a run
// that skips existing messages knows a message it filed before.
inline constexpr const char* kMessageIdItem = "$MessageID";
inline constexpr const char* kMessageDigestItem = "$OrvaneDigest";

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

    // What a record must hold for ConvertMessage with the current SaveBodyAsHtml: every
    // header of the document, the parsed Date, the message's identity, the attachments,
    // the plain body and the HTML body as text (text mode) or as its bytes (HTML mode).
    [[nodiscard]] CMailRecordNeeds GetRecordNeeds() const;

private:
    void WriteDocument(const CMailRecord& record, LNDocument& document);
    void AddBody(const CMailBodies& bodies, LNDocument& document);
};

// A document's items are kept as one record in its row. A record written by this
// layout reads back as its items; a damaged one makes reading that document fail with
// LNERR_DAMAGED_DATABASE (never a crash, never made-up items), and the database
// stays readable otherwise.

#include "lnapi_test_support.h"

#include <sqlite3.h>

namespace {

// One damaged-or-valid record row. The record is written as the raw items blob of one document.
struct CItemsRecordCase {
    const char* pszName;
    std::string record;
    LNSTATUS nExpected;
    // for a record that reads: the first item's name and its values joined with "|"
    const char* pszName0;
    // pszName0 and pszValues0 are null for rows whose item is not checked.
    const char* pszValues0;
};

void PrintTo(const CItemsRecordCase& row, std::ostream* pOut)
{
    *pOut << row.pszName;
}

// position 1, kind 1 (text), raw type 0, flags 4, name "Body", one value "hi"
const std::string kBodyHi("\x01\x01\x00\x04\x04" "Body" "\x01\x02" "hi", 13);

// Each int is narrowed to a char, so values from 0x80 to 0xFF become single bytes. For example,
// 0x80 becomes the byte 0x80.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string strBytes;
    for (int nByte : bytes) strBytes.push_back(static_cast<char>(nByte));
    return strBytes;
}

class NotesStoreItemsRecord : public ::testing::TestWithParam<CItemsRecordCase> {};

// Two documents are saved; only the first has its record replaced. The second is the control that
// must still read.
TEST_P(NotesStoreItemsRecord, ReadsBackOrFailsAsDamaged)
{
    CScratchDir dir;
    const std::string strPath = dir.Join("items.nsf");
    std::string strUnid;
    std::string strOtherUnid;
    {
        LNNotesSession session;
        ASSERT_EQ(session.Initialize(), LNNOERROR);
        LNDatabase database;
        ASSERT_EQ(session.CreateDatabase(strPath, &database), LNNOERROR) << database.GetLastErrorText();
        for (std::string* pstrUnid : {&strUnid, &strOtherUnid}) {
            LNDocument document;
            ASSERT_EQ(database.CreateDocument(&document), LNNOERROR);
            LNText subject;
            subject << "kept";
            // Both documents start with the same one-item record: Subject holding "kept".
            document.CreateItem("Subject", subject, LNITEMFLAGS_SUMMARY, 0);
            document.Save(0);
            *pstrUnid = document.GetUniversalID().GetBytes();
        }
        ASSERT_EQ(database.Close(), LNNOERROR);
    }

    sqlite3* pDb = nullptr;
    // SQLite is opened directly on the closed database to overwrite the stored record, bypassing
    // the store's own writer.
    ASSERT_EQ(sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* pUpdate = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(pDb, "UPDATE notes SET items = ?1 WHERE unid = ?2", -1, &pUpdate, nullptr), SQLITE_OK);
    const std::string& record = GetParam().record;
    // The blob is bound with its explicit size, so zero bytes inside the record (kBodyHi has one)
    // are kept. SQLITE_STATIC is enough because record and strUnid outlive the step. An empty
    // record binds a zero-length blob.
    sqlite3_bind_blob(pUpdate, 1, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
    sqlite3_bind_text(pUpdate, 2, strUnid.c_str(), -1, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(pUpdate), SQLITE_DONE);
    sqlite3_finalize(pUpdate);
    // The handle is closed before the reader opens the same file.
    sqlite3_close_v2(pDb);

    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(strPath), LNNOERROR) << reader.GetLastErrorText();
    CStoredDocument document;
    const LNSTATUS nStatus = reader.ReadDocument(strUnid, true, &document);
    EXPECT_EQ(nStatus, GetParam().nExpected) << reader.GetLastErrorText();
    // The "no_items" row checks only the status, since there is no first item to inspect.
    if (nStatus == LNNOERROR && GetParam().pszName0 != nullptr) {
        ASSERT_FALSE(document.Items.empty());
        const LNItem& item = document.Items.front();
        EXPECT_EQ(item.GetName().GetBytes(), GetParam().pszName0);
        std::string strValues;
        // A raw item's bytes start the joined string.
        if (item.GetKind() == LNITEMKIND_RAW) strValues = item.GetRawBytes();
        // Values are joined with "|". For the text_list row {2,2,0,0,2,'T','o',2,1,'a',1,'b'}:
        // position 2, kind 2, type 0, flags 0, a name of length 2 ("To"), a count of 2, then
        // values "a" and "b". That gives "a|b".
        for (const LNString& strValue : item.GetText().GetValues()) {
            strValues += (strValues.empty() ? "" : "|") + strValue.GetBytes();
        }
        for (const LNDatetime& value : item.GetDatetimes().GetValues()) {
            strValues += (strValues.empty() ? "" : "|") + value.GetText();
        }
        EXPECT_EQ(strValues, GetParam().pszValues0);
    }
    if (nStatus != LNNOERROR) {
        // Every damaged record must fail with this wording, whatever byte went wrong.
        EXPECT_NE(reader.GetLastErrorText().find("items are unreadable"), std::string::npos)
            << reader.GetLastErrorText();
    }
    // the other document is untouched
    CStoredDocument other;
    // A damaged record fails only its own document: the control still reads its single "kept"
    // value.
    ASSERT_EQ(reader.ReadDocument(strOtherUnid, true, &other), LNNOERROR) << reader.GetLastErrorText();
    ASSERT_EQ(other.Items.size(), 1U);
    EXPECT_EQ(other.Items[0].GetText().GetValues().at(0).GetBytes(), "kept");
}

// Rows that must fail include these. Cuts remove the last byte of "hi", or stop after "Bo" of
// "Body". One complete item is followed by an extra byte. Kinds 9 and 0 are unknown. A name has
// length 0. A value length or a count (0x7F against one value) runs past the end. Varints are too
// long. Kind 4 is given two values. A raw type needs more than 16 bits. A datetime reads "now".
INSTANTIATE_TEST_SUITE_P(
    Rows, NotesStoreItemsRecord,
    ::testing::Values(
        CItemsRecordCase{"text_item", kBodyHi, LNNOERROR, "Body", "hi"},
        CItemsRecordCase{"no_items", "", LNNOERROR, nullptr, nullptr},
        CItemsRecordCase{"text_list", Bytes({2, 2, 0, 0, 2, 'T', 'o', 2, 1, 'a', 1, 'b'}), LNNOERROR, "To", "a|b"},
        CItemsRecordCase{"raw_item_with_its_type",
                         Bytes({3, 4, 21, 8, 4, 'B', 'o', 'd', 'y', 1, 3, '<', 'p', '>'}), LNNOERROR, "Body",
                         "<p>"},
        CItemsRecordCase{"datetime_with_its_zone",
                         Bytes({5, 3, 0, 4, 10}) + "PostedDate" + Bytes({1, 25}) + "2015-12-01T11:20:30+02:00",
                         LNNOERROR, "PostedDate", "2015-12-01T11:20:30+02:00"},
        CItemsRecordCase{"two_byte_position_and_empty_text",
                         Bytes({0x80, 0x01, 1, 0, 0, 1, 'X', 0}), LNNOERROR, "X", ""},
        CItemsRecordCase{"cut_inside_the_value", kBodyHi.substr(0, kBodyHi.size() - 1), LNERR_DAMAGED_DATABASE,
                         nullptr, nullptr},
        CItemsRecordCase{"cut_inside_the_name", kBodyHi.substr(0, 7), LNERR_DAMAGED_DATABASE, nullptr, nullptr},
        CItemsRecordCase{"trailing_byte", kBodyHi + '\x01', LNERR_DAMAGED_DATABASE, nullptr, nullptr},
        CItemsRecordCase{"unknown_kind", Bytes({1, 9, 0, 0, 1, 'X', 0}), LNERR_DAMAGED_DATABASE, nullptr, nullptr},
        CItemsRecordCase{"null_kind", Bytes({1, 0, 0, 0, 1, 'X', 0}), LNERR_DAMAGED_DATABASE, nullptr, nullptr},
        CItemsRecordCase{"empty_name", Bytes({1, 1, 0, 0, 0, 0}), LNERR_DAMAGED_DATABASE, nullptr, nullptr},
        CItemsRecordCase{"value_length_past_the_end",
                         Bytes({1, 1, 0, 0, 1, 'X', 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}), LNERR_DAMAGED_DATABASE,
                         nullptr, nullptr},
        CItemsRecordCase{"count_past_the_end", Bytes({1, 1, 0, 0, 1, 'X', 0x7F, 1, 'a'}), LNERR_DAMAGED_DATABASE,
                         nullptr, nullptr},
        CItemsRecordCase{"varint_of_eleven_bytes",
                         Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 1, 0, 0, 1, 'X', 0}),
                         LNERR_DAMAGED_DATABASE, nullptr, nullptr},
        CItemsRecordCase{"varint_beyond_64_bits",
                         Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 1, 'X', 0}),
                         LNERR_DAMAGED_DATABASE, nullptr, nullptr},
        CItemsRecordCase{"raw_item_with_two_values", Bytes({1, 4, 21, 0, 1, 'X', 2, 1, 'a', 1, 'b'}),
                         LNERR_DAMAGED_DATABASE, nullptr, nullptr},
        CItemsRecordCase{"raw_type_beyond_16_bits", Bytes({1, 4, 0x80, 0x80, 0x04, 0, 1, 'X', 1, 1, 'a'}),
                         LNERR_DAMAGED_DATABASE, nullptr, nullptr},
        CItemsRecordCase{"unreadable_datetime", Bytes({1, 3, 0, 0, 1, 'D', 1, 3, 'n', 'o', 'w'}),
                         LNERR_DAMAGED_DATABASE, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.pszName); });

} // namespace

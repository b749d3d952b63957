#pragma once
// The rows of the message list and the order they are shown in. A row holds its
// message's summary and keeps its id (its place in insertion order, the index of its
// record) whatever the sorting or filtering; the filter hides rows without
// renumbering them.

#include "foldertree/mailbox_file.h"
#include "mail/mail_read_options.h"
#include "mail/mail_record.h"
#include "mail/mail_summary.h"
#include "message_text_store.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One row as the scan hands it to the window: its message's summary and what the
// grid needs to sort it. Its texts are views of the list's text store (GetTextStore).
struct CMessageRow {
    std::int64_t RowId = 0;     // insertion position = record index
    std::int64_t SerialNo = 0;  // "S.No.": the row count when it was added
    // The texts of the To, From, Subject and Date/Time cells (the Date header as
    // written) and the attachment mark: set when Save keeps some part of the message
    // as a file, named or not.
    std::u16string_view ToText;
    std::u16string_view FromText;
    std::u16string_view SubjectText;
    std::u16string_view DateText;
    bool HasAttachment = false;
    std::string_view FileName;  // the message file in its folder, as native bytes
    // A search's hit comes from any folder of the tree: its folder (native bytes) and
    // the "Folder" cell that names it. Both empty in a folder's listing, whose rows
    // are all in the listed folder.
    std::string_view FolderPath;
    std::u16string_view FolderText;
    // When the message lies in a mailbox file: where it lies in it (FileName is then
    // "#1", "#2"...).
    std::optional<CMailboxSpan> MailboxSpan;
    // The Date header's instant (seconds since 1970, UTC), when it parses.
    std::optional<std::int64_t> DateInstant;
};

// What a message's record must hold for its row: the summary's texts and the Date
// header's instant.
[[nodiscard]] CMailRecordNeeds GetMessageRowNeeds();

// The row of a record read with GetMessageRowNeeds, its texts kept in
// store through writer; its date's instant is the record's PostedDate. A worker makes
// it, not the window.
[[nodiscard]] CMessageRow MakeMessageRow(CMessageTextStore& store, CMessageTextStore::CWriter& writer,
                                         const CMailRecord& record, std::string_view fileName);
// The row of a summary made elsewhere (a search's hit): its texts kept in store
// through writer, its attachment mark the summary's, no date instant.
[[nodiscard]] CMessageRow MakeMessageRow(CMessageTextStore& store, CMessageTextStore::CWriter& writer,
                                         const CMailSummary& summary, std::string_view fileName);

class CMessageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Column numbers, as Qt's model calls take them.
    static constexpr int kSerialNo = 0;
    static constexpr int kAttachment = 1;
    static constexpr int kTo = 2;
    static constexpr int kFrom = 3;
    static constexpr int kSubject = 4;
    static constexpr int kDateTime = 5;
    // Filled by a search only; the grid hides it in a folder's listing.
    static constexpr int kFolder = 6;
    static constexpr int kColumnCount = 7;
    static constexpr int kFirstFilterColumn = kTo;
    // The id of a row (Qt::UserRole).
    static constexpr int kRowIdRole = Qt::UserRole;

    explicit CMessageListModel(QObject* pParent = nullptr);

    // Adds a row, whose texts are in GetTextStore(), at the end of the insertion
    // order; shown where the current sort puts it, unless the filter hides it.
    void AppendRow(CMessageRow row);
    // The same for the row of a record, numbered by its place.
    void AppendRow(const CMailRecord& record, std::string_view fileName = {});
    // The same, but the views learn of queued rows together, at most every
    // kQueueDelayMs or at FlushQueuedRows: a scan adds rows faster than a view
    // can usefully repaint. The row is held (FindRow, GetRowCount) at once.
    void QueueRow(CMessageRow row);
    void FlushQueuedRows();
    static constexpr int kQueueDelayMs = 50;
    // Empties the list and lets go of its texts; the memory of both is kept for
    // the next rows.
    void RemoveAllRows();
    // Room for nCount rows in all, so that adding them moves none.
    void ReserveRows(std::size_t nCount);
    // Where the texts of the rows are kept; a scan's threads keep theirs through
    // writers of their own while no rows are removed.
    [[nodiscard]] CMessageTextStore& GetTextStore() { return m_textStore; }
    // Rows held, hidden ones included.
    [[nodiscard]] std::int64_t GetRowCount() const { return static_cast<std::int64_t>(m_vecRows.size()); }
    // The row with that id, or null.
    [[nodiscard]] const CMessageRow* FindRow(std::int64_t nRowId) const;
    // The id of the row shown at nShownRow, or -1.
    [[nodiscard]] std::int64_t RowIdAt(int nShownRow) const;

    // S.No. by number, Date/Time by the instant (rows whose date does not parse
    // after the others, by their text), every other column by text ignoring case.
    // Equal keys keep insertion order.
    void SortByColumn(int nColumn, Qt::SortOrder eOrder);
    [[nodiscard]] int GetSortColumn() const { return m_nSortColumn; }
    // Shows only rows whose cell in nColumn (To, From, Subject, Date/Time, Folder) holds
    // strText, ignoring case; an empty text shows all.
    void SetFilter(int nColumn, const QString& strText);

signals:
    // A row is held, shown or still queued for the views.
    void RowHeld(std::int64_t nRowId);

public:
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation eOrientation, int nRole = Qt::DisplayRole) const override;

private:
    [[nodiscard]] bool PassesFilter(const CMessageRow& row) const;
    [[nodiscard]] bool ShownBefore(std::size_t nLeft, std::size_t nRight) const;
    void RebuildShownRows();
    void ShowRow(std::size_t nId);
    [[nodiscard]] static QStringView CellText(const CMessageRow& row, int nColumn);

    CMessageTextStore m_textStore;
    CMessageTextStore::CWriter m_writerOwn;      // for rows made on the window's thread
    std::vector<CMessageRow> m_vecRows;          // by id
    std::vector<std::size_t> m_vecShown;         // ids in shown order
    std::array<QString, kColumnCount> m_arrFilters;
    std::size_t m_nFirstQueued = 0;  // ids from here on are not shown yet
    bool m_bFlushPlanned = false;
    int m_nSortColumn = -1;
    Qt::SortOrder m_eSortOrder = Qt::AscendingOrder;
    QIcon m_iconSerial;
    QIcon m_iconAttachment;
};

// The HTML report file: its exact bytes, the cell texts as the page holds them,
// and writes that fail without leaving a partial file or harming an earlier report.

#include "html_report.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <optional>

namespace {

// Reads a whole file back for comparison. A file that cannot be opened gives an empty array, so a
// missing report shows up as a mismatch in the QCOMPARE that follows.
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper only. A failed write marks the test failed, but the
// caller keeps running.
void WriteAll(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Builds the bytes a report is expected to hold: the byte order mark FF FE, then the text as
// UTF-16LE. For example, "<h" becomes FF FE 3C 00 68 00.
QByteArray Utf16LeWithBom(const QString& strText)
{
    QStringEncoder toUtf16Le(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(toUtf16Le(strText));
}

// A folder the process may not create files in: by its mode for an ordinary user,
// by the immutable attribute for root, whom modes do not stop. Undone when it ends.
class CUnwritableFolder {
public:
    // A process that is not root gets mode 0555, which removes write permission. Root is not
    // stopped by modes, so it sets the immutable attribute instead. That needs file system
    // support, so IsDone says whether either way worked.
    explicit CUnwritableFolder(const QString& strPath) : m_Path(QFile::encodeName(strPath))
    {
        if (::geteuid() != 0) {
            m_bDone = ::chmod(m_Path.constData(), 0555) == 0;
            return;
        }
        m_bImmutable = SetImmutable(true);
        m_bDone = m_bImmutable;
    }
    // Clears the attribute only if this object set it. Mode 0755 is restored in every case, so
    // QTemporaryDir can remove the folder afterwards.
    ~CUnwritableFolder()
    {
        if (m_bImmutable)
            (void)SetImmutable(false);
        (void)::chmod(m_Path.constData(), 0755);
    }
    CUnwritableFolder(const CUnwritableFolder&) = delete;
    CUnwritableFolder& operator=(const CUnwritableFolder&) = delete;
    [[nodiscard]] bool IsDone() const { return m_bDone; }

private:
    // Reads, changes and writes back the inode flags through a descriptor on the directory. Only
    // FS_IMMUTABLE_FL is toggled, so the other flags are kept. The set is tried only if the get
    // succeeded, and the descriptor is closed on every path once it has been opened.
    bool SetImmutable(bool bOn)
    {
        const int nFd = ::open(m_Path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (nFd < 0)
            return false;
        int nFlags = 0;
        bool bOk = ::ioctl(nFd, FS_IOC_GETFLAGS, &nFlags) == 0;
        nFlags = bOn ? (nFlags | FS_IMMUTABLE_FL) : (nFlags & ~FS_IMMUTABLE_FL);
        bOk = bOk && ::ioctl(nFd, FS_IOC_SETFLAGS, &nFlags) == 0;
        ::close(nFd);
        return bOk;
    }

    // The path in local 8-bit encoding, as the POSIX calls take it.
    QByteArray m_Path;
    bool m_bDone = false;
    // Records that the attribute was set here, so the destructor undoes only what this object did.
    bool m_bImmutable = false;
};

// A disk that fills after nBytes of any file: writes past it fail with EFBIG, as
// they would with ENOSPC. Undone when it ends.
class CFullDisk {
public:
    // SIGXFSZ is ignored first. Otherwise a write past RLIMIT_FSIZE would end the test process by
    // that signal instead of failing with EFBIG. Only the soft limit is lowered. The old limits
    // are kept in m_Old for the destructor.
    explicit CFullDisk(rlim_t nBytes)
    {
        m_pOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit limit = m_Old;
        limit.rlim_cur = nBytes;
        m_bDone = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The old limit is put back before the old handler, so nothing written in between can raise
    // SIGXFSZ while the limit is still low.
    ~CFullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_pOldHandler);
    }
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;
    [[nodiscard]] bool IsDone() const { return m_bDone; }

private:
    rlimit m_Old{};
    void (*m_pOldHandler)(int) = nullptr;
    bool m_bDone = false;
};

// The cells cover escaping (<, & and double quotes), an empty cell, and text outside Latin-1,
// including a character beyond the Basic Multilingual Plane.
const CHtmlReportTable kTwoMessages{
    {QStringLiteral("S.No."), QStringLiteral("To"), QStringLiteral("Subject")},
    {{QStringLiteral("1"), QStringLiteral("ann@example.org"), QStringLiteral("<b> & \"q\"")},
     {QStringLiteral("2"), QString(), QStringLiteral("Grüße 日本 \U0001F4E7")}}};

}  // namespace

// Each private slot is a test case. A slot ending in _data supplies the rows for the slot of the
// same name, which runs once per row.
class TestHtmlReport : public QObject {
    Q_OBJECT
private slots:
    void bytesOfSmallReport();
    void cellText_data();
    void cellText();
    void rowsMatchTheColumns();
    void replacesEarlierReport();
    void failureLeavesNoHalfFile_data();
    void failureLeavesNoHalfFile();
    void saveFilterListsBothCases_data();
    void saveFilterListsBothCases();
};

void TestHtmlReport::bytesOfSmallReport()
{
    const QTemporaryDir folder;
    const QString strPath = folder.filePath(QStringLiteral("report.html"));
    const CHtmlReportStatus status = WriteHtmlReport(strPath, kTwoMessages);
    QVERIFY2(status.Written, qPrintable(status.Reason));
    QCOMPARE(status.Reason, QString());

    // The exact page expected. Tags are uppercase and lines end in CRLF. The header row's closing
    // tag is not indented, but the data rows' are. Cell text is escaped, and the empty cell
    // becomes &nbsp;. The last line has no line ending.
    const QString strPage = QStringLiteral(
        "<html><head><title>Orvane EML to NSF Converter Report</title></head><body><TABLE BORDER=1>\r\n"
        " <TR>\r\n"
        "  <TH>S.No.</TH>\r\n"
        "  <TH>To</TH>\r\n"
        "  <TH>Subject</TH>\r\n"
        "</TR>\r\n"
        " <TR>\r\n"
        "  <TD>1</TD>\r\n"
        "  <TD>ann@example.org</TD>\r\n"
        "  <TD>&lt;b&gt; &amp; \"q\"</TD>\r\n"
        " </TR>\r\n"
        " <TR>\r\n"
        "  <TD>2</TD>\r\n"
        "  <TD>&nbsp;</TD>\r\n"
        "  <TD>Grüße 日本 \U0001F4E7</TD>\r\n"
        " </TR>\r\n"
        "</TABLE>\r\n"
        "</body></html>");
    const QByteArray bytes = ReadAll(strPath);
    QCOMPARE(bytes, Utf16LeWithBom(strPage));
    // The byte order mark comes first, and each character after it takes two bytes, low byte
    // first.
    QVERIFY(bytes.startsWith("\xFF\xFE<\0h\0"));
    // The envelope is written as two UTF-16 code units, low byte first.
    QVERIFY(bytes.contains(QByteArray("\x3D\xD8\xE7\xDC", 4)));
    // The file ends with the closing '>' and its zero high byte, with no trailing CRLF.
    QVERIFY(bytes.endsWith(QByteArray(">\0", 2)));
    // QDir::Hidden counts dot-files too, so no temporary file from the write may be left beside
    // the report.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.html"});
}

// "written" is the escaped form. Only <, > and & change, and quotes stay as they are. Text that
// looks like an entity is escaped again, so the page shows it literally. Only an empty cell
// becomes &nbsp;.
void TestHtmlReport::cellText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << "Hello" << "Hello";
    QTest::newRow("empty") << "" << "&nbsp;";
    QTest::newRow("blank_is_not_empty") << " " << " ";
    QTest::newRow("tag") << "<b>" << "&lt;b&gt;";
    QTest::newRow("ampersand") << "Fish & chips" << "Fish &amp; chips";
    QTest::newRow("entity_stays_text") << "&copy; &amp;" << "&amp;copy; &amp;amp;";
    QTest::newRow("nbsp_typed") << "&nbsp;" << "&amp;nbsp;";
    QTest::newRow("quotes_unchanged") << "\"a\" 'b'" << "\"a\" 'b'";
    QTest::newRow("non_latin") << "Почта 郵便 \U0001F4E7" << "Почта 郵便 \U0001F4E7";
}

void TestHtmlReport::cellText()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(EscapeHtmlReportCell(text), written);
}

void TestHtmlReport::rowsMatchTheColumns()
{
    // Short rows get empty cells, long rows lose what has no column; no rows
    // leaves the header row alone.
    const CHtmlReportTable table{
        {QStringLiteral("A"), QStringLiteral("B")},
        {{QStringLiteral("x")}, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}}};
    // With two columns, row {"x"} gains an &nbsp; cell and row {"1","2","3"} loses "3".
    QCOMPARE(BuildHtmlReportPage(table),
             QStringLiteral("<html><head><title>Orvane EML to NSF Converter Report</title></head><body>"
                            "<TABLE BORDER=1>\r\n <TR>\r\n  <TH>A</TH>\r\n  <TH>B</TH>\r\n</TR>\r\n"
                            " <TR>\r\n  <TD>x</TD>\r\n  <TD>&nbsp;</TD>\r\n </TR>\r\n"
                            " <TR>\r\n  <TD>1</TD>\r\n  <TD>2</TD>\r\n </TR>\r\n"
                            "</TABLE>\r\n</body></html>"));
    // With no data rows, only the header row sits between the TABLE tags.
    QCOMPARE(BuildHtmlReportPage({{QStringLiteral("A")}, {}}),
             QStringLiteral("<html><head><title>Orvane EML to NSF Converter Report</title></head><body>"
                            "<TABLE BORDER=1>\r\n <TR>\r\n  <TH>A</TH>\r\n</TR>\r\n</TABLE>\r\n</body></html>"));
}

void TestHtmlReport::replacesEarlierReport()
{
    const QTemporaryDir folder;
    const QString strPath = folder.filePath(QStringLiteral("report.html"));
    // The earlier file holds 100000 bytes, far more than the new report. Any old bytes left past
    // the new page's end would break the whole-file comparison below.
    WriteAll(strPath, QByteArray(100000, 'x'));
    // Made private by its owner: the new report stays private.
    QCOMPARE(::chmod(QFile::encodeName(strPath).constData(), 0600), 0);

    const CHtmlReportStatus status = WriteHtmlReport(strPath, kTwoMessages);
    QVERIFY2(status.Written, qPrintable(status.Reason));
    // The file must equal the encoded page exactly, so the old content was replaced as a whole,
    // not overwritten at its start.
    QCOMPARE(ReadAll(strPath), EncodeHtmlReport(BuildHtmlReportPage(kTwoMessages)));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.html"});
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(strPath).constData(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type bits.
    QCOMPARE(info.st_mode & 07777, mode_t{0600});
}

void TestHtmlReport::failureLeavesNoHalfFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("missing_folder") << "missing_folder";
    QTest::newRow("parent_is_a_file") << "parent_is_a_file";
    QTest::newRow("target_is_a_folder") << "target_is_a_folder";
    QTest::newRow("unwritable_folder") << "unwritable_folder";
    QTest::newRow("disk_full") << "disk_full";
}

// In every failure case the earlier report must stay byte for byte the same, and its folder must
// hold nothing else.
void TestHtmlReport::failureLeavesNoHalfFile()
{
    QFETCH(QString, failure);
    const QTemporaryDir root;
    const QString strFolder = root.filePath(QStringLiteral("reports"));
    QVERIFY(QDir().mkdir(strFolder));
    const QString strEarlier = strFolder + QStringLiteral("/report.html");
    const QByteArray earlierBytes = Utf16LeWithBom(QStringLiteral("<html>earlier report</html>"));
    WriteAll(strEarlier, earlierBytes);

    QString strPath = strEarlier;
    std::optional<CUnwritableFolder> unwritable;
    std::optional<CFullDisk> fullDisk;
    if (failure == QLatin1String("missing_folder")) {
        // A path inside a folder that does not exist.
        strPath = strFolder + QStringLiteral("/missing/report.html");
    } else if (failure == QLatin1String("parent_is_a_file")) {
        // A path that goes through a regular file as if it were a folder.
        strPath = strEarlier + QStringLiteral("/report.html");
    } else if (failure == QLatin1String("target_is_a_folder")) {
        // The target path is the folder itself.
        strPath = strFolder;
    } else if (failure == QLatin1String("unwritable_folder")) {
        unwritable.emplace(strFolder);
        if (!unwritable->IsDone())
            QSKIP("this file system cannot make a folder unwritable for root");
    } else {
        // Less than the report, more than nothing: the failure comes mid-file.
        fullDisk.emplace(64);
        QVERIFY(fullDisk->IsDone());
    }

    const CHtmlReportStatus status = WriteHtmlReport(strPath, kTwoMessages);
    // The limits are lifted before the checks, so reading and listing the files run unrestricted.
    fullDisk.reset();
    unwritable.reset();

    QVERIFY(!status.Written);
    // The reason must name the path that was asked for, whichever failure occurred.
    QVERIFY2(status.Reason.contains(strPath), qPrintable(status.Reason));
    QCOMPARE(ReadAll(strEarlier), earlierBytes);
    // AllEntries with Hidden also catches a stray folder or dot-file left by the failed write.
    QCOMPARE(QDir(strFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"report.html"});
}

// The filter lists an exact .html extension in either case. The shorter .htm is not listed.
void TestHtmlReport::saveFilterListsBothCases_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("bListed");

    QTest::newRow("lower") << "list.html" << true;
    QTest::newRow("upper") << "LIST.HTML" << true;
    QTest::newRow("short_extension") << "list.htm" << false;
    QTest::newRow("other") << "list.txt" << false;
}

void TestHtmlReport::saveFilterListsBothCases()
{
    QFETCH(QString, fileName);
    QFETCH(bool, bListed);
    // Checks that the filter text starts with this pattern and that the default suffix is the
    // uppercase HTML.
    QVERIFY(kHtmlReportSaveRequest.Filter.startsWith(QLatin1String(".HTML Files (*.html")));
    QCOMPARE(kHtmlReportSaveRequest.DefaultSuffix, QStringLiteral("HTML"));
    QCOMPARE(FilterListsFile(kHtmlReportSaveRequest.Filter, fileName), bListed);
}

QTEST_GUILESS_MAIN(TestHtmlReport)
#include "html_report_test.moc"

// The message preview in the desktop program, from the click on a row to the page
// shown with its images: a generated message of a few MB (an HTML body with inline
// images from its own parts and a large attachment) is previewed again and again in
// a real main window, and the time of each step is printed.
//
//   orvane-bench-preview [repetitions]   (default 7; run offscreen or under Xvfb)

#include "main_frame.h"
#include "orvane_tarnwick_app.h"
#include "orvane_web_browser.h"
#include "window_bench_support.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr int kImages = 4;
constexpr int kImageWidth = 640;
constexpr int kImageHeight = 400;
constexpr qsizetype kAttachmentBytes = 1 << 20;

// Noise compresses badly, so each image keeps about its raw size.
QByteArray NoisePng(quint32 nSeed)
{
    QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
    QRandomGenerator random(nSeed);
    for (int y = 0; y < kImageHeight; ++y) {
        auto* pLine = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < kImageWidth; ++x)
            pLine[x] = random.generate() | 0xFF000000u;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray Base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        lines += encoded.mid(i, 76) + "\r\n";
    return lines;
}

QByteArray LargeMessage()
{
    QByteArray html = "<html><head><title>Large</title></head><body><h1>Pictures</h1>";
    QByteArray parts;
    for (int i = 0; i < kImages; ++i) {
        const QByteArray id = "picture" + QByteArray::number(i) + "@example.org";
        html += "<p><img src=\"cid:" + id + "\"></p>";
        parts += "--rel\r\nContent-Type: image/png\r\nContent-ID: <" + id
                 + ">\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(NoisePng(static_cast<quint32>(i + 1)));
    }
    html += "</body></html>";
    QByteArray attachment(kAttachmentBytes, '\0');
    QRandomGenerator(99).fillRange(reinterpret_cast<quint32*>(attachment.data()), attachment.size() / 4);
    return "From: Sender <s@example.org>\r\nTo: r@example.org\r\nSubject: Large\r\n"
           "Date: Mon, 1 Jan 2001 10:00:00 +0100\r\nContent-Type: multipart/mixed; boundary=mix\r\n\r\n"
           "--mix\r\nContent-Type: multipart/related; boundary=rel\r\n\r\n"
           "--rel\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           + html + "\r\n" + parts + "--rel--\r\n"
           + "--mix\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           + Base64Lines(attachment) + "--mix--\r\n";
}

// CPU seconds used so far by this process and every process below it (the
// engine's renderer and helpers), read from /proc.
double ProcessTreeCpuSeconds()
{
    std::map<long, long> parentOf;
    std::map<long, double> cpuOf;
    const double nTicks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (const QString& strPid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool bNumber = false;
        const long nPid = strPid.toLong(&bNumber);
        if (!bNumber)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(nPid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the command name, which ends at the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        parentOf[nPid] = fields[1].toLong();
        cpuOf[nPid] = (fields[11].toDouble() + fields[12].toDouble()) / nTicks;
    }
    double nTotal = 0;
    for (const auto& [nPid, nCpu] : cpuOf) {
        for (long n = nPid; n > 1; n = parentOf.count(n) != 0 ? parentOf[n] : 0) {
            if (n == ::getpid()) {
                nTotal += nCpu;
                break;
            }
        }
    }
    return nTotal;
}

// Runs the event loop until fnDone() holds, checking it every millisecond. Unlike
// QTest::qWaitFor, which sleeps between its rounds of events, the loop handles
// each event as it comes, as the program's own loop does.
bool WaitUntil(const std::function<bool()>& fnDone, int nTimeoutMs = 60000)
{
    if (fnDone())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (fnDone())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(nTimeoutMs, &loop, [&] { loop.exit(1); });
    return loop.exec() == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CBenchWindow window(argc, argv);
    const int nRepetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString strFolder = window.GetTempFolderPath();

    const QByteArray message = LargeMessage();
    QFile file(strFolder + QStringLiteral("/large.eml"));
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size())
        return 1;
    file.close();
    std::printf("message: %.2f MB, %d inline images, one attachment of %.2f MB\n", message.size() / 1e6, kImages,
                kAttachmentBytes / 1e6);

    if (!window.Show(QSize(1280, 900)))
        return 1;
    CMainFrame& frame = window.GetFrame();
    // The user looks at the preview: its tab is the one shown.
    frame.ShowOutputTab(EOutputTab::Viewer);
    frame.SetPreviewRequestSource([&](int) {
        return std::optional<CPreviewRequest>(CPreviewRequest{QFile::encodeName(strFolder).toStdString(), "large.eml",
                                                              QStringLiteral("r@example.org"),
                                                              QStringLiteral("Sender <s@example.org>"),
                                                              QStringLiteral("Large"), QString(), std::nullopt});
    });
    QWebEnginePage* pPage = frame.GetOutputWnd()->GetFileViewer()->GetBrowser()->page();
    // Images are in when every one has decoded to its size.
    const QString strImagesIn = QStringLiteral("Array.from(document.images).every(i => i.naturalWidth == %1)")
                                    .arg(kImageWidth);

    std::vector<double> worker;
    std::vector<double> shown;
    double nCpuAfterFirst = 0;
    for (int n = 0; n < nRepetitions; ++n) {
        if (n == 1)
            nCpuAfterFirst = ProcessTreeCpuSeconds();
        bool bLoaded = false;
        const QMetaObject::Connection loaded =
            QObject::connect(pPage, &QWebEnginePage::loadFinished, [&] { bLoaded = true; });
        QElapsedTimer timer;
        timer.start();
        frame.OnRowActivated(0);
        if (!WaitUntil([&] { return !frame.GetRunGuard().GetWorkers().IsWorkerAlive(); }, 60000))
            return 1;
        const double nWorkerMs = timer.nsecsElapsed() / 1e6;
        if (!WaitUntil([&] { return bLoaded; }, 60000))
            return 1;
        bool bImagesIn = false;
        pPage->runJavaScript(strImagesIn, QWebEngineScript::ApplicationWorld,
                             [&](const QVariant& value) { bImagesIn = value.toBool(); });
        if (!WaitUntil([&] { return bImagesIn; }, 60000))
            return 1;
        const double nShownMs = timer.nsecsElapsed() / 1e6;
        QObject::disconnect(loaded);
        std::printf("preview %d: header and attachments %.1f ms, page with images %.1f ms%s\n", n + 1, nWorkerMs,
                    nShownMs, n == 0 ? " (engine's first page)" : "");
        if (n > 0) {
            worker.push_back(nWorkerMs);
            shown.push_back(nShownMs);
        }
    }
    if (!shown.empty()) {
        std::printf("after the first: median header %.1f ms, median page with images %.1f ms, slowest %.1f ms\n",
                    Median(worker), Median(shown), *std::max_element(shown.begin(), shown.end()));
        // On a shared machine the clock also counts other programs' turns; the CPU
        // time of the program and its engine processes does not.
        std::printf("CPU time per preview (program and engine processes): %.1f ms\n",
                    (ProcessTreeCpuSeconds() - nCpuAfterFirst) * 1000 / static_cast<double>(shown.size()));
    }
    return 0;
}

// The desktop program. "orvane-eml2nsf [MAILFOLDER]" opens MAILFOLDER once the
// window is up, or hands it to the window already running. "--screenshot FILE [MAILFOLDER]" shows the main window at a
// fixed size (having opened MAILFOLDER, listed a folder of it and previewed a
// message, when given), saves a picture of it as FILE (PNG) and ends; with
// "--conversion-screenshot FILE2" it then converts every folder of MAILFOLDER and
// saves a picture of the finished run's log as FILE2. The project's screenshot
// script uses them. "--help" and "--version" print and end
// before anything else starts, so they work without a display and beside a running
// instance.

#include "instance_guard.h"
#include "main_frame.h"
#include "orvane_tarnwick_app.h"
#include "screenshot_tour.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

// A screenshot run has nobody to answer a box: its messages go to stderr.
class CStderrMessageBox : public CMessageBoxService {
public:
    EMessageResult Show(QWidget*, const CMessageBoxRequest& request) override
    {
        std::fprintf(stderr, "orvane-eml2nsf: %s\n", qPrintable(request.Text));
        return request.Buttons == EMessageButtons::YesNo ? EMessageResult::No : EMessageResult::Ok;
    }
};

// The program's own options. Options it does not know are left to Qt (-platform,
// -style ...), as before.
struct CProgramOptions {
    QString Screenshot;
    QString TourFolder;  // with a screenshot: the mail folder to open, list and preview first
    QString ConversionScreenshot;  // with a tour: the picture of a finished conversion
    QString StartFolder;  // without a screenshot: the folder to open at start
    int ExitNow = -1;  // 0 or more: end with this status without starting
};

CProgramOptions ParseProgramOptions(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("orvane-eml2nsf"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Converts folders of EML messages into a Notes mail database."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Show the main window, save a picture of it and end."),
                                        QStringLiteral("FILE.png"));
    parser.addOption(screenshot);
    const QCommandLineOption conversionScreenshot(
        QStringLiteral("conversion-screenshot"),
        QStringLiteral("With --screenshot and MAILFOLDER: then convert every folder and save a picture of the log."),
        QStringLiteral("FILE.png"));
    parser.addOption(conversionScreenshot);
    parser.addPositionalArgument(QStringLiteral("MAILFOLDER"),
                                 QStringLiteral("A folder of mail to open at start (with --screenshot: to open, list "
                                                "and preview first)."),
                                 QStringLiteral("[MAILFOLDER]"));

    CProgramOptions options;
    if (!parser.parse(arguments) && parser.unknownOptionNames().isEmpty()) {
        std::fprintf(stderr, "orvane-eml2nsf: %s\nTry 'orvane-eml2nsf --help'.\n", qPrintable(parser.errorText()));
        options.ExitNow = 2;
    } else if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")) || parser.isSet(version)) {
        // helpText names the program from the application object: a plain one is enough
        const QCoreApplication printer(argc, argv);
        std::fputs(qPrintable(!parser.isSet(version) ? parser.helpText()
                                                 : QCoreApplication::applicationName() + QLatin1Char(' ')
                                                       + QCoreApplication::applicationVersion() + QLatin1Char('\n')),
                   stdout);
        options.ExitNow = 0;
    } else {
        options.Screenshot = parser.value(screenshot);
        if (!options.Screenshot.isEmpty() && !parser.positionalArguments().isEmpty()) {
            options.TourFolder = parser.positionalArguments().front();
            options.ConversionScreenshot = parser.value(conversionScreenshot);
        } else if (!parser.positionalArguments().isEmpty()) {
            options.StartFolder = parser.positionalArguments().front();
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    const CProgramOptions options = ParseProgramOptions(argc, argv);
    if (options.ExitNow >= 0)
        return options.ExitNow;

    // Taken before the application object exists, as the single-instance mutex is.
    const CInstanceGuard guard;
    COrvaneTarnwickApp app(argc, argv);

    const QString strScreenshot = options.Screenshot;
    const QString strTourFolder = options.TourFolder;
    if (!strScreenshot.isEmpty())
        app.SetMessageBoxService(std::make_unique<CStderrMessageBox>());

    app.SetStartFolder(options.StartFolder);
    if (!app.InitInstance(guard))
        return app.HandedFolderOver() ? 0 : 1;

    if (!strScreenshot.isEmpty()) {
        CMainFrame* pFrame = app.GetMainFrame();
        pFrame->showNormal();
        pFrame->resize(1280, 800);
        if (!strTourFolder.isEmpty()) {
            StartScreenshotTour(*pFrame, strTourFolder, strScreenshot, options.ConversionScreenshot,
                                [](int nStatus) { QCoreApplication::exit(nStatus); });
            return COrvaneTarnwickApp::exec();
        }
        // Once the window has been laid out and painted.
        QTimer::singleShot(500, pFrame, [pFrame, strScreenshot] {
            const bool bSaved = pFrame->grab().save(strScreenshot, "PNG");
            if (!bSaved)
                std::fprintf(stderr, "orvane-eml2nsf: cannot write %s\n", qPrintable(strScreenshot));
            QCoreApplication::exit(bSaved ? 0 : 1);
        });
    }
    return COrvaneTarnwickApp::exec();
}

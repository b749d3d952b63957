// The desktop program. "--screenshot FILE [MAILFOLDER]" shows the main window at a
// fixed size (having opened MAILFOLDER, listed a folder of it and previewed a
// message, when given), saves a picture of it as FILE (PNG) and ends; the
// project's screenshot script uses it.

#include "instance_guard.h"
#include "main_frame.h"
#include "orvane_tarnwick_app.h"
#include "screenshot_tour.h"

#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

// A screenshot run has nobody to answer a box: its messages go to stderr.
class CStderrMessageBox : public CMessageBoxService {
public:
    EMessageResult Show(QWidget*, const CMessageBoxRequest& request) override
    {
        std::fprintf(stderr, "orvane-eml2nsf: %s\n", qPrintable(request.strText));
        return request.eButtons == EMessageButtons::YesNo ? EMessageResult::No : EMessageResult::Ok;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Taken before the application object exists, as the single-instance mutex is.
    const CInstanceGuard guard;
    COrvaneTarnwickApp app(argc, argv);

    QString strScreenshot;
    QString strTourFolder;
    const QStringList arguments = COrvaneTarnwickApp::arguments();
    const qsizetype nOption = arguments.indexOf(QStringLiteral("--screenshot"));
    if (nOption > 0) {
        if (nOption + 1 >= arguments.size()) {
            std::fputs("usage: orvane-eml2nsf [--screenshot FILE.png [MAILFOLDER]]\n", stderr);
            return 2;
        }
        strScreenshot = arguments.at(nOption + 1);
        if (nOption + 2 < arguments.size())
            strTourFolder = arguments.at(nOption + 2);
        app.SetMessageBoxService(std::make_unique<CStderrMessageBox>());
    }

    if (!app.InitInstance(guard))
        return 1;

    if (!strScreenshot.isEmpty()) {
        CMainFrame* pFrame = app.GetMainFrame();
        pFrame->showNormal();
        pFrame->resize(1280, 800);
        if (!strTourFolder.isEmpty()) {
            StartScreenshotTour(*pFrame, strTourFolder, strScreenshot, [](int nStatus) { QCoreApplication::exit(nStatus); });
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

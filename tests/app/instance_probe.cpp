// The program's start-up as a process of its own, for the single-instance test.
//   orvane_instance_probe NAME FOLDER [MAILFOLDER]
// takes the guard NAME, keeps settings and temp workspace in FOLDER, opens MAILFOLDER
// at start (or hands it to the probe running), prints every
// message box it would show as one line, prints "running" once its main window is
// shown, and ends when its standard input is closed. Exit status 1 when the
// start-up refused to run, 0 when it handed its folder over.

#include "instance_guard.h"
#include "orvane_tarnwick_app.h"

#include <QSettings>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

namespace {

class CPrintingMessageBox : public CMessageBoxService {
public:
    EMessageResult Show(QWidget*, const CMessageBoxRequest& request) override
    {
        std::printf("box: %s | %s\n", qPrintable(request.Caption), qPrintable(request.Text));
        std::fflush(stdout);
        return EMessageResult::Ok;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fputs("usage: orvane_instance_probe NAME FOLDER [MAILFOLDER]\n", stderr);
        return 2;
    }
    const CInstanceGuard guard(argv[1]);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromLocal8Bit(argv[2]));
    COrvaneTarnwickApp app(argc, argv);
    app.SetMessageBoxService(std::make_unique<CPrintingMessageBox>());
    if (argc == 4)
        app.SetStartFolder(QString::fromLocal8Bit(argv[3]));
    if (!app.InitInstance(guard, QString::fromLocal8Bit(argv[2])))
        return app.HandedFolderOver() ? 0 : 1;
    std::puts("running");
    std::fflush(stdout);
    // The window's events (a folder to open, one handed over) run until stdin closes.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);  // quit() would ask the window, which asks the user
        }
    });
    return COrvaneTarnwickApp::exec();
}

// The program's start-up as a process of its own, for the single-instance test.
//   orvane_instance_probe NAME FOLDER
// takes the guard NAME, keeps settings and temp workspace in FOLDER, prints every
// message box it would show as one line, prints "running" once its main window is
// shown, and ends when its standard input is closed. Exit status 1 when the
// start-up refused to run.

#include "instance_guard.h"
#include "orvane_tarnwick_app.h"

#include <QSettings>

#include <cstdio>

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
    if (argc != 3) {
        std::fputs("usage: orvane_instance_probe NAME FOLDER\n", stderr);
        return 2;
    }
    const CInstanceGuard guard(argv[1]);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromLocal8Bit(argv[2]));
    COrvaneTarnwickApp app(argc, argv);
    app.SetMessageBoxService(std::make_unique<CPrintingMessageBox>());
    if (!app.InitInstance(guard, QString::fromLocal8Bit(argv[2])))
        return 1;
    std::puts("running");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

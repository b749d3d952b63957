// What the desktop program's benchmarks share: the main window as the user starts it,
// timing a run of the command line to set against it, a probe of how long the
// window's event loop is kept from running, and the median of the runs.
#pragma once

#include "message_box_service.h"

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class COrvaneTarnwickApp;

// Answers every box with Ok, so that no run stops for a click nobody makes.
class CSilentBoxes : public CMessageBoxService {
public:
    EMessageResult Show(QWidget* pOwner, const CMessageBoxRequest& request) override;
};

// The application object, a private temp folder as its TempFolderPath, and the main
// window, with silent boxes for both. Settings are read from Qt's test location, never
// the user's. The platform is offscreen unless QT_QPA_PLATFORM or DISPLAY chooses one.
class CBenchWindow {
public:
    // Makes the application object: construct it first thing in main, before any
    // other Qt object. argc must outlive this object.
    CBenchWindow(int& argc, char** argv);
    ~CBenchWindow();
    CBenchWindow(const CBenchWindow&) = delete;
    CBenchWindow& operator=(const CBenchWindow&) = delete;

    // Creates the main window and shows it at size; false when it could not be made.
    [[nodiscard]] bool Show(const QSize& size = QSize(1280, 800));

    // Valid after Show returned true.
    [[nodiscard]] CMainFrame& GetFrame() { return *m_pFrame; }
    [[nodiscard]] QString GetTempFolderPath() const { return m_tempFolder.path(); }

private:
    std::unique_ptr<COrvaneTarnwickApp> m_pApp;
    QTemporaryDir m_tempFolder;
    std::unique_ptr<CMainFrame> m_pFrame;
};

// The N of "--runs N" when argv[nAt] is "--runs", else 3; never below 1.
[[nodiscard]] int ReadRunCount(int argc, char** argv, int nAt);

// Wall-clock seconds of one run of strProgram with args (argv[0] is supplied), its
// output and errors to /dev/null. A run that does not exit with 0 is reported on
// stderr and still timed; a program that cannot be started at all ends this process.
[[nodiscard]] double RunProgramSeconds(const std::string& strProgram, const std::vector<std::string>& args);

// The longest time the event loop did not get to run, and how much of it the window's
// thread itself spent on the CPU (the rest it waited: for a lock, the disk, or its turn
// on a busy machine).
struct CEventLoopBlock {
    double LongestMs = 0;
    double CpuMs = 0;
};

// a when it is at least as long as b, else b.
[[nodiscard]] CEventLoopBlock LongerBlock(const CEventLoopBlock& a, const CEventLoopBlock& b);

// A precise 1 ms timer on the thread that makes the probe (the window's): a late tick
// means the event loop was held up for that long. Only runs of the event loop between
// Start and Stop are seen.
class CEventLoopProbe {
public:
    CEventLoopProbe();
    CEventLoopProbe(const CEventLoopProbe&) = delete;
    CEventLoopProbe& operator=(const CEventLoopProbe&) = delete;

    // Forgets earlier blocks; the first gap runs from here to the first tick.
    void Start();
    void Stop();
    // The longest gap between Start, the ticks seen, and the last tick before Stop.
    [[nodiscard]] const CEventLoopBlock& GetLongestBlock() const { return m_longest; }

private:
    void OnTick();

    QTimer m_timerTick;
    QElapsedTimer m_timerSinceTick;
    double m_dCpuAtTickMs = 0;
    CEventLoopBlock m_longest;
};

// The runs of both sides, the command line's and the window's, printed one line per
// run as they come and as medians at the end, with the longest block of all runs.
class CSideBySideRuns {
public:
    // pszCommand names the command line's side in the lines ("list", "convert").
    explicit CSideBySideRuns(const char* pszCommand) : m_pszCommand(pszCommand) {}

    // strWindowResult says what the window's run made ("20000 rows").
    void Add(double dCliSeconds, double dWindowSeconds, const std::string& strWindowResult, const CEventLoopBlock& block);
    // After at least one Add.
    void PrintMedians() const;

private:
    const char* m_pszCommand;
    std::vector<double> m_vCliSeconds;
    std::vector<double> m_vWindowSeconds;
    CEventLoopBlock m_longest;
};

// The middle value, the upper of the two middle ones for an even count. values must
// not be empty.
[[nodiscard]] double Median(std::vector<double> values);

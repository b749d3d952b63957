#include "worker_tracker.h"

#include <QCoreApplication>

CWorkerTracker::~CWorkerTracker()
{
    WaitForWorker();
}

bool CWorkerTracker::Start(std::function<void()> fnWork)
{
    if (m_bAlive.load())
        return false;
    // The previous worker has returned from its function; only its thread's exit
    // remains, so this join does not wait on any work.
    if (m_thrWorker.joinable())
        m_thrWorker.join();
    m_bAlive.store(true);
    m_thrWorker = std::thread([this, fnWork = std::move(fnWork)] {
        fnWork();
        m_bAlive.store(false);
        // Wakes a WaitForWorker sleeping in the window's event loop.
        if (QCoreApplication* pApp = QCoreApplication::instance())
            QMetaObject::invokeMethod(pApp, [] {}, Qt::QueuedConnection);
    });
    return true;
}

void CWorkerTracker::WaitForWorker()
{
    while (m_bAlive.load())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (m_thrWorker.joinable())
        m_thrWorker.join();
}

/*
 * Carries out a confirmed Stop for the current job.
 */
#include "run_guard.h"

void CRunGuard::Stop()
{
    m_stopJob.request_stop();
    SetProcessRunning(0);
}

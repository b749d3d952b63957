#include "preview_job.h"

#include <exception>

CPreviewJob::CPreviewJob(CPreviewParams params) : m_params(std::move(params)) {}

void CPreviewJob::Run()
{
    // A message that breaks the preview (memory run out on a huge one, say) costs
    // its preview, never the program: one log line, and the panel stays reset.
    try {
        if (m_params.Request) {
            CPreparedPreview preview = PreparePreview(*m_params.Request, m_params.WorkspacePath, m_params.Read);
            // A message that cannot be read shows nothing: the panel stays reset.
            if (preview.Read)
                emit prepared(*m_params.Request, preview);
        }
    } catch (const std::exception& error) {
        emit logEntry(CLogEntry::Make(ELogEntryKind::Text, QStringLiteral("The message could not be previewed: ")
                                                               + QString::fromLocal8Bit(error.what())));
    } catch (...) {
        emit logEntry(CLogEntry::Make(ELogEntryKind::Text,
                                      QStringLiteral("The message could not be previewed: an unexpected error.")));
    }
    emit finished();
}

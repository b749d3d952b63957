/*
 * A background thread reads the listed documents in order and queues them under m_mutex, and Next
 * takes them from the front. m_cvTaken wakes the reader when room frees up or on stop, and
 * m_cvRead wakes Next when a result is queued. The budget counts the attachment bytes queued plus
 * those of the result last taken, which the caller holds until its next call. Without a thread,
 * Next reads each document itself through ReadOne. A failed read is queued like any other result
 * and ends the reading.
 */
#include "notes/dxl/dxl_read_ahead.h"

#include "notes/lnapi/notes_store_reader.h"

#include <new>
#include <system_error>
#include <utility>

namespace {

// Only attachment sizes count toward the byte budget.
int64_t AttachmentBytes(const CStoredDocument& document)
{
    int64_t nBytes = 0;
    for (const LNAttachment& attachment : document.Attachments)
        nBytes += attachment.GetSize();
    return nBytes;
}

} // namespace

CDxlReadAhead::CDxlReadAhead(CNotesStoreReader& reader, const std::vector<std::string>& vecUnids,
                             int64_t nBudgetBytes, size_t nBudgetDocuments)
    : m_reader(reader), m_vecUnids(vecUnids), m_nBudgetBytes(nBudgetBytes), m_nBudgetDocuments(nBudgetDocuments)
{
    try {
        // m_thread is the last member, so every field ReadAll touches is already set.
        m_thread = std::thread([this] { ReadAll(); });
    } catch (const std::system_error&) {
        // std::thread reports that no thread can be had by throwing std::system_error; Next then
        // reads inline.
        m_bInline = true;
    }
}

CDxlReadAhead::~CDxlReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        // The flag is set under the lock so the reader's wait predicate sees it once notify_all
        // wakes it.
        m_bStop = true;
    }
    m_cvTaken.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

CDxlReadAhead::CResult CDxlReadAhead::ReadOne(size_t nIndex)
{
    CResult result;
    try {
        if (m_reader.ReadDocument(m_vecUnids[nIndex], true, &result.Document) == LNNOERROR)
            result.Read = true;
        else
            result.Error = m_reader.GetLastErrorText();
    } catch (const std::bad_alloc&) {
        // The partly filled document is dropped, so only this document fails and reading goes on.
        result.Document = CStoredDocument();
        result.OutOfMemory = true;
    }
    return result;
}

// Called with m_mutex held. With a 16 MiB budget and nothing counted, 0 < 16 MiB lets a 100 MiB
// document be read; further reads then wait until that one has been taken and let go.
bool CDxlReadAhead::MayReadMore() const
{
    // with nothing waiting and nothing large taken, one is read however large it is
    return m_nQueuedBytes + m_nTakenBytes < m_nBudgetBytes && m_queueResults.size() < m_nBudgetDocuments;
}

void CDxlReadAhead::ReadAll()
{
    for (size_t nIndex = 0; nIndex < m_vecUnids.size(); ++nIndex) {
        {
            std::unique_lock lock(m_mutex);
            m_cvTaken.wait(lock, [this] { return m_bStop || MayReadMore(); });
            if (m_bStop)
                return;
        }
        // The read happens outside the lock, so Next can take results in the meantime.
        CResult result = ReadOne(nIndex);
        const bool bFailed = !result.Read && !result.OutOfMemory;
        const int64_t nBytes = AttachmentBytes(result.Document);
        {
            const std::lock_guard lock(m_mutex);
            m_nQueuedBytes += nBytes;
            m_queueResults.emplace_back(std::move(result), nBytes);
        }
        m_cvRead.notify_one();
        // The failure is queued first, so Next still returns it with its Error.
        if (bFailed)
            return;  // the export ends at a database it cannot read
    }
}

CDxlReadAhead::CResult CDxlReadAhead::Next()
{
    if (m_bInline)
        return ReadOne(m_nNextToTake++);
    std::unique_lock lock(m_mutex);
    // Calling again means the previous result was released, so its bytes stop counting and the
    // reader may go on.
    m_nTakenBytes = 0;  // the caller let go of it
    m_cvTaken.notify_one();
    m_cvRead.wait(lock, [this] { return !m_queueResults.empty(); });
    auto [result, nBytes] = std::move(m_queueResults.front());
    m_queueResults.pop_front();
    m_nQueuedBytes -= nBytes;
    // The bytes of this result keep counting until the next call.
    m_nTakenBytes = nBytes;
    ++m_nNextToTake;
    lock.unlock();
    m_cvTaken.notify_one();
    return std::move(result);
}

#include "platform/write_all.h"

#include "platform/file_descriptor.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

void IgnoreSignal(int) {}

// A handler for nSignal without SA_RESTART, so that the signal cuts a blocked write
// short; the old one is put back at the end.
class CInterruptingSignal {
public:
    explicit CInterruptingSignal(int nSignal) : m_nSignal(nSignal)
    {
        struct sigaction action {};
        action.sa_handler = IgnoreSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(m_nSignal, &action, &m_oldAction);
    }
    ~CInterruptingSignal() { ::sigaction(m_nSignal, &m_oldAction, nullptr); }
    CInterruptingSignal(const CInterruptingSignal&) = delete;
    CInterruptingSignal& operator=(const CInterruptingSignal&) = delete;

private:
    int m_nSignal;
    struct sigaction m_oldAction {};
};

std::string Pattern(size_t nSize)
{
    std::string bytes(nSize, '\0');
    for (size_t n = 0; n < nSize; ++n)
        bytes[n] = static_cast<char>(n * 7 + n / 251);
    return bytes;
}

// A write into a full pipe blocks after moving part of the buffer; a signal then ends
// it early with the count moved so far. The rest must still arrive, in order.
TEST(WriteAll, GoesOnAfterASignalCutsAWriteShort)
{
    const CInterruptingSignal interrupting(SIGUSR1);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    CFileDescriptor readEnd(fds[0]);
    CFileDescriptor writeEnd(fds[1]);
    const int nPipeSize = ::fcntl(writeEnd.Get(), F_GETPIPE_SZ);
    ASSERT_GT(nPipeSize, 0);
    const std::string bytes = Pattern(static_cast<size_t>(nPipeSize) * 4 + 123);

    int nResult = -1;
    std::thread writer([&] {
        nResult = WriteAll(writeEnd.Get(), bytes);
        (void)writeEnd.Reset();  // the reader then sees the end
    });
    int nQueued = 0;
    for (int nWait = 0; nWait < 10000 && nQueued < nPipeSize; ++nWait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(::ioctl(readEnd.Get(), FIONREAD, &nQueued), 0);
    }
    ASSERT_EQ(nQueued, nPipeSize) << "the writer never filled the pipe";
    ::pthread_kill(writer.native_handle(), SIGUSR1);

    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GE(n, 0);
        if (n == 0)
            break;
        received.append(buffer, static_cast<size_t>(n));
    }
    writer.join();
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
}

// A file size limit makes the first write short and the next one fail: the failure is
// reported, and what fitted stays written.
TEST(WriteAll, ReportsTheWriteThatFailsAfterAShortOne)
{
    const CTempFolder folder;
    const std::string strPath = folder.PathOf("out");
    CFileDescriptor file(::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.IsValid());
    const std::string bytes = Pattern(10000);

    struct rlimit oldLimit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = oldLimit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int nResult = WriteAll(file.Get(), bytes);
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(nResult, EFBIG);
    EXPECT_EQ(file.Reset(), 0);
    std::ifstream written(strPath, std::ios::binary);
    const std::string strWritten((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(strWritten, bytes.substr(0, 4096));
}

TEST(WriteAll, ReportsADescriptorNotOpenForWriting)
{
    const CTempFolder folder;
    const CFileDescriptor file(::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(WriteAll(file.Get(), "x"), EBADF);
    EXPECT_EQ(WriteAll(file.Get(), ""), 0) << "nothing to write is no failure";
}

}  // namespace

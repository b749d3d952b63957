// The hand-over of a scan's rows: every row runs on the taking thread, in the order
// handed, before its worker goes on; a taker that gives up, or is told that no row
// is at hand, is posted again.

#include "row_hand_over.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

class TestRowHandOver : public QObject {
    Q_OBJECT
private slots:
    void everyRowRunsOnTheTakerInOrderBeforeItsWorkerGoesOn();
    void aRowWithNoneAtHandAfterItEndsTheTakeAtOnce();
};

void TestRowHandOver::everyRowRunsOnTheTakerInOrderBeforeItsWorkerGoesOn()
{
    constexpr int kRows = 3000;
    CRowHandOver handOver;
    std::mutex mtxPosts;
    std::condition_variable cvPosts;
    int nPending = 0;
    int nPosted = 0;
    bool bWorkerDone = false;
    bool bTakerIdle = false;  // its last TakeRows saw no row come

    const std::thread::id takerThread = std::this_thread::get_id();
    std::vector<int> vecRan;
    bool bAllOnTaker = true;
    std::atomic<bool> bAllRanBeforeReturn{true};

    std::thread worker([&] {
        for (int i = 0; i < kRows; ++i) {
            bool bRan = false;
            auto apply = [&, i] {
                vecRan.push_back(i);
                bAllOnTaker = bAllOnTaker && std::this_thread::get_id() == takerThread;
                bRan = true;
            };
            // Some pauses are announced, the others the taker has to wait out.
            const auto eNext = i % 1000 == 999 ? CRowHandOver::ENextRow::Later : CRowHandOver::ENextRow::AtHand;
            handOver.Hand(&apply, [](void* p) { (*static_cast<decltype(apply)*>(p))(); }, eNext, [&] {
                std::lock_guard lock(mtxPosts);
                ++nPending;
                ++nPosted;
                cvPosts.notify_all();
            });
            if (!bRan)
                bAllRanBeforeReturn = false;
            // Now and then the next row comes only after the taker has given up
            // waiting for it: it must be posted again.
            if (i % 500 == 499) {
                std::unique_lock lock(mtxPosts);
                cvPosts.wait(lock, [&] { return bTakerIdle; });
            }
        }
        std::lock_guard lock(mtxPosts);
        bWorkerDone = true;
        cvPosts.notify_all();
    });

    for (;;) {
        {
            std::unique_lock lock(mtxPosts);
            cvPosts.wait(lock, [&] { return nPending > 0 || bWorkerDone; });
            if (nPending == 0)
                break;
            --nPending;
            bTakerIdle = false;
        }
        // A spent slice is taken up again at once, as the window does after its events.
        while (handOver.TakeRows(2ms, 1ms) == CRowHandOver::ETakeEnd::SliceSpent) {
        }
        std::lock_guard lock(mtxPosts);
        bTakerIdle = true;
        cvPosts.notify_all();
    }
    worker.join();

    QCOMPARE(static_cast<int>(vecRan.size()), kRows);
    for (int i = 0; i < kRows; ++i)
        QCOMPARE(vecRan[static_cast<std::size_t>(i)], i);
    QVERIFY(bAllOnTaker);
    QVERIFY(bAllRanBeforeReturn);
    // the first row and the row after each pause but the last
    QVERIFY2(nPosted >= kRows / 500, "the taker was posted again after each pause");
}

void TestRowHandOver::aRowWithNoneAtHandAfterItEndsTheTakeAtOnce()
{
    CRowHandOver handOver;
    std::atomic<int> nPosted{0};
    std::atomic<int> nRan{0};
    auto apply = [&] { ++nRan; };
    std::thread worker([&] {
        for (const auto eNext : {CRowHandOver::ENextRow::AtHand, CRowHandOver::ENextRow::Later})
            handOver.Hand(&apply, [](void* p) { (*static_cast<decltype(apply)*>(p))(); }, eNext, [&] { ++nPosted; });
    });
    while (nPosted.load() == 0)
        std::this_thread::yield();
    // Waiting a minute for a third row would fail the check below.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(handOver.TakeRows(60s, 120s), CRowHandOver::ETakeEnd::NoRowCame);
    QVERIFY2(timer.elapsed() < 30000, "the take ended with the row that had none after it at hand");
    worker.join();
    QCOMPARE(nRan.load(), 2);
    QCOMPARE(nPosted.load(), 1);
}

QTEST_GUILESS_MAIN(TestRowHandOver)
#include "row_hand_over_test.moc"

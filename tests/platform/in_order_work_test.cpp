#include "platform/in_order_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Makers that finish out of turn: every third item takes longer.
void DelaySome(std::size_t nIndex)
{
    if (nIndex % 3 == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

struct CShape {
    std::size_t Count;
    unsigned Threads;
    std::size_t BlockSize;
    std::size_t BlocksAhead;
    std::size_t ResumeBlocks = 1;
};

// A gate that threads wait at until it is opened.
class CGate {
public:
    void Open()
    {
        {
            std::lock_guard lock(m_mtx);
            m_bOpen = true;
        }
        m_cv.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(m_mtx);
        m_cv.wait(lock, [this] { return m_bOpen; });
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    bool m_bOpen = false;
};

}  // namespace

TEST(InOrderWork, EveryItemIsMadeOnceAndConsumedInOrder)
{
    const CShape shapes[] = {
        {0, 4, 3, 0},     {1, 4, 3, 0},   {3, 4, 3, 0},  // no more than one block: on the calling thread
        {100, 3, 7, 2},   {1000, 4, 1, 1},               // the last block short; a ring of one slot
        {257, 2, 32, 0},  {64, 1, 8, 0},                 // the default ring; one thread
        {300, 3, 4, 8, 5}, {300, 2, 4, 3, 9},            // runs of blocks, one longer than the ring
    };
    for (const CShape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.Count << " items, " << shape.Threads << " threads, blocks of "
                                        << shape.BlockSize << ", " << shape.BlocksAhead << " ahead");
        std::vector<std::atomic<int>> made(shape.Count);
        std::vector<std::size_t> consumed;
        const bool bAll = ProduceInOrder(
            shape.Count,
            {.Threads = shape.Threads, .BlockSize = shape.BlockSize, .BlocksAhead = shape.BlocksAhead,
             .ResumeBlocks = shape.ResumeBlocks, .ResumeWait = std::chrono::milliseconds(5)},
            [&](std::size_t i) {
                DelaySome(i);
                made[i].fetch_add(1);
                return std::make_unique<std::string>(std::to_string(i));  // an item that can only be moved
            },
            [&](std::size_t i, std::unique_ptr<std::string>&& pItem) {
                EXPECT_EQ(*pItem, std::to_string(i));
                consumed.push_back(i);
                return true;
            });
        EXPECT_TRUE(bAll);
        ASSERT_EQ(consumed.size(), shape.Count);
        for (std::size_t i = 0; i < shape.Count; ++i) {
            EXPECT_EQ(consumed[i], i);
            EXPECT_EQ(made[i].load(), 1) << "item " << i;
        }
    }
}

TEST(InOrderWork, AConsumerLearnsWhetherTheNextItemIsMadeAlready)
{
    const CShape shapes[] = {{10, 1, 4, 0}, {3, 4, 8, 0}, {200, 2, 8, 0}, {200, 3, 5, 2}};
    for (const bool bCallerMakes : {true, false}) {
        for (const CShape& shape : shapes) {
            SCOPED_TRACE(testing::Message() << shape.Count << " items, " << shape.Threads << " threads, blocks of "
                                            << shape.BlockSize << (bCallerMakes ? ", caller makes" : ""));
            const bool bSpread = shape.Threads > 1 && shape.Count > shape.BlockSize;
            std::vector<std::atomic<bool>> made(shape.Count);
            std::size_t nConsumed = 0;
            (void)ProduceInOrder(
                shape.Count,
                {.Threads = shape.Threads, .BlockSize = shape.BlockSize, .BlocksAhead = shape.BlocksAhead,
                 .CallerMakes = bCallerMakes},
                [&](std::size_t i) {
                    DelaySome(i);
                    made[i] = true;
                    return i;
                },
                [&](std::size_t i, std::size_t&&, bool bNextMade) {
                    ++nConsumed;
                    if (i + 1 == shape.Count) {
                        EXPECT_FALSE(bNextMade) << "the last item";
                        return true;
                    }
                    if (bNextMade) {
                        EXPECT_TRUE(made[i + 1].load()) << "item " << i;
                    }
                    // Spread over threads, a block is made whole before it is consumed.
                    if (bSpread && (i + 1) % shape.BlockSize != 0) {
                        EXPECT_TRUE(bNextMade) << "item " << i;
                    }
                    if (!bSpread) {
                        EXPECT_FALSE(bNextMade) << "item " << i << " made only when it is wanted";
                    }
                    return true;
                });
            EXPECT_EQ(nConsumed, shape.Count);
        }
    }
}

// The consumer waits for item 1, which is made only after item 0 was consumed: it
// then goes on once items 1 to 4 are made, not at item 1. (Item 0 comes after the
// run from it on could not be made within ResumeWait.)
TEST(InOrderWork, AConsumerThatWaitedGoesOnWhenARunOfBlocksIsMade)
{
    CGate gate;
    std::atomic<std::size_t> nMade{0};
    std::vector<std::size_t> madeWhenConsumed;
    (void)ProduceInOrder(
        8, {.Threads = 2, .BlockSize = 1, .BlocksAhead = 6, .CallerMakes = false, .ResumeBlocks = 4,
            .ResumeWait = std::chrono::seconds(1)},
        [&](std::size_t i) {
            if (i > 0) {
                gate.Wait();
                // long enough for the consumer to be waiting for item 1 by then
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return nMade.fetch_add(1) + 1;
        },
        [&](std::size_t i, std::size_t&&) {
            if (i == 0)
                gate.Open();
            madeWhenConsumed.push_back(nMade.load());
            return true;
        });
    ASSERT_EQ(madeWhenConsumed.size(), 8u);
    EXPECT_GE(madeWhenConsumed[1], 5u);
}

// Item 3 is made only after item 2 was consumed, so the run of four blocks from
// item 1 on can never be made: the consumer goes on when ResumeWait has passed.
TEST(InOrderWork, AConsumerWaitsForARunOfBlocksNoLongerThanResumeWait)
{
    CGate gate;
    std::vector<std::size_t> consumed;
    const bool bAll = ProduceInOrder(
        6, {.Threads = 2, .BlockSize = 1, .BlocksAhead = 6, .CallerMakes = false, .ResumeBlocks = 4,
            .ResumeWait = std::chrono::milliseconds(20)},
        [&](std::size_t i) {
            if (i >= 3)
                gate.Wait();
            return i;
        },
        [&](std::size_t i, std::size_t&&) {
            if (i == 2)
                gate.Open();
            consumed.push_back(i);
            return true;
        });
    EXPECT_TRUE(bAll);
    EXPECT_EQ(consumed.size(), 6u);
}

// Each thread that makes items has a State of its own for as long as the work runs;
// on one thread too.
TEST(InOrderWork, EachMakingThreadHasAStateOfItsOwn)
{
    struct CState {
        std::thread::id Owner;
        std::size_t Made = 0;
    };
    for (const CShape& shape : {CShape{5, 4, 8, 0}, CShape{500, 3, 4, 0}, CShape{500, 2, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << shape.Count << " items, " << shape.Threads << " threads");
        std::mutex mtx;
        std::map<std::thread::id, std::set<const CState*>> statesByThread;
        std::size_t nTotal = 0;
        (void)ProduceInOrder<CState>(
            shape.Count, {.Threads = shape.Threads, .BlockSize = shape.BlockSize, .CallerMakes = shape.Threads != 2},
            [&](std::size_t i, CState& state) {
                DelaySome(i);
                if (state.Made == 0)
                    state.Owner = std::this_thread::get_id();
                EXPECT_EQ(state.Owner, std::this_thread::get_id());
                std::lock_guard lock(mtx);
                statesByThread[state.Owner].insert(&state);
                return ++state.Made;
            },
            [&](std::size_t, std::size_t&& nMadeBefore) {
                nTotal += nMadeBefore > 0 ? 1 : 0;
                return true;
            });
        EXPECT_EQ(nTotal, shape.Count);
        for (const auto& [owner, states] : statesByThread)
            EXPECT_EQ(states.size(), 1u);
    }
}

TEST(InOrderWork, MakersStayABoundedNumberOfBlocksAhead)
{
    constexpr std::size_t kBlock = 4;
    constexpr std::size_t kAhead = 3;
    std::atomic<std::size_t> nMade{0};
    std::size_t nMostAhead = 0;
    const bool bAll = ProduceInOrder(
        400, {.Threads = 4, .BlockSize = kBlock, .BlocksAhead = kAhead},
        [&](std::size_t) { return nMade.fetch_add(1); },
        [&](std::size_t i, std::size_t) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));  // a slow consumer
            nMostAhead = std::max(nMostAhead, nMade.load() - i);
            return true;
        });
    EXPECT_TRUE(bAll);
    // Besides the block being consumed, at most kAhead others are made or being made.
    EXPECT_LE(nMostAhead, (kAhead + 1) * kBlock);
}

TEST(InOrderWork, AConsumerThatStopsEndsTheWorkSoon)
{
    std::atomic<std::size_t> nMade{0};
    std::vector<std::size_t> consumed;
    const bool bAll = ProduceInOrder(
        100000, {.Threads = 3, .BlockSize = 8, .BlocksAhead = 4},
        [&](std::size_t i) {
            nMade.fetch_add(1);
            return i;
        },
        [&](std::size_t i, std::size_t) {
            consumed.push_back(i);
            return i < 50;
        });
    EXPECT_FALSE(bAll);
    ASSERT_EQ(consumed.size(), 51u);  // 0..49 go on, 50 stops
    EXPECT_EQ(consumed.back(), 50u);
    EXPECT_LE(nMade.load(), (50u / 8 + 1 + 4) * 8);  // the stopping block and four ahead
}

TEST(InOrderWork, AFailureWhileMakingReachesTheCallerAfterTheItemsBeforeIt)
{
    for (const unsigned nThreads : {1u, 3u}) {
        SCOPED_TRACE(testing::Message() << nThreads << " threads");
        std::vector<std::size_t> consumed;
        EXPECT_THROW(ProduceInOrder(
                         200, {.Threads = nThreads, .BlockSize = 16},
                         [](std::size_t i) {
                             if (i == 70)
                                 throw std::runtime_error("unreadable");
                             return i;
                         },
                         [&](std::size_t i, std::size_t) {
                             consumed.push_back(i);
                             return true;
                         }),
                     std::runtime_error);
        ASSERT_EQ(consumed.size(), 70u);
        EXPECT_EQ(consumed.back(), 69u);
    }
}

TEST(InOrderWork, AFailureWhileConsumingStopsTheMakers)
{
    EXPECT_THROW(ProduceInOrder(
                     100000, {.Threads = 2, .BlockSize = 8},
                     [](std::size_t i) { return i; },
                     [](std::size_t i, std::size_t) -> bool {
                         if (i == 20)
                             throw std::runtime_error("no room for the output");
                         return true;
                     }),
                 std::runtime_error);
}

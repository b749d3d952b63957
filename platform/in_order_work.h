#pragma once
// Work spread over threads whose results are still taken in order.
//
// ProduceInOrder makes items 0 .. nCount-1 with fnProduce on worker threads, a
// block of consecutive items at a time, and hands each to fnConsume on the calling
// thread, in index order. Only a bounded number of blocks is made ahead of the one
// being consumed, so a folder of any size is held a few blocks at a time, and a
// consumer that stops early leaves little work wasted.
//
// Reading and parsing one message after another keeps one processor busy while the
// others idle; listing a folder is such work, and its lines must still come out in
// the folder's order.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

struct CInOrderOptions {
    unsigned Threads = 0;         // threads that make items, the caller's included; 0 is one per processor
    std::size_t BlockSize = 32;   // items a thread makes before it hands them on
    std::size_t BlocksAhead = 0;  // blocks made ahead of the consumer; 0 is four per thread
    // Whether the calling thread makes blocks while its next one is not ready. A
    // caller that hands each item on to another thread and waits for it keeps its
    // processor for that hand-over instead, and Threads threads are started.
    bool CallerMakes = true;
    // A consumer that had to wait for its next block goes on only once this many
    // blocks from it on are made (or all that are left), or ResumeWait has passed
    // since its block was made: it takes items in runs rather than a block at a
    // time. 1 goes on at once.
    std::size_t ResumeBlocks = 1;
    std::chrono::milliseconds ResumeWait{0};
};

// The processors this process may be scheduled on, at least 1.
unsigned CountUsableProcessors();

// fnProduce(std::size_t index) returns an item; it runs on several threads at once
// (the calling thread among them, while its next block is not ready), so it must
// only read what they share. fnConsume(std::size_t index, Item&&) runs on
// the calling thread and returns false to stop: no item after it is consumed, and
// the threads stop after the item each is making. A consumer that also takes a
// bool, fnConsume(index, Item&&, bNextMade), learns whether the next item is made
// already: one that hands items on can tell its receiver whether to wait for more. Returns false when fnConsume
// stopped the work. With one thread, or no more items than one block, everything
// runs on the calling thread, item by item. An exception from fnProduce reaches the
// caller after the items made before it in its block were consumed.
//
// ProduceInOrder<State> gives each thread that makes items a State of its own, made
// by State{} and kept until the work ends, and calls fnProduce(index, State&): a
// buffer that a thread reuses from one item to the next, say.
template <class State = void, class Produce, class Consume>
bool ProduceInOrder(std::size_t nCount, const CInOrderOptions& options, Produce&& fnProduce, Consume&& fnConsume)
{
    struct CNoState {};
    using ThreadState = std::conditional_t<std::is_void_v<State>, CNoState, State>;
    auto produce = [&](std::size_t nIndex, [[maybe_unused]] ThreadState& state) {
        if constexpr (std::is_void_v<State>)
            return fnProduce(nIndex);
        else
            return fnProduce(nIndex, state);
    };
    using Item = std::invoke_result_t<decltype(produce)&, std::size_t, ThreadState&>;
    const unsigned nThreads = options.Threads != 0 ? options.Threads : CountUsableProcessors();
    const std::size_t nBlockSize = std::max<std::size_t>(1, options.BlockSize);
    constexpr bool bWantsNextMade = std::is_invocable_v<Consume&, std::size_t, Item&&, bool>;
    auto consume = [&](std::size_t nIndex, Item&& item, bool bNextMade) -> bool {
        if constexpr (bWantsNextMade)
            return fnConsume(nIndex, std::move(item), bNextMade);
        else
            return fnConsume(nIndex, std::move(item));
    };
    if (nThreads <= 1 || nCount <= nBlockSize) {
        // each item is made only when it is wanted
        ThreadState state{};
        for (std::size_t i = 0; i < nCount; ++i)
            if (!consume(i, produce(i, state), false))
                return false;
        return true;
    }

    const std::size_t nBlocks = (nCount + nBlockSize - 1) / nBlockSize;
    const std::size_t nAhead = options.BlocksAhead != 0 ? options.BlocksAhead : std::size_t{4} * nThreads;
    const std::size_t nResume = std::clamp<std::size_t>(options.ResumeBlocks, 1, nAhead);
    struct CSlot {
        std::vector<Item> Items;
        std::exception_ptr Error;
        bool bMade = false;
    };
    std::vector<CSlot> vecSlots(nAhead);  // block b in vecSlots[b % nAhead]
    std::mutex mtx;
    std::condition_variable cvMade;  // the consumer waits for its next block
    std::condition_variable cvRoom;  // makers wait for a free slot
    std::size_t nNextBlock = 0;      // the next block to make; under mtx
    std::size_t nConsumed = 0;       // blocks taken by the consumer; under mtx
    unsigned nWaitingMakers = 0;     // under mtx
    bool bStop = false;              // under mtx
    std::atomic<bool> bStopping{false};

    // Makes block nBlock, which the caller has claimed, and puts it in its slot.
    auto makeBlock = [&](std::size_t nBlock, ThreadState& state) {
        const std::size_t nFirst = nBlock * nBlockSize;
        const std::size_t nEnd = std::min(nCount, nFirst + nBlockSize);
        std::vector<Item> items;
        items.reserve(nEnd - nFirst);
        std::exception_ptr error;
        try {
            for (std::size_t i = nFirst; i < nEnd && !bStopping.load(std::memory_order_relaxed); ++i)
                items.push_back(produce(i, state));
        } catch (...) {
            error = std::current_exception();
        }
        bool bWanted = false;
        {
            std::lock_guard lock(mtx);
            CSlot& slot = vecSlots[nBlock % nAhead];
            slot.Items = std::move(items);
            slot.Error = std::move(error);
            slot.bMade = true;
            bWanted = nBlock >= nConsumed && nBlock < nConsumed + nResume;  // one the consumer may wait for
        }
        if (bWanted)
            cvMade.notify_one();
    };
    // Under mtx: whether the next block may be made now.
    auto hasRoom = [&] { return !bStop && nNextBlock < nBlocks && nNextBlock < nConsumed + nAhead; };

    auto make = [&] {
        ThreadState state{};
        for (;;) {
            std::size_t nBlock = 0;
            {
                std::unique_lock lock(mtx);
                ++nWaitingMakers;
                cvRoom.wait(lock, [&] { return bStop || nNextBlock >= nBlocks || hasRoom(); });
                --nWaitingMakers;
                if (!hasRoom())
                    return;
                nBlock = nNextBlock++;
            }
            makeBlock(nBlock, state);
        }
    };

    // Stops and joins the makers however the consumer leaves.
    struct CMakers {
        std::vector<std::thread> Threads;
        std::function<void()> Stop;
        ~CMakers()
        {
            Stop();
            for (std::thread& thread : Threads)
                thread.join();
        }
    } makers;
    makers.Stop = [&] {
        bStopping.store(true, std::memory_order_relaxed);
        {
            std::lock_guard lock(mtx);
            bStop = true;
        }
        cvRoom.notify_all();
    };
    // A calling thread that makes blocks counts as one of the threads.
    const unsigned nMakers = static_cast<unsigned>(std::min<std::size_t>(options.CallerMakes ? nThreads - 1 : nThreads, nBlocks));
    makers.Threads.reserve(nMakers);
    for (unsigned i = 0; i < nMakers; ++i)
        makers.Threads.emplace_back(make);

    // Under mtx: whether the blocks from nBlock on that a waiting consumer gathers are made.
    auto isGathered = [&](std::size_t nBlock) {
        const std::size_t nEnd = std::min(nBlocks, nBlock + nResume);
        for (std::size_t b = nBlock; b < nEnd; ++b)
            if (!vecSlots[b % nAhead].bMade)
                return false;
        return true;
    };

    ThreadState callerState{};
    for (std::size_t nBlock = 0; nBlock < nBlocks; ++nBlock) {
        std::vector<Item> items;
        std::exception_ptr error;
        bool bRoomWanted = false;
        {
            std::unique_lock lock(mtx);
            CSlot& slot = vecSlots[nBlock % nAhead];
            bool bWaited = false;
            while (!slot.bMade) {
                if (options.CallerMakes && hasRoom()) {
                    const std::size_t nOther = nNextBlock++;
                    lock.unlock();
                    makeBlock(nOther, callerState);
                    lock.lock();
                } else {
                    cvMade.wait(lock);
                    bWaited = true;
                }
            }
            if (bWaited && nResume > 1) {
                const auto resumeBy = std::chrono::steady_clock::now() + options.ResumeWait;
                (void)cvMade.wait_until(lock, resumeBy, [&] { return isGathered(nBlock); });
            }
            items = std::move(slot.Items);
            error = std::move(slot.Error);
            slot = CSlot{};
            nConsumed = nBlock + 1;
            bRoomWanted = nWaitingMakers > 0;
        }
        if (bRoomWanted)
            cvRoom.notify_all();
        const std::size_t nFirst = nBlock * nBlockSize;
        for (std::size_t k = 0; k < items.size(); ++k) {
            bool bNextMade = k + 1 < items.size();
            if (bWantsNextMade && !bNextMade && !error && nBlock + 1 < nBlocks) {
                std::lock_guard lock(mtx);
                bNextMade = vecSlots[(nBlock + 1) % nAhead].bMade;  // no other block can be in that slot now
            }
            if (!consume(nFirst + k, std::move(items[k]), bNextMade))
                return false;
        }
        if (error)
            std::rethrow_exception(error);
    }
    return true;
}

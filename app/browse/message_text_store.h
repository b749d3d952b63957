#pragma once
// The texts of a listing's rows (their cells and file names), kept in large chunks
// that the next listing writes over. The rows of a folder of 20,000 messages then
// take about a hundred allocations instead of five each, they are freed all at once,
// and the next listing writes to memory the process has: new memory costs a page
// fault per page, about ten microseconds each on a virtual machine.
//
// Threads keep texts at the same time, each through a writer of its own; a row
// holds views of its texts, which stay valid until Reuse.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

class CMessageTextStore {
public:
    // One thread's place in the store: the free part of the chunk it fills. A writer
    // is used by one thread, with one store, and not after that store's Reuse.
    class CWriter {
    private:
        friend class CMessageTextStore;
        char* m_pNext = nullptr;
        char* m_pEnd = nullptr;
    };

    // A copy of text in the store.
    [[nodiscard]] std::u16string_view Keep(CWriter& writer, std::u16string_view text);
    [[nodiscard]] std::string_view Keep(CWriter& writer, std::string_view text);

    // Every text kept so far is let go, and its memory is written over by the texts
    // kept next; the memory is kept for as many texts as were kept since the last
    // Reuse. No writer may be in use meanwhile.
    void Reuse();

    // Bytes of a chunk; a text longer than a quarter of one gets a chunk of its own.
    static constexpr std::size_t kChunkSize = std::size_t{64} << 10;

private:
    struct CChunk {
        std::unique_ptr<char[]> Bytes;
        std::size_t Size = 0;
    };

    // nBytes bytes, at an address that is a multiple of nAlign, from the writer's
    // chunk or a new one.
    [[nodiscard]] char* Allocate(CWriter& writer, std::size_t nBytes, std::size_t nAlign);
    // A chunk for a writer: a free one, or new memory.
    [[nodiscard]] char* TakeChunk(CWriter& writer);
    [[nodiscard]] char* TakeOwnChunk(std::size_t nBytes);

    std::mutex m_mtxChunks;
    std::vector<CChunk> m_vecChunks;  // those in use first
    std::size_t m_nInUse = 0;         // under m_mtxChunks
};

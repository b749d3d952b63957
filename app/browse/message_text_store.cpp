/*
 * Copies row texts into chunks of kChunkSize bytes. Each writer fills its own chunk from the
 * front, so threads take the mutex only when a chunk runs out. m_vecChunks keeps the chunks in use
 * before the free ones. TakeChunk hands out the first free chunk or a new one, and TakeOwnChunk
 * puts a long text's exact-size chunk among those in use. Reuse marks every chunk free again.
 */
#include "message_text_store.h"

#include <cstdint>
#include <cstring>

std::u16string_view CMessageTextStore::Keep(CWriter& writer, std::u16string_view text)
{
    // An empty text takes no memory; the empty view needs none.
    if (text.empty())
        return {};
    char* pCopy = Allocate(writer, text.size() * sizeof(char16_t), alignof(char16_t));
    std::memcpy(pCopy, text.data(), text.size() * sizeof(char16_t));
    return {reinterpret_cast<const char16_t*>(pCopy), text.size()};
}

std::string_view CMessageTextStore::Keep(CWriter& writer, std::string_view text)
{
    if (text.empty())
        return {};
    char* pCopy = Allocate(writer, text.size(), 1);
    std::memcpy(pCopy, text.data(), text.size());
    return {pCopy, text.size()};
}

void CMessageTextStore::Reuse()
{
    std::lock_guard lock(m_mtxChunks);
    // Chunks the last listing did not need, and chunks of single long texts, go.
    m_vecChunks.resize(m_nInUse);
    std::erase_if(m_vecChunks, [](const CChunk& chunk) { return chunk.Size != kChunkSize; });
    m_nInUse = 0;
}

char* CMessageTextStore::Allocate(CWriter& writer, std::size_t nBytes, std::size_t nAlign)
{
    // Above kChunkSize / 4, which is 16,384 bytes, a text gets memory of exactly its size outside
    // any writer's chunk.
    if (nBytes > kChunkSize / 4)
        return TakeOwnChunk(nBytes);
    for (;;) {
        if (writer.m_pNext != nullptr) {
            const auto nAddress = reinterpret_cast<std::uintptr_t>(writer.m_pNext);
            // Pads up to the next multiple of nAlign: an odd address with nAlign 2 moves one byte
            // on. When the rest of the chunk is too small, it is left unused and the loop takes
            // another chunk. A fresh chunk always fits a text of at most a quarter of a chunk.
            char* pStart = writer.m_pNext + ((nAlign - nAddress % nAlign) % nAlign);
            if (pStart <= writer.m_pEnd && static_cast<std::size_t>(writer.m_pEnd - pStart) >= nBytes) {
                writer.m_pNext = pStart + nBytes;
                return pStart;
            }
        }
        writer.m_pNext = TakeChunk(writer);
    }
}

char* CMessageTextStore::TakeChunk(CWriter& writer)
{
    std::lock_guard lock(m_mtxChunks);
    if (m_nInUse == m_vecChunks.size())
        m_vecChunks.push_back({std::make_unique_for_overwrite<char[]>(kChunkSize), kChunkSize});
    char* pChunk = m_vecChunks[m_nInUse++].Bytes.get();
    // Every free chunk is kChunkSize long: Reuse drops own chunks, and TakeOwnChunk places them
    // among those in use.
    writer.m_pEnd = pChunk + kChunkSize;
    return pChunk;
}

char* CMessageTextStore::TakeOwnChunk(std::size_t nBytes)
{
    std::lock_guard lock(m_mtxChunks);
    CChunk chunk{std::make_unique_for_overwrite<char[]>(nBytes), nBytes};
    char* pBytes = chunk.Bytes.get();
    // In use, so among the first m_nInUse: a free chunk that was there moves to the end.
    m_vecChunks.push_back(std::move(chunk));
    std::swap(m_vecChunks[m_nInUse], m_vecChunks.back());
    ++m_nInUse;
    return pBytes;
}

/*
 * Replaces the global operator new and delete with malloc and free, and fails any request at or
 * above a shared threshold, which CAllocationLimit sets on construction and resets to SIZE_MAX on
 * destruction.
 */
#include "allocation_limit.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> s_nFailFrom{SIZE_MAX};

} // namespace

CAllocationLimit::CAllocationLimit(std::size_t nBytes)
{
    s_nFailFrom = nBytes;
}

CAllocationLimit::~CAllocationLimit()
{
    s_nFailFrom = SIZE_MAX;
}

void* operator new(std::size_t nSize)
{
    if (nSize >= s_nFailFrom.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* p = std::malloc(nSize == 0 ? 1 : nSize))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

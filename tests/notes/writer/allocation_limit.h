#pragma once
// Memory that runs out on demand: while a CAllocationLimit lives, every operator new
// of at least its number of bytes throws std::bad_alloc. The test program that links
// allocation_limit.cpp replaces the global operator new for this.

#include <cstddef>

class CAllocationLimit {
public:
    explicit CAllocationLimit(std::size_t nBytes);
    ~CAllocationLimit();
    CAllocationLimit(const CAllocationLimit&) = delete;
    CAllocationLimit& operator=(const CAllocationLimit&) = delete;
};

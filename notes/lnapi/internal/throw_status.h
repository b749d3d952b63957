#pragma once
// The calls whose statuses the document writer does not examine report failure by
// throwing the status itself, so that `catch (unsigned long)` receives it.

#include "notes/lnapi/ln_status.h"

#include <new>

[[noreturn]] inline void ThrowLnStatus(LNSTATUS nStatus)
{
    throw nStatus;
}

// Runs body, turning an allocation failure into LNERR_OUT_OF_MEMORY: what leaves the
// layer is a status, never std::bad_alloc. The throwing calls rethrow it as their
// status; the others return it.
template <typename TBody>
LNSTATUS ThrowingOnlyStatuses(TBody&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        ThrowLnStatus(LNERR_OUT_OF_MEMORY);
    }
}

template <typename TBody>
LNSTATUS ReturningStatus(TBody&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return LNERR_OUT_OF_MEMORY;
    }
}

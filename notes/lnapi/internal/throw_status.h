#pragma once
// The calls whose statuses the document writer does not examine report failure by
// throwing the status itself, so that `catch (unsigned long)` receives it.

#include "notes/lnapi/ln_status.h"

[[noreturn]] inline void ThrowLnStatus(LNSTATUS nStatus)
{
    throw nStatus;
}

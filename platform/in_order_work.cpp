#include "platform/in_order_work.h"

#include <sched.h>

unsigned CountUsableProcessors()
{
    // The affinity mask, not the machine's count: a container or taskset may give
    // this process fewer processors than the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int nCount = CPU_COUNT(&set);
        if (nCount > 0)
            return static_cast<unsigned>(nCount);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

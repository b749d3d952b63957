/*
 * Fills nBytes bytes from getrandom, with std::random_device supplying any bytes the kernel did
 * not, and writes them as upper case hexadecimal, high nibble first.
 */
#include "notes/lnapi/internal/random_id.h"

#include <sys/random.h>

#include <random>
#include <vector>

std::string MakeRandomHexId(int nBytes)
{
    std::vector<unsigned char> vBytes(static_cast<size_t>(nBytes));
    size_t nFilled = 0;
    // getrandom may fill only part of the buffer, so it is called again for the rest; an error or
    // a zero return stops the loop and leaves the remainder to the fallback.
    while (nFilled < vBytes.size()) {
        const ssize_t nGot = getrandom(vBytes.data() + nFilled, vBytes.size() - nFilled, 0);
        if (nGot <= 0) break;
        nFilled += static_cast<size_t>(nGot);
    }
    if (nFilled < vBytes.size()) {
        std::random_device device;
        for (size_t i = nFilled; i < vBytes.size(); ++i) {
            vBytes[i] = static_cast<unsigned char>(device());
        }
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string strId;
    strId.reserve(vBytes.size() * 2);
    for (unsigned char b : vBytes) {
        strId += kHex[b >> 4];
        strId += kHex[b & 0x0F];
    }
    return strId;
}

// Arbitrary bytes as the packed items of a document, as a damaged database would hand
// them to the store. Reading must never go wrong; what reads as items must pack to a
// record that reads back as the same items.
#include "notes/lnapi/internal/packed_items.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string_view bytes(reinterpret_cast<const char*>(pData), nSize);
    std::vector<LNItem> vItems;
    if (!UnpackItems(bytes, &vItems)) {
        if (!vItems.empty()) std::abort();  // a refused record leaves the output alone
        return 0;
    }
    std::string record;
    if (!PackItems(vItems, INT64_MAX, &record)) std::abort();
    std::vector<LNItem> vAgain;
    if (!UnpackItems(record, &vAgain)) std::abort();
    if (vAgain != vItems) std::abort();
    return 0;
}

// Arbitrary bytes as a message: loaded as given (so a read past the end of the data
// is caught) and through the line-end rule of ReadEmlFile, then everything a reader
// sees of it is built: summary, preview, bodies, attachment names and the `inspect`
// JSON.
#include "cli/inspect_command.h"

#include "mail/eml_file.h"
#include "mail/mail_parts.h"
#include "mail/mail_summary.h"
#include "mime/mime_message.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

void BuildEverything(const char* pData, int64_t nLength)
{
    const CMailReadOptions options;
    CMimeMessage message;
    (void)message.Load(pData, nLength);
    (void)BuildMailSummary(message, options);
    (void)BuildMailPreview(message, options);
    (void)BuildMailBodies(message, options);
    std::vector<const CMimeBody*> leaves;
    message.CollectLeafParts(leaves);
    for (const CMimeBody* pPart : leaves)
        (void)GetAttachmentDisplayName(*pPart, options);
    (void)BuildInspectJson(message, options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const auto* pBytes = reinterpret_cast<const char*>(pData);
    BuildEverything(pBytes, static_cast<int64_t>(nSize));

    CEmlBuffer buffer;
    if (MakeEmlBuffer(std::string_view(pBytes, nSize), buffer) == EReadFileStatus::Ok)
        BuildEverything(buffer.Data.get(), buffer.Length);
    return 0;
}

// Arbitrary bytes as a header field value: decoded through the field coders and
// made text as the message list shows it. A value without a NUL byte of its own must
// decode to bytes without one (a decoded word must never end the text early), the
// coder interface must give what the one-call decode gives, and a whole field line
// must parse.
#include "mail/mail_text.h"
#include "mime/mime_field_code.h"
#include "mime/mime_header.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string_view value(reinterpret_cast<const char*>(pData), nSize);

    std::string strDecoded, strCharset;
    CFieldCodeBase::DecodeValue(value, false, strDecoded, strCharset);
    if (value.find('\0') == std::string_view::npos && strDecoded.find('\0') != std::string::npos) std::abort();

    CFieldCodeText coder;
    coder.SetInput(value.data(), static_cast<int64_t>(value.size()), false);
    // one byte more than the bound: a coder given no room at all does not decode, and
    // records no charset
    std::string strCoded(static_cast<size_t>(coder.GetOutputLength()) + 1, '\0');
    strCoded.resize(static_cast<size_t>(coder.GetOutput(strCoded.data(), static_cast<int64_t>(strCoded.size()))));
    if (strCoded != strDecoded || coder.GetCharset() != strCharset) std::abort();

    (void)DecodeMailText(UnfoldHeaderText(strDecoded), strCharset, CMailReadOptions());

    const std::string strLine = "Subject: " + std::string(value) + "\r\n";
    CMimeHeaderField field;
    if (field.Load(strLine.data(), static_cast<int64_t>(strLine.size())) > 0)
        (void)DecodeMailText(UnfoldHeaderText(field.GetValue()), field.GetCharset(), CMailReadOptions());
    return 0;
}

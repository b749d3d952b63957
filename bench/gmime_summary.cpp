// Fairness of the comparison, step by step against what our ReadEmlFile +
// BuildMailSummary do:
// - Reading: both read the whole file into one heap buffer with plain read(2). GMime's
//   buffer is the GByteArray its memory stream takes over, so GMime parses it in place
//   without a copy; our reader may rewrite a bare-LF file to CR LF (GMime needs no such
//   step: that cost is ours by design and is counted).
// - Parsing: g_mime_parser_construct_message with default options builds the whole
//   tree, header fields and address lists included.
// - Header texts: To and From as GMime formats its parsed address lists for display
//   (encoded words decoded), Subject decoded, Date as written; then all four turned into
//   UTF-16, because the product's summary is wide text.
// - Content: our loader decodes every part's content (base64, quoted-printable, or a
//   copy for 7bit/8bit) into memory when the message is loaded, attachments included.
//   GMime decodes lazily, so every leaf part's content is written through
//   g_mime_data_wrapper_write_to_stream, which runs the transfer decoder, into a null
//   stream. That spares GMime storing the decoded bytes (ours allocates and keeps them),
//   so the comparison leans, slightly, in GMime's favour.
// - Attachment mark: a leaf part with a file name (Content-Disposition filename, else
//   Content-Type name, RFC 2231 forms included) or a disposition of "attachment", as our
//   rule says. An attached message/rfc822 is parsed by GMime into a message of its own;
//   ours keeps it as one leaf whose content is the embedded bytes. Each library does
//   what it naturally does with it (under 1% of the generated messages).

#include "gmime_summary.h"

#include "bench_corpus.h"

#include <gmime/gmime.h>

namespace {

struct CGObjectUnref {
    void operator()(gpointer p) const
    {
        if (p != nullptr)
            g_object_unref(p);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, CGObjectUnref>;

struct CGFree {
    void operator()(gpointer p) const { g_free(p); }
};

std::u16string Utf16FromUtf8(const char* psz)
{
    if (psz == nullptr || *psz == '\0')
        return {};
    glong nUnits = 0;
    std::unique_ptr<gunichar2, CGFree> pUnits(g_utf8_to_utf16(psz, -1, nullptr, &nUnits, nullptr));
    if (!pUnits)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(pUnits.get()), static_cast<size_t>(nUnits));
}

std::u16string AddressListText(InternetAddressList* pList)
{
    if (pList == nullptr || internet_address_list_length(pList) == 0)
        return {};
    std::unique_ptr<char, CGFree> psz(internet_address_list_to_string(pList, nullptr, FALSE));
    return Utf16FromUtf8(psz.get());
}

}  // namespace

CGMimeLibrary::CGMimeLibrary()
{
    g_mime_init();
}

CGMimeLibrary::~CGMimeLibrary()
{
    g_mime_shutdown();
}

struct CGMimeSummarizer::CState {
    GObjectPtr<GMimeStream> pSink{g_mime_stream_null_new()};

    // Decodes every leaf's content and sets bHasAttachment at the first attachment.
    int64_t WalkParts(GMimeObject* pObject, bool& bHasAttachment)
    {
        if (GMIME_IS_MULTIPART(pObject)) {
            GMimeMultipart* pMultipart = GMIME_MULTIPART(pObject);
            int64_t nDecoded = 0;
            const int nCount = g_mime_multipart_get_count(pMultipart);
            for (int i = 0; i < nCount; ++i)
                nDecoded += WalkParts(g_mime_multipart_get_part(pMultipart, i), bHasAttachment);
            return nDecoded;
        }
        if (GMIME_IS_MESSAGE_PART(pObject)) {
            if (!bHasAttachment) {
                GMimeContentDisposition* pDisposition = g_mime_object_get_content_disposition(pObject);
                bHasAttachment = g_mime_object_get_content_disposition_parameter(pObject, "filename") != nullptr ||
                                 g_mime_object_get_content_type_parameter(pObject, "name") != nullptr ||
                                 (pDisposition != nullptr && g_mime_content_disposition_is_attachment(pDisposition));
            }
            return 0;
        }
        if (!GMIME_IS_PART(pObject))
            return 0;
        GMimePart* pPart = GMIME_PART(pObject);
        if (!bHasAttachment)
            bHasAttachment = g_mime_part_get_filename(pPart) != nullptr || g_mime_part_is_attachment(pPart);
        GMimeDataWrapper* pContent = g_mime_part_get_content(pPart);
        if (pContent == nullptr)
            return 0;
        const ssize_t nWritten = g_mime_data_wrapper_write_to_stream(pContent, pSink.get());
        return nWritten > 0 ? nWritten : 0;
    }
};

CGMimeSummarizer::CGMimeSummarizer() : m_pState(std::make_unique<CState>()) {}

CGMimeSummarizer::~CGMimeSummarizer() = default;

bool CGMimeSummarizer::Summarize(const std::string& path, CBenchSummary& out)
{
    out = CBenchSummary{};
    GByteArray* pArray = nullptr;
    const bool bRead = ReadWholeFile(path, [&](int64_t nSize) -> char* {
        pArray = g_byte_array_sized_new(static_cast<guint>(nSize));
        g_byte_array_set_size(pArray, static_cast<guint>(nSize));
        return reinterpret_cast<char*>(pArray->data);
    });
    if (!bRead) {
        if (pArray != nullptr)
            g_byte_array_unref(pArray);
        return false;
    }
    // the memory stream owns the array from here on
    GObjectPtr<GMimeStream> pStream(g_mime_stream_mem_new_with_byte_array(pArray));
    GObjectPtr<GMimeParser> pParser(g_mime_parser_new_with_stream(pStream.get()));
    GObjectPtr<GMimeMessage> pMessage(g_mime_parser_construct_message(pParser.get(), nullptr));
    if (!pMessage)
        return false;

    out.ToText = AddressListText(g_mime_message_get_to(pMessage.get()));
    out.FromText = AddressListText(g_mime_message_get_from(pMessage.get()));
    out.SubjectText = Utf16FromUtf8(g_mime_message_get_subject(pMessage.get()));
    out.DateText = Utf16FromUtf8(g_mime_object_get_header(GMIME_OBJECT(pMessage.get()), "Date"));
    if (GMimeObject* pBody = g_mime_message_get_mime_part(pMessage.get()))
        m_nDecodedBytes += m_pState->WalkParts(pBody, out.HasAttachment);
    return true;
}

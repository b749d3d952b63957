/*
 * Builds tables that map names to factory pointers, and makes coders and body parts from them.
 * Every Register call goes through RegisterRow, which keeps at most one row per name (ASCII case
 * ignored) and puts the newest row first. Every Create call goes through FindRow and falls back to
 * a plain base object when no row matches or the row's factory returns null. Instance() fills one
 * registry with the standard rows inside a function-local static. The standard rows include no
 * body parts, so HasBodyPartClasses() is false for Instance().
 */
#include "mime_coder_registry.h"

#include <algorithm>

#include "mime_body.h"
#include "mime_char.h"
#include "mime_code.h"
#include "mime_field_code.h"

namespace {

template <class Row, class Factory>
void RegisterRow(std::vector<Row>& table, std::string_view name, Factory factory)
{
    // Erasing before inserting keeps one row per name, so a later registration replaces an earlier
    // one.
    std::erase_if(table, [name](const Row& row) { return EqualsNoCase(row.Name, name); });
    // A null factory inserts nothing, so registering null removes the name.
    if (factory) table.insert(table.begin(), Row{std::string(name), factory});
}

template <class Row>
const Row* FindRow(const std::vector<Row>& table, std::string_view name)
{
    // This is a linear scan that returns the first case-insensitive match; RegisterRow keeps names
    // unique, so the first match is the only one.
    for (const Row& row : table)
        if (EqualsNoCase(row.Name, name)) return &row;
    return nullptr;
}

// Fits each concrete type to the plain function-pointer factory types: the unique_ptr<T> converts
// to unique_ptr<Base>, so &Make<T, Base> can be stored in a table row.
template <class T, class Base>
std::unique_ptr<Base> Make()
{
    return std::make_unique<T>();
}

} // namespace

const CMimeCoderRegistry& CMimeCoderRegistry::Instance()
{
    // The lambda fills a local registry and returns it, so the static is const from the start; C++
    // runs this initialisation once, even when several threads make the first call together.
    static const CMimeCoderRegistry registry = [] {
        CMimeCoderRegistry r;
        r.RegisterStandardCoders();
        return r;
    }();
    return registry;
}

void CMimeCoderRegistry::RegisterStandardCoders()
{
    RegisterTransferCoder("quoted-printable", &Make<CMimeCodeQP, CMimeCodeBase>);
    RegisterTransferCoder("base64", &Make<CMimeCodeBase64, CMimeCodeBase>);

    // Each field name gets its own row pointing at a shared factory; lookup ignores case, so
    // "subject" finds the "Subject" row.
    for (const char* name : {"Subject", "Comments", "Content-Description"})
        RegisterFieldCoder(name, &Make<CFieldCodeText, CFieldCodeBase>);
    for (const char* name : {"From", "To", "Resent-To", "Cc", "Resent-Cc", "Bcc", "Resent-Bcc", "Reply-To",
                             "Resent-Reply-To"})
        RegisterFieldCoder(name, &Make<CFieldCodeAddress, CFieldCodeBase>);
    for (const char* name : {"Content-Type", "Content-Disposition"})
        RegisterFieldCoder(name, &Make<CFieldCodeParameter, CFieldCodeBase>);
}

void CMimeCoderRegistry::RegisterTransferCoder(std::string_view name, TransferCoderFactory factory)
{
    RegisterRow(m_vecTransferCoders, name, factory);
}

void CMimeCoderRegistry::RegisterFieldCoder(std::string_view name, FieldCoderFactory factory)
{
    RegisterRow(m_vecFieldCoders, name, factory);
}

void CMimeCoderRegistry::RegisterBodyPart(std::string_view mainType, BodyPartFactory factory)
{
    RegisterRow(m_vecBodyParts, mainType, factory);
}

std::unique_ptr<CMimeCodeBase> CMimeCoderRegistry::CreateTransferCoder(const char* pEncoding) const
{
    // A null pointer becomes an empty view, which the other overload then treats as "7bit".
    return CreateTransferCoder(pEncoding ? std::string_view(pEncoding) : std::string_view());
}

std::unique_ptr<CMimeCodeBase> CMimeCoderRegistry::CreateTransferCoder(std::string_view encoding) const
{
    // "base64 " or a value folded onto its own line would otherwise lose its coder
    encoding = TrimMimeSpace(encoding);
    // RegisterStandardCoders adds no "7bit" row, so with the standard rows an empty value ends at
    // the plain copy.
    if (encoding.empty()) encoding = "7bit";
    if (const auto* row = FindRow(m_vecTransferCoders, encoding))
        if (auto pCoder = row->Create()) return pCoder;
    return std::make_unique<CMimeCodeBase>();
}

std::unique_ptr<CFieldCodeBase> CMimeCoderRegistry::CreateFieldCoder(std::string_view fieldName) const
{
    const auto* row = FindRow(m_vecFieldCoders, fieldName);
    std::unique_ptr<CFieldCodeBase> pCoder = row ? row->Create() : nullptr;
    if (!pCoder) pCoder = std::make_unique<CFieldCodeBase>();
    // Every field coder, the fallback included, takes the registry's folding flag and default
    // charset when it is made.
    pCoder->SetAutoFolding(m_bAutoFolding);
    pCoder->SetDefaultCharset(m_strDefaultCharset);
    return pCoder;
}

std::unique_ptr<CMimeBody> CMimeCoderRegistry::CreateBodyPart(std::string_view mainType) const
{
    // Unlike transfer coder names, the main type is not trimmed before lookup.
    if (mainType.empty()) mainType = "text";
    if (const auto* row = FindRow(m_vecBodyParts, mainType))
        if (auto pPart = row->Create()) return pPart;
    return std::make_unique<CMimeBody>();
}

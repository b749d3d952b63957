// The process-wide tables from which the MIME layer makes its coders and body
// parts. Instance() is filled with the standard rows on first use (thread-safe)
// and is read-only afterwards; a test may build a registry of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CMimeCodeBase;
class CFieldCodeBase;
class CMimeBody;

class CMimeCoderRegistry {
public:
    using TransferCoderFactory = std::unique_ptr<CMimeCodeBase> (*)();
    using FieldCoderFactory = std::unique_ptr<CFieldCodeBase> (*)();
    using BodyPartFactory = std::unique_ptr<CMimeBody> (*)();

    CMimeCoderRegistry() = default;   // empty tables; AutoFolding off, DefaultCharset empty
    static const CMimeCoderRegistry& Instance();

    // Transfer coders "quoted-printable" and "base64", then the field coders by field name.
    void RegisterStandardCoders();

    // Each removes every row of that name (ASCII case ignored), then puts a
    // non-null factory at the front of its table.
    void RegisterTransferCoder(std::string_view name, TransferCoderFactory factory);
    void RegisterFieldCoder(std::string_view name, FieldCoderFactory factory);
    void RegisterBodyPart(std::string_view mainType, BodyPartFactory factory);

    // Never null; owned by the caller.
    // Transfer coder: null or empty is "7bit"; white space at both ends of the
    // value is ignored; whole-name match; unknown values give the plain copy.
    std::unique_ptr<CMimeCodeBase> CreateTransferCoder(const char* pEncoding) const;
    std::unique_ptr<CMimeCodeBase> CreateTransferCoder(std::string_view encoding) const;
    // Field coder by field name, a plain CFieldCodeBase when none matches.
    std::unique_ptr<CFieldCodeBase> CreateFieldCoder(std::string_view fieldName) const;
    // Body part by main media type (empty is "text"), a plain CMimeBody when none matches.
    std::unique_ptr<CMimeBody> CreateBodyPart(std::string_view mainType) const;
    bool HasBodyPartClasses() const { return !m_vecBodyParts.empty(); }

    bool GetAutoFolding() const { return m_bAutoFolding; }
    void SetAutoFolding(bool bAutoFolding) { m_bAutoFolding = bAutoFolding; }
    const std::string& GetDefaultCharset() const { return m_strDefaultCharset; }
    void SetDefaultCharset(std::string strCharset) { m_strDefaultCharset = std::move(strCharset); }

private:
    template <class Factory>
    struct CRow {
        std::string Name;
        Factory Create;
    };
    std::vector<CRow<TransferCoderFactory>> m_vecTransferCoders;
    std::vector<CRow<FieldCoderFactory>> m_vecFieldCoders;
    std::vector<CRow<BodyPartFactory>> m_vecBodyParts;
    bool m_bAutoFolding = false;
    std::string m_strDefaultCharset;
};

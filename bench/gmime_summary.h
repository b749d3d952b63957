// The reference side of the MIME benchmark: the work of ReadEmlFile + BuildMailSummary
// done with GMime 3. Only the benchmarks link GMime; the product never does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// What a listing row needs, in the same form as CMailSummary (wide text), so that both
// sides deliver the same product and can be compared message by message.
struct CBenchSummary {
    std::u16string ToText, FromText, SubjectText;
    bool HasAttachment = false;
    std::u16string DateText;
};

// Initialises GMime for the life of the object; one per process, before any summary.
class CGMimeLibrary {
public:
    CGMimeLibrary();
    ~CGMimeLibrary();
    CGMimeLibrary(const CGMimeLibrary&) = delete;
    CGMimeLibrary& operator=(const CGMimeLibrary&) = delete;
};

// Builds summaries with GMime. Not thread-safe (it reuses one sink stream).
class CGMimeSummarizer {
public:
    CGMimeSummarizer();
    ~CGMimeSummarizer();
    CGMimeSummarizer(const CGMimeSummarizer&) = delete;
    CGMimeSummarizer& operator=(const CGMimeSummarizer&) = delete;

    // Reads the file and fills out; false when the file cannot be read or GMime
    // constructs no message from it (out is then cleared).
    [[nodiscard]] bool Summarize(const std::string& path, CBenchSummary& out);

    // Bytes of decoded part content since construction (a check that decoding ran).
    [[nodiscard]] int64_t DecodedBytes() const { return m_nDecodedBytes; }

private:
    struct CState;
    std::unique_ptr<CState> m_pState;
    int64_t m_nDecodedBytes = 0;
};

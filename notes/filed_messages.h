#pragma once
// The messages a Notes folder holds already, known by the digest of their bytes
// ($OrvaneDigest), for a run that skips what an earlier run filed there.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "notes/lnapi/ln_database.h"

class CFiledMessages {
public:
    // Reads the digests of every document of the folder strFolderName (looked up once,
    // ignoring case) through the open database's connection. A folder that does not
    // exist holds none. False, with the reason in strError and no digests, when the
    // documents could not be read.
    [[nodiscard]] bool Load(const LNDatabase& database, const std::string& strFolderName, std::string& strError);

    // True when a document of this digest is filed and was not matched yet; it is then
    // matched, so that two messages of the same bytes match two documents, not one.
    [[nodiscard]] bool Take(const std::string& strDigest);

    [[nodiscard]] bool IsEmpty() const { return m_mapUnmatched.empty(); }

private:
    std::unordered_map<std::string, int64_t> m_mapUnmatched;  // digest -> documents not matched yet
};

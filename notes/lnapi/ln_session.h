#pragma once
// LNNotesSession: the entry to the store. A session must be initialized before it
// reaches a database; databases it opened stay usable after Term (each database owns
// its connection). None of these calls throws.
//
// LNCreateDatabaseOptions: how CreateDatabaseCopyOrReplica copies.

#include "notes/lnapi/ln_database.h"
#include "notes/lnapi/ln_status.h"
#include "notes/lnapi/ln_string.h"

class LNCreateDatabaseOptions {
public:
    // 1: copy only the template's design (title, forms, folder designs and folders,
    // without documents and folder entries); 0: copy everything.
    void SetCopyDesignOnly(LNBOOL bDesignOnly) { m_bDesignOnly = bDesignOnly != 0; }
    [[nodiscard]] bool GetCopyDesignOnly() const { return m_bDesignOnly; }

private:
    bool m_bDesignOnly = false;
};

class LNNotesSession {
public:
    LNNotesSession() = default;

    // nApiVersion must be at least 800 (this layer's version); arguments, flags and an
    // ini file are accepted and not used: there is no client configuration to read.
    LNSTATUS Initialize(int nApiVersion = 800, int nArgc = 0, char** ppArgv = nullptr,
                        LNINT nFlags = 1, const char* pszIniFile = nullptr);
    // Ends the session (nFlags must be 0). Terminating a session that is not initialized
    // does nothing.
    LNSTATUS Term(LNINT nFlags = 0);
    [[nodiscard]] bool IsInitialized() const { return m_bInitialized; }

    // Per-thread set-up. SQLite needs none (every database has its own connection and is
    // used by one thread at a time); the calls keep count so that a TermThread without
    // its InitThread fails.
    LNSTATUS InitThread();
    LNSTATUS TermThread();

    // Points *pDatabase at the file strPath without opening it (LNDatabase::Open opens
    // and checks it). A database the handle had open is closed first. The server must
    // be "" (local files only).
    LNSTATUS GetDatabase(const LNString& strPath, LNDatabase* pDatabase,
                         const LNString& strServer = "");

    // Makes a new database at strNewPath as a copy of the database strTemplatePath and
    // opens it into *pNewDatabase. The new file is created exclusively: a file or
    // symlink already at strNewPath makes the call fail (LNERR_FILE_EXISTS) without
    // touching it. The template is opened for reading only and checked as Open checks.
    // bReplica 1 keeps the template's replica id, 0 gives the copy a new one. Servers
    // must be "". On failure nothing is left at strNewPath; the reason is in
    // pNewDatabase->GetLastErrorText().
    LNSTATUS CreateDatabaseCopyOrReplica(const LNString& strTemplatePath,
                                         const LNString& strTemplateServer,
                                         const LNString& strNewPath,
                                         const LNString& strNewServer,
                                         const LNCreateDatabaseOptions& options,
                                         LNDatabase* pNewDatabase, LNBOOL bReplica = 0);

    // Makes a new, empty database (no design, title "") at strPath, created exclusively
    // as above, and opens it into *pNewDatabase.
    LNSTATUS CreateDatabase(const LNString& strPath, LNDatabase* pNewDatabase);

private:
    [[nodiscard]] LNSTATUS BindDatabase(const LNString& strPath, LNDatabase* pDatabase);

    bool m_bInitialized = false;
    int m_nThreadInits = 0;
};

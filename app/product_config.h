#pragma once
// Settings of the product that the vendor chooses: its web, support and sales
// addresses, the notice line of the About box and the help page. They live in the
// configuration file installed with the program ("orvane-eml2nsf.conf").

#include <QString>
#include <QUrl>

inline const QString kStrProductConfigFile = QStringLiteral("orvane-eml2nsf.conf");
inline const QString kStrDefaultHelpPage = QStringLiteral("help/index.html");

// The path of a file of the program's read-only data (strRelative below the data
// folder): beside the executable's folder as <bin>/../share/orvane-eml2nsf, which
// is where both the build tree and an installation keep it, else the installation
// folder the program was built for. Empty when neither holds the file.
[[nodiscard]] QString FindDataFile(const QString& strRelative);

struct CProductConfig {
    QString WebSite;       // e.g. https://www.example.com/
    QString SupportEmail;  // a mail address, without "mailto:"
    QString SalesEmail;
    QString Notice;        // one line
    // An address (with its scheme) or a path relative to the data folder; empty
    // means the program's own help page.
    QString HelpPage;

    // Reads the [Vendor] group of the INI file strPath; what is missing stays empty.
    [[nodiscard]] static CProductConfig Load(const QString& strPath);
    // Reads the installed configuration file (all empty when there is none).
    [[nodiscard]] static CProductConfig LoadInstalled();

    // The page Help opens. A relative or empty HelpPage names a page of the
    // program's data; an empty URL when that page is not there.
    [[nodiscard]] QUrl GetHelpUrl() const;
};

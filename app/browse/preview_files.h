#pragma once
// The page files of the preview: the blank page shown while a folder is listed and
// the copy of a previewed message. Both live in the private temp workspace, each
// made under a new name by exclusive creation, so that nothing placed there by
// someone else (a file, a symlink) is ever opened or written through.

#include <QByteArray>
#include <QString>

// The bytes of the blank page: FF FE, then "<html><head><title></title></head>
// <body></body></html>" in UTF-16 little-endian, no terminating zero (110 bytes).
[[nodiscard]] QByteArray BlankPreviewPageBytes();

// Writes bytes into a new file "Tmp" + hex digits + strExtension (".html", ".mht")
// in strFolder, created exclusively with mode 0600. Returns the file's path; the
// empty text when no new name could be had or strFolder is empty. *pbWritten (when
// given) tells whether every byte reached the file; a path whose file could not be
// written whole is still returned, so a caller can show that the page is missing.
[[nodiscard]] QString WriteWorkspaceFile(const QString& strFolder, const QString& strExtension,
                                         const QByteArray& bytes, bool* pbWritten = nullptr);

// A new blank page in strWorkspace, a folder that exists (the temp workspace); its
// path, or the empty text when no file could be made there. Any thread.
[[nodiscard]] QString WriteBlankPreviewPage(const QString& strWorkspace);

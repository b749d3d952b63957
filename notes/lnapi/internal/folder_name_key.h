#pragma once
// The key under which a folder name is found: folder names are compared ignoring case.
// Well-formed UTF-8 names are folded with simple case folding for Latin (Basic Latin,
// Latin-1, Latin Extended-A, Latin Extended Additional), Greek, Cyrillic, Armenian and
// fullwidth Latin letters; letters of other scripts compare exactly, and so does the
// rest of a name (no Unicode normalisation: a precomposed and a decomposed accent
// differ). A name that is not well-formed UTF-8 is folded for ASCII letters only, byte
// by byte, so that two different ill-formed names never share a key.

#include <string>
#include <string_view>

[[nodiscard]] std::string MakeFolderNameKey(std::string_view strName);

#pragma once
// The charsets the Open dialog offers for message bytes that declare none: the
// code pages mail from the common languages arrives in without encoded words.

#include <QString>

#include <span>

struct CCodePageChoice {
    QString Caption;  // what the list shows
    QString Label;    // the charset label CAnsiCodePage::FromLabel takes; empty: the environment's
};

// The environment's code page first (empty label), then the offered code pages.
[[nodiscard]] std::span<const CCodePageChoice> GetCodePageChoices();

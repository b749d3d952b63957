#pragma once
// Plain text of an HTML body, for a text-mode document of a message that has no
// plain body. Parsed with libxml2's HTML parser; nothing is loaded from anywhere
// (no file, no network, no DTD), nothing of the page is run.

#include <string>
#include <string_view>

// The text a reader sees in a browser, laid out for a plain text item:
// - lines end with CR LF, as every message text of the program does; the text has
//   no line break and no blank at its start or end;
// - block elements (div, tr, li, dt, dd, option, ...) and <br> start a new line;
//   paragraphs, headings, <pre>, <blockquote>, definition lists and lists that are
//   not inside another list stand apart by one empty line; two <br> in a row give
//   an empty line;
// - a list item starts with "\u2022 " (bullet and blank), in a numbered list (<ol>)
//   with its number and ". " (from the list's start attribute, else 1); items of a
//   list inside a list are indented by two blanks per level;
// - table cells of one row are separated by one tab; empty cells add none;
// - a link to an http, https or ftp address is followed by " <address>" (just
//   "<address>" when it has no text, for instance a linked picture), except when its
//   text is the address already (also without "http://"/"https://" or a final "/");
//   other links (mailto:, javascript:, relative, ...) keep only their text;
// - head, title, script, style and template give nothing; pictures give nothing;
// - entities are decoded; a no-break space becomes a blank that does not collapse;
// - white space collapses as a browser collapses it: a run of blanks, tabs and
//   line breaks is one blank, none at the start or end of a line; <pre> (and
//   listing, xmp, plaintext, textarea) keeps its blanks and line breaks, except the
//   line break right after the opening tag, as browsers do.
// The text of the page is kept however deep its elements nest and however long a run
// of text is: the parser's events are taken as they come, no document tree is built;
// past kMaxOpenHtmlElements open elements only the layout is simplified.
// A tag with more than kMaxHtmlAttributesPerTag attributes loses those after that
// count before parsing (the parser's check for repeated attributes would otherwise
// take time growing with the square of their number).

// Parsing hands the parser at most this many bytes at once (its length is an int):
// a longer HTML text is converted up to the last whole character before this point.
inline constexpr size_t kMaxHtmlInputBytes = 0x7FFFFFFF;
inline constexpr int kMaxHtmlAttributesPerTag = 1000;
// Past this many elements open at once, a start tag that breaks the line becomes a
// line break and any other is dropped (with its end tag), so the parser's work stays
// bounded; the text is kept whole.
inline constexpr int kMaxOpenHtmlElements = 256;

// strHtml is UTF-8: a <meta> charset in it does not change that. Each invalid byte
// and each NUL becomes U+FFFD. Empty input, or input without text, gives "".
[[nodiscard]] std::u16string ConvertHtmlToText(std::string_view strHtml);
// The same for wide text; a lone surrogate becomes U+FFFD.
[[nodiscard]] std::u16string ConvertHtmlToText(std::u16string_view strHtml);

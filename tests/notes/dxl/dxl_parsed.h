#pragma once
// The export read back with libxml2, as an importer would read it: the parsed tree,
// and the text of an element with <break/> as a line feed and <nonxmlchar/> as the
// character it stands for.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CXmlDocFree {
    void operator()(xmlDoc* pDoc) const { xmlFreeDoc(pDoc); }
};
using CXmlDocPtr = std::unique_ptr<xmlDoc, CXmlDocFree>;

// nullptr when the text is not well-formed XML (no network, no entities from outside).
[[nodiscard]] CXmlDocPtr ParseXml(std::string_view text);

// Every element of that local name below pNode (depth first, pNode included).
[[nodiscard]] std::vector<xmlNode*> FindElements(xmlNode* pNode, std::string_view name);
[[nodiscard]] std::string GetAttribute(const xmlNode* pNode, const char* pszName);
// Character data, with <break/> read as "\n" and <nonxmlchar value='HEX'/> as its character.
[[nodiscard]] std::string ReadDxlText(const xmlNode* pNode);
// The <item> element of that name directly below a <document> (nullptr when none).
[[nodiscard]] xmlNode* FindItemElement(xmlNode* pDocument, std::string_view name);
[[nodiscard]] std::string DecodeBase64Text(std::string_view text);

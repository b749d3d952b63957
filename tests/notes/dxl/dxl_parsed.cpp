#include "dxl_parsed.h"

#include "mime/mime_code.h"
#include "platform/utf_convert.h"

#include <cstdlib>

CXmlDocPtr ParseXml(std::string_view text)
{
    return CXmlDocPtr(xmlReadMemory(text.data(), static_cast<int>(text.size()), "export.dxl", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
}

std::vector<xmlNode*> FindElements(xmlNode* pNode, std::string_view name)
{
    std::vector<xmlNode*> vecFound;
    if (!pNode)
        return vecFound;
    if (pNode->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(pNode->name))
        vecFound.push_back(pNode);
    for (xmlNode* pChild = pNode->children; pChild; pChild = pChild->next) {
        std::vector<xmlNode*> vecBelow = FindElements(pChild, name);
        vecFound.insert(vecFound.end(), vecBelow.begin(), vecBelow.end());
    }
    return vecFound;
}

std::string GetAttribute(const xmlNode* pNode, const char* pszName)
{
    xmlChar* pValue = xmlGetProp(pNode, reinterpret_cast<const xmlChar*>(pszName));
    if (!pValue)
        return "<none>";
    std::string strValue(reinterpret_cast<const char*>(pValue));
    xmlFree(pValue);
    return strValue;
}

std::string ReadDxlText(const xmlNode* pNode)
{
    std::string strText;
    for (const xmlNode* pChild = pNode->children; pChild; pChild = pChild->next) {
        if (pChild->type == XML_TEXT_NODE || pChild->type == XML_CDATA_SECTION_NODE) {
            strText += reinterpret_cast<const char*>(pChild->content);
        } else if (pChild->type == XML_ELEMENT_NODE) {
            const std::string_view name = reinterpret_cast<const char*>(pChild->name);
            if (name == "break")
                strText += '\n';
            else if (name == "nonxmlchar")
                AppendCodePointAsUtf8(static_cast<char32_t>(std::strtoul(GetAttribute(pChild, "value").c_str(), nullptr, 16)),
                                      strText);
            else
                strText += ReadDxlText(pChild);
        }
    }
    return strText;
}

xmlNode* FindItemElement(xmlNode* pDocument, std::string_view name)
{
    for (xmlNode* pChild = pDocument->children; pChild; pChild = pChild->next)
        if (pChild->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(pChild->name)) == "item"
            && GetAttribute(pChild, "name") == name)
            return pChild;
    return nullptr;
}

std::string DecodeBase64Text(std::string_view text)
{
    std::string strOut(static_cast<size_t>(CMimeCodeBase64::DecodedBound(static_cast<int64_t>(text.size()))), '\0');
    strOut.resize(static_cast<size_t>(CMimeCodeBase64::DecodeBytes(text.data(), static_cast<int64_t>(text.size()),
                                                                    strOut.data(), static_cast<int64_t>(strOut.size()),
                                                                    true)));
    return strOut;
}

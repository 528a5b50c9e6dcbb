/*
 * Loads an index from bytes and refuses any document type declaration twice: once by scanning the
 * raw bytes before parsing, and again in the parsed document. It then reads the attributes of the
 * root's leading <issued> element from that same loaded document.
 */
#include "IndexDocument.h"

#include "TraceLog.h"
#include "XmlDom.h"

namespace {

// "<!DOCTYPE" in UTF-8 (or any 8-bit encoding) and in UTF-16 of either order.
bool HasDocumentTypeDeclaration(const std::string& bytes)
{
    // The pattern is searched in three forms: the plain 9-byte text, little-endian UTF-16 (each
    // byte followed by a zero), and big-endian UTF-16 (each byte preceded by a zero).
    const std::string narrow = "<!DOCTYPE";
    std::string little, big;
    for (char c : narrow)
    {
        little += c;
        little += '\0';
        big += '\0';
        big += c;
    }
    // The trailing zero is dropped, so the little-endian form is 17 bytes and ends at the 'E'
    // itself, while the big-endian form is 18 bytes starting with a zero.
    little.pop_back();
    return bytes.find(narrow) != std::string::npos || bytes.find(little) != std::string::npos ||
           bytes.find(big) != std::string::npos;
}

}  // namespace

bool LoadIndexDocument(const std::string& bytes, CComPtr<IXMLDOMDocument>& document)
{
    if (HasDocumentTypeDeclaration(bytes))
    {
        TraceLog(L"LoadIndexDocument - a document type declaration is refused");
        return false;
    }
    if (!LoadTracedDocumentBytes(bytes, document))
        return false;
    CComPtr<IXMLDOMDocumentType> type;
    // The parsed check catches a declaration the byte scan did not find, whatever its encoding.
    if (SUCCEEDED(document->get_doctype(type.Put())) && type)
    {
        TraceLog(L"LoadIndexDocument - a document type declaration is refused");
        return false;
    }
    return true;
}

IndexIssued ReadIndexIssued(IXMLDOMDocument* document)
{
    IndexIssued issued;
    CComPtr<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.Put())) || !root)
        return issued;
    for (const CComPtr<IXMLDOMNode>& child : GetChildNodes(root.Get()))
    {
        // Text, comment and other non-element children are passed over, so whitespace before
        // <issued> does not hide it.
        DOMNodeType type = NODE_INVALID;
        if (FAILED(child->get_nodeType(&type)) || type != NODE_ELEMENT)
            continue;
        // Only the first element child counts; if it is not <issued>, bPresent stays false even
        // when a later child is <issued>.
        if (GetNodeName(child.Get()) != L"issued")
            return issued;
        issued.bPresent = true;
        for (const XmlAttribute& attribute : GetAttributes(child.Get()))
        {
            // Attributes other than these four are ignored; values are stored exactly as written.
            std::wstring* value = attribute.strName == L"serial"    ? &issued.strSerial
                                  : attribute.strName == L"expires" ? &issued.strExpires
                                  : attribute.strName == L"channel" ? &issued.strChannel
                                  : attribute.strName == L"model"   ? &issued.strModel
                                                                    : nullptr;
            if (value)
                *value = attribute.strValue;
        }
        return issued;
    }
    return issued;
}

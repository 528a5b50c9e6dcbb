/*
 * Wraps MSXML document creation, loading and node reading for callers that want plain strings and
 * vectors. Documents are created through COM with the ids below. They load from a path, or from an
 * in-memory copy of bytes, through one shared loader, which on failure fills an XmlLoadError from
 * the HRESULT and the document's parse error. The traced variants create, load and log any
 * failure. The node helpers return empty results when a DOM call fails, so callers see missing
 * data rather than errors.
 */
#include "XmlDom.h"

#include "TraceLog.h"
#include "WideText.h"

namespace {

// MSXML has no import library in mingw-w64; these are the DOMDocument class
// and its IXMLDOMDocument interface.
constexpr CLSID kClsidDomDocument = {
    0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kIidXmlDomDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// TrimWhiteSpace edits a copy in place and ends the text with a terminator; resizing to wcslen
// drops the units after it, which the wstring's own length would otherwise keep.
std::wstring Trimmed(const wchar_t* text)
{
    std::wstring value(text);
    TrimWhiteSpace(value.data());
    value.resize(wcslen(value.c_str()));
    return value;
}

}  // namespace

HRESULT CreateDomDocument(CComPtr<IXMLDOMDocument>& doc)
{
    HRESULT hr = CoCreateInstance(kClsidDomDocument, nullptr, CLSCTX_INPROC_SERVER,
                                  kIidXmlDomDocument, doc.PutVoid());
    if (FAILED(hr))
        return hr;
    // Synchronous loading makes load return only after parsing ends, so the loaded flag read in
    // LoadFromSource is final.
    doc->put_async(VARIANT_FALSE);
    doc->put_validateOnParse(VARIANT_FALSE);
    doc->put_resolveExternals(VARIANT_FALSE);
    return S_OK;
}

namespace {

bool LoadFromSource(IXMLDOMDocument* doc, VARIANT& source, XmlLoadError& error)
{
    VARIANT_BOOL loaded = VARIANT_FALSE;
    HRESULT hr = doc->load(source, &loaded);
    // Both conditions are needed: load can return S_FALSE, which counts as success, while leaving
    // the flag false for a document that does not parse.
    if (SUCCEEDED(hr) && loaded == VARIANT_TRUE)
        return true;

    // Starts from defaults with the HRESULT as the code; when a parse error object is available,
    // its code, line, position and reason overwrite them.
    error = XmlLoadError();
    error.lCode = hr;
    CComPtr<IXMLDOMParseError> parseError;
    if (SUCCEEDED(doc->get_parseError(parseError.Put())) && parseError)
    {
        parseError->get_errorCode(&error.lCode);
        parseError->get_line(&error.lLine);
        parseError->get_linepos(&error.lPosition);
        CBstr reason;
        if (SUCCEEDED(parseError->get_reason(reason.Put())))
            error.strReason = reason.Get();
    }
    return false;
}

bool TraceLoadError(bool bLoaded, const XmlLoadError& error)
{
    if (!bLoaded)
    {
        TraceLog(L"XML Parsing Error 0x%.8X on line %d, position %d\r\n", error.lCode, error.lLine,
                 error.lPosition);
        TraceLog(L"Reason : %s\r\n", error.strReason.c_str());
    }
    return bLoaded;
}

}  // namespace

bool LoadDomDocument(IXMLDOMDocument* doc, const wchar_t* path, XmlLoadError& error)
{
    VARIANT source;
    VariantInit(&source);
    // A BSTR variant makes load read the text as a path or URL; VariantClear frees the string
    // afterwards.
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(path);
    bool bLoaded = LoadFromSource(doc, source, error);
    VariantClear(&source);
    return bLoaded;
}

bool LoadDomDocumentBytes(IXMLDOMDocument* doc, const std::string& bytes, XmlLoadError& error)
{
    error = XmlLoadError();
    // Preset to out-of-memory so that a failed array creation returns a meaningful code;
    // LoadFromSource resets it on every other path.
    error.lCode = E_OUTOFMEMORY;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array)
        return false;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, &data)))
    {
        // For empty input nothing is copied, and the empty array is still handed to the loader.
        if (!bytes.empty())
            memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(array);
    }
    VARIANT source;
    VariantInit(&source);
    // A byte array variant makes load parse the bytes themselves, and VariantClear destroys the
    // array.
    source.vt = VT_ARRAY | VT_UI1;
    source.parray = array;
    bool bLoaded = LoadFromSource(doc, source, error);
    VariantClear(&source);
    return bLoaded;
}

bool LoadTracedDocument(const wchar_t* path, CComPtr<IXMLDOMDocument>& doc)
{
    if (FAILED(CreateDomDocument(doc)))
    {
        TraceLog(L"Error co-creating IXMLDOMDocument");
        return false;
    }
    XmlLoadError error;
    return TraceLoadError(LoadDomDocument(doc.Get(), path, error), error);
}

bool LoadTracedDocumentBytes(const std::string& bytes, CComPtr<IXMLDOMDocument>& doc)
{
    if (FAILED(CreateDomDocument(doc)))
    {
        TraceLog(L"Error co-creating IXMLDOMDocument");
        return false;
    }
    XmlLoadError error;
    return TraceLoadError(LoadDomDocumentBytes(doc.Get(), bytes, error), error);
}

std::wstring GetNodeName(IXMLDOMNode* node)
{
    CBstr name;
    if (FAILED(node->get_nodeName(name.Put())))
        return std::wstring();
    return name.Get();
}

std::wstring GetNodeText(IXMLDOMNode* node)
{
    CBstr text;
    if (FAILED(node->get_text(text.Put())))
        return std::wstring();
    return Trimmed(text.Get());
}

bool NodeHasChildren(IXMLDOMNode* node)
{
    VARIANT_BOOL hasChildren = VARIANT_FALSE;
    return SUCCEEDED(node->hasChildNodes(&hasChildren)) && hasChildren == VARIANT_TRUE;
}

std::vector<CComPtr<IXMLDOMNode>> GetChildNodes(IXMLDOMNode* node)
{
    std::vector<CComPtr<IXMLDOMNode>> children;
    CComPtr<IXMLDOMNodeList> list;
    long count = 0;
    // Any failure getting the list or its length yields an empty vector, the same result as a
    // childless node.
    if (FAILED(node->get_childNodes(list.Put())) || !list || FAILED(list->get_length(&count)))
        return children;
    for (long i = 0; i < count; ++i)
    {
        CComPtr<IXMLDOMNode> child;
        // Items that fail to come back are skipped, so the result can be shorter than the reported
        // length.
        if (SUCCEEDED(list->get_item(i, child.Put())) && child)
            children.push_back(std::move(child));
    }
    return children;
}

std::vector<XmlAttribute> GetAttributes(IXMLDOMNode* node)
{
    std::vector<XmlAttribute> attributes;
    CComPtr<IXMLDOMNamedNodeMap> map;
    long count = 0;
    if (FAILED(node->get_attributes(map.Put())) || !map || FAILED(map->get_length(&count)))
        return attributes;
    for (long i = 0; i < count; ++i)
    {
        CComPtr<IXMLDOMNode> attribute;
        if (FAILED(map->get_item(i, attribute.Put())) || !attribute)
            continue;
        CBstr value;
        attribute->get_text(value.Put());
        attributes.push_back({GetNodeName(attribute.Get()), value.Get()});
    }
    return attributes;
}

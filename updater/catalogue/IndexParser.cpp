/*
 * Turns an index document into update items. ParseIndexFile loads a file and passes it to
 * ParseIndexDocument, which accepts only a root for this model and then makes one item from each
 * child that has children. ParseItem allocates the item, fills it one child element at a time
 * through ApplyElement, and frees it again when the OS check applies and the item's "os" list
 * lacks the running system. Unknown elements are ignored, and a repeated text element overwrites
 * the earlier value; <hwid> elements instead accumulate.
 */
#include "IndexParser.h"

#include <cwchar>

#include "TraceLog.h"
#include "WideText.h"
#include "XmlDom.h"

namespace {

// LANGID of English (United States), the fallback description language.
constexpr LANGID kLangEnglishUS = 1033;

bool FileExists(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    // A directory of that name counts as missing, so nothing is loaded from it.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Names match in any case; unrecognised text returns current, so the item keeps the type it
// already had.
BYTE ParseItemType(const wchar_t* text, BYTE current)
{
    struct TypeName
    {
        const wchar_t* name;
        UpdateItemType type;
    };
    static constexpr TypeName kTypes[] = {
        {L"BIOS", kItemTypeBios},
        {L"driver", kItemTypeDriver},
        {L"AP", kItemTypeAP},
        {L"Hotfix", kItemTypeHotfix},
    };
    for (const TypeName& t : kTypes)
    {
        if (EqualsNoCase(text, t.name))
            return t.type;
    }
    return current;
}

// Pieces up to the first comma standing at the second character or later;
// a comma at the start (or none) makes the rest one piece.
void ParseDependence(const wchar_t* text, LONG (&dependence)[kMaxDependence])
{
    for (LONG& entry : dependence)
        entry = 0;
    const wchar_t* rest = text;
    int count = 0;
    // Example "3,,7": the first piece is 3, leaving ",7"; its comma is at the start, so
    // ParseLeadingInt(",7") becomes the second piece and parsing stops. At most kMaxDependence
    // pieces are stored; the other entries stay 0.
    while (*rest && count < kMaxDependence)
    {
        const wchar_t* comma = wcschr(rest, L',');
        dependence[count++] = ParseLeadingInt(rest);
        rest = (comma && comma > rest) ? comma + 1 : rest + wcslen(rest);
    }
}

// True when one comma-separated piece equals osName exactly.
bool OsListNames(const std::wstring& osList, const wchar_t* osName)
{
    size_t start = 0;
    for (;;)
    {
        size_t comma = osList.find(L',', start);
        size_t end = comma == std::wstring::npos ? osList.size() : comma;
        // The comparison is exact, so case and spaces count: in "Win7, Win10" the second piece is
        // " Win10" and does not equal "Win10". An empty list matches only an empty osName.
        if (osList.compare(start, end - start, osName) == 0)
            return true;
        if (comma == std::wstring::npos)
            return false;
        start = comma + 1;
    }
}

void ApplyHardwareId(IXMLDOMNode* node, const std::wstring& text, UpdateItem& item)
{
    HardwareIdEntry entry;
    CopyBounded(entry.szHardwareId, text.c_str());
    // Later version or date attributes overwrite earlier ones; other attributes are ignored.
    for (const XmlAttribute& attribute : GetAttributes(node))
    {
        if (EqualsNoCase(attribute.strName.c_str(), L"version"))
            CopyBounded(entry.szVersion, attribute.strValue.c_str());
        else if (EqualsNoCase(attribute.strName.c_str(), L"date"))
            CopyBounded(entry.szDate, attribute.strValue.c_str());
    }
    item.aHardwareId.push_back(entry);
}

// A description in the user's language always wins; an English one is taken
// only while the item has none. Without a language id the element is
// ignored; without a title the item's name stands in for it.
void ApplyDescription(IXMLDOMNode* node, const std::wstring& text, LANGID userLangId,
                      UpdateItem& item)
{
    std::vector<XmlAttribute> attributes = GetAttributes(node);
    if (attributes.empty())
        return;
    // The first attribute is read as the language id and the second as the title, whatever their
    // names.
    long langId = ParseLeadingInt(attributes[0].strValue.c_str());
    // Example with user language 1041: an English element sets the description, and a later 1041
    // one replaces it. If the 1041 element comes first, a later English one is skipped because the
    // description is no longer empty.
    bool take = langId == userLangId || (langId == kLangEnglishUS && item.szDescription[0] == L'\0');
    if (!take)
        return;
    const wchar_t* title = attributes.size() >= 2 ? attributes[1].strValue.c_str() : item.szName;
    CopyBounded(item.szTitle, title);
    CopyBounded(item.szDescription, text.c_str());
}

// Fills item from one child element; returns the "os" value through osList.
void ApplyElement(IXMLDOMNode* node, const IndexParseContext& context, UpdateItem& item,
                  std::wstring& osList)
{
    const std::wstring name = GetNodeName(node);
    const std::wstring text = GetNodeText(node);
    const wchar_t* n = name.c_str();
    const wchar_t* value = text.c_str();

    struct TextField
    {
        const wchar_t* element;
        WCHAR* field;
        size_t capacity;
    };
    const TextField textFields[] = {
        {L"version", item.szVersion, ARRAYSIZE(item.szVersion)},
        {L"zip-path", item.szZipPath, ARRAYSIZE(item.szZipPath)},
        {L"path", item.szPath, ARRAYSIZE(item.szPath)},
        {L"execute", item.szExecute, ARRAYSIZE(item.szExecute)},
        {L"uninstall", item.szUninstall, ARRAYSIZE(item.szUninstall)},
        {L"pre-patch", item.szPrePatch, ARRAYSIZE(item.szPrePatch)},
        {L"post-patch", item.szPostPatch, ARRAYSIZE(item.szPostPatch)},
    };
    // Names are compared whole, in any case, so "zip-path" never matches the "path" entry; a match
    // copies the bounded text and ends the element.
    for (const TextField& f : textFields)
    {
        if (EqualsNoCase(n, f.element))
        {
            CopyBounded(f.field, f.capacity, value);
            return;
        }
    }

    if (EqualsNoCase(n, L"type"))
        item.bType = ParseItemType(value, item.bType);
    else if (EqualsNoCase(n, L"hwid"))
        ApplyHardwareId(node, text, item);
    else if (EqualsNoCase(n, L"os"))
        osList = text;
    else if (EqualsNoCase(n, L"size"))
        item.nSize = ParseLeadingInt64(value);
    else if (EqualsNoCase(n, L"sha256"))
    {
        CopyBounded(item.szSha256, value);
        // The flag marks that the element was present, even when its text is empty.
        item.bSha256 = TRUE;
    }
    else if (EqualsNoCase(n, L"index"))
        item.nIndex = ParseLeadingInt(value);
    else if (EqualsNoCase(n, L"reboot"))
        item.bReboot = ParseLeadingInt(value) == 1;
    else if (EqualsNoCase(n, L"downgradable"))
        item.bDowngradable = ParseLeadingInt(value) == 1;
    else if (EqualsNoCase(n, L"dependence"))
        ParseDependence(value, item.anDependence);
    else if (EqualsNoCase(n, L"description"))
        ApplyDescription(node, text, context.wUserLangId, item);
}

UpdateItem* ParseItem(IXMLDOMNode* element, const IndexParseContext& context)
{
    // The caller owns the returned item; a rejected item is released here through FreeUpdateItem.
    auto* item = new UpdateItem;
    std::vector<XmlAttribute> attributes = GetAttributes(element);
    // The first attribute gives the name whatever it is called; without attributes the name stays
    // as UpdateItem initialises it.
    if (!attributes.empty())
        CopyBounded(item->szName, attributes[0].strValue.c_str());
    TraceLog(L"ParsingUpdateItem - Add Item %s", item->szName);

    // Without an "os" element the list is the single empty piece.
    std::wstring osList;
    for (const CComPtr<IXMLDOMNode>& child : GetChildNodes(element))
        ApplyElement(child.Get(), context, *item, osList);

    // With no "os" element the list is empty, which matches only an empty pszOSName; under
    // OsCheck::Skip the list is not consulted.
    if (context.osCheck == OsCheck::Apply && !OsListNames(osList, context.pszOSName))
    {
        FreeUpdateItem(item);
        return nullptr;
    }
    return item;
}

// The root must be "product" (case counts) whose first attribute is "name"
// (any case) naming this model. "opt" counts only as the second of exactly two.
bool AcceptRoot(IXMLDOMElement* root, const IndexParseContext& context, int& runMode)
{
    if (GetNodeName(root) != L"product")
        return false;
    std::vector<XmlAttribute> attributes = GetAttributes(root);
    if (attributes.empty() || !EqualsNoCase(attributes[0].strName.c_str(), L"name") ||
        !EqualsNoCase(attributes[0].strValue.c_str(), context.pszModelName))
        return false;
    // With one attribute, or three or more, runMode is left unchanged.
    if (attributes.size() == 2 && EqualsNoCase(attributes[1].strName.c_str(), L"opt"))
        runMode = ParseLeadingInt(attributes[1].strValue.c_str());
    return true;
}

}  // namespace

void ParseIndexDocument(IXMLDOMDocument* document, const IndexParseContext& context,
                        UpdateItemArray& items, int& runMode)
{
    CComPtr<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.Put())) || !root)
        return;
    if (!AcceptRoot(root.Get(), context, runMode))
        return;

    for (const CComPtr<IXMLDOMNode>& child : GetChildNodes(root.Get()))
    {
        // This also skips text and comment nodes, and any item element written without children.
        if (!NodeHasChildren(child.Get()))
            continue;
        if (UpdateItem* item = ParseItem(child.Get(), context))
            items.push_back(item);
    }
}

void ParseIndexFile(const wchar_t* path, const IndexParseContext& context,
                    UpdateItemArray& items, int& runMode)
{
    if (!FileExists(path))
        return;

    CComPtr<IXMLDOMDocument> document;
    if (LoadTracedDocument(path, document))
        ParseIndexDocument(document.Get(), context, items, runMode);
}

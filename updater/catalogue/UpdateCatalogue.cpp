/*
 * Fills the catalogue's item array from an index file or from an index document already in memory,
 * handing both parsers the same context: the model name, the operating system's name, the user's
 * default language read once at construction, and the OS check mode.
 */
#include "UpdateCatalogue.h"

#include "OsName.h"

CUpdateCatalogue::CUpdateCatalogue() : m_wUserLangId(GetUserDefaultLangID()) {}

CUpdateCatalogue::~CUpdateCatalogue()
{
    // Frees every item that the parses appended, so no item pointer may be used once the catalogue
    // is gone.
    ClearUpdateItemArray();
}

IndexParseContext CUpdateCatalogue::MakeContext(const wchar_t* modelName, OsCheck osCheck) const
{
    IndexParseContext context;
    context.pszModelName = modelName;
    context.pszOSName = GetOSName();
    context.wUserLangId = m_wUserLangId;
    context.osCheck = osCheck;
    return context;
}

void CUpdateCatalogue::ParsingUpdateItem(const wchar_t* path, const wchar_t* modelName,
                                         OsCheck osCheck)
{
    ParseIndexFile(path, MakeContext(modelName, osCheck), m_aUpdateItem, m_nRunMode);
}

void CUpdateCatalogue::ParsingUpdateItem(IXMLDOMDocument* index, const wchar_t* modelName,
                                         OsCheck osCheck)
{
    ParseIndexDocument(index, MakeContext(modelName, osCheck), m_aUpdateItem, m_nRunMode);
}

void CUpdateCatalogue::ClearUpdateItemArray()
{
    ::ClearUpdateItemArray(m_aUpdateItem);
}

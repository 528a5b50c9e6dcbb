#include "PendingWork.h"

#include <cwchar>
#include <string>

#include "HistoryLog.h"
#include "PendingWorkSeal.h"
#include "ProtectedAccess.h"
#include "InstallRules.h"
#include "ProtectedDirectory.h"
#include "StringTable.h"
#include "TraceLog.h"
#include "UniqueHandle.h"
#include "WholeFile.h"
#include "WideText.h"
#include "XmlDom.h"
#include "XmlEscape.h"
#include "resource.h"

namespace {

constexpr size_t kLineUnits = 1024;
constexpr size_t kMaxLineChars = kLineUnits - 1;
constexpr wchar_t kCrLf[] = L"\r\n";
constexpr wchar_t kPendingWorkName[] = L"process.xml";
constexpr wchar_t kPendingWorkTemporary[] = L"process.xml.tmp";
constexpr wchar_t kTempName[] = L"Temp";
constexpr DWORD kSettleMilliseconds = 1000;
// Far above any list of chosen items; a longer file is not read.
constexpr DWORD kMaxPendingWorkBytes = 4u << 20;

// The seal is the document's last element: an empty one, which the index
// parser passes over as it passes over every element without content.
constexpr wchar_t kClosingLine[] = L"</product>\r\n";
constexpr wchar_t kSealStart[] = L"<seal hmac-sha256=\"";
constexpr wchar_t kSealEnd[] = L"\"/>\r\n";
constexpr char kByteOrderMark[] = "\xFF\xFE";
constexpr size_t kMacHexDigits = 64;

// Escaped so the index parser reads back exactly what was written, in at
// most room characters.
std::wstring EscapeMarkup(const wchar_t* text, size_t room)
{
    std::wstring escaped;
    AppendEscapedXml(escaped, text, room);
    return escaped;
}

size_t RoomLeft(const wchar_t* fixedPart)
{
    const size_t used = wcslen(fixedPart);
    return used < kMaxLineChars ? kMaxLineChars - used : 0;
}

class CPendingWorkText
{
public:
    // One line, formatted into 1024 units as the file's format demands.
    void Line(const wchar_t* format, ...)
    {
        wchar_t line[kLineUnits];
        va_list args;
        va_start(args, format);
        FormatBoundedV(line, kLineUnits, format, args);
        va_end(args);
        m_text += line;
    }

    // A line of one element whose format takes the text, then the line end.
    void TextLine(const wchar_t* format, const wchar_t* value)
    {
        wchar_t fixed[kLineUnits];
        FormatBounded(fixed, kLineUnits, format, L"", kCrLf);
        Line(format, EscapeMarkup(value, RoomLeft(fixed)).c_str(), kCrLf);
    }

    void OptionalTextLine(const wchar_t* format, const wchar_t* value)
    {
        if (value[0])
            TextLine(format, value);
    }

    std::wstring m_text;
};

const wchar_t* TypeLineFormat(BYTE type)
{
    switch (type)
    {
    case kItemTypeDriver: return L"<type> driver </type>%s";
    case kItemTypeAP: return L"<type> AP </type>%s";
    case kItemTypeBios: return L"<type> BIOS </type>%s";
    case kItemTypeHotfix: return L"<type> Hotfix </type>%s";
    default: return nullptr;
    }
}

std::wstring DependenceList(const UpdateItem& item)
{
    std::wstring list;
    for (LONG index : item.anDependence)
    {
        if (index == 0)
            break;
        if (!list.empty())
            list += L',';
        list += std::to_wstring(index);
    }
    return list;
}

void FormatItem(CPendingWorkText& text, const UpdateItem& item, LANGID userLangId)
{
    const wchar_t* itemFormat = L"%s<item name=\"%s\">%s";
    wchar_t fixed[kLineUnits];
    FormatBounded(fixed, kLineUnits, itemFormat, kCrLf, L"", kCrLf);
    text.Line(itemFormat, kCrLf, EscapeMarkup(item.szName, RoomLeft(fixed)).c_str(), kCrLf);

    // Title and description share one line; the title is served first.
    const wchar_t* descriptionFormat = L"<description l_id=\"%d\" title=\"%s\">%s</description>%s";
    FormatBounded(fixed, kLineUnits, descriptionFormat, userLangId, L"", L"", kCrLf);
    const std::wstring title = EscapeMarkup(item.szTitle, RoomLeft(fixed));
    const std::wstring description =
        EscapeMarkup(item.szDescription, RoomLeft(fixed) - title.size());
    text.Line(descriptionFormat, userLangId, title.c_str(), description.c_str(), kCrLf);

    if (const wchar_t* typeFormat = TypeLineFormat(item.bType))
        text.Line(typeFormat, kCrLf);
    text.TextLine(L"<version> %s </version>%s", item.szVersion);
    text.Line(L"<size> %s </size>%s", std::to_wstring(item.nSize).c_str(), kCrLf);
    // Carried as given, so that a resumed package is checked as the index
    // asked, a malformed hash included.
    if (item.bSha256)
        text.TextLine(L"<sha256> %s </sha256>%s", item.szSha256);
    text.TextLine(L"<zip-path> %s </zip-path>%s", item.szZipPath);
    text.TextLine(L"<path> %s </path>%s", item.szPath);
    text.OptionalTextLine(L"<execute> %s </execute>%s", item.szExecute);
    text.OptionalTextLine(L"<uninstall> %s </uninstall>%s", item.szUninstall);
    text.Line(L"<index> %d </index>%s", item.nIndex, kCrLf);
    const std::wstring dependence = DependenceList(item);
    if (!dependence.empty())
        text.Line(L"<dependence> %s </dependence>%s", dependence.c_str(), kCrLf);
    if (item.bReboot)
        text.Line(L"<reboot> 1 </reboot>%s", kCrLf);
    if (item.bDowngradable)
        text.Line(L"<downgradable> 1 </downgradable>%s", kCrLf);
    text.OptionalTextLine(L"<pre-patch> %s </pre-patch>%s", item.szPrePatch);
    text.OptionalTextLine(L"<post-patch> %s </post-patch>%s", item.szPostPatch);
    text.Line(L"</item>%s", kCrLf);
}

std::wstring InFolder(const wchar_t* folder, const wchar_t* name)
{
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path + name;
}

std::string Utf16Bytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// A Temp that someone else could have written to (another access list, or
// a junction or link in its place) is removed without following it; its
// next use makes it anew.
void RemoveUnsoundTemp(const wchar_t* programFolder)
{
    const std::wstring temp = InFolder(programFolder, kTempName);
    if (GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !IsProtectedFolder(temp.c_str()))
    {
        TraceLog(L"LoadPendingWork - %s is not protected: removed", temp.c_str());
        RemoveProtectedDirectory(temp.c_str());
    }
}

}  // namespace

std::string PendingWorkSeal(const std::string& sealedBytes, const std::string& key)
{
    if (key.empty())
        return std::string();
    const std::string mac = HmacSha256Hex(key, sealedBytes.data(),
                                          static_cast<DWORD>(sealedBytes.size()));
    if (mac.empty())
        return std::string();
    return Utf16Bytes(kSealStart + std::wstring(mac.begin(), mac.end()) + kSealEnd + kClosingLine);
}

std::string SealPendingWork(const std::wstring& text, const std::string& key)
{
    const size_t closing = wcslen(kClosingLine);
    if (text.size() < closing || text.compare(text.size() - closing, closing, kClosingLine) != 0)
        return std::string();
    const std::string sealed = kByteOrderMark + Utf16Bytes(text.substr(0, text.size() - closing));
    const std::string tail = PendingWorkSeal(sealed, key);
    return tail.empty() ? std::string() : sealed + tail;
}

bool IsPendingWorkSealed(const std::string& file, const std::string& key)
{
    const size_t tailBytes =
        (wcslen(kSealStart) + kMacHexDigits + wcslen(kSealEnd) + wcslen(kClosingLine)) *
        sizeof(wchar_t);
    if (file.size() < tailBytes)
        return false;
    const std::string sealed = file.substr(0, file.size() - tailBytes);
    const std::string expected = PendingWorkSeal(sealed, key);
    return !expected.empty() && expected == file.substr(sealed.size());
}

std::wstring FormatPendingWork(const wchar_t* modelName, int runMode, LANGID userLangId,
                               const UpdateItemArray& items)
{
    CPendingWorkText text;
    const wchar_t* productFormat = L"<product name=\"%s\" opt=\"%d\">%s";
    wchar_t fixed[kLineUnits];
    FormatBounded(fixed, kLineUnits, productFormat, L"", runMode, kCrLf);
    text.Line(productFormat, EscapeMarkup(modelName, RoomLeft(fixed)).c_str(), runMode, kCrLf);
    for (const UpdateItem* item : items)
        FormatItem(text, *item, userLangId);
    text.Line(L"%s</product>%s", kCrLf, kCrLf);
    return text.m_text;
}

bool WritePendingWork(const wchar_t* programFolder, const wchar_t* modelName,
                      const CUpdateCatalogue& catalogue)
{
    const std::wstring text = FormatPendingWork(modelName, catalogue.m_nRunMode,
                                                catalogue.m_wUserLangId, catalogue.m_aUpdateItem);
    // A file the next start would refuse is not written at all.
    const std::string bytes = SealPendingWork(text, GetPendingWorkKey());
    if (bytes.empty())
        return false;
    const std::wstring path = InFolder(programFolder, kPendingWorkName);
    const std::wstring temporary = InFolder(programFolder, kPendingWorkTemporary);

    // The new text goes to a file of its own first, so that the file the
    // tray agent looks for is always whole. Its access list goes with it.
    CProtectedSecurity security(ProtectedKind::FileUsersRead);
    if (!ReplaceWholeFile(path, temporary, bytes, security.Attributes()))
        return false;
    Sleep(kSettleMilliseconds);
    return true;
}

BOOL LoadPendingWork(const wchar_t* programFolder, const wchar_t* modelName,
                     CUpdateCatalogue& catalogue, BOOL& found)
{
    RemoveUnsoundTemp(programFolder);
    const std::wstring path = InFolder(programFolder, kPendingWorkName);
    WIN32_FIND_DATAW data;
    CFindHandle search(FindFirstFileW(path.c_str(), &data));
    found = search ? TRUE : FALSE;
    if (!found)
        return FALSE;
    // Checked once; the parser reads the same bytes, not the file again.
    const std::string file = ReadWholeFile(path, kMaxPendingWorkBytes);
    if (!IsPendingWorkSealed(file, GetPendingWorkKey()))
    {
        // Written by someone else, or changed since: none of its commands
        // run, and its packages go with it.
        TraceLog(L"LoadPendingWork - %s has no valid seal: deleted", path.c_str());
        RemoveTempFolder(programFolder);
        DeletePendingWork(programFolder);
        AppendHistoryLog(InFolder(programFolder, kHistoryLogName).c_str(), FALSE,
                         LoadTranslatedString(IDS_PENDING_WORK_REFUSED).c_str(), kHistoryNoItem,
                         nullptr);
        found = FALSE;
        return FALSE;
    }
    CComPtr<IXMLDOMDocument> document;
    if (LoadTracedDocumentBytes(file, document))
        catalogue.ParsingUpdateItem(document.Get(), modelName, OsCheck::Skip);
    return catalogue.m_aUpdateItem.empty() ? FALSE : TRUE;
}

void RemoveTempFolder(const wchar_t* programFolder)
{
    RemoveProtectedDirectory(InFolder(programFolder, kTempName).c_str());
}

void RemoveIndexFiles(const std::wstring& indexPath)
{
    if (indexPath.empty())
        return;
    DeleteFileW(indexPath.c_str());
    DeleteFileW((indexPath + L".sig").c_str());
}

void DeletePendingWork(const wchar_t* programFolder)
{
    DeleteFileW(InFolder(programFolder, kPendingWorkName).c_str());
    DeleteFileW(InFolder(programFolder, kPendingWorkTemporary).c_str());
}

void RemoveItemFolder(const wchar_t* programFolder, const wchar_t* packagePath)
{
    // The path comes from the pending-work file too: nothing outside Temp
    // is ever removed through it.
    const std::wstring temp = InFolder(programFolder, L"Temp\\");
    const std::wstring folder = PackageFolder(packagePath);
    if (folder.size() <= temp.size() || folder.compare(0, temp.size(), temp) != 0)
        return;
    const std::wstring name = folder.substr(temp.size());
    if (name.find(L'\\') != std::wstring::npos || name == L"." || name == L"..")
        return;
    RemoveProtectedDirectory(folder.c_str());
}

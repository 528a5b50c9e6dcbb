// Installed applications with their versions, the one-time import of the
// factory history file, and the product's own entry.
#include "InstalledInventory.h"

#include <string>
#include <vector>

#include "SystemBitness.h"
#include "TraceLog.h"
#include "UniqueHandle.h"
#include "WideText.h"
#include "XmlDom.h"

namespace {

const wchar_t kHistoryServerFolder[] = L"/pub/VEXA/Skylark/Patch/";
const wchar_t kProductEntryName[] = L"Vexa Kestrel";

// Path of the first file matching pattern in the first folder holding one,
// or empty text.
std::wstring FindFirstMatch(const std::vector<std::wstring>& folders, const wchar_t* pattern)
{
    for (const std::wstring& folder : folders)
    {
        WIN32_FIND_DATAW found;
        CFindHandle find(FindFirstFileW((folder + L"\\" + pattern).c_str(), &found));
        if (find)
            return folder + L"\\" + found.cFileName;
    }
    return std::wstring();
}

// The history file to import: a ".cab" already in a drivers folder, or the
// one a ".mrk" reference names, fetched from the server into the
// reference's folder. Empty when neither gives one.
std::wstring FindHistoryFile(const std::vector<std::wstring>& driversFolders,
                             const ServerFileDownload& download)
{
    std::wstring cabPath = FindFirstMatch(driversFolders, L"5C17_Vexatron_*.cab");
    if (!cabPath.empty())
        return cabPath;

    const std::wstring referencePath = FindFirstMatch(driversFolders, L"5C17_Vexatron_*.mrk");
    if (referencePath.empty())
    {
        TraceLog(L"hFind");
        return std::wstring();
    }
    const size_t nameStart = referencePath.rfind(L'\\') + 1;
    const std::wstring referenceName = referencePath.substr(nameStart);
    // The extension is replaced whatever its case: a reference "X.MRK" must
    // not name itself as the file to download.
    const std::wstring cabName = referenceName.substr(0, referenceName.rfind(L'.')) + L".cab";
    std::wstring localPath = referencePath.substr(0, nameStart) + cabName;
    TraceLog(L"EnumerateInstalledItem - DownloadFile: %s", localPath.c_str());
    std::wstring serverPath = kHistoryServerFolder + cabName;
    if (download && download(serverPath.c_str(), localPath.c_str()) == kDownloadComplete)
        return localPath;
    return std::wstring();
}

std::wstring MarkerPath(const std::wstring& folder, const wchar_t* modelName)
{
    wchar_t path[MAX_PATH];
    FormatBounded(path, ARRAYSIZE(path), L"%s\\5C17_Vexatron_%s.kta", folder.c_str(), modelName);
    return path;
}

bool FileExists(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void CreateMarkerFile(const wchar_t* path)
{
    CFileHandle marker(CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

std::vector<std::wstring> GetDriversFolders()
{
    wchar_t windowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryW(windowsFolder, ARRAYSIZE(windowsFolder));
    const std::wstring windows = windowsFolder;
    if (!IsSystem64Bit())
        return {windows + L"\\system32\\drivers"};
    // The 32-bit side has its fixed name on every 64-bit Windows.
    const std::wstring wow64Drivers = windows + L"\\SysWOW64\\drivers";
#if defined(_WIN64)
    return {windows + L"\\system32\\drivers", wow64Drivers};
#else
    // A 32-bit program reaches the system's own "system32" only through
    // "Sysnative"; where that is missing (64-bit Windows XP without its
    // update) only the 32-bit side is left.
    const std::wstring sysnative = windows + L"\\Sysnative";
    const DWORD attributes = GetFileAttributesW(sysnative.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {wow64Drivers};
    return {sysnative + L"\\drivers", wow64Drivers};
#endif
}

BOOL CInstalledInventory::EnumerateInstalledItem(const wchar_t* modelName,
                                                 const wchar_t* productVersion,
                                                 const ServerFileDownload& download)
{
    const std::vector<std::wstring> driversFolders = GetDriversFolders();
    // The marker is made in the first folder and counts in any of them: a
    // 32-bit updater of before made it on the 32-bit side.
    const std::wstring marker = MarkerPath(driversFolders.front(), modelName);
    bool markerFound = false;
    for (const std::wstring& folder : driversFolders)
        markerFound = markerFound || FileExists(MarkerPath(folder, modelName).c_str());
    TraceLog(L"EnumerateInstalledItem - sKTAFile: %s", marker.c_str());
    TraceLog(L"EnumerateInstalledItem - FindFirstFile...");

    for (const std::wstring& displayName : m_aInstalledAP)
    {
        InstalledItem installed;
        if (GetAPVersion(displayName.c_str(), installed.szVersion, sizeof(installed.szVersion)))
        {
            CopyBounded(installed.szName, displayName.c_str());
            m_aInstalledItem.push_back(installed);
            TraceLog(L"EnumerateInstalledItem - m_aInstalledItem.Add(pInstalledItem): %s",
                     installed.szName);
        }
        else
        {
            TraceLog(L"EnumerateInstalledItem - Get no version for %s", displayName.c_str());
        }
    }

    if (!markerFound)
    {
        TraceLog(L"EnumerateInstalledItem - do once...");
        std::wstring historyFile = FindHistoryFile(driversFolders, download);
        TraceLog(L"EnumerateInstalledItem - sHistoryFile: %s", historyFile.c_str());
        if (!historyFile.empty())
        {
            ReadHistoryFile(historyFile.c_str());
            // The private value makes the imported versions survive the
            // marker: later runs read them back through GetAPVersion.
            for (const InstalledItem& installed : m_aInstalledItem)
            {
                SetAPVersion(installed.szName, installed.szVersion);
                TraceLog(L"EnumerateInstalledItem - SetAPVersion: %s, %s", installed.szName,
                         installed.szVersion);
            }
        }
        // Made even when nothing could be imported, so that the import is
        // not tried again.
        CreateMarkerFile(marker.c_str());
    }

    InstalledItem* product = nullptr;
    for (InstalledItem& installed : m_aInstalledItem)
    {
        if (EqualsNoCase(installed.szName, kProductEntryName))
        {
            product = &installed;
            break;
        }
    }
    if (!product)
    {
        m_aInstalledItem.emplace_back();
        product = &m_aInstalledItem.back();
        CopyBounded(product->szName, kProductEntryName);
    }
    CopyBounded(product->szVersion, productVersion);
    TraceLog(L"Vexa Kestrel Version : %s", product->szVersion);
    return 1;
}

void CInstalledInventory::ReadHistoryFile(const wchar_t* path)
{
    CComPtr<IXMLDOMDocument> document;
    if (!LoadTracedDocument(path, document))
        return;
    CComPtr<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.Put())) || !root ||
        GetNodeName(root.Get()) != L"product")
        return;

    for (const CComPtr<IXMLDOMNode>& entry : GetChildNodes(root.Get()))
    {
        if (!NodeHasChildren(entry.Get()))
            continue;
        InstalledItem installed;
        bool isDriver = false;
        for (const CComPtr<IXMLDOMNode>& child : GetChildNodes(entry.Get()))
        {
            const std::wstring name = GetNodeName(child.Get());
            if (EqualsNoCase(name.c_str(), L"name"))
                CopyBounded(installed.szName, GetNodeText(child.Get()).c_str());
            else if (EqualsNoCase(name.c_str(), L"version"))
                CopyBounded(installed.szVersion, GetNodeText(child.Get()).c_str());
            else if (EqualsNoCase(name.c_str(), L"hwid"))
                isDriver = true;
        }
        if (!isDriver)
            m_aInstalledItem.push_back(installed);
    }
}

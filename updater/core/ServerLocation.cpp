/*
 * Builds server URLs and local paths for the index and the packages, creating the Temp folder and
 * the per-item folders along the way. Every folder goes through CreateProtectedFolder, and a
 * failure empties the returned local path. An empty strLocalPath therefore marks a location with
 * nowhere to store its file.
 */
#include "ServerLocation.h"

#include <windows.h>

#include "ProtectedAccess.h"
#include "ServerSettings.h"
#include "TraceLog.h"
#include "UpdateItem.h"
#include "WideText.h"

namespace {

constexpr wchar_t kIndexBase[] = L"/pub/VEXA/Skylark/";

// An existing folder is taken only when no user could have written to it;
// otherwise the local path is cleared, so that nothing is stored there.
void CreateFolder(const std::wstring& path, DownloadLocation& location)
{
    if (!CreateProtectedFolder(path.c_str()))
        location.strLocalPath.clear();
}

}  // namespace

std::wstring GetTempFolder()
{
    // Appends "Temp" directly, so the program folder's text must already end in a separator.
    return GetProgramFolder() + L"Temp";
}

const wchar_t* GetFamilyFolder(const wchar_t* pszModelName, const wchar_t* pszFamilyName)
{
    // Two model names or one family name select the first folder. Any other pair falls through to
    // the last folder.
    if (EqualsNoCase(pszModelName, L"K404") || EqualsNoCase(pszModelName, L"QT2207") ||
        EqualsNoCase(pszFamilyName, L"Ovo Family"))
        return L"Ovo Family/";
    if (EqualsNoCase(pszFamilyName, L"Towerline"))
        return L"Towerline PC/";
    return L"Media Den/";
}

const wchar_t* GetIndexChannel(int nRunMode)
{
    return nRunMode == 1 ? L"Debug" : L"Release";
}

DownloadLocation GetIndexLocation(const wchar_t* pszModelName, const wchar_t* pszFamilyName, int nRunMode)
{
    std::wstring name = pszModelName ? pszModelName : L"";
    // Slashes become underscores so the model name stays a single path segment in the URL and the
    // file name. Example: "A/B" becomes "A_B.idx".
    for (wchar_t& c : name)
        if (c == L'/')
            c = L'_';
    TraceLog(L"Change file name to %s", name.c_str());
    TraceLog(L"Change URL to %s", name.c_str());

    DownloadLocation location;
    location.strUrl = GetUpdateServer() + kIndexBase + GetIndexChannel(nRunMode) + L"/" +
                      GetFamilyFolder(pszModelName, pszFamilyName) + name + L".idx";
    std::wstring temp = GetTempFolder();
    location.strLocalPath = temp + L"\\" + name + L".idx";
    // Runs after the local path is set, because a failure clears that path.
    CreateFolder(temp, location);
    TraceLog(L"Download %s", location.strUrl.c_str());
    return location;
}

DownloadLocation GetPackageLocation(const UpdateItem& item, const std::wstring& folderName)
{
    DownloadLocation location;
    location.strUrl = GetUpdateServer() + L"/" + item.szZipPath;
    std::wstring temp = GetTempFolder();
    std::wstring folder = temp + L"\\" + folderName;
    // The URL always contains the "/" added above, so the local file takes the last segment of the
    // zip path.
    location.strLocalPath = folder + L"\\" + location.strUrl.substr(location.strUrl.rfind(L'/') + 1);
    // The Temp folder is created before the item folder inside it. A failure of either empties the
    // local path.
    CreateFolder(temp, location);
    CreateFolder(folder, location);
    return location;
}

// Where the index and the packages lie on the update server and on the
// local disk.
#pragma once

#include <string>

#include "ProgramFolder.h"

struct UpdateItem;

// The program folder followed by "Temp": the local index and one folder per
// package (ItemFolderName).
std::wstring GetTempFolder();

// The family folder on the server, with its trailing "/", for the model and
// family names of the machine.
const wchar_t* GetFamilyFolder(const wchar_t* pszModelName, const wchar_t* pszFamilyName);

// The index's channel: the folder it is published in, "Debug" in run mode 1
// and "Release" otherwise.
const wchar_t* GetIndexChannel(int nRunMode);

struct DownloadLocation
{
    std::wstring strUrl;
    std::wstring strLocalPath;
};

// The model's index: the channel's folder below the base folder, the
// family folder and the model name with "/" replaced by "_" plus ".idx";
// stored in the Temp folder, which is created.
DownloadLocation GetIndexLocation(const wchar_t* pszModelName, const wchar_t* pszFamilyName, int nRunMode);

// An item's package: the server and its zip path; stored in the item's own
// folder Temp\<folderName> (created) under the URL's last part.
DownloadLocation GetPackageLocation(const UpdateItem& item, const std::wstring& folderName);

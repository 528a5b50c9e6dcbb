/*
 * Decides whether a downloaded index or signed file is accepted. CheckIndex reads the index once
 * and passes those bytes to CheckSignature. It then parses the same bytes and calls
 * CheckFreshness, which records the serial only when every check passed. DownloadSignedFile reuses
 * CheckSignature alone. The build flag swaps both checks for stubs that accept everything, and
 * JudgeIndexSignature folds the signature's download status and verification into one result.
 */
#include "IndexTrust.h"

#include "DownloadFile.h"
#include "HttpDownload.h"
#include "IndexDocument.h"
#include "IndexFreshness.h"
#include "IndexSerialStore.h"
#include "TraceLog.h"
#include "UniqueHandle.h"
#include "WholeFile.h"
#include "resource.h"

namespace {

std::string LoadSigningKeyResource()
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(IDR_SIGNING_KEY), RT_RCDATA);
    // Each step runs only when the one before succeeded. A failure anywhere yields the empty
    // string that CheckSignature treats as having no key.
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return std::string();
    return std::string(static_cast<const char*>(data), SizeofResource(module, resource));
}

#if defined(KESTREL_UNSIGNED_CATALOGUES)
LONG CheckSignature(IDownloadOwner&, const DownloadLocation&, const std::string&)
{
    TraceLog(L"CheckSignature - built for unsigned catalogues: nothing is checked");
    return DL_COMPLETE;
}

LONG CheckFreshness(IXMLDOMDocument*, const wchar_t*, const wchar_t*)
{
    return DL_COMPLETE;
}
#else
ULONGLONG CurrentFileTime()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Downloads the detached signature of file and checks it over
// bytes, the file's content.
LONG CheckSignature(IDownloadOwner& owner, const DownloadLocation& file, const std::string& bytes)
{
    const std::string& key = GetSigningKey();
    if (key.empty())
    {
        TraceLog(L"CheckIndex - the signing key resource is missing: every index is refused");
        return INDEX_E_SIGNATURE;
    }
    // The signature sits beside its file both on the server and on disk, for example index.xml and
    // index.xml.sig. Its download is capped at kMaxIndexSignatureBytes.
    const std::wstring url = file.strUrl + L".sig";
    const std::wstring path = file.strLocalPath + L".sig";
    TraceLog(L"Download %s", url.c_str());
    LONG lStatus = DownloadFile(owner, url.c_str(), path.c_str(), FALSE,
                                DownloadLimits{kMaxIndexSignatureBytes});
    SignatureCheck check = SignatureCheck::NotChecked;
    // Verification runs only on a complete download. Otherwise check stays NotChecked, and
    // JudgeIndexSignature decides from the download status alone.
    if (lStatus == DL_COMPLETE)
        check = VerifySignature(key, bytes, ReadWholeFile(path, kMaxIndexSignatureBytes));
    TraceLog(L"CheckIndexSignature - %08X : %d", static_cast<unsigned>(lStatus),
             static_cast<int>(check));
    return JudgeIndexSignature(lStatus, check);
}

LONG CheckFreshness(IXMLDOMDocument* document, const wchar_t* pszChannel, const wchar_t* pszModel)
{
    const IndexIssued issued = ReadIndexIssued(document);
    ULONGLONG serial = 0;
    const IndexFreshness freshness =
        JudgeIndexFreshness(issued, pszChannel, pszModel,
                            ReadHighestIndexSerial(pszChannel, pszModel), CurrentFileTime(), serial);
    TraceLog(L"CheckIndexFreshness - serial %s, expires %s, channel %s, model %s : %d",
             issued.strSerial.c_str(), issued.strExpires.c_str(), issued.strChannel.c_str(),
             issued.strModel.c_str(), static_cast<int>(freshness));
    if (freshness != IndexFreshness::Fresh)
        return INDEX_E_STALE;
    // A failed write is only logged. The index is still accepted, but its serial does not raise
    // the floor for later runs.
    if (!RaiseHighestIndexSerial(pszChannel, pszModel, serial))
        TraceLog(L"CheckIndexFreshness - the serial could not be stored");
    return DL_COMPLETE;
}
#endif

}  // namespace

const std::string& GetSigningKey()
{
    // The key is loaded once, on first use, and later calls return the same string.
    static const std::string key = LoadSigningKeyResource();
    return key;
}

LONG JudgeIndexSignature(LONG lSignatureStatus, SignatureCheck check)
{
    switch (lSignatureStatus)
    {
    case DL_COMPLETE:
        return check == SignatureCheck::Valid ? DL_COMPLETE : INDEX_E_SIGNATURE;
    case DL_E_REQUEST:
        return DL_E_REQUEST;
    case 0:  // the run was cancelled before the signature was asked for
    case DL_E_CANCELLED:
        return DL_E_CANCELLED;
    default:  // missing on the server, or not stored
        return INDEX_E_SIGNATURE;
    }
}

LONG DownloadSignedFile(IDownloadOwner& owner, const DownloadLocation& file)
{
    LONG lStatus = DownloadFile(owner, file.strUrl.c_str(), file.strLocalPath.c_str(), FALSE,
                                DownloadLimits{kMaxIndexBytes});
    if (lStatus != DL_COMPLETE)
        return lStatus;
    lStatus = CheckSignature(owner, file, ReadWholeFile(file.strLocalPath, kMaxIndexBytes));
    // The signature file is removed whatever the outcome. The downloaded file itself is removed
    // only when its check failed.
    DeleteFileW((file.strLocalPath + L".sig").c_str());
    if (lStatus != DL_COMPLETE)
    {
        DeleteFileW(file.strLocalPath.c_str());
        TraceLog(L"DownloadSignedFile - %s is not signed: deleted, not used",
                 file.strLocalPath.c_str());
        // Here every failing status becomes INDEX_E_SIGNATURE, a cancelled or unreachable
        // signature download included, unlike CheckIndex, which passes those statuses on.
        return INDEX_E_SIGNATURE;
    }
    return DL_COMPLETE;
}

LONG CheckIndex(IDownloadOwner& owner, const DownloadLocation& index, const wchar_t* pszChannel,
                const wchar_t* pszModel, CComPtr<IXMLDOMDocument>& document)
{
    const std::string bytes = ReadWholeFile(index.strLocalPath, kMaxIndexBytes);
    LONG lStatus = CheckSignature(owner, index, bytes);
    if (lStatus != DL_COMPLETE)
        return lStatus;
    // Freshness is judged only on a parsed document and only after the signature held. So an
    // unsigned <issued> element never raises the stored serial.
    if (!LoadIndexDocument(bytes, document))
        return INDEX_E_DOCUMENT;
    return CheckFreshness(document.Get(), pszChannel, pszModel);
}

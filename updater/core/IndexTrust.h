// Whether the index just downloaded may be listed. A build made with the
// maker's public key takes an index only when "<index file name>.sig"
// beside it on the server verifies over the index's exact bytes and its
// <issued> element says it is fresh and meant for this machine; those same
// bytes, held in memory, are what is parsed. A build made for unsigned
// catalogues (KESTREL_UNSIGNED_CATALOGUES) checks nothing; whether a build
// checks is fixed when it is compiled, so a keyed build whose key resource
// is missing refuses every index.
#pragma once

#include <windows.h>
#include <msxml2.h>

#include <string>

#include "ComPtr.h"
#include "DownloadOwner.h"
#include "ServerLocation.h"
#include "SignatureCheck.h"

// Whether this build checks its catalogues: fixed when it is compiled.
#if defined(KESTREL_UNSIGNED_CATALOGUES)
constexpr bool kKeyedBuild = false;
#else
constexpr bool kKeyedBuild = true;
#endif

// Step 0's status for an index whose signature is missing, malformed or
// wrong: nothing of it is listed.
constexpr LONG INDEX_E_SIGNATURE = static_cast<LONG>(0x80020001);
// Signed, but out of date or not meant for this PC (IndexFreshness).
constexpr LONG INDEX_E_STALE = static_cast<LONG>(0x80020002);
// Signed, but no document that can be read: nothing is listed.
constexpr LONG INDEX_E_DOCUMENT = static_cast<LONG>(0x80020003);

// An index is far smaller; a longer one is refused unread.
constexpr DWORD kMaxIndexBytes = 4u << 20;
constexpr DWORD kMaxIndexSignatureBytes = 4u << 10;

// The PEM public key compiled into the program; empty without one.
const std::string& GetSigningKey();

// The status step 0 goes on with, from the signature's download status and
// its check: DL_COMPLETE to go on, DL_E_REQUEST when the server went away,
// DL_E_CANCELLED when the run was cancelled, otherwise INDEX_E_SIGNATURE.
LONG JudgeIndexSignature(LONG lSignatureStatus, SignatureCheck check);

// Downloads a file of the server that may change what is installed or
// offered (the factory history file) to file.strLocalPath. A keyed build
// keeps it only when its detached signature "<file>.sig" (same key and
// scheme as the index's) verifies; otherwise the file is deleted and the
// result is INDEX_E_SIGNATURE. Returns the download's status otherwise.
LONG DownloadSignedFile(IDownloadOwner& owner, const DownloadLocation& file);

// Checks the index downloaded to index.strLocalPath from the channel's
// folder for the machine's model, as above, and loads it into document.
// Returns DL_COMPLETE, INDEX_E_SIGNATURE, INDEX_E_STALE, INDEX_E_DOCUMENT,
// or the signature download's DL_E_REQUEST or DL_E_CANCELLED. The highest
// accepted serial is raised only for an index that passed every check.
LONG CheckIndex(IDownloadOwner& owner, const DownloadLocation& index, const wchar_t* pszChannel,
                const wchar_t* pszModel, CComPtr<IXMLDOMDocument>& document);

#include "WebSite.h"

#include <shellapi.h>

#include "ServerSettings.h"
#include "TraceLog.h"

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    const int length = lstrlenW(prefix);
    return text.size() > static_cast<size_t>(length) &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(), length, prefix,
                          length) == CSTR_EQUAL;
}

void ShellOpen(HWND owner, const wchar_t* address)
{
    ShellExecuteW(owner, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

std::wstring ChooseWebSiteAddress(const std::wstring& configured)
{
    if (!StartsWithNoCase(configured, L"http://") && !StartsWithNoCase(configured, L"https://"))
        return kDefaultWebSite;
    for (wchar_t c : configured)
        if (c <= L' ' || c == L'"' || c == 0x7F)
            return kDefaultWebSite;
    return configured;
}

void OpenWebSite(HWND owner, AddressOpener open)
{
    std::wstring address = ChooseWebSiteAddress(GetMakerWebSite());
    TraceLog(L"OpenWebSite - %s", address.c_str());
    (open ? open : ShellOpen)(owner, address.c_str());
}

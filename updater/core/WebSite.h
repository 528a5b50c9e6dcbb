// The maker's web site behind the main window's web-site button.
#pragma once

#include <windows.h>

#include <string>

// The address the button may open for the configured one: an "http://" or
// "https://" address (any case) without blanks, quotes or control
// characters as it stands; anything else (a program, a document, another
// scheme) gives the built-in address. The configured value is in a standard
// user's reach, and the shell opens whatever it names as administrator.
std::wstring ChooseWebSiteAddress(const std::wstring& configured);

// How an address is opened: ShellExecuteW with "open", shown normally, in
// the product; a stand-in in tests, so that nothing leaves the machine.
using AddressOpener = void (*)(HWND owner, const wchar_t* address);

// Opens ChooseWebSiteAddress of GetMakerWebSite's address.
void OpenWebSite(HWND owner, AddressOpener open = nullptr);

// Whole files: read into memory once, so that what is checked is what is
// used afterwards; written so that a reader never finds half of one.
#pragma once

#include <windows.h>

#include <string>

// The file's bytes; empty when it cannot be read or is longer than maxBytes.
std::string ReadWholeFile(const std::wstring& path, DWORD maxBytes);

// Writes bytes to temporary (created anew, with security when given), then
// moves it over path. False when either failed; temporary is gone then.
bool ReplaceWholeFile(const std::wstring& path, const std::wstring& temporary,
                      const std::string& bytes, SECURITY_ATTRIBUTES* security = nullptr);

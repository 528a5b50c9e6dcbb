// A whole file read into memory once, so that what is checked is what is
// used afterwards.
#pragma once

#include <windows.h>

#include <string>

// The file's bytes; empty when it cannot be read or is longer than maxBytes.
std::string ReadWholeFile(const std::wstring& path, DWORD maxBytes);

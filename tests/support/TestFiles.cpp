/*
 * Gives each test a uniquely named folder under the user's temporary folder. CreateScratchFolder
 * makes the folder, and the CTempFolder destructor removes it with its contents. Small file and
 * text helpers go with it. Files are written and read through raw Win32 handles, so bytes pass
 * through with no newline or encoding changes. Widen, Narrow and Utf16Bytes convert between UTF-8
 * and UTF-16 for assertions.
 */
#include "TestFiles.h"

#include <cstdio>
#include <stdexcept>

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

CTempFolder::CTempFolder() : m_path(CreateScratchFolder(L"kst"))
{
}

CTempFolder::~CTempFolder()
{
    // SHFileOperation wants a double-terminated list.
    std::wstring from = m_path + L'\0';
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // These flags keep the shell from showing any confirmation or error dialog that would stall
    // the test.
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&op);
}

std::wstring CTempFolder::WriteBytes(const wchar_t* name, const std::string& bytes) const
{
    std::wstring path = File(name);
    // CREATE_ALWAYS truncates an existing file, so the bytes replace any earlier content. A failed
    // open is recorded as a non-fatal test failure, and the path is still returned.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

std::wstring CreateScratchFolder(const wchar_t* prefix)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // GetTempPathW ends in a backslash, so prefix "kst" in process 1234 gives <temp>kst1234-0,
    // then -1, -2 and so on while earlier names exist.
    const std::wstring stem = base + (prefix + std::to_wstring(GetCurrentProcessId())) + L"-";
    for (unsigned n = 0;; ++n)
    {
        std::wstring path = stem + std::to_wstring(n);
        if (CreateDirectoryW(path.c_str(), nullptr))
            return path;
        // Any error other than an existing name stops the search instead of looping forever.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create a scratch folder");
    }
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    // Sharing read and write lets the test read a file that another handle still has open for
    // writing. A file that cannot be opened reads as empty.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string HexStatus(long status)
{
    char text[16];
    // The cast to unsigned prints two's-complement digits; 7 becomes 00000007.
    snprintf(text, sizeof(text), "%08lX", static_cast<unsigned long>(status));
    return text;
}

std::string Utf16Bytes(const std::wstring& text)
{
    // Each wchar_t contributes its two bytes in memory order, so L"A" becomes 'A' followed by a
    // zero byte.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

std::string Utf16Bytes(const std::string& utf8)
{
    return Utf16Bytes(Widen(utf8));
}

std::wstring Widen(const std::string& text)
{
    // The first call only sizes the result. Empty input gives a size of zero and an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const std::wstring& text)
{
    // As in Widen, the first call sizes the buffer, and empty input yields an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string narrow(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                        nullptr, nullptr);
    return narrow;
}

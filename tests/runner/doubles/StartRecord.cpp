/*
 * Helpers that every test double links: reading its own arguments, appending one record line per
 * start, and waiting on a file handshake. The starting test steers them only through environment
 * variables: KESTREL_RECORD_FILE names the record file and KESTREL_HOLD_FILE the release file.
 */
#include "StartRecord.h"

#include <windows.h>

namespace
{
std::wstring ReadEnvironment(const wchar_t* name)
{
    wchar_t value[4096] = {};
    DWORD length = GetEnvironmentVariableW(name, value, 4096);
    // A value too long for the buffer makes the call return the size it needs, which is 4096 or
    // more, so it reads as empty, like an unset one.
    return length > 0 && length < 4096 ? value : L"";
}

std::wstring GetProgramName()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* name = wcsrchr(path, L'\\');
    return name ? name + 1 : path;
}
}  // namespace

std::wstring GetArguments()
{
    const wchar_t* text = GetCommandLineW();
    // A quoted program name ends at the next quote and an unquoted one at the first blank or tab,
    // so "C:\a b\x.exe"  /s gives "/s".
    if (*text == L'"')
    {
        ++text;
        while (*text && *text != L'"')
            ++text;
        if (*text)
            ++text;
    }
    else
    {
        while (*text && *text != L' ' && *text != L'\t')
            ++text;
    }
    while (*text == L' ' || *text == L'\t')
        ++text;
    return text;
}

void RecordStart()
{
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring line = GetProgramName() + L"|" + GetArguments() + L"|" + folder + L"|" +
                        ReadEnvironment(L"CURDIR") + L"\r\n";

    int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                    nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], bytes,
                        nullptr, nullptr);

    std::wstring recordFile = ReadEnvironment(L"KESTREL_RECORD_FILE");
    // Append access with OPEN_ALWAYS creates the file when needed and puts each write at its end,
    // so several doubles add lines instead of overwriting each other.
    HANDLE file = CreateFileW(recordFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(file);
}

void HoldWhileAsked()
{
    const std::wstring release = ReadEnvironment(L"KESTREL_HOLD_FILE");
    if (release.empty())
        return;
    HANDLE running = CreateFileW((release + L".running").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (running != INVALID_HANDLE_VALUE)
        CloseHandle(running);
    for (int tries = 0; tries < 1200 && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES;
         ++tries)
        Sleep(100);
}

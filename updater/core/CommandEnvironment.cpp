#include "CommandEnvironment.h"

#include <windows.h>

#include "SystemBitness.h"
#include "UniqueHandle.h"

namespace {

constexpr wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr wchar_t kRomtoolAppPathKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Romtool.exe";
constexpr DWORD kValueUnits = MAX_PATH * 4;

// A string value below HKEY_LOCAL_MACHINE in one registry view (0: the
// program's own) as stored (not expanded); empty when missing, of another
// type or too long.
std::wstring ReadMachineText(const wchar_t* keyName, const wchar_t* valueName, REGSAM view = 0)
{
    CRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_QUERY_VALUE | view, key.Put()) !=
        ERROR_SUCCESS)
        return std::wstring();
    wchar_t text[kValueUnits + 1] = {};
    DWORD type = 0;
    DWORD bytes = kValueUnits * sizeof(wchar_t);
    if (RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(text),
                         &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::wstring();
    text[bytes / sizeof(wchar_t)] = L'\0';
    return text;
}

}  // namespace

CommandVariables GetCommandVariables(const std::wstring& itemFolder)
{
    CommandVariables variables = {{L"CURDIR", itemFolder}};
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
    {
        variables.push_back({L"windir", windows});
        variables.push_back({L"SystemRoot", windows});
        if (length >= 2 && windows[1] == L':')
            variables.push_back({L"SystemDrive", std::wstring(windows, 2)});
    }
    const std::pair<const wchar_t*, const wchar_t*> folders[] = {
        {L"ProgramFiles", L"ProgramFilesDir"},
        {L"ProgramFiles(x86)", L"ProgramFilesDir (x86)"},
        {L"ProgramW6432", L"ProgramW6432Dir"},
        {L"CommonProgramFiles", L"CommonFilesDir"},
        {L"CommonProgramFiles(x86)", L"CommonFilesDir (x86)"},
        {L"CommonProgramW6432", L"CommonW6432Dir"},
    };
    // The program's own view, so that the folders are the ones its own
    // environment would name: a 32-bit updater's %ProgramFiles% is the
    // 32-bit programs' folder, as the index's commands were written for.
    for (const auto& folder : folders)
    {
        std::wstring value = ReadMachineText(kCurrentVersionKey, folder.second);
        if (!value.empty())
            variables.push_back({folder.first, value});
    }
    return variables;
}

std::wstring GetFlashUtilityPath()
{
    // The utility's setup may be 64-bit or 32-bit: its registration counts in
    // either view, the 64-bit one first.
    for (REGSAM view : MachineRegistryViews())
    {
        std::wstring path =
            FlashUtilityPathOf(ReadMachineText(kRomtoolAppPathKey, L"", view).c_str());
        if (path.empty())
            continue;
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return path;
    }
    return std::wstring();
}

/*
 * Helpers behind the runner tests: the fake host's self-update record, a reader for the lines the
 * doubles append, and wrappers for values below HKEY_LOCAL_MACHINE. Each registry helper ORs its
 * view argument into the access mask, so 0 means the test's own view.
 */
#include "RunnerTestSupport.h"

#include "SharedSettings.h"
#include "TestFiles.h"

void CFakeInstallHost::WriteSelfUpdateState(const wchar_t* lastVersion, const wchar_t* source)
{
    aSelfUpdateState.push_back({lastVersion, source});
    CSharedSettings().WriteSelfUpdateState(lastVersion, source, 0);
}

std::vector<StartRecord> ReadStartRecords(const std::wstring& recordFile)
{
    std::vector<StartRecord> records;
    std::wstring text = Widen(ReadFileBytes(recordFile));
    size_t start = 0;
    // Only text ended by CRLF becomes a record; anything after the last line end is ignored.
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
    {
        std::wstring line = text.substr(start, end - start);
        std::vector<std::wstring> fields;
        size_t from = 0;
        for (size_t bar; (bar = line.find(L'|', from)) != std::wstring::npos; from = bar + 1)
            fields.push_back(line.substr(from, bar - from));
        fields.push_back(line.substr(from));
        // Pads missing fields with empty strings and drops any past the fourth, so "a.exe|x|C:\T"
        // gives an empty CURDIR.
        fields.resize(4);
        records.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return records;
}

std::wstring GetDoublesFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    *wcsrchr(path, L'\\') = L'\0';
    return path;
}

void DeleteMachineKey(const wchar_t* keyName, REGSAM view)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS)
        return;
    // With a null subkey this deletes only the key's contents, so the key itself is deleted next,
    // in the same view.
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, keyName, view, 0);
}

bool ReadMachineValue(const wchar_t* keyName, const wchar_t* valueName, DWORD& type,
                      std::string& bytes, REGSAM view)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_QUERY_VALUE | view, &key) !=
        ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    // This first call only learns the type and size. A value that exists but is empty returns true
    // with no bytes.
    bool found = RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    bytes.assign(size, '\0');
    if (found && size > 0)
        found = RegQueryValueExW(key, valueName, nullptr, &type,
                                 reinterpret_cast<BYTE*>(&bytes[0]), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

void WriteMachineValue(const wchar_t* keyName, const wchar_t* valueName, DWORD type,
                       const void* data, DWORD size, REGSAM view)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, valueName, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

void WriteMachineString(const wchar_t* keyName, const wchar_t* valueName, const wchar_t* text,
                        REGSAM view)
{
    WriteMachineValue(keyName, valueName, REG_SZ, text,
                      static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t)), view);
}

std::wstring TextOf(const std::string& bytes)
{
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
    // A new string built from c_str() stops at the first zero unit, so the 8 bytes of "1.0\0" give
    // "1.0".
    return text.c_str();
}

/*
 * Gives each fuzz run a throwaway folder nested three levels deep in a fresh scratch sandbox. The
 * constructor builds sandbox\a\b\scratch and keeps both ends. Write and Empty work only in the
 * innermost folder. WroteOutside checks that each outer level still holds just the next level's
 * folder, and the destructor deletes the whole sandbox.
 */
#include "FuzzScratch.h"

#include <windows.h>

#include <stdexcept>

#include "TestFiles.h"
#include "UniqueHandle.h"

namespace {

constexpr const wchar_t* kLevels[] = {L"a", L"b", L"scratch"};

bool IsDotName(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

void RemoveTree(const std::wstring& folder, bool removeFolder)
{
    WIN32_FIND_DATAW data;
    CFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find)
    {
        do
        {
            if (IsDotName(data.cFileName))
                continue;
            const std::wstring path = folder + L"\\" + data.cFileName;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // unpacked read-only files
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path, true);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find.Get(), &data));
    }
    // Empty passes false, so the innermost folder stays for the next input while its contents go.
    if (removeFolder)
        RemoveDirectoryW(folder.c_str());
}

// True when folder holds exactly one entry, named only.
bool HoldsOnly(const std::wstring& folder, const wchar_t* only)
{
    WIN32_FIND_DATAW data;
    CFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find)
        return false;
    // Stops at the first foreign entry; dot entries and a case-insensitive match of only are
    // ignored.
    bool alone = true;
    do
    {
        if (!IsDotName(data.cFileName) && lstrcmpiW(data.cFileName, only) != 0)
            alone = false;
    } while (alone && FindNextFileW(find.Get(), &data));
    return alone;
}

}  // namespace

CFuzzScratch::CFuzzScratch()
{
    m_sandbox = CreateScratchFolder(L"kfz");
    m_folder = m_sandbox;
    for (const wchar_t* level : kLevels)
    {
        m_folder += L"\\";
        m_folder += level;
        // A failing level throws, so a constructed object has the full path.
        if (!CreateDirectoryW(m_folder.c_str(), nullptr))
            throw std::runtime_error("scratch folder");
    }
}

CFuzzScratch::~CFuzzScratch()
{
    RemoveTree(m_sandbox, true);
}

std::wstring CFuzzScratch::Write(const wchar_t* name, const std::string& bytes) const
{
    const std::wstring path = File(name);
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                            nullptr) || written != bytes.size())
        throw std::runtime_error("scratch write");
    return path;
}

void CFuzzScratch::Empty() const
{
    RemoveTree(m_folder, false);
}

bool CFuzzScratch::WroteOutside() const
{
    std::wstring folder = m_sandbox;
    for (const wchar_t* level : kLevels)
    {
        // A file dropped into the sandbox, a or b makes that level fail; the innermost folder is
        // not checked, since the targets write there.
        if (!HoldsOnly(folder, level))
            return true;
        folder += L"\\";
        folder += level;
    }
    return false;
}

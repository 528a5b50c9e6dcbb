/*
 * Reads a whole file into memory with a size cap. Replaces a file by writing a temporary copy,
 * flushing it and moving it over the target, so a reader sees either the old content or the new.
 */
#include "WholeFile.h"

#include "UniqueHandle.h"

std::string ReadWholeFile(const std::wstring& path, DWORD maxBytes)
{
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    // A file larger than maxBytes gives the same empty result as one that cannot be opened, so
    // callers cannot tell it apart from an empty file.
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > maxBytes)
        return std::string();
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file skips ReadFile and returns an empty string.
    if (!bytes.empty() &&
        (!ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size()))
        return std::string();
    return bytes;
}

bool ReplaceWholeFile(const std::wstring& path, const std::wstring& temporary,
                      const std::string& bytes, SECURITY_ATTRIBUTES* security)
{
    CFileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, security, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    const bool bWritten =
        WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file.Get());
    // The temporary was opened with share mode 0, so its handle is closed before the move.
    file.Reset();
    // With MOVEFILE_WRITE_THROUGH, the call returns only once the move has reached the disk.
    if (!bWritten || !MoveFileExW(temporary.c_str(), path.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

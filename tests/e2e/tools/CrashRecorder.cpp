// kcrash: the bench machines' post-mortem debugger (AeDebug). Windows starts
// it when an exception in a program that no debugger watches goes
// unhandled. It appends the program's image path and pid to
// %SystemRoot%\bench-crashes.txt and lets the program end. Wine's own
// debugger would leave a console window on the screen instead, which tells
// nothing about the program and hides from no test.
//
//     kcrash.exe PID EVENT
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring ImagePath(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return L"?";
    wchar_t path[MAX_PATH] = L"?";
    DWORD cch = MAX_PATH;
    if (!QueryFullProcessImageNameW(process, 0, path, &cch))
        wcscpy(path, L"?");
    CloseHandle(process);
    return path;
}

}  // namespace

int wmain()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3)
        return 255;
    const DWORD pid = wcstoul(argv[1], nullptr, 10);
    // The crashed program waits for this event before it goes on to end.
    const HANDLE event = reinterpret_cast<HANDLE>(
        static_cast<ULONG_PTR>(_wcstoui64(argv[2], nullptr, 10)));

    wchar_t log[MAX_PATH];
    GetWindowsDirectoryW(log, MAX_PATH);
    wcscat(log, L"\\bench-crashes.txt");
    const std::wstring line = ImagePath(pid) + L" (pid " + std::to_wstring(pid) + L")\n";
    char utf8[2 * MAX_PATH];
    const int cb = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                       utf8, sizeof(utf8), nullptr, nullptr);
    if (FILE* file = _wfopen(log, L"ab"))
    {
        fwrite(utf8, 1, cb > 0 ? cb : 0, file);
        fclose(file);
    }
    SetEvent(event);
    return 0;
}

// kdebug: starts a program as its debugger and appends every debug-output
// line it sends (OutputDebugString) to a trace file, one line each, until
// the program ends. Exits with the program's exit code; since a Linux exit
// status keeps only its low 8 bits, the whole code is also written in
// decimal to TRACE_FILE.exit.
//
//     kdebug.exe TRACE_FILE PROGRAM [ARGUMENTS...]
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Converts in two passes, first asking for the size and then filling a string of that size; an
// empty input or a failed conversion gives an empty string. The explicit length keeps any
// terminator out of the result.
std::string ToUtf8(const std::wstring& text)
{
    int cb = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
    std::string out(cb > 0 ? cb : 0, '\0');
    if (cb > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], cb,
                            nullptr, nullptr);
    return out;
}

// An argument with a space, tab or quote, and an empty one, is wrapped in quotes, so that an empty
// argument still counts as an argument in the child's command line.
std::wstring Quote(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    return L"\"" + argument + L"\"";
}

// Reads the debuggee's string; Wine sends ANSI events.
std::wstring ReadDebugString(HANDLE hProcess, const OUTPUT_DEBUG_STRING_INFO& info)
{
    const SIZE_T cch = info.nDebugStringLength;
    if (cch == 0)
        return std::wstring();
    if (info.fUnicode)
    {
        // The buffer is one element longer and zero-filled, so the copy ends in a terminator even
        // when the debuggee's text has none, and the std::wstring stops at the first null.
        std::vector<wchar_t> buffer(cch + 1, L'\0');
        ReadProcessMemory(hProcess, info.lpDebugStringData, buffer.data(), cch * sizeof(wchar_t),
                          nullptr);
        return std::wstring(buffer.data());
    }
    std::vector<char> buffer(cch + 1, '\0');
    ReadProcessMemory(hProcess, info.lpDebugStringData, buffer.data(), cch, nullptr);
    // The ANSI text is converted with the system code page; the -1 length counts the terminator,
    // which the copy made from c_str() drops again.
    int cchWide = MultiByteToWideChar(CP_ACP, 0, buffer.data(), -1, nullptr, 0);
    std::wstring text(cchWide > 0 ? cchWide : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, buffer.data(), -1, &text[0], cchWide);
    return std::wstring(text.c_str());
}

}  // namespace

int wmain()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3)
    {
        fprintf(stderr, "usage: kdebug TRACE_FILE PROGRAM [ARGUMENTS...]\n");
        return 255;
    }
    // The trace is opened for append, so several runs can add to the same file.
    FILE* trace = _wfopen(argv[1], L"ab");
    if (!trace)
        return 254;

    // The program is both the application name and the first word of the command line, so the
    // child sees it as its own first argument.
    std::wstring commandLine = Quote(argv[2]);
    for (int i = 3; i < argc; ++i)
        commandLine += L" " + Quote(argv[i]);

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // DEBUG_ONLY_THIS_PROCESS gives debug events for this child alone, not for processes it
    // starts.
    if (!CreateProcessW(argv[2], &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                        nullptr, nullptr, &startup, &process))
    {
        fprintf(stderr, "kdebug: cannot start the program (%lu)\n", GetLastError());
        return 253;
    }

    DWORD exitCode = 0;
    for (bool running = true; running;)
    {
        DEBUG_EVENT event = {};
        // If waiting fails the loop ends and the exit code stays 0.
        if (!WaitForDebugEvent(&event, INFINITE))
            break;
        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode)
        {
        case OUTPUT_DEBUG_STRING_EVENT:
        {
            // Trailing CR and LF are stripped before one LF is written, so each message takes
            // exactly one line of the trace.
            std::string line = ToUtf8(ReadDebugString(process.hProcess, event.u.DebugString));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            fprintf(trace, "%s\n", line.c_str());
            // Flushing after each line keeps the trace complete up to the last message even if the
            // recorder itself is stopped.
            fflush(trace);
            break;
        }
        case CREATE_PROCESS_DEBUG_EVENT:
            // The debugger receives an open handle to each loaded image; closing it here keeps
            // those handles from piling up over the run.
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is ours to swallow; everything else is
            // the program's to handle.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                continueStatus = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            exitCode = event.u.ExitProcess.dwExitCode;
            running = false;
            break;
        default:
            break;
        }
        // Every event is continued, the exit event too, so the debuggee is never left stopped.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
    }
    fclose(trace);
    // The full exit code is written in decimal, one line, replacing any earlier .exit file.
    if (FILE* exitFile = _wfopen((std::wstring(argv[1]) + L".exit").c_str(), L"wb"))
    {
        fprintf(exitFile, "%lu\n", exitCode);
        fclose(exitFile);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}

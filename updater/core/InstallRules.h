// Text and verdict rules of the installation runner, kept apart from the
// process starting so that they can be checked with plain inputs.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Pause after every installer command: installers that hand over to a second
// process need the time to finish before the next command starts.
constexpr DWORD kCommandPauseMs = 10000;

// Units of the buffer that command lines are expanded into.
constexpr size_t kExpandedCommandUnits = 1024;

// What an installer's exit code says: 0 is a success; 3010 and 1641 (the
// Windows installer's "success, restart required" and "restart started")
// are a success that needs a restart; any other code is a failure.
enum class InstallerExit
{
    Succeeded,
    SucceededRestart,
    Failed,
};
InstallerExit JudgeInstallerExit(DWORD exitCode);

// The flashing utility's verdict for a successful flash.
constexpr DWORD kBiosFlashSucceeded = 530;

// The name the product's own update item carries in the index.
extern const wchar_t kProductItemName[];

// The variables an index command may use, name and value: %CURDIR% and the
// system's own folders. Nothing of the user's environment is among them.
using CommandVariables = std::vector<std::pair<std::wstring, std::wstring>>;

// Expands "%NAME%" for the names in variables (in any case) into buf; any
// other "%...%" text, "%%" included, stays as it is. False when the result
// does not fit, so that a cut command is never started.
bool ExpandCommandLine(const wchar_t* command, const CommandVariables& variables,
                       wchar_t (&buf)[kExpandedCommandUnits]);

// Where a command's program is started from: an absolute path ("X:\..." or
// "\\server\...") as it is; a relative name only inside the item folder, so
// that neither the working folder, PATH nor App Paths can supply it. Empty
// (nothing is started) for a relative name that leaves the item folder or
// names another drive or the drive's root.
std::wstring ResolveCommandProgram(const std::wstring& program, const std::wstring& itemFolder);

// The flashing utility's program from the value of its machine-wide App
// Paths entry: the path without surrounding quotes when it is absolute,
// else empty.
std::wstring FlashUtilityPathOf(const wchar_t* appPathValue);

// The program and its parameters: split at the first "%%" of the expanded
// text, or the whole text as the program when it holds none.
struct CommandParts
{
    std::wstring strProgram;
    std::wstring strParameters;
};
CommandParts SplitCommandLine(const wchar_t* expanded);

// The item folder: the folder its package was downloaded to (the local
// package path up to its last "\"), which is the item's own below Temp.
std::wstring PackageFolder(const wchar_t* packagePath);

// The flashing utility's parameters for an image in its short (8.3) form,
// quoted so that the image path is one argument whatever it holds.
std::wstring FormatBiosParameters(const wchar_t* shortImagePath);

// The reboot notice; a BIOS image adds its reminder on a line of its own.
// biosReminder is null for every other item.
std::wstring ComposeRebootText(const wchar_t* restartText, const wchar_t* biosReminder);

// What a query of the utility's "Error Code" value returned: only a 4-byte
// REG_DWORD of 530 read without error counts as a successful flash.
bool IsBiosFlashSucceeded(LSTATUS status, DWORD type, DWORD size, DWORD value);

// The hotfix mark's key below HKEY_LOCAL_MACHINE ("%s\\%s", at most 255
// characters).
std::wstring FormatHotfixKey(const wchar_t* hotfixName);

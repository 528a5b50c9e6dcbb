#include "PackagePaths.h"

#include <windows.h>

namespace {

// The text up to and including its last backslash; all of it when there is
// no backslash.
std::string FolderPartOf(const std::string& path)
{
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

// The folder of the program a Run value names (a leading quote dropped), up
// to and including its last backslash.
std::string RunFolderOf(const std::string& runValue)
{
    std::string program = runValue;
    if (!program.empty() && program[0] == '"')
        program.erase(0, 1);
    return FolderPartOf(program);
}

}  // namespace

std::string InstallationFolderOf(const std::string& packagePath)
{
    size_t temp = packagePath.find("\\Temp\\");
    return temp == std::string::npos ? std::string() : packagePath.substr(0, temp);
}

std::string InUseTestNameOf(const std::string& installationFolder)
{
    return installationFolder + "1";
}

std::string UninstallParametersOf(const std::string& uninstallString, const std::string& logFile)
{
    constexpr size_t kRunDll32Prefix = 9;  // "RunDll32 "
    std::string parameters =
        uninstallString.size() > kRunDll32Prefix ? uninstallString.substr(kRunDll32Prefix) : "";
    return parameters + "-f1\"" + FolderPartOf(logFile) + "remove.iss\" -s";
}

std::string UpdaterCommandOf(const std::string& runValue)
{
    // A Run value may quote its program; the updater's path is quoted in
    // turn so that a folder with blanks cannot start another program.
    return "\"" + RunFolderOf(runValue) + "Kestupdt.exe\"";
}

bool IsPackageOfInstallation(const std::string& packagePath, const std::string& runValue)
{
    const std::string installation = RunFolderOf(runValue);
    // An absolute installation folder: "X:\..." or "\\server\...".
    const bool bAbsolute =
        (installation.size() > 3 && installation[1] == ':' && installation[2] == '\\') ||
        installation.compare(0, 2, "\\\\") == 0;
    // The folder the procedure renames and whose Temp it works in.
    const std::string folder = InstallationFolderOf(packagePath);
    if (!bAbsolute || folder.empty() || folder.size() + 1 != installation.size() ||
        CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, folder.c_str(),
                       static_cast<int>(folder.size()), installation.c_str(),
                       static_cast<int>(folder.size())) != CSTR_EQUAL)
        return false;
    const std::string rest = packagePath.substr(folder.size() + sizeof("\\Temp\\") - 1);
    if (rest.empty() || rest.back() != '\\' || rest.find_first_of(":/") != std::string::npos)
        return false;
    for (size_t start = 0; start < rest.size();)
    {
        const size_t end = rest.find('\\', start);
        const std::string step = rest.substr(start, end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Starts Kelvora as installed, for the Start-menu entry. The program keeps its browser folders
// relative to the folder it is started in, and Program Files is not writable for its users: so it
// runs in a folder of the user's own, %LOCALAPPDATA%\Kelvora, made here when missing (a shortcut's
// working folder must exist already). The program's arguments pass on; its exit status is this one's.
#include <windows.h>

#include <shlobj.h>

#include <string>

namespace {

int fail(const std::wstring &what)
{
    const std::wstring message = what + L" (error " + std::to_wstring(GetLastError()) + L")";
    MessageBoxW(nullptr, message.c_str(), L"Kelvora", MB_OK | MB_ICONERROR);
    return 1;
}

std::wstring ownFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\'));
}

// The command line after the launcher's own name, as it was given.
std::wstring argumentsGiven()
{
    const wchar_t *line = GetCommandLineW();
    bool quoted = false;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"')
            quoted = !quoted;
    return line;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    PWSTR localAppData = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &localAppData) != S_OK)
        return fail(L"Kelvora cannot find the folder for this user's programs");
    const std::wstring folder = std::wstring(localAppData) + L"\\Kelvora";
    CoTaskMemFree(localAppData);
    // Below the user's profile, so private to the user like everything there.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return fail(L"Kelvora cannot make its folder " + folder);

    const std::wstring program = ownFolder() + L"\\kelvora.exe";
    std::wstring commandLine = L"\"" + program + L"\"" + argumentsGiven();
    // The shortcut's show command (normal, minimised, maximised) goes on to the program.
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &started))
        return fail(L"Kelvora cannot start " + program);
    // Started from the Start menu, this process may bring a window to the front; the program may too.
    AllowSetForegroundWindow(started.dwProcessId);
    CloseHandle(started.hThread);

    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(started.hProcess, &status);
    CloseHandle(started.hProcess);
    return int(status);
}

// Uses the built program as a user does, from another process, and reads what happens back from
// Windows: the main window and the restore tab, the show rule, the tab's place in the always-on-top
// layer, its positions in the work area, the slide-out under the pointer, click-to-restore, and that
// the tab never takes the focus. Every reading is printed as "ok" or "FAIL"; the exit status is the
// number of failures.
//   kelvora_probe.exe --start PROGRAM.EXE   starts the program, in the current folder
//   kelvora_probe.exe --find                waits for a program already started (from the Start menu)
// In the end it closes the main window as a user does, and expects the program to end with status 0.
//   kelvora_probe.exe --session-end PROGRAM.EXE
//                                           starts the program in the current folder and ends the
//                                           desktop session as Windows does: a cancelled log-off,
//                                           then one that goes ahead.
//   kelvora_probe.exe --resources VERSION PROGRAM.EXE LAUNCHER.EXE SETUP.EXE
//                                           reads back the programs' manifests, version information
//                                           and icons, and the installer's icon.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int TabSize = 64;
constexpr DWORD PatienceMs = 10000;  // for what follows at the next ticks of the tab's monitor (500 ms)

int failures = 0;

// `seen` says what was read; it is asked once `passed` is known.
void check(bool passed, const char *what, const std::function<std::string()> &seen)
{
    std::printf("%s %s: %s\n", passed ? "ok  " : "FAIL", what, seen().c_str());
    std::fflush(stdout);
    failures += passed ? 0 : 1;
}

void note(const char *what, const std::string &seen)
{
    std::printf("     %s: %s\n", what, seen.c_str());
    std::fflush(stdout);
}

// Window messages of our own window are handled while waiting.
void pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool waitUntil(const std::function<bool()> &condition, DWORD patience = PatienceMs)
{
    const ULONGLONG end = GetTickCount64() + patience;
    for (;;) {
        pumpMessages();
        if (condition())
            return true;
        if (GetTickCount64() > end)
            return false;
        Sleep(20);
    }
}

// True when `condition` holds all through `duration`: for what must not happen at the next ticks.
bool holdsFor(DWORD duration, const std::function<bool()> &condition)
{
    return !waitUntil([&] { return !condition(); }, duration);
}

std::string text(const RECT &r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x"
        + std::to_string(r.bottom - r.top);
}

std::string yesNo(bool value) { return value ? "yes" : "no"; }

std::string hex(LONG_PTR value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%08llx", static_cast<unsigned long long>(value));
    return buffer;
}

RECT rectOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

RECT workArea()
{
    RECT r{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// The tab's two positions, counted from the primary monitor's corner: only the work area's size counts.
POINT dockedPosition()
{
    const RECT area = workArea();
    return {(area.right - area.left) - TabSize + TabSize / 2, (area.bottom - area.top) / 2};
}

POINT slidOutPosition()
{
    const RECT area = workArea();
    return {(area.right - area.left) - TabSize - 15, (area.bottom - area.top) / 2};
}

bool isAt(HWND window, POINT position)
{
    const RECT r = rectOf(window);
    return r.left == position.x && r.top == position.y && r.right - r.left == TabSize && r.bottom - r.top == TabSize;
}

std::wstring titleOf(HWND window)
{
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    return title;
}

struct ProgramWindows {
    DWORD process = 0;
    HWND main = nullptr;
    HWND tab = nullptr;
};

// The program's windows by their captions; with `process` 0, of whichever process shows "Kelvora".
ProgramWindows findWindows(DWORD process)
{
    ProgramWindows found{process, nullptr, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto &found = *reinterpret_cast<ProgramWindows *>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (titleOf(window) == L"Kelvora" && IsWindowVisible(window) && (!found.process || owner == found.process)) {
                found.main = window;
                found.process = owner;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (!found.main)
        return found;
    // The tab is hidden at first: every window of the process counts.
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto &found = *reinterpret_cast<ProgramWindows *>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == found.process && titleOf(window) == L"Form2") {
                found.tab = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string imageOf(HANDLE process)
{
    char path[MAX_PATH * 2] = {};
    DWORD size = sizeof path;
    return QueryFullProcessImageNameA(process, 0, path, &size) ? std::string(path, size) : std::string("?");
}

// Another application's window, in front of the program's: this process's own.
HWND createOtherWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KelvoraProbeOther";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Another application", WS_OVERLAPPEDWINDOW,
                                        200, 150, 800, 500, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    return window;
}

// True when `upper` lies above `lower` in the z-order.
bool isAbove(HWND upper, HWND lower)
{
    for (HWND window = GetWindow(lower, GW_HWNDPREV); window; window = GetWindow(window, GW_HWNDPREV))
        if (window == upper)
            return true;
    return false;
}

void click()
{
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

std::string foregroundName(HWND main, HWND tab, HWND other)
{
    const HWND foreground = GetForegroundWindow();
    if (foreground == main)
        return "the main window";
    if (foreground == tab)
        return "the tab";
    if (foreground == other)
        return "the other application";
    return foreground ? hex(reinterpret_cast<LONG_PTR>(foreground)) : "none";
}

void checkTabWindow(HWND main, HWND tab)
{
    const LONG_PTR exStyle = GetWindowLongPtrW(tab, GWL_EXSTYLE);
    const LONG_PTR style = GetWindowLongPtrW(tab, GWL_STYLE);
    check((style & WS_POPUP) && !(style & WS_CAPTION), "tab frameless", [&] { return "style " + hex(style); });
    const LONG_PTR wanted = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_LAYERED;
    check((exStyle & wanted) == wanted, "tab a topmost tool window that is never activated, layered",
          [&] { return "exstyle " + hex(exStyle); });
    const HWND owner = GetWindow(tab, GW_OWNER);
    check(owner == main, "tab owned by the main window", [&] { return "owner " + hex(reinterpret_cast<LONG_PTR>(owner)); });
    BYTE alpha = 0;
    DWORD flags = 0;
    const bool layered = GetLayeredWindowAttributes(tab, nullptr, &alpha, &flags);
    check(layered && (flags & LWA_ALPHA) && alpha == 220, "tab opacity 220 of 255",
          [&] { return "alpha " + std::to_string(alpha) + ", flags " + std::to_string(flags); });
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int type = GetWindowRgn(tab, region);
    const bool round = type != ERROR && !PtInRegion(region, 0, 0) && !PtInRegion(region, TabSize - 1, TabSize - 1)
        && PtInRegion(region, 1, TabSize / 2) && PtInRegion(region, TabSize / 2, TabSize / 2);
    check(round, "tab with rounded corners", [&] { return "region type " + std::to_string(type); });
    DeleteObject(region);
}

// Every top-level window of the process, hidden ones included, as Windows addresses them at a log-off.
std::vector<HWND> topLevelWindows(DWORD process)
{
    std::pair<DWORD, std::vector<HWND>> found{process, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto &found = *reinterpret_cast<std::pair<DWORD, std::vector<HWND>> *>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == found.first)
                found.second.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.second;
}

// What the browser writes into its folders during a session, and whether it is still there.
const char *const SessionFiles[] = {"cef/cache/Cache_Data/data_1", "cef/cookies/Cookies"};

void writeSessionFiles()
{
    for (const char *file : SessionFiles) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file) << "x";
    }
}

bool sessionFilesThere()
{
    for (const char *file : SessionFiles)
        if (!std::filesystem::exists(file))
            return false;
    return true;
}

bool sessionFoldersGone()
{
    return !std::filesystem::exists("cef/cache") && !std::filesystem::exists("cef/cookies");
}

// Asks each window whether the session may end, as Windows does; true when every one agrees.
bool askToEnd(DWORD process)
{
    bool agreed = true;
    for (const HWND window : topLevelWindows(process)) {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer))
            answer = 0;
        agreed = agreed && answer;
    }
    return agreed;
}

// Tells each window whether the session ends; `answered` is asked after the first window has answered.
void tellEnd(DWORD process, bool ends, const std::function<void()> &answered)
{
    bool first = true;
    for (const HWND window : topLevelWindows(process)) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_ENDSESSION, ends, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer);
        if (std::exchange(first, false))
            answered();
    }
}

bool running(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

// A log-off cancelled by another program leaves the program running with its session; one that goes
// ahead finds the session's folders deleted once the program has answered, when Windows may end it.
int sessionEnd(const char *program)
{
    STARTUPINFOA startup{sizeof startup};
    PROCESS_INFORMATION started{};
    std::string commandLine = std::string("\"") + program + "\"";
    if (!CreateProcessA(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", program, GetLastError());
        return 1;
    }
    CloseHandle(started.hThread);
    ProgramWindows windows;
    const bool found = waitUntil([&] { return (windows = findWindows(started.dwProcessId)).main && windows.tab; }, 60000);
    check(found, "program's windows", [&] { return "main window " + yesNo(windows.main) + ", tab " + yesNo(windows.tab); });
    if (!found) {
        TerminateProcess(started.hProcess, 1);
        return failures;
    }
    writeSessionFiles();
    const auto state = [&] {
        return "running " + yesNo(running(started.hProcess)) + ", main window shown " +
            yesNo(IsWindowVisible(windows.main)) + ", session files there " + yesNo(sessionFilesThere());
    };

    check(askToEnd(started.dwProcessId), "the program agrees to a log-off", state);
    tellEnd(started.dwProcessId, false, [] {});
    const bool goesOn = holdsFor(3000, [&] {
        return running(started.hProcess) && IsWindowVisible(windows.main) && sessionFilesThere();
    });
    check(goesOn, "a cancelled log-off leaves the program running with its session", state);

    check(askToEnd(started.dwProcessId), "the program agrees to the next log-off", state);
    bool goneAtAnswer = false;
    tellEnd(started.dwProcessId, true, [&] {
        goneAtAnswer = sessionFoldersGone();
        // Windows may end the process from here on.
        TerminateProcess(started.hProcess, 0);
    });
    check(goneAtAnswer, "once the log-off is decided, the cache and cookies are gone by the program's answer",
          [&] { return "cache folder there " + yesNo(std::filesystem::exists("cef/cache")) + ", cookie folder there " +
                       yesNo(std::filesystem::exists("cef/cookies")); });
    check(std::filesystem::exists("cef/User Data"), "the user-data folder kept", [] { return std::string("cef/User Data"); });
    WaitForSingleObject(started.hProcess, 10000);
    CloseHandle(started.hProcess);
    return failures;
}

// The text of a program's manifest, the one Windows reads as it starts the program.
std::string manifestOf(HMODULE module)
{
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (!found)
        return {};
    const char *data = static_cast<const char *>(LockResource(LoadResource(module, found)));
    return data ? std::string(data, SizeofResource(module, found)) : std::string();
}

// One string of a program's version information, in the language it declares.
std::string versionString(const std::wstring &file, const wchar_t *name)
{
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    std::vector<char> data(size);
    if (!size || !GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return "(no version information)";
    const WORD *translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", (void **)&translation, &length) || length < 4)
        return "(no translation)";
    wchar_t path[128];
    std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], name);
    const wchar_t *value = nullptr;
    if (!VerQueryValueW(data.data(), path, (void **)&value, &length) || !length)
        return "(none)";
    char text[256] = {};
    WideCharToMultiByte(CP_UTF8, 0, value, -1, text, sizeof text - 1, nullptr, nullptr);
    return text;
}

// The first icon of a file drawn at `size` pixels, as 32-bit pixels; empty without one.
std::vector<DWORD> iconPixels(const std::wstring &file, int size)
{
    HICON icon = nullptr;
    if (SHDefExtractIconW(file.c_str(), 0, 0, &icon, nullptr, MAKELONG(size, 0)) != S_OK || !icon)
        return {};
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB};
    void *bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    DrawIconEx(memory, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    GdiFlush();
    std::vector<DWORD> pixels(static_cast<DWORD *>(bits), static_cast<DWORD *>(bits) + size * size);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DestroyIcon(icon);
    return pixels;
}

std::wstring wide(const char *text)
{
    wchar_t buffer[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer, MAX_PATH * 2 - 1);
    return buffer;
}

// What Explorer, the Start menu and Windows' DPI scaling read from the files.
int resources(const char *version, const char *program, const char *launcher, const char *setup)
{
    const std::vector<DWORD> programIcon = iconPixels(wide(program), 32);
    for (const char *file : {program, launcher}) {
        const std::string name = std::filesystem::path(file).filename().string();
        const HMODULE module = LoadLibraryExW(wide(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        const std::string manifest = module ? manifestOf(module) : std::string();
        if (module)
            FreeLibrary(module);
        const auto has = [&](const char *text) { return manifest.find(text) != std::string::npos; };
        check(has("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor<") &&
                  has(">true/pm</dpiAware>"),
              (name + ": manifest declares per-monitor DPI awareness (v2)").c_str(),
              [&] { return manifest.empty() ? std::string("no manifest") : std::to_string(manifest.size()) + " bytes"; });
        check(has("level=\"asInvoker\"") && has("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"),
              (name + ": manifest runs it as its user, on Windows 10 and 11").c_str(), [] { return std::string(); });
        const std::string fileVersion = versionString(wide(file), L"FileVersion");
        const std::string product = versionString(wide(file), L"ProductName");
        const std::string description = versionString(wide(file), L"FileDescription");
        check(fileVersion == version && product == "Kelvora" && versionString(wide(file), L"ProductVersion") == version &&
                  description.rfind("Kelvora", 0) == 0,
              (name + ": version information").c_str(),
              [&] { return product + " " + fileVersion + ", \"" + description + "\""; });
        for (const int size : {16, 32, 48, 256}) {
            const std::vector<DWORD> pixels = iconPixels(wide(file), size);
            const bool drawn = !pixels.empty() &&
                std::any_of(pixels.begin(), pixels.end(), [](DWORD pixel) { return pixel >> 24; });
            check(drawn, (name + ": icon at " + std::to_string(size) + " pixels").c_str(),
                  [&] { return pixels.empty() ? std::string("none") : std::string("drawn"); });
        }
    }
    const std::vector<DWORD> setupIcon = iconPixels(wide(setup), 32);
    check(!programIcon.empty() && setupIcon == programIcon, "the installer shows the program's icon",
          [&] { return setupIcon.empty() ? std::string("none") : std::string(setupIcon == programIcon ? "same" : "another"); });
    return failures;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && std::string(argv[1]) == "--resources")
        return resources(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 3 && std::string(argv[1]) == "--session-end")
        return sessionEnd(argv[2]);
    const bool start = argc == 3 && std::string(argv[1]) == "--start";
    if (!start && !(argc == 2 && std::string(argv[1]) == "--find")) {
        std::fprintf(stderr, "usage: kelvora_probe.exe --start PROGRAM.EXE | --find | --session-end PROGRAM.EXE | --resources ...\n");
        return 2;
    }

    PROCESS_INFORMATION started{};
    if (start) {
        STARTUPINFOA startup{sizeof startup};
        std::string commandLine = std::string("\"") + argv[2] + "\"";
        if (!CreateProcessA(argv[2], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
            std::fprintf(stderr, "cannot start %s: error %lu\n", argv[2], GetLastError());
            return 1;
        }
        CloseHandle(started.hThread);
    }

    ProgramWindows windows;
    const bool found = waitUntil([&] { return (windows = findWindows(started.dwProcessId)).main && windows.tab; }, 60000);
    check(found, "program's windows", [&] { return "main window " + yesNo(windows.main) + ", tab " + yesNo(windows.tab); });
    if (!found)
        return failures;
    const HWND main = windows.main;
    const HWND tab = windows.tab;
    const HANDLE process = start ? started.hProcess
                                 : OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, windows.process);
    note("program", imageOf(process));
    const RECT area = workArea();
    note("work area", "SPI_GETWORKAREA " + text(area));
    HWND other = nullptr;
    const auto foreground = [&] { return "foreground " + foregroundName(main, tab, other); };
    const auto tabShown = [&] { return "tab shown " + yesNo(IsWindowVisible(tab)) + ", " + foreground(); };
    const auto tabPlace = [&] { return text(rectOf(tab)); };

    // At the start: maximised and in front, and the tab not seen.
    bool passed = waitUntil([&] { return IsZoomed(main) && GetForegroundWindow() == main; });
    check(passed, "main window maximised in front", [&] { return "maximised " + yesNo(IsZoomed(main)) + ", " + foreground(); });
    passed = holdsFor(1500, [&] { return !IsWindowVisible(tab); });
    check(passed, "tab hidden while the main window is in front", tabShown);
    // Per monitor, as the manifest declares and Qt asks for: Windows does not stretch its windows.
    const DPI_AWARENESS awareness = GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(main));
    check(awareness == DPI_AWARENESS_PER_MONITOR_AWARE, "main window aware of each monitor's DPI",
          [&] { return "awareness " + std::to_string(int(awareness)); });
    checkTabWindow(main, tab);

    // Another application in front: the tab shows, docked above it, and leaves the focus where it is.
    other = createOtherWindow();
    passed = waitUntil([&] { return GetForegroundWindow() == other; });
    check(passed, "another application in front", foreground);
    passed = waitUntil([&] { return IsWindowVisible(tab); });
    check(passed, "tab shown while another application is in front", tabShown);
    passed = holdsFor(1500, [&] { return GetForegroundWindow() == other && isAbove(other, main); });
    check(passed, "the focus stays with the other application, in front of the main window",
          [&] { return foreground() + ", above the main window " + yesNo(isAbove(other, main)); });
    check(isAt(tab, dockedPosition()), "tab docked at W - 32, H / 2", tabPlace);
    check(isAbove(tab, other), "tab above the other application", tabPlace);

    // Another always-on-top window raised above the tab: the tab is on top again at a coming tick.
    SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const bool covered = isAbove(other, tab);
    passed = covered && waitUntil([&] { return isAbove(tab, other); });
    check(passed, "tab back above another always-on-top window",
          [&] { return "covered at first " + yesNo(covered) + ", above now " + yesNo(isAbove(tab, other)); });
    SetWindowPos(other, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    // The pointer on the tab slides it out; once it is away, the tab docks again. This spot is on
    // the tab in both positions.
    const POINT onTab{dockedPosition().x + 8, dockedPosition().y + TabSize / 2};
    const POINT away{area.left + 100, area.top + 100};
    SetCursorPos(onTab.x, onTab.y);
    passed = waitUntil([&] { return isAt(tab, slidOutPosition()); });
    check(passed, "tab slid out under the pointer to W - 79, H / 2", tabPlace);
    check(GetForegroundWindow() == other, "the focus still with the other application", foreground);
    SetCursorPos(away.x, away.y);
    passed = waitUntil([&] { return isAt(tab, dockedPosition()); });
    check(passed, "tab docked again once the pointer is away", tabPlace);

    // Minimised while another application is in front, as by a sign-out: Windows hides the owned tab
    // along with its owner (wine leaves that to ShowOwnedPopups), and the tab shows again.
    ShowWindow(main, SW_MINIMIZE);
    ShowOwnedPopups(main, FALSE);
    passed = waitUntil([&] { return IsIconic(main) && IsWindowVisible(tab) && GetForegroundWindow() == other; });
    check(passed, "tab shown again once the main window is minimised behind another application",
          [&] { return "minimised " + yesNo(IsIconic(main)) + ", " + tabShown(); });
    ShowWindow(main, SW_SHOWMAXIMIZED);

    // The main window in front again: the tab goes.
    SetForegroundWindow(main);
    passed = waitUntil([&] { return !IsWindowVisible(tab); });
    check(passed, "tab hidden once the main window is in front again", tabShown);

    // Minimised, as from its task bar button: the tab shows, although Windows hides an owned window
    // along with its owner.
    ShowWindow(main, SW_MINIMIZE);
    passed = waitUntil([&] { return IsIconic(main) && IsWindowVisible(tab); });
    check(passed, "tab shown while the main window is minimised",
          [&] { return "minimised " + yesNo(IsIconic(main)) + ", " + tabShown(); });
    check(GetForegroundWindow() != tab, "the tab did not take the focus", foreground);

    // A click on the tab brings the main window back maximised and in front; then the tab goes.
    SetCursorPos(onTab.x, onTab.y);
    passed = waitUntil([&] { return isAt(tab, slidOutPosition()); });
    check(passed, "tab slid out under the pointer", tabPlace);
    click();
    passed = waitUntil([&] { return !IsIconic(main) && IsZoomed(main) && GetForegroundWindow() == main; });
    check(passed, "a click on the tab restores the main window maximised and in front", [&] {
        return "minimised " + yesNo(IsIconic(main)) + ", maximised " + yesNo(IsZoomed(main)) + ", " + foreground();
    });
    passed = waitUntil([&] { return !IsWindowVisible(tab); });
    check(passed, "tab hidden after the click", tabShown);
    SetCursorPos(away.x, away.y);
    DestroyWindow(other);
    other = nullptr;

    // Closed as a user closes it: the program ends, and ends well.
    PostMessageW(main, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(process, &status);
    check(ended && status == 0, "program ends with status 0 when its window is closed",
          [&] { return ended ? "status " + std::to_string(status) : std::string("still running"); });
    if (!ended)
        TerminateProcess(process, 1);
    return failures;
}

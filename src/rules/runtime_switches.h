#pragma once

#include "rules/command_line.h"
#include "rules/proxy.h"

#include <string>
#include <vector>

namespace rules {

// The browser runtime's settings. The defaults shown are the runtime's own; the program writes the
// first eleven (programRuntimeSettings) and relies on the defaults of the rest, which decide
// switches only (see the table in runtime_switches.cpp, which also names what Qt WebEngine cannot
// apply).
struct RuntimeSettings {
    bool flashEnabled = true;
    bool fastUnload = false;
    std::string localesDirPath;  // stored resolved against the program's folder
    std::string locale;
    std::string acceptLanguageList;
    std::string cache;
    std::string cookies;
    std::string userDataPath;
    bool deleteCache = false;
    bool deleteCookies = false;
    std::string userAgent;

    bool enableGpu = false;
    bool enableSpellingService = true;
    bool enableMediaStream = true;
    bool enableSpeechInput = true;
    bool smoothScrolling = false;
    bool disableGpuCache = false;
    bool disableSafeBrowsing = false;
    bool muteAudio = false;
};

// The values the program writes, in the order it writes them. Folders are relative to the working
// folder, but the locale folder to the program's.
inline RuntimeSettings programRuntimeSettings()
{
    return {
        .flashEnabled = true,
        .fastUnload = true,
        .localesDirPath = "cef/locales",
        .locale = "zh-CN",
        .acceptLanguageList = "zh-CN",
        .cache = "cef/cache",
        .cookies = "cef/cookies",
        .userDataPath = "cef/User Data",
        .deleteCache = true,
        .deleteCookies = true,
        .userAgent = "wexaapp",
    };
}

// The switches the command-line hook appends, in order, e.g. "--enable-fast-unload", "--enable-spelling-service=1".
std::vector<std::string> hookSwitches(const RuntimeSettings &settings);

// Every switch the runtime gets from the program in a process of `role` (Browser or Subprocess):
// the hook's, then in the browser process the language, the proxy (none unless `proxy` names one),
// no pings and no unsandboxed zygote, then the logging level. The one list both roles take their
// switches from.
std::vector<std::string> runtimeSwitches(const RuntimeSettings &settings, ProcessRole role, const Proxy &proxy);

}  // namespace rules

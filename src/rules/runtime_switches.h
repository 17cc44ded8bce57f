#pragma once

#include <string>
#include <vector>

namespace rules {

struct RuntimeSettings {
    // Written by the program (defaults shown are the runtime object's defaults).
    bool FlashEnabled = true;
    bool FastUnload = false;
    std::string LocalesDirPath;      // stored resolved
    std::string Locale;
    std::string AcceptLanguageList;
    std::string Cache;
    std::string Cookies;
    std::string UserDataPath;
    bool DeleteCache = false;
    bool DeleteCookies = false;
    std::string UserAgent;
    // Defaults the program leaves in force.
    bool EnableGPU = false;
    bool EnableSpellingService = true;
    bool EnableMediaStream = true;
    bool EnableSpeechInput = true;
    bool SmoothScrolling = false;
    bool DisableGPUCache = false;
    bool DisableSafeBrowsing = false;
    bool MuteAudio = false;
    bool PersistSessionCookies = false;
    bool PersistUserPreferences = false;
    bool CommandLineArgsDisabled = false;
    bool IgnoreCertificateErrors = false;
    int RemoteDebuggingPort = 0;
};

// The switches the command-line hook appends, in order, e.g. "--enable-fast-unload", "--enable-spelling-service=1".
std::vector<std::string> hookSwitches(const RuntimeSettings &settings);

}  // namespace rules

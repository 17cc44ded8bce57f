#include "rules/runtime_switches.h"

namespace rules {

std::vector<std::string> hookSwitches(const RuntimeSettings &settings)
{
    std::vector<std::string> switches;
    const auto addIf = [&switches](bool condition, const char *name) {
        if (condition)
            switches.emplace_back(name);
    };
    // The system's Flash plug-in is used, so no plug-in path or version is passed.
    addIf(settings.flashEnabled, "--enable-accelerated-plugins");
    addIf(settings.flashEnabled, "--enable-system-flash");
    addIf(settings.flashEnabled && settings.enableGpu, "--enable-gpu-plugin");
    addIf(settings.enableSpellingService, "--enable-spelling-service=1");
    addIf(settings.enableMediaStream, "--enable-media-stream=1");
    addIf(settings.enableSpeechInput, "--enable-speech-input=1");
    addIf(!settings.enableGpu, "--disable-gpu");
    addIf(!settings.enableGpu, "--disable-gpu-compositing");
    addIf(settings.smoothScrolling, "--enable-smooth-scrolling");
    addIf(settings.disableGpuCache, "--disable-gpu-shader-disk-cache");
    addIf(settings.disableSafeBrowsing, "--safebrowsing-disable-auto-update");
    addIf(settings.muteAudio, "--mute-audio");
    addIf(settings.fastUnload, "--enable-fast-unload");
    return switches;
}

std::vector<std::string> runtimeSwitches(const RuntimeSettings &settings, ProcessRole role)
{
    std::vector<std::string> switches = hookSwitches(settings);
    if (role == ProcessRole::Browser) {
        if (!settings.locale.empty())
            switches.push_back("--lang=" + settings.locale);
        // Direct connections whatever the system's proxy, and no hyperlink-auditing pings: this
        // runtime takes both only as switches at start, and hands them on to its subprocesses.
        switches.emplace_back("--no-proxy-server");
        switches.emplace_back("--no-pings");
    }
    // Chromium's own logging would write to standard error: fatal only.
    switches.emplace_back("--log-level=3");
    return switches;
}

}  // namespace rules

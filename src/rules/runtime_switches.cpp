#include "rules/runtime_switches.h"

namespace rules {

namespace {

using Settings = RuntimeSettings;

// The command-line hook's switches, in the order they are appended, each with the settings that add
// it. Qt WebEngine has neither plug-ins nor fast unload, so the switches marked so change nothing
// here; they are passed all the same, as the program has always passed them to its runtime, since a
// Chromium that does not know a switch ignores it.
constexpr struct {
    const char *name;
    bool (*wanted)(const Settings &);
} HookSwitches[] = {
    {"--enable-accelerated-plugins", [](const Settings &s) { return s.flashEnabled; }},  // no plug-ins
    {"--enable-system-flash", [](const Settings &s) { return s.flashEnabled; }},         // no plug-ins
    {"--enable-gpu-plugin", [](const Settings &s) { return s.flashEnabled && s.enableGpu; }},  // no plug-ins
    {"--enable-spelling-service=1", [](const Settings &s) { return s.enableSpellingService; }},
    {"--enable-media-stream=1", [](const Settings &s) { return s.enableMediaStream; }},
    {"--enable-speech-input=1", [](const Settings &s) { return s.enableSpeechInput; }},
    {"--disable-gpu", [](const Settings &s) { return !s.enableGpu; }},
    {"--disable-gpu-compositing", [](const Settings &s) { return !s.enableGpu; }},
    {"--enable-smooth-scrolling", [](const Settings &s) { return s.smoothScrolling; }},
    {"--disable-gpu-shader-disk-cache", [](const Settings &s) { return s.disableGpuCache; }},
    {"--safebrowsing-disable-auto-update", [](const Settings &s) { return s.disableSafeBrowsing; }},
    {"--mute-audio", [](const Settings &s) { return s.muteAudio; }},
    {"--enable-fast-unload", [](const Settings &s) { return s.fastUnload; }},  // no fast unload
};

}  // namespace

std::vector<std::string> hookSwitches(const RuntimeSettings &settings)
{
    std::vector<std::string> switches;
    for (const auto &hookSwitch : HookSwitches)
        if (hookSwitch.wanted(settings))
            switches.emplace_back(hookSwitch.name);
    return switches;
}

std::vector<std::string> runtimeSwitches(const RuntimeSettings &settings, ProcessRole role, const Proxy &proxy)
{
    std::vector<std::string> switches = hookSwitches(settings);
    if (role == ProcessRole::Browser) {
        if (!settings.locale.empty())
            switches.push_back("--lang=" + settings.locale);
        // The administrator's proxy, or direct connections, whatever the system's proxy says; and no
        // hyperlink-auditing pings: this runtime takes both only as switches at start, and hands
        // them on to its subprocesses.
        switches.push_back(proxySwitch(proxy));
        switches.emplace_back("--no-pings");
        // Chromium starts a second zygote at start, an unsandboxed one, for the kinds of process
        // that set up a sandbox of their own once forked (an out-of-process network or audio
        // service). Qt WebEngine has none of them at start, so on a busy start it would only be one
        // more copy of the program to load beside the renderer's; one needed later starts without it.
        switches.emplace_back("--no-unsandboxed-zygote");
    }
    // Chromium's own logging would write to standard error: fatal only.
    switches.emplace_back("--log-level=3");
    return switches;
}

}  // namespace rules

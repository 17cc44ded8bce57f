#include "rules/runtime_switches.h"

#include <cstring>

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

bool namesRuntimeSubprocess(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--type=", 7) == 0)
            return true;
    return false;
}

}  // namespace rules

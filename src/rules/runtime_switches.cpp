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
    addIf(settings.FlashEnabled, "--enable-accelerated-plugins");
    addIf(settings.FlashEnabled, "--enable-system-flash");
    addIf(settings.FlashEnabled && settings.EnableGPU, "--enable-gpu-plugin");
    addIf(settings.EnableSpellingService, "--enable-spelling-service=1");
    addIf(settings.EnableMediaStream, "--enable-media-stream=1");
    addIf(settings.EnableSpeechInput, "--enable-speech-input=1");
    addIf(!settings.EnableGPU, "--disable-gpu");
    addIf(!settings.EnableGPU, "--disable-gpu-compositing");
    addIf(settings.SmoothScrolling, "--enable-smooth-scrolling");
    addIf(settings.DisableGPUCache, "--disable-gpu-shader-disk-cache");
    addIf(settings.DisableSafeBrowsing, "--safebrowsing-disable-auto-update");
    addIf(settings.MuteAudio, "--mute-audio");
    addIf(settings.FastUnload, "--enable-fast-unload");
    return switches;
}

}  // namespace rules

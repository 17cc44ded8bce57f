#include "rules/runtime_switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Switches = std::vector<std::string>;

namespace {

bool contains(const Switches &switches, const std::string &name)
{
    return std::find(switches.begin(), switches.end(), name) != switches.end();
}

}  // namespace

TEST(RuntimeSwitches, ProgramSettingsGiveTheFullListInOrder)
{
    const Switches expected = {
        "--enable-accelerated-plugins", "--enable-system-flash",
        "--enable-spelling-service=1", "--enable-media-stream=1", "--enable-speech-input=1",
        "--disable-gpu", "--disable-gpu-compositing",
        "--enable-fast-unload",
    };
    EXPECT_EQ(rules::hookSwitches(rules::programRuntimeSettings()), expected);
}

TEST(RuntimeSwitches, DefaultsHaveNoFastUnload)
{
    const Switches expected = {
        "--enable-accelerated-plugins", "--enable-system-flash",
        "--enable-spelling-service=1", "--enable-media-stream=1", "--enable-speech-input=1",
        "--disable-gpu", "--disable-gpu-compositing",
    };
    EXPECT_EQ(rules::hookSwitches(rules::RuntimeSettings{}), expected);
}

TEST(RuntimeSwitches, EnablingTheGpuDropsTheGpuSwitches)
{
    rules::RuntimeSettings settings = rules::programRuntimeSettings();
    settings.enableGpu = true;
    const Switches switches = rules::hookSwitches(settings);
    EXPECT_FALSE(contains(switches, "--disable-gpu"));
    EXPECT_FALSE(contains(switches, "--disable-gpu-compositing"));
    EXPECT_TRUE(contains(switches, "--enable-gpu-plugin"));  // with Flash on, its plug-in may use the GPU
    EXPECT_TRUE(contains(switches, "--enable-fast-unload"));
}

TEST(RuntimeSwitches, OptionalSwitchesAppearOnlyWhenSet)
{
    rules::RuntimeSettings settings = rules::programRuntimeSettings();
    settings.flashEnabled = false;
    settings.enableSpellingService = false;
    settings.smoothScrolling = true;
    settings.disableGpuCache = true;
    settings.disableSafeBrowsing = true;
    settings.muteAudio = true;
    const Switches expected = {
        "--enable-media-stream=1", "--enable-speech-input=1",
        "--disable-gpu", "--disable-gpu-compositing",
        "--enable-smooth-scrolling", "--disable-gpu-shader-disk-cache",
        "--safebrowsing-disable-auto-update", "--mute-audio",
        "--enable-fast-unload",
    };
    EXPECT_EQ(rules::hookSwitches(settings), expected);
}

TEST(RuntimeSwitches, TheBrowserProcessAddsLanguageProxyAndPingsToTheHooks)
{
    const rules::RuntimeSettings settings = rules::programRuntimeSettings();
    Switches browser = rules::hookSwitches(settings);
    browser.insert(browser.end(), {"--lang=zh-CN", "--no-proxy-server", "--no-pings",
                                   "--no-unsandboxed-zygote", "--log-level=3"});
    EXPECT_EQ(rules::runtimeSwitches(settings, rules::ProcessRole::Browser, {}), browser);

    // The administrator's proxy in place of direct connections, in the browser process only.
    const rules::Proxy fixed{"proxy.example.edu:3128", ""};
    const rules::Proxy autoConfig{"", "http://wpad.example.edu/proxy.pac"};
    Switches proxied = browser;
    *std::find(proxied.begin(), proxied.end(), "--no-proxy-server") = "--proxy-server=proxy.example.edu:3128";
    EXPECT_EQ(rules::runtimeSwitches(settings, rules::ProcessRole::Browser, fixed), proxied);
    *std::find(proxied.begin(), proxied.end(), "--proxy-server=proxy.example.edu:3128") =
        "--proxy-pac-url=http://wpad.example.edu/proxy.pac";
    EXPECT_EQ(rules::runtimeSwitches(settings, rules::ProcessRole::Browser, autoConfig), proxied);

    Switches subprocess = rules::hookSwitches(settings);
    subprocess.push_back("--log-level=3");
    EXPECT_EQ(rules::runtimeSwitches(settings, rules::ProcessRole::Subprocess, fixed), subprocess);

    rules::RuntimeSettings noLocale = settings;
    noLocale.locale.clear();
    browser.erase(std::find(browser.begin(), browser.end(), "--lang=zh-CN"));
    EXPECT_EQ(rules::runtimeSwitches(noLocale, rules::ProcessRole::Browser, {}), browser);
}

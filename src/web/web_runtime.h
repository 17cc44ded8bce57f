// The browser runtime object: its settings, the start of the runtime in both process roles, and its shutdown.
#pragma once

#include "rules/runtime_switches.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <string>
#include <vector>

class QWebEngineProfile;

class WebEngineRuntime {
public:
    WebEngineRuntime();
    ~WebEngineRuntime();
    WebEngineRuntime(const WebEngineRuntime &) = delete;
    WebEngineRuntime &operator=(const WebEngineRuntime &) = delete;

    void SetFlashEnabled(bool value) { settings_.FlashEnabled = value; }
    void SetFastUnload(bool value) { settings_.FastUnload = value; }
    void SetLocalesDirPath(const std::string &value);  // resolved against the program's folder
    void SetLocale(const std::string &value) { settings_.Locale = value; }
    void SetAcceptLanguageList(const std::string &value) { settings_.AcceptLanguageList = value; }
    void SetCache(const std::string &value) { settings_.Cache = value; }
    void SetCookies(const std::string &value) { settings_.Cookies = value; }
    void SetUserDataPath(const std::string &value) { settings_.UserDataPath = value; }
    void SetDeleteCache(bool value) { settings_.DeleteCache = value; }
    void SetDeleteCookies(bool value) { settings_.DeleteCookies = value; }
    void SetUserAgent(const std::string &value) { settings_.UserAgent = value; }
    const rules::RuntimeSettings &Settings() const { return settings_; }

    // True only in the browser process once the runtime has started; false in a subprocess, after its
    // work, and on every failure.
    bool StartMainProcess(int argc, char **argv);

    bool GlobalContextInitialized() const { return contextInitialized_.load(std::memory_order_acquire); }

    // The status the process ends with when StartMainProcess returned false: a subprocess's own, or 1 after a failure.
    int ExitCode() const { return exitCode_; }

    // The runtime's global request context, for browsers created without one of their own.
    QWebEngineProfile *GlobalContext() const { return profile_; }

    // Browsers still open at shutdown are released before the runtime stops.
    void TrackBrowser(QWidget *browserView) { browsers_.emplace_back(browserView); }

private:
    bool initializeBrowserProcess(int argc, char **argv);
    void prepareEnvironment() const;
    std::vector<std::string> runtimeSwitches(int argc, char **argv) const;
    void reportCheckFailure(const std::string &message, bool browserProcess) const;
    void contextInitialized();

    rules::RuntimeSettings settings_;
    std::string executable_;
    std::string programFolder_;  // with a trailing '/'
    bool shutdownMark_ = false;
    int exitCode_ = 1;
    std::atomic<bool> contextInitialized_{false};
    QWebEngineProfile *profile_ = nullptr;
    std::vector<QPointer<QWidget>> browsers_;
    std::vector<std::string> argStorage_;
    std::vector<char *> argv_;
    int argc_ = 0;
};

extern WebEngineRuntime *webRuntime;

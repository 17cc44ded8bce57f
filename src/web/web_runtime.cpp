#include "web/web_runtime.h"

#include "desktop/application.h"
#include "web/runtime_distribution.h"
#include "desktop/window_system.h"
#include "rules/folder_deletion.h"
#include "rules/locale_folder.h"
#include "rules/prestart_check.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWebEngineProfile>
#include <QtWebEngineCore/private/qtwebenginecoreglobal_p.h>
#include <qtwebenginecoreglobal.h>

#include <cfenv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>

WebEngineRuntime *webRuntime = nullptr;

namespace {

std::filesystem::path executablePath()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("./kelvora") : exe;
}

bool isSubprocess(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--type=", 7) == 0)
            return true;
    return false;
}

QString absoluteFromWorkingFolder(const std::string &relative)
{
    return QDir::current().absoluteFilePath(QString::fromStdString(relative));
}

// A named profile writes its preferences to the application's data folder as soon as it exists. Pointing
// that folder at the user-data folder keeps them there instead of below the home folder.
QWebEngineProfile *createProfileIn(const QString &userDataFolder)
{
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray dataHome = hadDataHome ? qgetenv("XDG_DATA_HOME") : QDir::homePath().toLocal8Bit() + "/.local/share";
    if (!userDataFolder.isEmpty())
        qputenv("XDG_DATA_HOME", userDataFolder.toLocal8Bit());
    auto *profile = new QWebEngineProfile(QStringLiteral("Default"));
    // Runtime threads are up now: replace the value rather than unset it, so the environment never shrinks under them.
    qputenv("XDG_DATA_HOME", dataHome);
    return profile;
}

} // namespace

WebEngineRuntime::WebEngineRuntime()
    : executable_(executablePath().string()), programFolder_(executablePath().parent_path().string() + "/")
{
    fedisableexcept(FE_ALL_EXCEPT);
}

WebEngineRuntime::~WebEngineRuntime()
{
    if (!shutdownMark_)
        return;
    // Pages must go before their profile, and the profile before the runtime stops with the application object.
    for (const QPointer<QWidget> &browser : browsers_)
        delete browser.data();
    delete profile_;
    profile_ = nullptr;
    delete qApp;
}

void WebEngineRuntime::SetLocalesDirPath(const std::string &value)
{
    settings_.LocalesDirPath = rules::resolveLocalesDirPath(value, programFolder_);
}

bool WebEngineRuntime::StartMainProcess(int argc, char **argv)
{
    const bool browserProcess = !isSubprocess(argc, argv);
    const rules::CheckResult check = rules::checkRuntimeFiles(runtime_distribution::Files(), programFolder_,
                                                              settings_.LocalesDirPath, qWebEngineVersion());
    if (check.failure != rules::CheckFailure::None) {
        reportCheckFailure(check.message, browserProcess);
        return false;
    }

    prepareEnvironment();
    if (!browserProcess) {
        // The runtime's logging is off; in a subprocess that is all Qt would print.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        std::vector<std::string> args(argv, argv + argc);
        for (const std::string &sw : rules::hookSwitches(settings_))
            args.push_back(sw);
        std::vector<const char *> pointers;
        for (const std::string &arg : args)
            pointers.push_back(arg.c_str());
        pointers.push_back(nullptr);
        exitCode_ = QtWebEngineCore::processMain(static_cast<int>(args.size()), pointers.data());
        return false;
    }

    shutdownMark_ = true;
    if (settings_.DeleteCache)
        rules::deleteFolderTree(settings_.Cache);
    if (settings_.DeleteCookies)
        rules::deleteFolderTree(settings_.Cookies);
    return initializeBrowserProcess(argc, argv);
}

void WebEngineRuntime::prepareEnvironment() const
{
    // The runtime's subprocesses are further copies of this executable.
    qputenv("QTWEBENGINEPROCESS_PATH", QByteArray::fromStdString(executable_));
    qputenv("QTWEBENGINE_RESOURCES_PATH", QByteArray::fromStdString(programFolder_));
    const std::string locales = settings_.LocalesDirPath.empty() ? programFolder_ + "locales" : settings_.LocalesDirPath;
    qputenv("QTWEBENGINE_LOCALES_PATH", QByteArray::fromStdString(locales));
    // These would replace the switches above, or open a debugging port.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

std::vector<std::string> WebEngineRuntime::runtimeSwitches(int argc, char **argv) const
{
    std::vector<std::string> switches(argv + 1, argv + argc);
    for (const std::string &sw : rules::hookSwitches(settings_))
        switches.push_back(sw);
    if (!settings_.Locale.empty())
        switches.push_back("--lang=" + settings_.Locale);
    // The browser component's network defaults; this runtime takes them only as switches at start.
    switches.push_back("--no-proxy-server");
    switches.push_back("--no-pings");
    return switches;
}

bool WebEngineRuntime::initializeBrowserProcess(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");  // the restore tab needs to place itself and stay on top
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && !windowsystem::DisplayAvailable()) {
        std::cerr << "kelvora: cannot open the display" << std::endl;
        return false;
    }
    if (geteuid() == 0)
        std::cerr << "kelvora: running as root, so Chromium's sandbox is off" << std::endl;

    argStorage_ = {argv[0], "--webEngineArgs"};
    for (const std::string &sw : runtimeSwitches(argc, argv))
        argStorage_.push_back(sw);
    for (std::string &arg : argStorage_)
        argv_.push_back(arg.data());
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(argStorage_.size());

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    new GuiApplication(argc_, argv_.data());
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webengine*=false\njs=false"));

    const QString userData = settings_.UserDataPath.empty() ? QString() : absoluteFromWorkingFolder(settings_.UserDataPath);
    profile_ = createProfileIn(userData);
    if (!settings_.UserAgent.empty())
        profile_->setHttpUserAgent(QString::fromStdString(settings_.UserAgent));
    if (!settings_.AcceptLanguageList.empty())
        profile_->setHttpAcceptLanguage(QString::fromStdString(settings_.AcceptLanguageList));
    if (!settings_.Cache.empty())
        profile_->setCachePath(absoluteFromWorkingFolder(settings_.Cache));
    profile_->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    contextInitialized();
    return true;
}

void WebEngineRuntime::contextInitialized()
{
    if (!settings_.Cookies.empty()) {
        profile_->setPersistentStoragePath(absoluteFromWorkingFolder(settings_.Cookies));
        profile_->setPersistentCookiesPolicy(settings_.PersistSessionCookies ? QWebEngineProfile::ForcePersistentCookies
                                                                             : QWebEngineProfile::AllowPersistentCookies);
    }
    contextInitialized_.store(true, std::memory_order_release);
}

void WebEngineRuntime::reportCheckFailure(const std::string &message, bool browserProcess) const
{
    std::cerr << message << std::endl;
    if (!browserProcess || !windowsystem::DisplayAvailable())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "kelvora";
    char *argv[] = {name, nullptr};
    GuiApplication app(argc, argv);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(message), QMessageBox::Ok);
    box.exec();
}

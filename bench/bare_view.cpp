// The floor of the runtime: one QWebEngineView, off the record, in a plain maximised window.
// Everything the program adds on top of this is what the benchmark weighs.
//
// Usage: bare_view URL [--webEngineArgs SWITCH...]

#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <iostream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1).startsWith("--")) {
        std::cerr << "usage: bare_view URL [--webEngineArgs SWITCH...]" << std::endl;
        return 2;
    }

    QWebEngineProfile profile;  // no storage name: off the record
    QWebEngineView view;        // declared after the profile, so its page goes first
    view.setPage(new QWebEnginePage(&profile, &view));
    view.load(QUrl(args.at(1)));
    view.showMaximized();
    return app.exec();
}

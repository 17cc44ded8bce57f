// Shows a frameless, always-on-top, half-transparent round 64x64 window at the right edge of the work
// area, as the restore tab is, and reads back from Windows itself what Qt made of it. Every reading is
// printed as "ok" or "FAIL"; the exit status is the number of failures. Also written to the file named
// by KELVORA_CHECK_REPORT, for runs where standard output is lost (a Start-menu shortcut).

#include <QApplication>
#include <QFile>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <windows.h>

#include <cstdio>
#include <functional>

namespace {

// Counted in Qt's device-independent pixels, so it is multiplied by the screen ratio before it is
// compared with what Windows reports: at 1.5 the window is 96 physical pixels wide.
constexpr int Side = 64;
constexpr double Opacity = 0.5;

// Gathers the lines of both check() and note(), because the report file is written in one go at
// the end of main; an earlier exit leaves no file.
QString report;
int failures = 0;

void check(bool passed, const char *what, const QString &seen)
{
    const QString line = QStringLiteral("%1 %2: %3\n").arg(passed ? "ok  " : "FAIL", what, seen);
    report += line;
    std::fputs(line.toLocal8Bit().constData(), stdout);
    // Flushed line by line so that results already printed survive if a later step hangs or
    // crashes.
    std::fflush(stdout);
    failures += passed ? 0 : 1;
}

void note(const char *what, const QString &seen)
{
    const QString line = QStringLiteral("     %1: %2\n").arg(what, seen);
    report += line;
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// Window state changes reach Windows through the event loop; give them a few seconds.
bool waitUntil(const std::function<bool()> &condition)
{
    // Runs the event loop between tries and returns as soon as the condition holds; a timeout
    // gives false, which the callers pass to check() as a failure.
    return QTest::qWaitFor(condition, 10000);
}

QString hex(LONG_PTR value) { return QStringLiteral("0x%1").arg(quint64(value), 8, 16, QLatin1Char('0')); }

// The right and bottom of a RECT lie just outside it, so plain differences give the size.
QString text(const RECT &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.left).arg(r.top).arg(r.right - r.left).arg(r.bottom - r.top); }

QString text(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    note("program", QCoreApplication::applicationFilePath());
    note("qt", QString::fromLatin1(qVersion()) + " on " + QGuiApplication::platformName());

    RECT workArea{};
    // Describes the primary monitor only, hence the comparison with primaryScreen(). If the call
    // fails, the zeroed rectangle remains and the check fails.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    const qreal ratio = screen->devicePixelRatio();
    const QRect availableInPixels(available.topLeft() * ratio, available.size() * ratio);
    check(availableInPixels == QRect(workArea.left, workArea.top, workArea.right - workArea.left, workArea.bottom - workArea.top),
          "work area", QStringLiteral("SPI_GETWORKAREA %1, Qt %2").arg(text(workArea), text(availableInPixels)));

    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    window.setFixedSize(Side, Side);
    window.setStyleSheet(QStringLiteral("background: #2a6fdb"));
    window.setWindowOpacity(Opacity);
    window.setMask(QRegion(0, 0, Side, Side, QRegion::Ellipse));
    // QRect::right() is the last column inside, hence the + 1. For an available area of 0,0
    // 1920x1040 this gives x = 1919 + 1 - 64 = 1856 and y = (1040 - 64) / 2 = 488.
    const QPoint position(available.right() + 1 - Side, available.top() + (available.height() - Side) / 2);
    window.move(position);
    window.show();

    const auto hwnd = reinterpret_cast<HWND>(window.winId());
    check(waitUntil([&] { return IsWindowVisible(hwnd) && window.windowHandle()->isExposed(); }), "shown",
          QStringLiteral("IsWindowVisible %1").arg(bool(IsWindowVisible(hwnd))));

    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    // WS_CAPTION is made of two bits, and both must be clear, so a bare border fails too.
    check((style & WS_POPUP) && !(style & WS_CAPTION), "frameless", "style " + hex(style));
    check(exStyle & WS_EX_TOPMOST, "topmost", "exstyle " + hex(exStyle));
    check(exStyle & WS_EX_LAYERED, "layered", "exstyle " + hex(exStyle));

    BYTE alpha = 0;
    DWORD flags = 0;
    // The alpha value means something only when LWA_ALPHA is set.
    const bool haveAlpha = GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags) && (flags & LWA_ALPHA);
    // 0.5 * 255 is 127.5, which qRound makes 128; the tolerance also accepts 127, the result of
    // truncating.
    check(haveAlpha && qAbs(int(alpha) - qRound(Opacity * 255)) <= 1, "opacity",
          QStringLiteral("alpha %1 flags %2").arg(alpha).arg(flags));

    // GetWindowRgn copies into a region that already exists, so an empty one is made first and
    // deleted after its last use below.
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int regionType = GetWindowRgn(hwnd, region);
    const int centre = int(Side * ratio) / 2;
    // A window without a region gives ERROR and fails. Point 1,1 lies inside the bounding square
    // but outside the ellipse, so a plain rectangle fails as well.
    const bool round = (regionType == SIMPLEREGION || regionType == COMPLEXREGION) && PtInRegion(region, centre, centre)
        && !PtInRegion(region, 1, 1);
    check(round, "round region", QStringLiteral("type %1, centre in %2, corner in %3")
                                     .arg(regionType).arg(bool(PtInRegion(region, centre, centre)))
                                     .arg(bool(PtInRegion(region, 1, 1))));
    DeleteObject(region);

    RECT placed{};
    GetWindowRect(hwnd, &placed);
    const QRect expected(position * ratio, QSize(Side, Side) * ratio);
    check(QRect(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top) == expected,
          "position", QStringLiteral("GetWindowRect %1, asked %2").arg(text(placed), text(expected)));

    // Qt's Windows plugin shows a new window with SW_SHOWNORMAL, which activates it.
    note("foreground", QStringLiteral("GetForegroundWindow is this window: %1").arg(GetForegroundWindow() == hwnd));

    // Kept after the position reading, since minimising changes what GetWindowRect returns.
    window.showMinimized();
    check(waitUntil([&] { return IsIconic(hwnd) != FALSE; }), "minimised", QStringLiteral("IsIconic %1").arg(bool(IsIconic(hwnd))));
    window.showNormal();
    check(waitUntil([&] { return !IsIconic(hwnd) && IsWindowVisible(hwnd); }), "restored",
          QStringLiteral("IsIconic %1").arg(bool(IsIconic(hwnd))));

    if (const QString file = qEnvironmentVariable("KELVORA_CHECK_REPORT"); !file.isEmpty()) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(report.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            // The added one keeps the exit status nonzero even when all checks passed but the
            // report could not be written.
            return 1 + failures;
        }
    }
    return failures;
}

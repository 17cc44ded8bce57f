#include "app/restore_tab.h"

#include "app/fault_injection.h"
#include "app/main_window.h"
#include "desktop/exception_policy.h"
#include "desktop/logo_widget.h"
#include "desktop/window_shape.h"
#include "desktop/window_system.h"
#include "rules/tab_monitor.h"


namespace {

constexpr int TabSize = 64;
constexpr qreal CornerRadius = 5;
constexpr int MonitorInterval = 500;  // ms
constexpr double Opacity = 220 / 255.0;
// Pixels of exactly this colour are see-through and let the pointer through.
const QColor ColourKey = Qt::black;
// Never shown (the tab has no frame and no task bar entry), but what the tests and the Windows probe
// find the tab's window by, as every tool that lists windows does.
constexpr auto WindowTitle = "Form2";

rules::Size workArea()
{
    const QRect area = WindowSystem::workArea();
    return {area.width(), area.height()};
}

}  // namespace

RestoreTab::RestoreTab(MainWindow &mainWindow)
    : mainWindow_(mainWindow), logo_(new LogoWidget(QPixmap(QStringLiteral(":/logo.png")), this))
{
    setWindowTitle(QString::fromLatin1(WindowTitle));
    WindowSystem::makeFloatingTab(this, &mainWindow);
    resize(TabSize, TabSize);
    setWindowOpacity(Opacity);
    setCursor(Qt::PointingHandCursor);
    logo_->setGeometry(rect());

    connect(logo_, &LogoWidget::pointerEntered, this, &RestoreTab::onPointerEnter);
    connect(logo_, &LogoWidget::pointerMoved, this, &RestoreTab::onPointerMove);
    connect(logo_, &LogoWidget::pointerLeft, this, &RestoreTab::onPointerLeave);
    connect(logo_, &LogoWidget::clicked, this, &RestoreTab::onClick);
    connect(&monitorTimer_, &QTimer::timeout, this, &RestoreTab::onMonitorTick);
    monitorTimer_.start(MonitorInterval);

    // The tab's window exists from the start, hidden until the monitor shows it.
    winId();

    // A failure here leaves a square tab, which the monitor still shows and docks.
    guarded(this, [this] { roundAndDock(); });
}

void RestoreTab::roundAndDock()
{
    faultPoint("RestoreTab.roundAndDock");
    roundedCorners_ = roundedRectRegion(rect(), CornerRadius, CornerRadius);
    updateShape();
    placeDocked();
}

void RestoreTab::onShown()
{
    // The colour key works on the finished rendering, which a palette change may have changed.
    updateShape();
}

void RestoreTab::updateShape()
{
    const QRegion shape = roundedCorners_.isEmpty() ? QRegion(rect()) : roundedCorners_;
    setMask(withoutKeyColour(shape, this, ColourKey));
}

void RestoreTab::placeDocked()
{
    placeAt(rules::dockedPosition(workArea(), {width(), height()}));
}

void RestoreTab::placeSlidOut()
{
    placeAt(rules::slidOutPosition(workArea(), {width(), height()}));
}

void RestoreTab::placeAt(rules::Point position)
{
    const QPoint now = WindowSystem::geometryOf(this).topLeft();
    // Top first, then left; a coordinate that already has its value is not touched.
    if (position.y != now.y())
        WindowSystem::moveTo(this, {now.x(), position.y});
    if (position.x != now.x())
        WindowSystem::moveTo(this, {position.x, position.y});
}

void RestoreTab::onPointerEnter()
{
    faultPoint("RestoreTab.onPointerEnter");
    placeSlidOut();
}

void RestoreTab::onPointerMove()
{
    faultPoint("RestoreTab.onPointerMove");
    placeSlidOut();
}

void RestoreTab::onPointerLeave()
{
    faultPoint("RestoreTab.onPointerLeave");
    // The monitor docks the tab once the pointer has left its neighbourhood.
}

void RestoreTab::onClick()
{
    faultPoint("RestoreTab.onClick");
    mainWindow_.restoreMaximised();
}

void RestoreTab::onMonitorTick()
{
    faultPoint("RestoreTab.onMonitorTick");
    const QRect geometry = WindowSystem::geometryOf(this);
    const rules::Rect tab{geometry.x(), geometry.y(), geometry.width(), geometry.height()};
    const WId main = WindowSystem::windowOf(&mainWindow_);
    const rules::TickDecision decision = rules::decideTick({
        pointerUnlessDocked(tab),
        WindowSystem::isMinimised(&mainWindow_),
        WindowSystem::foregroundWindow() == main,
        WindowSystem::activeWindowOfApplication() == main,
        WindowSystem::screenLocked(),
        tab,
    });
    if (decision.showTab) {
        WindowSystem::raiseToTop(this);
        WindowSystem::showWithoutActivating(this);
    } else {
        hide();
    }
    if (decision.dock)
        placeDocked();
}

std::optional<rules::Point> RestoreTab::pointerUnlessDocked(const rules::Rect &tab) const
{
    // Everything else a tick reads is at hand; the pointer costs a round trip to the window
    // system, twice a second, so it is asked for only when docking would move the tab.
    const rules::Point docked = rules::dockedPosition(workArea(), {tab.width, tab.height});
    if (tab.left == docked.x && tab.top == docked.y)
        return std::nullopt;
    const QPoint pointer = WindowSystem::pointerPosition();
    return rules::Point{pointer.x(), pointer.y()};
}

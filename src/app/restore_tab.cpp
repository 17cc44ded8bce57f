#include "app/restore_tab.h"

#include "app/fault_injection.h"
#include "app/main_window.h"
#include "desktop/exception_policy.h"
#include "desktop/logo_widget.h"
#include "desktop/window_shape.h"
#include "desktop/window_system.h"
#include "rules/tab_monitor.h"

#include <QShowEvent>

namespace {

constexpr int TabSize = 64;
constexpr int CornerEllipse = 10;
constexpr int MonitorInterval = 500;  // ms
constexpr double Opacity = 220 / 255.0;
// Pixels of exactly this colour are see-through and let the pointer through.
const QColor ColourKey = Qt::black;

rules::Size workArea()
{
    const QRect area = WindowSystem::workArea();
    return {area.width(), area.height()};
}

}  // namespace

RestoreTab::RestoreTab(MainWindow &mainWindow)
    : mainWindow_(mainWindow), logo_(new LogoWidget(QPixmap(QStringLiteral(":/logo.png")), this))
{
    setWindowTitle(QStringLiteral("Form2"));
    // Not transient for the main window: the window manager would iconify the tab with it and keep
    // it unmapped while that window stays minimised.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   // Showing the tab never takes the keyboard from the application the user is typing in.
                   | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(TabSize, TabSize);
    setWindowOpacity(Opacity);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette().color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    logo_->setGeometry(rect());

    connect(logo_, &LogoWidget::pointerEntered, this, &RestoreTab::onPointerEnter);
    connect(logo_, &LogoWidget::pointerMoved, this, &RestoreTab::onPointerMove);
    connect(logo_, &LogoWidget::pointerLeft, this, &RestoreTab::onPointerLeave);
    connect(logo_, &LogoWidget::clicked, this, &RestoreTab::onClick);
    connect(&monitorTimer_, &QTimer::timeout, this, &RestoreTab::onMonitorTick);
    monitorTimer_.start(MonitorInterval);

    // No task bar or pager entry: written before the window is first mapped.
    winId();
    WindowSystem::skipTaskbarAndPager(this);

    guarded(this, [this] { onCreated(); });
}

void RestoreTab::onCreated()
{
    FaultPoint("RestoreTab.onCreated");
    roundedCorners_ = roundedRectRegion(0, 0, width(), height(), CornerEllipse, CornerEllipse);
    updateShape();
    placeDocked();
}

void RestoreTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The colour key works on the finished rendering, which a palette change may have changed.
    if (!event->spontaneous())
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
    // Top first, then left; a coordinate that already has its value is not touched.
    if (position.y != y())
        move(x(), position.y);
    if (position.x != x())
        move(position.x, y());
}

void RestoreTab::onPointerEnter()
{
    FaultPoint("RestoreTab.onPointerEnter");
    placeSlidOut();
}

void RestoreTab::onPointerMove()
{
    FaultPoint("RestoreTab.onPointerMove");
    placeSlidOut();
}

void RestoreTab::onPointerLeave()
{
    FaultPoint("RestoreTab.onPointerLeave");
    // The monitor docks the tab once the pointer has left its neighbourhood.
}

void RestoreTab::onClick()
{
    FaultPoint("RestoreTab.onClick");
    mainWindow_.restoreMaximised();
}

void RestoreTab::onMonitorTick()
{
    FaultPoint("RestoreTab.onMonitorTick");
    const QPoint pointer = WindowSystem::pointerPosition();
    const WId main = WindowSystem::windowOf(&mainWindow_);
    const rules::TickDecision decision = rules::decideTick({
        {pointer.x(), pointer.y()},
        WindowSystem::isIconic(main),
        WindowSystem::activeWindow() == main,
        WindowSystem::activeWindowOfApplication() == main,
        {x(), y(), width(), height()},
    });
    if (decision.showTab) {
        WindowSystem::raiseAbove(this);
        WindowSystem::showWithoutActivating(this);
    } else {
        hide();
    }
    if (decision.dock)
        placeDocked();
}

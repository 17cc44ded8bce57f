// A top-level window whose layout comes from its form definition and whose behaviour is event handlers.
#pragma once

#include "desktop/application.h"

#include <QRegion>
#include <QWidget>

#include <functional>

// A rectangle from (left, top) to (right, bottom) whose corners are rounded by an ellipse of the given size.
QRegion CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TBorderStyle { bsSizeable, bsNone };
enum TFormStyle { fsNormal, fsStayOnTop };

class TForm : public QWidget {
public:
    TForm();

    // Layout and settings, written by the form definition.
    void SetCaption(const QString &caption) { setWindowTitle(caption); }
    void SetClientSize(int width, int height) { resize(width, height); }
    void SetColor(const QColor &color);
    void SetBorderStyle(TBorderStyle style);
    void SetFormStyle(TFormStyle style);
    void SetAlphaBlend(int value);            // constant opacity, 0..255
    void SetTransparentColor(const QColor &key);  // pixels of exactly this colour are see-through

    // Position and size in screen pixels. Changing a coordinate moves the window without activating it.
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int left);
    void SetTop(int top);

    // The recorded window state; it follows the real state, whoever changes it.
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);

    // The shape outside which the window is neither drawn nor hit; the window keeps it.
    void SetWindowRgn(const QRegion &region);

    std::function<void(TObject *Sender)> OnCreate;
    std::function<void(TObject *Sender)> OnShow;
    std::function<void(TObject *Sender, bool &CanClose)> OnCloseQuery;
    std::function<void(TObject *Sender)> OnClick;

    // Used by the application object.
    void DoCreate();
    void Show();
    bool CloseQuery();
    void RestoreFromMinimized();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyStateCommand();
    void updateShape();

    TWindowState windowState_ = wsNormal;
    QRegion region_;
    bool hasRegion_ = false;
    bool colourKeyed_ = false;
    QColor colourKey_;
};

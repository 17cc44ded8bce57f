// A picture control: draws its picture over the parent's background and reports the pointer.
#pragma once

#include "desktop/application.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class LogoWidget : public QWidget {
public:
    // The owner becomes the Qt parent, and so deletes this control along with itself.
    explicit LogoWidget(QWidget *owner);

    void SetPicture(const QPixmap &picture);
    // When on, the picture fills the widget regardless of aspect ratio; when off, it is drawn
    // unscaled from the top left corner.
    void SetStretch(bool stretch) { stretch_ = stretch; update(); }
    void SetTransparent(bool transparent);
    void SetAlignClient();  // fills the owner's whole client area

    std::function<void(TObject *Sender)> OnClick;
    std::function<void(TObject *Sender)> OnMouseEnter;
    // X and Y are relative to the control's own top left corner.
    std::function<void(TObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseMove;
    std::function<void(TObject *Sender)> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPixmap picture_;
    // Stretched copy of picture_, null until a stretched paint needs it and again after
    // SetPicture.
    QPixmap scaled_;
    bool stretch_ = false;
};

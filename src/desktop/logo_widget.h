// A picture drawn over its parent's background, scaled to the widget, that reports the pointer.
#pragma once

#include <QPixmap>
#include <QWidget>

class LogoWidget : public QWidget {
    Q_OBJECT
public:
    LogoWidget(const QPixmap &picture, QWidget *parent);

signals:
    void pointerEntered();
    void pointerMoved();
    void pointerLeft();
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap picture_;
    QPixmap scaled_;
};

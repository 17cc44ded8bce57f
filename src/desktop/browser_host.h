// The panel that hosts the browser: keeps the browser's view filling it and passes the keyboard
// focus on to it. Until the view arrives it shows its own background.
#pragma once

#include <QPointer>
#include <QWidget>

class BrowserHost : public QWidget {
public:
    explicit BrowserHost(QWidget *parent);
    void setView(QWidget *view);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> view_;
};

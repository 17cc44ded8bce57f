// What the program's top-level windows have alike: a button face's colour behind what they show,
// no say in when the program ends, and a handler for each show the program asks for.
#pragma once

#include <QWidget>

class ProgramWindow : public QWidget {
protected:
    explicit ProgramWindow(QWidget *parent = nullptr);

    // The window has been shown by the program; not when the window system shows it again, as
    // when the user brings it back from the task bar.
    virtual void onShown() = 0;

    void showEvent(QShowEvent *event) override;
};

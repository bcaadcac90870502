#include "start_gui.h"

#include "generator_window.h"
#include "stop_signals.h"

#include <QApplication>
#include <QScreen>

QPoint centred_position(QSize window, QRect screen) {
    return screen.topLeft() + QPoint(screen.width() / 2 - window.width() / 2,
                                     screen.height() / 2 - window.height() / 2);
}

void centre_on_screen(QWidget* root) {
    root->adjustSize();
    root->move(centred_position(root->sizeHint(), root->screen()->geometry()));
}

int start_gui() {
    ignore_file_size_signal();
    // A fixed program name stands in for the command line, which the program does not read.
    int argc = 1;
    char program_name[] = "quelbrant";
    char* argv[] = {program_name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quelbrant");
    // Lets the desktop match the window to its launcher entry and the entry's icon.
    QGuiApplication::setDesktopFileName("org.quelbrant.Quelbrant");

    const generator_window window = build_window();
    centre_on_screen(window.root.get());
    window.root->show();
    return app.exec();
}

#include "stop_cases.h"

#include <QCoreApplication>
#include <QTimer>

void quit_the_application(QWidget*) {
    QCoreApplication::exit(0);
}

// Qt lets no event loop run once the application was told to exit, until its own loop has run
// and ended.
void forget_the_quit() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// The window with a long batch under way into the folder it is given, for a test that logs off
// Windows meanwhile, as Windows does it: the window's own handlers, boxes and stops, nothing
// replaced.
//   log_off_child <folder>   exits with 77 where Windows' own windows cannot be made
#include "generator_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // A window of Windows' own, which the log-off's messages reach, whatever the tests run on.
    qputenv("QT_QPA_PLATFORM", "windows");
    QApplication app(argc, argv);
    const generator_window window = build_window();
    const form_fields& form = window.form;
    // 50 files of 32 MiB: long enough that the log-off comes while a file is being written.
    form.num_files_var->setText("50");
    form.folder_var->setText(folder);
    form.min_size_var->setText("32");
    form.max_size_var->setText("32");
    form.ext_selector->setCurrentText("zip");
    window.root->show();
    // Wine without a display makes no window at all, which no message could reach.
    if (!window.root->winId())
        return 77;
    QTimer::singleShot(0, window.generate_button, &QPushButton::click);
    return app.exec();
}

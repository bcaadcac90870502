// Draws the window from its real widgets into a PNG, in the light theme or a dark one, with a
// pattern typed in: the pictures in docs/ come from here.
//   render_window <picture.png> [dark]
#include "generator_window.h"

#include <QApplication>
#include <QLineEdit>
#include <cstdio>

namespace {

// A dark theme as applications often set one: the light palette with its main colours replaced.
QPalette dark_palette() {
    QPalette dark = QApplication::palette();
    for (const auto& [role, colour] : {std::pair{QPalette::Window, "#2d2d2d"},
                                       {QPalette::WindowText, "#ffffff"},
                                       {QPalette::Base, "#1e1e1e"},
                                       {QPalette::AlternateBase, "#262626"},
                                       {QPalette::Text, "#ffffff"},
                                       {QPalette::Button, "#353535"},
                                       {QPalette::ButtonText, "#ffffff"}})
        dark.setColor(role, QColor(colour));
    return dark;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <picture.png> [dark]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3)
        QApplication::setPalette(dark_palette());
    const generator_window window = build_window();
    window.form.folder_var->setText("/home/ada/filler");
    window.root->show();
    // Typed as a user types it: into the field once it has the focus, which clears the hint.
    window.form.name_pattern_entry->setFocus();
    QApplication::processEvents();
    window.form.name_pattern_entry->insert("report-{i}");
    window.form.num_files_var->setFocus();
    QApplication::processEvents();
    return window.root->grab().save(argv[1]) ? 0 : 1;
}

/*
 * Builds a light and a dark palette by replacing some colours of the application's current one, so
 * a role not listed keeps the application's colour.
 */
#include "palettes.h"

#include <QApplication>
#include <initializer_list>
#include <utility>

namespace {

QPalette with_colours(std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours) {
    QPalette palette = QApplication::palette();
    // Without a colour group, setColor sets the role for active, inactive and disabled widgets
    // alike.
    for (const auto& [role, colour] : colours)
        palette.setColor(role, colour);
    return palette;
}

} // namespace

QPalette light_palette() {
    const QColor grey(239, 239, 239), black(Qt::black), white(Qt::white);
    return with_colours({{QPalette::Window, grey},
                         {QPalette::WindowText, black},
                         {QPalette::Base, white},
                         {QPalette::Text, black},
                         {QPalette::Button, grey},
                         {QPalette::ButtonText, black}});
}

// Starts from whatever palette the application has at the call, so it builds on the light one just
// when that has been set before.
QPalette dark_palette() {
    const QColor white(Qt::white);
    return with_colours({{QPalette::Window, QColor("#2d2d2d")},
                         {QPalette::WindowText, white},
                         {QPalette::Base, QColor("#1e1e1e")},
                         {QPalette::AlternateBase, QColor("#262626")},
                         {QPalette::Text, white},
                         {QPalette::Button, QColor("#353535")},
                         {QPalette::ButtonText, white}});
}

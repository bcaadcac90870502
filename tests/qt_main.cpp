// Runs the window tests against an offscreen display, so they need no screen, in a palette and a
// font of their own, so that what they read off the screen is the same on every machine.
#include <QApplication>
#include <QFont>
#include <QPalette>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A light theme: black text on white fields, in a grey window.
    QPalette light = QApplication::palette();
    for (const auto& [role, colour] : {std::pair{QPalette::Window, QColor(239, 239, 239)},
                                       {QPalette::WindowText, QColor(Qt::black)},
                                       {QPalette::Base, QColor(Qt::white)},
                                       {QPalette::Text, QColor(Qt::black)},
                                       {QPalette::Button, QColor(239, 239, 239)},
                                       {QPalette::ButtonText, QColor(Qt::black)}})
        light.setColor(role, colour);
    QApplication::setPalette(light);
    // The font the set-up installs; sizes and widths read off the screen are worked out in it.
    QApplication::setFont(QFont("DejaVu Sans", 9));
    return RUN_ALL_TESTS();
}

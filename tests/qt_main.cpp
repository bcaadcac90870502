// Runs the window tests against an offscreen display, so they need no screen, in a palette and a
// font of their own, so that what they read off the screen is the same on every machine.
#include "palettes.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setPalette(light_palette());
    // The font the set-up installs; sizes and widths read off the screen are worked out in it.
    QApplication::setFont(QFont("DejaVu Sans", 9));
    return RUN_ALL_TESTS();
}

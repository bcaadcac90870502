// Writes the program's own icon as PNGs for the hicolor theme: <folder>/<N>x<N>/apps/<name>.png.
//   render_icons <folder> <name>
#include "app_icon.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <name>\n", argv[0]);
        return 2;
    }
    // Drawing text needs an application, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QString("%1/%2x%2/apps").arg(argv[1]).arg(size);
        const QString file = QString("%1/%2.png").arg(folder, argv[2]);
        if (!QDir().mkpath(folder) || !own_icon_image(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
}

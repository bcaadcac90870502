// Writes the program's own icon, drawn by the same code as the window's:
//   render_icons <folder> <name>       PNGs for the hicolor theme, <folder>/<N>x<N>/apps/<name>.png
//   render_icons --ico <file>          a Windows icon file, for the program's resource
//   render_icons --check-ico <file>    whether that file holds the pictures --ico draws now
#include "app_icon.h"
#include "icon_file.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

QList<QImage> own_icon_images() {
    QList<QImage> images;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        images.append(own_icon_image(size));
    return images;
}

int write_theme_icons(const char* folder, const char* name) {
    for (const QImage& image : own_icon_images()) {
        const QString into = QString("%1/%2x%2/apps").arg(folder).arg(image.width());
        const QString file = QString("%1/%2.png").arg(into, name);
        if (!QDir().mkpath(into) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

// The pictures are compared, not the bytes: another zlib or libpng encodes the same pixels
// differently, and another CPU rounds a few edge pixels the other way.
int check_ico(const char* path, const char* program) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const auto images = ico_images(file.readAll());
    const QString difference = images ? picture_difference(own_icon_images(), *images)
                                      : QString("it is not an icon file of PNG images");
    if (difference.isEmpty())
        return 0;
    std::fprintf(stderr,
                 "%s is not the icon the program draws now:\n%s\nrewrite it with %s --ico\n", path,
                 qPrintable(difference), program);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <name> | --ico <file> | --check-ico <file>\n",
                     argv[0]);
        return 2;
    }
    // Drawing text needs an application, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString mode = argv[1];
    if (mode == "--ico") {
        QFile file(argv[2]);
        if (file.open(QIODevice::WriteOnly) && file.write(ico_file(own_icon_images())) >= 0 &&
            file.flush())
            return 0;
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    if (mode == "--check-ico")
        return check_ico(argv[2], argv[0]);
    return write_theme_icons(argv[1], argv[2]);
}

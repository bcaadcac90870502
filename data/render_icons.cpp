// Writes the program's own icon, drawn by the same code as the window's:
//   render_icons <folder> <name>       PNGs for the hicolor theme, <folder>/<N>x<N>/apps/<name>.png
//   render_icons --ico <file>          a Windows icon file, for the program's resource
//   render_icons --check-ico <file>    whether that file is what --ico writes now
#include "app_icon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>
#include <cstdio>

namespace {

constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};

QByteArray png_of(int size) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    own_icon_image(size).save(&buffer, "PNG");
    return png;
}

// An .ico file holding one PNG per size: a header, a directory entry per image, the images.
QByteArray ico_file() {
    QByteArray ico;
    auto put16 = [&](quint16 value) {
        const quint16 le = qToLittleEndian(value);
        ico.append(reinterpret_cast<const char*>(&le), 2);
    };
    auto put32 = [&](quint32 value) {
        const quint32 le = qToLittleEndian(value);
        ico.append(reinterpret_cast<const char*>(&le), 4);
    };
    constexpr int count = sizeof sizes / sizeof sizes[0];
    put16(0);
    put16(1); // an icon, not a cursor
    put16(count);
    QList<QByteArray> images;
    quint32 offset = 6 + 16 * count;
    for (int size : sizes) {
        images.append(png_of(size));
        ico.append(static_cast<char>(size % 256)); // 0 stands for 256
        ico.append(static_cast<char>(size % 256));
        ico.append(2, '\0'); // no palette
        put16(1);            // planes
        put16(32);           // bits per pixel
        put32(static_cast<quint32>(images.back().size()));
        put32(offset);
        offset += static_cast<quint32>(images.back().size());
    }
    for (const QByteArray& image : images)
        ico.append(image);
    return ico;
}

int write_theme_icons(const char* folder, const char* name) {
    for (int size : sizes) {
        const QString into = QString("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = QString("%1/%2.png").arg(into, name);
        if (!QDir().mkpath(into) || !own_icon_image(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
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
    QFile file(argv[2]);
    if (mode == "--ico") {
        if (file.open(QIODevice::WriteOnly) && file.write(ico_file()) >= 0 && file.flush())
            return 0;
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    if (mode == "--check-ico") {
        if (file.open(QIODevice::ReadOnly) && file.readAll() == ico_file())
            return 0;
        std::fprintf(stderr, "%s is not the icon the program draws now; rewrite it with %s --ico\n",
                     argv[2], argv[0]);
        return 1;
    }
    return write_theme_icons(argv[1], argv[2]);
}

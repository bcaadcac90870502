#include "app_icon.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>

// A small stack of blank sheets with a zero, drawn on a 64-unit grid and scaled to the size.
QImage own_icon_image(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(size / 64.0, size / 64.0);
    painter.setPen(QPen(QColor(60, 60, 70), 2));
    for (int sheet = 2; sheet >= 0; --sheet) {
        painter.setBrush(sheet == 0 ? QColor(250, 250, 250) : QColor(200, 205, 215));
        painter.drawRoundedRect(QRectF(10 + 6 * sheet, 4 + 6 * sheet, 38, 46), 4, 4);
    }
    painter.setPen(QPen(QColor(40, 90, 160), 3));
    QFont font("DejaVu Sans");
    font.setPixelSize(27);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(10, 4, 38, 46), Qt::AlignCenter, "0");
    return image;
}

QIcon app_icon() {
    const QString file = QStringLiteral("myicon.ico");
    // canRead() looks at the file without printing anything, so a missing or broken icon stays
    // quiet.
    if (QImageReader(file).canRead())
        return QIcon(file);
    QIcon own;
    for (int size : {16, 32, 64, 128})
        own.addPixmap(QPixmap::fromImage(own_icon_image(size)));
    return own;
}

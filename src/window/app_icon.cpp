#include "app_icon.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace {

// A small stack of blank sheets, so the window never goes without an icon.
QIcon own_icon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 70), 2));
    for (int sheet = 2; sheet >= 0; --sheet) {
        painter.setBrush(sheet == 0 ? QColor(250, 250, 250) : QColor(200, 205, 215));
        painter.drawRoundedRect(QRectF(10 + 6 * sheet, 4 + 6 * sheet, 38, 46), 4, 4);
    }
    painter.setPen(QPen(QColor(40, 90, 160), 3));
    painter.setFont(QFont("DejaVu Sans", 20, QFont::Bold));
    painter.drawText(QRectF(10, 4, 38, 46), Qt::AlignCenter, "0");
    return QIcon(pixmap);
}

} // namespace

QIcon app_icon() {
    const QString file = QStringLiteral("myicon.ico");
    // canRead() looks at the file without printing anything, so a missing or broken icon stays
    // quiet.
    if (QImageReader(file).canRead())
        return QIcon(file);
    return own_icon();
}

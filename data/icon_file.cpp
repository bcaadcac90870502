#include "icon_file.h"

#include <QBuffer>
#include <algorithm>

namespace {

// Drawing the same icon on another CPU, or with another build of the raster engine, moves a few
// channels by one step of 255 where antialiased edges round the other way. Two steps leave room
// for that and for the rounding of premultiplying, while any real change to the icon (a shape,
// a colour, an inversion) moves channels by tens of steps.
constexpr int tolerance = 2;

QByteArray png_of(const QImage& image, int quality) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", quality);
    return png;
}

quint32 read_le(const QByteArray& bytes, qsizetype at, int width) {
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<quint8>(bytes[at + i]);
    return value;
}

QString size_name(const QImage& image) {
    return image.width() == image.height()
               ? QString("%1 px").arg(image.width())
               : QString("%1 x %2 px").arg(image.width()).arg(image.height());
}

// Compared premultiplied, as they are drawn: a pixel that is almost transparent shows nothing of
// its colour, so a rounding there must not count as a difference.
QString size_difference(const QImage& expected, const QImage& found) {
    const QImage a = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = found.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    long beyond = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* line_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* line_b = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16, 24}) {
                const int step =
                    std::abs(int(line_a[x] >> shift & 0xff) - int(line_b[x] >> shift & 0xff));
                largest = std::max(largest, step);
                beyond += step > tolerance;
            }
    }
    if (beyond == 0)
        return {};
    return QString(
               "the %1 image differs in %2 of its %3 channels by more than %4 steps, by up to %5")
        .arg(size_name(a))
        .arg(beyond)
        .arg(4L * a.width() * a.height())
        .arg(tolerance)
        .arg(largest);
}

} // namespace

QByteArray ico_file(const QList<QImage>& images, int png_quality) {
    QByteArray ico;
    auto put = [&](quint32 value, int width) {
        for (int i = 0; i < width; ++i)
            ico.append(static_cast<char>(value >> 8 * i & 0xff));
    };
    put(0, 2);
    put(1, 2); // an icon, not a cursor
    put(static_cast<quint32>(images.size()), 2);
    QList<QByteArray> pngs;
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (const QImage& image : images) {
        pngs.append(png_of(image, png_quality));
        put(static_cast<quint32>(image.width() % 256), 1); // 0 stands for 256
        put(static_cast<quint32>(image.height() % 256), 1);
        put(0, 2);  // no palette
        put(1, 2);  // planes
        put(32, 2); // bits per pixel
        put(static_cast<quint32>(pngs.back().size()), 4);
        put(offset, 4);
        offset += static_cast<quint32>(pngs.back().size());
    }
    for (const QByteArray& png : pngs)
        ico.append(png);
    return ico;
}

std::optional<QList<QImage>> ico_images(const QByteArray& ico) {
    if (ico.size() < 6 || read_le(ico, 0, 2) != 0 || read_le(ico, 2, 2) != 1)
        return std::nullopt;
    const quint32 count = read_le(ico, 4, 2);
    if (ico.size() < 6 + 16 * qsizetype(count))
        return std::nullopt;
    QList<QImage> images;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * qsizetype(i);
        const quint32 length = read_le(ico, entry + 8, 4), offset = read_le(ico, entry + 12, 4);
        if (qsizetype(offset) + qsizetype(length) > ico.size())
            return std::nullopt;
        const QImage image = QImage::fromData(ico.mid(offset, length));
        if (image.isNull())
            return std::nullopt;
        images.append(image);
    }
    return images;
}

QString picture_difference(const QList<QImage>& expected, const QList<QImage>& found) {
    QStringList lines;
    QList<QImage> unmatched = found;
    for (const QImage& want : expected) {
        const auto same_size =
            std::find_if(unmatched.begin(), unmatched.end(),
                         [&](const QImage& image) { return image.size() == want.size(); });
        if (same_size == unmatched.end()) {
            lines.append(QString("the %1 image is missing").arg(size_name(want)));
            continue;
        }
        if (const QString difference = size_difference(want, *same_size); !difference.isEmpty())
            lines.append(difference);
        unmatched.erase(same_size);
    }
    for (const QImage& extra : unmatched)
        lines.append(QString("the file has an extra %1 image").arg(size_name(extra)));
    return lines.join('\n');
}

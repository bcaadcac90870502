// Windows icon files made of PNG images, and how far their pictures are from the ones expected.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// An .ico file holding each image as a PNG, in the order given. The quality is the PNG writer's
// (-1 for its default), which changes the bytes and never the picture.
QByteArray ico_file(const QList<QImage>& images, int png_quality = -1);

// The pictures an .ico file holds, decoded, in the file's order; none when it is not one.
std::optional<QList<QImage>> ico_images(const QByteArray& ico);

// What sets the found pictures apart from the expected ones, one line per size; empty when both
// hold the same sizes and every channel of every pixel is within the tolerance.
QString picture_difference(const QList<QImage>& expected, const QList<QImage>& found);

// The window's icon: "myicon.ico" from the working directory, or the program's own.
#pragma once

#include <QIcon>
#include <QImage>

// The program's own icon drawn at size x size pixels; also what gets installed into the theme.
QImage own_icon_image(int size);

QIcon app_icon();

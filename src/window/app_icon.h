// The window's icon: "myicon.ico" from the working directory, or the program's own.
#pragma once

#include <QIcon>

QIcon app_icon();

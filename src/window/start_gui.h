// The program's start: the application, the centred window and the event loop.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Top-left corner that centres a window of the given size on a screen, halving each size
// (rounded down) before subtracting, from the screen's own corner: a second monitor's is not at
// 0,0.
QPoint centred_position(QSize window, QRect screen);

class QWidget;

// Lays out the window at its natural size and moves it to the middle of its screen.
void centre_on_screen(QWidget* root);

// Runs the program until its window is closed; returns the exit status.
int start_gui();

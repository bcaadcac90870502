// Runs a function when a widget gets an event that Qt offers only as an event, not a signal.
#pragma once

#include <QEvent>
#include <functional>

class QObject;

// Calls handler whenever object receives an event of the given type, before the object handles
// it; the hook lives as long as the object.
void on_event(QObject* object, QEvent::Type type, std::function<void()> handler);

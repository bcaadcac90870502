/*
 * Wraps a callback in an event filter parented to the object it watches, whose destructor deletes
 * it.
 */
#include "event_hook.h"

#include <QObject>

namespace {

struct event_hook : QObject {
    event_hook(QObject* object, QEvent::Type watched, std::function<void()> run)
        : QObject(object), type(watched), handler(std::move(run)) {
        object->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type)
            handler();
        // False passes the event on, so the object still handles it.
        return false;
    }

    QEvent::Type type;
    std::function<void()> handler;
};

} // namespace

void on_event(QObject* object, QEvent::Type type, std::function<void()> handler) {
    new event_hook(object, type, std::move(handler));
}

#include "followed_batch.h"

#include "batch_thread.h"
#include "form_widgets.h"
#include "progress_dialog.h"
#include "session_end.h"
#include "stop_signals.h"

#include <QApplication>
#include <QEventLoop>
#include <QEventLoopLocker>
#include <QTimer>
#include <thread>

namespace {

// How often the window looks at the batch: whether it has ended, whether to stop it, and what to
// draw, which the dialog paces itself.
constexpr auto look_every = std::chrono::milliseconds(10);

// While a batch runs, the form shows it cannot be used; the progress dialog, a window of its own,
// stays usable.
void set_form_enabled(QWidget* root, bool enabled) {
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            child->setEnabled(enabled);
}

// The batch, its progress dialog, and the window's look at both every few milliseconds. A close
// of the window, a request from outside and Cancel all stop the batch the same way.
class follower {
  public:
    follower(const form_texts& texts, QWidget* root, const window_dialogs& dialogs,
             taskbar_progress& taskbar)
        : root_(root), was_shown_(root->isVisible()),
          // A request from outside is also read by the batch itself, so that it takes effect at
          // the next piece, however busy the window's thread is.
          batch_([this, texts](const progress_callback& told) {
              return generate_action(texts, [this, &told](const batch_progress& p) {
                  return told(p) && !outside_.requested();
              });
          }),
          view_(
              root, dialogs.progress_delay, [this] { cancel(); }, &taskbar) {}

    bool closed() const { return was_shown_ && !root_->isVisible(); }
    bool asked_from_outside() const { return outside_.requested(); }
    batch_thread& batch() { return batch_; }

    // Stops the batch when asked to, and draws what it told last.
    void look() {
        if (outside_.requested() || closed())
            batch_.stop();
        if (auto told = batch_.latest())
            last_ = std::move(told);
        if (last_)
            view_.show(*last_, batch_.stop_asked());
    }

    // Without the event loop, which was ended from outside: the window keeps drawing, by hand,
    // until the batch has made its files safe. With drawing, from the window's thread only.
    void wait_for_the_end(bool drawing) {
        batch_.stop();
        while (!batch_.finished()) {
            if (drawing) {
                look();
                QCoreApplication::processEvents(QEventLoop::AllEvents, look_every.count());
            }
            std::this_thread::sleep_for(look_every);
        }
    }

  private:
    // Heard at once, and the dialog says "Stopping…" at once.
    void cancel() {
        batch_.stop();
        if (last_)
            view_.show(*last_, true);
    }

    QWidget* root_;
    const bool was_shown_;
    const stop_signals outside_;
    batch_thread batch_;
    std::optional<batch_progress> last_;
    progress_view view_;
};

followed_end follow_batch(const form_texts& texts, QWidget* root, const window_dialogs& dialogs,
                          taskbar_progress& taskbar) {
    // The last window closed meanwhile ends the program only once the batch has ended.
    const QEventLoopLocker batch_running;
    follower batch(texts, root, dialogs, taskbar);
    followed_end end;
    // A log-off on Windows ends the program as soon as it has answered, so the answer waits for
    // the batch's end, and the outcome is told first.
    const session_end_hold log_off([&] {
        batch.wait_for_the_end(false);
        if (!end.told)
            dialogs.tell_at_exit(batch.batch().outcome());
        end.told = true;
    });
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        batch.look();
        if (batch.batch().finished())
            loop.quit();
    });
    look.start(look_every);
    loop.exec();
    // Only a quit of the application ends the loop before the batch has ended.
    const bool loop_ended = !batch.batch().finished();
    batch.wait_for_the_end(true);
    end.outcome = batch.batch().outcome();
    end.must_end_now = loop_ended || batch.asked_from_outside();
    end.stopped_from_outside = end.must_end_now || batch.closed();
    return end;
}

} // namespace

followed_end run_batch(const form_fields& form, QWidget* root, const window_dialogs& dialogs,
                       taskbar_progress& taskbar) {
    // Read as the press finds them, before disabling the form moves the focus.
    const form_texts texts = read_form(form);
    QWidget* focused = QApplication::focusWidget();
    set_form_enabled(root, false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    followed_end end = follow_batch(texts, root, dialogs, taskbar);
    QApplication::restoreOverrideCursor();
    set_form_enabled(root, true);
    if (focused)
        focused->setFocus();
    return end;
}

#include "generator_window.h"

#include "batch_thread.h"
#include "form_keys.h"
#include "form_widgets.h"
#include "pattern_hint.h"
#include "preview_worker.h"
#include "progress_dialog.h"
#include "screen_reader.h"
#include "stop_signals.h"
#include "taskbar_progress.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QEventLoopLocker>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// While a batch runs, the form shows it cannot be used; the progress dialog, a window of its own,
// stays usable.
void set_form_enabled(QWidget* root, bool enabled) {
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            child->setEnabled(enabled);
}

form_texts read_form(const form_fields& form) {
    auto text_of = [](const QLineEdit* field) {
        return field->text().toStdString();
    };
    return {text_of(form.num_files_var),      text_of(form.folder_var),
            text_of(form.name_pattern_entry), text_of(form.min_size_var),
            text_of(form.max_size_var),       form.ext_selector->currentText().toStdString()};
}

// How often the window looks at the batch: whether it has ended, whether to stop it, and what to
// draw, which the dialog paces itself.
constexpr auto look_every = std::chrono::milliseconds(10);

// Runs the batch on a thread of its own while the window's event loop turns, shows its progress,
// and returns its message once it has ended. A close of the window, a request from outside and
// Cancel all stop it the same way; stopped says whether one of the first two did.
message follow_batch(const form_texts& texts, QWidget* root, const window_dialogs& dialogs,
                     taskbar_progress& taskbar, bool& stopped) {
    const stop_signals outside;
    const bool was_shown = root->isVisible();
    // The last window closed meanwhile ends the program only once the batch has ended.
    const QEventLoopLocker batch_running;
    // A request from outside is also read by the batch itself, so that it takes effect at the
    // next piece, however busy the window's thread is.
    batch_thread batch([texts, &outside](const progress_callback& told) {
        return generate_action(
            texts, [&](const batch_progress& p) { return told(p) && !outside.requested(); });
    });
    std::optional<batch_progress> last;
    // Cancel is heard at once, and the dialog says "Stopping…" at once.
    progress_view view(
        root, dialogs.progress_delay,
        [&] {
            batch.stop();
            if (last)
                view.show(*last, true);
        },
        &taskbar);
    const auto show = [&] {
        if (last)
            view.show(*last, batch.stop_asked());
    };
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (outside.requested() || (was_shown && !root->isVisible()))
            batch.stop();
        if (auto told = batch.latest())
            last = std::move(told);
        show();
        if (batch.finished())
            loop.quit();
    });
    look.start(look_every);
    loop.exec();
    if (!batch.finished())
        batch.stop();
    stopped = outside.requested() || (was_shown && !root->isVisible());
    return batch.outcome();
}

// Runs one batch from the form as it stands, with the form disabled and its progress shown, and
// returns what to tell. stopped says whether a close of the window or a request from outside
// ended it, as Cancel does.
message run_batch(const form_fields& form, QWidget* root, const window_dialogs& dialogs,
                  taskbar_progress& taskbar, bool& stopped) {
    // Read as the press finds them, before disabling the form moves the focus.
    const form_texts texts = read_form(form);
    QWidget* focused = QApplication::focusWidget();
    set_form_enabled(root, false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const message outcome = follow_batch(texts, root, dialogs, taskbar, stopped);
    QApplication::restoreOverrideCursor();
    set_form_enabled(root, true);
    if (focused)
        focused->setFocus();
    return outcome;
}

// What a press of "Generate Files" does in the window, and whether a batch runs: a long batch
// lets the event loop run under its progress dialog, and nothing may start a second one
// meanwhile, nor close the window by a key.
struct generate_press : QObject {
    generate_press(QWidget* root_window, const form_fields& fields, window_dialogs window_dialogs)
        : QObject(root_window), root(root_window), form(fields),
          dialogs(std::move(window_dialogs)) {}

    void on_generate() {
        if (busy)
            return;
        busy = true;
        bool stopped = false;
        taskbar_progress taskbar(root);
        const message shown = run_batch(form, root, dialogs, taskbar, stopped);
        busy = false;
        // Stopped from outside or by a close, the program ends without a message.
        if (stopped) {
            root->close();
            QCoreApplication::quit();
            return;
        }
        if (shown.kind == message_kind::error)
            taskbar.failed();
        dialogs.show_message(root, shown);
    }

    QWidget* root;
    form_fields form;
    window_dialogs dialogs;
    bool busy = false;
};

void browse_folder(QWidget* root, QLineEdit* folder_var, const window_dialogs& dialogs) {
    const QString chosen = dialogs.choose_folder(root);
    if (!chosen.isEmpty())
        folder_var->setText(chosen);
}

// How long the form stays still before the line under it says what a press would make: long
// enough that typing a number does not look at the disk at each digit.
constexpr auto preview_after = std::chrono::milliseconds(250);
// How often the window looks whether the preview has its answer.
constexpr auto answer_every = std::chrono::milliseconds(20);

// Shows a new preview in the line under the form; a screen reader hears each new text, which the
// line also gives as its name. A text of more lines than the last makes the window taller,
// downwards.
void show_preview(QLabel* line, QWidget* root, const QString& text) {
    if (text == line->text())
        return;
    line->setText(text);
    root->layout()->activate();
    const int needed = root->layout()->totalHeightForWidth(root->width());
    if (needed > root->height())
        root->resize(root->width(), needed);
    line->setAccessibleName("Preview: " + text);
    QAccessibleEvent changed(line, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

// The line under the form, brought up to date once the form has stayed still a moment, from
// looks at the folder made on a thread of their own. Nothing changes while a batch runs.
// The preview's worker, as long as the line lives.
struct preview_looks : QObject {
    using QObject::QObject;
    preview_worker worker;
};

void keep_preview(const generator_window& w, const generate_press* press) {
    preview_worker* worker = &(new preview_looks(w.preview_line))->worker;
    auto* wait = new QTimer(w.preview_line);
    wait->setSingleShot(true);
    wait->setInterval(preview_after);
    auto* answered = new QTimer(w.preview_line);
    answered->setInterval(answer_every);
    QObject::connect(wait, &QTimer::timeout, w.preview_line,
                     [worker, answered, form = w.form, press] {
                         if (press->busy)
                             return;
                         worker->ask(read_form(form));
                         answered->start();
                     });
    QObject::connect(answered, &QTimer::timeout, w.preview_line,
                     [worker, answered, line = w.preview_line, root = w.root.get()] {
                         if (const auto text = worker->answer()) {
                             answered->stop();
                             show_preview(line, root, QString::fromStdString(*text));
                         }
                     });
    const auto changed = [wait] {
        wait->start();
    };
    for (QLineEdit* field : {w.form.num_files_var, w.form.folder_var, w.form.name_pattern_entry,
                             w.form.min_size_var, w.form.max_size_var})
        QObject::connect(field, &QLineEdit::textChanged, wait, changed);
    QObject::connect(w.form.ext_selector, &QComboBox::currentTextChanged, wait, changed);
    wait->start();
}

} // namespace

QString choose_folder_dialog(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent);
}

generator_window build_window(window_dialogs dialogs) {
    const QString hint = qt_text(placeholder_text);
    generator_window w = make_widgets(hint);
    lay_out(w);
    QWidget* root = w.root.get();
    const form_fields& form = w.form;
    keep_pattern_hint(root, form.name_pattern_entry, hint);
    // Selected as Tab into it would select it, so that typing a number replaces the default.
    form.num_files_var->selectAll();
    take_dropped_folders(form.folder_var);
    take_folder_addresses(form.folder_var);
    QObject::connect(w.browse_button, &QPushButton::clicked, root,
                     [root, folder_var = form.folder_var, dialogs] {
                         browse_folder(root, folder_var, dialogs);
                     });
    auto* press = new generate_press(root, form, std::move(dialogs));
    QObject::connect(w.generate_button, &QPushButton::clicked, press, &generate_press::on_generate);
    tell_choice_changes(form.ext_selector);
    bind_keys(w, [press] { return press->busy; });
    keep_preview(w, press);
    return w;
}

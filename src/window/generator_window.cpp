#include "generator_window.h"

#include "followed_batch.h"
#include "form_keys.h"
#include "form_widgets.h"
#include "pattern_hint.h"
#include "preview_follower.h"
#include "screen_reader.h"
#include "taskbar_progress.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

// What a press of "Generate Files" does in the window, and whether a batch runs: a long batch
// lets the event loop run under its progress dialog, and nothing may start a second one
// meanwhile, nor close the window by a key.
struct generate_press : QObject {
    generate_press(QWidget* root_window, const form_fields& fields, window_dialogs window_dialogs,
                   preview_follower* preview)
        : QObject(root_window), root(root_window), form(fields), dialogs(std::move(window_dialogs)),
          line(preview) {}

    void on_generate() {
        if (busy)
            return;
        busy = true;
        line->hold();
        taskbar_progress taskbar(root);
        const followed_end end = run_batch(form, root, dialogs, taskbar);
        busy = false;
        line->resume();
        if (end.outcome.kind == message_kind::error)
            taskbar.failed();
        if (!end.stopped_from_outside) {
            dialogs.show_message(root, end.outcome);
            return;
        }
        // Stopped from outside or by a close, the program ends. Where it must end at once it
        // tells how the batch ended, as the command line would; after a close, the box says so
        // unless it was a plain Cancel: where the files are, which are not safe, what failed.
        if (end.must_end_now && !end.told)
            dialogs.tell_at_exit(end.outcome);
        else if (!end.must_end_now && end.outcome.ended != outcome::cancelled)
            dialogs.show_message(root, end.outcome);
        root->close();
        QCoreApplication::quit();
    }

    QWidget* root;
    form_fields form;
    window_dialogs dialogs;
    preview_follower* line;
    bool busy = false;
};

void browse_folder(QWidget* root, QLineEdit* folder_var, const window_dialogs& dialogs) {
    const QString chosen = dialogs.choose_folder(root);
    if (!chosen.isEmpty())
        folder_var->setText(chosen);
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
    take_dropped_folders(form.folder_var, form.name_pattern_entry);
    take_folder_addresses(form.folder_var);
    QObject::connect(w.browse_button, &QPushButton::clicked, root,
                     [root, folder_var = form.folder_var, dialogs] {
                         browse_folder(root, folder_var, dialogs);
                     });
    auto* press = new generate_press(root, form, std::move(dialogs), new preview_follower(w));
    QObject::connect(w.generate_button, &QPushButton::clicked, press, &generate_press::on_generate);
    tell_choice_changes(form.ext_selector);
    bind_keys(w, [press] { return press->busy; });
    return w;
}

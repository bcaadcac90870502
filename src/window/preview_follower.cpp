#include "preview_follower.h"

#include "event_hook.h"
#include "fitted_lines.h"
#include "form_widgets.h"
#include "preview_worker.h"
#include "spoken_warning.h"

#include <QAccessible>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

// How long the form stays still before the line says what a press would make: long enough that
// typing a number does not look at the disk at each digit.
constexpr auto still_for = std::chrono::milliseconds(250);
// How often the window looks whether the preview has its answer.
constexpr auto answer_every = std::chrono::milliseconds(20);
} // namespace

preview_follower::preview_follower(const generator_window& w)
    : QObject(w.preview_line), form_(w.form), line_(w.preview_line),
      worker_(std::make_unique<preview_worker>()),
      warning_(new spoken_warning(w.root.get(), w.generate_button)) {
    still_.setSingleShot(true);
    still_.setInterval(still_for);
    answer_due_.setInterval(answer_every);
    connect(&still_, &QTimer::timeout, this, &preview_follower::ask);
    connect(&answer_due_, &QTimer::timeout, this, &preview_follower::take_answer);
    const auto changed = [this] {
        still_.start();
    };
    for (QLineEdit* field : {w.form.num_files_var, w.form.folder_var, w.form.name_pattern_entry,
                             w.form.min_size_var, w.form.max_size_var})
        connect(field, &QLineEdit::textChanged, this, changed);
    connect(w.form.ext_selector, &QComboBox::currentTextChanged, this, changed);
    connect(&folder_changes_, &QFileSystemWatcher::directoryChanged, this, changed);
    on_event(w.root.get(), QEvent::WindowActivate, [this] { ask(); });
    still_.start();
}

// The worker returns at once, even from a look that hangs.
preview_follower::~preview_follower() = default;

void preview_follower::hold() {
    held_ = true;
    still_.stop();
    answer_due_.stop();
    // An answer on its way is to the form before the batch.
    ++latest_;
    if (!folder_changes_.directories().isEmpty())
        folder_changes_.removePaths(folder_changes_.directories());
}

void preview_follower::resume() {
    held_ = false;
    ask();
}

void preview_follower::ask() {
    if (held_)
        return;
    still_.stop();
    const form_texts form = read_form(form_);
    asked_folder_ = QString::fromStdString(form.folder);
    latest_ = worker_->ask(form);
    answer_due_.start();
}

// Answers to earlier questions are dropped; the line waits for the latest.
void preview_follower::take_answer() {
    const auto answer = worker_->answered();
    if (!answer || answer->asked != latest_)
        return;
    answer_due_.stop();
    show(answer->said);
    watch(asked_folder_);
}

void preview_follower::show(const preview& said) {
    QLabel* line = line_;
    const QString text = QString::fromStdString(said.text());
    // As many rows as the line was given, which it never outgrows; the rest is in its tooltip.
    const int rows = line->maximumHeight() / line->fontMetrics().lineSpacing();
    const fitted_text fitted = fitted_lines(text, line->font(), line->width(), rows);
    line->setText(fitted.shown);
    line->setToolTip(fitted.cut ? text : QString());
    // A screen reader hears each new text whole, which the line also gives as its name.
    if (line->accessibleName() != "Preview: " + text) {
        line->setAccessibleName("Preview: " + text);
        QAccessibleEvent renamed(line, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    warning_->tell(QString::fromStdString(said.warnings()));
}

// Watched only once a look there has answered, so that a folder that does not answer never
// holds the window's thread.
void preview_follower::watch(const QString& folder) {
    const QStringList watched = folder_changes_.directories();
    if (watched == QStringList{folder})
        return;
    if (!watched.isEmpty())
        folder_changes_.removePaths(watched);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        folder_changes_.addPath(folder);
}

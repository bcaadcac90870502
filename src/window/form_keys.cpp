#include "form_keys.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QToolTip>
#include <QUrl>
#include <cstdlib>

namespace {

// Return or Enter on a focused button presses it, as Space does; outside a dialog Qt gives the
// keys no such meaning.
void press_on_return(QPushButton* button) {
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        new QShortcut(
            QKeySequence(key), button, [button] { button->click(); }, Qt::WidgetShortcut);
}

// Return or Enter on a closed drop-down presses the button; the drop-down's list, when open, is a
// window of its own, which gets the keys and takes Return as its choice.
struct return_presses : QObject {
    return_presses(QWidget* field, QPushButton* pressed) : QObject(field), button(pressed) {
        field->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        button->click();
        return true;
    }

    QPushButton* button;
};

QString local_path(const QString& text);

// The one local folder of a drop, as a file manager drags it, or an empty text.
QString dropped_folder(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QString path = local_path(data->urls().front().toString());
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

// A folder dropped on the watched field goes into the folder field; anything else dropped there
// is refused, or, with others_pass, left to the field.
struct folder_drop : QObject {
    folder_drop(QLineEdit* watched, QLineEdit* folder_field, bool others_pass)
        : QObject(watched), field(folder_field), pass(others_pass) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
            event->type() != QEvent::Drop)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = dropped_folder(drop->mimeData());
        if (folder.isEmpty()) {
            if (pass)
                return false;
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            field->setText(folder);
        return true;
    }

    QLineEdit* field;
    bool pass;
};

} // namespace

void bind_keys(const generator_window& w, std::function<bool()> busy) {
    const form_fields& form = w.form;
    for (QLineEdit* field : {form.num_files_var, form.folder_var, form.name_pattern_entry,
                             form.min_size_var, form.max_size_var})
        QObject::connect(field, &QLineEdit::returnPressed, w.generate_button, &QPushButton::click);
    press_on_return(w.browse_button);
    press_on_return(w.generate_button);
    new return_presses(form.ext_selector, w.generate_button);
    QWidget* root = w.root.get();
    for (const char* keys : {"Ctrl+Q", "Ctrl+W"})
        new QShortcut(QKeySequence(keys), root, [root, busy] {
            if (!busy())
                root->close();
        });
}

void take_dropped_folders(QLineEdit* folder_var, QLineEdit* name_pattern_entry) {
    new folder_drop(folder_var, folder_var, false);
    new folder_drop(name_pattern_entry, folder_var, true);
}

namespace {

// Whether the text reads as an address with a scheme, "<scheme>://...".
bool is_address(const QString& text) {
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]*://");
    return scheme.match(text).hasMatch();
}

// The local path of a file:// address, whose host is none or this computer's own name for
// itself; an empty text for another host's file, or an address of another kind.
QString local_path(const QString& text) {
    QUrl address(text);
    if (!address.isLocalFile())
        return {};
    if (!address.host().isEmpty() && address.host().compare("localhost", Qt::CaseInsensitive) != 0)
        return {};
    address.setHost(QString());
    return address.toLocalFile();
}

// A paste as a file manager or a terminal gives it: a line break after it, or several lines, one
// path or address each.
QStringList lines_of(const QString& text) {
    static const QRegularExpression line_break("\r\n|\n|\r");
    return text.split(line_break, Qt::SkipEmptyParts);
}

// Whether an edit put in several characters at once, or a line break, as no key does.
bool pasted(const QString& text, const QString& before) {
    static const QRegularExpression line_break("[\\r\\n]");
    return std::abs(text.size() - before.size()) > 1 || text.contains(line_break);
}

struct folder_addresses : QObject {
    explicit folder_addresses(QLineEdit* folder_field)
        : QObject(folder_field), field(folder_field), now(field->text()) {
        // The field's own text, not the signal's: a change this makes while the field tells of
        // a paste comes before the paste's own signal.
        connect(field, &QLineEdit::textChanged, this, [this] {
            before = now;
            now = field->text();
        });
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            // A paste or a drop puts in several characters at once, or a line break; typing, one
            // at a time, is taken once the field is left.
            if (pasted(text, previous(text)))
                take(text, previous(text));
        });
        // What was typed stays, even when it is refused.
        connect(field, &QLineEdit::editingFinished, this,
                [this] { take(field->text(), field->text()); });
    }

    // What the field held before the edit that gave it text, whichever of its two signals came
    // first.
    const QString& previous(const QString& text) const { return now == text ? before : now; }

    // Takes the first line of text, as a path or an address of a local folder, or puts back
    // refused_back when it is the address of anything else.
    void take(const QString& text, const QString& refused_back) {
        const QStringList lines = lines_of(text);
        const QString first = lines.isEmpty() ? QString() : lines.front();
        QString said;
        if (lines.size() > 1)
            said = QString("Of the %1 lines pasted, the first is taken: '%2'.")
                       .arg(lines.size())
                       .arg(first);
        if (!is_address(first)) {
            if (first != text)
                field->setText(first);
        } else if (const QString path = local_path(first); !path.isEmpty()) {
            field->setText(path);
        } else {
            field->setText(refused_back);
            said = QString("'%1' is the address of something other than a folder on this "
                           "computer; the files need a folder here.")
                       .arg(first);
        }
        if (!said.isEmpty())
            QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), said, field);
    }

    QLineEdit* field;
    QString now, before; // the text, and what it was before its last change
};

} // namespace

void take_folder_addresses(QLineEdit* folder_var) {
    new folder_addresses(folder_var);
}

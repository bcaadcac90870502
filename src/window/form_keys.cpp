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

// The one local folder of a drop, as a file manager drags it, or an empty text.
QString dropped_folder(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().front().isLocalFile())
        return {};
    const QString path = data->urls().front().toLocalFile();
    return QFileInfo(path).isDir() ? path : QString();
}

struct folder_drop : QObject {
    explicit folder_drop(QLineEdit* folder_field) : QObject(folder_field), field(folder_field) {
        field->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
            event->type() != QEvent::Drop)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = dropped_folder(drop->mimeData());
        if (folder.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            field->setText(folder);
        return true;
    }

    QLineEdit* field;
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

void take_dropped_folders(QLineEdit* folder_var) {
    new folder_drop(folder_var);
}

namespace {

// Whether the text reads as an address with a scheme, "<scheme>://...".
bool is_address(const QString& text) {
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]*://");
    return scheme.match(text).hasMatch();
}

struct folder_addresses : QObject {
    explicit folder_addresses(QLineEdit* folder_field)
        : QObject(folder_field), field(folder_field), now(field->text()) {
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
            before = now;
            now = text;
        });
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            // A paste or a drop puts in more than one character at once; typing, one at a time,
            // is taken once the field is left.
            if (text.size() > previous(text).size() + 1)
                take(text);
        });
        connect(field, &QLineEdit::editingFinished, this, [this] { take(field->text()); });
    }

    // What the field held before the edit that gave it text, whichever of its two signals came
    // first.
    const QString& previous(const QString& text) const { return now == text ? before : now; }

    void take(const QString& text) {
        if (!is_address(text))
            return;
        const QUrl address(text);
        if (address.isLocalFile() && !address.toLocalFile().isEmpty()) {
            field->setText(address.toLocalFile());
        } else {
            const QString earlier = previous(text);
            field->setText(is_address(earlier) ? QString() : earlier);
            QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())),
                               QString("'%1' is the address of something other than a folder on "
                                       "this computer; the files need a folder here.")
                                   .arg(text),
                               field);
        }
    }

    QLineEdit* field;
    QString now, before; // the text, and what it was before its last change
};

} // namespace

void take_folder_addresses(QLineEdit* folder_var) {
    new folder_addresses(folder_var);
}

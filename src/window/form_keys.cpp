#include "form_keys.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>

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

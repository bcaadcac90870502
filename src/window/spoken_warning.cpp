#include "spoken_warning.h"

#include <QApplication>
#include <QPushButton>

spoken_warning::spoken_warning(QWidget* root, QPushButton* generate)
    : QObject(root), root_(root), generate_(generate) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old && old == telling_)
            give_back();
    });
}

void spoken_warning::tell(const QString& warnings) {
    if (warnings == told_)
        return;
    told_ = warnings;
    generate_->setAccessibleDescription(warnings);
    QWidget* focused = QApplication::focusWidget();
    // A description given back to the focused widget would be spoken too, as a hint heard again:
    // the widget gives it back as it loses the focus.
    if (warnings.isEmpty() || !focused || focused == generate_ || !root_->isAncestorOf(focused))
        return;
    if (focused != telling_) {
        give_back();
        telling_ = focused;
        its_own_ = focused->accessibleDescription();
    }
    focused->setAccessibleDescription(warnings);
}

void spoken_warning::give_back() {
    if (telling_)
        telling_->setAccessibleDescription(its_own_);
    telling_ = nullptr;
}

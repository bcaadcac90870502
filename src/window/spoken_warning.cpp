/*
 * Announces each changed warning by hiding one zero-sized widget, renaming it and showing it
 * again.
 */
#include "spoken_warning.h"

#include "screen_reader.h"

#include <QPushButton>
#include <QWidget>

spoken_warning::spoken_warning(QWidget* root, QPushButton* generate)
    : QObject(root), generate_(generate), notice_(new QWidget(root)) {
    mark_as_notice(notice_);
    notice_->setFocusPolicy(Qt::NoFocus);
    notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice_->setGeometry(0, 0, 0, 0);
    notice_->hide();
}

void spoken_warning::tell(const QString& warnings) {
    if (warnings == told_)
        return;
    told_ = warnings;
    generate_->setAccessibleDescription(warnings);
    // Hidden even when another warning follows: show() does nothing on a widget already visible,
    // so the new text would go unannounced.
    notice_->hide();
    if (warnings.isEmpty())
        return;
    notice_->setAccessibleName(warnings);
    notice_->show();
}

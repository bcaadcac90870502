// A warning of the line under the form, spoken once as it appears, where the user is.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QPushButton;
class QWidget;

// Orca speaks a change of the focused widget's description, and a button's description as it
// takes the focus: a new warning becomes, for a moment, the description of the widget that has
// the focus, and, for as long as it stands, that of the Generate button.
class spoken_warning : public QObject {
  public:
    spoken_warning(QWidget* root, QPushButton* generate);

    // The line's warnings now, one after the other; empty when there are none.
    void tell(const QString& warnings);

  private:
    void give_back();

    QWidget* root_;
    QPushButton* generate_;
    QString told_;
    // The widget that tells the warning, and its own description, given back as it loses the
    // focus.
    QPointer<QWidget> telling_;
    QString its_own_;
};

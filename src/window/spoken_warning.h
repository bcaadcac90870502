// A warning of the line under the form, spoken once as it appears, wherever the focus is.
#pragma once

#include <QObject>
#include <QString>

class QPushButton;
class QWidget;

// Orca speaks a notification as it is shown, and a button's description as the button takes the
// focus: a new warning is shown as a notification, which nothing draws, and stands as the
// Generate button's description for as long as it holds.
class spoken_warning : public QObject {
  public:
    spoken_warning(QWidget* root, QPushButton* generate);

    // The line's warnings now, one after the other; empty when there are none.
    void tell(const QString& warnings);

  private:
    QPushButton* generate_;
    QWidget* notice_;
    QString told_;
};

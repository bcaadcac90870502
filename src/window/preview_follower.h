// The line under the form, which says what a press would make, kept true: asked again once the
// form has stayed still a moment, when a batch ends, when the window is active again and when
// the folder changes on disk, from looks made on a thread of their own. Only the answer to the
// latest question is shown; nothing changes while a batch runs.
#pragma once

#include "generator_window.h"
#include "preview.h"

#include <QFileSystemWatcher>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>

class preview_worker;
class spoken_warning;

class preview_follower : public QObject {
  public:
    explicit preview_follower(const generator_window& w);
    ~preview_follower() override;

    // A batch begins: the line stays as it is, and nothing is asked until it has ended.
    void hold();
    // The batch has ended, and the folder holds its files: the line is asked again at once.
    void resume();

  private:
    void ask();
    void take_answer();
    void show(const preview& said);
    void watch(const QString& folder);

    form_fields form_;
    QLabel* line_;
    std::unique_ptr<preview_worker> worker_;
    QTimer still_, answer_due_;
    QFileSystemWatcher folder_changes_;
    spoken_warning* warning_;
    std::uint64_t latest_ = 0; // the question whose answer is shown
    QString asked_folder_;
    bool held_ = false;
};

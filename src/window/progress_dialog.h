// The progress dialog of a long batch, with Cancel, that keeps the window painted meanwhile.
#pragma once

#include "generator.h"

#include <QProgressDialog>
#include <chrono>
#include <memory>

// A progress callback for one batch. Once the batch has run for `delay`, it opens a modal
// progress dialog over parent into `dialog` and from then on lets the event loop run at every
// call; it answers false once Cancel has been pressed. Before that nothing is shown and no event
// is handled, so a short batch looks as it always did and the form cannot be used meanwhile.
// The caller owns the dialog and closes it by resetting `dialog` when the batch is over.
progress_callback progress_dialog_callback(QWidget* parent, std::chrono::milliseconds delay,
                                           std::unique_ptr<QProgressDialog>& dialog);

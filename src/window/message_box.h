// The window's one kind of message box: the outcome of a press, or a refusal.
#pragma once

#include "generate_action.h"

class QWidget;

// A modal message box of the message's kind with one OK button.
void show_message_box(QWidget* parent, const message& shown);

// The form's widgets with their defaults, laid out in one grid of label | field | button rows.
#pragma once

#include "generator_window.h"

#include <QString>
#include <string_view>

QString qt_text(std::string_view text);

// The six texts as the form holds them now.
form_texts read_form(const form_fields& form);

// The form's fields and buttons with their defaults, not yet laid out; the pattern field gets its
// hint once it is in its place.
generator_window make_widgets(const QString& hint);

// One grid of label | field | button rows, with the Generate button across its foot.
void lay_out(const generator_window& w);

// The window for a user who reads it in a dark theme or hears it through a screen reader.
#include "palettes.h"
#include "shown_window.h"
#include "temp_folder.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Relative luminance and contrast ratio, as the web's accessibility guidelines define them.
double luminance(QColor colour) {
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between the field's base and what it draws inside its frame.
double drawn_contrast(QLineEdit* field) {
    const QImage image = field->grab().toImage();
    const QColor base = field->palette().color(QPalette::Base);
    double strongest = 1;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), base));
    return strongest;
}

TEST(window, typed_text_and_hint_stay_readable_in_light_and_dark_themes) {
    shown_window app;
    QLineEdit* pattern = app.form().name_pattern_entry;
    const QPalette light = QApplication::palette();
    // The theme changes while the program runs, and back.
    for (const QPalette& theme : {light, dark_palette(), light}) {
        QApplication::setPalette(theme);
        const std::string name = theme == light ? "light" : "dark";
        ASSERT_EQ(pattern->text(), hint);
        EXPECT_GE(drawn_contrast(pattern), 2.5) << "hint, " << name;
        app.focus(pattern);
        QTest::keyClicks(pattern, "doc-{i}");
        app.focus(app.form().num_files_var);
        EXPECT_GE(drawn_contrast(pattern), 4.5) << "typed text, " << name;
        pattern->clear();
        app.focus(pattern);
        app.focus(app.form().num_files_var);
    }
    QApplication::setPalette(light);
}

TEST(window, screen_readers_hear_each_fields_name_and_labels_lead_to_their_fields) {
    shown_window app;
    const form_fields& f = app.form();
    const std::pair<QWidget*, QString> fields[] = {
        {f.num_files_var, "Number of files"},        {f.folder_var, "Target folder"},
        {f.name_pattern_entry, "File name pattern"}, {f.min_size_var, "Min size (MB)"},
        {f.max_size_var, "Max size (MB)"},           {f.ext_selector, "Extension type"},
    };
    const auto labels = app.w.root->findChildren<QLabel*>();
    for (const auto& [field, name] : fields) {
        // Some platforms read a drop-down's name from its label, the one it is labelled by.
        EXPECT_EQ(field->accessibleName(), name);
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(heard);
        if (field != f.ext_selector) {
            EXPECT_EQ(heard->text(QAccessible::Name), name);
        }
        const auto labelled_by = heard->relations(QAccessible::Label);
        ASSERT_EQ(labelled_by.size(), 1) << name.toStdString();
        EXPECT_EQ(labelled_by.front().first->text(QAccessible::Name).remove('&'), name + ":");
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [&](QLabel* l) { return l->buddy() == field; });
        ASSERT_NE(label, labels.end()) << name.toStdString();
        app.focus(app.w.generate_button);
        QTest::mouseClick(*label, Qt::LeftButton);
        EXPECT_TRUE(field->hasFocus()) << "a click on the label of " << name.toStdString();
        app.focus(app.w.generate_button);
        const QString text = (*label)->text();
        const QChar mnemonic = text.at(text.indexOf('&') + 1);
        QTest::keyClick(app.w.root.get(), mnemonic.toLatin1(), Qt::AltModifier);
        EXPECT_TRUE(field->hasFocus()) << "Alt+" << mnemonic.toLatin1();
        EXPECT_EQ((*label)->text().remove('&'), name + ":") << "the text shown stays";
    }
    QLineEdit* pattern = f.name_pattern_entry;
    app.focus(pattern);
    EXPECT_EQ(pattern->text(), "");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pattern)->text(QAccessible::Description), hint);
}

// A screen reader reads a field's text run by run of its attributes: each run is the whole
// text, so that "20" is read as 20, and the caret, the selection and editing are the field's.
TEST(window, screen_readers_read_each_fields_text_whole) {
    shown_window app;
    const form_fields& f = app.form();
    f.folder_var->setText("/tmp/out");
    for (QLineEdit* field :
         {f.num_files_var, f.folder_var, f.name_pattern_entry, f.min_size_var, f.max_size_var}) {
        const std::string name = field->accessibleName().toStdString();
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(heard && heard->textInterface()) << name;
        QAccessibleTextInterface* text = heard->textInterface();
        const int count = static_cast<int>(field->text().size());
        EXPECT_EQ(text->characterCount(), count) << name;
        EXPECT_EQ(text->text(0, count), field->text()) << name;
        EXPECT_EQ(heard->text(QAccessible::Value), field->text()) << name;
        EXPECT_EQ(heard->role(), QAccessible::EditableText) << name;
        EXPECT_TRUE(heard->state().editable) << name;
        for (const int offset : {0, count / 2, count - 1}) {
            int start = -1, end = -1;
            text->attributes(offset, &start, &end);
            EXPECT_EQ(std::pair(start, end), std::pair(0, count)) << name << " at " << offset;
        }
        field->setSelection(0, count);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(0, count)) << name;
        EXPECT_EQ(text->cursorPosition(), field->cursorPosition()) << name;
        EXPECT_FALSE(text->characterRect(0).isEmpty()) << name;
    }
    QAccessibleEditableTextInterface* editing =
        QAccessible::queryAccessibleInterface(f.num_files_var)->editableTextInterface();
    ASSERT_TRUE(editing);
    editing->replaceText(0, 2, "35");
    EXPECT_EQ(f.num_files_var->text(), "35");
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(f.name_pattern_entry)->text(QAccessible::Description),
        hint);
}

// What screen readers get through Qt's accessibility, which AT-SPI and UI Automation pass on.
TEST(window, screen_readers_get_the_window_as_a_frame_and_the_drop_downs_value) {
    shown_window app;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(app.w.root.get())->role(), QAccessible::Window);
    QComboBox* ext = app.form().ext_selector;
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(ext);
    EXPECT_EQ(heard->text(QAccessible::Value), "Random");
    ext->setCurrentText("pdf");
    EXPECT_EQ(heard->text(QAccessible::Value), "pdf");
    // Orca 43 reads a drop-down's value from its text, and speaks the text put in as the value
    // changes when that text is the selected one.
    QAccessibleTextInterface* text = heard->textInterface();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(0, text->characterCount()), "pdf");
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, 3));
    ASSERT_TRUE(heard->actionInterface());
    EXPECT_TRUE(heard->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
    heard->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(ext->view()->isVisible());
    ext->hidePopup();
}

} // namespace

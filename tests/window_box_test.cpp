// The message box that ends a press: what it announces, shows and copies, and its Open folder.
#include "message_box.h"
#include "shown_window.h"
#include "temp_folder.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

// What the desktop was asked to open.
struct opened_urls : QObject {
    Q_OBJECT
  public slots:
    // Qt calls this by the name given to setUrlHandler, so it must stay a slot and the two names
    // must agree.
    void open(const QUrl& url) { urls << url; }

  public:
    QList<QUrl> urls;
};

namespace {

// Shows a message box over a window of its own and runs check on the box while it is open;
// returns whether check ran.
template <typename Check>
bool while_open(const message& shown, const Check& check) {
    QWidget parent;
    parent.show();
    bool checked = false;
    // Waits for an event loop, which has to be the box's own, as none runs here before
    // show_message_box. Tied to parent, the timer is dropped with it if no loop ever ran, so it
    // cannot touch these locals later.
    QTimer::singleShot(0, &parent, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // An ASSERT that fails in check leaves check alone, so the box is still closed below
            // and the test does not hang.
            check(box);
            checked = true;
            box->accept();
        }
    });
    show_message_box(&parent, shown);
    // Still false if no dialog was open, so callers expect true: otherwise a check that never ran
    // would pass unseen.
    return checked;
}

TEST(window, a_message_box_is_announced_with_its_text_and_shows_its_summary) {
    const message shown{message_kind::information, "Success", "3 files generated in /out",
                        "6 MB written in 0.1 s, 60.0 MB/s."};
    EXPECT_TRUE(while_open(shown, [](QDialog* box) {
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(box);
        EXPECT_EQ(heard->text(QAccessible::Name), "Success");
        // The summary follows the text after a line break, though the box shows the two in
        // separate views.
        EXPECT_EQ(heard->text(QAccessible::Description),
                  "3 files generated in /out\n6 MB written in 0.1 s, 60.0 MB/s.");
        QStringList texts;
        for (const QTextEdit* view : box->findChildren<QTextEdit*>())
            texts << view->toPlainText();
        // The whole list is compared, so the order matters, and a further text view, even a hidden
        // one, would fail here.
        EXPECT_EQ(texts,
                  QStringList({"3 files generated in /out", "6 MB written in 0.1 s, 60.0 MB/s."}));
    }));
}

TEST(window, message_text_wraps_inside_a_long_name_and_can_be_copied) {
    // The 245 letters offer no space to break at, so the text fits only if the view may break
    // inside a word.
    const std::string text =
        "Cannot create '" + std::string(245, 'a') + "/1.txt': No such file or directory";
    EXPECT_TRUE(while_open({message_kind::error, "Error", text}, [&](QDialog* box) {
        auto* view = box->findChild<QTextEdit*>();
        ASSERT_TRUE(view && view->toPlainText().toStdString() == text);
        EXPECT_TRUE(view->textInteractionFlags().testFlags(Qt::TextSelectableByMouse |
                                                           Qt::TextSelectableByKeyboard));
        const int line = view->fontMetrics().lineSpacing();
        EXPECT_GE(view->document()->size().height(), 3 * line) << "wrapped";
        // A word that could not be broken would make the ideal width larger than the viewport.
        EXPECT_LE(view->document()->idealWidth(), view->viewport()->width()) << "not clipped";
        EXPECT_LE(view->document()->size().height(), view->viewport()->height())
            << "every line shown";
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        // The copy must equal the message exactly, so the wraps on screen may not turn into line
        // breaks.
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);
        EXPECT_LT(box->width(), 800);
        EXPECT_EQ(box->windowTitle(), "Error");
    }));
}

// The folder a batch went into opens in the file manager from the box; OK stays the default.
TEST(window, the_success_box_opens_the_folder) {
    temp_folder out;
    opened_urls opened;
    // Takes file links for the whole process, so the click is recorded and no file manager starts;
    // it is unset before opened goes out of scope.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    message shown{message_kind::information, "Success", "2 files generated in " + out.str()};
    shown.folder = out.str();
    EXPECT_TRUE(while_open(shown, [](QDialog* box) {
        QPushButton* open = nullptr;
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            if (button->text() == "Open folder")
                open = button;
            if (button->text() == "OK") {
                EXPECT_TRUE(button->isDefault());
            }
        }
        ASSERT_TRUE(open);
        QTest::mouseClick(open, Qt::LeftButton);
    }));
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QString::fromStdString(out.str())));
}

// Without a program that opens folders (no xdg-open on the PATH), the box says so instead of
// nothing, naming the folder.
TEST(window, the_success_box_says_when_it_cannot_open_the_folder) {
    // Windows opens a folder through the shell, whatever the PATH holds.
    if (QSysInfo::kernelType() != "linux")
        GTEST_SKIP() << "a PATH without xdg-open leaves no launcher only on Linux";
    temp_folder out, empty_path;
    // The PATH belongs to the whole process and is put back below; the check in between uses
    // EXPECT, so its failure does not return early past that.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(empty_path.str()));
    message shown{message_kind::information, "Success", "2 files generated in " + out.str()};
    shown.folder = out.str();
    QString said;
    EXPECT_TRUE(while_open(shown, [&](QDialog* box) {
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() == "Open folder") {
                // The second click must not add a second message: said gathers the text of every
                // visible failure view, so two would double what is compared below.
                QTest::mouseClick(button, Qt::LeftButton);
                QTest::mouseClick(button, Qt::LeftButton);
            }
        for (const QTextEdit* view : box->findChildren<QTextEdit*>())
            if (view->accessibleName() == "Open folder failed" && view->isVisible())
                said += view->toPlainText();
    }));
    qputenv("PATH", path);
    EXPECT_EQ(said, "The folder " + QString::fromStdString(out.str()) +
                        " could not be opened: no file manager answered.")
        << "said once, with the folder's path";
}

// A long list of files cut short in the text is there whole behind Show Details, to be copied.
TEST(window, a_list_the_box_shortens_is_there_whole_behind_show_details) {
    QStringList all;
    for (int number = 1; number <= 100; ++number)
        all << QString("'/out/%1.bin' is not known to be safe").arg(number);
    // The empty fourth field is the summary; the fifth holds the full list.
    const message shown{message_kind::error, "Error", "the text with a few of them", "",
                        all.join('\n').toStdString()};
    EXPECT_TRUE(while_open(shown, [&](QDialog* box) {
        QTextEdit* full = nullptr;
        // findChildren also returns hidden widgets, so the view is found before it is shown.
        for (QTextEdit* view : box->findChildren<QTextEdit*>())
            if (view->accessibleName() == "Every file named")
                full = view;
        ASSERT_TRUE(full);
        EXPECT_FALSE(full->isVisible());
        QPushButton* toggle = nullptr;
        // The ellipsis is one character, U+2026; three dots would not match.
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() == "Show Details\u2026")
                toggle = button;
        ASSERT_TRUE(toggle);
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_TRUE(full->isVisible());
        EXPECT_EQ(toggle->text(), "Hide Details\u2026");
        full->setFocus();
        QTest::keyClick(full, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(full, Qt::Key_C, Qt::ControlModifier);
        // Select all and copy must bring back all 100 lines, not just those in sight, joined as
        // they were given.
        EXPECT_EQ(QApplication::clipboard()->text(), all.join('\n'));
    }));
}

} // namespace

#include "window_box_test.moc"

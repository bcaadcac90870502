// What the window has on Windows alone: the native look of Windows 10 and 11.
#include <QStyleFactory>
#include <gtest/gtest.h>

namespace {

TEST(windows_window, has_the_native_style_of_windows_10_and_11) {
    EXPECT_TRUE(QStyleFactory::keys().contains("windowsvista", Qt::CaseInsensitive))
        << QStyleFactory::keys().join(", ").toStdString();
}

} // namespace

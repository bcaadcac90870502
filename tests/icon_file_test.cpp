// The icon check compares pictures: the same pixels in other bytes pass, a changed picture or a
// changed set of sizes fails and says which size.
#include "app_icon.h"
#include "icon_file.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace {

QList<QImage> drawn() {
    QList<QImage> images;
    // The cases pick images by their place in this list: 1 is the 32 px image, 2 the 48 px one and
    // 3 the 256 px one.
    for (int size : {16, 32, 48, 256})
        images.append(own_icon_image(size).convertToFormat(QImage::Format_ARGB32));
    return images;
}

// Moves one channel of a pixel by the given steps, towards the middle so that it cannot clip.
void nudge(QImage& image, int x, int y, int steps) {
    QColor colour = image.pixelColor(x, y);
    // A blue of 0 goes up and one of 255 goes down, so the channel changes by the full number of
    // steps.
    colour.setBlue(colour.blue() < 128 ? colour.blue() + steps : colour.blue() - steps);
    image.setPixelColor(x, y, colour);
}

struct icon_case {
    const char* name;
    std::function<QByteArray(QList<QImage>)> file;
    // Compared as the beginning of the message, so a row may leave out numbers that depend on the
    // drawing.
    QString difference; // empty when the file passes
};

const icon_case cases[] = {
    {"same_pictures_encoded_anew", [](QList<QImage> images) { return ico_file(images, 0); }, ""},
    {"channels_sprinkled_by_one",
     [](QList<QImage> images) {
         for (QImage& image : images)
             for (int y = 0; y < image.height(); y += 3)
                 for (int x = y % 5; x < image.width(); x += 5)
                     nudge(image, x, y, 1);
         return ico_file(images);
     },
     ""},
    {"one_channel_off_by_three",
     [](QList<QImage> images) {
         // One step beyond the 2 allowed, in one channel only. The image has 32 * 32 pixels of 4
         // channels, which gives the 4096 in the message.
         nudge(images[1], 16, 16, 3);
         return ico_file(images);
     },
     "the 32 px image differs in 1 of its 4096 channels by more than 2 steps, by up to 3"},
    {"largest_inverted",
     [](QList<QImage> images) {
         images[3].invertPixels(QImage::InvertRgba);
         return ico_file(images);
     },
     "the 256 px image differs"},
    {"a_size_missing",
     [](QList<QImage> images) {
         images.removeAt(2);
         return ico_file(images);
     },
     "the 48 px image is missing"},
    {"an_extra_size",
     [](QList<QImage> images) {
         images.append(own_icon_image(20));
         return ico_file(images);
     },
     "the file has an extra 20 px image"},
};

TEST(icon_file, compares_pictures_within_a_tolerance_and_names_the_size_that_differs) {
    // If both encodings gave the same bytes, the row "same_pictures_encoded_anew" would pass even
    // for a comparison of bytes.
    EXPECT_NE(ico_file(drawn(), 0), ico_file(drawn())) << "the encodings must differ in bytes";
    for (const icon_case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto images = ico_images(row.file(drawn()));
        ASSERT_TRUE(images);
        const QString difference = picture_difference(drawn(), *images);
        // An empty difference needs its own check, because every text starts with an empty one.
        if (row.difference.isEmpty())
            EXPECT_EQ(difference.toStdString(), "");
        else
            EXPECT_TRUE(difference.startsWith(row.difference)) << difference.toStdString();
    }
}

TEST(icon_file, a_file_that_is_not_an_icon_has_no_pictures) {
    EXPECT_FALSE(ico_images("not an icon"));
    // A hundred bytes hold the start of the file but not its four pictures, and a partly readable
    // file must give no pictures at all.
    EXPECT_FALSE(ico_images(ico_file(drawn()).left(100))) << "cut short";
}

} // namespace

// The shipped block pictures: each is what the description draws today, and
// its port marks sit where the library puts the ports.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <set>
#include <string>

#include "libgen/block_catalog.h"
#include "libgen/block_pictures.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

// Joined by literal concatenation, so the macro has to expand to a quoted string.
const std::string kLibDir = TAVO_DATA_SOURCE_DIR "/LIB";

// The mask drops the alpha byte; opaque black reads as 0xff000000 and would otherwise not compare
// equal to 0.
bool isBlack(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xffffff) == 0; }

TEST(BlockPictures, AreWhatTheDescriptionDraws) {
    const auto blocks = libgen::BlockCatalog();
    const libgen::PictureRenderer renderer;
    test::TempDir dir;
    libgen::WritePictures(blocks, renderer, QString::fromStdString(dir.path().string()));
    for (const auto& b : blocks) {
        const std::string shipped = test::readBytes(kLibDir + "/" + b.bitmapFile);
        // Two empty results would compare equal, so an empty shipped picture has to end the test
        // before the comparison.
        ASSERT_FALSE(shipped.empty()) << b.bitmapFile;
        // Comparing inside EXPECT_TRUE keeps the bitmap bytes out of the failure output; EXPECT_EQ
        // would print both.
        EXPECT_TRUE(test::readBytes(dir.file(b.bitmapFile)) == shipped)
            << b.bitmapFile << " is stale: rebuild it with the regenerate_library target";
    }
}

TEST(BlockPictures, LibHoldsNoPictureTheDescriptionLacks) {
    std::set<std::string> described;
    for (const auto& b : libgen::BlockCatalog()) described.insert(b.bitmapFile);
    const QStringList files = QDir(QString::fromStdString(kLibDir)).entryList({QStringLiteral("*.BMP")}, QDir::Files);
    std::set<std::string> shipped;
    for (const QString& f : files) shipped.insert(f.toStdString());
    // Equality of the sets works both ways: a leftover picture fails as well as a missing one.
    EXPECT_EQ(shipped, described);
}

TEST(BlockPictures, HaveTheirSizeAFrameAndAMarkAtEveryPort) {
    for (const auto& b : libgen::BlockCatalog()) {
        SCOPED_TRACE(b.name);
        const QImage image(QString::fromStdString(kLibDir + "/" + b.bitmapFile));
        ASSERT_FALSE(image.isNull());
        // The sizes are asserted first because the pixel reads below take their coordinates from
        // the description and must stay inside the image.
        ASSERT_EQ(image.width(), b.width);
        ASSERT_EQ(image.height(), b.height);
        EXPECT_TRUE(isBlack(image, 0, 0) && isBlack(image, b.width - 1, 0) && isBlack(image, 0, b.height - 1) &&
                    isBlack(image, b.width - 1, b.height - 1));
        // A mark is black along the port's row for 4 pixels into the block
        // and ends 3 pixels above and below it, where the frame is alone.
        for (const auto& p : libgen::InputPorts(b)) {
            for (int x = 0; x <= 3; ++x) EXPECT_TRUE(isBlack(image, x, p.dy)) << "input row " << p.dy;
            // Column 1 is used because column 0 is the frame, black in every row. For a port at
            // row 16, rows 14 and 18 must be black and rows 12 and 20 must not.
            EXPECT_TRUE(isBlack(image, 1, p.dy - 2) && isBlack(image, 1, p.dy + 2)) << "input row " << p.dy;
            EXPECT_FALSE(isBlack(image, 1, p.dy - 4) || isBlack(image, 1, p.dy + 4)) << "input row " << p.dy;
        }
        for (const auto& p : libgen::OutputPorts(b)) {
            for (int x = 0; x <= 4; ++x) EXPECT_TRUE(isBlack(image, p.dx - x, p.dy)) << "output row " << p.dy;
            // Output marks are measured leftwards from p.dx and checked 4 columns inside the
            // block. For row 16, rows 13 and 19 must be black and rows 11 and 21 must not.
            EXPECT_TRUE(isBlack(image, p.dx - 4, p.dy - 3) && isBlack(image, p.dx - 4, p.dy + 3))
                << "output row " << p.dy;
            EXPECT_FALSE(isBlack(image, p.dx - 4, p.dy - 5) || isBlack(image, p.dx - 4, p.dy + 5))
                << "output row " << p.dy;
        }
    }
}

}  // namespace
}  // namespace tavo

int main(int argc, char** argv) {
    // Fonts need a GUI application; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt chooses its platform plugin in this constructor, so the variable has to be set before it.
    // The object stays alive until all tests have run.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

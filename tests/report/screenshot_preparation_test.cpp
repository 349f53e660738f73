/*
 * Passes whole encoded pictures through preparedScreenshot and inspects the bytes that come out:
 * their kind, their pixel size, the limit of maxBytes and, in some tests, single pixels. The
 * picture tests go through preparedAs, which makes the common checks and returns the decoded image
 * for closer ones. Input that cannot be decoded, or that claims too many pixels, must give
 * nullopt.
 */
#include "report/screenshot_preparation.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "report/screenshot_check.h"
#include "tests/report/image_fixtures.h"
#include "tests/report/qt_test_app.h"

namespace quillory {
namespace {

using namespace testing;

class ScreenshotPreparationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureQtApplication(); }

  // The prepared bytes, checked to be a screenshot of the expected kind and size.
  static QImage preparedAs(const std::string& source, ScreenshotKind kind, QSize size) {
    // On failure an empty image is returned after the failure is recorded, so the calling test
    // goes on and its own pixel checks may fail too.
    const auto prepared = preparedScreenshot(source);
    if (!prepared) {
      ADD_FAILURE() << "not prepared";
      return {};
    }
    EXPECT_LE(prepared->size(), ScreenshotCheck::maxBytes);
    EXPECT_EQ(ScreenshotCheck::kind(*prepared), kind);
    const QImage image = decoded(*prepared);
    EXPECT_EQ(image.size(), size);
    return image;
  }
};

TEST_F(ScreenshotPreparationTest, SmallPngIsWrittenAgainAtItsOwnSize) {
  const std::string source = pngBytes(gradientImage(800, 600));
  const QImage image = preparedAs(source, ScreenshotKind::png, QSize(800, 600));
  // The last column still has full red, so nothing was cut off or blended at the right edge.
  EXPECT_EQ(image.pixelColor(799, 0).red(), 255);
}

TEST_F(ScreenshotPreparationTest, LargePhotoBecomesAJpegOf2000Pixels) {
  const std::string source = jpegBytes(gradientImage(4000, 3000));
  // The returned image is not needed; the checks are made inside preparedAs.
  preparedAs(source, ScreenshotKind::jpeg, QSize(2000, 1500));
}

TEST_F(ScreenshotPreparationTest, IncompressiblePngStepsDownUntilItFits) {
  // Noise at 2000 and at 1600 pixels is over 5 MB as RGBA; 1200 by 800 is 3.84 MB.
  const std::string source = pngBytes(noiseImage(3000, 2000));
  // The steps are 2000 by 1333 (10.7 MB raw), 1600 by 1067 (6.8 MB) and 1200 by 800. Noise hardly
  // compresses, so the raw size decides, and the third step must be taken without going on to 800.
  preparedAs(source, ScreenshotKind::png, QSize(1200, 800));
}

TEST_F(ScreenshotPreparationTest, GifBecomesAPngOfItsFirstFrame) {
  const std::string source = gifBytes(64, 48, {QColor(255, 0, 0), QColor(0, 0, 255)});
  ASSERT_EQ(ScreenshotCheck::kind(source), ScreenshotKind::gif);
  const QImage image = preparedAs(source, ScreenshotKind::png, QSize(64, 48));
  // The first frame is red and the second blue. Two points far apart show that the whole picture
  // comes from the first frame.
  EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(63, 47), QColor(255, 0, 0));
}

TEST_F(ScreenshotPreparationTest, HeicBecomesAJpeg) {
  const std::string source = heicBytes(gradientImage(2400, 1600));
  ASSERT_EQ(ScreenshotCheck::kind(source), ScreenshotKind::heic);
  // 1600 * 2000 / 2400 = 1333.3, rounded down to 1333.
  const QImage image = preparedAs(source, ScreenshotKind::jpeg, QSize(2000, 1333));
  // Lossy twice over, but still the gradient: red grows to the right.
  EXPECT_LT(image.pixelColor(10, 600).red(), 40);
  // Both bounds leave 40 levels of room from the ends of the 0 to 255 range for what the two lossy
  // encodings change.
  EXPECT_GT(image.pixelColor(1990, 600).red(), 215);
}

TEST_F(ScreenshotPreparationTest, EightKScreenIsAccepted) {
  const std::string source = pngBytes(gradientImage(7680, 4320));
  // 7680 by 4320 is about 33 million pixels, which must stay below the bound that the next test
  // checks from above.
  preparedAs(source, ScreenshotKind::png, QSize(2000, 1125));
}

TEST_F(ScreenshotPreparationTest, PictureThatWouldUnpackToGigabytesIsRefusedUnread) {
  // 100000 by 100000 pixels would take 40 GB at four bytes each. The header alone has to be enough
  // to refuse it.
  EXPECT_EQ(preparedScreenshot(pngHeaderClaiming(100000, 100000)), std::nullopt);
  // One column more than 8192 by 8192, which is 2^26 pixels or 256 MiB at four bytes each.
  EXPECT_EQ(preparedScreenshot(pngHeaderClaiming(8193, 8192)), std::nullopt);
}

// Except for the plain text, each input starts like an accepted kind, so the first bytes let it
// through and the decoder has to give up without a crash.
TEST_F(ScreenshotPreparationTest, BytesThatDoNotDecodeGiveNone) {
  EXPECT_EQ(preparedScreenshot(std::string("\x89PNG\r\n\x1A\n", 8) + "garbage"), std::nullopt);
  EXPECT_EQ(preparedScreenshot("\xFF\xD8\xFF nothing more"), std::nullopt);
  EXPECT_EQ(preparedScreenshot("GIF89a"), std::nullopt);
  EXPECT_EQ(preparedScreenshot(std::string("\0\0\0\x18", 4) + "ftypheic" + std::string(20, '\0')),
            std::nullopt);
  EXPECT_EQ(preparedScreenshot("plain text"), std::nullopt);
}

TEST_F(ScreenshotPreparationTest, SourceMetadataIsNotCopied) {
  QImage tagged = gradientImage(40, 30);
  tagged.setText("Comment", "taken at home, 52.52N 13.40E");
  const std::string source = pngBytes(tagged);
  // Makes sure the text really is in the source as readable bytes; otherwise the last check would
  // pass without proving anything.
  ASSERT_NE(source.find("52.52N"), std::string::npos);
  const auto prepared = preparedScreenshot(source);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->find("52.52N"), std::string::npos);
}

TEST_F(ScreenshotPreparationTest, DownscaledRedrawsOnlyWhatIsTooLarge) {
  const QImage wide = gradientImage(3000, 1);
  const QImage thin = ScreenshotPreparation::downscaled(wide, 2000);
  // 1 * 2000 / 3000 = 0.67 rounds to one row, so a thin picture never loses its height.
  EXPECT_EQ(thin.size(), QSize(2000, 1));
  const QImage small = gradientImage(300, 200);
  // An equal cacheKey means that both images share the same pixel data: the picture was handed
  // back and not redrawn.
  EXPECT_EQ(ScreenshotPreparation::downscaled(small, 800).cacheKey(), small.cacheKey());
}

}  // namespace
}  // namespace quillory

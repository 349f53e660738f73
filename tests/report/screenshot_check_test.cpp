/*
 * Checks the screenshot rules that work on plain bytes and numbers: telling the kind from the
 * first bytes, the size limit, the scaling arithmetic, the ladder of sizes and qualities, and the
 * numbering of names. No picture is decoded or encoded, since headers are built by hand and
 * LadderRecorder plays the encoder. In the two tables a row's name becomes part of the test's
 * name, so it must be unique within its table and hold only letters, digits and underscores.
 */
#include "report/screenshot_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quillory {
namespace {

// Builds the start of an ISO media file: a big-endian length of 0x18 = 24, "ftyp", the brand and
// 12 zero bytes, which is 4 + 4 + 4 + 12 = 24 for a four-letter brand. The explicit length of 4 is
// needed because the literal begins with a zero byte and would otherwise be empty.
std::string ftyp(std::string_view brand) {
  return std::string("\0\0\0\x18", 4) + "ftyp" + std::string(brand) + std::string(12, '\0');
}

// One row: the bytes of a file and the kind they must give, with nullopt for bytes that are not an
// accepted picture.
struct KindCase {
  const char* name;
  std::string bytes;
  std::optional<ScreenshotKind> kind;
};

// Rows are named by their name alone in test output.
void PrintTo(const KindCase& row, std::ostream* os) {
  *os << row.name;
}

class ScreenshotKindOf : public ::testing::TestWithParam<KindCase> {};

TEST_P(ScreenshotKindOf, FirstBytesDecide) {
  EXPECT_EQ(ScreenshotCheck::kind(GetParam().bytes), GetParam().kind);
}

// Rows come in pairs around each rule. The full 8-byte PNG signature is enough and 7 bytes are
// not; three bytes make a JPEG; a GIF must say 87a or 89a. For HEIC, "ftyp" must stand at byte 4
// with one of the listed brands in lower case straight after it. "FtypWithoutABrand" is 4 + 7 = 11
// bytes, one short of a whole brand.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotKindOf,
    ::testing::Values(
        KindCase{"Png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), ScreenshotKind::png},
        KindCase{"PngSignatureAlone", std::string("\x89PNG\r\n\x1A\n", 8), ScreenshotKind::png},
        KindCase{"PngCutShort", std::string("\x89PNG\r\n\x1A", 7), std::nullopt},
        KindCase{"Jpeg", "\xFF\xD8\xFF\xE0rest", ScreenshotKind::jpeg},
        KindCase{"JpegThreeBytes", "\xFF\xD8\xFF", ScreenshotKind::jpeg},
        KindCase{"Gif87a", "GIF87a\x01\0\x01\0", ScreenshotKind::gif},
        KindCase{"Gif89a", "GIF89a", ScreenshotKind::gif},
        KindCase{"Gif88aIsNot", "GIF88a", std::nullopt},
        KindCase{"HeicBrand", ftyp("heic"), ScreenshotKind::heic},
        KindCase{"HeixBrand", ftyp("heix"), ScreenshotKind::heic},
        KindCase{"HevcBrand", ftyp("hevc"), ScreenshotKind::heic},
        KindCase{"HeimBrand", ftyp("heim"), ScreenshotKind::heic},
        KindCase{"HeisBrand", ftyp("heis"), ScreenshotKind::heic},
        KindCase{"Mif1Brand", ftyp("mif1"), ScreenshotKind::heic},
        KindCase{"Msf1Brand", ftyp("msf1"), ScreenshotKind::heic},
        KindCase{"AvifBrand", ftyp("avif"), std::nullopt},
        KindCase{"PlainIsoBrand", ftyp("isom"), std::nullopt},
        KindCase{"BrandInUpperCase", ftyp("HEIC"), std::nullopt},
        KindCase{"BrandNotAscii", ftyp("he\xC3\xA9"), std::nullopt},
        KindCase{"FtypWithoutABrand", std::string("\0\0\0\x18", 4) + "ftyphei", std::nullopt},
        KindCase{"FtypAtTheWrongPlace", "ftypheic" + std::string(8, '\0'), std::nullopt},
        KindCase{"TextNamedLikeAnImage", "just some text, saved as shot.png", std::nullopt},
        KindCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenshotCheck, OnlyTheFirst32BytesAreLookedAt) {
  // A PNG signature after byte 32 is not a PNG; the kind never reads further.
  EXPECT_EQ(ScreenshotCheck::kind(std::string(32, 'x') + "\x89PNG\r\n\x1A\n"), std::nullopt);
  // A long tail of other bytes does not change the answer.
  EXPECT_EQ(ScreenshotCheck::kind("\xFF\xD8\xFF" + std::string(1000, '\0')), ScreenshotKind::jpeg);
}

TEST(ScreenshotCheck, AcceptedKindRefusesMoreThanFiveMegabytes) {
  std::string png("\x89PNG\r\n\x1A\n", 8);
  // Exactly maxBytes is still accepted; the byte pushed below is the first one too many.
  png.resize(ScreenshotCheck::maxBytes, '\0');
  EXPECT_EQ(ScreenshotCheck::acceptedKind(png), ScreenshotKind::png);
  png.push_back('\0');
  EXPECT_EQ(ScreenshotCheck::acceptedKind(png), std::nullopt);
  // Only acceptedKind looks at the size; kind still recognises the same bytes.
  EXPECT_EQ(ScreenshotCheck::kind(png), ScreenshotKind::png);
}

TEST(ScreenshotKinds, TextMimeTypeAndExtension) {
  // JPEG is the row where the text and the file extension differ, "jpeg" against "jpg". The
  // extension is therefore not accepted as a text, as the check after the loop shows.
  const struct {
    ScreenshotKind kind;
    const char *text, *mime, *extension;
  } rows[] = {{ScreenshotKind::png, "png", "image/png", "png"},
              {ScreenshotKind::jpeg, "jpeg", "image/jpeg", "jpg"},
              {ScreenshotKind::gif, "gif", "image/gif", "gif"},
              {ScreenshotKind::heic, "heic", "image/heic", "heic"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(toText(row.kind), row.text);
    EXPECT_EQ(screenshotKindFromText(row.text), row.kind);
    EXPECT_EQ(ScreenshotKinds::mimeType(row.kind), row.mime);
    EXPECT_EQ(ScreenshotKinds::fileExtension(row.kind), row.extension);
  }
  EXPECT_EQ(screenshotKindFromText("jpg"), std::nullopt);
  EXPECT_EQ(ScreenshotCheck::encodingFor(ScreenshotKind::jpeg), ScreenshotEncoding::jpeg);
  // The two kinds that are not kept as they are: HEIC is written as JPEG, and GIF as PNG.
  EXPECT_EQ(ScreenshotCheck::encodingFor(ScreenshotKind::heic), ScreenshotEncoding::jpeg);
  EXPECT_EQ(ScreenshotCheck::encodingFor(ScreenshotKind::png), ScreenshotEncoding::png);
  EXPECT_EQ(ScreenshotCheck::encodingFor(ScreenshotKind::gif), ScreenshotEncoding::png);
}

// The limit applies to the longer side, whichever it is: 3000 by 4000 with a limit of 1600 becomes
// 1200 by 1600.
struct DownscaleCase {
  const char* name;
  PixelSize from;
  int limit;
  PixelSize to;
};

// Rows are named by their name alone in test output.
void PrintTo(const DownscaleCase& row, std::ostream* os) {
  *os << row.name;
}

class ScreenshotDownscale : public ::testing::TestWithParam<DownscaleCase> {};

TEST_P(ScreenshotDownscale, KeepsTheRatioAndNeverEnlarges) {
  const auto& c = GetParam();
  EXPECT_EQ(ScreenshotCheck::downscaledSize(c.from, c.limit), c.to);
}

// The thin rows pin the rounding of the shorter side. 1 * 2000 / 3000 = 0.67 rounds to 1, while 1
// * 2000 / 5000 = 0.4 would round to 0 and is raised to 1. 5 * 2000 / 4000 = 2.5 goes up to 3, and
// 4 * 2000 / 6000 = 1.33 goes down to 1. A picture within the limit, including an empty one, comes
// back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotDownscale,
    ::testing::Values(DownscaleCase{"Photo", {4000, 3000}, 2000, {2000, 1500}},
                      DownscaleCase{"Portrait", {3000, 4000}, 1600, {1200, 1600}},
                      DownscaleCase{"ThinRoundsUpToOne", {3000, 1}, 2000, {2000, 1}},
                      DownscaleCase{"ThinnerIsRaisedToOne", {5000, 1}, 2000, {2000, 1}},
                      DownscaleCase{"HalfRoundsAwayFromZero", {4000, 5}, 2000, {2000, 3}},
                      DownscaleCase{"ThirdRoundsDown", {6000, 4}, 2000, {2000, 1}},
                      DownscaleCase{"SmallIsKept", {800, 600}, 800, {800, 600}},
                      DownscaleCase{"AtTheLimitIsKept", {2000, 1999}, 2000, {2000, 1999}},
                      DownscaleCase{"EmptyIsKept", {0, 0}, 800, {0, 0}},
                      DownscaleCase{"EightK", {7680, 4320}, 2000, {2000, 1125}}),
    [](const auto& info) { return std::string(info.param.name); });

// Records every encoding the ladder asks for; answers with the size the test gives it.
struct LadderRecorder {
  // The pairs of size limit and quality, in the order they were asked for, failed attempts
  // included.
  std::vector<std::pair<int, double>> asked;
  // Must be set before the encoder runs, because calling an empty std::function throws. Giving
  // nullopt plays an encoding that failed.
  std::function<std::optional<size_t>(int, double)> sizeFor;

  // The returned function captures this, so the recorder must stay alive and in place while the
  // ladder runs. The text it gives is filler of the requested length, since these tests look only
  // at sizes.
  ScreenshotCheck::Encoder encoder() {
    return [this](int limit, double quality) -> std::optional<std::string> {
      asked.emplace_back(limit, quality);
      const auto size = sizeFor(limit, quality);
      if (!size) return std::nullopt;
      return std::string(*size, 'j');
    };
  }
};

TEST(ScreenshotLadder, JpegTriesEveryQualityBeforeTheNextSize) {
  LadderRecorder ladder;
  ladder.sizeFor = [](int limit, double quality) -> std::optional<size_t> {
    // The one answer that fits, at exactly the limit. Comparing doubles with == works because the
    // ladder hands over the constants themselves; a computed quality might miss by a rounding
    // error.
    if (limit == 1600 && quality == 0.65) return ScreenshotCheck::maxBytes;
    return ScreenshotCheck::maxBytes + 1;
  };
  const auto result = ScreenshotCheck::firstFittingEncoding({4000, 3000}, ScreenshotEncoding::jpeg,
                                                            ladder.encoder());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->size(), ScreenshotCheck::maxBytes);
  // The search stops at the first fit: nothing after 1600 at 0.65 is asked for, not even a smaller
  // size.
  const std::vector<std::pair<int, double>> expected{
      {2000, 0.82}, {2000, 0.65}, {2000, 0.5}, {1600, 0.82}, {1600, 0.65}};
  EXPECT_EQ(ladder.asked, expected);
}

TEST(ScreenshotLadder, FailedEncodingsMoveOnAndNothingFittingGivesNone) {
  LadderRecorder ladder;
  ladder.sizeFor = [](int, double quality) -> std::optional<size_t> {
    // The first quality at each size fails outright, and the others are too big. A failure must
    // lead to the next step and not end the search.
    if (quality == 0.82) return std::nullopt;
    return ScreenshotCheck::maxBytes * 2;
  };
  EXPECT_EQ(ScreenshotCheck::firstFittingEncoding({4000, 3000}, ScreenshotEncoding::jpeg,
                                                  ladder.encoder()),
            std::nullopt);
  EXPECT_EQ(ladder.asked.size(), 12u);  // four sizes, three qualities
  EXPECT_EQ(ladder.asked.back(), std::make_pair(800, 0.5));
}

TEST(ScreenshotLadder, PngAsksOncePerDistinctSize) {
  LadderRecorder ladder;
  ladder.sizeFor = [](int, double) -> std::optional<size_t> {
    return ScreenshotCheck::maxBytes * 2;
  };
  ScreenshotCheck::firstFittingEncoding({3000, 2000}, ScreenshotEncoding::png, ladder.encoder());
  // PNG has no quality steps, so each size is asked for once, with 1.0 as the quality.
  const std::vector<std::pair<int, double>> all{{2000, 1.0}, {1600, 1.0}, {1200, 1.0}, {800, 1.0}};
  EXPECT_EQ(ladder.asked, all);

  // A picture that fits every limit has one size: encoding it four times would give the same
  // bytes four times.
  LadderRecorder small;
  small.sizeFor = ladder.sizeFor;
  ScreenshotCheck::firstFittingEncoding({800, 600}, ScreenshotEncoding::png, small.encoder());
  EXPECT_EQ(small.asked, (std::vector<std::pair<int, double>>{{2000, 1.0}}));

  LadderRecorder middle;
  middle.sizeFor = ladder.sizeFor;
  ScreenshotCheck::firstFittingEncoding({1500, 1000}, ScreenshotEncoding::png, middle.encoder());
  // 1500 by 1000 fits both 2000 and 1600 and would come out the same, so 1600 is skipped; 1200 and
  // 800 really shrink it. The recorded number is the limit, not the resulting width.
  EXPECT_EQ(middle.asked,
            (std::vector<std::pair<int, double>>{{2000, 1.0}, {1200, 1.0}, {800, 1.0}}));
}

TEST(ScreenshotNames, NumberedAfterTheHighestInUse) {
  EXPECT_EQ(ScreenshotCheck::fileName(1, ScreenshotKind::png), "screenshot-1.png");
  EXPECT_EQ(ScreenshotCheck::fileName(3, ScreenshotKind::jpeg), "screenshot-3.jpg");
  // With no names in use, numbering starts at 1.
  EXPECT_EQ(ScreenshotCheck::nextNumber({}), 1);
  EXPECT_EQ(ScreenshotCheck::nextNumber({"screenshot-1.png", "screenshot-2.jpg"}), 3);
  // After removing the first of three, a new shot must not become a second "screenshot-3".
  EXPECT_EQ(ScreenshotCheck::nextNumber({"screenshot-2.png", "screenshot-3.png"}), 4);
  EXPECT_EQ(ScreenshotCheck::numberInFileName("screenshot-12.png"), 12);
  // A number counts only with the whole pattern around it: the "screenshot-" prefix, at least one
  // digit and an extension. Each of these three names lacks one of them.
  EXPECT_EQ(ScreenshotCheck::numberInFileName("screenshot-.png"), std::nullopt);
  EXPECT_EQ(ScreenshotCheck::numberInFileName("screenshot-4"), std::nullopt);
  EXPECT_EQ(ScreenshotCheck::numberInFileName("shot-4.png"), std::nullopt);
}

}  // namespace
}  // namespace quillory

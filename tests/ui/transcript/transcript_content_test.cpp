/*
 * Checks how TranscriptContent limits a redraw to the lines that changed, and how
 * TranscriptRender::runs() splits one line into styled runs. compare() sets new lines and a new
 * look against the last accepted ones and names the first changed line with everything after it,
 * or asks for a whole render; accept() then makes the new values the ones to compare with. The
 * table rows each apply one change to the same five-line session, so their expected indexes count
 * from that list.
 */
#include "ui/transcript/transcript_content.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillory {
namespace {

using TranscriptRender::ShownLine;
using TranscriptRender::TextRun;
using Role = TextRun::Role;

const Uuid profileID = *Uuid::fromText("00000000-0000-0000-0000-0000000000AA");

// Every stream but tavro gets the blue stamp. The stamp names no profile, so the line's colour
// follows the look: TavroColorChanged and UserColorChanged recolour such lines although the
// stamp's text stays the same.
DisplayLine finalLine(Speaker stream, std::string speaker, std::string body, std::string time = "10:00:01") {
  DisplayLine line;
  line.time = std::move(time);
  line.speaker = std::move(speaker);
  line.stream = stream;
  line.body = std::move(body);
  line.stamp.colorHex = stream == Speaker::tavro ? "#FF9EC7" : "#7FC8FF";
  return line;
}

// The empty time is what makes runs() leave out the time run; isPartial is set beside it.
DisplayLine partialLine(Speaker stream, std::string speaker, std::string body) {
  DisplayLine line = finalLine(stream, std::move(speaker), std::move(body), "");
  line.isPartial = true;
  return line;
}

// The table's indexes refer to this order: 0 is tavro, 1 is me, 2 is stamped by a profile, 3 is
// typed and 4 is partial. A change of the user's colour therefore starts at 1.
std::vector<DisplayLine> session() {
  DisplayLine stamped = finalLine(Speaker::tavro, "Aria", "Stamped by a profile.");
  stamped.stamp = {profileID, "#112233"};
  return {finalLine(Speaker::tavro, "Tavro", "Good evening."),
          finalLine(Speaker::me, "Me", "Hello there."),
          stamped,
          finalLine(Speaker::meTyped, "Me (typed)", "A typed note."),
          partialLine(Speaker::tavro, "Tavro", "still being")};
}

TEST(TranscriptRender, FinalLinesBeginWithTheirTimeAndPartialLinesWithTheSpeaker) {
  const CaptionColor pink = CaptionColor::defaultTavro();
  EXPECT_EQ(TranscriptRender::runs({"10:00:01", "Tavro", "Hello.", pink}),
            (std::vector<TextRun>{{Role::time, "10:00:01  ", false, TranscriptRender::timeGrey()},
                                  {Role::speaker, "Tavro  ", true, pink},
                                  {Role::body, "Hello.", false, pink}}));
  EXPECT_EQ(TranscriptRender::runs({"", "Me", "typing", pink}),
            (std::vector<TextRun>{{Role::speaker, "Me  ", true, pink}, {Role::body, "typing", false, pink}}));
  EXPECT_EQ(TranscriptRender::timeGrey().hexString(), "#A8B3C0");
}

// One update after the session above was rendered.
struct UpdateCase {
  const char* name;
  std::function<void(std::vector<DisplayLine>&, TranscriptLook&)> change;
  bool unchanged;
  bool whole;
  // Read only when something changed; the 0 in the unchanged rows means nothing.
  size_t firstChanged;
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class TranscriptContentUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(TranscriptContentUpdate, RedrawsFromTheFirstLineAReaderWouldSeeChanged) {
  const UpdateCase& c = GetParam();
  TranscriptLook look;
  look.profiles = {TavroProfile{profileID, "Aria", "#00FF00", {}, TavroPronoun::she}};
  std::vector<DisplayLine> lines = session();
  TranscriptContent content;
  const auto first = content.compare(lines, look);
  EXPECT_TRUE(first.whole);
  // Without this the next compare() would have no earlier values and would ask for a whole render
  // again.
  content.accept(first, lines, look);

  c.change(lines, look);
  const auto change = content.compare(lines, look);
  EXPECT_EQ(change.unchanged, c.unchanged);
  EXPECT_EQ(change.whole, c.whole);
  if (c.unchanged) return;
  EXPECT_EQ(change.firstChanged, c.firstChanged);
  // The tail runs from the first change to the last line. An appended sixth line gives 6 - 5 = 1;
  // a retracted fifth gives 4 - 4 = 0, an empty tail.
  ASSERT_EQ(change.tail.size(), lines.size() - c.firstChanged);
  for (size_t i = 0; i < change.tail.size(); ++i) {
    const DisplayLine& line = lines[c.firstChanged + i];
    EXPECT_EQ(change.tail[i], (ShownLine{line.time, line.speaker, line.body,
                                         TranscriptContent::lineColor(line, look)}));
  }
  content.accept(change, lines, look);
  EXPECT_TRUE(content.compare(lines, look).unchanged) << "the accepted values are the shown ones";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptContentUpdate,
    ::testing::Values(
        UpdateCase{"SameLinesAgain", [](auto&, auto&) {}, true, false, 0},
        UpdateCase{"PartialGrows", [](auto& lines, auto&) { lines.back().body += " heard"; }, false, false, 4},
        UpdateCase{"PartialBecomesFinalAndANewPartialFollows",
                   [](auto& lines, auto&) {
                     // The finished line takes index 4 and the new partial index 5, so the tail
                     // holds both: 6 - 4 = 2.
                     lines.back() = finalLine(Speaker::tavro, "Tavro", "still being heard.");
                     lines.push_back(partialLine(Speaker::me, "Me", "and"));
                   },
                   false, false, 4},
        UpdateCase{"LineAppended", [](auto& lines, auto&) { lines.push_back(finalLine(Speaker::me, "Me", "More.")); },
                   false, false, 5},
        UpdateCase{"LastLineRetracted", [](auto& lines, auto&) { lines.pop_back(); }, false, false, 4},
        UpdateCase{"EarlierLineRelabelled", [](auto& lines, auto&) { lines[1].speaker = "Sam"; }, false, false, 1},
        UpdateCase{"OnlyTheFinalizedDateDiffers",
                   [](auto& lines, auto&) { lines[0].finalizedAt = dateFromSeconds(5); }, true, false, 0},
        UpdateCase{"TavroColorChanged",
                   [](auto&, auto& look) { look.tavroColor = *CaptionColor::fromHex("#123456"); }, false, false, 0},
        UpdateCase{"UserColorChanged",
                   [](auto&, auto& look) { look.userColor = *CaptionColor::fromHex("#123456"); }, false, false, 1},
        UpdateCase{"StampedProfileRecoloured",
                   [](auto&, auto& look) { look.profiles[0].colorHex = "#0000FF"; }, false, false, 2},
        UpdateCase{"ProfileRenamedOnly", [](auto&, auto& look) { look.profiles[0].name = "Ari"; }, true, false, 0},
        UpdateCase{"StampedProfileDeletedKeepsItsStamp",
                   [](auto&, auto& look) { look.profiles.clear(); }, false, false, 2},
        UpdateCase{"FontSize", [](auto&, auto& look) { look.fontSize = 15; }, false, true, 0},
        UpdateCase{"Background", [](auto&, auto& look) { look.background = *CaptionColor::fromHex("#000000"); },
                   false, true, 0},
        UpdateCase{"BackgroundBelowItsHexPrecision",
                   [](auto&, auto& look) { look.background.red += 0.0001; }, true, false, 0},
        UpdateCase{"AllLinesGone", [](auto& lines, auto&) { lines.clear(); }, false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranscriptContent, ThePlaceholderLeavesAsAWhole) {
  TranscriptContent content;
  TranscriptLook look;
  const std::vector<DisplayLine> none;
  const auto empty = content.compare(none, look);
  // Whole although there is no line to draw, because the placeholder has to be put up.
  EXPECT_TRUE(empty.whole);
  EXPECT_TRUE(empty.tail.empty());
  content.accept(empty, none, look);
  EXPECT_TRUE(content.compare(none, look).unchanged);

  const std::vector<DisplayLine> one = {finalLine(Speaker::me, "Me", "Hi.")};
  const auto first = content.compare(one, look);
  // One added line is a partial redraw elsewhere; here it is whole, because the placeholder is no
  // line and has to go.
  EXPECT_TRUE(first.whole);
  EXPECT_EQ(first.tail.size(), 1u);
}

TEST(TranscriptContent, LabelAndBodyCannotTradeTextUnnoticed) {
  // Joined into one text, "Tavro|a" + "b" and "Tavro" + "a|b" would read the same.
  TranscriptContent content;
  TranscriptLook look;
  std::vector<DisplayLine> lines = {finalLine(Speaker::tavro, "Tavro|a", "b")};
  content.accept(content.compare(lines, look), lines, look);
  lines[0].speaker = "Tavro";
  lines[0].body = "a|b";
  EXPECT_FALSE(content.compare(lines, look).unchanged);
}

}  // namespace
}  // namespace quillory

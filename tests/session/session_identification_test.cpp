// Tavro identification inside the session model: detection names and colours the shown lines
// and the transcript, its fields reach the windows with their signals, and Stop ends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identification/tavro_library.h"
#include "tests/support/identification/test_characters.h"
#include "tests/support/session/session_harness.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::SessionHarness;

BitmapImage look(int character) {
  return testing::characterPicture(testing::CharacterLook{character, 0, 240, 320, 0, 0});
}

// The library is folder-based and lives under the harness's application data. Tests reach the
// session model through h, which make() sets up, and steer detection by changing the picture that
// window requests return.
class SessionIdentification : public ::testing::Test {
 protected:
  void SetUp() override {
    // The profile and its snapshot are on disk before make(), because the first test expects ava
    // in profiles() without asking for a reload. look(0) is the saved snapshot, so showing
    // character 0 later is what leads detection to ava.
    library = TavroLibrary::folder(h.applicationData);
    ava = TavroProfile{Uuid::random(), "Aurelia", "#E76F51", {"snapshot.png"}, TavroPronoun::she};
    TavroLibrary::save(library, ava);
    ASSERT_TRUE(TavroLibrary::writeSnapshot(library, ava.id, "snapshot.png",
                                            *h.codec.encodePNG(look(0))));
    h.make();
  }

  // Swaps the picture behind later window requests. Nothing is detected by this call itself: the
  // test has to advance the clock so that the running session asks for a frame.
  void show(int character) { h.windowFrames.picture = testing::windowFrame(look(character)); }

  SessionHarness h;
  fs::path library;
  TavroProfile ava;
};

TEST_F(SessionIdentification, TheDetectedProfileNamesAndColoursTheLinesAndTheTranscript) {
  // The counters are connected before the session starts, so the expected value of 1 covers the
  // whole detection: a signal repeated for an unchanged name or pronoun would fail the test.
  int activeNames = 0;
  int pronouns = 0;
  QObject::connect(&h.state(), &SessionState::activeProfileNameChanged, [&] { ++activeNames; });
  QObject::connect(&h.state(), &SessionState::activePronounChanged, [&] { ++pronouns; });
  ASSERT_EQ(h.state().profiles(), std::vector<TavroProfile>{ava});

  show(0);
  h.startSession();
  h.advance(0.1);
  EXPECT_EQ(h.state().activeProfileID(), ava.id);
  EXPECT_EQ(h.state().activeProfileName(), "Aurelia");
  EXPECT_EQ(h.state().activeProfileColor(), CaptionColor::fromHex("#E76F51"));
  EXPECT_EQ(h.state().activePronoun(), TavroPronoun::she);
  EXPECT_EQ(activeNames, 1);
  EXPECT_EQ(pronouns, 1);
  EXPECT_EQ(h.state().tavroName(), "Aurelia");
  EXPECT_EQ(h.windowFrames.requests.front(), std::optional<std::string>(SessionHarness::tavroApp));

  h.tavro->onFinal("hello there");
  h.run();
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"15:06:40|Aurelia|hello there|#E76F51"}));
  EXPECT_EQ(h.transcriptBody().back(), "[2025-06-15 15:06:40] Aurelia: hello there");
  EXPECT_TRUE(h.model().writer().sessionURL()->filename().string().ends_with(" Aurelia.log"));

  // A character no profile has, steady on screen: the tavro is unknown, then added.
  h.advance(1.0);
  show(2);
  // The clock stands at 2.1 s here and at 2.6 s after the half second below. With a start at
  // 15:06:40, both fall in 15:06:42, the time that the "who is" line carries.
  h.advance(1.0);
  h.tavro->onPartial("who is", 1);
  h.run();
  h.advance(0.5);
  ASSERT_TRUE(h.state().tavroUnknown());
  EXPECT_EQ(h.state().activeProfileID(), std::nullopt);
  EXPECT_EQ(h.state().tavroName(), "Tavro");
  // The words heard until then were committed and belong to the unknown stretch.
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"15:06:40|Aurelia|hello there|#E76F51",
                                                      "15:06:42|Tavro|who is|#FF9EC7"}));

  // nullopt means that no error came back. Adding the profile also relabels the unknown stretch,
  // on screen and in the transcript, while Aurelia's earlier line keeps its own name and colour.
  EXPECT_EQ(h.model().addTavro("Mirabel", TavroPronoun::she, look(2),
                               *CaptionColor::fromHex("#9B5DE5")),
            std::nullopt);
  EXPECT_FALSE(h.state().tavroUnknown());
  EXPECT_EQ(h.state().activeProfileName(), "Mirabel");
  EXPECT_EQ(h.state().profiles().size(), 2u);
  EXPECT_EQ(h.state().tavroName(), "Mirabel");
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"15:06:40|Aurelia|hello there|#E76F51",
                                                      "15:06:42|Mirabel|who is|#9B5DE5"}));
  EXPECT_EQ(h.transcriptBody().back(), "[2025-06-15 15:06:42] Mirabel: who is");

  // Stop ends the loop: no further pictures are asked for.
  h.stopSession();
  const size_t requests = h.windowFrames.requests.size();
  h.advance(2.0);
  EXPECT_EQ(h.windowFrames.requests.size(), requests);
  EXPECT_FALSE(h.model().identification().detecting());
}

TEST_F(SessionIdentification, AChosenProfileNamesTheNextSessionsLinesWithoutDetection) {
  h.model().chooseTavro(ava.id.text());
  EXPECT_EQ(h.state().tavroChoice(), ava.id.text());
  EXPECT_EQ(h.state().tavroName(), "Aurelia");
  h.startSession();
  h.advance(1.0);
  // A chosen profile takes the place of detection, so a full second of session time asks for no
  // window picture at all.
  EXPECT_TRUE(h.windowFrames.requests.empty());
  h.tavro->onFinal("as chosen");
  h.run();
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"15:06:41|Aurelia|as chosen|#E76F51"}));
}

TEST_F(SessionIdentification, TheAddFormOpensWithAPictureOfTheChosenAppsWindow) {
  // The app is selected before the form is asked for, since its window is the one to be pictured.
  // The form is not presented until h.run() has let the picture arrive, so it opens with
  // pendingSnapshot already filled.
  h.state().setSelectedBundleID(std::string(SessionHarness::tavroApp));
  show(0);
  h.model().showAddTavroForm();
  EXPECT_FALSE(h.state().tavrosPresented());
  h.run();
  EXPECT_TRUE(h.state().tavrosPresented());
  EXPECT_TRUE(h.state().presentAddTavro());
  EXPECT_EQ(h.state().pendingSnapshot(), look(0));
  // The picture equals the snapshot ava already has, and it is still added: the count goes from 1
  // to 2.
  EXPECT_EQ(h.model().addSnapshot(look(0), ava.id), std::nullopt);
  EXPECT_EQ(h.state().profiles().front().snapshots.size(), 2u);
}

}  // namespace
}  // namespace quillory

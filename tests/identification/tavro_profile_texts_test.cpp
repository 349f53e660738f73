/*
 * Pins down the exact texts that are built from a tavro's name, its pronoun or an app's name. The
 * cases are mostly edges: stray spaces, empty names and a suffix that appears twice.
 */
#include "identification/tavro_profile_texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillory {
namespace {

TEST(TavroAddress, ActiveNoteUsesThePossessive) {
  EXPECT_EQ(TavroAddress::activeNote("Wren", TavroPronoun::she),
            "Wren is active. New captions use her color. Default tavro color is for lines with "
            "no profile.");
  // The name goes in untouched, so its own trailing space and the one in the sentence both show.
  EXPECT_EQ(TavroAddress::activeNote(" Kestrel ", TavroPronouns::fallback),
            " Kestrel  is active. New captions use their color. Default tavro color is for lines "
            "with no profile.");
}

// The automatic flag wins over any name. Otherwise resolved() returns the name as it is, while
// cleaned() drops colons, joins white space and falls back to "Tavro" when nothing remains.
TEST(TavroCaptionName, AutomaticIsAlwaysTheDefault) {
  struct Case {
    const char* name;
    bool automatic;
    const char* resolved;
    const char* cleaned;
  };
  const std::vector<Case> cases = {
      {"Wren", true, "Tavro", "Tavro"},
      {"Wren", false, "Wren", "Wren"},
      {"", false, "", "Tavro"},  // resolved puts no default in
      {" Sir:  Oberon ", false, " Sir:  Oberon ", "Sir Oberon"},
      {" : :  ", false, " : :  ", "Tavro"},
      {"\u00c9lan\tvital", false, "\u00c9lan\tvital", "\u00c9lan vital"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.automatic ? " auto" : ""));
    EXPECT_EQ(TavroCaptionName::resolved(c.automatic, c.name), c.resolved);
    EXPECT_EQ(TavroCaptionName::cleaned(c.automatic, c.name), c.cleaned);
  }
}

// White space is trimmed before the suffix is removed. If no name is left, "That app" takes its
// place.
TEST(TavroLaunchStatus, NotRunningMessage) {
  struct Case {
    const char* appName;
    const char* subject;
  };
  const std::vector<Case> cases = {
      {"Tavro Chat", "Tavro Chat"},
      {"  Tavro Chat (not running) \n", "Tavro Chat"},
      {"Tavro Chat (not running) (not running)", "Tavro Chat (not running)"},  // dropped once
      {" (not running)", "That app"},
      {"(not running)", "That app"},  // trimmed, the suffix alone has lost its space
      {" \t\n", "That app"},
      {"", "That app"},
      {"Caf\u00e9 (not running)", "Caf\u00e9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appName);
    EXPECT_EQ(TavroLaunchStatus::notRunningMessage(c.appName),
              std::string(c.subject) + " isn't running yet. Launch it, then press Start again.");
  }
}

}  // namespace
}  // namespace quillory

/*
 * Checks a settings store kept in an INI file: values of several kinds go in through setValue and
 * must come back equal and of the same kind, from the store that wrote them and from a second one
 * on the same path. The last test starts from a file written as plain text instead, to pin how
 * entries without a usable kind are read. Each test has its own temporary folder, so no keys carry
 * over.
 */
#include "platform/qt/qsettings_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

// Every kind of value reads back as what was written, also from a fresh store on the same
// file (the next launch): the INI file alone would turn flags, numbers and one-item lists
// into text.
TEST(QSettingsStore, EveryKindOfValueReadsBackAsWritten) {
  struct Case {
    std::string name;
    StoredValue value;
  };
  const std::vector<Case> cases = {
      {"true", true},
      {"false", false},
      {"integer", int64_t{-42}},
      {"large integer", std::numeric_limits<int64_t>::max()},
      {"double", 13.5},
      {"double without a short form", 0.1 + 0.2},
      {"whole double", 28.0},
      {"text", std::string("hello, world")},
      {"empty text", std::string()},
      {"text that looks like a flag", std::string("true")},
      {"text that looks tagged", std::string("bool:true")},
      {"text with a line break and quotes", std::string("a \"b\"\nc=d;e")},
      {"unicode text", std::string("Zoë ⌘")},
      {"one-item list", std::vector<std::string>{"Ivo"}},
      {"empty list", std::vector<std::string>{}},
      {"list", std::vector<std::string>{"a, b", "", "c\"d"}},
  };
  testing::TempDir dir;
  const std::string path = (dir / "Quillory.conf").string();
  {
    QSettingsStore store(path);
    // All keys are written before the first is read, so a write that disturbed an earlier key
    // would show.
    for (const auto& c : cases) store.setValue(c.name, c.value);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(store.value(c.name), c.value);
    }
  }
  // The block above has destroyed the writing store before this one opens, as between two
  // launches.
  QSettingsStore later(path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " after reopening");
    EXPECT_EQ(later.value(c.name), c.value);
  }
  EXPECT_EQ(later.boolean("true"), true);
  // number() gives a stored integer as a double.
  EXPECT_EQ(later.number("integer"), -42.0);
  EXPECT_EQ(later.stringList("one-item list"), (std::vector<std::string>{"Ivo"}));
}

TEST(QSettingsStore, RemovedAndMissingKeysHaveNoValue) {
  testing::TempDir dir;
  QSettingsStore store((dir / "Quillory.conf").string());
  EXPECT_FALSE(store.value("tavroBundleID"));
  store.setValue("tavroBundleID", std::string("org.tavro"));
  store.removeValue("tavroBundleID");
  EXPECT_FALSE(store.value("tavroBundleID"));
  // The first store is still alive here: the removal has to be visible to another store on the
  // same file too.
  EXPECT_FALSE(QSettingsStore((dir / "Quillory.conf").string()).value("tavroBundleID"));
}

TEST(QSettingsStore, ValuesWithoutAKindReadAsText) {
  testing::TempDir dir;
  testing::writeFile(dir / "Quillory.conf",
                     "[General]\nfontSize=14\nflag=true\nbroken=int:12x\nwords=a, b\n");
  QSettingsStore store((dir / "Quillory.conf").string());
  EXPECT_EQ(store.value("fontSize"), StoredValue(std::string("14")));
  EXPECT_EQ(store.value("flag"), StoredValue(std::string("true")));
  // The prefix names a kind but "12x" is not a whole number, so the entire text comes back, prefix
  // included, not 12 and not an empty result.
  EXPECT_EQ(store.value("broken"), StoredValue(std::string("int:12x")));
  // An unquoted comma separates list items in Qt's INI format, and the space after it is dropped.
  EXPECT_EQ(store.value("words"), StoredValue(std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace quillory

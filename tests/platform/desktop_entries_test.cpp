#include "platform/x11/desktop_entries.h"

#include <gtest/gtest.h>

namespace quillory::x11 {
namespace {

TEST(DesktopEntries, ParsesTheApplicationEntry) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<DesktopEntry> entry;
  };
  const std::vector<Case> cases = {
      {"plain",
       "[Desktop Entry]\nType=Application\nName=Kira\nExec=/usr/bin/kira %U\n"
       "StartupWMClass=KiraWin\n",
       DesktopEntry{"org.kira", "Kira", "KiraWin", "kira"}},
      {"env assignments and quotes",
       "[Desktop Entry]\r\nType=Application\r\nName = Kira \r\n"
       "Exec=env GDK_BACKEND=x11 A=b \"/opt/Kira App/kira-bin\" --x\r\n",
       DesktopEntry{"org.kira", "Kira", "", "kira-bin"}},
      {"other groups do not count",
       "[Desktop Entry]\nType=Application\nName=Kira\nExec=kira\n"
       "[Desktop Action New]\nName=New Window\nExec=other --new\n",
       DesktopEntry{"org.kira", "Kira", "", "kira"}},
      {"translated names are not the name",
       "[Desktop Entry]\nName[de]=Kira DE\nName=Kira\nType=Application\n# Exec=no\n",
       DesktopEntry{"org.kira", "Kira", "", ""}},
      {"hidden entry", "[Desktop Entry]\nType=Application\nName=Kira\nHidden=true\n", std::nullopt},
      {"a link, not an application", "[Desktop Entry]\nType=Link\nName=Kira\n", std::nullopt},
      {"no group", "Type=Application\nName=Kira\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseDesktopEntry("org.kira", c.text), c.entry);
  }
}

}  // namespace
}  // namespace quillory::x11

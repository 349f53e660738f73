/*
 * Opens the sound settings for the microphone by trying each command until one starts, and hands
 * everything else to the in-app callback. The constructor fills in the command list and the
 * Qt-backed lookup and launch functions, all public members that can be replaced before open() is
 * called.
 */
#include "platform/qt/desktop_settings_opener.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace quillory {

DesktopSettingsOpener::DesktopSettingsOpener()
    : soundSettings{{"gnome-control-center", "sound"},
                    {"systemsettings", "kcm_pulseaudio"},
                    {"pavucontrol"}},
      findProgram([](const std::string& name) {
        return QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
      }),
      launch([](const std::string& program, const std::vector<std::string>& arguments) {
        QStringList list;
        for (const auto& argument : arguments) list << QString::fromStdString(argument);
        // No shell: the program and its arguments are passed as they are.
        return QProcess::startDetached(QString::fromStdString(program), list);
      }) {}

void DesktopSettingsOpener::open(PrivacyPane pane) {
  if (pane == PrivacyPane::microphone) {
    for (const auto& command : soundSettings) {
      if (command.empty()) continue;
      const std::string program = findProgram(command.front());
      if (program.empty()) continue;
      // A program that is found but fails to start does not end the search; the next command is
      // tried.
      if (launch(program, std::vector<std::string>(command.begin() + 1, command.end()))) return;
    }
  }
  if (showInApp) showInApp(pane);
}

}  // namespace quillory

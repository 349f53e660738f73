/*
 * Lists the settings form's section titles in display order, with the test section slipped in just
 * before the permissions on test builds.
 */
#include "ui/settings/settings_form.h"

namespace quillory::SettingsForm {

std::vector<std::string_view> sections(bool isTestBuild) {
  std::vector<std::string_view> shown = {tavroAppSection, namesSection, pushToTalkSection,
                                         appearanceSection};
  if (isTestBuild) shown.push_back(testTogglesSection);
  shown.push_back(permissionsSection);
  return shown;
}

}  // namespace quillory::SettingsForm

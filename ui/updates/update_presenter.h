#pragma once

#include <QUrl>
#include <functional>

class QWidget;

namespace quillory {

struct UpdateCheckResult;

// Shows what a check for updates found: a newer version with a button to its page, that this
// is the newest version, or why the check failed. Only the page is ever opened.
namespace UpdatePresenter {

void present(QWidget* parent, const UpdateCheckResult& result, const std::string& currentVersion,
             const std::function<void(const QUrl&)>& openURL);

}  // namespace UpdatePresenter

}  // namespace quillory

#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

#include "session/build_info.h"

namespace quillory {

// The About sheet: the product, the running build's version, build and commit, a description,
// the maker's three links and "Done" (also Return).
class AboutSheet : public QDialog {
  Q_OBJECT

 public:
  AboutSheet(const BuildInfo& build, std::function<void(const QUrl&)> openURL,
             QWidget* parent = nullptr);
};

}  // namespace quillory

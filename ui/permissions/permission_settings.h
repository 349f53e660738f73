#pragma once

#include <QWidget>
#include <vector>

#include "ui/permissions/permission_rows.h"

class QLabel;
class QPushButton;

namespace quillory {

class SessionOperations;
class SessionState;

// The four permission rows: title, state, "Request", the button to the permission's settings
// and a detail paragraph each. They show the session model's flags as it last refreshed them and never poll.
class PermissionSettings : public QWidget {
  Q_OBJECT

 public:
  PermissionSettings(SessionState& state, SessionOperations& operations,
                     PermissionRows::Style style, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct RowWidgets {
    QLabel* status = nullptr;
  };

  PermissionRows::Flags flags() const;
  void refresh();
  void request(PermissionRows::Request request);

  SessionState& state_;
  SessionOperations& operations_;
  PermissionRows::Style style_;
  std::vector<RowWidgets> rows_;
};

}  // namespace quillory

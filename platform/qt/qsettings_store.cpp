/*
 * Stores typed values in QSettings as prefixed text. setValue() passes a value through encode()
 * and value() brings it back through decode(), so the two must agree on the prefixes and on the
 * text after them. One mutex covers every use of the QSettings object, while the static
 * conversions touch no shared state.
 */
#include "platform/qt/qsettings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QString>
#include <charconv>

namespace quillory {

namespace {

// These prefixes are part of the file format: after a change, values already saved under the old
// prefix would read back as plain text, prefix included. None is the beginning of another, so
// decode() can test them in any order.
constexpr std::string_view boolKind = "bool:";
constexpr std::string_view intKind = "int:";
constexpr std::string_view doubleKind = "double:";
constexpr std::string_view stringKind = "string:";
constexpr std::string_view listKind = "list:";

QString qKey(std::string_view key) {
  // The length is passed along because a string_view need not end in a null character.
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

std::string listText(const std::vector<std::string>& list) {
  QJsonArray array;
  for (const auto& item : list) array.append(QString::fromStdString(item));
  return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<std::vector<std::string>> listFromText(std::string_view text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  std::vector<std::string> list;
  for (const auto& item : document.array()) {
    // One element that is not a string rejects the whole list, so a damaged list is never returned
    // in part.
    if (!item.isString()) return std::nullopt;
    list.push_back(item.toString().toStdString());
  }
  return list;
}

}  // namespace

QSettingsStore::QSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            "Quillory", "Quillory")) {}

QSettingsStore::QSettingsStore(const std::string& path)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat)) {}

QSettingsStore::~QSettingsStore() = default;

std::string QSettingsStore::encode(const StoredValue& value) {
  struct Encoder {
    std::string operator()(bool flag) const {
      return std::string(boolKind) + (flag ? "true" : "false");
    }
    std::string operator()(int64_t number) const {
      return std::string(intKind) + std::to_string(number);
    }
    std::string operator()(double number) const {
      // The shortest text that reads back as the same double, whatever the locale.
      char text[40];
      // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
      const auto end = std::to_chars(text, text + sizeof text, number).ptr;
      return std::string(doubleKind) + std::string(text, end);
    }
    std::string operator()(const std::string& text) const {
      return std::string(stringKind) + text;
    }
    std::string operator()(const std::vector<std::string>& list) const {
      return std::string(listKind) + listText(list);
    }
  };
  return std::visit(Encoder{}, value);
}

// Never fails: a known prefix with an unreadable rest falls through to the end and comes back as
// the whole text, so "bool:yes" stays "bool:yes".
StoredValue QSettingsStore::decode(const std::string& text) {
  const std::string_view view(text);
  if (view.starts_with(boolKind)) {
    const auto rest = view.substr(boolKind.size());
    if (rest == "true") return true;
    if (rest == "false") return false;
  } else if (view.starts_with(intKind)) {
    const auto rest = view.substr(intKind.size());
    int64_t number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // The number must use up all the text: "int:42x" stops at the x and is kept as text instead of
    // becoming 42.
    if (error == std::errc() && end == rest.data() + rest.size()) return number;
  } else if (view.starts_with(doubleKind)) {
    const auto rest = view.substr(doubleKind.size());
    double number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error == std::errc() && end == rest.data() + rest.size()) return number;
  } else if (view.starts_with(stringKind)) {
    // Nothing after the prefix is interpreted, so the text "int:5", saved as "string:int:5",
    // returns as text and not as a number.
    return std::string(view.substr(stringKind.size()));
  } else if (view.starts_with(listKind)) {
    if (auto list = listFromText(view.substr(listKind.size()))) return *list;
  }
  // Written by hand or by something else: its text is all there is.
  return text;
}

std::optional<StoredValue> QSettingsStore::value(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const QVariant stored = settings_->value(qKey(key));
  // An invalid variant means the key is absent, which differs from a stored empty text.
  if (!stored.isValid()) return std::nullopt;
  if (stored.typeId() == QMetaType::QStringList) {
    // A hand-written "a, b" line reads as a list of texts.
    std::vector<std::string> list;
    for (const auto& item : stored.toStringList()) list.push_back(item.toStdString());
    return list;
  }
  return decode(stored.toString().toStdString());
}

void QSettingsStore::setValue(std::string_view key, StoredValue value) {
  std::lock_guard lock(mutex_);
  settings_->setValue(qKey(key), QString::fromStdString(encode(value)));
  // QSettings otherwise writes at a later time of its own; syncing under the lock keeps the change
  // and its write together.
  settings_->sync();
}

void QSettingsStore::removeValue(std::string_view key) {
  std::lock_guard lock(mutex_);
  settings_->remove(qKey(key));
  settings_->sync();
}

}  // namespace quillory

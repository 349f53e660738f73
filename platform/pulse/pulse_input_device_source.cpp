/*
 * Finds a readable name for the default input device by asking the server two questions in turn:
 * which source is the default, then how that source is described. Each answer arrives in a
 * callback on the loop thread and is copied into a local while await() holds the caller. A step
 * that fails gives an empty result rather than an error.
 */
#include "platform/pulse/pulse_input_device_source.h"

#include "platform/pulse/pulse_connection.h"

namespace quillory {

using pulse::PulseConnection;

std::optional<std::string> PulseInputDeviceSource::defaultInputDeviceName() {
  std::shared_ptr<PulseConnection> connection;
  try {
    connection = PulseConnection::connect("Quillory report", timeoutSeconds_);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
  // Declared after the connection, so it is released before the connection is destroyed, which
  // stops the loop.
  PulseConnection::Lock lock(*connection);
  std::string sourceName;
  const bool serverAnswered =
      connection->await(pa_context_get_server_info(
                            connection->context(),
                            [](pa_context*, const pa_server_info* info, void* data) {
                              if (info && info->default_source_name) {
                                *static_cast<std::string*>(data) = info->default_source_name;
                              }
                            },
                            &sourceName),
                        timeoutSeconds_);
  if (!serverAnswered || sourceName.empty()) return std::nullopt;

  struct Answer {
    bool found = false;
    std::string description;
  } answer;
  const bool sourceAnswered =
      connection->await(pa_context_get_source_info_by_name(
                            connection->context(), sourceName.c_str(),
                            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                              // Called once for the source and then once more with eol set and no
                              // source; eol is negative on an error.
                              if (eol != 0 || !info) return;
                              auto* answer = static_cast<Answer*>(data);
                              answer->found = true;
                              if (info->description) answer->description = info->description;
                            },
                            &answer),
                        timeoutSeconds_);
  // The default can name a source that has just gone away.
  if (!sourceAnswered || !answer.found) return std::nullopt;
  // A source without a description is reported by its name.
  if (answer.description.empty()) return sourceName;
  return answer.description;
}

}  // namespace quillory

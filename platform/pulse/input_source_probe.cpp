/*
 * Asks the sound server for its default source's name, then looks that source up to see whether it
 * monitors an output. The callbacks write into one local answer, which is read after each wait.
 * The timeout is passed to each step separately, so the whole call can outlast it.
 */
#include "platform/pulse/input_source_probe.h"

#include <string>

#include "platform/pulse/pulse_connection.h"

namespace quillory::pulse {

bool hasInputSource(double timeoutSeconds) {
  std::shared_ptr<PulseConnection> connection;
  try {
    connection = PulseConnection::connect("Quillory permissions", timeoutSeconds);
  } catch (const PlatformError&) {
    return false;
  }
  PulseConnection::Lock lock(*connection);
  struct Answer {
    std::string name;
    bool found = false;
    bool monitor = false;
  } answer;
  const bool serverAnswered = connection->await(
      pa_context_get_server_info(
          connection->context(),
          [](pa_context*, const pa_server_info* info, void* data) {
            auto* answer = static_cast<Answer*>(data);
            // The server info is valid only during the callback, so the name is copied.
            if (info && info->default_source_name) answer->name = info->default_source_name;
          },
          &answer),
      timeoutSeconds);
  if (!serverAnswered || answer.name.empty()) return false;
  const bool sourceAnswered = connection->await(
      pa_context_get_source_info_by_name(
          connection->context(), answer.name.c_str(),
          [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* answer = static_cast<Answer*>(data);
            // A lookup by name delivers the source first and then an end marker without one, which
            // must leave the answer as it is.
            if (eol != 0 || !info) return;
            answer->found = true;
            answer->monitor = info->monitor_of_sink != PA_INVALID_INDEX;
          },
          &answer),
      timeoutSeconds);
  return sourceAnswered && answer.found && !answer.monitor;
}

}  // namespace quillory::pulse

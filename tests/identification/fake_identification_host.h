#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/transcript/transcript_log_writer.h"
#include "identification/tavro_identification.h"
#include "identification/tavro_identification_host.h"

namespace quillory::testing {

// The session as identification sees it, kept by the test: flags and names it sets, committed
// lines made the way the session makes them (label from the tavro name, stamp from the active
// profile, settled while unknown), a real transcript, and every call it receives as a short
// string in `calls` ("seal", "commit", "refresh", "adopt Ava detected", "rename Ava",
// "present picture", "open <path>", "reveal <path>").
class FakeIdentificationHost final : public TavroIdentificationHost {
 public:
  FakeIdentificationHost(const Clock& clock, const std::filesystem::path& transcripts);

  // Set once the component exists: lines take their stamps from its active profile.
  const TavroIdentification* identification = nullptr;

  bool capturing = false;
  bool stopping = false;
  std::optional<std::string> bundleID = std::string("org.tavro.app");
  std::string name = "Tavro";
  CaptionColor color = CaptionColor::defaultTavro();
  std::string manual;
  std::vector<DisplayLine> committed;
  // The tavro's open hypothesis and when it began; commitTavroHypothesis commits it.
  std::optional<std::string> live;
  std::optional<Date> liveStartedAt;
  std::optional<StreamFrame> stream;
  TranscriptLogWriter writer;
  std::vector<std::string> logs;
  std::vector<std::string> calls;
  std::vector<TavroPublished> publishedFields;
  std::optional<BitmapImage> presentedPicture;

  // A tavro line finalized by the recognizer at `at`, begun at `startedAt`.
  void commitTavroLine(const std::string& text, Date at, std::optional<Date> startedAt);
  // "label|body|colour" per committed line, with "|settled" for settled ones.
  std::vector<std::string> lines() const;
  bool logged(const std::string& line) const;
  // The transcript's lines below its header.
  std::vector<std::string> transcriptBody() const;

  bool isCapturing() const override { return capturing; }
  bool isStopping() const override { return stopping; }
  std::optional<std::string> selectedBundleID() const override { return bundleID; }
  std::string tavroName() const override { return name; }
  CaptionColor tavroColor() const override { return color; }
  void adoptTavroName(const std::string& name, bool detected) override;
  std::string manualTavroName() const override { return manual; }
  void forgetManualTavroName() override;
  std::vector<DisplayLine>& committedLines() override { return committed; }
  void sealTavroLine() override { calls.push_back("seal"); }
  void commitTavroHypothesis() override;
  void refreshLines() override { calls.push_back("refresh"); }
  std::string displayTime(Date date) const override;
  TranscriptLogWriter& transcript() override { return writer; }
  void renameTranscriptForTavro(const std::string& name) override;
  std::optional<StreamFrame> latestStreamFrame(double maxAge) const override;
  void presentAddTavroForm(std::optional<BitmapImage> picture) override;
  void openFolder(const std::filesystem::path& folder) override;
  void revealFile(const std::filesystem::path& item) override;
  void log(const std::string& line) override { logs.push_back(line); }
  void published(TavroPublished field) override { publishedFields.push_back(field); }

 private:
  const Clock& clock_;
};

}  // namespace quillory::testing

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "capture/audio/bitmap_image.h"
#include "core/appearance/caption_color.h"
#include "core/appearance/line_color_stamp.h"
#include "core/appearance/tavro_profile.h"
#include "core/support/date.h"
#include "core/support/uuid.h"
#include "identification/detection_frames.h"
#include "identification/snapshot_prints.h"
#include "identification/snapshot_suggestion_banner.h"
#include "identification/snapshot_suggestion_watch.h"
#include "identification/tavro_detector.h"
#include "identification/tavro_identification_host.h"
#include "identification/tavro_window_frames.h"
#include "runtime/scheduler.h"

namespace quillory {

class Clock;
class ImageCodec;
class WindowFrameCapture;

// What the frame grab hands a detection tick.
namespace FrameDeliveries {

struct Frame {
  TavroWindowFrame frame;
  bool operator==(const Frame&) const = default;
};
// A capture is still under way.
struct Running {
  bool operator==(const Running&) const = default;
};
// Nothing to offer.
struct Empty {
  bool operator==(const Empty&) const = default;
};

}  // namespace FrameDeliveries

using FrameDelivery = std::variant<FrameDeliveries::Frame, FrameDeliveries::Running,
                                   FrameDeliveries::Empty>;

// The profile whose name and colour new tavro lines get.
struct ActiveTavroProfile {
  std::optional<Uuid> id;
  std::optional<std::string> name;
  std::optional<CaptionColor> color;
  std::optional<TavroPronoun> pronoun;

  bool operator==(const ActiveTavroProfile&) const = default;
};

// Tavro identification in the running session: the saved profiles and their editing, the tavro
// choice, the detection loop that judges a picture of the tavro app's window every half second,
// what its verdicts do to the names and colours of the lines, and the snapshot suggestions.
// Lives on the main thread for the whole run; reaches the session through its host, and every
// wait (the loop's period, the grab's polls, a capture) is a timer of the main Scheduler.
//
// Storage failures never throw: a failed save shows in tavroNotice, and the edits that report
// a result (addTavro, addSnapshot) give the failure's text.
class TavroIdentification {
 public:
  // A window capture that has not answered within this is given up, so the frame store is free
  // for the next one; the platform's own capture deadline is shorter.
  static constexpr double captureDeadline = 5.0;
  // How long a tick waits for a capture, and how often it looks.
  static constexpr double grabWait = 0.25;
  static constexpr double grabPoll = 0.05;
  // A stream picture older than this is not used.
  static constexpr double streamFrameMaxAge = 2.0;

  // `library` is the folder that holds the profiles (none without a data folder). Every service
  // outlives the component.
  TavroIdentification(TavroIdentificationHost& host, Scheduler& main, const Clock& clock,
                      ImageCodec& codec, WindowFrameCapture& windows,
                      std::optional<std::filesystem::path> library);
  ~TavroIdentification();
  TavroIdentification(const TavroIdentification&) = delete;
  TavroIdentification& operator=(const TavroIdentification&) = delete;

  // The shown fields.
  const std::vector<TavroProfile>& profiles() const { return profiles_; }
  const std::string& tavroChoice() const { return tavroChoice_; }
  bool tavroUnknown() const { return tavroUnknown_; }
  const std::string& tavroNotice() const { return tavroNotice_; }
  const std::optional<SnapshotSuggestionBanner>& snapshotSuggestion() const {
    return snapshotSuggestion_;
  }
  const ActiveTavroProfile& activeProfile() const { return active_; }
  // The profile that leads the detector while the tavro is unknown (lines committed meanwhile
  // keep it).
  const std::optional<Uuid>& unknownLeader() const { return unknownLeader_; }

  // What detection keeps, for the session and its tests.
  const TavroDetector& detector() const { return detector_; }
  const SnapshotSuggestionWatch& suggestionWatch() const { return watch_; }
  const SnapshotPrints& snapshotPrints() const { return prints_; }
  const DetectionFrames<TavroWindowFrame>& frames() const { return frames_; }
  const std::optional<BitmapImage>& snapshotCandidate() const { return snapshotCandidate_; }
  const std::optional<Date>& agreementStarted() const { return agreementStarted_; }
  const std::optional<Date>& unknownSince() const { return unknownSince_; }
  bool adoptedDetectedName() const { return adoptedDetectedName_; }
  bool detecting() const { return loop_ != nullptr; }

  // Profiles on disk.
  void loadProfiles();
  // The folder of a profile (empty without a data folder).
  std::filesystem::path profileFolder(const Uuid& id) const;
  void revealTavrosFolder();
  void revealProfileFolder(const Uuid& id);

  // The session's part: at every session begin (per-session state), once the capture runs
  // (set-up, then the loop), and at Stop (the loop and frame store, then the suggestions).
  void beginSession();
  void prepareDetection();
  void startDetectWatch();
  void stopDetection();
  void resetSuggestions();

  // The tavro menu, the tavros sheet and the "New tavro?" prompt.
  void chooseTavro(const std::string& choice);
  void logTavroFormShown();
  void showAddTavroForm();
  void chosenAppWindowImage(std::function<void(std::optional<BitmapImage>)> done);
  void renameProfile(const Uuid& id, const std::string& name);
  void setProfilePronoun(const Uuid& id, TavroPronoun pronoun);
  void setProfileColor(const Uuid& id, const std::string& colorHex);
  void removeSnapshot(const Uuid& id, const std::string& fileName);
  void deleteProfile(const Uuid& id);
  // None on success, else the text to show.
  std::optional<std::string> addSnapshot(const BitmapImage& picture, const Uuid& id);
  std::optional<std::string> addTavro(const std::string& name, TavroPronoun pronoun,
                                      const BitmapImage& picture, const CaptionColor& color);

  // The suggestion banner's buttons.
  void acceptSnapshotSuggestion();
  void dismissSnapshotSuggestion();

  // "none" for none, the profile's name, "unknown" for an id no profile has.
  std::string profileName(const std::optional<Uuid>& id) const;

 private:
  struct DetectLoop;

  // Profiles (tavro_identification.cpp).
  const TavroProfile* findProfile(const Uuid& id) const;
  // Writes profile.json and reloads; the failure's text (also put in tavroNotice), or none.
  std::optional<std::string> saveProfile(const TavroProfile& profile);
  // Saves the profile with the change made; false when no profile has the id.
  bool editProfile(const Uuid& id, const std::function<void(TavroProfile&)>& change);
  // Changes the active profile's fields when it is this one.
  void editActive(const Uuid& id, const std::function<void(ActiveTavroProfile&)>& change);
  bool writeSnapshotPNG(const BitmapImage& picture, const std::string& fileName, const Uuid& id);
  std::string pictureFailure() const;
  void showSnapshotSuggestion(const SnapshotSuggestionUpdate& update,
                              std::optional<BitmapImage> picture);
  CaptionColor colorOf(const TavroProfile& profile) const;

  // The loop, the tick and the frame grab (tavro_identification_detection.cpp).
  void runDetectPass(const std::shared_ptr<DetectLoop>& loop);
  void schedulePass(const std::shared_ptr<DetectLoop>& loop, double seconds);
  void cancelLoop();
  void detectTick(std::function<void()> done);
  bool mayDetect() const;
  void judge(const FrameDelivery& delivery);
  // `generation` is the frame store's when the tick began.
  void grabDetectionFrame(int64_t generation, std::function<void(FrameDelivery)> done);
  void waitForFrame(double startedAt, int64_t generation,
                    std::function<void(FrameDelivery)> done);
  FrameDelivery afterWait();
  void fetchDetectionFrame(std::optional<std::string> bundleID, int64_t generation);
  void finishCapture(uint64_t capture, std::optional<TavroWindowFrame> frame);
  std::optional<TavroWindowFrame> streamFrame() const;
  void abandonCapture();
  // A new epoch of the frame store: the capture under way and a picture waiting are dropped.
  void dropAwaitedFrame();
  // Work for later on the main thread that does nothing once the component is gone.
  void after(double seconds, std::function<void()> work);

  // Verdicts (tavro_identification_decisions.cpp).
  void logDetectTick(const std::string& window, int width, int height, std::optional<double> age,
                     std::optional<float> drift, const DetectionTick& tick);
  void applyDetectionTiming(const DetectionTick& tick);
  void switchActiveProfile(const TavroProfile& profile, std::optional<float> distance,
                           std::optional<Date> stretchStart, bool fromSavedSnapshot);
  void enterUnknown(Date streakStart);
  // Finalizes the tavro's open hypothesis; the index of the line it committed, if any.
  std::optional<size_t> commitLiveLine();
  void setActive(ActiveTavroProfile active);
  void setTavroUnknown(bool unknown);
  void setTavroChoice(const std::string& choice);

  // Relabelling (tavro_identification_relabel.cpp).
  void relabelUnassignedLines(const TavroProfile& profile);
  void relabelDefaultTavroLines(const std::string& name);
  void relabelDetectedStretch(const TavroProfile& profile, Date stretchStart,
                              std::optional<size_t> liveIndex);
  void relabelTavroStretch(const std::string& label, const LineColorStamp& stamp,
                           Date stretchStart, std::optional<size_t> liveIndex,
                           std::optional<Uuid> leader);
  using RelabelGroups = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;
  void addToGroups(RelabelGroups& groups, const DisplayLine& line) const;
  void writeRelabels(const RelabelGroups& groups, const std::string& label);

  Date now() const;

  TavroIdentificationHost& host_;
  Scheduler& main_;
  const Clock& clock_;
  ImageCodec& codec_;
  WindowFrameCapture& windows_;
  std::optional<std::filesystem::path> library_;

  std::vector<TavroProfile> profiles_;
  std::string tavroChoice_ = "auto";
  bool tavroUnknown_ = false;
  std::string tavroNotice_;
  std::optional<SnapshotSuggestionBanner> snapshotSuggestion_;
  ActiveTavroProfile active_;

  TavroDetector detector_;
  SnapshotPrints prints_;
  DetectionFrames<TavroWindowFrame> frames_;
  SnapshotSuggestionWatch watch_;
  std::optional<BitmapImage> snapshotCandidate_;
  bool retriedEmptyPrints_ = false;
  bool adoptedDetectedName_ = false;
  std::optional<Date> agreementStarted_;
  std::optional<Date> unknownSince_;
  std::optional<Uuid> unknownLeader_;

  std::shared_ptr<DetectLoop> loop_;
  // The one window capture the frame store waits for, and its deadline.
  struct Capture {
    uint64_t number = 0;
    int64_t generation = 0;
    CancelHandle deadline;
  };
  std::optional<Capture> capture_;
  uint64_t captures_ = 0;

  // Checked by timers and capture answers, so nothing runs once the component is gone.
  std::shared_ptr<TavroIdentification*> alive_;
};

}  // namespace quillory

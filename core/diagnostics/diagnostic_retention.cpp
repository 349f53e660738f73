/*
 * Sweeps a folder of diagnostic logs. apply lists the folder and records each entry's size and
 * modification time, prune chooses names from that list without touching the disk, and apply then
 * unlinks them. prune goes by age first and by total size second, so files already chosen for
 * their age do not count towards the size limit.
 */
#include "core/diagnostics/diagnostic_retention.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace quillory::DiagnosticRetention {

namespace {

bool isLog(std::string_view name) {
  return name.starts_with("diagnostics-") && name.ends_with(".log");
}

Date modificationDate(const struct stat& info) {
  using namespace std::chrono;
  return Date(duration_cast<system_clock::duration>(seconds(info.st_mtim.tv_sec) +
                                                    nanoseconds(info.st_mtim.tv_nsec)));
}

}  // namespace

std::vector<std::string> prune(const std::vector<File>& files, Date now) {
  std::vector<std::size_t> logs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (isLog(files[i].name)) logs.push_back(i);
  }
  std::set<std::size_t> doomed;
  std::vector<std::size_t> rest;
  for (std::size_t i : logs) {
    // A file exactly maxAge old stays.
    if (secondsBetween(files[i].modified, now) > maxAge) {
      doomed.insert(i);
    } else {
      rest.push_back(i);
    }
  }
  // Oldest first, because the size loop below removes from the front; files with equal times keep
  // their listed order.
  std::stable_sort(rest.begin(), rest.end(), [&](std::size_t a, std::size_t b) {
    return files[a].modified < files[b].modified;
  });
  int64_t total = 0;
  for (std::size_t i : rest) total += files[i].bytes;
  // With three logs of 52428800 bytes the total is 157286400; dropping the oldest leaves
  // 104857600, which is exactly the limit, so the loop stops there.
  for (std::size_t i : rest) {
    if (total <= maxTotalBytes) break;
    doomed.insert(i);
    total -= files[i].bytes;
  }
  std::vector<std::string> names;
  for (std::size_t i : logs) {
    if (doomed.count(i)) names.push_back(files[i].name);
  }
  return names;
}

void apply(const std::filesystem::path& directory, Date now) {
  DIR* listing = ::opendir(directory.c_str());
  if (!listing) return;
  std::vector<File> files;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.starts_with(".")) continue;
    // These values stand if stat fails: an age of zero cannot exceed maxAge, and zero bytes add
    // nothing to the total.
    File file{name, 0, now};
    struct stat info;
    if (::stat((directory / name).c_str(), &info) == 0) {
      file.bytes = static_cast<int64_t>(info.st_size);
      file.modified = modificationDate(info);
    }
    files.push_back(std::move(file));
  }
  ::closedir(listing);
  for (const std::string& name : prune(files, now)) {
    // unlink, not remove: a folder that happens to carry a log's name is never emptied.
    ::unlink((directory / name).c_str());
  }
}

}  // namespace quillory::DiagnosticRetention

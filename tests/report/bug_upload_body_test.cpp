/*
 * Checks the multipart/form-data body of a bug report upload byte for byte. The text fields come
 * first, then the full report text, the archive and one part per screenshot, and a closing
 * boundary line ends the body. The boundary passed to body() must be the one announced by
 * contentType(), or the receiver cannot split the parts.
 */
#include "report/bug_upload_body.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace quillory {
namespace {

BugReport smallReport() {
  BugReport report;
  // The outer spaces show that the form field carries the summary as typed, while the report text
  // trims it.
  report.summary = " Frozen ";
  report.whatHappened = "Stopped";
  report.category = BugReportCategory::pushToTalk;
  report.machine.version = "1.0";
  report.machine.build = "7";
  report.machine.macOS = "Debian";
  report.machine.model = "Box";
  report.machine.chip = "x86_64";
  // The input device has no form field of its own and travels only inside the report text.
  report.machine.inputDevice = "Mic";
  return report;
}

TEST(BugUploadBody, MatchesTheHandWrittenBytes) {
  const BugReport report = smallReport();
  // Explicit lengths keep these literals binary: the archive below ends in two zero bytes, which a
  // plain C string would drop. The leading bytes of an image decide its file name and content
  // type.
  const std::string png("\x89PNG\r\n\x1A\nP", 9);
  const std::string jpeg("\xFF\xD8\xFFJ", 4);
  const std::string unknown("??", 2);
  const std::string archive("PK\x05\x06\0\0", 6);
  const std::string body = BugUpload::body("Boundary-X", archive, report, {png, jpeg, unknown});

  // Taken from the report itself, so this test checks where the text is placed and not its
  // wording.
  const std::string text = report.reportText();
  // Empty fields are still sent. For steps, the blank line that ends the headers is followed at
  // once by the line break that ends the value, hence three line breaks in a row.
  const std::string expected =
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"summary\"\r\n\r\n Frozen \r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"category\"\r\n\r\nPush-to-talk\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"whatHappened\"\r\n\r\nStopped\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"steps\"\r\n\r\n\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"expected\"\r\n\r\n\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"contact\"\r\n\r\n\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"version\"\r\n\r\n1.0\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"build\"\r\n\r\n7\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"macOS\"\r\n\r\nDebian\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nBox\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"chip\"\r\n\r\nx86_64\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"report\"\r\n\r\n" +
      text +
      "\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"archive\"; "
      "filename=\"report.zip\"\r\n"
      "Content-Type: application/zip\r\n\r\n" +
      archive +
      "\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"image\"; "
      "filename=\"screenshot.png\"\r\n"
      "Content-Type: image/png\r\n\r\n" +
      png +
      "\r\n"
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"image\"; "
      "filename=\"screenshot.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n" +
      jpeg +
      "\r\n"
      // Bytes of no known kind are labelled as PNG.
      "--Boundary-X\r\nContent-Disposition: form-data; name=\"image\"; "
      "filename=\"screenshot.png\"\r\n"
      "Content-Type: image/png\r\n\r\n" +
      unknown +
      "\r\n"
      "--Boundary-X--\r\n";
  EXPECT_EQ(body, expected);
}

TEST(BugUploadBody, WithoutScreenshotsTheClosingLineFollowsTheArchive) {
  const std::string body = BugUpload::body("B", "ZIP", smallReport(), {});
  // The archive's own line break comes before the closing boundary, which has two more hyphens at
  // its end.
  EXPECT_TRUE(body.ends_with("Content-Type: application/zip\r\n\r\nZIP\r\n--B--\r\n"));
  EXPECT_EQ(body.find("name=\"image\""), std::string::npos);
}

TEST(BugUploadBody, AppendFieldWritesOnePart) {
  std::string body = "start";
  // The part is added behind what the body already holds and ends with a line break, so the next
  // boundary can follow directly.
  BugUpload::appendField("contact", "a@b.c", "Boundary-1", body);
  EXPECT_EQ(
      body,
      "start--Boundary-1\r\nContent-Disposition: form-data; name=\"contact\"\r\n\r\na@b.c\r\n");
}

TEST(BugUploadBody, BoundaryIsFreshUpperCaseUuidEachTime) {
  // The fixed 4 and the choice of 8, 9, A or B are the version and variant digits of a random
  // UUID.
  const std::regex shape(
      "Boundary-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string boundary = BugUpload::makeBoundary();
    EXPECT_TRUE(std::regex_match(boundary, shape)) << boundary;
    seen.insert(boundary);
  }
  // The set drops duplicates, so a size of 50 means that no boundary came twice.
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(BugUpload::contentType("Boundary-1"), "multipart/form-data; boundary=Boundary-1");
}

}  // namespace
}  // namespace quillory

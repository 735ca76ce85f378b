/*
 * Runs the single file slot on an in-memory copy: open reads through the platform or starts an
 * empty buffer, readNumber and writeLine work on that buffer, and closing an output or append file
 * hands it back to the platform whole. Misuse and failed operations leave through fail as a
 * Failure, except in tryClose, which returns the write's result. The check method stands apart
 * from the slot, splits and scans items as readNumber does, and reports problems as text.
 */
#include "core/file_slot.h"

#include <algorithm>

#include "core/control.h"
#include "core/number_text.h"

namespace kl {
namespace {

[[noreturn]] void illegalFunctionCall() {
  fail("Illegal function call");
}

bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The next comma- or line-separated item of a file's text, skipping the
// blanks and line ends before it; nothing when the text is used up.
std::optional<std::string_view> nextFileItem(std::string_view bytes, std::size_t& at) {
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\r' || bytes[at] == '\n')) ++at;
  if (at >= bytes.size()) return std::nullopt;
  std::size_t end = bytes.find_first_of(",\r\n", at);
  if (end == std::string_view::npos) end = bytes.size();
  std::string_view item = bytes.substr(at, end - at);
  // A comma is consumed but a line end is left for the next call to skip: in "5,7" the first call
  // returns "5" and moves to index 2. Two commas in a row therefore give an empty item.
  at = end < bytes.size() && bytes[end] == ',' ? end + 1 : end;
  return item;
}

// Without the character, find returns npos and the whole text is kept.
std::string_view beforeEndOfFile(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\x1a'));
}

void checkFileError(FileStatus status) {
  if (status != FileStatus::ok) fail(fileStatusMessage(status));
}

}  // namespace

std::string fileStatusMessage(FileStatus status) {
  switch (status) {
    case FileStatus::ok:
      return {};
    case FileStatus::notFound:
      return "File not found";
    case FileStatus::diskFull:
      return "Disk full";
    case FileStatus::writeProtected:
      return "Disk Write Protect";
    case FileStatus::tooLarge:
    case FileStatus::ioError:
      return "Device I/O Error";
  }
  // Reached only by a status value outside the cases above.
  return "Device I/O Error";
}

// Only the first letter of the mode counts, in either case. Output mode touches nothing on disk
// here.
void FileSlot::open(std::string_view name, std::string_view mode) {
  if (file_ || mode.empty()) illegalFunctionCall();
  OpenFile open;
  open.name = std::string(name);
  switch (mode.front()) {
    case 'O':
    case 'o':
      open.mode = FileMode::output;
      break;
    case 'A':
    case 'a': {
      open.mode = FileMode::append;
      FileRead old = platform_.readFile(name, kLimit);
      if (old.status != FileStatus::notFound) checkFileError(old.status);
      // Writing starts over the end-of-file character that ends the file,
      // on a line of its own: a last line without its end (a file made by
      // hand) would otherwise run on into the new one's first number.
      open.bytes = beforeEndOfFile(old.bytes);
      if (!open.bytes.empty() && open.bytes.back() != '\n') open.bytes += "\r\n";
      break;
    }
    case 'I':
    case 'i': {
      open.mode = FileMode::input;
      FileRead old = platform_.readFile(name, kLimit);
      checkFileError(old.status);
      open.bytes = beforeEndOfFile(old.bytes);
      break;
    }
    default:
      fail("Bad file mode");
  }
  // Stored last, so an open that fails leaves the slot empty.
  file_ = std::move(open);
}

void FileSlot::writeLine(std::string_view text) {
  if (!file_ || file_->mode == FileMode::input) fail("Bad file mode");
  file_->bytes.append(text);
  file_->bytes.append("\r\n");
}

// Text after the number in an item is ignored: "12x" gives 12 here, while check reports it as
// damaged.
float FileSlot::readNumber() {
  if (!file_ || file_->mode != FileMode::input) fail("Bad file mode");
  std::optional<std::string_view> item = nextFileItem(file_->bytes, file_->read);
  if (!item) fail("Input past end");
  ScanResult scanned = scanNumber(*item);
  if (scanned.overflow) fail("Overflow");
  return scanned.number;
}

// Stops at the first problem, keeping the numbers read before it; items beyond `count` are not
// looked at.
FileCheck FileSlot::check(std::string_view name, int count) {
  FileCheck check;
  FileRead read = platform_.readFile(name, kLimit);
  const std::string shownName(name);
  switch (read.status) {
    case FileStatus::notFound:
      return check;
    case FileStatus::tooLarge:
      check.exists = true;
      check.problem = shownName + " is too large to be a saved game";
      return check;
    case FileStatus::ok:
      check.exists = true;
      break;
    default:
      // Only notFound counts as missing, so a file that fails to read still exists for the caller.
      check.exists = true;
      check.problem = shownName + " cannot be read";
      return check;
  }
  std::string_view bytes = beforeEndOfFile(read.bytes);
  std::size_t at = 0;
  for (int i = 1; i <= count; ++i) {
    std::optional<std::string_view> item = nextFileItem(bytes, at);
    if (!item) {
      check.problem =
          shownName + " is damaged: it holds fewer than " + std::to_string(count) + " numbers";
      return check;
    }
    ScanResult scanned = scanNumber(*item);
    // When scanNumber finds no number it leaves the text whole, so the rest must be shorter than
    // the item; "12x" fails because "x" remains.
    bool isNumber = scanned.rest.size() < item->size() && isBlank(scanned.rest);
    if (!isNumber || scanned.overflow) {
      check.problem = shownName + " is damaged: item " + std::to_string(i) +
                      (isNumber ? " is too large for the game's numbers" : " is not a number");
      return check;
    }
    check.numbers.push_back(scanned.number);
  }
  return check;
}

void FileSlot::close() {
  checkFileError(tryClose().status);
}

FileWrite FileSlot::tryClose() {
  if (!file_) return {};
  OpenFile open = std::move(*file_);
  // Emptied before the write, so the slot is free again even if replaceFile fails.
  file_.reset();
  if (open.mode == FileMode::input) return {};
  // open cuts the text at this character, so a later append continues before it.
  open.bytes.push_back('\x1a');
  return platform_.replaceFile(open.name, open.bytes);
}

}  // namespace kl

// Finding a drop-file kind in the table: by the end of the drop file's name
// (as the start-up chooses the reader) or by the kind itself (as the exit
// chooses the writer).
#include <string_view>

#include "dropfiles/drop_files.h"

namespace {

// The last n characters (the whole text when it is shorter).
std::string_view lastChars(std::string_view text, size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

bool nameMatches(const DropFileNameTest& test, std::string_view path) {
  const std::string_view tail = lastChars(path, test.tailLength);
  return test.containedInTail ? tail.find(test.text) != std::string_view::npos : tail == test.text;
}

}  // namespace

const DropFileKindEntry* DropFileEntryForPath(std::string_view dropFilePath) {
  for (const DropFileKindEntry& entry : kDropFileKinds) {
    if (nameMatches(entry.nameTest, dropFilePath)) return &entry;
  }
  return nullptr;
}

const DropFileKindEntry* DropFileEntryForKind(DropKind kind) {
  for (const DropFileKindEntry& entry : kDropFileKinds) {
    if (entry.kind == kind) return &entry;
  }
  return nullptr;
}

DropKind DropFileKindForPath(std::string_view dropFilePath) {
  const DropFileKindEntry* entry = DropFileEntryForPath(dropFilePath);
  return entry == nullptr ? DropKind::None : entry->kind;
}

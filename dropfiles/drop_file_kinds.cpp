// Finding a drop-file kind in the table: by the end of the drop file's name
// (as the start-up chooses the reader) or by the kind itself (as the exit
// chooses the writer); the files a kind writes back.
#include <string>
#include <string_view>

#include "dropfiles/drop_files.h"
#include "platform/files.h"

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

std::vector<std::string> DropFilesWrittenBack(DropKind kind, std::string_view dropFilePath) {
  switch (kind) {
    case DropKind::None: return {};
    case DropKind::UserinfoDat: return {DoorSysBesideUserinfo(dropFilePath)};
    case DropKind::UsersSys:
      return {std::string(dropFilePath), PcboardSysBesideUsersSys(dropFilePath)};
    default: return {std::string(dropFilePath)};
  }
}

void RemoveDropFileTemporaries(DropKind kind, std::string_view dropFilePath) {
  // One that cannot be removed harms nothing and must not stop the door.
  for (const std::string& path : DropFilesWrittenBack(kind, dropFilePath))
    (void)RemoveDeadTemporaries(path);
}

// DOS-style files on a case-sensitive file system.
//
// An existing file is found whatever the case of each path component (an
// exact match first); a new file gets the name as the program spells it.
// Backslashes count as separators. Text files are written with CR LF; reading
// accepts CR LF or LF, and a Ctrl-Z ends a text file. Files rewritten whole
// are replaced atomically: written beside themselves, flushed, renamed.
//
// Functions that can fail return 0 or the error number of the run-time error
// table (53 missing file, 62 read past the end, 61 disk full, 76 missing
// directory, 70 no permission, 75 path/file access error, 57 device I/O).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Maps an errno value onto the run-time error table.
int DosErrorFromErrno(int err);

// The path as it exists on disk when some spelling of it does; otherwise the
// path with its existing directories resolved and the last component as given.
std::string ResolveDosPath(std::string_view path);

bool FileOpensForReading(std::string_view path);
// Length in bytes, or -1 when the file cannot be found.
long long DosFileLength(std::string_view path);

// Whole file as bytes.
int ReadWholeFile(std::string_view path, std::string& bytes);
// The lines of a DOS text file, without their line ends; reading stops at a
// Ctrl-Z. A last line without a line end still counts. At most maxLines are
// split off (a damaged file of millions of line ends then costs no more
// than its size).
int ReadDosTextLines(std::string_view path, std::vector<std::string>& lines,
                     size_t maxLines = SIZE_MAX);
// Splits bytes into lines as ReadDosTextLines does.
std::vector<std::string> SplitDosText(std::string_view bytes, size_t maxLines = SIZE_MAX);
// The text with CR, LF and Ctrl-Z turned into blanks, so that it stays one
// line of a DOS text file and cannot end the file early on reading.
std::string DosLineSafe(std::string text);
// Joins lines with CR LF after each.
std::string JoinDosLines(const std::vector<std::string>& lines);

// Replaces the file atomically with the bytes (an existing file keeps its
// real name on disk, its owner and its permissions; a new one is made with
// newFileMode, less the umask).
int WriteFileAtomically(std::string_view path, std::string_view bytes, unsigned newFileMode = 0666);
// Appends bytes, creating the file when missing.
int AppendToFile(std::string_view path, std::string_view bytes);
int DeleteDosFile(std::string_view path);

// Fixed-record access (the file is opened, used and closed by the caller).
struct RecordFile {
  int fd = -1;
};
// Opens for reading and writing, creating the file when missing.
int OpenRecordFile(std::string_view path, RecordFile& file, bool create);
int ReadRecordAt(RecordFile& file, long long offset, void* data, size_t size);
int WriteRecordAt(RecordFile& file, long long offset, const void* data, size_t size);
long long RecordFileLength(RecordFile& file);
// Cuts the file back to the length: a record added at the end that could
// not be written whole is taken back, so no part of it stays behind.
int TruncateRecordFile(RecordFile& file, long long length);
void CloseRecordFile(RecordFile& file);

// Removes the temporaries that WriteFileAtomically leaves beside the file
// when it is killed before its rename (".<name>.<pid>.<n>.tmp", the name in
// any case). Only for a caller that holds the lock every writer of the file
// takes, so that no temporary can still be on its way. Returns 0 or a
// run-time error number.
int RemoveStaleTemporaries(std::string_view path);
// The same for a file that no lock guards (a drop file in the BBS's node
// directory): only the temporaries of processes that are gone are removed,
// never one that a live process may still be writing.
int RemoveDeadTemporaries(std::string_view path);
// Writes the bytes at the offset in one pwrite(2), so that a write cut short
// cannot leave part of a record old and part new; a short write is a full
// disk (61).
int WriteRecordWhole(RecordFile& file, long long offset, const void* data, size_t size);

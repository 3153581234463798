// A journal's END line as the door seals its text (FNV-1a over everything
// before it), for tests that write journals the door's own writer would not:
// of another version, or naming what no journal of the door may name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string SealedJournal(const std::string& text, size_t entries) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char sum[17];
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(hash));
  return text + "END " + std::to_string(entries) + " " + sum + "\r\n";
}

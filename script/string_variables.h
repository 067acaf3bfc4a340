// qnStrVarTable: the game's string variables, texts numbered by a 32-bit id.
// Scripts set and read them, texts shown to the player name them as "$str<id>",
// and the table is saved with the game.
//
// Saved form (little-endian): int32 n, then n entries in ascending id order,
// each an int32 id and the text with its NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class qnStrVarTable {
 public:
  int32_t Count() const { return static_cast<int32_t>(texts_.size()); }
  // The n-th entry in id order (from 0): its text, or null past the end.
  // text and id receive copies when given.
  const char* GetNth(int32_t n, std::string* text, int32_t* id) const;
  // The text of an id, or null when absent; text receives a copy when given.
  const char* Get(int32_t id, std::string* text) const;
  // Replaces or inserts; returns 1.
  int Set(int32_t id, const char* text);

  // Copies source into destination (capacity bytes) with every "$str<integer>"
  // replaced by that variable's text (nothing for an absent id), one level
  // deep, and ends it with two NULs. A result that does not fit is cut (on a
  // character boundary) so the two NULs still fit. Returns 1; 0 when an
  // argument is null or the capacity is below 2.
  int ExpandRefs(const char* source, char* destination, size_t capacity) const;

  // Writes the saved form when destination is given and capacity holds it
  // (else writes nothing and returns 0). Returns the saved form's size plus 8,
  // the spare that callers sizing a buffer with it rely on.
  size_t Serialize(uint8_t* destination, size_t capacity) const;
  // Empties the table and reads the saved form. Reading stops at the first
  // entry that does not fit the size (a truncated or damaged save); the
  // entries before it are kept. 0 for a null source (table untouched), else 1.
  int Restore(const uint8_t* data, size_t size);

  void Destroy() { texts_.clear(); }

 private:
  std::map<int32_t, std::string> texts_;
};

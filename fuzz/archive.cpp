// Any bytes as an archive: the directory reader must refuse what does not fit
// the file, and every entry it lets open must read within its bounds, plain
// or enciphered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/archive.h"
#include "core/big_file.h"
#include "fuzz/fuzz_scratch_file.h"

// An archive that Open refuses is a normal result; an abort marks a broken rule of the reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = qvrfuzz::WriteScratch("fuzz.int", data, size);
  qnArchive archive;
  // The lowest bit of the length chooses the seed, so both settings are reached without using up
  // input bytes.
  archive.SetNameSeed(size & 1 ? "CODE" : "");
  if (!archive.Open(path.c_str())) return 0;
  uint64_t directory_end = kArchiveHeaderSize + uint64_t{archive.GetEntryCount()} * kArchiveEntrySize;
  if (directory_end > size) std::abort();
  std::vector<uint8_t> buffer(4096);
  // At most 64 entries are tried, which bounds the time one input can take.
  uint32_t count = archive.GetEntryCount() < 64 ? archive.GetEntryCount() : 64;
  for (uint32_t i = 0; i < count; ++i) {
    const qnArchiveEntry* entry = archive.GetDirectoryEntry(i);
    // The name must end within its field, as it is passed on below as a C string.
    if (!entry || entry->name[kArchiveNameSize - 1] != '\0') std::abort();
    qnArchiveHandle* h = archive.OpenEntryByIndex(i);
    if (!h) continue;
    // Added in 64 bits, so a huge offset plus size cannot wrap and pass the check.
    if (uint64_t{entry->offset} + entry->size > size) std::abort();
    // Read sizes vary from 1 to 13 bytes: entry 0 reads 1 at a time, entry 1 reads 8, entry 2
    // reads 2.
    uint32_t step = 1 + (i * 7) % 13;
    uint32_t total = 0;
    for (int reads = 0; reads < 64; ++reads) {
      int32_t n = archive.ReadEntry(buffer.data(), h, step);
      if (n < 0 || static_cast<uint32_t>(n) > step) std::abort();
      if (n == 0) break;
      total += static_cast<uint32_t>(n);
    }
    if (total > entry->size) std::abort();
    // A read from the very end of the entry, asking for far more than is left.
    archive.SeekEntry(entry->size, h);
    archive.ReadEntry(buffer.data(), h, static_cast<uint32_t>(buffer.size()));
    archive.CloseEntry(h);
  }
  qnBigFile by_name(&archive);
  if (count > 0 && by_name.Open(archive.GetDirectoryEntry(count - 1)->name, kFileReadExisting)) {
    by_name.Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
  }
  return 0;
}

// Reading a 50 MiB archive entry, plain and enciphered, against the same bytes
// read from a plain file and copied with memcpy, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_scale.h"
#include "core/archive.h"
#include "platform/os/by_path_files.h"
#include "platform/os/file_io.h"
// The fixture writer of the tests, built into this program: the release build
// that runs benchmarks has no test support library.
#include "authoring/archive_writer.h"

namespace {

const size_t kEntrySize = qvrbench::Scaled(50u << 20, 256u << 10);

// One payload in three forms on disk, plus the copy in memory that serves as the source for memcpy
// and as the expected result of the archive reads.
struct Fixture {
  std::string folder;
  std::string plain_archive;
  std::string enciphered_archive;
  std::string plain_file;
  std::string bytes;

  Fixture() {
    std::random_device random;
    // The random suffix keeps runs at the same time out of each other's folder.
    folder = (std::filesystem::temp_directory_path() / ("qvr-bench-archive-" + std::to_string(random()))).string();
    std::filesystem::create_directories(folder);
    bytes.resize(kEntrySize);
    uint32_t x = 12345;
    // A linear congruential generator with a fixed seed, so each run gets the same bytes. Unsigned
    // arithmetic wraps at 32 bits, and the top byte is taken because the low bits of such a
    // generator repeat after short periods.
    for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    qvrauthor::ArchiveWriter plain;
    plain.Add("MOVIE.DAT", bytes);
    plain_archive = plain.WriteTo(folder + "/plain.int");
    qvrauthor::ArchiveWriter enciphered;
    // The text must match the name seed that ReadEntry sets.
    enciphered.SetEnciphered(777, "BENCH");
    enciphered.Add("MOVIE.DAT", bytes);
    enciphered_archive = enciphered.WriteTo(folder + "/enciphered.int");
    plain_file = folder + "/movie.dat";
    pf::FileHandle out;
    pf::by_path::OpenFile(out, plain_file, pf::FileAccess::kWrite, pf::FileDisposition::kCreateAlways);
    out.Write(bytes.data(), bytes.size());
  }
  ~Fixture() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which would end the
    // program from a destructor.
    std::filesystem::remove_all(folder, ignored);
  }
};

Fixture& GetFixture() {
  // Built on the first call and shared by the benchmarks after that; the folder goes when the
  // static is destroyed at exit.
  static Fixture fixture;
  return fixture;
}

// Times opening, reading and closing the entry; opening the archive and allocating the buffer stay
// outside the loop.
void ReadEntry(benchmark::State& state, const std::string& path) {
  qnArchive archive;
  archive.SetNameSeed("BENCH");
  if (!archive.Open(path.c_str())) {
    state.SkipWithError("archive did not open");
    // SkipWithError only marks the run as failed, so the return is what keeps the loop from using
    // an archive that did not open.
    return;
  }
  std::vector<char> out(kEntrySize);
  for (auto _ : state) {
    // The entry was added as "MOVIE.DAT", so this relies on the names matching whatever their
    // case.
    qnArchiveHandle* h = archive.OpenEntry("movie.dat");
    int32_t n = archive.ReadEntry(out.data(), h, static_cast<uint32_t>(out.size()));
    archive.CloseEntry(h);
    if (n != static_cast<int32_t>(kEntrySize)) state.SkipWithError("short read");
    benchmark::DoNotOptimize(out.data());
  }
  // Runs after the timed loop, so comparing the contents costs nothing in the result. It checks
  // what the last iteration left in the buffer.
  if (std::memcmp(out.data(), GetFixture().bytes.data(), kEntrySize) != 0) state.SkipWithError("wrong bytes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntrySize));
}

void BM_ArchiveEntryPlain(benchmark::State& state) { ReadEntry(state, GetFixture().plain_archive); }
void BM_ArchiveEntryEnciphered(benchmark::State& state) { ReadEntry(state, GetFixture().enciphered_archive); }

// Reference: the same bytes from a plain file.
void BM_PlainFileRead(benchmark::State& state) {
  std::vector<char> out(kEntrySize);
  for (auto _ : state) {
    // Opened anew in each iteration, so the open is timed along with the read.
    pf::FileHandle file;
    pf::by_path::OpenFile(file, GetFixture().plain_file, pf::FileAccess::kRead, pf::FileDisposition::kOpenExisting);
    if (file.Read(out.data(), out.size()) != static_cast<int64_t>(kEntrySize)) state.SkipWithError("short read");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntrySize));
}

// Reference: copying the bytes already in memory.
void BM_Memcpy(benchmark::State& state) {
  // Fetched before the loop, so building the fixture is not timed here.
  const std::string& in = GetFixture().bytes;
  std::vector<char> out(kEntrySize);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), kEntrySize);
    // Makes the buffer count as used; otherwise the compiler could drop a copy whose result is not
    // read.
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntrySize));
}

BENCHMARK(BM_ArchiveEntryPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveEntryEnciphered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

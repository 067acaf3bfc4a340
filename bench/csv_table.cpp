// Parsing a 5,000-row CSV table into cells against a plain byte scan that
// splits the same text at commas and line breaks into the same number of
// strings, in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "script/csv_table.h"

namespace {

// 5,000 rows of a gallery table: a mark, a key, names, numbers and a quoted
// caption with a comma in it (the plain scan splits that one cell in two).
std::string MakeTable() {
  std::string text;
  for (int row = 0; row < 5000; ++row) {
    const std::string n = std::to_string(row);
    text +=
        "\x81\x9B,key" + n + ",ev" + n + "a,ev" + n + "b," + n + ",\"caption " + n + ", part\",\x82\xA0\x82\xA2\r\n";
  }
  return text;
}

void BM_CsvTableParse(benchmark::State& state) {
  const std::string text = MakeTable();
  qnCsvTable table;
  for (auto _ : state) {
    table.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(table.RowCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_PlainByteScanSplit(benchmark::State& state) {
  const std::string text = MakeTable();
  std::vector<std::vector<std::string>> rows;
  for (auto _ : state) {
    rows.clear();
    std::vector<std::string> row;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == ',' || c == '\n' || c == '\r') {
        row.emplace_back(text, start, i - start);
        start = i + 1;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') start = ++i + 1;
        if (c != ',') rows.push_back(std::move(row)), row.clear();
      }
    }
    benchmark::DoNotOptimize(rows.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_CsvTableParse);
BENCHMARK(BM_PlainByteScanSplit);

}  // namespace

BENCHMARK_MAIN();

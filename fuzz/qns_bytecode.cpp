// Any bytes as the code of a well-formed compiled script, run for a bounded
// number of instructions: every instruction, operand form, frame, jump and
// native call must stay inside the script's memory. The first two bytes
// choose the sizes of the globals and the stack; a text with references
// sits at data offset 16 for the formatting native.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/zlib_buffer.h"
#include "fuzz/script_fuzz_natives.h"
#include "script/script_vm.h"

namespace {

void Put(std::vector<uint8_t>& image, size_t at, uint32_t v) { std::memcpy(image.data() + at, &v, 4); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 16) return 0;
  const uint32_t globals = 64u + data[0] * 4u;  // room for the text at 16
  const uint32_t stack = data[1] * 4u;
  const uint8_t* code = data + 2;
  const size_t code_size = size - 2;
  static const char kText[] = "v=%d[G0] %s[G16] %5.2f[L4] %x[H8]";

  std::vector<uint8_t> image(52 + code_size);
  std::memcpy(image.data() + 52, code, code_size);
  while (image.size() % 4) image.push_back(0);
  const size_t table = image.size();
  image.resize(table + 8);
  image.insert(image.end(), kText, kText + sizeof kText);
  std::memcpy(image.data(), "QNS\0", 4);
  Put(image, 12, 52);
  Put(image, 16, static_cast<uint32_t>(code_size));
  Put(image, 20, static_cast<uint32_t>(table));
  Put(image, 24, 1);
  Put(image, 32, globals);
  Put(image, 36, stack);
  Put(image, 48, static_cast<uint32_t>(image.size() - 52));
  Put(image, table, 8);
  Put(image, table + 4, 16);

  std::vector<uint8_t> file(52 + DeflateBound(image.size()));
  std::memcpy(file.data(), image.data(), 52);
  const int32_t packed = DeflateBuffer(file.data() + 52, static_cast<uint32_t>(file.size() - 52), image.data() + 52,
                                       static_cast<uint32_t>(image.size() - 52));
  if (packed < 0) __builtin_trap();
  file.resize(52 + static_cast<size_t>(packed));

  uint8_t host[64] = {};
  qnScriptVm vm(host, sizeof host);
  if (!vm.Load(file.data(), file.size())) __builtin_trap();  // a well-formed file must load
  fuzzscript::RunSome(vm);
  return 0;
}

// XML document natives (590-593): a script reads integers and texts out of
// an XML file of its game by element path. The script holds a parsed
// document by a handle id; the script task keeps it, so a document the
// script forgets goes with the task. Texts come back in Shift-JIS whatever
// the document's own encoding.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/handle_table.h"
#include "core/xml_document.h"
#include "script/natives_common.h"
#include "script/natives_tables_support.h"
#include "script/natives_texts_support.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

void* XmlCookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id}); }

void DestroyXmlId(void* cookie) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  auto* document = static_cast<qnXmlDocument*>(HandleTable::Global().Remove(id, HandleType::kXmlDocument));
  if (document) document->Destroy();
  delete document;
}

qnXmlDocument* XmlOf(uint32_t id) {
  return id ? HandleTable::Global().Get<qnXmlDocument>(id, HandleType::kXmlDocument) : nullptr;
}

// The expanded path cut at every "/", empty pieces dropped.
std::vector<std::string> XmlPathNames(const qnScriptVm* vm, uint32_t address) {
  const std::string_view path = ExpandIntoTextBuffer(vm, address);
  std::vector<std::string> names;
  size_t at = 0;
  while (at < path.size()) {
    const size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) names.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return names;
}

// 590 (name): parses the file, which must lie in the game or save folder;
// pushes the document's id, 0 when it cannot be read or is not well-formed.
int32_t NativeOpenXml(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  std::vector<uint8_t> bytes;
  if (!ReadConfinedScriptFile(host, ExpandIntoTextBuffer(vm, args[0]), &bytes)) return PushResult(result, 0);
  auto document = std::make_unique<qnXmlDocument>();
  if (!document->ParseMemory(bytes.data(), bytes.size()) || !document->BuildNodeTable()) return PushResult(result, 0);
  const uint32_t id = HandleTable::Global().Add(HandleType::kXmlDocument, document.get());
  if (!id) return PushResult(result, 0);
  document.release();
  ScriptHost(host)->HoldImage(XmlCookie(id), DestroyXmlId);
  return PushResult(result, static_cast<int32_t>(id));
}

// 591 (document): closes and frees it.
int32_t NativeCloseXml(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!XmlOf(args[0])) return kScriptContinue;
  if (!ScriptHost(host)->ReleaseHeldImage(XmlCookie(args[0]))) DestroyXmlId(XmlCookie(args[0]));
  return kScriptContinue;
}

// 592 (document, default, path): the element's integer, else the default.
int32_t NativeXmlInt(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnXmlDocument* document = XmlOf(args[0]);
  if (!document) return PushResult(result, Signed(args[1]));
  const std::vector<std::string> names = XmlPathNames(vm, args[2]);
  const std::vector<std::string_view> path(names.begin(), names.end());
  return PushResult(result, document->ReadIntAt(qnXmlPath(path), Signed(args[1])));
}

// 593 (document, destination, path): the element's text into the
// destination, cut to its space; an absent element leaves it as it is.
int32_t NativeXmlString(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const qnXmlDocument* document = XmlOf(args[0]);
  if (!document) return kScriptContinue;
  const std::vector<std::string> names = XmlPathNames(vm, args[2]);
  const std::vector<std::string_view> path(names.begin(), names.end());
  const qnXmlNode* node = document->FindNode(qnXmlPath(path));
  if (!node || !node->text_valid) return kScriptContinue;
  WriteScriptTextCut(vm, args[1], node->text);
  return kScriptContinue;
}

}  // namespace

void RegisterXmlNatives(qnScriptNative* table) {
  table[590] = NativeOpenXml;
  table[591] = NativeCloseXml;
  table[592] = NativeXmlInt;
  table[593] = NativeXmlString;
}

}  // namespace qn

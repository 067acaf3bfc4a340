#include "platform/os/registry.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/os/fs_user_folders.h"
#include "platform/os/fs_whole_file.h"
#include "platform/os/text_codec.h"

namespace pf {

namespace {

// The registry of a person holds a few keys; a file far larger is not ours.
constexpr uint64_t kMaxFileSize = 4u << 20;

std::mutex g_mutex;  // one reader or writer of the file at a time

struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Attribute(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!v) return std::string();
  std::string out(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return out;
}

bool IsElement(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Names are compared in UTF-8: ASCII case is all the registry ignores.
xmlNode* FindChild(xmlNode* parent, const char* element, std::string_view name_utf8) {
  for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
    if (IsElement(n, element) && EqualNoCase(Attribute(n, "name"), name_utf8)) return n;
  }
  return nullptr;
}

// The parsed file; an empty registry when there is none. Null when it exists
// but cannot be read or parsed: then nothing may be written over it.
Doc Load(const std::string& path) {
  std::string bytes;
  const WholeFileResult r = ReadWholeFile(path, kMaxFileSize, bytes);
  if (r == WholeFileResult::kMissing) {
    Doc doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlDocSetRootElement(doc.get(), xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("registry")));
    return doc;
  }
  if (r != WholeFileResult::kOk || bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  Doc doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "registry.xml", "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return nullptr;
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !IsElement(root, "registry")) return nullptr;
  return doc;
}

bool MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      const std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

}  // namespace

bool RegistryFilePath(std::string& out) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && config[0] == '/') {
    base = config;
  } else {
    std::string home;
    if (!GetHomeFolder(home)) return false;
    base = home + "/.config";
  }
  out = base + "/qvr/registry.xml";
  return true;
}

RegistryResult ReadRegistryString(std::string_view key, std::string_view name, std::string& value) {
  std::string path;
  if (!RegistryFilePath(path)) return RegistryResult::kFailed;
  std::lock_guard<std::mutex> lock(g_mutex);
  Doc doc = Load(path);
  if (!doc) return RegistryResult::kFailed;
  xmlNode* k = FindChild(xmlDocGetRootElement(doc.get()), "key", SjisToUtf8Lossy(key));
  if (!k) return RegistryResult::kNoKey;
  xmlNode* v = FindChild(k, "value", SjisToUtf8Lossy(name));
  if (!v) return RegistryResult::kNoValue;
  xmlChar* text = xmlNodeGetContent(v);
  value = Utf8ToSjisLossy(text ? reinterpret_cast<const char*>(text) : "");
  if (text) xmlFree(text);
  return RegistryResult::kOk;
}

RegistryResult WriteRegistryString(std::string_view key, std::string_view name, std::string_view value) {
  std::string path;
  if (!RegistryFilePath(path)) return RegistryResult::kFailed;
  std::lock_guard<std::mutex> lock(g_mutex);
  Doc doc = Load(path);
  if (!doc) return RegistryResult::kFailed;
  xmlNode* root = xmlDocGetRootElement(doc.get());
  const std::string key_utf8 = SjisToUtf8Lossy(key);
  const std::string name_utf8 = SjisToUtf8Lossy(name);
  xmlNode* k = FindChild(root, "key", key_utf8);
  if (!k) {
    k = xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>("key"), nullptr);
    xmlSetProp(k, reinterpret_cast<const xmlChar*>("name"), reinterpret_cast<const xmlChar*>(key_utf8.c_str()));
  }
  xmlNode* v = FindChild(k, "value", name_utf8);
  if (!v) {
    v = xmlNewChild(k, nullptr, reinterpret_cast<const xmlChar*>("value"), nullptr);
    xmlSetProp(v, reinterpret_cast<const xmlChar*>("name"), reinterpret_cast<const xmlChar*>(name_utf8.c_str()));
  }
  xmlSetProp(v, reinterpret_cast<const xmlChar*>("type"), reinterpret_cast<const xmlChar*>("string"));
  // Content set through a text node is escaped as text, whatever it holds.
  xmlNodeSetContent(v, nullptr);
  xmlAddChild(v, xmlNewText(reinterpret_cast<const xmlChar*>(SjisToUtf8Lossy(value).c_str())));
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc.get(), &out, &size, "UTF-8", 1);
  if (!out) return RegistryResult::kFailed;
  const std::string bytes(reinterpret_cast<const char*>(out), static_cast<size_t>(size));
  xmlFree(out);
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolders(folder)) return RegistryResult::kFailed;
  return WriteWholeFileAtomically(path, bytes) == WholeFileResult::kOk ? RegistryResult::kOk : RegistryResult::kFailed;
}

}  // namespace pf

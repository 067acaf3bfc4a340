#include "platform/os/registry.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/os/ascii_case.h"
#include "platform/os/by_path_files.h"
#include "platform/os/clock.h"
#include "platform/os/fs_user_folders.h"
#include "platform/os/fs_whole_file.h"
#include "platform/os/text_codec.h"

namespace pf {

namespace {

// The registry of a person holds a few keys; a file far larger is not ours.
constexpr uint64_t kMaxFileSize = 4u << 20;
// Another program's write takes milliseconds; one that holds the lock far
// longer is stuck, and this write fails rather than wait for ever.
constexpr int kLockTries = 500;
constexpr uint32_t kLockRetryMs = 10;

std::mutex g_mutex;  // one reader or writer of the file at a time in this program

struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool HasAttribute(xmlNode* node, const char* name) { return xmlHasProp(node, X(name)) != nullptr; }

std::string Attribute(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, X(name));
  if (!v) return std::string();
  std::string out(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return out;
}

std::string Content(xmlNode* node) {
  xmlChar* text = xmlNodeGetContent(node);
  std::string out(text ? reinterpret_cast<const char*>(text) : "");
  if (text) xmlFree(text);
  return out;
}

bool IsElement(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Names are compared in UTF-8: ASCII case is all the registry ignores.
xmlNode* FindChild(xmlNode* parent, const char* element, std::string_view name_utf8) {
  for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
    if (IsElement(n, element) && EqualIgnoringAsciiCase(Attribute(n, "name"), name_utf8)) return n;
  }
  return nullptr;
}

// ---- how a value is written in the file
//   <value name="n" type="string">text</value>
//   <value name="n" type="string" encoding="hex">8140</value>  (bytes that are no clean text)
//   <value name="n" type="dword">7</value>

constexpr char kHexDigits[] = "0123456789abcdef";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool FromHex(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

std::string ToHex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    out.push_back(kHexDigits[static_cast<uint8_t>(c) >> 4]);
    out.push_back(kHexDigits[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

bool ParseDword(std::string_view text, uint32_t& out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// XML holds no control characters but tab, line feed and carriage return.
bool FitsXml(std::string_view bytes) {
  for (const char c : bytes) {
    const auto u = static_cast<uint8_t>(c);
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') return false;
  }
  return true;
}

// The UTF-8 form of a CP932 text when it converts there and back unchanged
// (some characters have two codes, and a broken text has none).
bool CleanUtf8(std::string_view sjis, std::string& utf8) {
  std::string back;
  return FitsXml(sjis) && SjisToUtf8(sjis, utf8) && Utf8ToSjis(utf8, back) && back == sjis;
}

bool DecodeValue(xmlNode* node, RegistryValue& out) {
  const std::string type = HasAttribute(node, "type") ? Attribute(node, "type") : "string";
  const std::string text = Content(node);
  if (type == "dword") {
    uint32_t number = 0;
    if (!ParseDword(text, number)) return false;
    out.type = RegistryType::kDword;
    out.data.assign(4, '\0');
    for (int i = 0; i < 4; ++i) out.data[static_cast<size_t>(i)] = static_cast<char>(number >> (8 * i));
    return true;
  }
  if (type != "string") return false;
  out.type = RegistryType::kString;
  if (HasAttribute(node, "encoding")) return Attribute(node, "encoding") == "hex" && FromHex(text, out.data);
  out.data = Utf8ToSjisLossy(text);
  return true;
}

void EncodeValue(xmlNode* node, const RegistryValue& value) {
  xmlUnsetProp(node, X("encoding"));
  std::string text;
  if (value.type == RegistryType::kDword) {
    uint32_t number = 0;
    for (int i = 0; i < 4; ++i) number |= uint32_t{static_cast<uint8_t>(value.data[static_cast<size_t>(i)])} << (8 * i);
    xmlSetProp(node, X("type"), X("dword"));
    text = std::to_string(number);
  } else {
    xmlSetProp(node, X("type"), X("string"));
    if (!CleanUtf8(value.data, text)) {
      xmlSetProp(node, X("encoding"), X("hex"));
      text = ToHex(value.data);
    }
  }
  // Content set through a text node is escaped as text, whatever it holds.
  xmlNodeSetContent(node, nullptr);
  xmlAddChild(node, xmlNewText(X(text.c_str())));
}

// Every value of the file must read: a file with one that does not is not
// ours to rewrite.
bool AllValuesRead(xmlNode* root) {
  for (xmlNode* k = root->children; k; k = k->next) {
    if (!IsElement(k, "key")) continue;
    for (xmlNode* v = k->children; v; v = v->next) {
      RegistryValue ignored;
      if (IsElement(v, "value") && !DecodeValue(v, ignored)) return false;
    }
  }
  return true;
}

// The parsed file; an empty registry when there is none. Null when it exists
// but cannot be read or parsed: then nothing may be written over it.
Doc Load(const std::string& path) {
  std::string bytes;
  const WholeFileResult r = by_path::ReadWholeFile(path, kMaxFileSize, bytes);
  if (r == WholeFileResult::kMissing) {
    Doc doc(xmlNewDoc(X("1.0")));
    xmlDocSetRootElement(doc.get(), xmlNewNode(nullptr, X("registry")));
    return doc;
  }
  if (r != WholeFileResult::kOk || bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  Doc doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "registry.xml", "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return nullptr;
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !IsElement(root, "registry") || !AllValuesRead(root)) return nullptr;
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

// The file's folder locked against the writers of other programs, for the
// whole read, change and replace of one write. A lock on the folder leaves
// no file of its own behind.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) {
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; fd_ >= 0 && !locked_ && i < kLockTries; ++i) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
      } else if (errno == EWOULDBLOCK) {
        SleepMs(kLockRetryMs);
      } else if (errno != EINTR) {
        break;
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

// A name the file can hold as an attribute.
bool UsableName(std::string_view name) { return FitsXml(name) && name.find('\0') == std::string_view::npos; }

}  // namespace

bool RegistryKeyIsWithin(std::string_view key, std::string_view ancestor) {
  const std::string key_utf8 = SjisToUtf8Lossy(key);
  const std::string ancestor_utf8 = SjisToUtf8Lossy(ancestor);
  if (key_utf8.size() < ancestor_utf8.size()) return false;
  const std::string_view head = std::string_view(key_utf8).substr(0, ancestor_utf8.size());
  return EqualIgnoringAsciiCase(head, ancestor_utf8) &&
         (key_utf8.size() == ancestor_utf8.size() || key_utf8[ancestor_utf8.size()] == '\\');
}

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

RegistryResult ReadRegistryValue(std::string_view key, std::string_view name, RegistryValue& value) {
  std::string path;
  if (!RegistryFilePath(path)) return RegistryResult::kFailed;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Writers replace the file in one step, so a reader needs no turn.
  Doc doc = Load(path);
  if (!doc) return RegistryResult::kFailed;
  xmlNode* k = FindChild(xmlDocGetRootElement(doc.get()), "key", SjisToUtf8Lossy(key));
  if (!k) return RegistryResult::kNoKey;
  xmlNode* v = FindChild(k, "value", SjisToUtf8Lossy(name));
  if (!v) return RegistryResult::kNoValue;
  return DecodeValue(v, value) ? RegistryResult::kOk : RegistryResult::kFailed;
}

RegistryResult WriteRegistryValue(std::string_view key, std::string_view name, const RegistryValue& value) {
  if (!UsableName(key) || !UsableName(name)) return RegistryResult::kFailed;
  if (value.type == RegistryType::kDword ? value.data.size() != 4 : value.type != RegistryType::kString)
    return RegistryResult::kFailed;
  std::string path;
  if (!RegistryFilePath(path)) return RegistryResult::kFailed;
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolders(folder)) return RegistryResult::kFailed;
  std::lock_guard<std::mutex> lock(g_mutex);
  FolderLock folder_lock(folder);
  if (!folder_lock.locked()) return RegistryResult::kFailed;
  Doc doc = Load(path);
  if (!doc) return RegistryResult::kFailed;
  xmlNode* root = xmlDocGetRootElement(doc.get());
  const std::string key_utf8 = SjisToUtf8Lossy(key);
  const std::string name_utf8 = SjisToUtf8Lossy(name);
  xmlNode* k = FindChild(root, "key", key_utf8);
  if (!k) {
    k = xmlNewChild(root, nullptr, X("key"), nullptr);
    xmlSetProp(k, X("name"), X(key_utf8.c_str()));
  }
  xmlNode* v = FindChild(k, "value", name_utf8);
  if (!v) {
    v = xmlNewChild(k, nullptr, X("value"), nullptr);
    xmlSetProp(v, X("name"), X(name_utf8.c_str()));
  }
  EncodeValue(v, value);
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc.get(), &out, &size, "UTF-8", 1);
  if (!out) return RegistryResult::kFailed;
  const std::string bytes(reinterpret_cast<const char*>(out), static_cast<size_t>(size));
  xmlFree(out);
  return by_path::WriteWholeFileAtomically(path, bytes) == WholeFileResult::kOk ? RegistryResult::kOk
                                                                                : RegistryResult::kFailed;
}

RegistryResult ReadRegistryString(std::string_view key, std::string_view name, std::string& value) {
  RegistryValue read;
  const RegistryResult r = ReadRegistryValue(key, name, read);
  if (r == RegistryResult::kOk) value = std::move(read.data);
  return r;
}

RegistryResult WriteRegistryString(std::string_view key, std::string_view name, std::string_view value) {
  return WriteRegistryValue(key, name, RegistryValue{RegistryType::kString, std::string(value)});
}

RegistryResult ReadRegistryDword(std::string_view key, std::string_view name, uint32_t& value) {
  RegistryValue read;
  const RegistryResult r = ReadRegistryValue(key, name, read);
  if (r != RegistryResult::kOk) return r;
  if (read.data.size() > 4) return RegistryResult::kMoreData;
  value = 0;
  for (size_t i = 0; i < read.data.size(); ++i) value |= uint32_t{static_cast<uint8_t>(read.data[i])} << (8 * i);
  return RegistryResult::kOk;
}

RegistryResult WriteRegistryDword(std::string_view key, std::string_view name, uint32_t value) {
  RegistryValue number{RegistryType::kDword, std::string(4, '\0')};
  for (size_t i = 0; i < 4; ++i) number.data[i] = static_cast<char>(value >> (8 * i));
  return WriteRegistryValue(key, name, number);
}

}  // namespace pf

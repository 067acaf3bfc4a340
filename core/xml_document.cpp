#include "core/xml_document.h"

#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/text_field.h"
#include "core/util_number.h"
#include "platform/os/by_path_files.h"
#include "platform/os/fs_whole_file.h"
#include "platform/os/text_codec.h"

namespace {

// Files written by Windows tools declare "Shift_JIS" but hold code page 932
// (NEC and IBM rows, '\' at 0x5C). The parser would open the plain Shift-JIS
// table for that name and refuse those characters, so the declared names are
// made aliases of CP932 once per process, before the first parse or save.
void PrepareXmlLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    for (const char* alias : {"Shift_JIS", "Shift-JIS", "SJIS", "x-sjis", "MS_Kanji"}) {
      xmlAddEncodingAlias("CP932", alias);
    }
  });
}

// Game XML files are small; a limit keeps a stray huge file from exhausting memory.
constexpr uint64_t kMaxXmlFileSize = 64u << 20;

xmlDocPtr Doc(void* p) { return static_cast<xmlDocPtr>(p); }

const char* Chars(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
const xmlChar* XmlChars(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string_view View(const xmlChar* s) { return s ? std::string_view(Chars(s)) : std::string_view(); }

// Most names and texts of settings files are ASCII, which reads the same in
// UTF-8 and code page 932 (0x5C stays '\'): those skip the converter.
bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool ToSjis(std::string_view utf8, std::string& out) {
  if (IsAscii(utf8)) {
    out.assign(utf8);
    return true;
  }
  return pf::Utf8ToSjis(utf8, out);
}

std::string ToUtf8(std::string_view sjis) { return IsAscii(sjis) ? std::string(sjis) : pf::SjisToUtf8Lossy(sjis); }

// Names never fail: a character Shift-JIS lacks becomes '?', so such an
// element simply matches no path the engine asks for.
std::string NameToSjis(const xmlChar* name) {
  std::string_view utf8 = View(name);
  return IsAscii(utf8) ? std::string(utf8) : pf::Utf8ToSjisLossy(utf8);
}

void MakeNode(xmlNodePtr source, qnXmlNode& node);

void BuildNodeList(xmlNodePtr first, std::vector<qnXmlNode>& list) {
  for (xmlNodePtr n = first; n; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_COMMENT_NODE) continue;
    qnXmlNode& node = list.emplace_back();
    MakeNode(n, node);
  }
}

// The text a node carries itself. Declarations in a document type (the DTD,
// element, attribute and entity declarations) are records of other layouts
// that share only the first fields with a node; their text is read through
// their own type or not at all, never through the node's content field.
const xmlChar* OwnContent(xmlNodePtr source) {
  switch (source->type) {
    case XML_ELEMENT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE: return source->content;
    case XML_ENTITY_DECL: return reinterpret_cast<xmlEntityPtr>(source)->content;
    default: return nullptr;
  }
}

void MakeNode(xmlNodePtr source, qnXmlNode& node) {
  node.name = NameToSjis(source->name);
  // An element's own content is empty; its text is its first child's when that
  // child is text (so <a><b/>x</a> has no text, <a> <b/></a> has " ").
  const xmlChar* content = OwnContent(source);
  if (!content && source->type == XML_ELEMENT_NODE && source->children && source->children->type == XML_TEXT_NODE) {
    content = source->children->content;
  }
  if (content) node.text_valid = ToSjis(View(content), node.text);
  if (!node.text_valid) node.unreadable_text.assign(View(content));
  if (source->type == XML_ELEMENT_NODE) {
    for (xmlAttrPtr a = source->properties; a; a = a->next) {
      xmlChar* value = xmlNodeListGetString(source->doc, a->children, 1);
      node.attributes.push_back({std::string(View(a->name)), pf::Utf8ToSjisLossy(View(value))});
      xmlFree(value);
    }
  }
  // Entity declarations and references have children that belong to the
  // declaration, not to this element's content.
  if (source->type == XML_ELEMENT_NODE || source->type == XML_DTD_NODE) {
    BuildNodeList(source->children, node.children);
  }
}

const qnXmlNode* FindInList(const std::vector<qnXmlNode>& list, qnXmlPath path, size_t depth) {
  for (const qnXmlNode& node : list) {
    if (node.name != path[depth]) continue;
    if (depth + 1 == path.size()) return &node;
    if (const qnXmlNode* found = FindInList(node.children, path, depth + 1)) return found;
  }
  return nullptr;
}

bool WriteNodeList(const std::vector<qnXmlNode>& list, xmlNodePtr parent) {
  for (const qnXmlNode& node : list) {
    std::string name = ToUtf8(node.name);
    std::string text;
    if (node.children.empty()) text = ToUtf8(node.text);
    // The text child is escaped on output, so "&" and "<" in paths and font
    // names survive the round trip.
    xmlNodePtr element =
        xmlNewTextChild(parent, nullptr, XmlChars(name), node.children.empty() ? XmlChars(text) : nullptr);
    if (!element) return false;
    if (!WriteNodeList(node.children, element)) return false;
    for (const qnXmlAttribute& a : node.attributes) {
      std::string value = ToUtf8(a.value);
      if (!xmlNewProp(element, XmlChars(a.name), XmlChars(value))) return false;
    }
  }
  return true;
}

std::string DescribeError(const xmlError* e, const char* fallback) {
  if (!e || !e->message) return fallback;
  std::string message = e->message;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  char prefix[48];
  std::snprintf(prefix, sizeof(prefix), "line %d: ", e->line);
  return prefix + message;
}

}  // namespace

qnXmlDocument::qnXmlDocument() { PrepareXmlLibrary(); }

qnXmlDocument::~qnXmlDocument() { Destroy(); }

void qnXmlDocument::Destroy() { Close(); }

void qnXmlDocument::Close() {
  if (document_) xmlFreeDoc(Doc(document_));
  document_ = nullptr;
  nodes_.clear();
  has_node_table_ = false;
}

int qnXmlDocument::ParseMemory(const void* bytes, size_t size) {
  Close();
  last_error_.clear();
  if (!bytes || size == 0) {
    last_error_ = "empty document";
    return 0;
  }
  if (size > static_cast<size_t>(INT_MAX)) {
    last_error_ = "document too large";
    return 0;
  }
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    last_error_ = "out of memory";
    return 0;
  }
  // No network, no external DTD, no entity substitution: a game file never
  // needs to reach outside itself. Errors are collected, not printed.
  int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDocPtr doc =
      xmlCtxtReadMemory(ctxt, static_cast<const char*>(bytes), static_cast<int>(size), nullptr, nullptr, options);
  if (!doc || !ctxt->wellFormed) {
    last_error_ = DescribeError(xmlCtxtGetLastError(ctxt), "not a well-formed XML document");
    if (doc) xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return 0;
  }
  xmlFreeParserCtxt(ctxt);
  document_ = doc;
  return 1;
}

int qnXmlDocument::ParseFile(const std::string& host_path) {
  Close();
  std::string bytes;
  switch (pf::by_path::ReadWholeFile(host_path, kMaxXmlFileSize, bytes)) {
    case pf::WholeFileResult::kOk: return ParseMemory(bytes.data(), bytes.size());
    case pf::WholeFileResult::kMissing: last_error_ = "no such file"; return 0;
    case pf::WholeFileResult::kTooLarge: last_error_ = "file too large"; return 0;
    default: last_error_ = "the file cannot be read"; return 0;
  }
}

int qnXmlDocument::BuildNodeTable() {
  if (!document_) return 0;
  nodes_.clear();
  BuildNodeList(Doc(document_)->children, nodes_);
  has_node_table_ = true;
  return 1;
}

int qnXmlDocument::NewDocument() {
  Close();
  xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!doc) return 0;
  document_ = doc;
  has_node_table_ = true;
  return 1;
}

const qnXmlNode* qnXmlDocument::FindNode(qnXmlPath path) const {
  if (!has_node_table_ || path.empty()) return nullptr;
  // A lone root "document" is the settings files' frame: paths start below it.
  if (nodes_.size() == 1 && nodes_[0].name == "document") return FindInList(nodes_[0].children, path, 0);
  return FindInList(nodes_, path, 0);
}

int32_t qnXmlDocument::ReadInt(int32_t default_value, std::initializer_list<std::string_view> names) const {
  return ReadIntAt(qnXmlPath(names.begin(), names.size()), default_value);
}

int32_t qnXmlDocument::ReadIntAt(qnXmlPath path, int32_t default_value) const {
  const qnXmlNode* node = FindNode(path);
  if (!node || !node->text_valid) return default_value;
  return qn::TextToInt(node->text.c_str());
}

int qnXmlDocument::ReadString(char* destination, size_t capacity, const char* default_value,
                              std::initializer_list<std::string_view> names) const {
  return ReadStringAt(qnXmlPath(names.begin(), names.size()), destination, capacity, default_value);
}

int qnXmlDocument::ReadStringAt(qnXmlPath path, char* destination, size_t capacity, const char* default_value) const {
  if (!destination || capacity == 0) return 0;
  // The default may be the destination itself (a field read with its own value).
  if (default_value != destination) {
    std::string copy = default_value ? default_value : "";
    qn::CopySjisBounded(destination, capacity, copy);
  } else {
    qn::CopySjisBounded(destination, capacity, std::string_view(destination, qn::FieldLength(destination, capacity)));
  }
  const qnXmlNode* node = FindNode(path);
  if (!node || !node->text_valid) return 0;
  qn::CopySjisBounded(destination, capacity, node->text);
  return 1;
}

bool qnXmlDocument::ReadUnreadableText(std::initializer_list<std::string_view> names, std::string& utf8) const {
  const qnXmlNode* node = FindNode(qnXmlPath(names.begin(), names.size()));
  if (!node || node->text_valid) return false;
  utf8 = node->unreadable_text;
  return true;
}

int qnXmlDocument::WriteInt(int32_t value, std::initializer_list<std::string_view> names) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  return WriteStringAt(qnXmlPath(names.begin(), names.size()), text);
}

int qnXmlDocument::WriteString(std::string_view sjis_text, std::initializer_list<std::string_view> names) {
  return WriteStringAt(qnXmlPath(names.begin(), names.size()), sjis_text);
}

int qnXmlDocument::WriteStringAt(qnXmlPath path, std::string_view sjis_text) {
  if (!has_node_table_ || path.empty()) return 0;
  std::vector<qnXmlNode>* list = &nodes_;
  qnXmlNode* node = nullptr;
  for (std::string_view name : path) {
    node = nullptr;
    for (qnXmlNode& candidate : *list) {
      if (candidate.name == name) {
        node = &candidate;
        break;
      }
    }
    if (!node) {
      node = &list->emplace_back();
      node->name = std::string(name);
    }
    list = &node->children;
  }
  node->text = std::string(sjis_text);
  node->text_valid = true;
  return 1;
}

int qnXmlDocument::SaveToBytes(std::string& out) {
  out.clear();
  last_error_.clear();
  if (!has_node_table_) {
    last_error_ = "no node table";
    return 0;
  }
  if (document_) xmlFreeDoc(Doc(document_));
  xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  document_ = doc;
  if (!doc) {
    last_error_ = "out of memory";
    return 0;
  }
  xmlNodePtr root = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>("document"), nullptr);
  if (!root) {
    last_error_ = "out of memory";
    return 0;
  }
  xmlDocSetRootElement(doc, root);
  if (!WriteNodeList(nodes_, root)) {
    last_error_ = "cannot build the document";
    return 0;
  }
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &bytes, &size, "Shift_JIS", 1);
  if (!bytes || size <= 0) {
    if (bytes) xmlFree(bytes);
    last_error_ = "cannot serialise the document";
    return 0;
  }
  out.assign(Chars(bytes), static_cast<size_t>(size));
  xmlFree(bytes);
  return 1;
}

int qnXmlDocument::SaveFile(const std::string& host_path) {
  std::string bytes;
  if (!SaveToBytes(bytes)) return 0;
  if (pf::by_path::WriteWholeFileAtomically(host_path, bytes) != pf::WholeFileResult::kOk) {
    last_error_ = "the file cannot be written";
    return 0;
  }
  return 1;
}

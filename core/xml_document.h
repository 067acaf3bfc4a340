// A small path-addressed layer over the XML parser for the settings files and
// the XML files that scripts read.
//
// A parsed document is copied into a node table whose names and texts are
// Shift-JIS (the engine's character set); reads address a value by a path of
// element names below the root "document". Writes set values in the node
// table by path, creating elements as needed, and the table is saved as a new
// document in Shift_JIS.
//
// The XML library stays inside xml_document.cpp: nothing here exposes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct qnXmlAttribute {
  std::string name;   // as in the document
  std::string value;  // Shift-JIS
};

struct qnXmlNode {
  std::string name;  // Shift-JIS
  std::string text;  // Shift-JIS; empty when the element has none
  // False when the document's text has characters that Shift-JIS cannot hold:
  // reads then treat the value as absent rather than hand out a mangled one,
  // and `unreadable_text` keeps the document's text (UTF-8) for a message.
  bool text_valid = true;
  std::string unreadable_text;
  std::vector<qnXmlAttribute> attributes;
  std::vector<qnXmlNode> children;  // empty = none
};

// A path of element names, compared exactly (case-sensitive).
using qnXmlPath = std::span<const std::string_view>;

class qnXmlDocument {
 public:
  qnXmlDocument();
  ~qnXmlDocument();
  qnXmlDocument(const qnXmlDocument&) = delete;
  qnXmlDocument& operator=(const qnXmlDocument&) = delete;

  // Close, then release everything the wrapper holds.
  void Destroy();
  // Frees the parsed document and the node table; the wrapper can be reused.
  void Close();

  // Close, then parse a block of bytes (any encoding its declaration names;
  // "Shift_JIS" reads as code page 932). 1 when the block parsed; an empty
  // block is an empty document and fails. On failure LastError() says why.
  int ParseMemory(const void* bytes, size_t size);
  // Close, then parse a file by its host path. 1 when it parsed.
  int ParseFile(const std::string& host_path);

  // 0 without a parsed document; otherwise replaces the node table with one
  // built from the document's top-level nodes and returns 1.
  int BuildNodeTable();
  // Close, then an empty document and an empty node table, ready for writes.
  int NewDocument();

  // The integer at the path (sign, decimal or "0x" hexadecimal; a text that
  // is not a number reads as 0), else the default.
  int32_t ReadInt(int32_t default_value, std::initializer_list<std::string_view> names) const;
  int32_t ReadIntAt(qnXmlPath path, int32_t default_value) const;

  // Copies the default, then the node's text when the path is found, into a
  // destination of `capacity` bytes (NUL included), cut on a character
  // boundary. 1 when found, else 0. A capacity of 0 writes nothing.
  int ReadString(char* destination, size_t capacity, const char* default_value,
                 std::initializer_list<std::string_view> names) const;
  int ReadStringAt(qnXmlPath path, char* destination, size_t capacity, const char* default_value) const;
  // The text of the element at the path as the document spells it (UTF-8)
  // when Shift-JIS cannot hold it, so a reader that took the default can say
  // what it did not take. False when the path is missing or its text reads.
  bool ReadUnreadableText(std::initializer_list<std::string_view> names, std::string& utf8) const;

  // Set the node's text at the path, creating missing elements after the
  // existing ones (so elements keep the order of their first write).
  // 0 without a node table or with an empty path, else 1.
  int WriteInt(int32_t value, std::initializer_list<std::string_view> names);
  int WriteString(std::string_view sjis_text, std::initializer_list<std::string_view> names);
  int WriteStringAt(qnXmlPath path, std::string_view sjis_text);

  // A new document with the root "document" holding the node table, as
  // indented XML in Shift_JIS. 0 without a node table.
  int SaveToBytes(std::string& out);
  // SaveToBytes written to a host path through a temporary file renamed over
  // the old one, so a failed write keeps the previous file. 1 on success.
  int SaveFile(const std::string& host_path);

  // The node at the path (the look-up the reads use), or null.
  const qnXmlNode* FindNode(qnXmlPath path) const;

  bool has_document() const { return document_ != nullptr; }
  bool has_node_table() const { return has_node_table_; }
  const std::vector<qnXmlNode>& nodes() const { return nodes_; }
  // Why the last parse or save failed ("line 3: ..."), empty after success.
  const std::string& LastError() const { return last_error_; }

 private:
  void* document_ = nullptr;  // the parser's document
  std::vector<qnXmlNode> nodes_;
  bool has_node_table_ = false;
  std::string last_error_;
};

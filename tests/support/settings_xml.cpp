/*
 * Turns a flat list of path and value pairs into an indented XML document. SettingsXml walks each
 * path through a tree of elements, creating those that are missing, and Write then prints the tree
 * recursively with escaped text. The document is built as UTF-8 and converted as a whole at the
 * end for Shift_JIS.
 */
#include "tests/support/settings_xml.h"

#include <memory>
#include <stdexcept>

#include "platform/os/text_codec.h"

namespace qvrtest {
namespace {

struct Element {
  std::string name;
  std::string text;
  std::vector<std::unique_ptr<Element>> children;

  // Reusing the first child of that name puts "SCREEN/width" and "SCREEN/height" under one SCREEN
  // element.
  Element* Child(const std::string& child_name) {
    for (auto& c : children) {
      if (c->name == child_name) return c.get();
    }
    children.push_back(std::make_unique<Element>());
    children.back()->name = child_name;
    return children.back().get();
  }
};

// Quotes stay as they are, since the result is used as element content, not in attributes.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

void Write(const Element& e, int depth, std::string& out) {
  out += std::string(depth * 2, ' ') + "<" + e.name + ">";
  // Text is written only for leaves; an element with children prints just those.
  if (e.children.empty()) {
    out += Escape(e.text);
  } else {
    out += "\n";
    for (const auto& c : e.children) Write(*c, depth + 1, out);
    out += std::string(depth * 2, ' ');
  }
  out += "</" + e.name + ">\n";
}

}  // namespace

std::string SettingsXml(const XmlKeys& keys, const std::string& encoding, const std::string& root_name) {
  Element root;
  root.name = root_name;
  for (const auto& [path, value] : keys) {
    Element* e = &root;
    size_t start = 0;
    while (true) {
      size_t slash = path.find('/', start);
      // For "SCREEN/width" the first pass takes "SCREEN" and moves `start` to 7; the second finds
      // no slash, takes "width" and ends.
      e = e->Child(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    e->text = value;
  }
  std::string out = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
  Write(root, 0, out);
  if (encoding == "Shift_JIS") {
    std::string sjis;
    if (!pf::Utf8ToSjis(out, sjis)) throw std::runtime_error("fixture text has no Shift-JIS form");
    return sjis;
  }
  return out;
}

}  // namespace qvrtest

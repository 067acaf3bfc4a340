// A COLLADA 1.4.1 document as a plain tree of elements.
//
// The document is parsed and checked by the COLLADA object model library,
// which lives in a module of its own mapped at the first model
// (collada_reader_module.h); the engine only sees element names, attributes,
// text and the numeric lists, so the library's headers stay behind this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

struct ColladaElement {
  std::string name;
  // Attributes that are set (a schema default counts as set).
  std::vector<std::pair<std::string, std::string>> attributes;
  // The text content of an element whose value is not a number list.
  std::string text;
  // The values of a float list (float_array, matrix, color, ...).
  std::vector<double> reals;
  // The values of an integer list (p, vcount, v); unsigned values keep
  // their bits.
  std::vector<int64_t> integers;
  bool is_number_list = false;
  std::vector<std::unique_ptr<ColladaElement>> children;

  // The attribute's value, or null when the element does not have it.
  const std::string* Attribute(std::string_view attribute) const;
  // The attribute's value, or "" when absent.
  std::string_view AttributeOr(std::string_view attribute) const;
  // The first child of that element name (exact), or null.
  const ColladaElement* Child(std::string_view element) const;
};

// A document nested deeper than this many levels (the root is the first) is
// refused as a whole: a model cut short would load as if it were complete.
inline constexpr int kColladaMaxDepth = 128;
// A document with more elements than this is refused as a whole.
inline constexpr size_t kColladaMaxElements = 4u * 1024 * 1024;

// Parses `text` (NUL-terminated) as a COLLADA 1.4.1 document known by `uri`.
// Null, with the reason in `why` when given, when the library rejects it, it
// has no COLLADA root or breaks a limit above, and when the reader module is
// missing (also said once on standard error).
std::unique_ptr<ColladaElement> LoadColladaDocument(const char* text, const std::string& uri,
                                                    std::string* why = nullptr);

// Only for measuring: the library's parse of the same text alone. True when
// it produced a root.
bool ParseColladaOnly(const char* text, const std::string& uri);

}  // namespace pf

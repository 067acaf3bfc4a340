// The COLLADA reader module: the object-model library parses and checks the
// document, and the module hands the engine a plain tree of elements. Only
// this file sees the library's headers; the program maps the module when the
// first model loads (collada_reader_module.h).
#include <dae.h>
#include <dae/daeErrorHandler.h>
#include <dom/domCOLLADA.h>
#include <libxml/parser.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/collada/collada_document.h"
#include "platform/collada/collada_reader_module.h"

namespace pf {
namespace {

// The library prints every parse problem to standard output; a rejected
// document is reported to our caller by a null result instead.
class QuietErrors : public daeErrorHandler {
 public:
  void handleError(daeString) override {}
  void handleWarning(daeString) override {}
};

// The library keeps one process-wide handler and its own global tables.
std::mutex& LibraryLock() {
  static std::mutex lock;
  return lock;
}

void InstallQuietErrors() {
  static QuietErrors quiet;
  static std::once_flag once;
  std::call_once(once, [] { daeErrorHandler::setErrorHandler(&quiet); });
}

// Copies a numeric value list; false when the element has none.
bool CopyNumbers(daeElement* element, ColladaElement& out) {
  daeMetaAttribute* value = element->getCharDataObject();
  if (!value || !value->isArrayAttribute() || !value->getType()) return false;
  const daeArray* array = reinterpret_cast<const daeArray*>(value->get(element));
  if (!array) return false;
  const size_t count = array->getCount();
  switch (value->getType()->getTypeEnum()) {
    case daeAtomicType::DoubleType:
      out.reals.resize(count);
      for (size_t i = 0; i < count; ++i) out.reals[i] = *reinterpret_cast<const double*>(array->getRaw(i));
      break;
    case daeAtomicType::FloatType:
      out.reals.resize(count);
      for (size_t i = 0; i < count; ++i) out.reals[i] = *reinterpret_cast<const float*>(array->getRaw(i));
      break;
    case daeAtomicType::ULongType:
    case daeAtomicType::LongType:
      out.integers.resize(count);
      for (size_t i = 0; i < count; ++i) out.integers[i] = *reinterpret_cast<const int64_t*>(array->getRaw(i));
      break;
    case daeAtomicType::UIntType:
      out.integers.resize(count);
      for (size_t i = 0; i < count; ++i) out.integers[i] = *reinterpret_cast<const uint32_t*>(array->getRaw(i));
      break;
    case daeAtomicType::IntType:
      out.integers.resize(count);
      for (size_t i = 0; i < count; ++i) out.integers[i] = *reinterpret_cast<const int32_t*>(array->getRaw(i));
      break;
    default: return false;
  }
  out.is_number_list = true;
  return true;
}

struct Walk {
  size_t elements = 0;
  bool too_large = false;
  bool too_deep = false;

  // `depth` counts from 0 at the root.
  std::unique_ptr<ColladaElement> Copy(daeElement* element, int depth) {
    auto out = std::make_unique<ColladaElement>();
    if (++elements > kColladaMaxElements) {
      too_large = true;
      return out;
    }
    out->name = element->getElementName() ? element->getElementName() : "";
    const size_t attribute_count = element->getAttributeCount();
    for (size_t i = 0; i < attribute_count; ++i) {
      std::string value = element->getAttribute(i);
      if (!value.empty()) out->attributes.emplace_back(element->getAttributeName(i), std::move(value));
    }
    if (!CopyNumbers(element, *out)) element->getCharData(out->text);
    daeTArray<daeSmartRef<daeElement>> children = element->getChildren();
    if (children.getCount() > 0 && depth + 1 >= kColladaMaxDepth) {
      too_deep = true;
      return out;
    }
    out->children.reserve(children.getCount());
    for (size_t i = 0; i < children.getCount() && !too_large && !too_deep; ++i) {
      if (children[i]) out->children.push_back(Copy(children[i], depth + 1));
    }
    return out;
  }
};

// The object model's reader does not stop on every XML error (an element
// name cut short by the end of the text makes it repeat one warning for
// ever), so only well-formed text reaches it. No network, no entity
// expansion beyond libxml2's own limits.
bool IsWellFormedXml(const char* text) {
  const size_t length = std::strlen(text);
  if (length > size_t(INT32_MAX)) return false;
  xmlDocPtr document =
      xmlReadMemory(text, int(length), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!document) return false;
  xmlFreeDoc(document);
  return true;
}

std::unique_ptr<ColladaElement> Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return nullptr;
}

std::unique_ptr<ColladaElement> LoadWithObjectModel(const char* text, const std::string& uri, std::string* why) {
  if (!text) return Refuse(why, "no text");
  std::lock_guard<std::mutex> hold(LibraryLock());
  InstallQuietErrors();
  if (!IsWellFormedXml(text)) return Refuse(why, "the text is not well-formed XML");
  // One document object per load: nothing of an earlier model is seen.
  DAE dae(nullptr, nullptr, "1.4.1");
  ColladaDOM141::domCOLLADA* root = dae.openFromMemory141(uri, text);
  if (!root) return Refuse(why, "the text is not a COLLADA 1.4.1 document");
  Walk walk;
  std::unique_ptr<ColladaElement> tree = walk.Copy(root, 0);
  if (walk.too_large) {
    return Refuse(why, "the document has more than " + std::to_string(kColladaMaxElements) + " elements");
  }
  if (walk.too_deep) {
    return Refuse(why, "the document is nested deeper than " + std::to_string(kColladaMaxDepth) + " levels");
  }
  return tree;
}

bool ParseWithObjectModelOnly(const char* text, const std::string& uri) {
  if (!text) return false;
  std::lock_guard<std::mutex> hold(LibraryLock());
  InstallQuietErrors();
  DAE dae(nullptr, nullptr, "1.4.1");
  return dae.openFromMemory141(uri, text) != nullptr;
}

}  // namespace
}  // namespace pf

// The module's entry points (collada_reader_module.h); their types are
// checked against the ones the loader calls through.
extern "C" __attribute__((visibility("default"))) pf::ColladaElement* qvr_collada_load(const char* text,
                                                                                       const std::string& uri,
                                                                                       std::string* why) {
  static_assert(std::is_same_v<decltype(&qvr_collada_load), pf::ColladaLoadEntry>);
  return pf::LoadWithObjectModel(text, uri, why).release();
}

extern "C" __attribute__((visibility("default"))) bool qvr_collada_parse_only(const char* text,
                                                                              const std::string& uri) {
  static_assert(std::is_same_v<decltype(&qvr_collada_parse_only), pf::ColladaParseOnlyEntry>);
  return pf::ParseWithObjectModelOnly(text, uri);
}

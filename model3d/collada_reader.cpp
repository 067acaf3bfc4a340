/*
 * Indexes a COLLADA document by id and turns its images, effects and materials into scene objects.
 * The constructor builds the id index and the set of known node names that later reads depend on.
 * ReadLibraries then works in order of dependency: images fill a map from id to picture name,
 * effects find their textures through it, and materials pull in the effect they refer to. Effects
 * and materials are looked up in the scene before a new one is made. The text helpers at the top
 * give missing or unreadable input a defined result, so callers need few checks of their own.
 */
#include "model3d/collada_reader.h"

#include <cctype>
#include <cstdlib>

#include "core/file_manager.h"
#include "platform/os/game_name_parts.h"
#include "platform/os/text_codec.h"

using Element = pf::ColladaElement;

namespace collada_text {

// Prefers the parsed real list, then the integer list, then the raw text, and takes only the first
// number: "0.5 1" gives 0.5. A null element is allowed, so callers can pass the result of Child
// directly.
double Number(const Element* element, double fallback) {
  if (!element) return fallback;
  if (!element->reals.empty()) return element->reals[0];
  if (!element->integers.empty()) return double(element->integers[0]);
  const char* text = element->text.c_str();
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // strtod leaves `end` at the start when it converts nothing, which tells unreadable text from a
  // genuine 0.
  return end == text ? fallback : value;
}

// "#lamp" gives "lamp"; "other.dae#lamp" and a bare "#" give an empty view. The result points into
// the caller's text and must not outlive it.
std::string_view Fragment(std::string_view url) {
  if (url.size() < 2 || url[0] != '#') return {};
  return url.substr(1);
}

// Splits at runs of whitespace and stops once `max_words` are found: "a  b c" with a limit of 2
// gives "a" and "b".
std::vector<std::string> Words(const std::string& text, size_t max_words) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size() && words.size() < max_words) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Blanks at the end of the text leave an empty span here, which must not become a word.
    if (i > start) words.emplace_back(text, start, i - start);
  }
  return words;
}

}  // namespace collada_text

using collada_text::Fragment;
using collada_text::Number;

// Keeps references to the scene and the document, and the index points at the document's elements,
// so both must outlive the reader. The model name is copied.
qn3D_ColladaReader::qn3D_ColladaReader(qn3D_Scene& scene, const Element& root, const std::string& model)
    : scene_(scene), root_(root), model_(model) {
  IndexIds(root, 0);
  if (scene.root) {
    scene.root->ForEachInSubtree([&](qn3D_ObjNode* node) {
      // The names stored in nodes are limited to the field size, so the model name is cut the same
      // way; otherwise a long one would never match its own nodes.
      if (pf::EqualIgnoringAsciiCase(node->model, model_.substr(0, kNameFieldSize - 1)))
        node_names_.insert(pf::LowerAsciiLetters(node->name));
    });
  }
}

// Visits parents before children and keeps the first element for a repeated id. Elements at the
// depth limit are still indexed, but nothing below them is.
void qn3D_ColladaReader::IndexIds(const Element& element, int depth) {
  if (const std::string* id = element.Attribute("id")) ids_.try_emplace(*id, &element);
  if (depth >= pf::kColladaMaxDepth) return;
  for (const auto& child : element.children) IndexIds(*child, depth + 1);
}

// Gives null for an empty, non-local or unknown reference. The index mixes all kinds of element,
// so a caller must check the name of what it gets back.
const Element* qn3D_ColladaReader::Resolve(std::string_view url) const {
  const std::string_view id = Fragment(url);
  if (id.empty()) return nullptr;
  auto found = ids_.find(std::string(id));
  return found == ids_.end() ? nullptr : found->second;
}

// Stores the axis as 0, 1 or 2 for x, y or z. Text other than X_UP and Z_UP counts as y, and a
// document without the element leaves the scene's value alone.
void qn3D_ColladaReader::ReadUpAxis() {
  const Element* asset = root_.Child("asset");
  const Element* axis = asset ? asset->Child("up_axis") : nullptr;
  if (!axis) return;
  scene_.up_axis = axis->text == "X_UP" ? 0 : axis->text == "Z_UP" ? 2 : 1;
}

// Finishes one kind across all its libraries before starting the next, so their order in the
// document does not matter. Images must precede effects: an effect read earlier would find no
// picture names and be kept without textures.
void qn3D_ColladaReader::ReadLibraries() {
  const std::pair<const char*, const char*> passes[] = {{"library_images", "image"},
                                                        {"library_effects", "effect"},
                                                        {"library_materials", "material"},
                                                        {"library_animations", "animation"}};
  for (const auto& [library_name, item_name] : passes) {
    for (const auto& library : root_.children) {
      if (library->name != library_name) continue;
      for (const auto& item : library->children) {
        if (item->name != item_name) continue;
        // "library_" has eight characters, so index 8 is the first letter of the kind: 'e' for
        // "library_effects". A further pass would need a letter of its own.
        switch (library_name[8]) {
          case 'i': ReadImage(*item); break;
          case 'e': ReadEffect(*item); break;
          case 'm': ReadMaterial(*item); break;
          default: ReadAnimation(*item); break;
        }
      }
    }
  }
}

namespace {

// The file name of an image reference (UTF-8, as the document holds it),
// without folder and ending, in the engine's Shift-JIS: the name its
// picture is found and its texture kept by.
std::string ImageBaseName(const std::string& reference) {
  // Converted first, because the two name helpers work on the engine's encoding. A reference to
  // "textures/wall.png" ends as "wall".
  const std::string sjis = pf::Utf8ToSjisLossy(reference);
  return pf::GameNameWithEnding(pf::GameNameLastPart(sjis), {});
}

}  // namespace

void qn3D_ColladaReader::AddImageTexture(const Element& image) {
  const Element* init_from = image.Child("init_from");
  if (!init_from) return;
  const std::string base = ImageBaseName(init_from->text);
  if (base.empty()) return;
  // Pictures of the game are HG-3 files in the "image" category whatever the
  // authoring tool saw; only the file name of the reference is used, so a
  // model cannot reach outside the game's pictures.
  const std::string file = base + ".hg3";
  char resolved[260];
  // If the picture is not found, the plain file name is used, so the cache is still given an
  // entry.
  if (!ResolveResourcePath(file.c_str(), "image", resolved, sizeof resolved))
    CopyNameField(resolved, sizeof resolved, file);
  scene_.texture_cache.Add(resolved);
}

// Besides adding the texture, records the image's id with its base name, without the ".hg3"
// ending, for ReadEffect to look up. The first image with a given id is kept.
void qn3D_ColladaReader::ReadImage(const Element& image) {
  const Element* init_from = image.Child("init_from");
  if (!init_from) return;
  AddImageTexture(image);
  const std::string base = ImageBaseName(init_from->text);
  if (!base.empty()) images_.try_emplace(std::string(image.AttributeOr("id")), base);
}

namespace {

// An absent element leaves `out` untouched, so the effect's initial colour stays. A colour list
// shorter than four is filled with 0. A texture sets the colour to white and, if the caller asks,
// hands back the name of its sampler.
void ReadColour(const Element* element, float out[4], std::string* texture_sampler) {
  if (!element) return;
  if (const Element* colour = element->Child("color")) {
    for (size_t i = 0; i < 4; ++i) out[i] = i < colour->reals.size() ? float(colour->reals[i]) : 0.0f;
  } else if (const Element* texture = element->Child("texture")) {
    for (size_t i = 0; i < 4; ++i) out[i] = 1.0f;
    if (texture_sampler) *texture_sampler = std::string(texture->AttributeOr("texture"));
  }
}

// The present value doubles as the fallback, so a missing or unreadable number changes nothing.
void ReadFloat(const Element* element, float* out) {
  if (const Element* value = element ? element->Child("float") : nullptr) *out = float(Number(value, *out));
}

const Element* NewParam(const Element& profile, std::string_view sid) {
  for (const auto& child : profile.children) {
    if (child->name == "newparam" && child->AttributeOr("sid") == sid) return child.get();
  }
  return nullptr;
}

}  // namespace

// Returns the scene's effect for this id, or makes it from profile_COMMON. Without an id or that
// profile the result is null.
qn3D_Effect* qn3D_ColladaReader::ReadEffect(const Element& element) {
  const std::string id(element.AttributeOr("id"));
  if (id.empty()) return nullptr;
  if (qn3D_Effect* existing = scene_.FindEffect(model_.c_str(), id.c_str())) return existing;
  const Element* profile = element.Child("profile_COMMON");
  const Element* technique = profile ? profile->Child("technique") : nullptr;
  // Images may sit at each of these three levels. This runs before the profile check, so an effect
  // that is then refused has still added the images directly under it.
  for (const Element* holder : {&element, profile, technique}) {
    if (!holder) continue;
    for (const auto& child : holder->children) {
      if (child->name == "image") AddImageTexture(*child);
    }
  }
  if (!profile) return nullptr;
  auto* effect = new qn3D_Effect();
  effect->SetNames(id, model_);
  std::string sampler;
  const Element* shading = nullptr;
  for (const char* kind : {"constant", "lambert", "phong", "blinn"}) {
    if (!shading && technique) shading = technique->Child(kind);
  }
  if (shading) {
    // Only the colours a shading model defines are read: constant has no ambient or diffuse, and
    // only phong and blinn have specular and shininess. The other fields keep their initial
    // values.
    const bool lit = shading->name != "constant";
    const bool shiny = shading->name == "phong" || shading->name == "blinn";
    ReadColour(shading->Child("emission"), effect->emission, nullptr);
    if (lit) ReadColour(shading->Child("ambient"), effect->ambient, nullptr);
    if (lit) ReadColour(shading->Child("diffuse"), effect->diffuse, &sampler);
    if (shiny) ReadColour(shading->Child("specular"), effect->specular, nullptr);
    if (shiny) ReadFloat(shading->Child("shininess"), &effect->shininess);
    ReadColour(shading->Child("reflective"), effect->reflective, nullptr);
    ReadFloat(shading->Child("reflectivity"), &effect->reflectivity);
    ReadColour(shading->Child("transparent"), effect->transparent, nullptr);
    ReadFloat(shading->Child("transparency"), &effect->transparency);
    ReadFloat(shading->Child("index_of_refraction"), &effect->index_of_refraction);
  }
  // diffuse texture -> sampler newparam -> surface newparam -> image ids.
  const Element* sampler_param = sampler.empty() ? nullptr : NewParam(*profile, sampler);
  // For example, sampler "wall-sampler" has the source "wall-surface", whose init_from names the
  // image "wall-image". A break anywhere in this chain leaves a null that carries through, and the
  // effect simply has no textures.
  const Element* sampler2d = sampler_param ? sampler_param->Child("sampler2D") : nullptr;
  const Element* source = sampler2d ? sampler2d->Child("source") : nullptr;
  const Element* surface_param = source ? NewParam(*profile, source->text) : nullptr;
  const Element* surface = surface_param ? surface_param->Child("surface") : nullptr;
  if (surface) {
    for (const auto& init : surface->children) {
      if (init->name != "init_from") continue;
      // A surface can list several images; the known ones are added in order and unknown ids are
      // skipped.
      auto image = images_.find(init->text);
      if (image != images_.end()) effect->textures.push_back(image->second);
    }
  }
  scene_.AddEffect(effect);
  return effect;
}

// Reads the effect on demand if the scene lacks it, and makes no material without one, so each
// material made here has a non-null effect.
qn3D_Material* qn3D_ColladaReader::ReadMaterial(const Element& element) {
  const std::string id(element.AttributeOr("id"));
  if (id.empty()) return nullptr;
  if (qn3D_Material* existing = scene_.FindMaterial(model_.c_str(), id.c_str())) return existing;
  const Element* instance_effect = element.Child("instance_effect");
  const Element* effect_element = instance_effect ? Resolve(instance_effect->AttributeOr("url")) : nullptr;
  qn3D_Effect* effect = effect_element && effect_element->name == "effect" ? ReadEffect(*effect_element) : nullptr;
  if (!effect) return nullptr;
  auto* material = new qn3D_Material();
  material->effect = effect;
  material->SetNames(id, model_);
  collada_text::ForEachDynamicAttribute(element, [&](const Element& value) {
    if (pf::EqualIgnoringAsciiCase(value.name, "Shader"))
      CopyNameField(material->shader_name, sizeof material->shader_name, value.text);
  });
  scene_.AddMaterial(material);
  return material;
}

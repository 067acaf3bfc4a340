// Animations: sources, samplers and channels into the scene's table, and
// the binding of channel lists to the nodes and instances they name.
#include "model3d/collada_reader.h"

using Element = pf::ColladaElement;

namespace {

constexpr size_t kMaxAnimationNames = 1u << 20;

}  // namespace

// Makes three passes over the children because samplers look up sources and channels look up
// samplers. The elements may therefore appear in any order within the animation.
void qn3D_ColladaReader::ReadAnimation(const Element& animation) {
  qn3D_AnmLibrary& table = scene_.animations;
  for (const auto& source : animation.children) {
    if (source->name != "source") continue;
    const std::string id(source->AttributeOr("id"));
    if (const Element* floats = source->Child("float_array")) {
      auto array = std::make_unique<qn3D_AnmArray_FLOAT>();
      // The parsed reals are doubles and are narrowed to float here.
      array->values.assign(floats->reals.begin(), floats->reals.end());
      table.AddSource(id, std::move(array));
    } else if (const Element* names = source->Child("Name_array")) {
      auto array = std::make_unique<qn3D_AnmArray_name>();
      array->names = collada_text::Words(names->text, kMaxAnimationNames);
      table.AddSource(id, std::move(array));
    }
  }
  for (const auto& sampler_element : animation.children) {
    if (sampler_element->name != "sampler") continue;
    qn3D_AnmSampler sampler;
    for (const auto& input : sampler_element->children) {
      if (input->name != "input") continue;
      const qn3D_AnmArray* array = table.FindSource(std::string(collada_text::Fragment(input->AttributeOr("source"))));
      // An input whose source was not stored is left out, and Sample treats it as missing. The
      // first input of a semantic is kept.
      if (array) sampler.inputs.try_emplace(std::string(input->AttributeOr("semantic")), array);
    }
    table.AddSampler(std::string(sampler_element->AttributeOr("id")), std::move(sampler));
  }
  for (const auto& channel : animation.children) {
    if (channel->name != "channel") continue;
    table.AddChannel(std::string(collada_text::Fragment(channel->AttributeOr("source"))),
                     std::string(channel->AttributeOr("target")));
  }
}

// Players receive pointers to lists inside the library's map, so the library must outlive their
// use of them. Keys that match no node in this model are passed over.
void qn3D_ColladaReader::BindAnimations() {
  const qn3D_AnmLibrary& table = scene_.animations;
  for (const auto& [key, channels] : table.animations()) {
    qn3D_ObjNode* node = scene_.FindNode(model_.c_str(), key.c_str());
    if (!node) continue;
    node->player.Bind(&channels);
    for (qn3D_Instance* instance : node->instances) {
      if (!instance->object) continue;
      // An instance plays the list stored under its object's id, not its node's. Without such a
      // list its player keeps its current binding.
      if (const qn3D_AnmChannels* own = table.FindChannels(instance->object->id)) instance->player.Bind(own);
    }
  }
}

// Skin controllers: joints, inverse bind matrices and per-vertex influences,
// and the geometry they deform.
#include <cstring>

#include "model3d/collada_reader.h"

using Element = pf::ColladaElement;

namespace {

// Joint names and other word lists past this many entries are cut.
constexpr size_t kMaxSkinWords = 1u << 20;

// Searches only the direct children of this skin instead of the document-wide index, so an equal
// id elsewhere cannot be picked up.
const Element* SourceOf(const qn3D_ColladaReader::Element& skin, std::string_view url) {
  const std::string_view id = collada_text::Fragment(url);
  for (const auto& child : skin.children) {
    if (child->name == "source" && child->AttributeOr("id") == id) return child.get();
  }
  return nullptr;
}

// The document's matrices act on column vectors; ours on row vectors.
pf::Matrix RowVectorMatrix(const std::vector<double>& values, size_t first) {
  // The caller must make sure that 16 values follow `first`. The copy transposes: value 3, the x
  // translation, goes to m[3][0].
  pf::Matrix m;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m.m[r][c] = float(values[first + size_t(c) * 4 + size_t(r)]);
  }
  return m;
}

}  // namespace

// Builds the controller in stages: joints and their matrices, then the influences, which are
// checked against the joint count, then the geometry. The unique_ptr owns it until the end, so an
// early return frees the unfinished object.
qn3D_Controller* qn3D_ColladaReader::ReadController(const Element& element) {
  const std::string id(element.AttributeOr("id"));
  const Element* skin = element.Child("skin");
  if (id.empty() || !skin) return nullptr;
  auto made = made_controllers_.find(id);
  if (made != made_controllers_.end()) return static_cast<qn3D_Controller*>(made->second);
  if (qn3D_Controller* existing = scene_.FindController(model_.c_str(), id.c_str())) return existing;

  auto controller = std::make_unique<qn3D_Controller>();
  controller->SetNames(id, model_);
  controller->skin_source = std::string(skin->AttributeOr("source"));
  // With fewer than 16 numbers the controller's initial bind shape stays.
  if (const Element* bind = skin->Child("bind_shape_matrix"); bind && bind->reals.size() >= 16) {
    const pf::Matrix m = RowVectorMatrix(bind->reals, 0);
    std::memcpy(controller->bind_shape, &m, sizeof m);
  }
  if (const Element* joints = skin->Child("joints")) {
    for (const auto& input : joints->children) {
      if (input->name != "input") continue;
      const Element* source = SourceOf(*skin, input->AttributeOr("source"));
      if (!source) continue;
      if (input->AttributeOr("semantic") == "JOINT") {
        // An IDREF_array holds node ids and a Name_array holds other names, so the flag records
        // which of the two the joints use. The IDREF_array wins if both are present.
        const Element* names = source->Child("IDREF_array");
        controller->joint_names_are_ids = names ? 1 : 0;
        if (!names) names = source->Child("Name_array");
        if (!names) continue;
        for (const std::string& word : collada_text::Words(names->text, kMaxSkinWords)) {
          qn3D_JointName joint;
          CopyNameField(joint.name, sizeof joint.name, word);
          controller->joints.push_back(joint);
        }
      } else if (input->AttributeOr("semantic") == "INV_BIND_MATRIX") {
        if (const Element* floats = source->Child("float_array")) {
          // Takes whole matrices only: 40 numbers give two, and the last 8 are dropped.
          for (size_t first = 0; first + 16 <= floats->reals.size() && first / 16 < kMaxSkinWords; first += 16) {
            controller->inverse_bind.push_back(RowVectorMatrix(floats->reals, first));
          }
        }
      }
    }
  }
  // A joint without its matrix keeps the identity.
  pf::Matrix identity;
  pf::MatrixIdentity(&identity);
  // Done after all inputs, as the matrices may come before the joints. The resize also cuts
  // surplus matrices, so these three lists and the joints share one index.
  controller->inverse_bind.resize(controller->joints.size(), identity);
  controller->joint_matrices.assign(controller->joints.size(), identity);
  controller->skin_matrices.assign(controller->joints.size(), identity);

  if (const Element* weights = skin->Child("vertex_weights")) {
    // An offset of -1 means that no usable input was seen. `largest` covers every accepted input,
    // even of an unused kind, because each takes up room in v.
    int64_t joint_offset = -1, weight_offset = -1, largest = 0;
    const std::vector<double>* weight_values = nullptr;
    for (const auto& input : weights->children) {
      if (input->name != "input") continue;
      const int64_t offset = std::strtoll(std::string(input->AttributeOr("offset")).c_str(), nullptr, 10);
      if (offset < 0 || offset > kMaxInputOffset) continue;
      largest = std::max(largest, offset);
      if (input->AttributeOr("semantic") == "JOINT") joint_offset = offset;
      if (input->AttributeOr("semantic") == "WEIGHT") {
        weight_offset = offset;
        const Element* source = SourceOf(*skin, input->AttributeOr("source"));
        const Element* floats = source ? source->Child("float_array") : nullptr;
        weight_values = floats ? &floats->reals : nullptr;
      }
    }
    const Element* vcount = weights->Child("vcount");
    const Element* v = weights->Child("v");
    // If a piece is missing the controller is still made, only without influences.
    if (vcount && v && joint_offset >= 0 && weight_offset >= 0 && weight_values) {
      // Offsets 0 and 1 give a stride of 2. With vcount "2 1", the first vertex uses entries 0 to
      // 3 of v and the second uses 4 and 5.
      const uint64_t stride = uint64_t(largest) + 1;
      // Never passes the end of v: each count is checked before its pairs are read. The check
      // divides instead of multiplying, so a huge count cannot overflow it.
      uint64_t at = 0;
      for (int64_t n : vcount->integers) {
        qn3D_SkinInfluence influence;
        // A vertex whose pairs run past the end of v ends the list.
        if (n < 0 || uint64_t(n) > (v->integers.size() - at) / stride) break;
        // The position advances in the loop header, so a skipped pair still moves on to the next
        // one.
        for (int64_t k = 0; k < n; ++k, at += stride) {
          const int64_t joint = v->integers[at + uint64_t(joint_offset)];
          const int64_t weight = v->integers[at + uint64_t(weight_offset)];
          // Joint -1 (the bind shape) and indices outside their sources are skipped.
          if (joint < 0 || uint64_t(joint) >= controller->joints.size()) continue;
          if (weight < 0 || uint64_t(weight) >= weight_values->size()) continue;
          influence.joints.push_back(int(joint));
          influence.weights.push_back(float((*weight_values)[size_t(weight)]));
        }
        influence.SortIfMany();
        // A vertex whose pairs were all skipped still gets an entry, so the index in the list
        // stays the vertex number.
        controller->influences.push_back(std::move(influence));
      }
    }
  }
  // Comes last because ReadGeometry is given this controller, whose joints and influences are
  // complete by now.
  const Element* geometry_element = Resolve(controller->skin_source);
  qn3D_Geometry* geometry = geometry_element && geometry_element->name == "geometry"
                                ? ReadGeometry(*geometry_element, controller.get())
                                : nullptr;
  // The unfinished controller is freed and not recorded, so a later instance tries again.
  if (!geometry) return nullptr;
  // The controller holds its own reference to the geometry, which other instances may share.
  geometry->AddRef();
  controller->geometry = geometry;
  // The map keeps a plain pointer without owning it; ownership leaves with the return value.
  made_controllers_.emplace(id, controller.get());
  return controller.release();
}

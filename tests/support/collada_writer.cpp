/*
 * Builds a COLLADA document as one string from plain descriptions, wraps such a text in a
 * compressed container, and supplies ready-made meshes and a textured box to start from. Write
 * goes through the document library by library and hands the repeated shapes to small helpers that
 * append to one shared stream. Objects refer to each other only by id, and nothing here checks
 * that an id exists, so the ids in a description must agree with the suffixes added while writing,
 * such as "-vtx". Pack takes a finished text and does not look at its content.
 */
#include "tests/support/collada_writer.h"

#include <zlib.h>

#include <cstdio>
#include <sstream>

namespace qvrtest::collada {

namespace {

// Nine significant digits are enough to read a finite float back as the same value: 0.1f becomes
// 0.100000001. The separator is printed with the number, so there is none before the first and an
// empty list gives an empty string.
std::string Numbers(const std::vector<float>& values) {
  std::string out;
  char buffer[32];
  for (size_t i = 0; i < values.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%s%.9g", i ? " " : "", double(values[i]));
    out += buffer;
  }
  return out;
}

// Appended piece by piece: a separator joined to a temporary string first
// trips g++ 12's overlap check on inlined string copies.
std::string Integers(const std::vector<int64_t>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ' ';
    out += std::to_string(values[i]);
  }
  return out;
}

// The words are not quoted or escaped. A word with a space in it reads back as two list entries,
// while the count attribute its callers write still counts it as one.
std::string Words(const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ' ';
    out += values[i];
  }
  return out;
}

// Inputs of a primitive carry an offset, the place of their index within each corner's group in
// <p>. The vertices element and animation samplers have no such index list, so they pass false and
// the offset field is ignored.
void WriteInputs(std::ostringstream& out, const std::vector<Input>& inputs, bool offsets) {
  for (const Input& input : inputs) {
    out << "<input semantic=\"" << input.semantic << "\" source=\"#" << input.source << "\"";
    if (offsets) out << " offset=\"" << input.offset << "\"";
    out << "/>\n";
  }
}

// The array's id is the source's id plus "-array", and the accessor points at it. The array count
// is the number of floats, the accessor count the number of whole elements: 12 floats with stride
// 3 give 4, and 13 floats still give 4. A stride of 0 writes a count of 0 instead of dividing by
// it.
void WriteFloatSource(std::ostringstream& out, const std::string& id, const std::string& name,
                      const std::vector<float>& values, int stride) {
  out << "<source id=\"" << id << "\"";
  if (!name.empty()) out << " name=\"" << name << "\"";
  out << "><float_array id=\"" << id << "-array\" count=\"" << values.size() << "\">" << Numbers(values)
      << "</float_array><technique_common><accessor source=\"#" << id << "-array\" count=\""
      << (stride ? values.size() / size_t(stride) : 0) << "\" stride=\"" << stride
      << "\"><param type=\"float\"/></accessor></technique_common></source>\n";
}

// An empty list leaves the element out altogether, which a reader sees differently from a colour
// that is present and black.
void WriteColour(std::ostringstream& out, const char* element, const std::vector<float>& colour) {
  if (colour.empty()) return;
  out << "<" << element << "><color>" << Numbers(colour) << "</color></" << element << ">\n";
}

// Writes the node and, by recursion, its whole subtree. Empty id, name and sid attributes are left
// out rather than written empty.
void WriteNode(std::ostringstream& out, const Node& node) {
  out << "<node";
  if (!node.id.empty()) out << " id=\"" << node.id << "\"";
  if (!node.name.empty()) out << " name=\"" << node.name << "\"";
  if (!node.sid.empty()) out << " sid=\"" << node.sid << "\"";
  out << ">\n";
  // Kept in list order, because COLLADA composes a node's transforms in the order they stand.
  // BoxDocument's translate before rotate turns the box about its own moved origin; swapped, the
  // box would swing around the parent's.
  for (const Transform& t : node.transforms) {
    out << "<" << t.kind;
    if (!t.sid.empty()) out << " sid=\"" << t.sid << "\"";
    out << ">" << Numbers(t.values) << "</" << t.kind << ">\n";
  }
  // The schema's order: cameras, controllers, geometry, lights, then
  // instance_node and child nodes.
  for (const char* kind : {"camera", "controller", "geometry", "light"}) {
    for (const Instance& instance : node.instances) {
      // The outer loop sets the order between kinds, and instances of one kind keep their list
      // order. An instance whose kind is none of the four matches no pass and is not written.
      if (instance.kind != kind) continue;
      out << "<instance_" << instance.kind << " url=\"#" << instance.url << "\">";
      if (!instance.binds.empty()) {
        out << "<bind_material><technique_common>";
        for (const Bind& bind : instance.binds) {
          out << "<instance_material symbol=\"" << bind.symbol << "\" target=\"#" << bind.material << "\"/>";
        }
        out << "</technique_common></bind_material>";
      }
      out << "</instance_" << instance.kind << ">\n";
    }
  }
  // An instanced node is written as a reference and not followed, so it may name an ancestor
  // without the recursion running on. Child nodes are held by value, so that recursion ends at the
  // leaves.
  for (const std::string& id : node.instance_nodes) out << "<instance_node url=\"#" << id << "\"/>\n";
  for (const Node& child : node.children) WriteNode(out, child);
  if (!node.attributes.empty()) {
    out << "<extra><technique profile=\"TOOL\"><dynamic_attributes>";
    // The attribute's name becomes the element's tag, so it has to be a valid XML name for the
    // document to parse.
    for (const auto& [name, value] : node.attributes) out << "<" << name << ">" << value << "</" << name << ">";
    out << "</dynamic_attributes></technique></extra>\n";
  }
  out << "</node>\n";
}

// Presence decides, not the value: an optional that holds 0 is written as 0, and only an unset one
// leaves the element out.
void WriteOptional(std::ostringstream& out, const char* element, const std::optional<float>& value) {
  if (value) out << "<" << element << ">" << Numbers({*value}) << "</" << element << ">";
}

}  // namespace

// Each library appears only when its list has entries; the visual scene is written even when it
// has no nodes. Strings go in unescaped, so a value that needs & or < must be passed already
// escaped.
std::string Write(const Document& d) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n<asset>";
  if (!d.up_axis.empty()) out << "<up_axis>" << d.up_axis << "</up_axis>";
  out << "</asset>\n";
  if (!d.cameras.empty()) {
    out << "<library_cameras>\n";
    for (const Camera& c : d.cameras) {
      out << "<camera id=\"" << c.id << "\">";
      // With optics off the camera is still there under its id, but as an empty element, whatever
      // its other fields hold.
      if (c.optics) {
        out << "<optics><technique_common>";
        if (c.orthographic) {
          out << "<orthographic>";
          WriteOptional(out, "xmag", c.xmag);
          WriteOptional(out, "ymag", c.ymag);
          WriteOptional(out, "znear", c.znear);
          WriteOptional(out, "zfar", c.zfar);
          out << "</orthographic>";
        } else {
          out << "<perspective>";
          WriteOptional(out, "xfov", c.xfov);
          WriteOptional(out, "yfov", c.yfov);
          WriteOptional(out, "znear", c.znear);
          WriteOptional(out, "zfar", c.zfar);
          out << "</perspective>";
        }
        out << "</technique_common></optics>";
      }
      out << "</camera>\n";
    }
    out << "</library_cameras>\n";
  }
  if (!d.lights.empty()) {
    out << "<library_lights>\n";
    for (const Light& l : d.lights) {
      // The light's kind is used directly as the element name. The optional values below are
      // written for whichever kind is given, so a test can put a falloff angle on a point light.
      out << "<light id=\"" << l.id << "\"><technique_common><" << l.kind << "><color>" << Numbers(l.colour)
          << "</color>";
      WriteOptional(out, "constant_attenuation", l.constant);
      WriteOptional(out, "linear_attenuation", l.linear);
      WriteOptional(out, "quadratic_attenuation", l.quadratic);
      WriteOptional(out, "falloff_angle", l.falloff_angle);
      WriteOptional(out, "falloff_exponent", l.falloff_exponent);
      out << "</" << l.kind << "></technique_common></light>\n";
    }
    out << "</library_lights>\n";
  }
  if (!d.images.empty()) {
    out << "<library_images>\n";
    for (const Image& i : d.images)
      out << "<image id=\"" << i.id << "\"><init_from>" << i.file << "</init_from></image>\n";
    out << "</library_images>\n";
  }
  if (!d.materials.empty()) {
    out << "<library_materials>\n";
    for (const Material& m : d.materials) {
      out << "<material id=\"" << m.id << "\"><instance_effect url=\"#" << m.effect << "\"/>";
      if (!m.shader.empty()) {
        out << "<extra><technique profile=\"TOOL\"><dynamic_attributes><Shader>" << m.shader
            << "</Shader></dynamic_attributes></technique></extra>";
      }
      out << "</material>\n";
    }
    out << "</library_materials>\n";
  }
  if (!d.effects.empty()) {
    out << "<library_effects>\n";
    for (const Effect& e : d.effects) {
      out << "<effect id=\"" << e.id << "\"><profile_COMMON>\n";
      // The texture reaches its image in steps: for "wood-fx" the diffuse element names
      // wood-fx-sampler, which names wood-fx-surface, which names the image id. All three places
      // must use the same suffixes or the chain breaks.
      if (!e.diffuse_image.empty()) {
        out << "<newparam sid=\"" << e.id << "-surface\"><surface type=\"2D\"><init_from>" << e.diffuse_image
            << "</init_from></surface></newparam>\n<newparam sid=\"" << e.id << "-sampler\"><sampler2D><source>" << e.id
            << "-surface</source></sampler2D></newparam>\n";
      }
      out << "<technique sid=\"common\"><" << e.shading << ">\n";
      WriteColour(out, "emission", e.emission);
      if (e.shading != "constant") {
        WriteColour(out, "ambient", e.ambient);
        // An image takes the place of the diffuse colour. The colour has a default that is not
        // empty, so it need not be cleared when an image is set.
        if (!e.diffuse_image.empty()) {
          out << "<diffuse><texture texture=\"" << e.id << "-sampler\" texcoord=\"UVSET0\"/></diffuse>\n";
        } else {
          WriteColour(out, "diffuse", e.diffuse);
        }
      }
      // Specular and shininess belong to these two shading models only; for lambert or constant
      // the values are dropped even when set.
      if (e.shading == "phong" || e.shading == "blinn") {
        WriteColour(out, "specular", e.specular);
        if (e.shininess) out << "<shininess><float>" << Numbers({*e.shininess}) << "</float></shininess>\n";
      }
      if (e.transparency) out << "<transparency><float>" << Numbers({*e.transparency}) << "</float></transparency>\n";
      out << "</" << e.shading << "></technique></profile_COMMON></effect>\n";
    }
    out << "</library_effects>\n";
  }
  if (!d.meshes.empty()) {
    out << "<library_geometries>\n";
    for (const Mesh& m : d.meshes) {
      out << "<geometry id=\"" << m.id << "\"><mesh>\n";
      for (const Source& s : m.sources) WriteFloatSource(out, s.id, s.name, s.values, s.stride);
      out << "<vertices id=\"" << m.id << "-vtx\">";
      WriteInputs(out, m.vertex_inputs, false);
      out << "</vertices>\n";
      for (const Primitive& p : m.primitives) {
        const char* kind = p.triangles ? "triangles" : "polylist";
        // Each vcount entry is one polygon, so QuadMesh's {4} gives a count of 1. A triangle list
        // is counted from its indices, three to a triangle, as GridMesh fills it with its single
        // input.
        const size_t count = p.triangles ? p.p.size() / 3 : p.vcount.size();
        out << "<" << kind << " count=\"" << count << "\"";
        if (!p.material.empty()) out << " material=\"" << p.material << "\"";
        out << ">\n";
        WriteInputs(out, p.inputs, true);
        if (!p.triangles) out << "<vcount>" << Integers(p.vcount) << "</vcount>";
        out << "<p>" << Integers(p.p) << "</p></" << kind << ">\n";
      }
      out << "</mesh></geometry>\n";
    }
    out << "</library_geometries>\n";
  }
  if (!d.skins.empty()) {
    out << "<library_controllers>\n";
    for (const Skin& s : d.skins) {
      // The bind shape matrix is the identity, so the inverse bind matrices alone carry the bind
      // pose.
      out << "<controller id=\"" << s.id << "\"><skin source=\"#" << s.geometry << "\">"
          << "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>\n";
      const char* array = s.joints_as_ids ? "IDREF_array" : "Name_array";
      out << "<source id=\"" << s.id << "-joints\"><" << array << " id=\"" << s.id << "-joints-array\" count=\""
          << s.joints.size() << "\">" << Words(s.joints) << "</" << array << "></source>\n";
      // With 16 floats to a matrix, two joints need 32 values for a count of 2. A list of 20 is
      // written whole but counts as 1, which is how a test gets fewer matrices than joints.
      WriteFloatSource(out, s.id + "-bind", "", s.inverse_bind, 16);
      WriteFloatSource(out, s.id + "-weights", "", s.weights, 1);
      out << "<joints><input semantic=\"JOINT\" source=\"#" << s.id << "-joints\"/><input semantic=\"INV_BIND_MATRIX\" "
          << "source=\"#" << s.id << "-bind\"/></joints>\n<vertex_weights count=\"" << s.vcount.size() << "\">"
          << "<input semantic=\"JOINT\" source=\"#" << s.id << "-joints\" offset=\"0\"/><input semantic=\"WEIGHT\" "
          << "source=\"#" << s.id << "-weights\" offset=\"1\"/><vcount>" << Integers(s.vcount) << "</vcount><v>"
          << Integers(s.v) << "</v></vertex_weights></skin></controller>\n";
    }
    out << "</library_controllers>\n";
  }
  if (!d.animations.empty()) {
    out << "<library_animations>\n";
    for (const Animation& a : d.animations) {
      out << "<animation id=\"" << a.id << "\">\n";
      for (const AnimationSource& s : a.sources) {
        // Names win over values: once a source has any names, its floats and stride are ignored.
        if (!s.names.empty()) {
          out << "<source id=\"" << s.id << "\"><Name_array id=\"" << s.id << "-array\" count=\"" << s.names.size()
              << "\">" << Words(s.names) << "</Name_array></source>\n";
        } else {
          WriteFloatSource(out, s.id, "", s.values, s.stride);
        }
      }
      for (const AnimationSampler& s : a.samplers) {
        out << "<sampler id=\"" << s.id << "\">";
        WriteInputs(out, s.inputs, false);
        out << "</sampler>\n";
      }
      // The target goes in without a "#", because it is a path to a node's transform and not a
      // link to an id, unlike the sampler beside it.
      for (const Channel& c : a.channels)
        out << "<channel source=\"#" << c.sampler << "\" target=\"" << c.target << "\"/>\n";
      out << "</animation>\n";
    }
    out << "</library_animations>\n";
  }
  if (!d.library_nodes.empty()) {
    out << "<library_nodes>\n";
    for (const Node& n : d.library_nodes) WriteNode(out, n);
    out << "</library_nodes>\n";
  }
  out << "<library_visual_scenes><visual_scene id=\"" << d.visual_scene_id << "\"";
  if (!d.visual_scene_name.empty()) out << " name=\"" << d.visual_scene_name << "\"";
  out << ">\n";
  for (const Node& n : d.nodes) WriteNode(out, n);
  out << "</visual_scene></library_visual_scenes>\n";
  // Without this element the visual scene is still in its library, but nothing in the document
  // says it is the one to show.
  if (d.with_scene) out << "<scene><instance_visual_scene url=\"#" << d.visual_scene_id << "\"/></scene>\n";
  out << "</COLLADA>\n";
  return out.str();
}

// The container is a four-byte mark, the unpacked size, the packed size and then the zlib stream,
// 12 bytes of header in all.
std::string Pack(const std::string& text, const PackOptions& options) {
  // compressBound gives the most room the stream can need, and compress2 then replaces packed_size
  // with the length it really used.
  uLongf packed_size = compressBound(uLong(text.size()));
  std::string stream(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(stream.data()), &packed_size, reinterpret_cast<const Bytef*>(text.data()),
            uLong(text.size()), 9);
  // The cut comes before the header is filled in, so by default the packed size matches the
  // shortened stream. To claim more bytes than are there, a test must set packed_size too.
  stream.resize(std::min<size_t>(packed_size, options.cut_stream_to));
  // The explicit length of 4 takes in the literal's closing zero byte, which is part of the mark.
  std::string out = std::string("kxs", 4);
  const uint32_t fields[2] = {options.unpacked_size.value_or(uint32_t(text.size())),
                              options.packed_size.value_or(uint32_t(stream.size()))};
  for (uint32_t field : fields) {
    // Lowest byte first whatever the machine's own order: 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out += char(field >> (8 * i));
  }
  return out + stream;
}

// A unit square in the XY plane. The vertices id is not stored in the mesh; Write derives it as id
// plus "-vtx", and the VERTEX input has to name the same.
Mesh QuadMesh(const std::string& id) {
  Mesh mesh;
  mesh.id = id;
  mesh.sources = {{id + "-pos", "position", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 3},
                  {id + "-nrm", "normal", {0, 0, 1}, 3},
                  {id + "-uv", "map1", {0, 0, 1, 0, 1, 1, 0, 1}, 2}};
  mesh.vertex_inputs = {{"POSITION", id + "-pos", 0}};
  Primitive quad;
  quad.material = "mat";
  quad.inputs = {{"VERTEX", id + "-vtx", 0}, {"NORMAL", id + "-nrm", 1}, {"TEXCOORD", id + "-uv", 2}};
  quad.vcount = {4};
  // Three indices to a corner, in the order of the offsets: position, normal, uv. The third
  // corner, 2 0 2, takes position (1, 1, 0), the one shared normal and uv (1, 1).
  quad.p = {0, 0, 0, 1, 0, 1, 2, 0, 2, 3, 0, 3};
  mesh.primitives = {quad};
  return mesh;
}

// The node and the material name different shaders, Glass and Toon, so a result shows which of the
// two was used.
Document BoxDocument() {
  Document d;
  d.up_axis = "Y_UP";
  d.images = {{"wood-image", "textures/Wood.png"}};
  Effect effect;
  effect.id = "wood-fx";
  effect.diffuse_image = "wood-image";
  effect.shininess = 20.0f;
  d.effects = {effect};
  d.materials = {{"wood", "wood-fx", "Toon"}};
  d.meshes = {QuadMesh("box-mesh")};
  Node box;
  box.name = "box";
  box.id = "box";
  box.transforms = {{"translate", {1, 2, 3}, "t"}, {"rotate", {0, 1, 0, 90}, "ry"}};
  box.instances = {{"geometry", "box-mesh", {{"mat", "wood"}}}};
  box.attributes = {{"Visible", "1"}, {"Alpha", "1"}, {"Shader", "Glass"}};
  d.nodes = {box};
  return d;
}

// Triangles lie in rows of 1000: triangle 2500 starts at x 500, y 2 and uses indices 7500 to 7502.
// Each has three position entries of its own, though neighbours can hold equal values: the second
// corner of triangle 0 and the first of triangle 1 are both (1, 0, 0).
Mesh GridMesh(const std::string& id, size_t triangles) {
  Mesh mesh;
  mesh.id = id;
  Source positions{id + "-pos", "position", {}, 3};
  positions.values.reserve(triangles * 9);
  Primitive list;
  list.triangles = true;
  list.inputs = {{"VERTEX", id + "-vtx", 0}};
  for (size_t t = 0; t < triangles; ++t) {
    const float x = float(t % 1000), y = float(t / 1000);
    const float corners[9] = {x, y, 0, x + 1, y, 0, x, y + 1, 0};
    positions.values.insert(positions.values.end(), corners, corners + 9);
    for (int c = 0; c < 3; ++c) list.p.push_back(int64_t(t * 3 + size_t(c)));
  }
  mesh.sources = {positions};
  mesh.vertex_inputs = {{"POSITION", id + "-pos", 0}};
  mesh.primitives = {list};
  return mesh;
}

}  // namespace qvrtest::collada

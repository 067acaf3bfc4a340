// Small COLLADA 1.4.1 documents built from a description in the test, and
// the packed model container. Every value is written as given, so a test
// can write a document wrong on purpose (indices past their sources, short
// lists, nodes that name their own ancestors).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvrtest::collada {

struct Source {
  std::string id;
  std::string name;  // the name attribute, by which meshes find their sources
  std::vector<float> values;
  int stride = 3;
};

struct Input {
  std::string semantic;
  std::string source;  // id without "#"
  int offset = 0;
};

struct Primitive {
  bool triangles = false;  // else a polylist
  std::string material;
  std::vector<Input> inputs;
  std::vector<int64_t> vcount;  // polylist only
  std::vector<int64_t> p;
};

struct Mesh {
  std::string id;
  std::vector<Source> sources;
  std::vector<Input> vertex_inputs;  // of the vertices element (id "<mesh>-vtx")
  std::vector<Primitive> primitives;
};

struct Image {
  std::string id;
  std::string file;
};

struct Effect {
  std::string id;
  std::string shading = "phong";  // constant, lambert, phong, blinn
  std::vector<float> diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  std::string diffuse_image;  // image id: a surface and sampler2D newparam chain
  std::vector<float> emission, ambient, specular;
  std::optional<float> shininess, transparency;
};

struct Material {
  std::string id;
  std::string effect;
  std::string shader;  // a dynamic_attributes Shader extra when set
};

struct Light {
  std::string id;
  std::string kind = "point";  // ambient, directional, point, spot
  std::vector<float> colour = {1, 1, 1};
  std::optional<float> falloff_angle, falloff_exponent, constant, linear, quadratic;
};

struct Camera {
  std::string id;
  bool orthographic = false;
  bool optics = true;
  std::optional<float> xfov, yfov, xmag, ymag, znear, zfar;
};

struct Skin {
  std::string id;
  std::string geometry;
  bool joints_as_ids = true;  // IDREF_array, else Name_array
  std::vector<std::string> joints;
  std::vector<float> inverse_bind;  // 16 per joint (may be short on purpose)
  std::vector<float> weights;
  std::vector<int64_t> vcount;
  std::vector<int64_t> v;  // (joint, weight) pairs
};

struct Transform {
  std::string kind;  // rotate, translate, scale, lookat, matrix, skew
  std::vector<float> values;
  std::string sid;
};

struct Bind {
  std::string symbol;
  std::string material;
};

struct Instance {
  std::string kind;  // geometry, controller, light, camera
  std::string url;   // id without "#"
  std::vector<Bind> binds;
};

struct Node {
  std::string name, id, sid;
  std::vector<Transform> transforms;
  std::vector<Instance> instances;
  std::vector<Node> children;
  std::vector<std::string> instance_nodes;                      // ids
  std::vector<std::pair<std::string, std::string>> attributes;  // dynamic_attributes children
};

struct Channel {
  std::string sampler;
  std::string target;
};

struct AnimationSampler {
  std::string id;
  std::vector<Input> inputs;  // semantic and source id
};

struct AnimationSource {
  std::string id;
  std::vector<float> values;
  std::vector<std::string> names;  // a Name_array when not empty
  int stride = 1;
};

struct Animation {
  std::string id;
  std::vector<AnimationSource> sources;
  std::vector<AnimationSampler> samplers;
  std::vector<Channel> channels;
};

struct Document {
  std::string up_axis;
  std::vector<Image> images;
  std::vector<Effect> effects;
  std::vector<Material> materials;
  std::vector<Mesh> meshes;
  std::vector<Light> lights;
  std::vector<Camera> cameras;
  std::vector<Skin> skins;
  std::vector<Animation> animations;
  std::vector<Node> library_nodes;
  std::string visual_scene_id = "scene";
  std::string visual_scene_name = "Scene";
  std::vector<Node> nodes;
  bool with_scene = true;
};

std::string Write(const Document& document);

// The packed container of a text. Header fields can be replaced to make
// damaged files.
struct PackOptions {
  std::optional<uint32_t> unpacked_size;
  std::optional<uint32_t> packed_size;
  size_t cut_stream_to = SIZE_MAX;  // keep only this many stream bytes
};
std::string Pack(const std::string& text, const PackOptions& options = {});

// A box: a quad polylist (vcount 4) with position, normal and map1
// sources, a phong effect textured by image "Wood.png", material "wood" with
// shader Toon, bound under symbol "mat".
Mesh QuadMesh(const std::string& id);
Document BoxDocument();
// A triangle list of `triangles` triangles over distinct positions.
Mesh GridMesh(const std::string& id, size_t triangles);

}  // namespace qvrtest::collada

// Model files: plain and packed text, damaged packed headers, the document
// URI, and loading a second model under a node of the first.
#include <gtest/gtest.h>

#include "model3d/model_file.h"
#include "tests/model3d/model_test_fixture.h"

namespace qvrtest {
namespace {

namespace cw = qvrtest::collada;

// Writes whole or deliberately damaged model files into the scratch folder and loads them, or
// hands the bytes straight to ModelTextFromBytes where the buffer itself matters. Scenes are
// compared through their Dump text. The two option helpers make Pack state false sizes or cut its
// stream; an empty optional leaves that size option unset. The later tests load a second document
// into the scene the first one made, and read the shader settings the scene took from the category
// table.
cw::PackOptions WithSizes(std::optional<uint32_t> unpacked, std::optional<uint32_t> packed) {
  cw::PackOptions options;
  options.unpacked_size = unpacked;
  options.packed_size = packed;
  return options;
}

cw::PackOptions CutStream(size_t bytes) {
  cw::PackOptions options;
  options.cut_stream_to = bytes;
  return options;
}

TEST_F(ModelFolderTest, PackedFileGivesTheSameSceneAsThePlainOne) {
  const std::string text = cw::Write(cw::BoxDocument());
  WriteFile("model/box.dae", text);
  ASSERT_EQ(Load("model/box.dae"), 1);
  const std::string plain = Dump(*scene_);
  // Load adds to a scene that is still held, so without this reset the second dump would describe
  // both loads.
  scene_.reset();
  // The packed file's model name carries the extension "dae".
  WriteFile("model/box.kxs", cw::Pack(text));
  ASSERT_EQ(Load("model/box.kxs"), 1);
  EXPECT_EQ(Dump(*scene_), plain);
  // As the dumps are equal, this also shows that the nodes of box.kxs carry the model name
  // box.dae.
  EXPECT_NE(plain.find("model=box.dae"), std::string::npos) << plain;
}

TEST_F(ModelFolderTest, PackedPathBecomesADaeUri) {
  const std::string text = cw::Write(cw::BoxDocument());
  WriteFile("model/car.kxs", cw::Pack(text));
  // A writable buffer of the full path size, because ReadModelText changes the extension in place.
  char path[kModelPathSize] = "model/car.kxs";
  std::vector<char> unpacked;
  ASSERT_TRUE(ReadModelText(path, &unpacked));
  EXPECT_STREQ(path, "model/car.dae");
  EXPECT_EQ(std::string(unpacked.data()), text);
  EXPECT_EQ(MakeFileUri(path), "file:///model/car.dae");
}

// A relative path gains the third slash, while an absolute one brings its own. A backslash between
// names becomes a slash, but the byte 5C that follows 83 belongs to a two-byte character and must
// stay as %5C. Bytes that are plain letters, such as 74 and 67, stand as t and g.
TEST(ModelUri, AbsolutePathsAndOtherBytesMakeAValidUri) {
  const struct {
    const char* path;
    const char* uri;
  } cases[] = {
      {"/x/car.dae", "file:///x/car.dae"},
      {"model\\car.dae", "file:///model/car.dae"},
      {"/g/\x83\x5c\x83\x74\x83\x67 a#1.dae", "file:///g/%83%5C%83t%83g%20a%231.dae"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeFileUri(c.path), c.uri) << c.path;
}

TEST_F(ModelFolderTest, DamagedFilesFailCleanly) {
  const std::string text = cw::Write(cw::BoxDocument());
  // This length includes the header, so stating it as the stream's packed size points past the end
  // of the file.
  const std::string packed = cw::Pack(text);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"three bytes of text", "abc"},
      {"packed size past the end", cw::Pack(text, WithSizes({}, uint32_t(packed.size())))},
      {"unpacked size that wraps", cw::Pack(text, WithSizes(0xFFFFFFF8u, {}))},
      {"unpacked size over the cap", cw::Pack(text, WithSizes(uint32_t(kMaxModelTextSize + 1), {}))},
      {"header cut short", std::string("kxs\0\x10\0", 6)},
      {"stream cut short", cw::Pack(text, CutStream(packed.size() / 3))},
      {"not a document", "<root/>"},
      // The object model's own reader repeats a warning for ever on this.
      {"cut inside an element name",
       "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
       "version=\"1.4.1\">\n<library_cameras>\n<ss>\n<sxmlns=\"http:/r"},
  };
  // The cases share one file name, and the fixture takes a scene only from a load that succeeds,
  // so each case starts with none.
  for (const auto& c : cases) {
    WriteFile("model/bad.kxs", c.bytes);
    EXPECT_EQ(Load("model/bad.kxs"), 0) << c.name;
    EXPECT_EQ(scene_, nullptr) << c.name;
  }
  EXPECT_EQ(Load("model/missing.dae"), 0);
}

TEST_F(ModelFolderTest, PackedHeaderChecksGuardTheReadAndTheBlock) {
  const std::string text = "<COLLADA/>";
  const std::string good = cw::Pack(text);
  std::vector<char> out;
  bool packed = false;
  ASSERT_TRUE(ModelTextFromBytes(reinterpret_cast<const uint8_t*>(good.data()), good.size(), &out, &packed));
  EXPECT_TRUE(packed);
  EXPECT_EQ(std::string(out.data()), text);
  // Eight zero bytes follow the text: 10 characters give a buffer of 18.
  EXPECT_EQ(out.size(), text.size() + 8);
  // A stream one byte past the end of the file would be read past its block.
  const std::string long_stream = cw::Pack(text, WithSizes({}, uint32_t(good.size() - 11)));
  // The header takes 12 bytes, so size - 12 is the true stream length and size - 11 states one
  // byte too many.
  EXPECT_FALSE(
      ModelTextFromBytes(reinterpret_cast<const uint8_t*>(long_stream.data()), long_stream.size(), &out, &packed));
  // 0xFFFFFFF8 plus the 8 bytes of padding is 0 in 32 bits, which would ask for an empty block.
  const std::string wrapping = cw::Pack(text, WithSizes(0xFFFFFFF8u, {}));
  EXPECT_FALSE(ModelTextFromBytes(reinterpret_cast<const uint8_t*>(wrapping.data()), wrapping.size(), &out, &packed));
}

TEST_F(ModelFolderTest, DamagedStreamGivesTheZeroPaddedTextItProduced) {
  const std::string text(200, 'x');
  std::string damaged = cw::Pack(text);
  // Byte 14 lies behind the 12-byte header, so both stated sizes stay right and only the stream is
  // damaged. Unlike a bad header, this still counts as a successful read.
  damaged[14] ^= 0x55;
  std::vector<char> out;
  bool packed = false;
  ASSERT_TRUE(ModelTextFromBytes(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(), &out, &packed));
  EXPECT_EQ(out.size(), text.size() + 8);
  EXPECT_EQ(out.back(), '\0');
}

// The stated size is a cap, not an allocation: a short stream that claims a
// text of 200 MB takes the memory its text needs, and a long one grows its
// buffer until the text is whole or the stated size cuts it.
TEST_F(ModelFolderTest, PackedTextTakesTheRoomItsStreamYields) {
  struct Case {
    const char* name;
    std::string text;
    uint32_t stated;
    // The length of the text that must come out, without the 8 padding bytes.
    size_t expected;
  };
  std::string big;
  // The running number makes every line different, so a piece lost or repeated while the buffer
  // grows would show in the comparison.
  for (int i = 0; big.size() < 3u * 1024 * 1024; ++i) big += "<node id=\"n" + std::to_string(i) + "\"/>\n";
  const Case cases[] = {
      {"a short text stating 200 MB", "<COLLADA/>", 200u * 1024 * 1024, 10},
      {"a text larger than the first buffer", big, uint32_t(big.size()), big.size()},
      {"the same stating more than it holds", big, uint32_t(big.size()) * 4, big.size()},
      {"a stream longer than stated is cut", big, 100000, 100000},
  };
  for (const Case& c : cases) {
    const std::string file = cw::Pack(c.text, WithSizes(c.stated, {}));
    std::vector<char> out;
    bool packed = false;
    ASSERT_TRUE(ModelTextFromBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &out, &packed))
        << c.name;
    // The result follows the shorter of text and stated size: 10 characters stating 200 MB give 18
    // bytes, and 3 MB stating 100000 give 100008.
    EXPECT_EQ(out.size(), c.expected + 8) << c.name;
    // The min keeps a result that came out too short from being read past its end, so it fails as
    // a mismatch.
    EXPECT_EQ(std::string(out.data(), std::min(out.size(), c.expected)), c.text.substr(0, c.expected)) << c.name;
    EXPECT_EQ(out.back(), '\0') << c.name;
  }
}

cw::Document HandDocument() {
  cw::Document d;
  cw::Node arm;
  arm.name = arm.id = "arm";
  cw::Node hand;
  hand.name = hand.id = "hand";
  hand.transforms = {{"translate", {0, 1, 0}, "t"}};
  // The hand is copied here, so it must be complete by now. It sits below the arm so that finding
  // it as a parent takes a search below the top level.
  arm.children = {hand};
  d.nodes = {arm};
  return d;
}

cw::Document RingDocument() {
  cw::Document d;
  d.meshes = {cw::QuadMesh("ring-mesh")};
  cw::Node ring;
  ring.name = ring.id = "ring";
  // The empty last field gives the geometry no material bindings.
  ring.instances = {{"geometry", "ring-mesh", {}}};
  d.nodes = {ring};
  return d;
}

TEST_F(ModelFolderTest, SecondModelHangsUnderTheNamedNode) {
  ASSERT_EQ(LoadDocument(HandDocument(), "model/body.dae"), 1);
  WriteFile("model/ring.dae", cw::Write(RingDocument()));
  const std::string before = Dump(*scene_);
  // No node is called "wrist": the load must fail and leave the existing scene as it was, use
  // counts included.
  EXPECT_EQ(Load("model/ring.dae", "wrist"), 0);
  EXPECT_EQ(Dump(*scene_), before);

  // "hand" is a node of the first model, not of ring.dae.
  ASSERT_EQ(Load("model/ring.dae", "hand"), 1);
  qn3D_ObjNode* ring = scene_->FindNode("ring.dae", "ring");
  ASSERT_NE(ring, nullptr);
  ASSERT_NE(ring->parent, nullptr);
  EXPECT_STREQ(ring->parent->name, "hand");
  EXPECT_STREQ(ring->parent->model, "body.dae");
}

TEST_F(ModelFolderTest, SecondModelWithoutParentHangsUnderTheRoot) {
  ASSERT_EQ(LoadDocument(HandDocument(), "model/body.dae"), 1);
  WriteFile("model/ring.dae", cw::Write(RingDocument()));
  ASSERT_EQ(Load("model/ring.dae"), 1);
  qn3D_ObjNode* ring = scene_->FindNode("ring.dae", "ring");
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->parent, scene_->root);
  // Loading it again reuses its nodes and its geometry.
  const std::string once = Dump(*scene_);
  // The dump prints the objects' use counts, so even an extra use of the ring's geometry would
  // show, as would a doubled node or instance.
  ASSERT_EQ(Load("model/ring.dae"), 1);
  EXPECT_EQ(Dump(*scene_), once);
}

TEST_F(ModelFolderTest, LoadWithoutShaderCategoryFails) {
  // Slot 1 holds "shd"; blanking its name makes FindResourceCategory pass over it and return -1.
  categories_.categories[1] = qnResourceCategory{};
  WriteFile("model/box.dae", cw::Write(cw::BoxDocument()));
  EXPECT_EQ(Load("model/box.dae"), 0);
  EXPECT_EQ(scene_, nullptr);
}

TEST_F(ModelFolderTest, SceneKeepsTheShaderFolderAndExtension) {
  ASSERT_EQ(LoadDocument(cw::BoxDocument()), 1);
  // The folder is the category's mount name, "shader", not its own name, "shd".
  EXPECT_EQ(scene_->shader_folder, "shader");
  EXPECT_EQ(scene_->shader_extension, "shd");
}

}  // namespace
}  // namespace qvrtest

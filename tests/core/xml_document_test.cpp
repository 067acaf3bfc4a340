#include "core/xml_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text_field.h"

namespace {

// Parses and builds the node table, as every reader does.
void Load(qnXmlDocument& doc, const std::string& xml) {
  ASSERT_EQ(doc.ParseMemory(xml.data(), xml.size()), 1) << doc.LastError();
  ASSERT_EQ(doc.BuildNodeTable(), 1);
}

TEST(XmlDocument, ReadsByPathBelowTheRootWithCaseSensitiveNames) {
  qnXmlDocument doc;
  Load(doc, "<?xml version=\"1.0\"?><document><SCREEN><width>800</width></SCREEN></document>");
  EXPECT_EQ(doc.ReadInt(1, {"SCREEN", "width"}), 800);
  EXPECT_EQ(doc.ReadInt(1, {"screen", "width"}), 1);
  EXPECT_EQ(doc.ReadInt(1, {"SCREEN", "Width"}), 1);
  EXPECT_EQ(doc.ReadInt(1, {"SCREEN"}), 0);  // found, its text is not a number
  // The same path prepared by a caller, as script natives pass it.
  std::string_view path[] = {"SCREEN", "width"};
  EXPECT_EQ(doc.ReadIntAt(path, 7), 800);
}

TEST(XmlDocument, TopLevelShapesDecideWhetherTheRootIsSkipped) {
  struct Case {
    const char* xml;
    int32_t width;  // read of SCREEN/width with the default -1
  } cases[] = {
      {"<config><SCREEN><width>5</width></SCREEN></config>", -1},
      {"<!-- authors' note --><document><SCREEN><width>5</width></SCREEN></document>", 5},
      {"<!DOCTYPE document><document><SCREEN><width>5</width></SCREEN></document>", -1},
      {"<?style x?><document><SCREEN><width>5</width></SCREEN></document>", -1},
      {"<document/>", -1},
  };
  for (const Case& c : cases) {
    qnXmlDocument doc;
    Load(doc, c.xml);
    EXPECT_EQ(doc.ReadInt(-1, {"SCREEN", "width"}), c.width) << c.xml;
  }
}

TEST(XmlDocument, SearchGoesOnToLaterSiblingsOfTheSameName) {
  qnXmlDocument doc;
  Load(doc, "<document><A><X>1</X></A><A><B>2</B></A></document>");
  EXPECT_EQ(doc.ReadInt(0, {"A", "B"}), 2);
  EXPECT_EQ(doc.ReadInt(0, {"A", "X"}), 1);
}

TEST(XmlDocument, NodeTableSkipsTextAndCommentsAndTakesTheFirstTextChild) {
  qnXmlDocument doc;
  Load(doc,
       "<document>\n  <!-- c -->\n  <a k=\"v&amp;w\">x<b/>y</a>\n  <c><d/>z</c>\n  <e><!-- c -->9</e>\n</document>");
  ASSERT_EQ(doc.nodes().size(), 1u);
  const auto& top = doc.nodes()[0].children;
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].name, "a");
  EXPECT_EQ(top[0].text, "x");
  ASSERT_EQ(top[0].attributes.size(), 1u);
  EXPECT_EQ(top[0].attributes[0].value, "v&w");
  ASSERT_EQ(top[0].children.size(), 1u);
  EXPECT_EQ(top[1].text, "");  // first child is an element
  EXPECT_TRUE(top[1].children[0].children.empty());
  EXPECT_EQ(doc.ReadInt(-1, {"e"}), 0);  // first child is a comment: no text
}

TEST(XmlDocument, MissingAndEmptyValues) {
  qnXmlDocument doc;
  Load(doc, "<document><A><B></B></A></document>");
  char dest[8] = "stale";
  EXPECT_EQ(doc.ReadString(dest, sizeof(dest), "x", {"A", "C"}), 0);
  EXPECT_STREQ(dest, "x");
  EXPECT_EQ(doc.ReadString(dest, sizeof(dest), "x", {"A", "B"}), 1);
  EXPECT_STREQ(dest, "");
  EXPECT_EQ(doc.ReadInt(5, {"A", "B"}), 0);
  // A field read with its own value as the default keeps it when absent.
  std::strcpy(dest, "own");
  EXPECT_EQ(doc.ReadString(dest, sizeof(dest), dest, {"Z"}), 0);
  EXPECT_STREQ(dest, "own");
}

TEST(XmlDocument, LongTextsAreKeptWholeAndCutOnACharacterBoundary) {
  // 'a' then double-byte characters, so every even cut would split one.
  for (size_t length : {511u, 512u, 600u}) {
    std::string sjis = "a";
    while (sjis.size() + 2 <= length) sjis += "\x82\xA0";  // あ
    if (sjis.size() < length) sjis += "b";
    ASSERT_EQ(sjis.size(), length);
    qnXmlDocument writer;
    ASSERT_EQ(writer.NewDocument(), 1);
    ASSERT_EQ(writer.WriteString(sjis, {"T", "v"}), 1);
    std::string bytes;
    ASSERT_EQ(writer.SaveToBytes(bytes), 1);

    qnXmlDocument doc;
    Load(doc, bytes);
    std::string whole(length + 1, '\xFF');
    EXPECT_EQ(doc.ReadString(whole.data(), whole.size(), "", {"T", "v"}), 1);
    EXPECT_EQ(std::string(whole.c_str()), sjis) << length;

    char field[12];
    std::memset(field, 0x7F, sizeof(field));
    EXPECT_EQ(doc.ReadString(field, sizeof(field), "", {"T", "v"}), 1);
    // 11 bytes fit; 'a' + five double-byte characters = 11, the sixth would split.
    EXPECT_EQ(std::strlen(field), 11u);
    char small[11];
    EXPECT_EQ(doc.ReadString(small, sizeof(small), "", {"T", "v"}), 1);
    EXPECT_EQ(std::strlen(small), 9u) << "a lead byte must not be left at the end";
  }
}

TEST(XmlDocument, CopySjisBoundedCutsWholeCharacters) {
  struct Case {
    std::string text;
    size_t capacity;
    std::string expected;
  } cases[] = {
      {"abc", 4, "abc"},
      {"abcd", 4, "abc"},
      {"a\x83\x5C", 3, "a"},  // ソ: its trail byte 0x5C is no separator
      {"a\x83\x5C", 4, "a\x83\x5C"},
      {"\xFA\x40x", 2, ""},     // IBM row lead byte
      {"ab\x82", 8, "ab\x82"},  // a dangling lead byte counts as one byte
      {"x", 1, ""},
      {std::string("a\0b", 3), 8, "a"},
  };
  for (const auto& c : cases) {
    char out[16];
    size_t n = qn::CopySjisBounded(out, c.capacity, c.text);
    EXPECT_EQ(std::string(out), c.expected);
    EXPECT_EQ(n, c.expected.size());
  }
  char untouched = 'z';
  EXPECT_EQ(qn::CopySjisBounded(&untouched, 0, "abc"), 0u);
  EXPECT_EQ(untouched, 'z');
}

TEST(XmlDocument, WritesKeepTheOrderOfFirstUseAndEscapeTexts) {
  qnXmlDocument doc;
  ASSERT_EQ(doc.NewDocument(), 1);
  EXPECT_EQ(doc.WriteInt(1, {"A", "B"}), 1);
  EXPECT_EQ(doc.WriteInt(2, {"C", "D"}), 1);
  EXPECT_EQ(doc.WriteInt(3, {"A", "E"}), 1);
  EXPECT_EQ(doc.WriteInt(-4, {"A", "B"}), 1);  // keeps its first position
  EXPECT_EQ(doc.WriteString("C:\\Photos & Art <1>", {"ETC", "picture"}), 1);
  std::string bytes;
  ASSERT_EQ(doc.SaveToBytes(bytes), 1);
  EXPECT_EQ(bytes,
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
            "<document>\n"
            "  <A>\n"
            "    <B>-4</B>\n"
            "    <E>3</E>\n"
            "  </A>\n"
            "  <C>\n"
            "    <D>2</D>\n"
            "  </C>\n"
            "  <ETC>\n"
            "    <picture>C:\\Photos &amp; Art &lt;1&gt;</picture>\n"
            "  </ETC>\n"
            "</document>\n");
  qnXmlDocument back;
  Load(back, bytes);
  char picture[64];
  EXPECT_EQ(back.ReadString(picture, sizeof(picture), "", {"ETC", "picture"}), 1);
  EXPECT_STREQ(picture, "C:\\Photos & Art <1>");
  EXPECT_EQ(back.ReadInt(0, {"A", "B"}), -4);
}

TEST(XmlDocument, WritesNeedANodeTableAndAPath) {
  qnXmlDocument doc;
  EXPECT_EQ(doc.WriteInt(1, {"A"}), 0);
  std::string bytes = "x";
  EXPECT_EQ(doc.SaveToBytes(bytes), 0);
  EXPECT_TRUE(bytes.empty());
  ASSERT_EQ(doc.NewDocument(), 1);
  EXPECT_EQ(doc.WriteStringAt({}, "v"), 0);
}

TEST(XmlDocument, Cp932ExtensionCharactersSurviveAShiftJisDeclaration) {
  // ① (NEC row 13), ⅰ (IBM row), ソ (trail byte 0x5C), '\'. (NEC-selected
  // duplicates of IBM characters read fine but are written as the IBM codes.)
  const std::string sjis = "\x87\x40\xFA\x40\x83\x5C\\";
  std::string file =
      "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><document><F><face>" + sjis + "</face></F></document>";
  qnXmlDocument doc;
  Load(doc, file);
  char face[32];
  EXPECT_EQ(doc.ReadString(face, sizeof(face), "", {"F", "face"}), 1);
  EXPECT_EQ(std::string(face), sjis);

  // And they are written back as the same bytes under the same declaration.
  qnXmlDocument writer;
  ASSERT_EQ(writer.NewDocument(), 1);
  writer.WriteString(sjis, {"F", "face"});
  std::string bytes;
  ASSERT_EQ(writer.SaveToBytes(bytes), 1);
  EXPECT_NE(bytes.find("encoding=\"Shift_JIS\""), std::string::npos);
  EXPECT_NE(bytes.find("<face>" + sjis + "</face>"), std::string::npos);
}

TEST(XmlDocument, Utf8FilesConvertAndUnmappableTextsCountAsAbsent) {
  qnXmlDocument doc;
  Load(doc,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><document><a>\xE8\xA1\xA8\xE7\xA4\xBA</a>"
       "<b>\xF0\x9F\x98\x80</b></document>");
  char text[16];
  EXPECT_EQ(doc.ReadString(text, sizeof(text), "d", {"a"}), 1);
  EXPECT_STREQ(text, "\x95\x5C\x8E\xA6");  // 表示
  // An emoji has no Shift-JIS form: the value is not used, the default stays.
  EXPECT_EQ(doc.ReadString(text, sizeof(text), "d", {"b"}), 0);
  EXPECT_STREQ(text, "d");
  EXPECT_EQ(doc.ReadInt(7, {"b"}), 7);
}

TEST(XmlDocument, BadInputFailsCleanlyWithAReason) {
  const std::string cases[] = {
      "",
      "<document><SCREEN><width>800</width></SCREEN>",  // truncated
      "<document><a></b></document>",
      "\xEF\xBB\xBF<",
      std::string("<document>\0</document>", 22),
  };
  for (const std::string& xml : cases) {
    qnXmlDocument doc;
    EXPECT_EQ(doc.ParseMemory(xml.data(), xml.size()), 0);
    EXPECT_FALSE(doc.LastError().empty());
    EXPECT_EQ(doc.BuildNodeTable(), 0);
    EXPECT_EQ(doc.ReadInt(3, {"SCREEN", "width"}), 3);
  }
  qnXmlDocument doc;
  EXPECT_EQ(doc.ParseMemory(nullptr, 0), 0);
  // A failed parse after a good one leaves nothing of the old document.
  Load(doc, "<document><a>1</a></document>");
  std::string bad = "<document>";
  EXPECT_EQ(doc.ParseMemory(bad.data(), bad.size()), 0);
  EXPECT_EQ(doc.ReadInt(9, {"a"}), 9);
}

TEST(XmlDocument, DeclarationsInTheDocumentTypeBecomeNodesWithoutTexts) {
  qnXmlDocument doc;
  Load(doc,
       "<!DOCTYPE document [<!ELEMENT document (a)*><!ATTLIST document x CDATA #IMPLIED>"
       "<!ENTITY e \"v&#38;w\">]><document><a>1</a></document>");
  ASSERT_EQ(doc.nodes().size(), 2u);
  const auto& declarations = doc.nodes()[0].children;
  ASSERT_EQ(declarations.size(), 3u);
  EXPECT_EQ(declarations[0].name, "document");
  EXPECT_EQ(declarations[0].text, "");
  EXPECT_EQ(declarations[1].name, "x");
  EXPECT_EQ(declarations[1].text, "");
  EXPECT_EQ(declarations[2].name, "e");
  EXPECT_EQ(declarations[2].text, "v&w");
  std::string_view path[] = {"document", "a"};
  EXPECT_EQ(doc.ReadIntAt(path, 0), 1);
}

TEST(XmlDocument, ExternalEntitiesAreNeverFetched) {
  qnXmlDocument doc;
  Load(doc,
       "<!DOCTYPE document [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
       "<document><a>[&x;]</a></document>");
  // The DOCTYPE is a top-level node of its own; the element is still there.
  ASSERT_EQ(doc.nodes().size(), 2u);
  std::string_view path[] = {"document", "a"};
  char text[64];
  EXPECT_EQ(doc.ReadStringAt(path, text, sizeof(text), ""), 1);
  EXPECT_STREQ(text, "[");
  // An external document type is not loaded either (this one would never end).
  qnXmlDocument endless;
  Load(endless, "<!DOCTYPE document SYSTEM \"/dev/zero\"><document><a>1</a></document>");
  EXPECT_EQ(endless.ReadIntAt(path, 0), 1);
}

}  // namespace

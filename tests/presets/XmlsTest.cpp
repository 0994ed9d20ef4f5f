// The serializer: the written lines, escaping, reading by name, and text that
// must be refused before anything is read.

#include "presets/Xmls.h"
#include "presets/PresetFile.h"
#include "presets/TextNumbers.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>

namespace {

/// An object with three members and one child with one member.
struct Sample : xmls::Serializable {
    xmls::xString name, note;
    xmls::xInt count;
    xmls::Serializable child;
    xmls::xString childText;
    Sample() {
        setTypeName("Sample");
        bindMember("name", name, "first");
        bindMember("note", note, "");
        bindMember("count", count, "7");
        child.setTypeName("Part");
        child.bindMember("text", childText, "inner");
        bindObject("part", child);
    }
};

std::string document(const std::string& body) {
    return "<SerializableClass Type=\"Sample\" Version=\"1\">\n" + body + "</SerializableClass>\n";
}

TEST(Xmls, OneMemberWritesThreeLines) {
    xmls::Serializable object;
    xmls::xString value;
    object.bindMember("a", value, "x");
    EXPECT_EQ(object.toXmlText(), "<SerializableClass Type=\"Serializable\" Version=\"1\">\n"
                                  "    <Member Name=\"a\">x</Member>\n"
                                  "</SerializableClass>\n");
}

TEST(Xmls, ChildrenAndCollectionsAreIndentedByLevel) {
    Sample sample;
    sample.bindCollection("items", [] { return std::make_unique<xmls::Serializable>(); });
    auto item = std::make_unique<xmls::Serializable>();
    xmls::xBool flag;
    item->bindMember("on", flag, "true");
    sample.addCollectionElement("items", std::move(item));
    EXPECT_EQ(sample.toXmlText(), "<SerializableClass Type=\"Sample\" Version=\"1\">\n"
                                  "    <Member Name=\"name\">first</Member>\n"
                                  "    <Member Name=\"note\"></Member>\n"
                                  "    <Member Name=\"count\">7</Member>\n"
                                  "    <Class Name=\"part\" Type=\"Part\" Version=\"1\">\n"
                                  "        <Member Name=\"text\">inner</Member>\n"
                                  "    </Class>\n"
                                  "    <Collection Name=\"items\">\n"
                                  "        <Class Type=\"Serializable\" Version=\"1\">\n"
                                  "            <Member Name=\"on\">true</Member>\n"
                                  "        </Class>\n"
                                  "    </Collection>\n"
                                  "</SerializableClass>\n");
    Sample copy;
    copy.bindCollection("items", [] {
        auto made = std::make_unique<xmls::Serializable>();
        return made;
    });
    ASSERT_TRUE(copy.readXmlText(sample.toXmlText()));
    EXPECT_EQ(copy.collectionElements("items").size(), 1u);
}

TEST(Xmls, SpecialCharactersAreEscapedAndReadBack) {
    Sample sample;
    sample.name.setText("a\"b&c'd<e>f\xC3\xA9");
    const std::string text = sample.toXmlText();
    EXPECT_NE(text.find("a&quot;b&amp;c&apos;d&lt;e&gt;f\xC3\xA9"), std::string::npos);
    Sample read;
    ASSERT_TRUE(read.readXmlText(text));
    EXPECT_EQ(read.name.text(), sample.name.text());
}

TEST(Xmls, ReadingMatchesNamesInAnyOrderAndSkipsEmptyMembers) {
    Sample read;
    ASSERT_TRUE(read.readXmlText(document("    <Member Name=\"count\">12</Member>\n"
                                          "    <Member Name=\"name\"></Member>\n"
                                          "    <Member Name=\"note\"> spaced &#65; </Member>\n"
                                          "    <Member Name=\"unknown\">x</Member>\n"
                                          "    <Member>no name</Member>\n"
                                          "    <Class Name=\"part\" Type=\"Other\"><Member Name=\"text\">new</Member>"
                                          "</Class>\n")));
    EXPECT_EQ(read.count.value(), 12);
    EXPECT_EQ(read.name.text(), "first");
    EXPECT_EQ(read.note.text(), " spaced A ");
    EXPECT_EQ(read.childText.text(), "new");
    EXPECT_EQ(read.child.typeName(), "Other");
}

TEST(Xmls, OnlyTextThatComesFirstIsAMembersText) {
    struct Case {
        const char* member;
        const char* expected;
    };
    for (const Case& c : {Case{"<Member Name=\"name\">   </Member>", "first"},
                          Case{"<Member Name=\"name\"><!-- c -->x</Member>", "first"},
                          Case{"<Member Name=\"name\">x<!-- c -->y</Member>", "x"},
                          Case{"<Member Name=\"name\"><![CDATA[<raw>]]></Member>", "<raw>"},
                          Case{"<Member Name=\"name\">a\r\nb</Member>", "a\nb"}}) {
        Sample read;
        ASSERT_TRUE(read.readXmlText(document(c.member))) << c.member;
        EXPECT_EQ(read.name.text(), c.expected) << c.member;
    }
}

TEST(Xmls, ANameBoundTwiceReceivesTheValueTwiceAndTheLastOccurrenceWins) {
    xmls::Serializable object;
    xmls::xString first, second;
    object.bindMember("a", first, "");
    object.bindMember("a", second, "");
    ASSERT_TRUE(object.readXmlText("<SerializableClass><Member Name=\"a\">1</Member>"
                                   "<Member Name=\"a\">2</Member></SerializableClass>"));
    EXPECT_EQ(first.text(), "2");
    EXPECT_EQ(second.text(), "2");
}

TEST(Xmls, IntegerAndBooleanTexts) {
    struct IntCase {
        const char* text;
        int32_t value;
    };
    for (const IntCase& c : {IntCase{"12abc", 12}, IntCase{"abc", 0}, IntCase{"99999999999", 0}, IntCase{" +7", 7},
                             IntCase{"-2147483648", INT_MIN}, IntCase{"2147483648", 0}, IntCase{"-", 0}}) {
        xmls::xInt member;
        member.setText(c.text);
        EXPECT_EQ(member.value(), c.value) << c.text;
    }
    struct BoolCase {
        const char* text;
        bool value;
    };
    for (const BoolCase& c : {BoolCase{"TRUE", true}, BoolCase{"true", true}, BoolCase{"tRuE", true},
                              BoolCase{"1", false}, BoolCase{" true", false}, BoolCase{"false", false}}) {
        xmls::xBool member;
        member.setText(c.text);
        EXPECT_EQ(member.value(), c.value) << c.text;
    }
    EXPECT_EQ(xmls::xInt().text(), "0");
    EXPECT_EQ(xmls::xBool().text(), "false");
}

TEST(Xmls, RefusedTextChangesNothing) {
    std::string deep = "<SerializableClass>";
    for (int i = 0; i < 40; ++i) deep += "<Class Name=\"part\">";
    for (int i = 0; i < 40; ++i) deep += "</Class>";
    deep += "</SerializableClass>";
    struct Case {
        std::string text;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"<SerializableClass><Member Name=\"name\">x</Member>", "not well-formed"},
        {"<Other><Member Name=\"name\">x</Member></Other>", "root element"},
        {"<!DOCTYPE s [<!ENTITY e \"x\">]><SerializableClass><Member Name=\"name\">&e;</Member></SerializableClass>",
         "document type"},
        {"<SerializableClass><Member Name=\"name\">&unknown;</Member></SerializableClass>", "not well-formed"},
        {"<SerializableClass><Member Name=\"name\">&#0;</Member></SerializableClass>", "not well-formed"},
        {"<SerializableClass><Member Name=\"name\">\xFF</Member></SerializableClass>", "UTF-8"},
        {"<SerializableClass><Member Name=\"name\">\xED\xA0\x80</Member></SerializableClass>", "UTF-8"},
        {deep, "nested deeper"},
        {document(std::string(xmls::kMaxDocumentBytes, ' ')), "larger than"},
        {"", "not well-formed"},
    };
    for (const Case& c : cases) {
        Sample read;
        std::string error;
        EXPECT_FALSE(read.readXmlText(c.text, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(read.name.text(), "first");
        EXPECT_EQ(read.typeName(), "Sample");
    }
}

TEST(TextNumbers, FloatsAreReadAsSinglePrecision) {
    struct Case {
        const char* text;
        xmls::NumberRead result;
        float value;
    };
    for (const Case& c :
         {Case{"1.220000", xmls::NumberRead::Ok, 1.22f}, Case{" -0.5", xmls::NumberRead::Ok, -0.5f},
          Case{"+2", xmls::NumberRead::Ok, 2.0f}, Case{"3.5abc", xmls::NumberRead::Ok, 3.5f},
          Case{"", xmls::NumberRead::Ok, 0.0f}, Case{"abc", xmls::NumberRead::NoNumber, 0.0f},
          Case{"+-1", xmls::NumberRead::NoNumber, 0.0f}, Case{" ", xmls::NumberRead::NoNumber, 0.0f},
          Case{"1e39", xmls::NumberRead::OutOfRange, 0.0f}, Case{"1e-50", xmls::NumberRead::OutOfRange, 0.0f},
          Case{"nan", xmls::NumberRead::OutOfRange, 0.0f}, Case{"-inf", xmls::NumberRead::OutOfRange, 0.0f}}) {
        float value = 0.0f;
        EXPECT_EQ(xmls::readLeadingFloat(c.text, value), c.result) << c.text;
        if (c.result == xmls::NumberRead::Ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(TextNumbers, SixDecimalsAsPrintfWritesThem) {
    for (const double value : {1.22, -0.5, 0.1234567, 0.0, 1e6 + 0.0000005, -1e-9, 32767.0}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f", value);
        EXPECT_EQ(xmls::formatSixDecimals(value), expected);
    }
}

TEST(TextNumbers, Utf8) {
    EXPECT_TRUE(xmls::isValidUtf8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x84"));
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\x80", "\xFE"})
        EXPECT_FALSE(xmls::isValidUtf8(bad)) << static_cast<int>(static_cast<unsigned char>(bad[0]));
    EXPECT_FALSE(xmls::isValidUtf8(std::string_view("a\0b", 3)));
}

class PresetFileTest : public ::testing::Test {
protected:
    testsupport::TempHome home;
    void SetUp() override { std::filesystem::create_directories(folder()); }
    std::filesystem::path folder() const { return home.root() / "out"; }
    std::string path(const std::string& name) const { return (folder() / name).string(); }
};

TEST_F(PresetFileTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    std::filesystem::create_directories(path("folder.xml"));
    ::mkfifo(path("pipe.xml").c_str(), 0600);
    std::ofstream(path("big.xml")) << std::string(xmls::kMaxDocumentBytes + 1, ' ');
    std::ofstream(path("fine.xml")) << "<a/>";
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c : {Case{"folder.xml", "not a regular file"}, Case{"pipe.xml", "not a regular file"},
                          Case{"big.xml", "larger than"}, Case{"missing.xml", "cannot be opened"}}) {
        std::string text, error;
        EXPECT_FALSE(PAVO::readPresetFile(path(c.name), text, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string text, error;
    EXPECT_TRUE(PAVO::readPresetFile(path("fine.xml"), text, error));
    EXPECT_EQ(text, "<a/>");
}

TEST_F(PresetFileTest, ReplacingAFileLeavesItWholeOrUntouched) {
    std::string error;
    std::ofstream(path("look.xml")) << "old";
    ASSERT_TRUE(PAVO::writeFileReplacing(path("look.xml"), "new", error)) << error;
    std::string text;
    ASSERT_TRUE(PAVO::readPresetFile(path("look.xml"), text, error));
    EXPECT_EQ(text, "new");
    std::filesystem::create_directories(path("taken.xml"));
    EXPECT_FALSE(PAVO::writeFileReplacing(path("taken.xml"), "x", error));
    EXPECT_FALSE(PAVO::writeFileReplacing(path("gone/look.xml"), "x", error));
    EXPECT_NE(error.find("cannot be created"), std::string::npos) << error;
    // The look file and the folder "taken.xml": nothing else was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 2);
}

TEST(PresetHeader, VersionsAndTheDrtTarget) {
    std::string error;
    const auto root = xmls::parseXmlDocument(
        "<SerializableClass><Member Name=\"pluginName\">Tessaline</Member><Member Name=\"pluginVersionMajor\"> 1"
        "</Member><Member Name=\"pluginVersionMinor\">3rd</Member><Member Name=\"drtTarget\">rcm</Member>"
        "</SerializableClass>",
        error);
    ASSERT_TRUE(root) << error;
    const PAVO::PresetHeader header = PAVO::readPresetHeader(*root);
    EXPECT_TRUE(header.hasRoot);
    EXPECT_EQ(header.pluginName, "Tessaline");
    EXPECT_EQ(header.major, 1);
    EXPECT_EQ(header.minor, 3);
    EXPECT_EQ(header.drtTarget, "rcm");
    EXPECT_THROW(PAVO::versionNumber("x"), std::invalid_argument);
    EXPECT_THROW(PAVO::versionNumber("99999999999"), std::out_of_range);
}

} // namespace

namespace {

TEST(Xmls, ATypeNameReadFromAFileIsWrittenAsXml) {
    Sample read;
    ASSERT_TRUE(read.readXmlText(document("<Class Name=\"part\" Type=\"a&lt;&amp;&quot;b\"></Class>")));
    EXPECT_EQ(read.child.typeName(), "a<&\"b");
    Sample again;
    ASSERT_TRUE(again.readXmlText(read.toXmlText()));
    EXPECT_EQ(again.child.typeName(), "a<&\"b");
}

} // namespace

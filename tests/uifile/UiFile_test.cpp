/*
 * Tests the reading and patching of Qt Designer forms. ReadUiTexts parses a form into TUiText
 * records, each holding an object path, a property path, the unescaped text, its line and the byte
 * range of the string's content. PatchUiTexts returns a copy of the form with new values written
 * into the ranges that TUiPatch records point at. Those patches hold pointers into the vector that
 * ReadUiTexts returned for the same form string, so each test reads before it patches and keeps
 * that vector alive. The shared form mixes each kind of translated string with strings to skip,
 * CDATA, an empty element and escapes.
 */
#include "kivo/uifile/UiFile.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// A form with a text of each kind, and strings that are not the bridge's.
constexpr const char* kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Main</class>
 <widget class="QMainWindow" name="Main">
  <property name="windowTitle"><string>Title &amp; more</string></property>
  <property name="geometry"><rect><x>0</x></rect></property>
  <widget class="QWidget" name="central">
   <layout class="QVBoxLayout" name="layout">
    <item>
     <widget class="QLabel" name="label">
      <property name="text"><string>&lt;b&gt;&amp;Name&lt;/b&gt;</string></property>
      <property name="objectName"><string>notATextOfTheBridge</string></property>
     </widget>
    </item>
    <item>
     <widget class="QLineEdit" name="edit">
      <property name="text"><string>the user's</string></property>
      <property name="placeholderText"><string notr="true">name@example.org</string></property>
      <property name="toolTip"><string comment="c"><![CDATA[Tip <x>]]></string></property>
     </widget>
    </item>
    <item>
     <widget class="QComboBox" name="combo">
      <item><property name="text"><string>Red</string></property>
            <property name="toolTip"><string>not shown</string></property></item>
     </widget>
    </item>
    <item>
     <widget class="QTreeWidget" name="tree">
      <column><property name="text"><string>Name</string></property></column>
      <item>
       <property name="text"><string>Folder</string></property>
       <property name="text"><string/></property>
       <item><property name="text"><string>File</string></property></item>
      </item>
     </widget>
    </item>
    <item>
     <widget class="QTableWidget" name="table">
      <row><property name="text"><string>First</string></property></row>
      <item row="0" column="1"><property name="text"><string>Cell</string></property></item>
     </widget>
    </item>
    <item>
     <widget class="QTabWidget" name="tabs">
      <widget class="QWidget" name="page">
       <attribute name="title"><string>&amp;General</string></attribute>
       <attribute name="icon"><iconset/></attribute>
      </widget>
     </widget>
    </item>
    <item>
     <widget class="QToolBox" name="box">
      <widget class="QWidget" name="boxPage">
       <attribute name="label"><string>Page</string></attribute>
      </widget>
     </widget>
    </item>
    <item>
     <widget class="ColourButton" name="colour">
      <property name="text"><string>Pick</string></property>
     </widget>
    </item>
    <item>
     <widget class="Unknown" name="unknown">
      <property name="text"><string>not the bridge's</string></property>
      <property name="statusTip"><string>Status</string></property>
     </widget>
    </item>
   </layout>
  </widget>
  <widget class="QMenuBar" name="menubar">
   <widget class="QMenu" name="menuFile">
    <property name="title"><string>&amp;File</string></property>
    <addaction name="actionOpen"/>
   </widget>
  </widget>
  <action name="actionOpen">
   <property name="text"><string>&amp;Open...</string></property>
   <property name="shortcut"><string>Ctrl+O</string></property>
  </action>
 </widget>
 <customwidgets>
  <customwidget><class>ColourButton</class><extends>QPushButton</extends></customwidget>
 </customwidgets>
</ui>
)";

using Listed = std::tuple<std::string, std::string, std::string, int>;

// Keeps the four fields the listing test compares, so that one EXPECT_EQ checks the whole vector
// and prints both sides on failure.
std::vector<Listed> List(const std::vector<TUiText>& texts) {
  std::vector<Listed> listed;
  for (const TUiText& t : texts) listed.emplace_back(t.object, t.property, t.text, t.line);
  return listed;
}

TEST(ReadUiTexts, ListsTheStringsTheBridgeTranslatesInFileOrder) {
  // Left out are the geometry rect, objectName, the line edit's text, the notr placeholder, the
  // combo item's toolTip, the shortcut, the icon attribute and the text of the class Unknown;
  // layout and item wrappers add nothing to an object path. Lines count from 1 at the XML
  // declaration, so windowTitle is on 5. The tree's second text of one item is item[0].text[1],
  // and a table cell takes its row and column attributes, as item[0][1].
  std::vector<Listed> expected = {
      {"Main", "windowTitle", "Title & more", 5},
      {"Main.central.label", "text", "<b>&Name</b>", 11},
      {"Main.central.edit", "toolTip", "Tip <x>", 19},
      {"Main.central.combo", "item[0].text", "Red", 24},
      {"Main.central.tree", "column[0].text", "Name", 30},
      {"Main.central.tree", "item[0].text[0]", "Folder", 32},
      {"Main.central.tree", "item[0].text[1]", "", 33},
      {"Main.central.tree", "item[0][0].text[0]", "File", 34},
      {"Main.central.table", "row[0].text", "First", 40},
      {"Main.central.table", "item[0][1].text", "Cell", 41},
      {"Main.central.tabs.page", "title", "&General", 47},
      {"Main.central.box.boxPage", "label", "Page", 55},
      {"Main.central.colour", "text", "Pick", 61},
      {"Main.central.unknown", "statusTip", "Status", 67},
      {"Main.menubar.menuFile", "title", "&File", 74},
      {"Main.actionOpen", "text", "&Open...", 79},
  };
  // The file name appears only in messages, as the refusal cases show.
  EXPECT_EQ(List(ReadUiTexts(kForm, "main.ui")), expected);
}

TEST(PatchUiTexts, ChangesOnlyThePatchedStrings) {
  std::string form = kForm;
  std::vector<TUiText> texts = ReadUiTexts(form, "main.ui");
  EXPECT_EQ(PatchUiTexts(form, {}), form);

  // Every string patched: escaped, an empty element opened, CDATA replaced whole.
  std::vector<TUiPatch> patches;
  // Each value wraps the old text in angle brackets and adds an ampersand, so every value needs
  // escaping; the patches point at elements of texts, which must not change while they are used.
  for (const TUiText& text : texts) patches.push_back({&text, "<" + text.text + "> & 'ü'"});
  std::string patched = PatchUiTexts(form, patches);
  // Only <, > and & become entities; the apostrophes and ü are written as they are.
  EXPECT_NE(patched.find("<string>&lt;Title &amp; more&gt; &amp; 'ü'</string>"), std::string::npos);
  // The attribute of <string> stays, and the CDATA section gives way to escaped text.
  EXPECT_NE(patched.find("<string comment=\"c\">&lt;Tip &lt;x&gt;&gt; &amp; 'ü'</string>"),
            std::string::npos);
  // The tree's empty <string/> comes back with an open and an end tag around the escaped value.
  EXPECT_NE(patched.find("<string>&lt;&gt; &amp; 'ü'</string>"), std::string::npos);
  std::vector<TUiText> again = ReadUiTexts(patched, "main.ui");
  ASSERT_EQ(again.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].object + " " + texts[i].property);
    EXPECT_EQ(again[i].text, patches[i].value);
    EXPECT_EQ(again[i].property, texts[i].property);
  }
  // Between the strings the bytes are those of the original, in order; the empty element alone
  // gained an end tag.
  std::string outside_original, outside_patched;
  size_t at = 0;
  for (const TUiText& t : texts) {
    outside_original += form.substr(at, t.begin - at);
    if (t.empty_element) outside_original += "<string></string>";
    at = t.end;
  }
  outside_original += form.substr(at);
  at = 0;
  for (const TUiText& t : again) {
    outside_patched += patched.substr(at, t.begin - at);
    at = t.end;
  }
  outside_patched += patched.substr(at);
  EXPECT_EQ(outside_patched, outside_original);
}

TEST(PatchUiTexts, AProcessingInstructionInAStringRunsToItsOwnEnd) {
  // The instruction holds what looks like the string's end tag: the string ends at the real one.
  const std::string form =
      "<ui version=\"4.0\"><widget class=\"QLabel\" name=\"l\"><property name=\"text\">"
      "<string>a<?pi </string> ?>b</string></property></widget></ui>";
  std::vector<TUiText> texts = ReadUiTexts(form, "pi.ui");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "ab");
  // end is the offset of the real end tag after the instruction, and the instruction adds nothing
  // to the text.
  EXPECT_EQ(form.substr(texts[0].end), "</string></property></widget></ui>");
  // The whole range is replaced, instruction included, so the result reads back as c alone.
  std::string patched = PatchUiTexts(form, {{&texts[0], "c"}});
  std::vector<TUiText> again = ReadUiTexts(patched, "pi.ui");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, "c");
}

TEST(ReadUiTexts, RefusesHostileAndBrokenForms) {
  // 300 nested widgets pass the limit of 256 levels.
  std::string deep = "<ui>";
  for (int i = 0; i < 300; ++i) deep += "<widget>";
  for (int i = 0; i < 300; ++i) deep += "</widget>";
  deep += "</ui>";
  struct Case {
    const char* name;
    std::string xml;
    std::string message;
  } cases[] = {
      {"not XML", "<ui><widget></ui>",
       "f.ui:1: not a well-formed XML document: Start-end tags mismatch"},
      {"not a form", "<html/>", "f.ui: not a Qt Designer form (the root is <html>, not <ui>)"},
      {"entities",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE ui [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>\n"
       "<ui><widget class=\"QLabel\"><property name=\"text\"><string>&b;</string></property>"
       "</widget></ui>",
       "f.ui:2: a Qt Designer form has no DOCTYPE"},
      {"deep", deep, "f.ui:1: elements nested deeper than 256 levels"},
      {"an element in a string",
       "<ui>\n<widget class=\"QLabel\"><property name=\"text\"><string>a<b/></string>"
       "</property></widget></ui>",
       "f.ui:2: <string> holds the element <b>"},
      {"huge", std::string(kMaxUiFileSize + 1, ' '),
       "f.ui: 67108865 bytes, more than the 67108864 bytes a form may have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Raises checks that the call throws Exception with the given message.
    EXPECT_TRUE(Raises<Exception>([&] { ReadUiTexts(c.xml, "f.ui"); }, c.message));
  }
}

TEST(PatchUiTexts, RefusesCharactersXmlCannotHold) {
  std::string form = kForm;
  std::vector<TUiText> texts = ReadUiTexts(form, "main.ui");
  // The message names the object and the property the value was meant for.
  EXPECT_TRUE(Raises<Exception>(
      [&] {
        PatchUiTexts(form, {{&texts[0], "a\x01"}});
      },
      "the text for Main windowTitle holds the character U+0001, which "
      "XML 1.0 cannot hold"));
  // A carriage return would be read back as a line feed: it is written as a reference.
  std::string patched = PatchUiTexts(form, {{&texts[0], "a\r\nb"}});
  EXPECT_EQ(ReadUiTexts(patched, "main.ui")[0].text, "a\r\nb");
}

}  // namespace
}  // namespace kivo

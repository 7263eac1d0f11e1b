/*
 * Tests TQtCodePage, which converts between QString and bytes in UTF-8 (code page 65001 or empty)
 * or through iconv for other code pages, and refuses texts or bytes that do not convert. It also
 * tests TQtTexts, which looks texts up in a dictionary for one walk and records each object's
 * original text. Later walks, and a restoring walk with no dictionary, therefore start from the
 * original rather than from the shown translation. Untranslated texts leave no record, texts that
 * do not convert stay as they are, and item texts are kept as original and shown pairs in a list.
 */
#include "kivo/qt/KivoQtTexts.h"

#include <gtest/gtest.h>

#include <QObject>
#include <string>

#include "support/Errors.h"
#include "support/QtApplication.h"

namespace kivo {
namespace {

using testing::QtDictionary;
using testing::Raises;

// Each case must convert to the given bytes and back to the same text; the empty code page behaves
// as UTF-8.
TEST(TQtCodePage, ConvertsBothWaysInUtf8AndThroughIconv) {
  struct Case {
    const char* code_page;
    QString text;
    std::string bytes;
  } cases[] = {
      {"65001", QStringLiteral("Öffnen…"),
       "\xC3\x96"
       "ffnen\xE2\x80\xA6"},
      {"", QStringLiteral("Öffnen"),
       "\xC3\x96"
       "ffnen"},
      {"1252", QStringLiteral("Öffnen…"),
       "\xD6"
       "ffnen\x85"},
      {"1251", QStringLiteral("Файл"), "\xD4\xE0\xE9\xEB"},
      {"SHIFT_JIS", QStringLiteral("ファイル"),
       "\x83t\x83@\x83"
       "C\x83\x8B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    TQtCodePage code_page(c.code_page);
    std::string bytes;
    ASSERT_TRUE(code_page.FromQString(c.text, bytes));
    EXPECT_EQ(bytes, c.bytes);
    QString text;
    ASSERT_TRUE(code_page.ToQString(c.bytes, text));
    EXPECT_EQ(text, c.text);
  }
}

TEST(TQtCodePage, RefusesTextsWithoutAPlaceAndBytesThatAreNoText) {
  std::string bytes;
  QString text;
  // Cyrillic letters have no place in code page 1252.
  EXPECT_FALSE(TQtCodePage("1252").FromQString(QStringLiteral("Файл"), bytes));
  EXPECT_FALSE(
      TQtCodePage("65001").ToQString("\xFF"
                                     "abc",
                                     text));
  // A lead byte without its continuation is refused, like an invalid byte.
  EXPECT_FALSE(TQtCodePage("65001").ToQString("\xC3", text));  // cut sequence
  // The number is handed to iconv as "CP77777", which it does not know, so construction throws.
  EXPECT_TRUE(Raises<Exception>([] { TQtCodePage("77777"); },
                                "code page \"77777\": iconv does not know \"CP77777\"; the Qt "
                                "bridge converts the dictionary's texts through it (or use code "
                                "page 65001, UTF-8)"));
}

// One object's text through a series of walks: each step is a walk with a code page (or a
// restoring walk, "-"), optionally after the application set the text itself.
TEST(TQtTexts, LooksTheOriginalUpInEveryWalk) {
  QtDictionary dictionary({
      {"File", "65001", "", "Datei"},
      {"File", "1252", "", "Fichier \xE9"},
      {"Close", "65001", "",
       "Schlie\xC3\x9F"
       "en"},
      // A translation that is another key: a walk must not look the translation up again.
      {"Open", "65001", "", "File"},
  });
  // objectName serves as the text under test, stored under the key "name".
  struct Step {
    const char* app_sets;  // the text the application sets before the walk, or null
    const char* code_page;
    QString shown;  // after the walk
    QString original;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"languages and back",
       {{"File", "65001", QStringLiteral("Datei"), QStringLiteral("File")},
        {nullptr, "1252", QStringLiteral("Fichier é"), QStringLiteral("File")},
        {nullptr, "65001", QStringLiteral("Datei"), QStringLiteral("File")},
        {nullptr, "-", QStringLiteral("File"), QStringLiteral("File")}}},
      {"the application changes the text",
       {{"File", "65001", QStringLiteral("Datei"), QStringLiteral("File")},
        {"Close", "65001", QStringLiteral("Schließen"), QStringLiteral("Close")},
        {nullptr, "1252", QStringLiteral("Close"), QStringLiteral("Close")},
        {"File", "-", QStringLiteral("File"), QStringLiteral("File")}}},
      {"a translation that is a key",
       {{"Open", "65001", QStringLiteral("File"), QStringLiteral("Open")},
        {nullptr, "65001", QStringLiteral("File"), QStringLiteral("Open")},
        {nullptr, "-", QStringLiteral("Open"), QStringLiteral("Open")}}},
      {"the application sets the translation it already shows",
       {{"File", "65001", QStringLiteral("Datei"), QStringLiteral("File")},
        {"Datei", "1252", QStringLiteral("Fichier é"), QStringLiteral("File")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QObject holder;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.code_page);
      if (step.app_sets != nullptr) holder.setObjectName(QString::fromUtf8(step.app_sets));
      bool restore = std::string(step.code_page) == "-";
      // A "-" step walks with no dictionary and no code page, which must put the original back.
      TQtTexts texts(restore ? nullptr : &dictionary.dd(), restore ? "" : step.code_page, "");
      // Text gets the currently shown text and returns what to show, looking up by the recorded
      // original when there is one.
      holder.setObjectName(texts.Text(&holder, "name", holder.objectName()));
      // Original is only checked after Flush.
      texts.Flush();
      EXPECT_EQ(holder.objectName(), step.shown);
      // In "a translation that is a key", the walk keeps "File" because it looks up "Open", never
      // "File".
      EXPECT_EQ(TQtTexts::Original(&holder, "name"), step.original);
    }
  }
}

TEST(TQtTexts, LeavesNoTraceOfTextsItDidNotTranslate) {
  QtDictionary dictionary({{"File", "65001", "", "Datei"}});
  QObject holder;
  TQtTexts texts(&dictionary.dd(), "65001", "");
  // Neither a text without an entry nor an empty text gets recorded, so after Flush the object has
  // no originals property at all.
  EXPECT_EQ(texts.Text(&holder, "a", QStringLiteral("Edit")), QStringLiteral("Edit"));
  EXPECT_EQ(texts.Text(&holder, "b", QString()), QString());
  texts.Flush();
  EXPECT_FALSE(holder.property(kOriginalsProperty).isValid());
}

TEST(TQtTexts, KeepsTextsThatDoNotConvertAsTheyAre) {
  QtDictionary dictionary({
      {"Bad", "65001", "", "\xFF\xFE"},  // no UTF-8
      {"File", "1252", "", "Fichier"},
  });
  QObject holder;
  TQtTexts utf8(&dictionary.dd(), "65001", "");
  // A translation that is not valid UTF-8 is not shown; the original stays.
  EXPECT_EQ(utf8.Text(&holder, "a", QStringLiteral("Bad")), QStringLiteral("Bad"));
  TQtTexts western(&dictionary.dd(), "1252", "");
  // A text with no place in code page 1252 cannot be looked up and stays as it is.
  EXPECT_EQ(western.Text(&holder, "b", QStringLiteral("Файл")), QStringLiteral("Файл"));
  EXPECT_EQ(western.Text(&holder, "c", QStringLiteral("File")), QStringLiteral("Fichier"));
}

// pairs holds, for item index i, the original at 2i and the shown text at 2i+1, as the final
// expectation shows.
TEST(TQtTexts, KeepsTheTextsOfAnItemInOrder) {
  QtDictionary dictionary({{"Tip", "65001", "", "Hinweis"}, {"Name", "65001", "", "Name DE"}});
  QObject view;
  QStringList pairs;
  QString text = QStringLiteral("Plain");
  QString tip = QStringLiteral("Tip");
  // The second 65001 walk gets "Hinweis" as input yet still looks up "Tip"; the 1252 walk has no
  // entry and shows "Tip" again.
  for (const char* code_page : {"65001", "65001", "1252"}) {
    SCOPED_TRACE(code_page);
    TQtTexts texts(&dictionary.dd(), code_page, "");
    bool changed = false;
    text = texts.ItemText(&view, pairs, 0, text, changed);
    tip = texts.ItemText(&view, pairs, 1, tip, changed);
    EXPECT_EQ(text, QStringLiteral("Plain"));
    EXPECT_EQ(tip, std::string(code_page) == "1252" ? QStringLiteral("Tip") : "Hinweis");
  }
  // The untranslated first text holds an empty pair; the application's new text replaces it.
  TQtTexts texts(&dictionary.dd(), "65001", "");
  bool changed = false;
  // The application's new text "Name" differs from the recorded one, so it becomes the new
  // original and is translated.
  EXPECT_EQ(texts.ItemText(&view, pairs, 0, QStringLiteral("Name"), changed),
            QStringLiteral("Name DE"));
  EXPECT_TRUE(changed);
  EXPECT_EQ(pairs, (QStringList{"Name", "Name DE", "Tip", "Tip"}));
}

}  // namespace
}  // namespace kivo

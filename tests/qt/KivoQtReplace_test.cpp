/*
 * Tests the walk that translates a Qt object tree: KivoQtReplaceWith with a counting handler
 * checks that each object is handled once, whether it is reached as a child or through action
 * lists. A table of option cases checks which objects' texts a walk translates. Further tests
 * cover a missing dictionary, a null root, an unknown code page, a finalized registry and a
 * dictionary that fails to load. A pixel comparison checks that only the translated label's area
 * changes and that KivoQtRestore brings back the exact original image.
 */
#include "kivo/qt/KivoQtReplace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <set>

#include "support/Errors.h"
#include "support/QtApplication.h"

namespace kivo {
namespace {

using testing::QtDictionary;
using testing::QtOption;

// Global because CountVisit is passed as a plain function pointer with no context; the test points
// it at its map and sets it back to null when done.
std::map<const QObject*, int>* visits = nullptr;
// A count above 1 for any object means the walk handled that object twice.
void CountVisit(TQtTexts&, QObject* object) { ++(*visits)[object]; }

TEST(KivoQtReplace, HandlesEachObjectOnceThroughChildrenAndActions) {
  testing::QtApplication();
  TQtClassMethodStorage storage;
  // Registered for QObject, so the test expects it to run for widgets and actions alike.
  storage.RegisterClassMethod(&QObject::staticMetaObject, CountVisit);
  std::map<const QObject*, int> counts;
  visits = &counts;

  QWidget root;
  auto* left = new QWidget(&root);
  auto* right = new QWidget(&root);
  auto* child_action = new QAction("Child", left);  // a child of left, in both action lists
  left->addAction(child_action);
  right->addAction(child_action);
  QAction parentless("Parentless");  // reached only through the action lists
  left->addAction(&parentless);
  right->addAction(&parentless);
  // With no dictionary and no code page, the texts are never consulted; only visits matter here.
  TQtTexts texts(nullptr, "", "");
  // The explicit storage makes CountVisit the handler in this walk.
  TQtReplaceResult result = KivoQtReplaceWith(&root, texts, TQtReplaceOption(), &storage);

  // root, left, right, their layouts' absence aside: the five objects, each once.
  std::set<const QObject*> expected = {&root, left, right, child_action, &parentless};
  // child_action is reachable three ways (child of left, in both action lists) and parentless two
  // ways, yet the total is 5.
  EXPECT_EQ(result.objects, 5);
  for (const QObject* object : expected) EXPECT_EQ(counts[object], 1);
  // No object outside the expected five was visited.
  EXPECT_EQ(counts.size(), expected.size());
  visits = nullptr;
}

TEST(KivoQtReplace, WalksWhatTheOptionsAskFor) {
  // Entries are key, code page, an empty field and the translation.
  QtDictionary dictionary({{"File", "65001", "", "Datei"}});
  struct Case {
    const char* name;
    bool self;
    bool children;
    std::vector<std::string> names;
    std::vector<std::string> classes;
    std::set<std::string> translated;  // object names
  } cases[] = {
      {"everything", true, true, {}, {}, {"root", "a", "box", "b"}},
      {"the object alone", true, false, {}, {}, {"root"}},
      {"below the object", false, true, {}, {}, {"a", "box", "b"}},
      {"a name leaves its subtree out", true, true, {"box"}, {}, {"root", "a"}},
      {"a class", true, true, {}, {"QGroupBox"}, {"root", "a"}},
      {"a base class", true, true, {}, {"QLabel"}, {"root", "box"}},
      {"the object itself", true, true, {"root"}, {}, {}},
  };
  // The widgets are rebuilt for each case so that one case's translations do not leak into the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget root;
    root.setObjectName("root");
    root.setWindowTitle("File");
    auto* a = new QLabel("File", &root);
    a->setObjectName("a");
    auto* box = new QGroupBox("File", &root);
    box->setObjectName("box");
    auto* b = new QLabel("File", box);
    b->setObjectName("b");

    TQtReplaceOption option = QtOption("65001");
    option.replace_self = c.self;
    option.replace_children = c.children;
    option.excluded_names = c.names;
    option.excluded_classes = c.classes;
    std::set<std::string> translated;
    // The callback receives the object owning each translated text, so the set collects the names
    // of translated objects.
    KivoQtReplace(&root, option,
                  [&](QObject* holder, std::string_view, const QString&, const QString&) {
                    translated.insert(holder->objectName().toStdString());
                  });
    EXPECT_EQ(translated, c.translated);
    // Checks that the callback's view matches the widgets: root's title changes only when root is
    // in the set, and b, the deepest label, likewise.
    EXPECT_EQ(root.windowTitle(), c.translated.count("root") ? "Datei" : "File");
    EXPECT_EQ(b->text(), c.translated.count("b") ? "Datei" : "File");
  }
}

TEST(KivoQtReplace, DoesNothingWithoutTheDictionaryAndFailsWithoutRegistry) {
  QtDictionary dictionary({{"File", "65001", "", "Datei"}});
  QLabel label("File");
  TQtReplaceOption option = QtOption("65001");
  // A dictionary name that is not loaded gives a walk that handles no object and changes nothing.
  option.dd_name = "Missing";
  EXPECT_EQ(KivoQtReplace(&label, option).objects, 0);
  EXPECT_EQ(KivoQtReplace(nullptr, QtOption("65001")).objects, 0);
  EXPECT_EQ(label.text(), "File");
  // With the loaded dictionary, the same label is handled and its one text changed.
  TQtReplaceResult result = KivoQtReplace(&label, QtOption("65001"));
  EXPECT_EQ(result.objects, 1);
  EXPECT_EQ(result.changed, 1);
  // A numeric code page reaches iconv as "CP" plus the number, here "CP1".
  EXPECT_TRUE(testing::Raises<Exception>([&] { KivoQtReplace(&label, QtOption("1")); },
                                         "code page \"1\": iconv does not know \"CP1\"; the Qt "
                                         "bridge converts the dictionary's texts through it (or "
                                         "use code page 65001, UTF-8)"));
  // Runs last, because after finalizing, both replace and restore throw for want of the registry.
  FinalizeQt();
  EXPECT_TRUE(testing::Raises<Exception>(
      [&] { KivoQtReplace(&label, QtOption("65001")); },
      "the Qt handler registry does not exist; call kivo::InitializeQt() first"));
  EXPECT_TRUE(testing::Raises<Exception>([&] { KivoQtRestore(&label); }, SQtNoRegistry));
}

TEST(KivoQtReplace, ADictionaryThatFailsToLoadStopsTheWalk) {
  // The same key and code page twice makes the dictionary fail to load.
  QtDictionary dictionary({{"File", "65001", "", "Datei"}, {"File", "65001", "", "Akte"}});
  QLabel label("File");
  EXPECT_TRUE(testing::Raises<Exception>([&] { KivoQtReplace(&label, QtOption("65001")); },
                                         "Duplicate hash list entry: File\t65001\t"));
  // The load failure is raised before the label's text is touched.
  EXPECT_EQ(label.text(), "File");
}

// The bounding box of the pixels in which two images of the same size differ (empty when none).
QRect Difference(const QImage& a, const QImage& b) {
  // Uniting a null QRect with a pixel rect yields that rect; pixels at (2,3) and (5,1) unite to
  // QRect(2,1,4,3).
  QRect box;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST(KivoQtReplace, ChangesThePixelsOfTheTranslatedTextsOnly) {
  QtDictionary dictionary(
      {{"Name:", "65001", "", "Vollständiger Name:"}, {"Your name", "65001", "", "Ihr Name"}});
  QWidget window;
  // The fixed label width keeps the longer German text from changing the layout, so the other
  // widgets' pixels stay put.
  window.resize(320, 120);
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel("Name:", &window);
  label->setFixedWidth(300);
  auto* user = new QLineEdit("Your name", &window);  // the user's text: not translated
  layout->addWidget(label);
  layout->addWidget(user);
  window.show();
  // Lets the window paint before it is grabbed.
  QApplication::processEvents();
  QImage original = window.grab().toImage();

  KivoQtReplace(&window, QtOption("65001"));
  QApplication::processEvents();
  QImage german = window.grab().toImage();
  // Difference compares pixel by pixel and needs both images to have the same size.
  ASSERT_EQ(german.size(), original.size());
  QRect changed = Difference(original, german);
  EXPECT_FALSE(changed.isEmpty());
  // QRect::contains with a rectangle requires every changed pixel to lie inside the label.
  EXPECT_TRUE(label->geometry().contains(changed)) << "changed pixels outside the label";
  EXPECT_EQ(user->text(), "Your name");

  KivoQtRestore(&window);
  QApplication::processEvents();
  // Restoring must give back the very same image, pixel for pixel.
  EXPECT_EQ(window.grab().toImage(), original);
}

}  // namespace
}  // namespace kivo

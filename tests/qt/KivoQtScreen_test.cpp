/*
 * Tests TKivoQtScreenEye, which, once HookApplication has run, translates a window when it is
 * shown. It uses a default replace option and per-window options keyed by object name. The fixture
 * sets the default dictionary and code page and hooks the application before each test. The tests
 * cover per-window code pages, not walking a window twice, forgetting destroyed windows, skipping
 * popups, skipping unlisted windows when asked to, the OnBeforeReplace veto, unhooking and
 * reporting errors through OnError.
 */
#include "kivo/qt/KivoQtScreen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <memory>

#include "support/QtApplication.h"

namespace kivo {
namespace {

using testing::QtDictionary;

// A window with a title and a label, both "File".
std::unique_ptr<QWidget> Window(const char* name) {
  auto window = std::make_unique<QWidget>();
  window->setObjectName(name);
  window->setWindowTitle("File");
  new QLabel("File", window.get());
  return window;
}

// Window creates exactly one label, so findChild finds that one.
QString LabelText(QWidget* window) { return window->findChild<QLabel*>()->text(); }

class KivoQtScreenEyeTest : public ::testing::Test {
 protected:
  KivoQtScreenEyeTest() {
    eye_.DefaultReplaceOption().dd_name = "Qt";
    eye_.DefaultReplaceOption().code_page = "65001";
    eye_.HookApplication();
  }

  // One key with a different translation per code page shows which option a window was walked
  // with; declared before eye_, the dictionary outlives the eye's destruction.
  QtDictionary dictionary_{{{"File", "65001", "", "Datei"}, {"File", "1252", "", "Fichier"}}};
  TKivoQtScreenEye eye_;
};

TEST_F(KivoQtScreenEyeTest, TranslatesEachWindowOnceWhenItIsFirstShown) {
  // The window named "french" gets its own code page, so it shows "Fichier" while others show
  // "Datei".
  eye_.WindowReplaceOption("french").code_page = "1252";
  auto german = Window("german");
  auto french = Window("french");
  EXPECT_EQ(LabelText(german.get()), "File");  // not before it is shown
  german->show();
  french->show();
  EXPECT_EQ(german->windowTitle(), "Datei");
  EXPECT_EQ(LabelText(german.get()), "Datei");
  EXPECT_EQ(LabelText(french.get()), "Fichier");
  EXPECT_TRUE(eye_.IsReplaced(german.get()));

  // Shown again, a window is not walked again: the application's own text stays.
  german->findChild<QLabel*>()->setText("File");
  german->hide();
  german->show();
  EXPECT_EQ(LabelText(german.get()), "File");

  const QWidget* gone = french.get();
  // Destroying a window removes it from the eye's record, so the stale pointer no longer counts as
  // replaced.
  french.reset();
  EXPECT_FALSE(eye_.IsReplaced(gone));
}

TEST_F(KivoQtScreenEyeTest, LeavesPopupsUnlistedAndDeclinedWindowsAlone) {
  QMenu menu;
  menu.addAction("File");
  menu.popup(QPoint(0, 0));
  EXPECT_FALSE(eye_.IsReplaced(&menu));
  EXPECT_EQ(menu.actions()[0]->text(), "File");
  menu.hide();

  eye_.SetReplaceUnlisted(false);
  // Only lists "listed"; with unlisted windows declined, "unlisted" keeps its English label.
  eye_.WindowReplaceOption("listed");
  auto unlisted = Window("unlisted");
  auto listed = Window("listed");
  unlisted->show();
  listed->show();
  EXPECT_EQ(LabelText(unlisted.get()), "File");
  EXPECT_EQ(LabelText(listed.get()), "Datei");

  int asked = 0;
  // Declines the first time it is asked (asked becomes 1) and accepts from the second time on.
  eye_.OnBeforeReplace = [&](QWidget*, bool& replace) { replace = ++asked > 1; };
  // Named "listed" so that only the callback decides.
  auto declined = Window("listed");
  declined->show();
  EXPECT_EQ(LabelText(declined.get()), "File");
  declined->hide();
  declined->show();  // asked again, accepted this time
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(LabelText(declined.get()), "Datei");

  eye_.UnHookApplication();
  auto after = Window("listed");
  after->show();
  EXPECT_EQ(LabelText(after.get()), "File");
}

TEST_F(KivoQtScreenEyeTest, ReportsAFailedWalkWithoutThrowingThroughQt) {
  // An unknown code page makes the walk fail when the window is shown; the message goes to OnError
  // and the label stays as it was.
  eye_.DefaultReplaceOption().code_page = "no such code page";
  QString reported;
  eye_.OnError = [&](QWidget*, const QString& message) { reported = message; };
  auto window = Window("w");
  window->show();
  EXPECT_EQ(reported,
            "code page \"no such code page\": iconv does not know \"no such code page\"; the Qt "
            "bridge converts the dictionary's texts through it (or use code page 65001, UTF-8)");
  EXPECT_EQ(LabelText(window.get()), "File");
}

}  // namespace
}  // namespace kivo

// The texts of Qt objects looked up in our dictionaries, with their originals kept on the objects.
//
// Our dictionaries hold byte strings in a code page; Qt's strings are UTF-16. TQtCodePage
// converts between them: code page "65001" (and the empty code page) is UTF-8, through
// QString::toUtf8 / fromUtf8; any other code page goes through glibc's iconv (TFormCharset of
// the form files), a number such as "1252" as iconv's "CP1252", any other name as it stands.
//
// TQtTexts is the lookup a handler receives: Text() answers the text an object should show now.
// The first time it meets a text it stores it as the original, together with the text it
// answered (the applied text); every later call looks the original up again, so that a second
// language, or the source language, is exact whatever the first translation did. A text that no
// longer equals the applied one was changed by the application: it becomes the new original.
//
//   Where the pairs live
//   QObject texts    one dynamic property, kOriginalsProperty, a QStringList of triples
//                    (slot name, original, applied), on the object that holds the text
//   item texts       the item's own data, role kOriginalRole, a QStringList of pairs (original,
//                    applied) in the order the handler asks for them (see ItemText)
//
// A pair is stored once the answer differs from the original, and kept up to date from then
// on; a text that was never translated leaves no trace.
//
//   kivo::TQtTexts texts(dd, "65001", "");   // dd: a dictionary (IDataLocate)
//   label->setText(texts.Text(label, "text", label->text()));
//   texts.Flush();                           // writes the pairs of the last object
//
// Threads: the Qt GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kivo {

class IDataLocate;
class TFormCharset;

// Message format (placeholders: the code page, iconv's name for it).
inline constexpr const char* SQtUnknownCodePage =
    "code page \"%s\": iconv does not know \"%s\"; the Qt bridge converts the dictionary's texts "
    "through it (or use code page 65001, UTF-8)";

// The dynamic property that keeps the originals of an object's texts.
inline constexpr const char* kOriginalsProperty = "kivoOriginals";
// The item data role that keeps the originals of an item's texts (Qt::UserRole + 0x4B54).
inline constexpr int kOriginalRole = 0x0100 + 0x4B54;

// Converts between Qt strings and the byte strings of one code page. Moves, does not copy.
class TQtCodePage {
 public:
  // Throws: Exception "code page "X": iconv does not know "CPX"; …" (SQtUnknownCodePage) when
  // the code page is neither UTF-8 nor known to iconv.
  explicit TQtCodePage(const std::string& code_page);
  ~TQtCodePage();
  TQtCodePage(TQtCodePage&&) noexcept;
  TQtCodePage& operator=(TQtCodePage&&) noexcept;

  // True for code page "65001" and the empty code page.
  bool IsUtf8() const { return charset_ == nullptr; }
  // `text` as bytes of the code page in `out`; false when a character has no place in it.
  bool FromQString(const QString& text, std::string& out);
  // The bytes `bytes` of the code page as a Qt string in `out`; false when they are not valid
  // text of it.
  bool ToQString(std::string_view bytes, QString& out);

 private:
  std::unique_ptr<TFormCharset> charset_;  // null for UTF-8
  std::string buffer_;                     // reused by the conversions
};

// Told of every text that a walk changes: the object that holds it, the slot name the handler
// gave, the text before and after.
using TQtTextChangedEvent = std::function<void(QObject* holder, std::string_view slot,
                                               const QString& before, const QString& after)>;

// The lookup that handlers receive for one walk.
class TQtTexts {
 public:
  // Looks texts up in `locate` for `code_page` and `seq_no`; a null `locate` answers every text
  // with its original (the texts go back to what the application set).
  // Throws: what TQtCodePage's constructor throws.
  // Ownership: borrows `locate`, which must outlive this object.
  TQtTexts(IDataLocate* locate, const std::string& code_page, const std::string& seq_no);
  // Writes the pairs of the last object (as Flush); never throws.
  ~TQtTexts();
  TQtTexts(const TQtTexts&) = delete;
  TQtTexts& operator=(const TQtTexts&) = delete;

  // The text that the object `holder` should show in place of `current`, its text named `slot`
  // (unique among the texts of that holder, such as "text" or "tab/2/toolTip"): the
  // translation of its original (above). The caller sets it when it differs from `current`.
  // Throws: whatever the dictionary raises while it loads.
  QString Text(QObject* holder, std::string_view slot, const QString& current);
  // The same for the texts of one item of the view `view`: `pairs` is the item's kOriginalRole
  // data, read once before its first text and written back after its last when `changed` is
  // set; `index` counts the item's texts in the order the handler asks for them.
  QString ItemText(QObject* view, QStringList& pairs, int index, const QString& current,
                   bool& changed);
  // Writes the pairs of the object met last when they changed.
  void Flush();

  // The original stored for `holder`'s text `slot`, or a null QString when there is none.
  static QString Original(const QObject* holder, std::string_view slot);

  // The translation of `original` alone, without any stored pair: `original` itself when the
  // dictionary has no record, or when it or its translation does not convert.
  QString Lookup(const QString& original);

  // Told of each changed text (may be empty).
  TQtTextChangedEvent OnTextChanged;

 private:
  void Load(QObject* holder);

  IDataLocate* locate_;  // not owned; may be null
  std::string code_page_;
  std::string seq_no_;
  TQtCodePage converter_;
  std::string key_;            // reused by lookups
  QObject* holder_ = nullptr;  // the object whose pairs are loaded, or null
  QStringList triples_;        // its kOriginalsProperty
  bool dirty_ = false;         // triples_ differs from the stored property
};

}  // namespace kivo

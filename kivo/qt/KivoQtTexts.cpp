/*
 * Translates the texts of Qt objects through a dictionary and keeps each text's original on the
 * object, converting between Qt strings and the dictionary's byte strings on the way. TQtCodePage
 * either has no charset, and passes UTF-8 through Qt's own functions, or converts through a
 * TFormCharset. Lookup turns a Qt string into a byte key, asks the dictionary, and converts the
 * answer back. Text caches the triples of one holder at a time: meeting a new holder flushes the
 * previous one's changes to its property, so the calls for one object should come together.
 * ItemText instead edits pairs that the caller holds and reports through `changed`.
 */
#include "kivo/qt/KivoQtTexts.h"

#include <QByteArray>
#include <algorithm>

#include "kivo/core/DataLocate.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/formfile/FormCharset.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {

namespace {

// Code pages that pass this test leave the converter without a charset, so the Qt UTF-8 functions
// do the work.
bool IsUtf8CodePage(const std::string& code_page) {
  return code_page.empty() || code_page == "65001";
}

// iconv's name of a code page: "CP" before a number, any other name as it stands.
std::string IconvName(const std::string& code_page) {
  // For example, "1252" becomes "CP1252", while "ISO-8859-1" contains non-digits and is passed on
  // unchanged.
  bool digits =
      std::all_of(code_page.begin(), code_page.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits ? "CP" + code_page : code_page;
}

// The index in `triples` of the triple of `slot`, or -1.
int FindSlot(const QStringList& triples, std::string_view slot) {
  QLatin1StringView name(slot.data(), static_cast<qsizetype>(slot.size()));
  // The loop steps by three and needs i + 2 inside the list, so an incomplete trailing triple is
  // never read. With seven entries it checks 0 and 3 and skips 6.
  for (qsizetype i = 0; i + 2 < triples.size(); i += 3) {
    // Only the slot positions are compared, and the comparison is case-sensitive.
    if (triples[i] == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

TQtCodePage::TQtCodePage(const std::string& code_page) {
  if (IsUtf8CodePage(code_page)) return;
  std::string name = IconvName(code_page);
  try {
    charset_ = std::make_unique<TFormCharset>(name);
  } catch (const EFormFileError&) {
    // The charset's own error is replaced by one that names both the given code page and the iconv
    // name that was tried.
    throw Exception(FormatMessage(SQtUnknownCodePage, {code_page, name}));
  }
}

TQtCodePage::~TQtCodePage() = default;
TQtCodePage::TQtCodePage(TQtCodePage&&) noexcept = default;
TQtCodePage& TQtCodePage::operator=(TQtCodePage&&) noexcept = default;

bool TQtCodePage::FromQString(const QString& text, std::string& out) {
  QByteArray utf8 = text.toUtf8();
  // Clearing here means both branches start from an empty output.
  out.clear();
  if (!charset_) {
    out.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
    return true;
  }
  return charset_->FromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                            out);
}

bool TQtCodePage::ToQString(std::string_view bytes, QString& out) {
  if (!charset_) {
    // QString::fromUtf8 would replace malformed bytes rather than fail, so the bytes are checked
    // first to report them as unconvertible.
    if (!IsValidUtf8(bytes)) return false;
    out = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return true;
  }
  // The buffer is reused across calls to keep its capacity, and it is cleared so only this
  // conversion's output is read.
  buffer_.clear();
  if (!charset_->ToUtf8(bytes, buffer_)) return false;
  out = QString::fromUtf8(buffer_.data(), static_cast<qsizetype>(buffer_.size()));
  return true;
}

// The converter is built in the initializer, so an unknown code page makes this constructor throw.
TQtTexts::TQtTexts(IDataLocate* locate, const std::string& code_page, const std::string& seq_no)
    : locate_(locate), code_page_(code_page), seq_no_(seq_no), converter_(code_page) {}

// Without this flush, changes to the last holder met would never reach its property.
TQtTexts::~TQtTexts() { Flush(); }

QString TQtTexts::Lookup(const QString& original) {
  if (locate_ == nullptr || original.isEmpty()) return original;
  if (!converter_.FromQString(original, key_)) return original;
  std::string value = locate_->GetDisplayValue(key_, code_page_, seq_no_);
  // The dictionary gives back the key itself when it has no record. The untouched QString is then
  // returned instead of converting the bytes back.
  if (value == key_) return original;
  QString result;
  if (!converter_.ToQString(value, result)) return original;
  return result;
}

void TQtTexts::Load(QObject* holder) {
  // Repeated calls for the same holder keep working on the cached triples, and their changes stay
  // unwritten until the holder changes or Flush runs.
  if (holder == holder_) return;
  Flush();
  holder_ = holder;
  // QObject::property looks the name up among the class's declared properties first; an object
  // without dynamic properties, as most are before their first translation, needs no lookup.
  if (holder->dynamicPropertyNames().isEmpty()) {
    triples_.clear();
    return;
  }
  QVariant stored = holder->property(kOriginalsProperty);
  triples_ = stored.isValid() ? stored.toStringList() : QStringList();
}

void TQtTexts::Flush() {
  // The property is written only after a change, so an object whose texts never changed gets no
  // property.
  if (holder_ != nullptr && dirty_) holder_->setProperty(kOriginalsProperty, triples_);
  holder_ = nullptr;
  dirty_ = false;
  triples_.clear();
}

QString TQtTexts::Text(QObject* holder, std::string_view slot, const QString& current) {
  Load(holder);
  int at = FindSlot(triples_, slot);
  // If the stored applied text still equals current, the stored original is used; otherwise the
  // application changed the text, and current becomes the new original. With
  // ("text","Save","Speichern"), current "Speichern" gives "Save", but current "Store" gives
  // "Store".
  QString original = (at >= 0 && triples_[at + 2] == current) ? triples_[at + 1] : current;
  QString result = Lookup(original);
  if (at >= 0) {
    // An unchanged triple is left alone, so `dirty_` does not trigger a needless write.
    if (triples_[at + 1] != original || triples_[at + 2] != result) {
      triples_[at + 1] = original;
      triples_[at + 2] = result;
      dirty_ = true;
    }
  } else if (result != original) {
    triples_ << QString::fromLatin1(slot.data(), static_cast<qsizetype>(slot.size())) << original
             << result;
    dirty_ = true;
  }
  // The event compares the result with the text on screen, not with the original.
  if (result != current && OnTextChanged) OnTextChanged(holder, slot, current, result);
  return result;
}

QString TQtTexts::ItemText(QObject* view, QStringList& pairs, int index, const QString& current,
                           bool& changed) {
  // Each item text takes two entries: index 2 uses pairs[4] as the original and pairs[5] as the
  // applied text.
  qsizetype at = static_cast<qsizetype>(index) * 2;
  bool stored = at + 1 < pairs.size();
  QString original = (stored && pairs[at + 1] == current) ? pairs[at] : current;
  QString result = Lookup(original);
  if (stored) {
    if (pairs[at] != original || pairs[at + 1] != result) {
      pairs[at] = original;
      pairs[at + 1] = result;
      changed = true;
    }
  } else if (result != original) {
    // Pairs before this one that were never stored stand for texts that were not translated:
    // an empty pair makes the next call take the current text as the original.
    while (pairs.size() < at) pairs << QString() << QString();
    pairs << original << result;
    changed = true;
  }
  if (result != current && OnTextChanged) OnTextChanged(view, "item", current, result);
  return result;
}

QString TQtTexts::Original(const QObject* holder, std::string_view slot) {
  // This reads the property itself, not the cache, so changes not yet flushed in the current walk
  // are not seen.
  QStringList triples = holder->property(kOriginalsProperty).toStringList();
  int at = FindSlot(triples, slot);
  return at >= 0 ? triples[at + 1] : QString();
}

}  // namespace kivo

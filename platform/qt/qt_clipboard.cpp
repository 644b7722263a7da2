/*
 * Maps numeric clipboard formats to MIME types and publishes what a session wrote as one
 * QMimeData. The setters fill g_pending and CloseClipboard hands it to Qt in one step, so readers
 * get the old content until then. The first setter copies the current content in, unless
 * EmptyClipboard has already put an empty object there. The name registry is guarded by a mutex;
 * the session variables are not.
 */
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <map>
#include <memory>
#include <mutex>

namespace kelo::platform {

namespace {

struct Registry {
  std::mutex mutex;
  // Both maps change together under the mutex, so a name and its number always lead to each other.
  std::map<std::string, uint32_t> byName;
  std::map<uint32_t, std::string> byId;
  uint32_t next = FirstRegisteredFormat;
};

Registry& registry() {
  // Never deleted, so lookups made during process exit still find it.
  static auto* r = new Registry;
  return *r;
}

// The open session (main thread only).
bool g_open = false;
// Stays false in a session that set nothing; closing that one leaves the clipboard as it was.
bool g_changed = false;
std::unique_ptr<QMimeData> g_pending;

QClipboard* clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

void ensurePending() {
  if (g_pending) return;
  g_pending = std::make_unique<QMimeData>();
  // Without EmptyClipboard the other formats stay on the clipboard.
  if (QClipboard* cb = clipboard())
    if (const QMimeData* cur = cb->mimeData())
      for (const QString& f : cur->formats()) g_pending->setData(f, cur->data(f));
}

}  // namespace

uint32_t RegisterClipboardFormat(const std::string& name) {
  if (name.empty()) return 0;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.mutex);
  auto it = r.byName.find(name);
  if (it != r.byName.end()) return it->second;
  // Numbers follow the order of registration (0xC000, 0xC001, ...) and hold for this process only;
  // the name is what identifies a format elsewhere.
  const uint32_t id = r.next++;
  r.byName[name] = id;
  r.byId[id] = name;
  return id;
}

std::string ClipboardFormatName(uint32_t format) {
  if (format == CF_TEXT) return "CF_TEXT";
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.mutex);
  auto it = r.byId.find(format);
  return it == r.byId.end() ? std::string() : it->second;
}

QString ClipboardFormatMime(uint32_t format) {
  if (format == CF_TEXT) return QStringLiteral("text/plain");
  const std::string name = ClipboardFormatName(format);
  if (name.empty()) return {};
  // Other programs know rich text by its standard type.
  if (name == "Rich Text Format") return QStringLiteral("text/rtf");
  // A MIME subtype is a lower-case token: "YDLib Curves" -> "application/x-ydlib-curves".
  std::string token;
  // Works byte by byte without the locale, so a two-byte UTF-8 character becomes two dashes. Names
  // that differ only in case or in replaced characters share one MIME type.
  for (const char c : name) {
    const char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    token += ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '.' || l == '+') ? l : '-';
  }
  return QStringLiteral("application/x-") + QString::fromStdString(token);
}

bool OpenClipboard() {
  if (g_open) return false;
  g_open = true;
  g_changed = false;
  g_pending.reset();
  return true;
}

void EmptyClipboard() {
  if (!g_open) return;
  g_pending = std::make_unique<QMimeData>();
  g_changed = true;
}

void CloseClipboard() {
  if (!g_open) return;
  g_open = false;
  if (g_changed && g_pending) {
    if (QClipboard* cb = clipboard()) {
      cb->setMimeData(g_pending.release());  // the clipboard owns it now
    }
  }
  // Frees only data that was not published: after release() the pointer is already null.
  g_pending.reset();
  g_changed = false;
}

bool ClipboardIsOpen() { return g_open; }

bool IsClipboardFormatAvailable(uint32_t format) {
  const QString mime = ClipboardFormatMime(format);
  if (mime.isEmpty()) return false;
  QClipboard* cb = clipboard();
  const QMimeData* d = cb ? cb->mimeData() : nullptr;
  return d && d->hasFormat(mime);
}

bool GetClipboardBytes(uint32_t format, std::vector<uint8_t>& data) {
  data.clear();
  if (!IsClipboardFormatAvailable(format)) return false;
  // The check above has shown that the clipboard and its data exist.
  const QByteArray bytes = clipboard()->mimeData()->data(ClipboardFormatMime(format));
  data.assign(bytes.begin(), bytes.end());
  return true;
}

bool SetClipboardBytes(uint32_t format, const void* data, size_t size) {
  const QString mime = ClipboardFormatMime(format);
  if (!g_open || mime.isEmpty()) return false;
  ensurePending();
  // QByteArray copies the bytes, so the caller's buffer need not outlive the call.
  g_pending->setData(mime, QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
  g_changed = true;
  return true;
}

bool SetClipboardText(const std::string& utf8) {
  if (!g_open) return false;
  ensurePending();
  g_pending->setText(QString::fromStdString(utf8));
  g_changed = true;
  return true;
}

std::string GetClipboardText() {
  QClipboard* cb = clipboard();
  return cb ? cb->text().toStdString() : std::string();
}

}  // namespace kelo::platform

// Calls that outside programs send to the automation object on the session bus:
// any member name and argument types, handed to a host that checks it gets the
// payload unchanged; the folder-name text is split as the project tree does.
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/automation/autokelo.h"
#include "foundation/text/strings.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {

// The payload of the current input is kept in Want, and Fail makes the payload calls throw, so
// both the normal and the refusing path of the caller run.
struct TCheckingHost : TAutomationHost {
  std::vector<uint8_t> Want;
  bool Fail = false;
  void check(const std::vector<uint8_t>& Got) {
    // The comparison comes before the throw, so a refusing host still proves that the payload
    // arrived unchanged.
    if (Got != Want) std::abort();
    if (Fail) throw std::runtime_error("refused");
  }
  void ImportStream(std::vector<uint8_t> Stream) override { check(Stream); }
  // The text is not compared with Want: QString::fromUtf8 replaces invalid bytes, so it may
  // rightly differ from the input.
  void ImportText(const std::string&) override {
    if (Fail) throw std::runtime_error("refused");
  }
  void UpdateFolderName(const std::string& Text) override {
    std::string caption, tag;
    // Caption and tag together may not be longer than the text they were split from; nothing is
    // checked when the split answers false.
    if (SplitTaggedCaption(Text, caption, tag) && caption.size() + tag.size() > Text.size()) std::abort();
  }
  bool ProjectNeedsSaving() override { return Fail; }
  void ClearProjectModified() override {}
  std::vector<uint8_t> SaveProject() override {
    if (Fail) throw std::runtime_error("refused");
    return Want;
  }
  void OpenProject(const std::vector<uint8_t>& Bytes) override { check(Bytes); }
};

const char* const Members[] = {"Create_Graph_Stream", "Create_Graph_String", "Get_Status",
                               "Get_StatusInfo",      "Project_NeedsSaving", "Project_Save",
                               "Project_ClearModified", "Project_Open",      "Update_Foldername",
                               "Unknown"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  OffscreenApp();
  // Replies go nowhere: the connection is not connected to any bus.
  static const QDBusConnection none(QStringLiteral("kelo-fuzz-no-bus"));
  // The object outlives each call while the host is a local, so the host must be taken out again
  // before returning.
  static TAutoKelo automation;
  // The first byte picks the member by remainder, so 13 gives index 3, "Get_StatusInfo". In the
  // second, 0x80 makes the host refuse, 0x40 leaves it out, 0x20 names a foreign interface and the
  // low three bits choose the arguments: 0x82 is a refusing host with one text argument.
  const uint8_t member = data[0], shape = data[1];
  data += 2;
  size -= 2;
  TCheckingHost host;
  host.Want.assign(data, data + size);
  host.Fail = (shape & 0x80) != 0;
  automation.SetHost((shape & 0x40) ? nullptr : &host);
  QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("Tumlex.Kelo"), QStringLiteral("/AutoKelo"),
                                                  (shape & 0x20) ? QStringLiteral("Other.Interface") : QString(),
                                                  QString::fromLatin1(Members[member % std::size(Members)]));
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = QString::fromUtf8(bytes);
  QList<QVariant> args;
  switch (shape & 7) {
    case 0: break;
    case 1: args << QVariant(bytes); break;
    case 2: args << QVariant(text); break;
    case 3: args << QVariant(int(size)); break;
    case 4: args << QVariant(text) << QVariant(bytes); break;
    // Both arguments carry the same bytes, so either one matches Want.
    case 5: args << QVariant(bytes) << QVariant(bytes); break;
    case 6: args << QVariant(QStringList{text, text}); break;
    default: args << QVariant(double(size)); break;
  }
  m.setArguments(args);
  automation.handleMessage(m, none);
  automation.SetHost(nullptr);
  return 0;
}

/*
 * Answers method calls on a D-Bus session object by passing them to a host that wraps the main
 * window, and writes or removes the service file through which the bus can start the program. A
 * call enters handleMessage, has its signature checked, runs against FHost and gets a reply or an
 * error. Failed imports, saves and opens are not bus errors: they are stored per client, who
 * fetches them with Get_Status and Get_StatusInfo. Register puts the object on the bus; SetHost
 * may come later, and until then the status-keeping calls record a not-ready failure.
 */
#include "app/automation/autokelo.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <exception>

#include "app/main/filer.h"
#include "app/main/mainform.h"
#include "app/main/treeview.h"
#include "foundation/stream/streamer.h"

namespace kelo {

const char* const SAutoKeloService = "Tumlex.Kelo";
const char* const SAutoKeloPath = "/AutoKelo";
const char* const SAutoKeloInterface = "Tumlex.Kelo.IAutoKelo";
const char* const SServerNotReady = "Kelo-server is not yet ready";

namespace {

const char* const SErrorFailed = "Tumlex.Kelo.Error.Failed";

// Thrown inside keepStatus when no host is set, so a missing window takes the same path as a
// failed import: status -1 with this text.
struct ENotReady : std::exception {
  const char* what() const noexcept override { return SServerNotReady; }
};

// Callers have already matched the signature "ay", which QtDBus delivers as a QByteArray. An empty
// array gives an empty vector.
std::vector<uint8_t> BytesOf(const QVariant& V) {
  const QByteArray a = V.toByteArray();
  return std::vector<uint8_t>(a.begin(), a.end());
}

}  // namespace

// ---- host over the main window

void TMainAutomationHost::ImportStream(std::vector<uint8_t> Stream) {
  std::string error;
  // The window reports failure as false plus a text; the exception carries that text to
  // keepStatus, which stores it for the client.
  if (!FMain->ImportStreamNow(std::move(Stream), error)) throw std::runtime_error(error);
}

void TMainAutomationHost::ImportText(const std::string& Text) {
  std::string error;
  if (!FMain->ImportTextNow(Text, error)) throw std::runtime_error(error);
}

void TMainAutomationHost::UpdateFolderName(const std::string& Text) {
  FindFolderForText(Text, FMain->TreeView_Project);
}

bool TMainAutomationHost::ProjectNeedsSaving() { return FMain->ProjectNeedsSaving(); }

void TMainAutomationHost::ClearProjectModified() { FMain->ClearProjectModified(); }

std::vector<uint8_t> TMainAutomationHost::SaveProject() {
  TQStreamer s = TQStreamer::CreateInMemory();
  FMain->SaveProjectTo(s);
  // The bytes are copied into the result before the local stream goes out of scope.
  const uint8_t* p = s.GetMemory();
  return std::vector<uint8_t>(p, p + s.GetSize());
}

void TMainAutomationHost::OpenProject(const std::vector<uint8_t>& Bytes) {
  TQStreamer s = TQStreamer::CreateInMemory(Bytes);
  // Reading has to begin at the first byte, wherever creating the stream left its position.
  s.Rewind();
  FMain->OpenProjectFrom(s);
}

// ---- the bus object

TAutoKelo::TAutoKelo() : FWatcher(new QDBusServiceWatcher(this)) {
  // Only departures matter: statusOf creates an entry when a client first needs one, so arrivals
  // need no signal.
  FWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  // A client that left the bus has no status to keep.
  connect(FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& Name) {
    FStatus.erase(Name);
    // The bus does not hand out a unique name twice, so a watch kept for a departed client would
    // only pile up.
    FWatcher->removeWatchedService(Name);
  });
}

TAutoKelo::~TAutoKelo() { Unregister(); }

bool TAutoKelo::Register() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  FWatcher->setConnection(bus);
  // Object first, name second: whoever finds the well-known name can already reach the object
  // behind it. Losing the name is not a failure; the result is still true, with FOwnsName false.
  FRegistered = bus.registerVirtualObject(SAutoKeloPath, this);
  // Only the first running instance answers under the well-known name.
  FOwnsName = FRegistered && bus.registerService(SAutoKeloService);
  return FRegistered;
}

void TAutoKelo::Unregister() {
  // Covers a server that was never registered and an explicit Unregister followed by the one in
  // the destructor.
  if (!FRegistered) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (FOwnsName) bus.unregisterService(SAutoKeloService);
  bus.unregisterObject(SAutoKeloPath);
  FRegistered = FOwnsName = false;
}

// Finds the client's entry or creates one with status 0 and no text, which is what a client reads
// if it asks before doing anything. The reference stays valid when other clients are added, since
// std::map does not move its entries.
TAutoStatus& TAutoKelo::statusOf(const QString& Client) {
  auto it = FStatus.find(Client);
  if (it == FStatus.end()) {
    it = FStatus.emplace(Client, TAutoStatus()).first;
    // An empty name cannot be watched, so its entry is kept without a watch.
    if (!Client.isEmpty()) FWatcher->addWatchedService(Client);
  }
  return it->second;
}

// This XML and the wantArgs checks in handleMessage describe the same methods separately; a change
// to a name or signature has to be made in both.
QString TAutoKelo::introspect(const QString& Path) const {
  if (Path != SAutoKeloPath) return {};
  return QStringLiteral(
      "<interface name=\"Tumlex.Kelo.IAutoKelo\">"
      "<method name=\"Create_Graph_Stream\"><arg name=\"StreamData\" type=\"ay\" direction=\"in\"/></method>"
      "<method name=\"Create_Graph_String\"><arg name=\"StringData\" type=\"s\" direction=\"in\"/></method>"
      "<method name=\"Get_Status\"><arg name=\"Status\" type=\"i\" direction=\"out\"/></method>"
      "<method name=\"Get_StatusInfo\"><arg name=\"Info\" type=\"s\" direction=\"out\"/></method>"
      "<method name=\"Project_NeedsSaving\"><arg name=\"Status\" type=\"i\" direction=\"out\"/></method>"
      "<method name=\"Project_Save\"><arg name=\"ProjectStream\" type=\"ay\" direction=\"out\"/></method>"
      "<method name=\"Project_ClearModified\"/>"
      "<method name=\"Project_Open\"><arg name=\"ProjectStream\" type=\"ay\" direction=\"in\"/></method>"
      "<method name=\"Update_Foldername\"><arg name=\"aFoldername\" type=\"s\" direction=\"in\"/></method>"
      "</interface>");
}

// True means an answer was already sent from here, false leaves the answer to QtDBus. Each path
// that returns true must therefore have sent one message.
bool TAutoKelo::handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) {
  if (Message.type() != QDBusMessage::MethodCallMessage) return false;
  // D-Bus lets a caller leave the interface out, so an empty one is accepted.
  if (!Message.interface().isEmpty() && Message.interface() != SAutoKeloInterface) return false;
  const QString member = Message.member();
  const QList<QVariant> args = Message.arguments();
  // Runs before args[0] is read and sends the error reply itself, so the caller only has to return
  // true. A call of Create_Graph_String with the number 42 has signature "i" instead of "s" and
  // never reaches the host.
  auto wantArgs = [&](int Count, const char* Signature) {
    if (args.size() == Count && Message.signature() == Signature) return true;
    Connection.send(Message.createErrorReply(QDBusError::InvalidArgs,
                                             QStringLiteral("%1 takes (%2)").arg(member, Signature)));
    return false;
  };
  // The four status-keeping calls: a failure becomes status -1 with its message.
  auto keepStatus = [&](auto&& Work) {
    TAutoStatus& st = statusOf(Message.service());
    // Reset before the work, so nothing of the previous call remains: success ends with status 1
    // and an empty text.
    st = TAutoStatus();
    QList<QVariant> out;
    try {
      if (!FHost) throw ENotReady();
      Work(out);
      st.Status = 1;
    } catch (const std::exception& E) {
      st.Status = -1;
      st.Text = E.what();
    } catch (...) {
      st.Status = -1;
      st.Text = "Unknown error";
    }
    return out;
  };
  // Stays empty for methods without a result. Imports and Project_Open send this same empty reply
  // whether they worked or not.
  QList<QVariant> reply;
  try {
    if (member == "Create_Graph_Stream") {
      if (!wantArgs(1, "ay")) return true;
      std::vector<uint8_t> bytes = BytesOf(args[0]);
      // The lambda runs at most once, so the moved-from vector is not read again.
      keepStatus([&](QList<QVariant>&) { FHost->ImportStream(std::move(bytes)); });
    } else if (member == "Create_Graph_String") {
      if (!wantArgs(1, "s")) return true;
      const std::string text = args[0].toString().toStdString();
      keepStatus([&](QList<QVariant>&) { FHost->ImportText(text); });
    } else if (member == "Get_Status") {
      if (!wantArgs(0, "")) return true;
      TAutoStatus& st = statusOf(Message.service());
      reply << QVariant(int(st.Status));
      // Reading clears: a second Get_Status gives 0. The text is left for Get_StatusInfo, which in
      // turn clears the text and leaves the number.
      st.Status = 0;
    } else if (member == "Get_StatusInfo") {
      if (!wantArgs(0, "")) return true;
      TAutoStatus& st = statusOf(Message.service());
      reply << QVariant(QString::fromStdString(st.Text));
      st.Text.clear();
    } else if (member == "Project_NeedsSaving") {
      if (!wantArgs(0, "")) return true;
      // Without a host there is no project to save, so the answer is 0 and the stored status is
      // untouched.
      reply << QVariant(int(FHost && FHost->ProjectNeedsSaving() ? 1 : 0));
    } else if (member == "Project_Save") {
      if (!wantArgs(0, "")) return true;
      QByteArray bytes;
      // If saving throws or no host is set, bytes stays empty and an empty array is sent; the
      // reason waits in the status.
      keepStatus([&](QList<QVariant>&) {
        const std::vector<uint8_t> b = FHost->SaveProject();
        bytes = QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
      });
      reply << QVariant(bytes);
    } else if (member == "Project_ClearModified") {
      if (!wantArgs(0, "")) return true;
      if (FHost) FHost->ClearProjectModified();
    } else if (member == "Project_Open") {
      if (!wantArgs(1, "ay")) return true;
      const std::vector<uint8_t> bytes = BytesOf(args[0]);
      keepStatus([&](QList<QVariant>&) { FHost->OpenProject(bytes); });
    } else if (member == "Update_Foldername") {
      if (!wantArgs(1, "s")) return true;
      if (FHost) FHost->UpdateFolderName(args[0].toString().toStdString());
    } else {
      // Left to the bus library, the reply would name our own interface as missing.
      Connection.send(Message.createErrorReply(
          QDBusError::UnknownMethod, QStringLiteral("No such method '%1' in interface '%2' at object path '%3' "
                                                    "(signature '%4')")
                                         .arg(member, QString::fromLatin1(SAutoKeloInterface),
                                              QString::fromLatin1(SAutoKeloPath), Message.signature())));
      return true;
    }
  } catch (const std::exception& E) {
    // Reached by exceptions from calls that keep no status, such as Project_NeedsSaving or
    // Update_Foldername; keepStatus lets none of its own through.
    Connection.send(Message.createErrorReply(SErrorFailed, QString::fromStdString(E.what())));
    return true;
  }
  Connection.send(Message.createReply(reply));
  return true;
}

// ---- registration switches

std::string AutoKeloServiceFilePath() {
  // An unset and an empty variable are treated alike. With XDG_DATA_HOME=/tmp/d the result is
  // /tmp/d/dbus-1/services/Tumlex.Kelo.service.
  QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
  if (data.isEmpty()) data = QDir::homePath() + "/.local/share";
  return (data + "/dbus-1/services/" + SAutoKeloService + ".service").toStdString();
}

int HandleRegistrationSwitches(int32_t StartMode, const std::string& ProgramPath) {
  if (StartMode != 2 && StartMode != 3) return -1;
  const QString file = QString::fromStdString(AutoKeloServiceFilePath());
  // Nothing to remove is no failure.
  if (StartMode == 3) return QFile::exists(file) && !QFile::remove(file) ? 1 : 0;
  // mkpath creates all missing parent folders and also succeeds when the folder is already there.
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return 1;
  // The bus splits Exec like a shell: the path is quoted, its quotes and backslashes escaped.
  QString exec = QString::fromStdString(ProgramPath);
  // Backslashes go first; in the other order the ones just put before quotes would be doubled.
  exec.replace("\\", "\\\\").replace("\"", "\\\"");
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves
  // an earlier service file as it was.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return 1;
  // Both values go into a single arg call, so a %1 or %2 within the path is not taken for a
  // placeholder.
  out.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=\"%2\"\n").arg(SAutoKeloService, exec).toUtf8());
  // An earlier write error also surfaces here, as commit then returns false.
  return out.commit() ? 0 : 1;
}

}  // namespace kelo

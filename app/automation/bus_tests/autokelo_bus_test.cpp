// Runs inside a session bus of its own (dbus-run-session).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "app/automation/autokelo.h"

namespace kelo {
namespace {

// Takes the place of the main window: it records what the server passes on and throws for the text
// "bad" and for an empty project, so the tests can provoke failures from the client side.
class TFakeHost : public TAutomationHost {
 public:
  std::vector<std::string> Texts;
  std::vector<std::vector<uint8_t>> Streams;
  std::vector<std::string> Folders;
  bool Modified = true;
  std::vector<uint8_t> Project{1, 2, 3};
  void ImportStream(std::vector<uint8_t> Stream) override { Streams.push_back(std::move(Stream)); }
  void ImportText(const std::string& Text) override {
    if (Text == "bad") throw std::runtime_error("No data found");
    Texts.push_back(Text);
  }
  void UpdateFolderName(const std::string& Text) override { Folders.push_back(Text); }
  bool ProjectNeedsSaving() override { return Modified; }
  void ClearProjectModified() override { Modified = false; }
  std::vector<uint8_t> SaveProject() override { return Project; }
  void OpenProject(const std::vector<uint8_t>& Bytes) override {
    if (Bytes.empty()) throw std::runtime_error("Not a project");
    Project = Bytes;
  }
};

// Created on first use and kept to the end of the process. QApplication holds on to argc and argv,
// which is why they are static as well.
QApplication* App() {
  static int argc = 1;
  static char name[] = "autokelo_bus_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// A client on a bus connection of its own (its own unique name).
class TClient {
 public:
  // Qt files connections under this name, and asking for an open name returns the same connection.
  // Two clients alive together therefore need different names to count as two callers.
  explicit TClient(const QString& Name)
      : FName(Name), FBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, Name)) {}
  // Frees the name, so a later test can open a new connection as "a" again; the old one closes
  // once FBus, which still refers to it, is gone.
  ~TClient() { QDBusConnection::disconnectFromBus(FName); }
  QDBusMessage Call(const QString& Method, const QList<QVariant>& Args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(SAutoKeloService, SAutoKeloPath, SAutoKeloInterface, Method);
    m.setArguments(Args);
    // The server lives on this thread: wait with a running event loop.
    return FBus.call(m, QDBus::BlockWithGui);
  }
  // Expects a normal reply and returns its first value. For a method without a result, value(0)
  // gives an invalid QVariant instead of reading past an empty list.
  QVariant Value(const QString& Method, const QList<QVariant>& Args = {}) {
    const QDBusMessage r = Call(Method, Args);
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    return r.arguments().value(0);
  }
  QDBusConnection& Bus() { return FBus; }

 private:
  QString FName;
  QDBusConnection FBus;
};

class AutoKeloBus : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus";
    // No host is set here; each test decides when to call SetHost.
    Server = std::make_unique<TAutoKelo>();
    ASSERT_TRUE(Server->Register());
    // Fails when another program holds the name, so these tests cannot share a bus with a running
    // server.
    ASSERT_TRUE(Server->OwnsServiceName());
  }
  // Gives the name back for the next SetUp, and ends the server while Host, to which it keeps a
  // bare pointer, still exists.
  void TearDown() override { Server.reset(); }
  std::unique_ptr<TAutoKelo> Server;
  TFakeHost Host;
};

TEST_F(AutoKeloBus, StatusIsReadOnceAndNotReadyBeforeTheWindow) {
  TClient c("a");
  // No host yet: the window does not exist.
  c.Value("Create_Graph_String", {QString("1 2")});
  EXPECT_EQ(c.Value("Get_Status").toInt(), -1);
  EXPECT_EQ(c.Value("Get_StatusInfo").toString(), SServerNotReady);
  // The first read emptied the text.
  EXPECT_EQ(c.Value("Get_StatusInfo").toString(), "");
  EXPECT_EQ(c.Value("Project_NeedsSaving").toInt(), 0);
  // A save without a host is still a normal reply, with an empty array, and sets this client's
  // status to -1 again.
  EXPECT_EQ(c.Value("Project_Save").toByteArray(), QByteArray());

  Server->SetHost(&Host);
  c.Value("Create_Graph_String", {QString("1 2\n")});
  EXPECT_EQ(c.Value("Get_Status").toInt(), 1);
  // The read before this one set the 1 back to 0.
  EXPECT_EQ(c.Value("Get_Status").toInt(), 0);
  ASSERT_EQ(Host.Texts.size(), 1u);
  EXPECT_EQ(Host.Texts[0], "1 2\n");

  // ImportText throws here, yet Value still expects a normal reply: the failure shows only in the
  // status.
  c.Value("Create_Graph_String", {QString("bad")});
  // Calls that keep no status leave the earlier one alone.
  EXPECT_EQ(c.Value("Project_NeedsSaving").toInt(), 1);
  c.Value("Project_ClearModified");
  c.Value("Update_Foldername", {QString("Name$$$tag$$$")});
  EXPECT_FALSE(Host.Modified);
  EXPECT_EQ(Host.Folders, std::vector<std::string>{"Name$$$tag$$$"});
  EXPECT_EQ(c.Value("Get_Status").toInt(), -1);
  EXPECT_EQ(c.Value("Get_StatusInfo").toString(), "No data found");
}

TEST_F(AutoKeloBus, ByteArraysAndProjectRoundTrip) {
  Server->SetHost(&Host);
  TClient c("b");
  // The length is passed because the data starts with a zero byte. The values also check that 0xff
  // arrives as 255.
  c.Value("Create_Graph_Stream", {QByteArray("\x00\x01\xff", 3)});
  EXPECT_EQ(c.Value("Get_Status").toInt(), 1);
  ASSERT_EQ(Host.Streams.size(), 1u);
  EXPECT_EQ(Host.Streams[0], (std::vector<uint8_t>{0, 1, 255}));

  Host.Project = {9, 8, 7, 0, 6};
  const QByteArray saved = c.Value("Project_Save").toByteArray();
  EXPECT_EQ(saved, QByteArray("\x09\x08\x07\x00\x06", 5));
  // Emptied so that the comparison below can hold only if Project_Open brought the bytes back.
  Host.Project.clear();
  c.Value("Project_Open", {saved});
  EXPECT_EQ(c.Value("Get_Status").toInt(), 1);
  EXPECT_EQ(Host.Project, (std::vector<uint8_t>{9, 8, 7, 0, 6}));

  // An empty array has the right signature, so it gets as far as the host, whose exception becomes
  // status -1.
  c.Value("Project_Open", {QByteArray()});
  EXPECT_EQ(c.Value("Get_Status").toInt(), -1);
}

TEST_F(AutoKeloBus, TwoClientsKeepTheirOwnStatus) {
  Server->SetHost(&Host);
  TClient a("a"), b("b");
  // The failure of a comes before the success of b, and a reads its status last. With one shared
  // status, a would see what b left behind.
  a.Value("Create_Graph_String", {QString("bad")});
  b.Value("Create_Graph_String", {QString("good")});
  EXPECT_EQ(b.Value("Get_Status").toInt(), 1);
  EXPECT_EQ(b.Value("Get_StatusInfo").toString(), "");
  EXPECT_EQ(a.Value("Get_Status").toInt(), -1);
  EXPECT_EQ(a.Value("Get_StatusInfo").toString(), "No data found");
}

TEST_F(AutoKeloBus, WrongArgumentsAndUnknownMethodsAreErrorReplies) {
  Server->SetHost(&Host);
  TClient c("c");
  // The number has signature "i" where "s" is wanted, and the next call sends "s" where "ay" is
  // wanted.
  EXPECT_EQ(c.Call("Create_Graph_String", {42}).type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(c.Call("Create_Graph_Stream", {QString("x")}).type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(c.Call("No_Such_Method").type(), QDBusMessage::ErrorMessage);
  // The rejected call must not have reached the host.
  EXPECT_TRUE(Host.Texts.empty());
  // An unknown method is named as such, with or without the interface in the call.
  for (const QString& interface : {QString(SAutoKeloInterface), QString()}) {
    QDBusMessage m = QDBusMessage::createMethodCall(SAutoKeloService, SAutoKeloPath, interface, "No_Such_Method");
    const QDBusMessage r = c.Bus().call(m, QDBus::BlockWithGui);
    ASSERT_EQ(r.type(), QDBusMessage::ErrorMessage) << interface.toStdString();
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.UnknownMethod");
    EXPECT_TRUE(r.errorMessage().contains("No such method 'No_Such_Method'")) << r.errorMessage().toStdString();
  }
  // A call on another interface still says that interface is unknown.
  const QDBusMessage other = c.Bus().call(
      QDBusMessage::createMethodCall(SAutoKeloService, SAutoKeloPath, "Tumlex.Kelo.INothing", "Get_Status"),
      QDBus::BlockWithGui);
  EXPECT_EQ(other.type(), QDBusMessage::ErrorMessage);
  // handleMessage returns false for a foreign interface, so this text comes from the bus library
  // and must not mention ours.
  EXPECT_FALSE(other.errorMessage().contains("IAutoKelo")) << other.errorMessage().toStdString();
}

TEST_F(AutoKeloBus, LaterInstanceDoesNotTakeTheName) {
  // The fixture's own server has to release the name, or the connection below could not take it.
  Server.reset();
  // Another instance holds the name first.
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "first");
  ASSERT_TRUE(other.registerService(SAutoKeloService));
  TAutoKelo later;
  // Registering still succeeds, because the object is on the bus even without the well-known name.
  EXPECT_TRUE(later.Register());
  EXPECT_FALSE(later.OwnsServiceName());
  other.unregisterService(SAutoKeloService);
  QDBusConnection::disconnectFromBus("first");
}

// Needs no bus. XDG_DATA_HOME points to a temporary folder, so the user's own service file is not
// touched.
TEST(AutoKeloRegistration, SwitchesWriteAndRemoveTheServiceFile) {
  QTemporaryDir dir;
  const QByteArray old = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
  const QString file = dir.path() + "/dbus-1/services/Tumlex.Kelo.service";
  EXPECT_EQ(AutoKeloServiceFilePath(), file.toStdString());
  // Start mode 0 is neither of the two switches, so the result is -1 and no file appears.
  EXPECT_EQ(HandleRegistrationSwitches(0, "/opt/kelo/bin/kelo"), -1);
  EXPECT_FALSE(QFile::exists(file));
  // The path holds a space and quotes: the space is covered by the quotes around Exec, the inner
  // quotes by backslashes.
  EXPECT_EQ(HandleRegistrationSwitches(2, "/opt/my \"apps\"/kelo"), 0);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(),
            QByteArray("[D-BUS Service]\nName=Tumlex.Kelo\nExec=\"/opt/my \\\"apps\\\"/kelo\"\n"));
  f.close();
  // Removal does not look at the program path, so an empty one will do.
  EXPECT_EQ(HandleRegistrationSwitches(3, ""), 0);
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(HandleRegistrationSwitches(3, ""), 0);  // nothing left to remove
  qputenv("XDG_DATA_HOME", old);
}

}  // namespace
}  // namespace kelo

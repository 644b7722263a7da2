#pragma once
// The automation server on the session bus: outside programs create graphs from
// stream data or text, save and open the project as bytes, ask for and clear its
// modified state and rename tagged project folders.
#include <QDBusVirtualObject>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QDBusServiceWatcher;

namespace kelo {

class TForm_WekMain;

extern const char* const SAutoKeloService;    // "Tumlex.Kelo"
extern const char* const SAutoKeloPath;       // "/AutoKelo"
extern const char* const SAutoKeloInterface;  // "Tumlex.Kelo.IAutoKelo"
extern const char* const SServerNotReady;     // "Kelo-server is not yet ready"

// What the calls need of the main window. Every operation may raise.
class TAutomationHost {
 public:
  virtual ~TAutomationHost() = default;
  virtual void ImportStream(std::vector<uint8_t> Stream) = 0;
  virtual void ImportText(const std::string& Text) = 0;
  virtual void UpdateFolderName(const std::string& Text) = 0;
  virtual bool ProjectNeedsSaving() = 0;
  virtual void ClearProjectModified() = 0;
  virtual std::vector<uint8_t> SaveProject() = 0;
  virtual void OpenProject(const std::vector<uint8_t>& Bytes) = 0;
};

// The main window as host.
class TMainAutomationHost : public TAutomationHost {
 public:
  explicit TMainAutomationHost(TForm_WekMain* Main) : FMain(Main) {}
  void ImportStream(std::vector<uint8_t> Stream) override;
  void ImportText(const std::string& Text) override;
  void UpdateFolderName(const std::string& Text) override;
  bool ProjectNeedsSaving() override;
  void ClearProjectModified() override;
  std::vector<uint8_t> SaveProject() override;
  void OpenProject(const std::vector<uint8_t>& Bytes) override;

 private:
  TForm_WekMain* FMain;
};

// Status of the previous status-keeping call of one client.
struct TAutoStatus {
  int32_t Status = 0;
  std::string Text;
};

// The object /AutoKelo. Status and status text are kept per calling client.
class TAutoKelo : public QDBusVirtualObject {
 public:
  TAutoKelo();
  ~TAutoKelo() override;
  // The host is empty before the main window exists and after it is gone.
  void SetHost(TAutomationHost* Host) { FHost = Host; }
  // Registers the object on the session bus and takes the bus name when no other
  // instance holds it. False without a session bus.
  bool Register();
  void Unregister();
  bool OwnsServiceName() const { return FOwnsName; }

  QString introspect(const QString& Path) const override;
  bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override;

 private:
  TAutoStatus& statusOf(const QString& Client);
  TAutomationHost* FHost = nullptr;
  std::map<QString, TAutoStatus> FStatus;
  QDBusServiceWatcher* FWatcher;
  bool FRegistered = false;
  bool FOwnsName = false;
};

// "-regserver" writes the bus's service file for the program, "-unregserver"
// removes it ($XDG_DATA_HOME/dbus-1/services/Tumlex.Kelo.service). -1 when neither
// switch was given (start mode 2 or 3), else the exit code: the program ends without a window.
int HandleRegistrationSwitches(int32_t StartMode, const std::string& ProgramPath);
std::string AutoKeloServiceFilePath();

}  // namespace kelo

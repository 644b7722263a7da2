// The update check: reading the information file, the name test, the version
// comparison, the address rule, and the "Updating" dialog against a small HTTP
// server on 127.0.0.1 inside the test.
#include "app/update/update_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/files/inifile.h"
#include "foundation/files/settings.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/tests/dialogs_test_support.h"

namespace kelo {
namespace {

using testing::ControlsTest;

// Builds the text of an information file. An empty Version leaves out the whole [Version] section;
// otherwise Version must end with a newline, or [Download] would run into its last line.
std::string info(const std::string& Name, const std::string& Version, const std::string& Html) {
  std::string t = "[Application]\nName=" + Name + "\n";
  if (!Version.empty()) t += "[Version]\n" + Version;
  return t + "[Download]\nHTML=" + Html + "\n";
}

const std::string V2_1_0_0 = "Major=2\nMinor=1\nRelease=0\nBuild=0\n";

TEST(UpdateInfo, ReadsSectionsAndKeysWithoutCaseAndDefaultsTheRest) {
  // The first text mixes the case of section and key names, puts blanks around "=", quotes a value
  // and gives Minor in hexadecimal, where 0x10 is 16.
  TFileVersionRec v;
  std::string name, html;
  ParseUpdateInfo("; comment\n[application]\nNAME = Kelo \n[VERSION]\nmajor=2\nMinor=0x10\nRelease=x7\n"
                  "[download]\nhtml=\"https://tumlex.example/get\"\n",
                  v, name, html);
  EXPECT_EQ(name, "Kelo");
  EXPECT_EQ(v, (TFileVersionRec{2, 16, -1, -1}));  // a non-number and a missing key count as -1
  EXPECT_EQ(html, "https://tumlex.example/get");

  // The variables still hold the first result, so this also shows that a parse overwrites them
  // when the text has nothing to offer.
  ParseUpdateInfo("", v, name, html);
  EXPECT_EQ(name, "");
  EXPECT_EQ(html, "");
  EXPECT_EQ(v, (TFileVersionRec{-1, -1, -1, -1}));

  // Beyond 32 bits is not a version number; a zero byte does not end the text.
  ParseUpdateInfo("[Version]\nMajor=4294967297\n" + std::string(1, '\0') + "\nMinor=3\n", v, name, html);
  EXPECT_EQ(v.Major, -1);
  EXPECT_EQ(v.Minor, 3);
}

TEST(UpdateInfo, ComparisonAndItsMessage) {
  struct TCase {
    TFileVersionRec Own, Offered;
    int32_t Result;
    const char* Message;
  };
  const TCase cases[] = {
      {{2, 0, 5, 1}, {2, 1, 0, 0}, 2, "A minor update is available"},
      {{3, 0, 0, 9}, {2, 9, 9, 99}, -1, "! Your version is newer than the one on the server."},
      {{2, 1, 0, 0}, {2, 1, 0, 0}, 0, "Your version is up-to-date"},
      {{1, 9, 9, 9}, {2, 0, 0, 0}, 1, "A major update is available"},
      {{2, 1, 0, 7}, {2, 1, 1, 0}, 3, "A new release is available"},
      {{2, 1, 1, 0}, {2, 1, 1, 1}, 4, "A new build is available"},
      {{2, 1, 1, 2}, {2, 1, 1, 1}, -4, "! Your version is newer than the one on the server."},
      {{0, 0, 0, 0}, {-1, -1, -1, -1}, -1, "! Your version is newer than the one on the server."},
      {{-5, 0, 0, 0}, {INT32_MIN, 0, 0, 0}, -1, "! Your version is newer than the one on the server."},
  };
  for (const TCase& c : cases) {
    const int32_t r = CompareVersions(c.Own, c.Offered);
    EXPECT_EQ(r, c.Result) << FileVersionText(c.Own, true) << " vs " << FileVersionText(c.Offered, true);
    EXPECT_EQ(UpdateCompareMessage(r), c.Message);
  }
}

TEST(UpdateInfo, NameTestIgnoresCaseBlanksCommasHyphensAndDots) {
  // An underscore, an added or missing letter and bytes outside ASCII make the names differ, and
  // an empty name never matches here.
  const std::pair<const char*, bool> cases[] = {
      {"Kelo", true}, {"KELO", true}, {" k-e,l.o ", true}, {"Kelo2", false}, {"Kel", false},
      {"", false},    {"Kelo_", false}, {"K\xC3\xA9lo", false},
  };
  for (const auto& [name, match] : cases) EXPECT_EQ(UpdateNameMatches("Kelo", name), match) << name;
  // Blanks are ignored in the program's own name as well.
  EXPECT_TRUE(UpdateNameMatches("Kelo Pro", "kelopro"));
}

TEST(UpdateInfo, OnlyHttpsOrLoopbackHttpAddressesAreFetched) {
  // The host is judged as a whole: one that merely begins with the loopback address is refused,
  // and so is a private network address. The addresses go through UpdateInfoUrl first, which
  // supplies https where the scheme is missing.
  const std::pair<const char*, bool> cases[] = {
      {"www.tumlex.example/kelo/update.ini", true},  // no scheme: https
      {"https://www.tumlex.example/u.ini", true},
      {"HTTPS://www.tumlex.example/u.ini", true},
      {"http://www.tumlex.example/u.ini", false},
      {"http://127.0.0.1:8080/u.ini", true},
      {"http://localhost/u.ini", true},
      {"http://[::1]/u.ini", true},
      {"http://127.0.0.1.tumlex.example/u.ini", false},
      {"http://10.0.0.1/u.ini", false},
      {"ftp://www.tumlex.example/u.ini", false},
      {"file:///etc/passwd", false},
      {"https:///nohost", false},
  };
  for (const auto& [address, allowed] : cases) EXPECT_EQ(IsAllowedUpdateUrl(UpdateInfoUrl(address)), allowed) << address;
  EXPECT_EQ(UpdateInfoUrl("www.tumlex.example/a.ini").toString(), "https://www.tumlex.example/a.ini");
}

// An HTTP server inside the test: every request is answered by Answer (an empty
// answer leaves the connection open and silent).
class THttpServer {
 public:
  std::function<QByteArray(const QByteArray& Request)> Answer;
  // Holds the raw requests in order of arrival, stored before Answer runs.
  std::vector<QByteArray> Requests;
  int TrickleMs = 0;  // > 0: the answer goes out one byte at a time, this far apart

  THttpServer() {
    // No port is given, so the system picks a free one, which Url() then puts into the address.
    FServer.listen(QHostAddress::LocalHost);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = FServer.nextPendingConnection()) {
        // A request may arrive in several pieces. The buffer lives as long as the handler and
        // collects them until the blank line that ends the headers.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          if (!buffer->contains("\r\n\r\n")) return;
          Requests.push_back(*buffer);
          const QByteArray out = Answer ? Answer(*buffer) : QByteArray();
          if (out.isEmpty()) return;
          if (TrickleMs <= 0) {
            s->write(out);
            // Qt still sends the pending bytes before it closes the connection.
            s->disconnectFromHost();
            return;
          }
          // Owned by the socket, so the timer goes with it when the client breaks off.
          auto* timer = new QTimer(s);
          // The index of the next byte to send, kept behind a pointer because the lambda cannot
          // change its own captured copies.
          auto sent = std::make_shared<qsizetype>(0);
          QObject::connect(timer, &QTimer::timeout, s, [s, out, sent, timer] {
            s->write(out.mid((*sent)++, 1));
            if (*sent < out.size()) return;
            timer->stop();
            s->disconnectFromHost();
          });
          timer->start(TrickleMs);
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString Url(const QString& Path = "/kelo/update.ini") const {
    return QString("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(Path);
  }
  // Without Length the size is not announced, and only the closing of the connection marks the end
  // of the body. Headers must bring its own line ends.
  static QByteArray Reply(int Status, const QByteArray& Body, const QByteArray& Headers = {}, bool Length = true) {
    QByteArray r = "HTTP/1.1 " + QByteArray::number(Status) + (Status == 200 ? " OK" : " Other") + "\r\n" + Headers;
    if (Length) r += "Content-Length: " + QByteArray::number(Body.size()) + "\r\n";
    return r + "Connection: close\r\n\r\n" + Body;
  }

 private:
  QTcpServer FServer;
};

class UpdateFetch : public ControlsTest {
 protected:
  // A failure comes back as "error: " and the message, so a test can compare success and failure
  // as one string.
  std::string Fetch(const QString& Url, int TimeoutMs = UpdateTimeoutMs, int64_t MaxBytes = UpdateInfoMaxBytes,
                    int DeadlineMs = UpdateDeadlineMs) {
    std::string text;
    try {
      FetchUrlText("Kelo", QUrl(Url), text, TimeoutMs, MaxBytes, DeadlineMs);
    } catch (const Exception& E) {
      return "error: " + E.Message;
    }
    return text;
  }
  // The application exists before the server is made.
  struct TAppFirst {
    TAppFirst() { testing::TestApp(); }
  } FApp;
  // Must stay below FApp, because members are constructed in the order of their declaration.
  THttpServer Server;
};

TEST_F(UpdateFetch, WholeBodyFromTheServerWithAgentAndNoCache) {
  // The length is given because the text contains a zero byte, where a plain conversion would
  // stop: 14 + 10 + 1 + 10 + 8 = 43.
  const QByteArray body("[Application]\nName=Kelo\n\0[Version]\nMajor=1\n", 43);
  Server.Answer = [&](const QByteArray&) { return THttpServer::Reply(200, body); };
  EXPECT_EQ(Fetch(Server.Url()), body.toStdString());
  ASSERT_EQ(Server.Requests.size(), 1u);
  const QByteArray& req = Server.Requests[0];
  EXPECT_TRUE(req.startsWith("GET /kelo/update.ini HTTP/1.1\r\n")) << req.toStdString();
  EXPECT_TRUE(req.contains("User-Agent: Kelo\r\n")) << req.toStdString();

  // An error page is an answer like any other.
  Server.Answer = [](const QByteArray&) { return THttpServer::Reply(404, "<html>Not Found</html>"); };
  EXPECT_EQ(Fetch(Server.Url()), "<html>Not Found</html>");
}

TEST_F(UpdateFetch, FailuresOfTheTransfer) {
  const QByteArray big(5000, 'a');
  struct TCase {
    const char* What;
    std::function<QByteArray(const QByteArray&)> Answer;
    QString Url;
    int TimeoutMs;
    std::string Want;  // start of the outcome
  };
  // The server is gone once the lambda returns, so nothing listens on the port it had and a
  // connection is refused.
  const QString closedPort = [] {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return QString("http://127.0.0.1:%1/u.ini").arg(s.serverPort());
  }();
  // The loop allows 1000 bytes, so the body of 5000 is too large. The first case can be recognised
  // by its announced length, the second only by counting what arrives. The redirect starts at an
  // allowed address, which shows that the target has to pass the address rule too.
  const TCase cases[] = {
      {"too large, announced", [&](const QByteArray&) { return THttpServer::Reply(200, big); }, Server.Url(), 5000,
       "error: Info file not of this application"},
      {"too large, unannounced", [&](const QByteArray&) { return THttpServer::Reply(200, big, {}, false); },
       Server.Url(), 5000, "error: Info file not of this application"},
      {"refused", {}, closedPort, 5000, "error: Problems connecting to server\n"},
      {"silent server", [](const QByteArray&) { return QByteArray(); }, Server.Url(), 200,
       "error: Problems connecting to server\n"},
      {"redirect to plain http elsewhere",
       [](const QByteArray&) { return THttpServer::Reply(302, {}, "Location: http://www.tumlex.example/u.ini\r\n"); },
       Server.Url(), 5000, "error: Problems connecting to server\nRedirected"},
      {"plain http to the world", {}, "http://www.tumlex.example/u.ini", 5000,
       "error: The update address must be an https address: "},
  };
  for (const TCase& c : cases) {
    Server.Answer = c.Answer;
    const std::string got = Fetch(c.Url, c.TimeoutMs, 1000);
    // Only the beginning is compared, since further text may follow it.
    EXPECT_EQ(got.substr(0, c.Want.size()), c.Want) << c.What << ": " << got;
  }
  // A redirect within the loopback host is followed.
  Server.Answer = [this](const QByteArray& R) {
    // The first request is sent on to /new, and the second one gets the body.
    if (R.startsWith("GET /old"))
      return THttpServer::Reply(301, {}, "Location: " + Server.Url("/new").toUtf8() + "\r\n");
    return THttpServer::Reply(200, "moved here");
  };
  EXPECT_EQ(Fetch(Server.Url("/old")), "moved here");
}

TEST_F(UpdateFetch, AnAnswerThatTricklesEndsAtTheDeadline) {
  // Every byte is progress, so the transfer timeout alone would wait for all of them.
  Server.TrickleMs = 40;
  const QByteArray body(500, 'a');  // 20 s
  Server.Answer = [&](const QByteArray&) { return THttpServer::Reply(200, body); };
  // The arguments allow 5000 ms of silence, 1000 bytes and 1000 ms in all. At one byte in 40 ms
  // about 25 bytes leave in that time, not even the complete headers, so only the deadline can end
  // the transfer.
  EXPECT_EQ(Fetch(Server.Url(), 5000, 1000, 1000), "error: Problems connecting to server\nThe answer took longer than 1 s.");
  // One that is complete in time is taken whole.
  Server.TrickleMs = 5;
  Server.Answer = [](const QByteArray&) { return THttpServer::Reply(200, "[Application]"); };
  // The reply is 71 bytes long with its headers, about 0.4 s at 5 ms a byte and far below the 20 s
  // allowed.
  EXPECT_EQ(Fetch(Server.Url(), 5000, 1000, 20000), "[Application]");
  // The check as the dialog runs it has a deadline well below the patience of a user.
  EXPECT_LE(UpdateDeadlineMs, 60000);
}

class UpdateDialog : public UpdateFetch {
 protected:
  void SetUp() override {
    UpdateFetch::SetUp();
    // No browser starts: the address is recorded in Opened, and OpenerWorks decides what the
    // dialog is told.
    SetUrlOpener([this](const QUrl& U) {
      Opened.push_back(U.toString().toStdString());
      return OpenerWorks;
    });
    Dialog = std::make_unique<TForm_Updating>();
    // Own and HaveOwn are read when the dialog asks, so a test that changes them must do so before
    // InitDialog.
    Dialog->OwnVersion = [this](TFileVersionRec& V) {
      V = Own;
      return HaveOwn;
    };
  }
  void TearDown() override {
    // The dialog goes before the opener is reset and before the base class cleans up.
    Dialog.reset();
    SetUrlOpener(nullptr);
    UpdateFetch::TearDown();
  }
  // One check against an information file served as Body.
  void Check(const std::string& Body, int Status = 200) {
    // Body and Status are captured by value because the server keeps the function after Check has
    // returned.
    Server.Answer = [Body, Status](const QByteArray&) { return THttpServer::Reply(Status, QByteArray::fromStdString(Body)); };
    UI.Messages.clear();
    // The click returns when the check is over, so callers can look at the labels straight away.
    Dialog->Button_CheckUpdate_Click();
  }
  std::string Text(QLabel* L) const { return L->text().toStdString(); }
  std::unique_ptr<TForm_Updating> Dialog;
  TFileVersionRec Own{2, 0, 5, 1};
  bool HaveOwn = true;
  bool OpenerWorks = true;
  std::vector<std::string> Opened;
};

TEST_F(UpdateDialog, PreparedWithVersionProgramAndFirstPage) {
  // Leaves the first page, so that InitDialog has something to set back.
  Dialog->PageControl->setCurrentIndex(1);
  Dialog->InitDialog(Server.Url().toStdString(), false);
  EXPECT_EQ(Text(Dialog->Label_CurVersion), "2.0.5 b1 (Kelo)");
  EXPECT_EQ(Dialog->windowTitle(), "Updating Kelo");
  EXPECT_EQ(Dialog->PageControl->currentIndex(), 0);
  EXPECT_TRUE(Dialog->Label_BetaInfo->isHidden());
  EXPECT_FALSE(Dialog->Button_Download->isEnabled());
  EXPECT_EQ(Dialog->HelpContext(), 3060);
}

TEST_F(UpdateDialog, OutcomesOfChecks) {
  Dialog->InitDialog(Server.Url().toStdString(), false);
  struct TCase {
    std::string Body;
    int Status;
    std::string Error, VDiff, NewVersion;
    bool Download;
  };
  const std::string newer = "! Your version is newer than the one on the server.";
  // The order of the cases matters, because the dialog is not prepared again between them. The
  // third has no version and leaves "-1.-1.-1 b-1" in the label; the refused files after it expect
  // exactly that text. The download button, in contrast, is switched off by a refused file.
  const TCase cases[] = {
      {info("Kelo", V2_1_0_0, "https://tumlex.example/dl"), 200, "", "A minor update is available", "2.1.0 b0", true},
      {info("k-E.L o", "Major=2\nMinor=0\nRelease=5\nBuild=1\n", "https://tumlex.example/dl"), 200, "",
       "Your version is up-to-date", "2.0.5 b1", true},
      {info("Kelo", "", "https://tumlex.example/dl"), 200, "", newer, "-1.-1.-1 b-1", true},
      {info("Other", V2_1_0_0, "https://tumlex.example/other"), 200, "Info file not of this application", newer,
       "-1.-1.-1 b-1", false},
      {"<html>404 Not Found</html>", 404, "Info file not of this application", newer, "-1.-1.-1 b-1", false},
      {"", 200, "Info file not of this application", newer, "-1.-1.-1 b-1", false},
  };
  for (const TCase& c : cases) {
    Check(c.Body, c.Status);
    SCOPED_TRACE(c.Body);
    if (c.Error.empty())
      EXPECT_TRUE(UI.Messages.empty());
    else
      EXPECT_EQ(UI.Messages, std::vector<std::string>{c.Error});
    // A failed check keeps what the last successful one showed.
    EXPECT_EQ(Text(Dialog->Label_VDiff), c.VDiff);
    EXPECT_EQ(Text(Dialog->Label_NewVersion), c.NewVersion);
    EXPECT_EQ(Dialog->Button_Download->isEnabled(), c.Download);
    EXPECT_TRUE(Dialog->Button_CheckUpdate->isEnabled());
    EXPECT_FALSE(Dialog->Checking());
  }
  // The last file parsed names the download page, even one that failed the name test.
  EXPECT_EQ(Dialog->DownloadAddress(), "");
  // The empty body of the last case cleared the address, so the value expected below can only come
  // from this check, although its file is refused.
  Check(info("Other", V2_1_0_0, "https://tumlex.example/other"));
  EXPECT_EQ(Dialog->DownloadAddress(), "https://tumlex.example/other");
}

TEST_F(UpdateDialog, BetaCheckMarksTheOutcome) {
  Dialog->InitDialog(Server.Url().toStdString(), true);
  EXPECT_FALSE(Dialog->Label_BetaInfo->isHidden());
  // Own is 2.0.5 build 1, so only the build differs. The beta flag given to InitDialog adds the
  // prefix and replaces the program name in the brackets.
  Check(info("Kelo", "Major=2\nMinor=0\nRelease=5\nBuild=2\n", "https://tumlex.example/beta"));
  EXPECT_EQ(Text(Dialog->Label_VDiff), "BETA - A new build is available");
  EXPECT_EQ(Text(Dialog->Label_NewVersion), "2.0.5 b2 (Beta)");
}

TEST_F(UpdateDialog, WithoutOwnVersionNothingIsRequested) {
  HaveOwn = false;
  Dialog->InitDialog(Server.Url().toStdString(), false);
  // The callback fills in 2.0.5 b1 but returns false, so the dialog must ignore the record and
  // show zeros.
  EXPECT_EQ(Text(Dialog->Label_CurVersion), "0.0.0 b0 (Kelo)");
  Check(info("Kelo", V2_1_0_0, "https://tumlex.example/dl"));
  EXPECT_EQ(UI.Messages, std::vector<std::string>{"Cannot access version information"});
  // The refusal has to come before any contact with the server.
  EXPECT_TRUE(Server.Requests.empty());
  EXPECT_FALSE(Dialog->Button_Download->isEnabled());
}

TEST_F(UpdateDialog, DownloadOpensOnlyWebPages) {
  Dialog->InitDialog(Server.Url().toStdString(), false);
  struct TCase {
    std::string Html;
    bool Works;
    std::string Opened;  // empty: nothing opened, the error shows
  };
  // Blanks around the address are removed, and plain http is accepted for the download page,
  // unlike for the information file. The last four must not reach the opener. In the third the
  // opener is called but reports failure, so an address is recorded and the message appears as
  // well.
  const TCase cases[] = {
      {"  https://tumlex.example/dl/kelo.html ", true, "https://tumlex.example/dl/kelo.html"},
      {"http://tumlex.example/dl", true, "http://tumlex.example/dl"},
      {"https://tumlex.example/dl", false, "https://tumlex.example/dl"},  // no browser
      {"", true, ""},
      {"file:///usr/bin/xterm", true, ""},
      {"/usr/bin/xterm", true, ""},
      {"javascript:alert(1)", true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Html);
    Check(info("Kelo", V2_1_0_0, c.Html));
    // The button is enabled even for a missing or unsuitable address, because the address is
    // judged only at the click.
    ASSERT_TRUE(Dialog->Button_Download->isEnabled());
    Opened.clear();
    OpenerWorks = c.Works;
    UI.Messages.clear();
    Dialog->Button_Download->click();
    EXPECT_EQ(Opened, c.Opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Opened});
    const bool failed = c.Opened.empty() || !c.Works;
    EXPECT_EQ(UI.Messages, failed ? std::vector<std::string>{"Could not open your browser"} : std::vector<std::string>{});
  }
}

TEST_F(UpdateDialog, CloseWaitsForARunningCheck) {
  Dialog->InitDialog(Server.Url().toStdString(), false);
  Dialog->show();
  // This runs while the click below is still waiting for the answer, so reject() meets a running
  // check and must leave the dialog open.
  Server.Answer = [this](const QByteArray&) {
    // The user presses Close while the answer is on its way.
    Dialog->reject();
    EXPECT_TRUE(Dialog->isVisible());
    return THttpServer::Reply(200, QByteArray::fromStdString(info("Kelo", V2_1_0_0, "https://tumlex.example/dl")));
  };
  Dialog->Button_CheckUpdate_Click();
  // The result arrived in full, so the refused close did not cut the check short.
  EXPECT_EQ(Text(Dialog->Label_VDiff), "A minor update is available");
  Dialog->reject();
  EXPECT_FALSE(Dialog->isVisible());
}

TEST_F(UpdateDialog, CommandFetchesTheAddressOfTheSettings) {
  // Goes into the user's settings file, where CheckForUpdate looks it up; the key is deleted again
  // below so that later tests do not find it.
  OpenUserIniFile()->WriteString("Program", "UpdateInfoAddress", Server.Url("/from/settings.ini").toStdString());
  Server.Answer = [](const QByteArray&) { return THttpServer::Reply(200, QByteArray::fromStdString(info("Kelo", V2_1_0_0, ""))); };
  std::string title, outcome;
  // Stands in for the user while CheckForUpdate shows its dialog. The texts are copied out here
  // because that dialog need not exist after the call.
  OnModal = [&](QDialog& D) {
    auto* u = dynamic_cast<TForm_Updating*>(&D);
    if (!u) return int(QDialog::Rejected);
    title = u->windowTitle().toStdString();
    u->Button_CheckUpdate_Click();
    outcome = u->Label_VDiff->text().toStdString();
    return int(QDialog::Rejected);
  };
  CheckForUpdate(nullptr);
  OpenUserIniFile()->DeleteKey("Program", "UpdateInfoAddress");
  EXPECT_EQ(title, "Updating Kelo");
  ASSERT_EQ(Server.Requests.size(), 1u);
  EXPECT_TRUE(Server.Requests[0].startsWith("GET /from/settings.ini "));
  // The exact message depends on the program's own version, which this dialog takes from its
  // normal source, so the test asks only that there is one.
  EXPECT_FALSE(outcome.empty());
}

}  // namespace
}  // namespace kelo

/*
 * Fetches a small ini text over the network and turns it into a verdict on whether a newer version
 * is offered. UpdateInfoUrl builds the URL, FetchUrlText tests it with IsAllowedUpdateUrl and
 * returns the body, ParseUpdateInfo takes out the fields, and CompareVersions yields a code that
 * UpdateCompareMessage puts into words. Failures of the fetch leave as Exception, while the parser
 * reports gaps as empty strings and -1. An HTTP error page also comes back as a body, so callers
 * must apply UpdateNameMatches before using the parsed version or address.
 */
#include "app/update/update_check.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/files/inifile.h"
#include "foundation/text/strings.h"

namespace kelo {

const char* const SUpdateNoVersionInfo = "Cannot access version information";
const char* const SUpdateNoConnection = "Problems connecting to server";
const char* const SUpdateNotOurs = "Info file not of this application";
const char* const SUpdateNoBrowser = "Could not open your browser";
const char* const SUpdateUnsafeAddress = "The update address must be an https address: ";

void ParseUpdateInfo(const std::string& Text, TFileVersionRec& Version, std::string& Name,
                     std::string& DownloadAddress) {
  std::vector<TIniFile::TSectionPairs> sections;
  ParseIniText(Text, sections);
  // The first section with a matching name ends the search, even if it lacks the key; a later
  // section of the same name is not consulted.
  auto value = [&](const char* Section, const char* Key) -> std::string {
    for (const TIniFile::TSectionPairs& s : sections)
      if (EqualText(s.Name, Section)) return s.Value(Key, {});
    return {};
  };
  Name = value("Application", "Name");
  Version.Major = IniTextToInt(value("Version", "Major"), -1);
  Version.Minor = IniTextToInt(value("Version", "Minor"), -1);
  Version.Release = IniTextToInt(value("Version", "Release"), -1);
  Version.Build = IniTextToInt(value("Version", "Build"), -1);
  DownloadAddress = value("Download", "HTML");
}

int32_t CompareVersions(const TFileVersionRec& Own, const TFileVersionRec& Offered) {
  const int32_t own[4] = {Own.Major, Own.Minor, Own.Release, Own.Build};
  const int32_t offered[4] = {Offered.Major, Offered.Minor, Offered.Release, Offered.Build};
  for (int32_t i = 0; i < 4; ++i) {
    if (own[i] < offered[i]) return i + 1;
    if (own[i] > offered[i]) return -(i + 1);
  }
  return 0;
}

std::string UpdateCompareMessage(int32_t Result) {
  switch (Result) {
    case 0: return "Your version is up-to-date";
    case 1: return "A major update is available";
    case 2: return "A minor update is available";
    case 3: return "A new release is available";
    case 4: return "A new build is available";
    default: return "! Your version is newer than the one on the server.";
  }
}

bool UpdateNameMatches(const std::string& ProgramName, const std::string& InfoName) {
  // "My-App 2.0" is reduced to "MyApp20" and so equals "myapp20".
  static const TCharSet ignored = MakeCharSet(" ,-.");
  return EqualText(RemoveChars(ProgramName, ignored), RemoveChars(InfoName, ignored));
}

QUrl UpdateInfoUrl(const std::string& Address) {
  const QString text = QString::fromStdString(TrimText(Address));
  if (text.contains(QLatin1String("://"))) return QUrl(text, QUrl::StrictMode);
  return QUrl(QStringLiteral("https://") + text, QUrl::StrictMode);
}

namespace {
bool isLoopbackHost(const QUrl& Url) {
  if (Url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress host(Url.host());
  return !host.isNull() && host.isLoopback();
}
}  // namespace

bool IsAllowedUpdateUrl(const QUrl& Url) {
  if (!Url.isValid() || Url.host().isEmpty()) return false;
  if (Url.scheme() == QLatin1String("https")) return true;
  return Url.scheme() == QLatin1String("http") && isLoopbackHost(Url);
}

void FetchUrlText(const std::string& Agent, const QUrl& Url, std::string& Text, int TimeoutMs, int64_t MaxBytes,
                  int DeadlineMs) {
  // Cleared before anything can throw, so a failed fetch leaves no old text behind.
  Text.clear();
  if (!IsAllowedUpdateUrl(Url)) throw Exception(SUpdateUnsafeAddress + Url.toDisplayString().toStdString());
  QNetworkAccessManager manager;
  // The system's proxy settings (the environment's on Linux) for the maker's server;
  // a loopback address is always reached directly.
  if (isLoopbackHost(Url)) {
    manager.setProxy(QNetworkProxy::NoProxy);
  } else {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(Url));
    manager.setProxy(proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first());
  }
  QNetworkRequest request(Url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(Agent));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Each redirect is checked against the same rule as the address itself.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setTransferTimeout(TimeoutMs);
  QNetworkReply* reply = manager.get(request);
  QByteArray body;
  bool tooLarge = false, refusedRedirect = false, late = false;
  QEventLoop loop;
  // The transfer timeout only sees a stall; this ends a trickle too.
  QTimer deadline;
  deadline.setSingleShot(true);
  // The handlers capture locals by reference and have the reply as context; deleting the reply
  // below disconnects them before those locals go. An abort makes the reply emit finished, which
  // quits the loop.
  QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
    late = true;
    reply->abort();
  });
  deadline.start(std::max(DeadlineMs, 0));
  QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& To) {
    if (IsAllowedUpdateUrl(To)) {
      // Under UserVerifiedRedirectPolicy the request goes on only after this signal.
      emit reply->redirectAllowed();
    } else {
      refusedRedirect = true;
      reply->abort();
    }
  });
  // Runs for each arriving chunk and once more after the loop for the remainder. An aborted reply
  // is closed, hence the isOpen test.
  auto take = [&] {
    if (reply->isOpen()) body += reply->readAll();
    if (body.size() > MaxBytes) {
      tooLarge = true;
      reply->abort();
    }
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
    // A declared length allows refusal before the body arrives; without the header the count in
    // take decides.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > MaxBytes) {
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply that has already finished will not signal again, and the loop would then never quit.
  if (!reply->isFinished()) loop.exec();
  deadline.stop();
  if (!tooLarge && !refusedRedirect && !late) take();
  // Status, error and text are copied out before the reply is deleted. A 404 has a status and a
  // content error, so its body passes; a broken connection throws.
  const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
  const QNetworkReply::NetworkError error = reply->error();
  const QString reason = reply->errorString();
  delete reply;
  // The flags come before the error code, because an abort of our own would otherwise be reported
  // as a cancelled operation.
  if (tooLarge) throw Exception(SUpdateNotOurs);
  // Rounded up to whole seconds: 1500 ms is shown as 2 s.
  if (late)
    throw Exception(std::string(SUpdateNoConnection) + "\nThe answer took longer than " +
                    std::to_string((DeadlineMs + 999) / 1000) + " s.");
  if (refusedRedirect) throw Exception(std::string(SUpdateNoConnection) + "\nRedirected to an address that is not allowed.");
  // A server's error page is read like any other answer: it then fails the name test.
  if (error != QNetworkReply::NoError && !(answered && error >= QNetworkReply::ContentAccessDenied))
    throw Exception(std::string(SUpdateNoConnection) + "\n" + reason.toStdString());
  Text.assign(body.constData(), static_cast<size_t>(body.size()));
}

}  // namespace kelo

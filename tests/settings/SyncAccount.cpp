#include "settings/SyncAccount.h"

#include "settings/ProgramSettings.h"
#include "support/QtPrinters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SyncAccountTest : public ::testing::Test
{
protected:
    QString path() const { return QDir(folder.path()).filePath(QStringLiteral("chronoteka.conf")); }
    QByteArray contents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
};

} // namespace

// The address as typed becomes the URL the client asks: https unless a scheme is given, no password kept.
TEST(SyncAccountUrl, TypedAddressesBecomeUrls)
{
    const struct
    {
        const char* typed;
        const char* url;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"cloud.example.org", "https://cloud.example.org"},
        {" dav.example.org:5232/user/calendar/ ", "https://dav.example.org:5232/user/calendar/"},
        {"http://127.0.0.1:5232/", "http://127.0.0.1:5232/"},
        {"https://ivan:secret@dav.example.org/", "https://ivan@dav.example.org/"},
        {"календарь.рф/dav", "https://xn--80aaldxhp0a2i.xn--p1ai/dav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SyncAccount::urlFromText(QString::fromUtf8(c.typed)).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.url));
    }
}

// The account comes back from the file as stored, its keys in the file by name; turning it off removes them.
TEST_F(SyncAccountTest, StoredAndReadBackAndTurnedOff)
{
    ProgramSettings settings(path());
    SyncAccount account;
    account.url = SyncAccount::urlFromText(QStringLiteral("dav.example.org/Ivan Petrov/"));
    account.user = QStringLiteral("Иван Петров");
    account.calendar = QUrl(QStringLiteral("https://dav.example.org/Ivan%20Petrov/рабочий/"));
    account.minutes = 0;
    account.store(settings);
    EXPECT_EQ(contents(), QByteArray("syncUrl=https://dav.example.org/Ivan%20Petrov/\nsyncUser=Иван Петров\n"
                                     "syncCalendar=https://dav.example.org/Ivan%20Petrov/"
                                     "%D1%80%D0%B0%D0%B1%D0%BE%D1%87%D0%B8%D0%B9/\nsyncMinutes=0\n"));

    ProgramSettings reread(path());
    reread.load();
    const SyncAccount loaded = SyncAccount::load(reread);
    EXPECT_EQ(loaded.url, account.url);
    EXPECT_EQ(loaded.user, account.user);
    EXPECT_EQ(loaded.calendar, account.calendar);
    EXPECT_EQ(loaded.minutes, 0);
    EXPECT_TRUE(loaded.isOn());

    SyncAccount off = loaded;
    off.url = SyncAccount::urlFromText(QString());
    off.calendar = QUrl();
    off.store(reread);
    EXPECT_EQ(contents(), QByteArray("syncUser=Иван Петров\nsyncMinutes=0\n"));
    EXPECT_FALSE(SyncAccount::load(reread).isOn());
}

// How often to sync: a number out of range or not a number counts as the default.
TEST_F(SyncAccountTest, MinutesOutOfRangeAreTheDefault)
{
    const struct
    {
        const char* stored;
        int minutes;
    } cases[] = {
        {nullptr, SyncAccount::defaultMinutes},
        {"0", 0},
        {"1440", 1440},
        {"1441", SyncAccount::defaultMinutes},
        {"-5", SyncAccount::defaultMinutes},
        {"5 min", SyncAccount::defaultMinutes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        ProgramSettings settings(path());
        settings.store(SyncAccount::minutesKey,
                       c.stored ? std::optional<QString>(QString::fromLatin1(c.stored)) : std::nullopt);
        EXPECT_EQ(SyncAccount::load(settings).minutes, c.minutes);
    }
}

// The certificate trusted is kept with the account as the hex of its digest, and removed with it; a value that is
// no SHA-256 digest counts as none.
TEST_F(SyncAccountTest, TheTrustedCertificatesDigestIsKeptAsHex)
{
    const QByteArray digest = QCryptographicHash::hash("сертификат", QCryptographicHash::Sha256);
    ProgramSettings settings(path());
    SyncAccount account;
    account.url = QUrl(QStringLiteral("https://127.0.0.1:5232/"));
    account.trustedCertificate = digest;
    account.store(settings);
    EXPECT_TRUE(contents().contains("syncTrustedCertificate=" + digest.toHex() + '\n')) << contents().toStdString();
    account.trustedCertificate.clear();
    account.store(settings);
    EXPECT_FALSE(contents().contains("syncTrustedCertificate"));

    const struct
    {
        QByteArray stored;
        QByteArray loaded;
    } cases[] = {
        {digest.toHex(), digest},      {digest.toHex().toUpper(), digest},
        {digest.toHex().left(62), {}}, {digest.toHex().left(62) + "zz", {}},
        {digest.toHex() + "00", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        settings.store(SyncAccount::certificateKey, QString::fromLatin1(c.stored));
        EXPECT_EQ(SyncAccount::load(settings).trustedCertificate, c.loaded);
    }
}

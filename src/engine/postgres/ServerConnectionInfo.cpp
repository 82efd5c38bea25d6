#include "engine/postgres/ServerConnectionInfo.h"

#include "base/Error.h"
#include "engine/postgres/Libpq.h"

#include <QStringList>

#include <memory>

namespace {

using Options = std::unique_ptr<PQconninfoOption, decltype(Libpq::PQconninfoFree)>;

// libpq's reading of the connection info, or none with its reason.
Options parsed(const QString& connectionInfo, QString* reason = nullptr)
{
    char* error = nullptr;
    Options options(Libpq::get().PQconninfoParse(connectionInfo.toUtf8().constData(), &error),
                    Libpq::get().PQconninfoFree);
    if (reason && error)
        *reason = QString::fromUtf8(error).simplified();
    Libpq::get().PQfreemem(error);
    return options;
}

bool isSecret(const char* keyword)
{
    return qstrcmp(keyword, "password") == 0 || qstrcmp(keyword, "sslpassword") == 0;
}

// Whether the text names a secret at all, read as plainly as can be when libpq can't read it.
bool namesSecret(const QString& connectionInfo)
{
    if (connectionInfo.contains(QLatin1String("password"), Qt::CaseInsensitive))
        return true;
    // postgresql://user:password@host: a colon before the @ of the address's authority.
    const qsizetype scheme = connectionInfo.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return false;
    const QString authority = connectionInfo.mid(scheme + 3).section(u'/', 0, 0);
    return authority.contains(u'@') && authority.section(u'@', 0, -2).contains(u':');
}

// Whether a ";" of the connection string stood inside the Data Source: a quote left open, or a part after it that
// is no "key=value".
bool cutShort(const QString& dataSource, const QStringList& following)
{
    if (following.isEmpty())
        return false;
    bool quoted = false;
    for (qsizetype i = 0; i < dataSource.size(); ++i) {
        if (dataSource[i] == u'\\' && quoted)
            ++i;
        else if (dataSource[i] == u'\'')
            quoted = !quoted;
    }
    if (quoted)
        return true;
    for (const QString& part : following)
        if (!part.trimmed().isEmpty() && !part.contains(u'='))
            return true;
    return false;
}

} // namespace

namespace ServerConnectionInfo {

QString of(const QString& connectionString)
{
    const QStringList parts = connectionString.split(u';');
    qsizetype at = 0;
    while (at < parts.size() &&
           parts[at].section(u'=', 0, 0).simplified().compare(QLatin1String("Data Source"), Qt::CaseInsensitive) != 0)
        ++at;
    const QString dataSource = at < parts.size() ? parts[at].section(u'=', 1).trimmed() : QString();
    if (dataSource.isEmpty())
        throw EngineError(QStringLiteral("В строке подключения к серверу нет сведений о подключении: после «Data "
                                         "Source=» должно стоять, например, host=/run/postgresql dbname=diary "
                                         "user=ivan."));
    if (cutShort(dataSource, parts.mid(at + 1)))
        throw EngineError(QStringLiteral("Сведения о подключении к серверу после «Data Source=» содержат «;», на "
                                         "которой строка подключения кончается, и сервер получил бы их не целиком. "
                                         "Такое значение можно записать в файл служб ~/.pg_service.conf и назвать "
                                         "его здесь: service=…"));
    QString reason;
    if (!parsed(dataSource, &reason)) {
        if (namesSecret(dataSource))
            throw EngineError(QStringLiteral("Сведения о подключении к серверу после «Data Source=» записаны с "
                                             "ошибкой, и libpq их не разбирает; его слова здесь не приводятся, так "
                                             "как в этих сведениях есть пароль."));
        throw EngineError(
            QStringLiteral("Сведения о подключении к серверу после «Data Source=» записаны с ошибкой: %1").arg(reason));
    }
    return dataSource;
}

bool holdsPassword(const QString& connectionInfo)
{
    const Options options = parsed(connectionInfo);
    if (!options)
        return namesSecret(connectionInfo);
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option)
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val)
            return true;
    return false;
}

QString shown(const QString& connectionInfo)
{
    const Options options = parsed(connectionInfo);
    if (!options)
        return namesSecret(connectionInfo) ? QStringLiteral("…") : connectionInfo;
    QStringList keywords;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option)
        if (option->val && !isSecret(option->keyword))
            keywords << QStringLiteral("%1=%2").arg(QString::fromUtf8(option->keyword), QString::fromUtf8(option->val));
    return keywords.join(u' ');
}

} // namespace ServerConnectionInfo

#pragma once
// Whole-process locale tests: the test executable starts itself again with
// LC_ALL and LANG naming a desktop locale (as a desktop session sets them) and
// runs one scenario there, where the application object takes that locale
// from the environment as the program does. Every other test keeps the pinned
// C.UTF-8.
//
//     int main(int argc, char** argv)
//     {
//         if (IsLocaleChild(argc, argv))
//             return RunScenario(argc, argv);   // builds its own application
//         ...the Qt Test main...
//     }
//
// The child's arguments after the switch are the parent's; its standard
// output comes back to the parent whole.
#include <QByteArray>
#include <QMap>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstring>

inline constexpr const char* kLocaleChildSwitch = "--locale-child";

inline bool IsLocaleChild(int argc, char** argv)
{
    return argc > 1 && std::strcmp(argv[1], kLocaleChildSwitch) == 0;
}

// The child's arguments after the switch (call once its application exists).
inline QStringList LocaleChildArguments()
{
    return QCoreApplication::arguments().mid(2);
}

struct LocaleChildResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs this executable with `args` under `locale` ("de_DE.UTF-8"); waits up to
// `timeoutMs` (generous: the child sets up a database of its own).
inline LocaleChildResult RunUnderLocale(const QString& locale, const QStringList& args, int timeoutMs = 300000)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MESSAGES", "LC_COLLATE", "LC_CTYPE", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(kLocaleChildSwitch)} + args);
    LocaleChildResult r;
    if (!child.waitForStarted(timeoutMs))
        return r;
    r.finished = child.waitForFinished(timeoutMs) && child.exitStatus() == QProcess::NormalExit;
    if (!r.finished) {
        child.kill();
        child.waitForFinished();
    }
    r.exitCode = child.exitCode();
    r.out = child.readAllStandardOutput();
    r.err = child.readAllStandardError();
    return r;
}

// The "key=value" lines a child wrote to its standard output.
inline QMap<QString, QString> ChildLines(const QByteArray& out)
{
    QMap<QString, QString> m;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (at > 0)
            m.insert(line.left(at), line.mid(at + 1));
    }
    return m;
}

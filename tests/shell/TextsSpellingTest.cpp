// The program's sentences are spelt right: every word of every text of the
// source that reads as a sentence (two spaces or more, no markup or format
// signs) is in the dictionary of the spelling checker, or one of the words
// of this program and its field listed here.
#include "htmledit/SpellChecker.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Words of mail, of this program and of Linux that a general dictionary
// lacks, British spellings beside the American ones, and the words the
// texts quote on purpose as misspelt.
const QSet<QString> &OwnWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w : {
                 // mail and the net
                 "autoresponder", "bcc", "cc", "dovecot", "ehlo", "esmtp", "helo", "imap", "imaps", "maildir",
                 "mailto", "msmtp", "multithreaded", "pop3", "pop3s", "sendmail", "smtp", "starttls", "uidvalidity",
                 "unsubscribes", "unsubscribe", "subscribes", "webmail", "xdg", "mta",
                 "http", "dns", "ini", "rgb", "metafiles",
                 // date formats
                 "dddd", "yyyy",
                 // fonts
                 "arial", "tahoma", "verdana",
                 // this program and its examples
                 "autotext", "quorvane", "orvelt", "vandor", "frmmain", "signoff", "unindents", "wdg", "dest",
                 "tardis", "swamprat", "degreasing", "unformatted",
                 // British spellings
                 "personalised", "organisation", "organisation's", "optimise", "optimised", "optimising", "colour",
                 "colours", "misspelt", "recognised", "initialised", "synchronised", "cancelled", "cancelling",
                 "behaviour",
                 // quoted as misspelt, on purpose
                 "widgit",
             })
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

// The texts of the source that read as sentences.
QStringList Sentences(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    static const QRegularExpression code(
        QStringLiteral("[<>{}=%#;|]|\\\\[^nrt\"]|::|\\(\\)|\\b(SELECT|INSERT|UPDATE|DELETE|ORDER BY|CREATE)\\b"));
    static const QRegularExpression comment(QStringLiteral("^\\s*//.*$"), QRegularExpression::MultilineOption);
    QStringList sentences;
    for (auto m = literal.globalMatch(QString(text).remove(comment)); m.hasNext();) {
        const QString quoted = m.next().captured(1);
        if (quoted.count(QLatin1Char(' ')) >= 2 && !code.match(quoted).hasMatch())
            sentences << quoted;
    }
    return sentences;
}

TEST(TextsSpelling, EveryWordOfTheProgramsSentencesIsSpeltRight)
{
    QString folder;
    for (const QString &f : HunspellChecker::DictionaryFolders())
        if (QFileInfo::exists(f + QStringLiteral("/en_US.dic")))
            folder = f;
    ASSERT_FALSE(folder.isEmpty()) << "no en_US dictionary";
    QTemporaryDir home;
    HunspellChecker checker(folder, QStringLiteral("en_US"), home.filePath(QStringLiteral("user.dic")));
    ASSERT_TRUE(checker.IsLoaded());

    const QString source = QDir::cleanPath(QStringLiteral(VR_TEST_DATA_DIR "/../../src"));
    // Words: of letters (an apostrophe inside), not an acronym, not a name
    // of code (capitals inside), not part of a file or package name or an
    // address (next to ".", "-" or "@").
    static const QRegularExpression word(
        QStringLiteral("(?<![\\w.@'-])[A-Za-z][a-z]+(?:'[a-z]+)?(?![\\w@'-]|\\.\\w)"));
    QMap<QString, QStringList> unknown;
    int sentences = 0;
    QDirIterator it(source, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        for (const QString &sentence : Sentences(file)) {
            ++sentences;
            for (auto w = word.globalMatch(sentence); w.hasNext();) {
                const QString found = w.next().captured(0);
                if (found.size() < 3 || OwnWords().contains(found.toLower()) || checker.IsCorrect(found))
                    continue;
                unknown[found] << QDir(source).relativeFilePath(file) + QStringLiteral(": ") + sentence;
            }
        }
    }
    EXPECT_GT(sentences, 1000);
    QStringList report;
    for (auto i = unknown.cbegin(); i != unknown.cend(); ++i)
        report << i.key() + QStringLiteral("  (") + i.value().first() + QLatin1Char(')');
    EXPECT_EQ(report, QStringList()) << report.join(QLatin1Char('\n')).toStdString();
}

} // namespace

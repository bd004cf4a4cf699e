#pragma once
// English-like text for the benchmarks: sentences of common English words
// drawn with the frequencies of a natural text (the n-th word of the list,
// which is in order of frequency, about 1/n as often as the first).
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

namespace benchtext {

inline const QStringList &CommonWords()
{
    static const QStringList words = QStringLiteral(
        "the of and to a in is you that it he was for on are as with his they I at be this have from or one had by word "
        "but not what all were we when your can said there use an each which she do how their if will up other about out "
        "many then them these so some her would make like him into time has look two more write go see number no way could "
        "people my than first water been call who oil its now find long down day did get come made may part over new sound "
        "take only little work know place year live me back give most very after thing our just name good sentence man think "
        "say great where help through much before line right too mean old any same tell boy follow came want show also around "
        "form three small set put end does another well large must big even such because turn here why ask went men read need "
        "land different home us move try kind hand picture again change off play spell air away animal house point page letter "
        "mother answer found study still learn should America world high every near add food between own below country plant "
        "last school father keep tree never start city earth eye light thought head under story saw left few while along might "
        "close something seem next hard open example begin life always those both paper together got group often run important "
        "until children side feet car mile night walk white sea began grow took river four carry state once book hear stop "
        "without second later miss idea enough eat face watch far Indian really almost let above girl sometimes mountain cut "
        "young talk soon list song being leave family order account invoice payment delivery shipping package refund customer "
        "support service product price subscription password login email address phone problem issue error update version "
        "install download license key receipt return exchange warranty discount coupon cancel renew billing credit card bank "
        "transfer confirm request thanks please regards sorry question reply message attached report week month today tomorrow "
        "morning afternoon evening office team manager company business client contract meeting schedule project deadline")
                                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words;
}

// Draws words by their rank's frequency.
class Generator {
public:
    explicit Generator(quint32 seed) : m_rng(seed)
    {
        const QStringList &w = CommonWords();
        double sum = 0;
        for (int i = 0; i < w.size(); ++i) {
            sum += 1.0 / (i + 1);
            m_cumulative.push_back(sum);
        }
    }

    QString Word()
    {
        const double u = m_rng.generateDouble() * m_cumulative.back();
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u);
        return CommonWords().at(int(it - m_cumulative.begin()));
    }

    // Sentences of 6 to 18 words until the text holds Bytes characters;
    // Topic words (when given) make up about a fifth of the words.
    QString Text(int bytes, const QStringList &topic = QStringList())
    {
        QString s;
        s.reserve(bytes + 120);
        while (s.size() < bytes) {
            const int n = 6 + int(m_rng.bounded(13));
            for (int i = 0; i < n; ++i) {
                QString w = !topic.isEmpty() && m_rng.bounded(5) == 0 ? topic.at(int(m_rng.bounded(topic.size()))) : Word();
                if (i == 0)
                    w[0] = w[0].toUpper();
                s += w;
                s += i + 1 < n ? QStringLiteral(" ") : (m_rng.bounded(6) == 0 ? QStringLiteral("?\r\n") : QStringLiteral(". "));
            }
        }
        return s;
    }

    QRandomGenerator &Rng() { return m_rng; }

private:
    QRandomGenerator m_rng;
    std::vector<double> m_cumulative;
};

} // namespace benchtext
